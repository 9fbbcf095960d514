#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <list>
#include <optional>

namespace zerda::appserver {

// Answers kept while the data they were made from stay as they were: each under a key (the method,
// the account, the arguments) with the data version it was made at, which a caller reads before it
// reads the data. An answer of another version is not given. Holds at most a number of bytes,
// dropping the least recently used answers first.
class ReplyCache {
public:
    explicit ReplyCache(qsizetype maxBytes) : m_maxBytes(maxBytes) {}

    std::optional<QByteArray> find(const QString& key, const QString& version);
    void store(const QString& key, const QString& version, const QByteArray& json);
    qsizetype bytes() const;

private:
    struct Entry {
        QString key;
        QString version;
        QByteArray json;
    };
    mutable QMutex m_mutex;
    std::list<Entry> m_entries;  // the most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qsizetype m_bytes = 0;
    qsizetype m_maxBytes;
};

}  // namespace zerda::appserver
