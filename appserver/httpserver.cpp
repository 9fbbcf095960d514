#include "appserver/httpserver.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "appserver/addresslimit.h"
#include "appserver/audit.h"
#include "appserver/authentication.h"
#include "appserver/callerror.h"
#include "appserver/connectionwatch.h"
#include "appserver/database.h"
#include "appserver/delayedjobs.h"
#include "appserver/methods.h"
#include "appserver/metrics.h"
#include "appserver/tlscredentials.h"
#include "appserver/webpages.h"

namespace zerda::appserver {

namespace {

constexpr int kEventThreads = 2;

// TLS 1.2 and 1.3 only; in 1.2 only key exchanges with forward secrecy (ECDHE) and ciphers with
// authenticated encryption; the server's order of preference.
constexpr const char* kTlsPriorities =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA:-CIPHER-ALL:"
    "+AES-256-GCM:+AES-128-GCM:+CHACHA20-POLY1305:-MAC-ALL:+AEAD:%SERVER_PRECEDENCE";

// What the pages allow a browser: nothing from elsewhere, their own style, pictures and forms,
// and no framing by another site.
constexpr const char* kPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
    "frame-ancestors 'none'; base-uri 'none'";

// "%22Method%22", "\"Method\"" or plain "Method".
QString methodNameFromPath(QString segment) {
    if (segment.endsWith(QLatin1Char('/')))
        segment.chop(1);
    QString name = QUrl::fromPercentEncoding(segment.toUtf8());
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

HttpReply tooLarge() {
    return HttpReply::error(413, QStringLiteral("İstek çok büyük: en çok %1 KB kabul edilir")
                                     .arg(HttpServer::kMostRequestBytes / 1024));
}

MHD_Result addValue(void* target, MHD_ValueKind, const char* key, const char* value) {
    auto* request = static_cast<HttpRequest*>(target);
    request->headers.insert(QByteArray(key).toLower(), QByteArray(value ? value : ""));
    return MHD_YES;
}

MHD_Result addArgument(void* target, MHD_ValueKind, const char* key, const char* value) {
    auto* params = static_cast<QHash<QString, QString>*>(target);
    const QString name = QString::fromUtf8(key);
    if (!params->contains(name))
        params->insert(name, QString::fromUtf8(value ? value : ""));
    return MHD_YES;
}

void freeBody(void* body) {
    delete static_cast<QByteArray*>(body);
}

MHD_Result queue(MHD_Connection* connection, const HttpReply& reply) {
    auto* body = new QByteArray(reply.body);
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        size_t(body->size()), body->data(), freeBody, body);
    if (!response) {
        delete body;
        return MHD_NO;
    }
    if (!reply.contentType.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.data());
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

// Opens a listening socket on the address with the system's largest backlog, so that a burst of
// callers waits in the kernel's queue instead of retrying its connection after a second or three.
int listenOn(const QString& address, int port, int* boundPort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const QByteArray host = address.toUtf8();
    const QByteArray service = QByteArray::number(port);
    if (getaddrinfo(host.isEmpty() ? nullptr : host.constData(), service.constData(), &hints,
                    &found) != 0)
        throw Error(QStringLiteral("Geçersiz dinleme adresi: %1").arg(address));
    int listener = -1;
    for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
        const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        // Address reuse lets a restarted server bind at once; port sharing is not asked for, so a
        // second server on a busy port fails instead of silently taking half of the calls.
        const int yes = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(s, a->ai_addr, a->ai_addrlen) == 0 && listen(s, SOMAXCONN) == 0)
            listener = s;
        else
            ::close(s);
    }
    freeaddrinfo(found);
    if (listener < 0)
        throw Error(port == 0
                        ? QStringLiteral("%1 adresinde boş bir kapı bulunamadı").arg(address)
                        : QStringLiteral("%1:%2 dinlenemiyor (adres kullanımda ya da geçersiz)")
                              .arg(address)
                              .arg(port));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    *boundPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return listener;
}

int socketFamily(int s) {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    return a.ss_family;
}

// Every connection needs a descriptor: the soft limit is raised to the hard one, and connections
// beyond what the descriptors allow are refused at once instead of failing later.
unsigned connectionLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1000;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t spare = 128;  // the database, its journal, logs
    return unsigned(
        std::clamp<rlim_t>(limit.rlim_cur > spare ? limit.rlim_cur - spare : 64, 64, 100000));
}

}  // namespace

