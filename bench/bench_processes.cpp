// Small calls against one server process, and against two processes on the same database with
// the clients spreading their calls over both, as a balancer would. Many dealers call at once,
// each on its own connection, for a while; the rate of answered calls is compared.
//
//   bench_processes [clients, 200] [seconds per phase, 10] [items, 2000]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "figures.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

struct Rate {
    double perSecond = 0;
    qint64 failed = 0;
    double p99 = 0;
};

// Every client calls KargolarVer, a small authenticated call (the cargo companies of a kind), again
// and again on a connection of its own to the process of its turn, for the seconds given.
Rate run(const QList<int>& ports, const TSonucBilgisi& session, int clients, int seconds) {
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
    QElapsedTimer clock;
    clock.start();
    const qint64 from = answered;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const qint64 to = answered;
    const double elapsed = clock.nsecsElapsed() / 1e9;
    stop = true;
    for (std::thread& t : threads)
        t.join();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    return {(to - from) / elapsed, failed.load(),
            all.empty() ? 0 : all[std::min(all.size() - 1, size_t(all.size() * 0.99))]};
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int items = argc > 3 ? std::max(100, atoi(argv[3])) : 2000;

    AppServerProcess first(items);
    const auto session = startDemoSession(first, QStringLiteral("DEMO"));
    if (!session) {
        out() << "the demo server did not start\n";
        return 1;
    }
    AppServerProcess second(first.databasePath(), items);
    if (!second.ready() || !second.start()) {
        out() << "the second server process did not start\n";
        return 1;
    }
    out() << QStringLiteral("%1 clients, %2 s a phase, %3 processor cores, SQLite database\n")
                 .arg(clients)
                 .arg(seconds)
                 .arg(std::thread::hardware_concurrency());
    out().flush();
    run({first.port(), second.port()}, *session, clients, 1);  // both warmed up
    const Rate one = run({first.port()}, *session, clients, seconds);
    const Rate two = run({first.port(), second.port()}, *session, clients, seconds);
    out() << QStringLiteral("one process:   %1 calls/s, p99 %2 ms, %3 failed\n")
                 .arg(one.perSecond, 0, 'f', 0)
                 .arg(one.p99, 0, 'f', 1)
                 .arg(one.failed);
    out() << QStringLiteral("two processes: %1 calls/s, p99 %2 ms, %3 failed\n")
                 .arg(two.perSecond, 0, 'f', 0)
                 .arg(two.p99, 0, 'f', 1)
                 .arg(two.failed);
    out() << QStringLiteral("two against one: %1 x\n")
                 .arg(one.perSecond > 0 ? two.perSecond / one.perSecond : 0, 0, 'f', 2);
    out().flush();
    return 0;
}
