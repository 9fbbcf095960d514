/*
 * Keeps JSON answers in a least-recently-used cache guarded by one mutex. m_entries holds them
 * most recent first, and m_index maps each key to its list position. find moves a hit of the same
 * version to the front. store drops answers larger than the whole limit, replaces any old entry
 * under the key, then evicts from the back until m_bytes fits.
 */
#include "appserver/replycache.h"

namespace zerda::appserver {

std::optional<QByteArray> ReplyCache::find(const QString& key, const QString& version) {
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd() || (*it)->version != version)
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, *it);
    return m_entries.front().json;
}

void ReplyCache::store(const QString& key, const QString& version, const QByteArray& json) {
    if (json.size() > m_maxBytes)
        return;
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
        m_bytes -= (*it)->json.size();
        m_entries.erase(*it);
        m_index.remove(key);
    }
    m_entries.push_front({key, version, json});
    m_index.insert(key, m_entries.begin());
    m_bytes += json.size();
    while (m_bytes > m_maxBytes && !m_entries.empty()) {
        const Entry& last = m_entries.back();
        m_bytes -= last.json.size();
        m_index.remove(last.key);
        m_entries.pop_back();
    }
}

qsizetype ReplyCache::bytes() const {
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

}  // namespace zerda::appserver