// The state of one request, from its headers until its answer has been sent.
struct HttpServer::Exchange {
    HttpRequest request;
    HttpReply reply;
    bool refused = false;  // its body was too large
    // A body that grew too large as it came: what follows is dropped, and the refusal is
    // answered once the body has ended.
    bool refusedWhileComing = false;
    qint64 dropped = 0;
    std::atomic<bool> answered{false};
    // For the request log and the metrics.
    std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
    int status = 0;
    qint64 bytesOut = 0;
    QString incident;

    // Queues the reply, counted and logged as it goes: a caller that has its answer finds it
    // in the numbers.
    MHD_Result send(const HttpServer& server, MHD_Connection* connection, const HttpReply& reply) {
        status = reply.status;
        bytesOut = reply.body.size();
        if (status >= 500)
            incident = incidentIn(reply.body);
        server.finished(*this);
        return queue(connection, reply);
    }
};

struct HttpCallbacks {
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char*, const char* upload,
                                size_t* uploadSize, void** state) {
        auto* server = static_cast<HttpServer*>(cls);
        auto* exchange = static_cast<HttpServer::Exchange*>(*state);
        if (!exchange) {
            exchange = new HttpServer::Exchange;
            *state = exchange;
            exchange->request.method = method;
            exchange->request.path = QString::fromUtf8(url);
            // A body announced too large is refused before any of it is read.
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                             MHD_HTTP_HEADER_CONTENT_LENGTH);
            if (length && std::strtoull(length, nullptr, 10) >
                              static_cast<unsigned long long>(HttpServer::kMostRequestBytes)) {
                exchange->refused = true;
                return exchange->send(*server, connection, tooLarge());
            }
            return MHD_YES;
        }
        if (exchange->refusedWhileComing) {
            if (*uploadSize == 0)
                return exchange->send(*server, connection, tooLarge());
            // A sender that goes on far past the limit is cut off instead.
            exchange->dropped += qint64(*uploadSize);
            *uploadSize = 0;
            return exchange->dropped > 4 * HttpServer::kMostRequestBytes ? MHD_NO : MHD_YES;
        }
        if (exchange->refused) {
            *uploadSize = 0;
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            QByteArray& body = exchange->request.body;
            if (body.size() + qint64(*uploadSize) > HttpServer::kMostRequestBytes) {
                // A chunked body that grows past the limit is dropped as it comes; an answer can
                // only be queued once the body has ended.
                exchange->refusedWhileComing = true;
                body = QByteArray();
                *uploadSize = 0;
                return MHD_YES;
            }
            body.append(upload, qsizetype(*uploadSize));
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->answered)
            return exchange->send(*server, connection, exchange->reply);
        collect(connection, exchange->request);
        server->behindProxy(exchange->request);
        return server->dispatch(connection, exchange) ? MHD_YES : MHD_NO;
    }

    static void onCompleted(void* cls, MHD_Connection* connection, void** state,
                            MHD_RequestTerminationCode) {
        delete static_cast<HttpServer::Exchange*>(*state);
        *state = nullptr;
        static_cast<HttpServer*>(cls)->m_watch->answered(connection);
    }

    static void onConnection(void* cls, MHD_Connection* connection, void**,
                             MHD_ConnectionNotificationCode code) {
        auto* server = static_cast<HttpServer*>(cls);
        ConnectionWatch& watch = *server->m_watch;
        const MHD_ConnectionInfo* address =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            if (address && address->client_addr)
                server->m_addressLimit->closed(address->client_addr);
            watch.closed(connection);
            return;
        }
        if (address && address->client_addr)
            server->m_addressLimit->opened(address->client_addr);
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        watch.opened(connection, info ? info->connect_fd : -1);
    }

    static MHD_Result onAccept(void* cls, const sockaddr* address, socklen_t) {
        return static_cast<HttpServer*>(cls)->m_addressLimit->mayConnect(address) ? MHD_YES
                                                                                  : MHD_NO;
    }

    static void collect(MHD_Connection* connection, HttpRequest& request) {
        MHD_get_connection_values(connection, MHD_HEADER_KIND, addValue, &request);
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, addArgument, &request.params);
        if (request.method == "POST" &&
            request.header("content-type").startsWith("application/x-www-form-urlencoded"))
            addFormFields(request.body, request.params);
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (info && info->client_addr)
            request.remoteAddress = addressText(info->client_addr);
    }
};

