// The cost of authentication on small calls: the reference server in this process on loopback,
// called by two client threads with the program's connection and proxy, each variant for a while
// in turn, several rounds.
//
//   bench_auth [seconds per variant and round, 0.5] [rounds, 15]
//
// - BuyukGetir without credentials against the same call with the user's (proved once, then
//   taken from the kept verifications): what authenticating a call costs.
// - KargoVer on a server that checks the credentials against one that takes the named user on
//   trust (no password, no kept verification): the same, on an ordinary authenticated method.
//
// The two of a pair run one right after the other in every round and each round gives its own
// ratio, so that a slow spell of the machine falls on both; the medians are printed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "appserver/authentication.h"
#include "appserver/database.h"
#include "appserver/demodata.h"
#include "appserver/httpserver.h"
#include "appserver/methods.h"
#include "common/settings.h"
#include "server/proxim.h"

using namespace zerda;
using namespace zerda::appserver;

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Takes whoever the credentials name at their word.
class TrustingAuthenticator : public Authenticator {
public:
    std::optional<Caller> verify(QSqlDatabase db, const Credentials& credentials, const QString&,
                                 std::chrono::milliseconds) override {
        std::optional<Caller> caller = userNamed(db, credentials.user, nullptr);
        if (caller)
            caller->password = credentials.password;
        return caller;
    }
    void admitLookup(const QString&, std::chrono::milliseconds) override {}
    void failedLookup(const QString&) override {}
    int takeWrongPasswords(const QString&) override { return 0; }
};

// A server on a free loopback port, serving until it is destroyed.
class Serving {
public:
    Serving(Database& database, const MethodTable& methods, Authenticator& authenticator)
        : m_server(database, methods, authenticator) {
        m_server.bind(QStringLiteral("127.0.0.1"), 0);
        m_thread = std::thread([this] { m_server.run(); });
        while (!m_server.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Serving() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_server.port(); }

private:
    HttpServer m_server;
    std::thread m_thread;
};

struct Variant {
    const char* name;
    int port;
    bool credentials;
    std::function<void(TServerMethods1Client&)> call;
    std::vector<double> rates;
};

constexpr int kClients = 2;

// Calls per second of the clients, each on a connection of its own, calling for the time given.
double rate(const Variant& v, double seconds) {
    std::atomic<long> calls{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(v.port));
            if (v.credentials)
                c.setCredentials(QStringLiteral("DEMO"), QStringLiteral("1234"));
            QElapsedTimer t;
            t.start();
            try {
                c.Open();
                while (t.elapsed() < seconds * 1000) {
                    TServerMethods1Client proxy(c);
                    v.call(proxy);
                    ++calls;
                }
            } catch (const Error& e) {
                out() << v.name << ": " << e.message() << '\n';
                failed = true;
            }
        });
    for (std::thread& t : clients)
        t.join();
    return failed ? 0 : calls / seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const std::vector<Variant>& variants, int rounds, double seconds,
            const std::vector<double>& sessionRatios, const std::vector<double>& cargoRatios) {
    out() << QStringLiteral("%1 clients, %2 rounds of %3 s; median calls per second\n")
                 .arg(kClients)
                 .arg(rounds)
                 .arg(seconds);
    for (const Variant& v : variants)
        out() << QString::fromLatin1(v.name).leftJustified(36)
              << QString::number(median(v.rates), 'f', 0).rightJustified(8) << '\n';
    out() << QStringLiteral("median of the rounds' ratios:\n")
          << QStringLiteral("  BuyukGetir with / without credentials   %1\n")
                 .arg(median(sessionRatios), 0, 'f', 2)
          << QStringLiteral("  KargoVer checked / on trust             %1\n")
                 .arg(median(cargoRatios), 0, 'f', 2);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The benchmark's servers serve plain HTTP on loopback.
    zerda::Settings::override(zerda::Setting::B2BTls, QStringLiteral("0"));
    const double seconds =
        argc > 1 ? std::max(0.2, QString::fromLocal8Bit(argv[1]).toDouble()) : 0.5;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 15;
    try {
        QTemporaryDir dir;
        Database database(dir.filePath(QStringLiteral("bench.db")));
        DemoOptions options;
        options.items = 300;
        createDemoData(database, options);
        execute(database.connection(), QStringLiteral("UPDATE kullanicilar SET bilgisayarid = "
                                                      "'BENCH-WS' WHERE adi = 'DEMO'"));
        MethodTable methods;
        PasswordAuthenticator checking;
        TrustingAuthenticator trusting;
        Serving checked(database, methods, checking);
        Serving trusted(database, methods, trusting);

        const auto session = [](TServerMethods1Client& p) {
            p.BuyukGetir(QStringLiteral("BENCH-WS"));
        };
        const auto cargo = [](TServerMethods1Client& p) { p.KargoVer(); };
        std::vector<Variant> variants = {
            {"BuyukGetir, no credentials", checked.port(), false, session, {}},
            {"BuyukGetir, credentials", checked.port(), true, session, {}},
            {"KargoVer, caller taken on trust", trusted.port(), true, cargo, {}},
            {"KargoVer, credentials checked", checked.port(), true, cargo, {}},
        };
        std::vector<double> sessionRatios, cargoRatios;
        for (int r = 0; r < rounds; ++r) {
            for (Variant& v : variants)
                v.rates.push_back(rate(v, seconds));
            sessionRatios.push_back(variants[1].rates.back() / variants[0].rates.back());
            cargoRatios.push_back(variants[3].rates.back() / variants[2].rates.back());
        }
        report(variants, rounds, seconds, sessionRatios, cargoRatios);
    } catch (const Error& e) {
        out() << e.message() << '\n';
        return 1;
    }
    return 0;
}
