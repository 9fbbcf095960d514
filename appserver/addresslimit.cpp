/*
 * Holds each caller address to a connection limit under one mutex. mayConnect admits a connection
 * and records the moment. opened moves that record into the open count, and closed releases it. A
 * connection is counted from mayConnect onward, first as a timestamp in m_taken and then in
 * m_open; a timestamp never followed by opened expires after five seconds.
 */
#include "appserver/addresslimit.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace zerda::appserver {

QString addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        // A v4-mapped address is printed from its last four bytes as plain v4, so a caller gets
        // one key on either kind of socket.
        if (IN6_IS_ADDR_V4MAPPED(&a))
            inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &a, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

bool AddressLimit::mayConnect(const sockaddr* address) {
    const QString text = addressText(address);
    // Listed addresses skip the limit here, but opened and closed still count them in m_open and
    // m_total.
    if (m_unlimited.contains(text))
        return true;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    std::deque<std::chrono::steady_clock::time_point>& taken = m_taken[text];
    while (!taken.empty() && now - taken.front() > std::chrono::seconds(5))
        taken.pop_front();
    // Example: with a limit of 4, 2 open connections plus 2 taken within the last 5 s refuse a
    // fifth.
    if (m_open.value(text) + qsizetype(taken.size()) >= m_perAddress) {
        if (taken.empty())
            m_taken.remove(text);
        return false;
    }
    taken.push_back(now);
    return true;
}

void AddressLimit::opened(const sockaddr* address) {
    const QString text = addressText(address);
    std::lock_guard lock(m_mutex);
    ++m_open[text];
    ++m_total;
    // Drops the oldest pending timestamp for the address, since the connection now counts in
    // m_open instead.
    if (const auto it = m_taken.find(text); it != m_taken.end()) {
        if (!it->empty())
            it->pop_front();
        if (it->empty())
            m_taken.erase(it);
    }
}

void AddressLimit::closed(const sockaddr* address) {
    const QString text = addressText(address);
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(text);
    if (it == m_open.end())
        return;
    --m_total;
    if (--*it <= 0)
        m_open.erase(it);
}

quint64 AddressLimit::total() {
    std::lock_guard lock(m_mutex);
    return m_total;
}

}  // namespace zerda::appserver