void HttpServer::behindProxy(HttpRequest& request) const {
    if (!m_options.trustedProxies.contains(request.remoteAddress))
        return;
    // The balancer appends the address it was reached from; anything before it is the caller's
    // own word and counts for nothing.
    const QByteArray forwarded = request.header("x-forwarded-for");
    const QString last =
        QString::fromLatin1(forwarded.mid(forwarded.lastIndexOf(',') + 1)).trimmed();
    sockaddr_in6 v6{};
    sockaddr_in v4{};
    const QByteArray text = last.toLatin1();
    if (inet_pton(AF_INET, text.constData(), &v4.sin_addr) == 1 ||
        inet_pton(AF_INET6, text.constData(), &v6.sin6_addr) == 1)
        request.remoteAddress = last;
}

HttpServer::HttpServer(Database& database, const MethodTable& methods, Authenticator& authenticator,
                       HttpServerOptions options)
    : m_database(database),
      m_methods(methods),
      m_authenticator(authenticator),
      m_options(std::move(options)),
      m_later(std::make_unique<DelayedJobs>()),
      m_watch(std::make_unique<ConnectionWatch>(m_options.requestDeadline)),
      m_addressLimit(std::make_unique<AddressLimit>(std::max(1, m_options.connectionsPerAddress),
                                                    m_options.trustedProxies)) {
    if (m_options.tlsCertificate.isEmpty() != m_options.tlsKey.isEmpty())
        throw Error(QStringLiteral("HTTPS için hem sertifika hem anahtar dosyası gerekli"));
    if (!m_options.tlsCertificate.isEmpty())
        m_tls = std::make_unique<TlsCredentials>(m_options.tlsCertificate, m_options.tlsKey);
    m_workers.setMaxThreadCount(std::max(1, m_options.workers));
    // Workers keep their database connections; a pool that let threads go would reopen them.
    m_workers.setExpiryTimeout(-1);
    routes();
}

HttpServer::~HttpServer() {
    stop();
    shutDown();
}

void HttpServer::routes() {
    m_router.post(QStringLiteral("/datasnap/rest/TServerMethods1/*"),
                  [this](const HttpRequest& request) { return callMethod(request); });
    m_router.get(
        QStringLiteral("/datasnap/rest/DSAdmin/GetPlatformName"),
        [](const HttpRequest&) {
            return HttpReply::json(200, R"({"result":["Zerda B2B Uygulama Sunucusu"]})");
        },
        Router::Speed::Quick);
    // Numbers for the operators' monitoring, to the addresses they name alone.
    m_router.get(
        QStringLiteral("/metrics"),
        [this](const HttpRequest& request) {
            if (!m_options.metricsFrom.contains(request.remoteAddress))
                return HttpReply{403, "text/plain; charset=utf-8", "izin yok\n", {}};
            return HttpReply{200,
                             "text/plain; version=0.0.4; charset=utf-8",
                             metrics().text(m_addressLimit->total(), m_workers.activeThreadCount()),
                             {}};
        },
        Router::Speed::Quick);
    // For a balancer's checks: 200 only while the database answers, at once either way.
    m_router.get(QStringLiteral("/healthz"), [this](const HttpRequest&) {
        QString why;
        if (m_database.answers(&why))
            return HttpReply{200, "text/plain; charset=utf-8", "hazır\n", {}};
        reportIncident(QStringLiteral("/healthz"), why);
        return HttpReply{503, "text/plain; charset=utf-8", "veritabanı yanıt vermiyor\n", {}};
    });
    m_router.get(
        QStringLiteral("/ip.php"),
        [](const HttpRequest& request) {
            return HttpReply{200, "text/plain; charset=utf-8", request.remoteAddress.toUtf8(), {}};
        },
        Router::Speed::Quick);
    addWebPages(m_router, m_database);
}

