#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "appserver/httpexchange.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace zerda::appserver {

class AddressLimit;
class DelayedJobs;
class TlsCredentials;
class Authenticator;
class ConnectionWatch;
class Database;
class MethodTable;

struct HttpServerOptions {
    // Serves HTTPS when a certificate and its key are given (PEM files).
    QString tlsCertificate;
    QString tlsKey;
    // Connections one address may hold at once; a shop's whole staff sits behind one address. A
    // trusted balancer's address is not held to it.
    int connectionsPerAddress = 64;
    // The longest a request may take to arrive whole, however often its sender sends a byte.
    std::chrono::milliseconds requestDeadline{30 * 1000};
    // A connection that sends nothing for this long, in the middle of a request or between two,
    // is closed.
    int idleSeconds = 5;
    // Threads that answer requests; the connections themselves are watched by a few event threads,
    // so a slow or idle connection holds no worker.
    int workers = 8;
    // Balancers whose X-Forwarded-For is believed: a request from one of these addresses is known
    // by the last address the header names, when that is an address.
    QStringList trustedProxies;
    // The addresses that may read /metrics.
    QStringList metricsFrom = {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    // One line in the log for each request.
    bool requestLog = true;
};

// The server's HTTP side: method calls, the liveness call, the IP-lookup page and the web host's
// pages. Event threads read and write the connections; a complete request is answered by a
// worker while its connection waits aside.
class HttpServer {
public:
    static constexpr qint64 kMostRequestBytes = 1024 * 1024;

    // Raises Error when the certificate or the key can't be read.
    HttpServer(Database& database, const MethodTable& methods, Authenticator& authenticator,
               HttpServerOptions options = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool secure() const { return m_tls != nullptr; }
    // Reads the certificate and its key again, for the handshakes to come; raises Error and keeps
    // the current ones when the files are not good. Nothing without HTTPS.
    void reloadCertificate();
    // Starts accepting on the address (port 0 takes a free one); raises Error when the address
    // can't be bound or the server can't start.
    void bind(const QString& address, int port);
    int port() const { return m_port; }
    // Serves until stop() is called (from any thread), then lets the calls under way finish.
    void run();
    void stop();
    bool isRunning() const;

    // The answer to one complete request, on the calling thread. Raises only WaitBeforeAttempt,
    // when the request must be tried again later.
    HttpReply answer(const HttpRequest& request) const;

private:
    friend struct HttpCallbacks;
    struct Exchange;
    // Hands a complete request to a worker, or answers it at once while the server stops.
    bool dispatch(MHD_Connection* connection, Exchange* exchange);
    // The caller's address as a trusted balancer passes it on.
    void behindProxy(HttpRequest& request) const;
    // A worker's turn with a request: its answer, or another try later.
    void work(MHD_Connection* connection, Exchange* exchange);
    bool stopping() const;
    void routes();
    HttpReply callMethod(const HttpRequest& request) const;
    // Counts and logs a request as its answer goes.
    void finished(const Exchange& exchange) const;
    void shutDown();

    Database& m_database;
    const MethodTable& m_methods;
    Authenticator& m_authenticator;
    HttpServerOptions m_options;
    std::unique_ptr<TlsCredentials> m_tls;
    Router m_router;
    QThreadPool m_workers;
    std::unique_ptr<DelayedJobs> m_later;
    std::unique_ptr<ConnectionWatch> m_watch;
    std::unique_ptr<AddressLimit> m_addressLimit;
    MHD_Daemon* m_daemon = nullptr;
    int m_listener = -1;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopAsked;
    bool m_stopping = false;
    bool m_running = false;
};

}  // namespace zerda::appserver
