#pragma once

#include <QString>
#include <memory>

namespace httplib {
class Server;
}

namespace zerda::appserver {

class Authenticator;
class Database;
class MethodTable;

// The server's HTTP side: method calls, the liveness call and the IP-lookup page, answered by a
// pool of worker threads.
class HttpServer {
public:
    static constexpr int kWorkers = 8;
    static constexpr size_t kMostRequestBytes = 1024 * 1024;

    // Serves HTTPS when a certificate and its key are given (PEM files); raises Error when they
    // can't be read.
    HttpServer(Database& database, const MethodTable& methods, Authenticator& authenticator,
               const QString& tlsCertificate = {}, const QString& tlsKey = {});
    bool secure() const { return m_secure; }
    ~HttpServer();

    // Raises Error when the address can't be bound.
    void bind(const QString& address, int port);
    int port() const { return m_port; }
    // Serves until stop() is called (from any thread).
    void run();
    void stop();
    bool isRunning() const;

private:
    void routes();

    Database& m_database;
    const MethodTable& m_methods;
    Authenticator& m_authenticator;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    bool m_secure = false;
};

}  // namespace zerda::appserver