HttpReply HttpServer::callMethod(const HttpRequest& request) const {
    const QString method = methodNameFromPath(
        request.path.mid(QStringLiteral("/datasnap/rest/TServerMethods1/").size()));
    CallContext context{m_database, request.remoteAddress,
                        parseBasicAuthorization(request.header("authorization")), m_authenticator,
                        request.waited};
    try {
        return HttpReply::json(
            200, QByteArray::fromStdString(m_methods.call(method, request.body, context)));
    } catch (const CallError& e) {
        HttpReply reply = HttpReply::error(e.status(), e.message());
        if (e.status() == 401)
            reply.headers.emplace_back("WWW-Authenticate",
                                       "Basic realm=\"Zerda B2B\", charset=\"UTF-8\"");
        if (e.status() == 429)
            reply.headers.emplace_back("Retry-After", "60");
        if (e.status() == 401 || e.status() == 403 || e.status() == 429)
            audit(m_database,
                  {QStringLiteral("ret"), context.credentials.user, request.remoteAddress,
                   QStringLiteral("%1 %2").arg(method.left(60)).arg(e.status())});
        return reply;
    } catch (const Error& e) {
        return HttpReply::error(500, reportIncident(method.left(60), e.message()));
    }
}

// A text with a control character in a field of a page is refused before any page sees it; the
// method calls check their texts with their parameters.
static std::optional<HttpReply> refusedFields(const HttpRequest& request) {
    for (auto it = request.params.cbegin(); it != request.params.cend(); ++it)
        if (hasControlCharacters(it.key()) || hasControlCharacters(it.value()))
            return HttpReply::html(400, QStringLiteral("<!DOCTYPE html><html lang=\"tr\"><head>"
                                                       "<meta charset=\"utf-8\"></head><body>"
                                                       "<p>İstekte geçersiz karakter var.</p>"
                                                       "</body></html>"));
    return std::nullopt;
}

HttpReply HttpServer::answer(const HttpRequest& request) const {
    HttpReply reply;
    try {
        const std::optional<HttpReply> refused = refusedFields(request);
        reply = refused ? *refused : m_router.route(request);
    } catch (const WaitBeforeAttempt&) {
        throw;
    } catch (const Error& e) {
        reply = HttpReply::error(500, reportIncident(request.path.left(60), e.message()));
    } catch (const std::exception& e) {
        reply = HttpReply::error(
            500, reportIncident(request.path.left(60), QString::fromLocal8Bit(e.what())));
    }
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (secure())
        reply.headers.emplace_back("Strict-Transport-Security", "max-age=31536000");
    // Pages and downloads are single exchanges: their connection closes after the answer, so a
    // browser holds no idle connection. No other site may frame them or add to them.
    if (!request.path.startsWith(QStringLiteral("/datasnap/"))) {
        reply.headers.emplace_back("Connection", "close");
        reply.headers.emplace_back("X-Frame-Options", "DENY");
        reply.headers.emplace_back("Content-Security-Policy", kPagePolicy);
    }
    return reply;
}

bool HttpServer::dispatch(MHD_Connection* connection, Exchange* exchange) {
    if (m_router.isQuick(exchange->request))
        return exchange->send(*this, connection, answer(exchange->request)) == MHD_YES;
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return exchange->send(*this, connection,
                              HttpReply::error(503, QStringLiteral("Sunucu kapanıyor"))) == MHD_YES;
    m_watch->answering(connection);
    MHD_suspend_connection(connection);
    m_workers.start([this, connection, exchange] { work(connection, exchange); });
    return true;
}

