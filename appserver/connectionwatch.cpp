#include "appserver/connectionwatch.h"

#include <sys/socket.h>

#include <algorithm>

namespace zerda::appserver {

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds deadline)
    : m_deadline(deadline), m_sweeper([this] { sweep(); }) {}

ConnectionWatch::~ConnectionWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_sweeper.join();
}

void ConnectionWatch::opened(MHD_Connection* connection, int socket) {
    std::lock_guard lock(m_mutex);
    m_connections[connection] = {socket, std::chrono::steady_clock::now(), false};
}

void ConnectionWatch::closed(MHD_Connection* connection) {
    std::lock_guard lock(m_mutex);
    m_connections.erase(connection);
}

void ConnectionWatch::answering(MHD_Connection* connection) {
    std::lock_guard lock(m_mutex);
    if (const auto it = m_connections.find(connection); it != m_connections.end())
        it->second.answering = true;
}

void ConnectionWatch::answered(MHD_Connection* connection) {
    std::lock_guard lock(m_mutex);
    if (const auto it = m_connections.find(connection); it != m_connections.end())
        it->second = {it->second.socket, std::chrono::steady_clock::now(), false};
}

void ConnectionWatch::sweep() {
    const auto step = std::clamp<std::chrono::milliseconds>(
        m_deadline / 10, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
    std::unique_lock lock(m_mutex);
    while (!m_stop.wait_for(lock, step, [this] { return m_stopping; })) {
        const auto now = std::chrono::steady_clock::now();
        for (auto& [connection, watched] : m_connections)
            if (!watched.answering && watched.socket >= 0 && now - watched.since > m_deadline) {
                ::shutdown(watched.socket, SHUT_RDWR);
                watched.socket = -1;  // shut once; the connection goes when the server sees it
            }
    }
}

}  // namespace zerda::appserver
