// The reference server under load, on the loopback, against its own process:
//  1. the liveness call against BalonGetir, the counters every dealer asks for at start-up;
//  2. the rate and p99 of small calls with no other connections, then with 300 slow ones held
//     open (half idle, half sending a request's header a byte a second);
//  3. many dealers at once, each call on a connection of its own as the program makes them,
//     looping the order flow: log in, search, add to the basket, tick the line, order; with no
//     pause, which keeps both cores busy, so the latencies are those of a saturated machine;
//  4. the same with a pause of about a second between two orders of a dealer.
// Usage: bench_load [dealers=200] [seconds=20] [parts=1234]

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "appserver/database.h"
#include "bench/figures.h"
#include "common/settings.h"
#include "protocol/errors.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/rawsocket.h"

using namespace zerda;

namespace {

// Latencies in milliseconds, gathered from many threads.
class Latencies {
public:
    // Thread-safe. A label seen for the first time gets a new vector, so every stored vector holds
    // at least one value.
    void add(const QString& what, double ms) {
        std::lock_guard lock(m_mutex);
        m_values[what].push_back(ms);
    }
    // Returns a copy taken under the lock, so the caller can iterate while other threads keep
    // adding.
    std::map<QString, std::vector<double>> values() const {
        std::lock_guard lock(m_mutex);
        return m_values;
    }

private:
    mutable std::mutex m_mutex;
    std::map<QString, std::vector<double>> m_values;
};

// Returns an unopened connection to loopback; the caller opens it. The password is the one every
// benchmark user shares, since addDealers copies DEMO's password hash.
std::unique_ptr<Connection> connectionTo(int port, const QString& user) {
    auto c = std::make_unique<Connection>();
    c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
    c->setParam(QStringLiteral("Port"), QString::number(port));
    c->setCredentials(user, QStringLiteral("1234"));
    return c;
}

// Dealers B001... with accounts of their own, workstations WS-B001..., and the demo's password.
QStringList addDealers(const QString& databaseFile, int count) {
    // Adds one user per account in cariler, in carino order, copying DEMO's hash and customer
    // type. The loop stops when `count` names exist or the accounts run out, so fewer than `count`
    // can come back; main treats that as an error. Names are zero-padded to three digits: 1 gives
    // B001, 42 gives B042.
    appserver::Database database(databaseFile);
    QSqlDatabase db = database.connection();
    const QVariant hash = appserver::scalar(
        db, QStringLiteral("SELECT sifre_ozeti FROM kullanicilar WHERE adi = 'DEMO'"));
    const QVariant type = appserver::scalar(
        db, QStringLiteral("SELECT musteritipi FROM kullanicilar WHERE adi = 'DEMO'"));
    QStringList names;
    QSqlQuery accounts(db);
    accounts.exec(QStringLiteral("SELECT carino FROM cariler ORDER BY carino"));
    while (names.size() < count && accounts.next()) {
        const QString name = QStringLiteral("B%1").arg(names.size() + 1, 3, 10, QLatin1Char('0'));
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("INSERT INTO kullanicilar (adi, sifre_ozeti, musteritipi, "
                           "carino, bilgisayarid) VALUES (?, ?, ?, ?, ?)"));
        for (const QVariant& v : {QVariant(name), hash, type, accounts.value(0),
                                  QVariant(QStringLiteral("WS-") + name)})
            insert.addBindValue(v);
        // A failed insert throws, which ends main with the database's error text.
        if (!insert.exec())
            throw Error(insert.lastError().text());
        names << name;
    }
    return names;
}

// Calls per second and the p99 in ms of `call`, made by `clients` threads for `seconds`.
struct Rate {
    double perSecond = 0;
    double p99 = 0;
    long failures = 0;
};

