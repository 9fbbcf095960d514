#include "appserver/httpserver.h"

#include <httplib.h>
#include <sys/socket.h>

#include <QFile>
#include <QUrl>
#include <QtDebug>

#include "appserver/database.h"
#include "appserver/methods.h"
#include "appserver/webpages.h"
#include "protocol/wire.h"

namespace zerda::appserver {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// "%22Method%22", "\"Method\"" or plain "Method".
QString methodNameFromPath(const std::string& segment) {
    QString name = QUrl::fromPercentEncoding(QByteArray::fromStdString(segment));
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

void answerError(httplib::Response& res, int status, const QString& message) {
    res.status = status;
    res.set_content(errorReplyBody(message), kJson);
}

std::unique_ptr<httplib::Server> makeServer(const QString& certificate, const QString& key) {
    if (certificate.isEmpty() && key.isEmpty())
        return std::make_unique<httplib::Server>();
    if (certificate.isEmpty() || key.isEmpty())
        throw Error(QStringLiteral("HTTPS için hem sertifika hem anahtar dosyası gerekli"));
    const QByteArray c = QFile::encodeName(certificate), k = QFile::encodeName(key);
    auto server = std::make_unique<httplib::SSLServer>(c.constData(), k.constData());
    if (!server->is_valid())
        throw Error(
            QStringLiteral("Sertifika (%1) ya da anahtarı (%2) okunamadı").arg(certificate, key));
    return server;
}

}  // namespace

HttpServer::HttpServer(Database& database, const MethodTable& methods, Authenticator& authenticator,
                       const QString& tlsCertificate, const QString& tlsKey)
    : m_database(database),
      m_methods(methods),
      m_authenticator(authenticator),
      m_server(makeServer(tlsCertificate, tlsKey)),
      m_secure(!tlsCertificate.isEmpty()) {
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // One connection serves a client from opening to closing; it may make many calls.
    m_server->set_keep_alive_max_count(100000);
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_timeout(30);
    m_server->set_read_timeout(30);
    m_server->set_write_timeout(60);
    // No call of the program needs more than a few kilobytes; a larger body is refused with 413
    // and dropped as it arrives, never kept.
    m_server->set_payload_max_length(kMostRequestBytes);
    // Pages and downloads are single exchanges: their connection closes after the answer, so a
    // browser holds no idle connection that a stopping server would have to wait for.
    m_server->set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/datasnap/", 0) != 0)
            res.set_header("Connection", "close");
    });
    // Address reuse lets a restarted server bind at once, but port sharing is not allowed: a
    // second server on a busy port must fail instead of silently taking half of the calls.
    m_server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    routes();
}

HttpServer::~HttpServer() = default;

void HttpServer::routes() {
    m_server->Post(R"(/datasnap/rest/TServerMethods1/([^/]+)/?)", [this](
                                                                      const httplib::Request& req,
                                                                      httplib::Response& res) {
        const QString method = methodNameFromPath(req.matches[1]);
        CallContext context{m_database, QString::fromStdString(req.remote_addr),
                            parseBasicAuthorization(
                                QByteArray::fromStdString(req.get_header_value("Authorization"))),
                            m_authenticator};
        try {
            res.set_content(m_methods.call(method, QByteArray::fromStdString(req.body), context),
                            kJson);
        } catch (const CallError& e) {
            answerError(res, e.status(), e.message());
            if (e.status() == 401)
                res.set_header("WWW-Authenticate", "Basic realm=\"Zerda B2B\", charset=\"UTF-8\"");
            if (e.status() == 429)
                res.set_header("Retry-After", "60");
        } catch (const Error& e) {
            answerError(res, 500, QStringLiteral("%1: %2").arg(method, e.message()));
        } catch (const std::exception& e) {
            answerError(res, 500,
                        QStringLiteral("%1: sunucu hatası: %2")
                            .arg(method, QString::fromLocal8Bit(e.what())));
        }
    });
    m_server->Get(R"(/datasnap/rest/DSAdmin/GetPlatformName/?)",
                  [](const httplib::Request&, httplib::Response& res) {
                      res.set_content(R"({"result":["Zerda B2B Uygulama Sunucusu"]})", kJson);
                  });
    m_server->Get("/ip.php", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.remote_addr, "text/plain; charset=utf-8");
    });
    addWebPages(*m_server, m_database);
    m_server->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Pictures that aren't there are answered without a body.
        if (!res.body.empty() || req.path == "/resimgoster.ashx")
            return;
        if (res.status == 413) {
            answerError(res, 413,
                        QStringLiteral("İstek çok büyük: en çok %1 KB kabul edilir")
                            .arg(kMostRequestBytes / 1024));
            return;
        }
        answerError(res, res.status,
                    QStringLiteral("%1 %2: bu adreste bir hizmet yok (HTTP %3)")
                        .arg(QString::fromStdString(req.method), QString::fromStdString(req.path))
                        .arg(res.status));
    });
}

void HttpServer::bind(const QString& address, int port) {
    if (port < 0 || port > 65535)
        throw Error(QStringLiteral("Geçersiz kapı numarası: %1").arg(port));
    if (port == 0) {
        m_port = m_server->bind_to_any_port(address.toStdString());
        if (m_port <= 0)
            throw Error(QStringLiteral("%1 adresinde boş bir kapı bulunamadı").arg(address));
        return;
    }
    if (!m_server->bind_to_port(address.toStdString(), port))
        throw Error(QStringLiteral("%1:%2 dinlenemiyor (adres kullanımda ya da geçersiz)")
                        .arg(address)
                        .arg(port));
    m_port = port;
}

void HttpServer::run() {
    m_server->listen_after_bind();
}

void HttpServer::stop() {
    m_server->stop();
}

bool HttpServer::isRunning() const {
    return m_server->is_running();
}

}  // namespace zerda::appserver
