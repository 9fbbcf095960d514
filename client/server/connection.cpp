/*
 * Implements Connection as a thin wrapper over a cpp-httplib client. Parameters live in a string
 * map, Open builds the client and probes the server with a liveness GET, Call posts one method
 * request and collects its reply under a size limit, and Close drops the client. Call refuses to
 * run until Open has succeeded, and a failed exchange in Call closes the connection, so the next
 * use needs another Open. Credentials are read from the map by headers on each request, so
 * setCredentials takes effect on the next call without reopening.
 */
#include "server/connection.h"

#include <httplib.h>

#include <QFile>

#include <chrono>
#include <csignal>
#include <mutex>

#include "common/settings.h"
#include "protocol/wire.h"

namespace zerda {

QString certificateRefusedMessage(const QString& where) {
    return QStringLiteral(
               "Sunucunun sertifikası doğrulanamadı (%1): bağlantı güvenli değil, "
               "kurulmadı. Lütfen sistem yöneticinize başvurunuz.")
        .arg(where);
}

void ignoreBrokenPipes() {
    // call_once sets the signal disposition once for the whole process, however many connections
    // are built on however many threads.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

Connection::Connection() {
    ignoreBrokenPipes();
    // Timeouts, the reply limit, TLS and the CA file are read from Settings at construction;
    // setParam may override any of them later, and a clone overwrites the whole map with its
    // source's.
    m_params = {
        {QStringLiteral("HostName"), QStringLiteral("localhost")},
        {QStringLiteral("Port"), QStringLiteral("9090")},
        {QStringLiteral("DatasnapContext"), QStringLiteral("datasnap/")},
        {QStringLiteral("DSAuthScheme"), QStringLiteral("basic")},
        {QStringLiteral("DSAuthUser"), QString()},
        {QStringLiteral("DSAuthPassword"), QString()},
        {QStringLiteral("ConnectTimeout"), Settings::text(Setting::ConnectTimeoutMs)},
        {QStringLiteral("CommunicationTimeout"), Settings::text(Setting::ReadTimeoutMs)},
        {QStringLiteral("MaxReplyMB"), Settings::text(Setting::MaxReplyMb)},
        {QStringLiteral("Tls"), Settings::text(Setting::B2BTls)},
        {QStringLiteral("CaFile"), Settings::text(Setting::CaFile)},
    };
}

Connection::~Connection() = default;

void Connection::setParam(const QString& name, const QString& value) {
    // insert replaces any value already held under the same name.
    m_params.insert(name, value);
}

void Connection::setCredentials(const QString& user, const QString& password) {
    setParam(QStringLiteral("DSAuthUser"), user);
    setParam(QStringLiteral("DSAuthPassword"), password);
}

QString Connection::param(const QString& name) const {
    return m_params.value(name);
}

int Connection::timeoutParam(const QString& name) const {
    bool ok = false;
    const int ms = param(name).toInt(&ok);
    // Anything that is not a positive integer, including an empty or unset parameter, falls back
    // to 30000 ms.
    return ok && ms > 0 ? ms : 30000;
}

std::unique_ptr<Connection> Connection::CloneConnection() const {
    auto clone = std::make_unique<Connection>();
    // Only the parameters are copied; the clone's m_client stays null until its own Open.
    clone->m_params = m_params;
    return clone;
}

// The user's credentials go with every request, as they are set at that moment.
httplib::Headers Connection::headers() const {
    httplib::Headers h{{"Accept", "application/json"}};
    const QString user = param(QStringLiteral("DSAuthUser"));
    // With no user, requests carry no Authorization header, whatever the scheme says.
    if (user.isEmpty())
        return h;
    // compare returns nonzero on a mismatch, so any scheme other than "basic", in any letter case,
    // throws here on every request that has a user.
    if (param(QStringLiteral("DSAuthScheme")).compare(QLatin1String("basic"), Qt::CaseInsensitive))
        throw ConnectionError(QStringLiteral("Desteklenmeyen kimlik doğrulama yöntemi: %1")
                                  .arg(param(QStringLiteral("DSAuthScheme"))));
    const QByteArray pair = user.toUtf8() + ':' + param(QStringLiteral("DSAuthPassword")).toUtf8();
    h.emplace("Authorization", "Basic " + pair.toBase64().toStdString());
    return h;
}

void Connection::Open(int timeLeftMs) {
    // Open on an already open connection returns at once without probing the server again.
    if (m_client)
        return;
    const QString host = param(QStringLiteral("HostName"));
    bool portOk = false;
    const int port = param(QStringLiteral("Port")).toInt(&portOk);
    const QString where = QStringLiteral("%1:%2").arg(host, param(QStringLiteral("Port")));
    // The port must parse to 1..65535; "0", "70000" or "abc" all raise ConnectionError before any
    // network use.
    if (host.isEmpty() || !portOk || port <= 0 || port > 65535)
        throw ConnectionError(QStringLiteral("Sunucu adresi geçersiz: %1").arg(where));

    // Only the exact text "1" turns TLS on; "true" or "yes" leave it off.
    const bool tls = param(QStringLiteral("Tls")) == QLatin1String("1");
    auto client = tls ? std::make_unique<httplib::Client>(
                            QStringLiteral("https://%1:%2").arg(host).arg(port).toStdString())
                      : std::make_unique<httplib::Client>(host.toStdString(), port);
    if (tls) {
        client->enable_server_certificate_verification(true);
        if (const QString ca = param(QStringLiteral("CaFile")); !ca.isEmpty())
            client->set_ca_cert_path(QFile::encodeName(ca).toStdString());
    }
    // A machine with several addresses may be told which one its calls leave from.
    if (const QString local = param(QStringLiteral("LocalAddress")); !local.isEmpty())
        client->set_interface(local.toStdString());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(
        true);  // a call is a small request: no waiting for the ACK of its headers
    // A timeLeftMs of 0 or less means no cap; otherwise a 30000 ms setting with 4000 ms left gives
    // 4000 ms.
    const auto capped = [timeLeftMs](int ms) {
        return std::chrono::milliseconds(timeLeftMs > 0 ? std::min(ms, timeLeftMs) : ms);
    };
    client->set_connection_timeout(capped(timeoutParam(QStringLiteral("ConnectTimeout"))));
    const int readTimeoutMs = timeoutParam(QStringLiteral("CommunicationTimeout"));
    // A server that takes the connection and never answers costs no more than the time left.
    client->set_read_timeout(capped(readTimeoutMs));
    client->set_write_timeout(capped(readTimeoutMs));

    // The probe goes through headers, so an unsupported auth scheme throws here before the client
    // is kept.
    const auto path = livenessPath(param(QStringLiteral("DatasnapContext")));
    const httplib::Result res = client->Get(path.toStdString(), headers());
    // A certificate failure is raised as CertificateError, apart from other transport errors, so
    // openWithinBudget can stop retrying at once.
    if (!res && res.error() == httplib::Error::SSLServerVerification)
        throw CertificateError(certificateRefusedMessage(where));
    if (!res)
        throw ConnectionError(
            QStringLiteral("Sunucuya bağlanılamadı (%1): %2")
                .arg(where, QString::fromStdString(httplib::to_string(res.error()))));
    // Any status other than 200, such as 401 for unknown credentials, leaves the connection
    // unopened; the local client is destroyed as the exception leaves.
    if (res->status != 200)
        throw ConnectionError(QStringLiteral("Sunucu bağlantıyı kabul etmedi (%1): HTTP %2")
                                  .arg(where)
                                  .arg(res->status));
    // The calls themselves may take as long as the setting allows.
    client->set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
    client->set_write_timeout(std::chrono::milliseconds(readTimeoutMs));
    // m_client is set only after every check has passed, so Connected() is true only for a probed
    // connection.
    m_client = std::move(client);
}

void Connection::Close() {
    if (!m_client)
        return;
    // stop shuts the client's sockets down before the client itself is destroyed.
    m_client->stop();
    m_client.reset();
}

std::string Connection::Call(const QString& method, const QByteArray& body) {
    if (!m_client)
        throw ConnectionError(
            QStringLiteral("%1 çağrılamadı: sunucu bağlantısı açık değil").arg(method));
    httplib::Request request;
    request.method = "POST";
    request.path = methodPath(param(QStringLiteral("DatasnapContext")), method).toStdString();
    request.headers = headers();
    request.headers.emplace("Content-Type", "text/plain;charset=UTF-8");
    request.body.assign(body.constData(), size_t(body.size()));
    // The reply is taken only up to the limit: a larger one is refused as it arrives, before it
    // fills the memory, whatever length it announces.
    const size_t limit = size_t(std::max(1, param(QStringLiteral("MaxReplyMB")).toInt())) << 20;
    std::string reply;
    bool tooLarge = false;
    request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        // Returning false makes httplib abort the transfer, so send yields an error result and
        // tooLarge picks the message below.
        if (reply.size() + length > limit) {
            tooLarge = true;
            return false;
        }
        reply.append(data, length);
        return true;
    };
    httplib::Result res = m_client->send(request);
    if (!res) {
        const QString reason = QString::fromStdString(httplib::to_string(res.error()));
        // Closing before throwing makes Connected() false after a broken exchange, so callers
        // reopen before the next call.
        Close();
        if (tooLarge)
            throw ConnectionError(QStringLiteral("Sunucunun yanıtı çok büyük (%1): en çok %2 MB")
                                      .arg(method)
                                      .arg(limit >> 20));
        throw ConnectionError(
            QStringLiteral("Sunucuyla bağlantı koptu (%1): %2").arg(method, reason));
    }
    // The body collected by the receiver is handed to decodeErrorReply; when that decodes to no
    // message, the method name and HTTP status are used.
    if (res->status != 200) {
        const QString message = decodeErrorReply(QByteArray::fromStdString(reply));
        throw ServerError(
            message.isEmpty()
                ? QStringLiteral("%1: sunucu HTTP %2 ile yanıt verdi").arg(method).arg(res->status)
                : message,
            res->status);
    }
    return reply;
}

}  // namespace zerda
