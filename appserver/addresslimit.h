#pragma once

#include <sys/socket.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <mutex>

namespace zerda::appserver {

// A caller's address as text ("192.0.2.7", "2001:db8::1"); a v4 caller on a dual-stack socket is
// known by its v4 address. Empty for any other kind of address.
QString addressText(const sockaddr* address);

// The connections each address holds at once, held to a limit: a shop's whole staff sits behind
// one address, a flood from one address takes no more. A trusted balancer's address is not held
// to it: it carries the connections of all the callers behind it, and each of them is known
// by the address the balancer names.
class AddressLimit {
public:
    AddressLimit(int perAddress, const QStringList& unlimited)
        : m_perAddress(perAddress), m_unlimited(unlimited) {}

    // Whether a new connection from the address is taken. One taken counts from here on: the
    // connection is told opened a little later, on another thread, and a burst must not slip
    // through meanwhile.
    bool mayConnect(const sockaddr* address);
    void opened(const sockaddr* address);
    void closed(const sockaddr* address);
    // The connections open now, from every address.
    quint64 total();

private:
    int m_perAddress;
    QStringList m_unlimited;
    std::mutex m_mutex;
    QHash<QString, int> m_open;
    // Connections taken and not told opened yet, by when they were taken; one that is never told
    // (the server failed to set it up) stops counting after a few seconds.
    QHash<QString, std::deque<std::chrono::steady_clock::time_point>> m_taken;
    quint64 m_total = 0;
};

}  // namespace zerda::appserver