// Each thread loops until its own timer passes `seconds` and writes only its own latency vector,
// so no lock is needed; only the failure count is shared and atomic. Failed calls are timed and
// counted in the rate too. The rate divides by the total wall time, thread start and join
// included.
Rate measure(int clients, double seconds, const std::function<bool(int client)>& call) {
    auto latencies = std::vector<std::vector<double>>(size_t(clients));
    std::atomic<long> failures{0};
    std::vector<std::thread> threads;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < seconds * 1000) {
                QElapsedTimer one;
                one.start();
                if (!call(i))
                    ++failures;
                latencies[size_t(i)].push_back(double(one.nsecsElapsed()) / 1e6);
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    // Calls per second is the pooled count over wall seconds: 12,000 calls in 3.0 s give 4,000 a
    // second.
    return {double(all.size()) / (double(total.elapsed()) / 1000), percentile(all, 0.99), failures};
}

// Four kept-alive clients, one per measuring thread, so no httplib client is shared between
// threads. TCP_NODELAY keeps small requests from being held back by Nagle's algorithm.
Rate livenessRate(int port, double seconds) {
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
        clients.back()->set_keep_alive(true);
        clients.back()->set_tcp_nodelay(true);
    }
    return measure(4, seconds, [&](int i) {
        auto res = clients[size_t(i)]->Get("/datasnap/rest/DSAdmin/GetPlatformName/");
        return res && res->status == 200;
    });
}

// Both calls go through the same plain client on kept connections, so the figures compare what
// the server spends on each. BalonGetir's body is the one the program sends.
void countersAgainstLiveness(int port, qint64 serverPid, const QString& user) {
    // Server CPU per call in microseconds: the CPU seconds spent during the run, divided by the
    // calls made (rate times 3 s), times 1e6. For example, 0.6 s over 6,000 calls gives 100 us.
    double cpu = cpuSeconds(serverPid);
    const Rate liveness = livenessRate(port, 3);
    const double livenessCpu = (cpuSeconds(serverPid) - cpu) / (liveness.perSecond * 3) * 1e6;
    auto c = connectionTo(port, user);
    c->Open();
    RequestWriter request;
    // The body is built with RequestWriter from a proxy call on an open connection, then posted
    // unchanged as BalonGetir's body.
    request.record(TServerMethods1Client(*c).BuyukGetir(QStringLiteral("WS-") + user));
    const std::string body = request.finish().toStdString();
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
        clients.back()->set_keep_alive(true);
        clients.back()->set_tcp_nodelay(true);
        // Method calls need credentials, unlike the liveness call, so each client sends basic
        // authentication.
        clients.back()->set_basic_auth(user.toStdString(), "1234");
    }
    auto methodRate = [&](const char* method, const std::string& body, const char* expected,
                          double* cpuPerCall) {
        const double before = cpuSeconds(serverPid);
        // The method name is wrapped in URL-encoded quotes: KargoVer gives
        // /datasnap/rest/TServerMethods1/%22KargoVer%22/.
        const std::string path =
            std::string("/datasnap/rest/TServerMethods1/%22") + method + "%22/";
        const Rate r = measure(4, 3, [&](int i) {
            auto res = clients[size_t(i)]->Post(path, body, "text/plain;charset=UTF-8");
            // A call counts as a success only with status 200 and a body containing the expected
            // text.
            return res && res->status == 200 && res->body.find(expected) != std::string::npos;
        });
        *cpuPerCall = (cpuSeconds(serverPid) - before) / (r.perSecond * 3) * 1e6;
        return r;
    };
    // The cheapest call with credentials: a two-row table, for the cost every method call has.
    double cheapestCpu = 0, countersCpu = 0;
    const Rate cheapest =
        methodRate("KargoVer", R"({"_parameters":[]})", "\"result\"", &cheapestCpu);
    const Rate counters = methodRate("BalonGetir", body, "\"SEPETSAYISI\"", &countersCpu);
    auto line = [](const char* what, const Rate& r, double cpuPerCall) {
        return QStringLiteral("   %1 %2 calls/s, p99 %3 ms, server CPU %4 us a call, %5 failed\n")
            .arg(QLatin1String(what), -36)
            .arg(r.perSecond, 6, 'f', 0)
            .arg(r.p99, 0, 'f', 2)
            .arg(cpuPerCall, 0, 'f', 0)
            .arg(r.failures);
    };
    // Both ratios divide rates measured on the same four kept connections, so they compare server
    // cost per call.
    out() << QStringLiteral("1. small calls on 4 kept connections, 3 s each\n")
          << line("liveness (no credentials)", liveness, livenessCpu)
          << line("KargoVer (credentials, two rows)", cheapest, cheapestCpu)
          << line("BalonGetir (the counters)", counters, countersCpu)
          << QStringLiteral("   BalonGetir / liveness %1 (goal >= 0.3); BalonGetir / KargoVer %2\n")
                 .arg(counters.perSecond / liveness.perSecond, 0, 'f', 2)
                 .arg(counters.perSecond / cheapest.perSecond, 0, 'f', 2);
    out().flush();
}