void HttpServer::finished(const Exchange& exchange) const {
    const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - exchange.arrived);
    const QString method = callName(exchange.request.path);
    metrics().call(method, exchange.status, duration);
    // A balancer checks every second or so: its checks are counted, not logged.
    if (!m_options.requestLog || method == QLatin1String("/healthz"))
        return;
    const QByteArray authorization = exchange.request.header("authorization");
    logRequest({method, exchange.request.method,
                authorization.isEmpty() ? QString() : parseBasicAuthorization(authorization).user,
                exchange.request.remoteAddress, exchange.status, duration,
                exchange.request.body.size() + exchange.dropped, exchange.bytesOut,
                exchange.incident});
}

void HttpServer::reloadCertificate() {
    if (m_tls)
        m_tls->reload();
}

bool HttpServer::stopping() const {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void HttpServer::work(MHD_Connection* connection, Exchange* exchange) {
    if (exchange->request.waited.count() > 0 && stopping()) {
        exchange->reply = HttpReply::error(503, QStringLiteral("Sunucu kapanıyor"));
    } else {
        try {
            exchange->reply = answer(exchange->request);
        } catch (const WaitBeforeAttempt& held) {
            // The connection stays aside, and no worker waits with it.
            exchange->request.waited += held.wait();
            m_later->add(held.wait(), [this, connection, exchange] {
                m_workers.start([this, connection, exchange] { work(connection, exchange); });
            });
            return;
        }
    }
    exchange->answered = true;
    MHD_resume_connection(connection);
}

void HttpServer::bind(const QString& address, int port) {
    if (port < 0 || port > 65535)
        throw Error(QStringLiteral("Geçersiz kapı numarası: %1").arg(port));
    if (m_daemon)
        throw Error(QStringLiteral("Sunucu zaten dinliyor"));
    m_listener = listenOn(address, port, &m_port);
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (socketFamily(m_listener) == AF_INET6)
        flags |= MHD_USE_IPv6;
    if (secure())
        flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_LISTEN_SOCKET, m_listener, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, kEventThreads, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, std::max(1, m_options.idleSeconds), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, intptr_t(connectionLimit()), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&HttpCallbacks::onCompleted), this},
        {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&HttpCallbacks::onConnection), this},
    };
    if (secure()) {
        // The certificate of each handshake is the current one: a renewal is read while serving.
        options.push_back({MHD_OPTION_HTTPS_CERT_CALLBACK, 0,
                           reinterpret_cast<void*>(&TlsCredentials::retrieve)});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    m_daemon = MHD_start_daemon(flags, 0, &HttpCallbacks::onAccept, this, &HttpCallbacks::onRequest,
                                this, MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!m_daemon) {
        ::close(m_listener);
        m_listener = -1;
        throw Error(secure() ? QStringLiteral("HTTPS sunucusu başlatılamadı: sertifika (%1) ya da "
                                              "anahtarı (%2) kullanılamıyor")
                                   .arg(m_options.tlsCertificate, m_options.tlsKey)
                             : QStringLiteral("HTTP sunucusu başlatılamadı"));
    }
    std::lock_guard lock(m_mutex);
    m_running = true;
}

void HttpServer::run() {
    {
        std::unique_lock lock(m_mutex);
        m_stopAsked.wait(lock, [this] { return m_stopping; });
    }
    shutDown();
}

void HttpServer::stop() {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_stopAsked.notify_all();
}

bool HttpServer::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running && !m_stopping;
}

void HttpServer::shutDown() {
    if (!m_daemon)
        return;
    // New connections are no longer taken; requests that arrive on open ones are refused at once,
    // held-back ones are refused now, and the ones with a worker finish before the connections
    // close.
    MHD_quiesce_daemon(m_daemon);
    m_later->close();
    m_workers.waitForDone();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    ::close(m_listener);
    m_listener = -1;
    std::lock_guard lock(m_mutex);
    m_running = false;
}

}  // namespace zerda::appserver
