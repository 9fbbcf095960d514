#pragma once

#include <optional>

#include "common/settings.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"

// Every demo user's password.
inline const QString kDemoPassword = QStringLiteral("1234");

// A demo server serving for the user on this machine's fixture workstation WS-7A12: the identity
// read from the fixture folder, the workstation bound to the user, the program pointed at the
// server, and the session record the server gives. Nothing when a step fails. With the options of
// a certificate (support/certificates.h) the server serves HTTPS, and the program reaches it over
// TLS trusting that certificate alone.
inline std::optional<zerda::TSonucBilgisi> startDemoSession(AppServerProcess& server,
                                                            const QString& user,
                                                            const QStringList& serveOptions = {}) {
    using namespace zerda;
    IdentitySources s = defaultIdentitySources();
    s.root = QStringLiteral(ZERDA_FIXTURES "/identity/serial-with-blanks");
    setIdentitySources(s);
    if (!server.ready() ||
        server.command({QStringLiteral("bind-workstation"), QStringLiteral("WS-7A12"), user}) !=
            0 ||
        !server.start(0, serveOptions))
        return std::nullopt;
    const qsizetype certificate = serveOptions.indexOf(QStringLiteral("--tls-cert"));
    const bool tls = certificate >= 0 && certificate + 1 < serveOptions.size();
    Settings::override(Setting::B2BTls, tls ? QStringLiteral("1") : QStringLiteral("0"));
    Settings::override(Setting::CaFile, tls ? serveOptions.at(certificate + 1) : QString());
    Settings::override(Setting::B2BPort, QString::number(server.port()));
    Settings::override(Setting::WebBase,
                       QStringLiteral("%1://127.0.0.1:%2/")
                           .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                           .arg(server.port()));
    Connection c;
    c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
    c.setParam(QStringLiteral("Port"), QString::number(server.port()));
    c.setCredentials(user, kDemoPassword);
    c.Open();
    return TServerMethods1Client(c).BuyukGetir(QStringLiteral("WS-7A12"));
}

// A connection to a test server on this machine, not opened yet; from a loopback address of its
// own when one is given.
inline std::unique_ptr<zerda::Connection> connectionTo(int port, const QString& from = QString()) {
    auto c = std::make_unique<zerda::Connection>();
    c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
    c->setParam(QStringLiteral("Port"), QString::number(port));
    if (!from.isEmpty())
        c->setParam(QStringLiteral("LocalAddress"), from);
    return c;
}

// A whole order of the demo user DEMO on the fixture workstation WS-7A12, as the program places
// it: log in, put the item in the basket, send the basket with the note. Whether it was taken;
// raises Error when a call fails.
inline bool orderAsDemo(int port, int stokno, const QString& note) {
    auto c = connectionTo(port);
    c->setCredentials(QStringLiteral("DEMO"), kDemoPassword);
    c->Open();
    zerda::TServerMethods1Client proxy(*c);
    const auto session = proxy.BuyukGetir(QStringLiteral("WS-7A12"));
    if (!session)
        return false;
    proxy.SepetEkle2(session, session->CARINO(), stokno, QString(), QString(), 1, 20, 0, 0,
                     session->Sirano(), 0, 0, 0, 0);
    return proxy.SiparisKaydet(session, session->CARINO(), 1, 4, note, session->Sirano(), 7);
}

// The workstation each demo user is bound to by bindDemoUsers.
inline QString workstationOf(const QString& user) {
    return QStringLiteral("WS-") + user;
}

// Binds DEMO, BAYI4, TEMSILCI and SATICI each to a workstation of its own; false when one fails.
inline bool bindDemoUsers(const AppServerProcess& server) {
    for (const char* user : {"DEMO", "BAYI4", "TEMSILCI", "SATICI"})
        if (server.command({QStringLiteral("bind-workstation"), workstationOf(QLatin1String(user)),
                            QLatin1String(user)}) != 0)
            return false;
    return true;
}

// A connection that carries the session's user and password, as the login leaves the program's.
inline void signIn(zerda::Connection& connection, const zerda::TSonucBilgisi& session) {
    connection.setCredentials(session.ADI(), session.SIFRE());
}

// A demo server with a dealer's session, the program pointed at it, and a connection of the test's
// own to its database, as the window tests use them.
struct DemoDealer {
    std::unique_ptr<AppServerProcess> server;
    std::unique_ptr<DatabaseCheck> db;
    zerda::TSonucBilgisi session;

    // False when a step fails.
    bool start(int items, const QString& user = QStringLiteral("DEMO"),
               const QStringList& serveOptions = {}) {
        server = std::make_unique<AppServerProcess>(items);
        const auto s = startDemoSession(*server, user, serveOptions);
        if (!s)
            return false;
        session = *s;
        db = std::make_unique<DatabaseCheck>(server->databasePath());
        return db->isOpen();
    }
};
