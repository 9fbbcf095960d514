#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>

// A plain blocking TCP connection to the loopback, for tests that must send exactly the bytes
// they mean: half a request, a header announcing a body that never comes, one byte at a time.
class RawSocket {
public:
    explicit RawSocket(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawSocket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return m_fd >= 0; }

    // False once the other end no longer takes the bytes.
    bool send(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (m_fd >= 0 && sent < bytes.size()) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return m_fd >= 0;
    }

    // What arrives until the other end closes or `timeoutMs` passes.
    QByteArray read(int timeoutMs) {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (m_fd >= 0 && !m_closed) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::max<qint64>(0, timeoutMs - timer.elapsed()))) <= 0)
                break;
            char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_closed = true;
                break;
            }
            got.append(buffer, n);
        }
        return got;
    }

    // True when the other end has closed the connection within `timeoutMs`.
    bool closedByPeer(int timeoutMs) {
        read(timeoutMs);
        return m_closed;
    }

private:
    int m_fd = -1;
    bool m_closed = false;
};