// Measures the liveness rate twice: first with no other connections, then while 150 idle and 150
// slow sockets stay open.
void smallCallsWithSlowConnections(int port) {
    const Rate alone = livenessRate(port, 4);
    std::vector<std::unique_ptr<RawSocket>> idle, slow;
    for (int i = 0; i < 150; ++i) {
        idle.push_back(std::make_unique<RawSocket>(port));
        slow.push_back(std::make_unique<RawSocket>(port));
    }
    std::atomic<bool> done{false};
    // Each round sends one byte of the header to every slow socket, about a second apart. The
    // index wraps with next % size, so after the last byte it starts over from the first. The
    // declared body is never sent.
    std::thread dribbler([&] {
        const QByteArray header =
            "POST /datasnap/rest/TServerMethods1/BuyukGetir/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Length: 5\r\n\r\n";
        for (int next = 0; !done; ++next) {
            for (auto& s : slow)
                s->send(header.mid(next % header.size(), 1));
            // Sleeps in 100 ms steps, checking `done` between them, so the thread ends within
            // about 100 ms of the measurement finishing.
            for (int i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const Rate held = livenessRate(port, 4);
    done = true;
    // Joined before the function returns, because the thread uses `slow`, which is destroyed at
    // scope exit.
    dribbler.join();
    out() << QStringLiteral(
                 "2. liveness alone %1 calls/s (p99 %2 ms); with 300 slow connections "
                 "%3 calls/s (p99 %4 ms, %5 failed); ratio %6 (goal >= 0.8, p99 < 50 "
                 "ms)\n")
                 .arg(alone.perSecond, 0, 'f', 0)
                 .arg(alone.p99, 0, 'f', 2)
                 .arg(held.perSecond, 0, 'f', 0)
                 .arg(held.p99, 0, 'f', 2)
                 .arg(held.failures)
                 .arg(held.perSecond / alone.perSecond, 0, 'f', 2);
    out().flush();
}

// One dealer's calls, each on a connection of its own as the program makes them.
class Dealer {
public:
    Dealer(int port, const QString& user, Latencies& latencies, std::atomic<long>& errors)
        : m_port(port), m_user(user), m_latencies(latencies), m_errors(errors) {}

    // Every call opens a fresh connection, runs `body` on a proxy and closes it. The latency,
    // connecting included, is recorded only on success. On Error the shared counter goes up and
    // only the first five errors across all dealers are printed; exceptions of other types are not
    // caught here.
    template <typename Call>
    bool call(const QString& what, Call&& body) {
        QElapsedTimer t;
        t.start();
        try {
            auto c = connectionTo(m_port, m_user);
            c->Open();
            TServerMethods1Client proxy(*c);
            body(proxy);
            c->Close();
            m_latencies.add(what, double(t.nsecsElapsed()) / 1e6);
            return true;
        } catch (const Error& e) {
            if (m_errors++ < 5)
                out() << what << ": " << e.message() << '\n';
            return false;
        }
    }

    // `as` is only the latency label. An absent session or an empty SIFRE is thrown as an error,
    // so a refused login counts as a failure rather than a success.
    bool logIn(const QString& as) {
        return call(as, [&](TServerMethods1Client& p) {
            m_session = p.BuyukGetir(QStringLiteral("WS-") + m_user);
            if (!m_session || m_session->SIFRE().isEmpty())
                throw Error(QStringLiteral("giriş reddedildi"));
        });
    }

    // One pass of the order flow, where each step stops the pass if it fails. The search code runs
    // from ZR1000 to ZR1099, since bounded() excludes its upper end. A stokno or line number of 0
    // means nothing was found, and the pass ends there.
    void orderOnce(QRandomGenerator& random) {
        if (!logIn(QStringLiteral("login (BuyukGetir)")))
            return;
        int stokno = 0;
        const QString code = QStringLiteral("ZR%1").arg(random.bounded(1000, 1100));
        if (!call(QStringLiteral("search (StokAraGetir)"),
                  [&](TServerMethods1Client& p) {
                      const DataPacket found = p.StokAraGetir(code, m_session);
                      if (found.rowCount() > 0)
                          stokno = found.value(0, found.indexOf(u"STOK_STOKNO")).toInt();
                  }) ||
            stokno == 0)
            return;
        if (!call(QStringLiteral("add (SepetEkle2)"), [&](TServerMethods1Client& p) {
                p.SepetEkle2(m_session, m_session->CARINO(), stokno, QString(), QString(), 1, 20, 0,
                             0, m_session->Sirano(), 0, 0, 0, 0);
            }))
            return;
        int line = 0;
        if (!call(
                QStringLiteral("basket (SepetVer2)"),
                [&](TServerMethods1Client& p) {
                    const DataPacket basket = p.SepetVer2(m_session->CARINO());
                    // Takes SIRANO from the basket's last row as the line to tick.
                    if (basket.rowCount() > 0)
                        line =
                            basket.value(basket.rowCount() - 1, basket.indexOf(u"SIRANO")).toInt();
                }) ||
            line == 0)
            return;
        if (!call(QStringLiteral("tick (SepetSecimGuncelle)"),
                  [&](TServerMethods1Client& p) { p.SepetSecimGuncelle(line, 1); }))
            return;
        call(QStringLiteral("order (SiparisKaydet)"), [&](TServerMethods1Client& p) {
            if (!p.SiparisKaydet(m_session, m_session->CARINO(), 1, 4, QStringLiteral("yük testi"),
                                 m_session->Sirano(), 7))
                throw Error(QStringLiteral("sipariş kaydedilmedi"));
        });
        ++m_orders;
    }

    int orders() const { return m_orders; }

private:
    int m_port;
    QString m_user;
    Latencies& m_latencies;
    std::atomic<long>& m_errors;
    // Set by logIn and read by every later step of orderOnce.
    std::optional<TSonucBilgisi> m_session;
    int m_orders = 0;
};

// Runs section 3 (no pause) or 4 (pauseMs > 0). The first logins are made and labelled apart, then
// every dealer loops orderOnce on its own thread for `seconds`. Server and client CPU are measured
// over that loop only.
void dealersOrdering(int port, qint64 serverPid, const QStringList& users, double seconds,
                     int pauseMs) {
    Latencies latencies;
    std::atomic<long> errors{0};
    std::vector<std::unique_ptr<Dealer>> dealers;
    for (const QString& user : users)
        dealers.push_back(std::make_unique<Dealer>(port, user, latencies, errors));
    // The first login of each dealer verifies the password (Argon2id); later ones within minutes
    // are recognised. They are measured apart, all at once.
    {
        std::vector<std::thread> threads;
        for (auto& d : dealers)
            threads.emplace_back([&d] { d->logIn(QStringLiteral("first login, all at once")); });
        for (std::thread& t : threads)
            t.join();
    }
    std::vector<std::thread> threads;
    const double serverBefore = cpuSeconds(serverPid), ownBefore = cpuSeconds(getpid());
    QElapsedTimer total;
    total.start();
    for (size_t i = 0; i < dealers.size(); ++i)
        threads.emplace_back([&, i] {
            // Seeding with i + 1 gives each dealer its own sequence, the same from run to run.
            QRandomGenerator random(quint32(i + 1));
            if (pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(pauseMs)));
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < seconds * 1000) {
                dealers[i]->orderOnce(random);
                // Dealers pause for different times, as people do, so they do not move in step.
                if (pauseMs > 0)
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(random.bounded(pauseMs / 2, pauseMs * 3 / 2)));
            }
        });
    for (std::thread& t : threads)
        t.join();
    const double wall = double(total.elapsed()) / 1000;
    const double serverCpu = cpuSeconds(serverPid) - serverBefore;
    const double ownCpu = cpuSeconds(getpid()) - ownBefore;
    int orders = 0;
    for (auto& d : dealers)
        orders += d->orders();
    out() << QStringLiteral(
                 "%1. %2 dealers, a connection per call, ~%3 s between orders, %4 s: "
                 "%5 orders, %6 errors; CPU: server %7 s, clients %8 s\n")
                 .arg(pauseMs > 0 ? 4 : 3)
                 .arg(users.size())
                 .arg(double(pauseMs) / 1000, 0, 'f', 1)
                 .arg(wall, 0, 'f', 1)
                 .arg(orders)
                 .arg(errors.load())
                 .arg(serverCpu, 0, 'f', 1)
                 .arg(ownCpu, 0, 'f', 1);
    out() << QStringLiteral("   %1 %2 %3 %4 %5\n")
                 .arg(QStringLiteral("call"), -30)
                 .arg(QStringLiteral("count"), 7)
                 .arg(QStringLiteral("p50 ms"), 8)
                 .arg(QStringLiteral("p99 ms"), 8)
                 .arg(QStringLiteral("max ms"), 8);
    // The map orders rows alphabetically by label. Each vector is non-empty because add() always
    // stores a value, so dereferencing max_element is valid.
    for (const auto& [what, values] : latencies.values())
        out() << QStringLiteral("   %1 %2 %3 %4 %5\n")
                     .arg(what, -30)
                     .arg(values.size(), 7)
                     .arg(percentile(values, 0.5), 8, 'f', 1)
                     .arg(percentile(values, 0.99), 8, 'f', 1)
                     .arg(*std::max_element(values.begin(), values.end()), 8, 'f', 1);
    out() << QStringLiteral(
        "   goal: no errors, no call over 1 s, p99 under 100 ms but the search\n");
    out().flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The benchmark's server serves plain HTTP on loopback.
    zerda::Settings::override(zerda::Setting::B2BTls, QStringLiteral("0"));
    // A count that is not a number reads as 0 and is clamped to 1 dealer; the default is 200 and
    // the cap 300. Seconds are clamped to between 1 and 120.
    const int dealers =
        argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 300) : 200;
    const double seconds =
        argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toDouble(), 1.0, 120.0) : 20;
    // A part runs if its digit appears anywhere in the string: "24" runs only parts 2 and 4.
    const QString parts = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("1234");
    ignoreBrokenPipes();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("load.db"));
    AppServerProcess server(file, 20000);
    try {
        if (!server.ready())
            throw Error(QStringLiteral("örnek veritabanı kurulamadı"));
        // Users are written straight into the database file before the server is started.
        const QStringList users = addDealers(file, dealers);
        if (users.size() < dealers)
            throw Error(QStringLiteral("yalnızca %1 cari var").arg(users.size()));
        // Every simulated dealer calls from this one address: no cap on its connections.
        if (!server.start(0,
                          {QStringLiteral("--connections-per-address"), QStringLiteral("100000")}))
            throw Error(QStringLiteral("sunucu başlamadı: %1").arg(server.serverOutput()));
        out() << QStringLiteral("server on port %1, 20,000 items, %2 dealers, %3 cores\n")
                     .arg(server.port())
                     .arg(users.size())
                     .arg(std::thread::hardware_concurrency());
        if (parts.contains(QLatin1Char('1')))
            countersAgainstLiveness(server.port(), server.pid(), users.first());
        if (parts.contains(QLatin1Char('2')))
            smallCallsWithSlowConnections(server.port());
        if (parts.contains(QLatin1Char('3')))
            dealersOrdering(server.port(), server.pid(), users, seconds, 0);
        if (parts.contains(QLatin1Char('4')))
            dealersOrdering(server.port(), server.pid(), users, seconds, 1000);
    } catch (const Error& e) {
        out() << e.message() << '\n';
        return 1;
    }
    return 0;
}
