// The server on SQLite and on PostgreSQL in one run, on the same demo catalogue:
// - the stock search, one caller, the server's answer time (request to last byte) per text;
// - a small authenticated call (KargolarVer), one caller, its answer time;
// - that small call from many dealers at once, each on its own connection, against one server
//   process and against two on the same database with the clients spreading their calls over
//   both, as a balancer would.
//
//   bench_backends [clients, 200] [seconds per phase, 10] [items, 20000]
//
// PostgreSQL runs in a throw-away cluster on this machine, as the tests run it.
#include <httplib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "figures.h"
#include "protocol/wire.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

constexpr int kRepeats = 15;
const char* const kSearches[] = {"ZR1000",      "FREN DISKI FORD", "ARKA FORD", "BALATA RENAULT",
                                 "FILTRE FIAT", "FREN FORD",       "CLIO",      "zr 10"};

struct Rate {
    double perSecond = 0;
    qint64 failed = 0;
    double p99 = 0;
    // Processor time per answered call, in microseconds: the server processes, the clients (this
    // program) and everything else on the machine (the database).
    double serverUs = 0, clientsUs = 0, restUs = 0;
};

// Processor seconds the whole machine has worked, from /proc/stat.
double machineSeconds() {
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readLine().simplified().split(' ');
    double ticks = 0;
    for (int i = 1; i < fields.size() && i <= 8; ++i)
        if (i != 4 && i != 5)  // idle and waiting for input are not work
            ticks += fields[i].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Every client calls KargolarVer again and again on a connection of its own to the process of its
// turn, for the seconds given.
Rate run(const QList<int>& ports, const QList<qint64>& servers, const TSonucBilgisi& session,
         int clients, int seconds) {
    std::atomic<qint64> answered{0}, failed{0};
    std::atomic<bool> stop{false};
    std::latch ready(clients + 1);
    std::vector<std::vector<double>> latencies(clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(ports[i % ports.size()]));
            signIn(c, session);
            ready.arrive_and_wait();
            QElapsedTimer clock;
            while (!stop) {
                clock.start();
                try {
                    c.Open();
                    TServerMethods1Client(c).KargolarVer(1);
                    ++answered;
                    latencies[i].push_back(clock.nsecsElapsed() / 1e6);
                } catch (const Error&) {
                    ++failed;
                    c.Close();
                }
            }
        });
    ready.arrive_and_wait();
    auto serverSeconds = [&] {
        double sum = 0;
        for (qint64 pid : servers)
            sum += cpuSeconds(pid);
        return sum;
    };
    QElapsedTimer clock;
    clock.start();
    const qint64 from = answered;
    const double machine0 = machineSeconds(), self0 = cpuSeconds(getpid()),
                 server0 = serverSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const qint64 to = answered;
    const double machine = machineSeconds() - machine0, self = cpuSeconds(getpid()) - self0,
                 server = serverSeconds() - server0;
    const double elapsed = clock.nsecsElapsed() / 1e9;
    stop = true;
    for (std::thread& t : threads)
        t.join();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    const double calls = std::max<double>(1, to - from);
    return {(to - from) / elapsed, failed.load(),
            percentile(all, 0.99), server / calls * 1e6,
            self / calls * 1e6,    std::max(0.0, machine - self - server) / calls * 1e6};
}

// One caller's timings of a call, the request as the program sends it.
struct Timed {
    Figures ms;
    QByteArray answer;
};

Timed timed(int port, const QString& method, const QByteArray& body) {
    httplib::Client raw("127.0.0.1", port);
    raw.set_keep_alive(true);
    raw.set_tcp_nodelay(true);
    raw.set_basic_auth("DEMO", "1234");
    const std::string path =
        methodPath(Connection().param(QStringLiteral("DatasnapContext")), method).toStdString();
    std::vector<double> ms;
    Timed t;
    for (int i = 0; i < kRepeats + 1; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto reply = raw.Post(path, body.constData(), size_t(body.size()), "application/json");
        if (!reply || reply->status != 200)
            return {};
        if (i > 0)  // the first one warms up
            ms.push_back(clock.nsecsElapsed() / 1e6);
        t.answer = QByteArray::fromStdString(reply->body);
    }
    t.ms = figures(ms);
    return t;
}

// One back end: its demo database, two server processes on it, and what was measured.
struct BackEnd {
    QString name;
    std::unique_ptr<AppServerProcess> first, second;
    std::optional<TSonucBilgisi> session;
    qint64 madeMs = 0;
    QList<Timed> searches;
    Timed small;
    Rate one, two;

    bool start(const char* backend, int items) {
        qputenv("ZERDA_TEST_BACKEND", backend);
        QElapsedTimer made;
        made.start();
        first = std::make_unique<AppServerProcess>(items);
        madeMs = made.elapsed();
        // Every simulated dealer calls from this one address: no cap on its connections.
        const QStringList crowd = {QStringLiteral("--connections-per-address"),
                                   QStringLiteral("100000")};
        session = startDemoSession(*first, QStringLiteral("DEMO"), crowd);
        if (!session) {
            out() << name << ": the demo server did not start\n" << first->serverOutput() << "\n";
            return false;
        }
        second = std::make_unique<AppServerProcess>(first->databasePath(), items);
        if (!second->ready() || !second->start(0, crowd)) {
            out() << name << ": the second server process did not start\n";
            return false;
        }
        return true;
    }
    QByteArray searchBody(const char* text) const {
        RequestWriter request;
        request.string(QString::fromUtf8(text));
        request.record(session);
        return request.finish();
    }
    void measureCalls(int clients, int seconds) {
        const QList<int> both = {first->port(), second->port()};
        const QList<qint64> pids = {first->pid(), second->pid()};
        run(both, pids, *session, clients, 1);  // both warmed up
        one = run({first->port()}, pids, *session, clients, seconds);
        two = run(both, pids, *session, clients, seconds);
    }
};

QString rate(const Rate& r) {
    return QStringLiteral(
               "%1 calls/s, p99 %2 ms, %3 failed; processor per call: servers %4 us, clients %5 "
               "us, rest %6 us")
        .arg(r.perSecond, 0, 'f', 0)
        .arg(r.p99, 0, 'f', 1)
        .arg(r.failed)
        .arg(r.serverUs, 0, 'f', 0)
        .arg(r.clientsUs, 0, 'f', 0)
        .arg(r.restUs, 0, 'f', 0);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int items = argc > 3 ? std::max(100, atoi(argv[3])) : 20000;
    out() << QStringLiteral("%1 items, %2 clients, %3 s a phase, %4 processor cores\n")
                 .arg(items)
                 .arg(clients)
                 .arg(seconds)
                 .arg(std::thread::hardware_concurrency());
    out().flush();

    BackEnd sqlite, postgres;
    sqlite.name = QStringLiteral("SQLite");
    postgres.name = QStringLiteral("PostgreSQL");
    if (!sqlite.start("sqlite", items) || !postgres.start("postgresql", items))
        return 1;
    // The searches and the small call one after the other on both, so that what else the machine
    // does falls on both alike.
    for (const char* text : kSearches)
        for (BackEnd* b : {&sqlite, &postgres})
            b->searches << timed(b->first->port(), QStringLiteral("StokAraGetir"),
                                 b->searchBody(text));
    RequestWriter small;
    small.integer(1);
    const QByteArray smallBody = small.finish();
    for (BackEnd* b : {&sqlite, &postgres})
        b->small = timed(b->first->port(), QStringLiteral("KargolarVer"), smallBody);
    sqlite.measureCalls(clients, seconds);
    postgres.measureCalls(clients, seconds);

    out() << QStringLiteral("demo database made: SQLite %1 s, PostgreSQL %2 s\n")
                 .arg(sqlite.madeMs / 1000.0, 0, 'f', 1)
                 .arg(postgres.madeMs / 1000.0, 0, 'f', 1);
    out() << "search text          answer KB   SQLite median/worst ms   PostgreSQL median/worst ms"
             "   ratio  same answer\n";
    double sqliteTotal = 0, postgresTotal = 0;
    for (qsizetype i = 0; i < sqlite.searches.size(); ++i) {
        const Timed& s = sqlite.searches[i];
        const Timed& p = postgres.searches[i];
        sqliteTotal += s.ms.median;
        postgresTotal += p.ms.median;
        out() << QString::fromUtf8(kSearches[i]).leftJustified(20)
              << QString::number(s.answer.size() / 1024.0, 'f', 0).rightJustified(10)
              << QString::asprintf("   %8.2f / %-8.2f        %8.2f / %-8.2f         %5.2f  %s\n",
                                   s.ms.median, s.ms.worst, p.ms.median, p.ms.worst,
                                   s.ms.median > 0 ? p.ms.median / s.ms.median : 0,
                                   s.answer == p.answer ? "yes" : "NO");
    }
    out() << QStringLiteral("all searches: PostgreSQL / SQLite %1 x (sums of medians %2 / %3 ms)\n")
                 .arg(sqliteTotal > 0 ? postgresTotal / sqliteTotal : 0, 0, 'f', 2)
                 .arg(postgresTotal, 0, 'f', 1)
                 .arg(sqliteTotal, 0, 'f', 1);
    out() << QString::asprintf(
        "small call, one caller: SQLite %.2f ms, PostgreSQL %.2f ms (median)\n",
        sqlite.small.ms.median, postgres.small.ms.median);
    for (const BackEnd* b : {&sqlite, &postgres}) {
        out() << b->name << " one process:   " << rate(b->one) << "\n";
        out() << b->name << " two processes: " << rate(b->two) << "\n";
        out() << b->name
              << QStringLiteral(" two against one: %1 x\n")
                     .arg(b->one.perSecond > 0 ? b->two.perSecond / b->one.perSecond : 0, 0, 'f',
                          2);
    }
    out().flush();
    return 0;
}
