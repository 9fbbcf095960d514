#include <httplib.h>
#include <signal.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/dealerload.h"
#include "support/timing.h"

namespace {

// 100 dealers in the test run; ZERDA_BALANCER_DEALERS measures with more.
int dealerCount() {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("ZERDA_BALANCER_DEALERS", &ok);
    return ok && count > 0 ? count : 100;
}
const qint64 kReachMs = timeLimit(10);
// How long after its death the balancer may still lose a call begun then (see the test).
const qint64 kStragglerMs = timeLimit(100);

// HAProxy with the configuration the operators' documents give, in front of two servers.
class Balancer {
public:
    Balancer(int server1, int server2) : m_port(AppServerProcess::freePort()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZERDA_LISTEN"),
                           QStringLiteral("127.0.0.1:%1").arg(m_port));
        environment.insert(QStringLiteral("ZERDA_SERVER1"),
                           QStringLiteral("127.0.0.1:%1").arg(server1));
        environment.insert(QStringLiteral("ZERDA_SERVER2"),
                           QStringLiteral("127.0.0.1:%1").arg(server2));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        const QString haproxy = QStandardPaths::findExecutable(
            QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (haproxy.isEmpty())
            return;
        // The documented configuration; ZERDA_BALANCER_CONFIG measures another against it.
        const QString config = qEnvironmentVariable(
            "ZERDA_BALANCER_CONFIG",
            QStringLiteral(ZERDA_SOURCE_DIR "/packaging/haproxy/zerda-appserver.cfg"));
        m_process.start(haproxy, {QStringLiteral("-db"), QStringLiteral("-f"), config});
        m_process.waitForStarted();
    }
    ~Balancer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    int port() const { return m_port; }
    // Whether it answers the health URL through a server, within a few seconds.
    bool ready() {
        httplib::Client client("127.0.0.1", m_port);
        for (int i = 0; i < 50 && m_process.state() == QProcess::Running; ++i) {
            const auto reply = client.Get("/healthz");
            if (reply && reply->status == 200)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    int m_port;
    QProcess m_process;
};

// Whether the process has ended (a zombie not yet reaped has).
bool gone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) == "Z";
}

}  // namespace

// Two server processes on one database behind the documented HAProxy configuration: when one of
// them dies, only the calls that were under way on it fail, none is answered 503, the next orders
// go through the other, and an order answered true is stored once.
class TestBalancer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deathOfOneProcessCostsOnlyItsCalls() {
        AppServerProcess first(300);
        QVERIFY(first.ready());
        QList<LoadDealer> dealers;
        {
            const DatabaseCheck db(first.databasePath());
            dealers = addLoadDealers(db, dealerCount());
        }
        QCOMPARE(dealers.size(), dealerCount());
        // The servers' limit of connections per address stays at its default: the balancer's
        // own address is not held to it.
        const QStringList behindBalancer = {QStringLiteral("--trusted-proxy"),
                                            QStringLiteral("127.0.0.1")};
        QVERIFY(first.start(0, behindBalancer));
        AppServerProcess second(first.databasePath(), 0);
        QVERIFY(second.start(0, behindBalancer));
        Balancer balancer(first.port(), second.port());
        QVERIFY2(balancer.ready(), qPrintable(balancer.output()));

        const qint64 ordersBefore = loadDealerOrders(first.databasePath());
        qint64 killing = 0, killedAt = 0;
        const auto calls =
            DealerLoad(balancer.port(), dealers).run([&](const QElapsedTimer& clock) {
                QTest::qWait(2000);
                killing = clock.elapsed();
                ::kill(pid_t(second.pid()), SIGKILL);
                while (!gone(second.pid()))
                    QThread::msleep(1);
                killedAt = clock.elapsed();
                QTest::qWait(5000);
            });

        int failed = 0, inFlight = 0, unsureOrders = 0, orders = 0, afterwards = 0;
        QStringList wrong;       // 503s, and failures of calls begun well after it had died
        QStringList stragglers;  // failures of calls begun just after it had died
        for (const QList<DealerCall>& dealer : calls)
            for (const DealerCall& c : dealer) {
                // Under way on it: begun before it was seen gone, give or take the few ms a
                // call takes from the dealer through the balancer to a server's socket.
                const bool underWay = c.start <= killedAt + kReachMs && c.end >= killing;
                inFlight += underWay;
                if (c.isOrder() && c.answered) {
                    ++orders;
                    afterwards += c.start > killedAt;
                }
                if (c.answered)
                    continue;
                ++failed;
                unsureOrders += c.isOrder() && c.error != QLatin1String("false");
                const QString text = QStringLiteral("%1 %2-%3 (%4): %5 (öldürülme %6)")
                                         .arg(c.method)
                                         .arg(c.start)
                                         .arg(c.end)
                                         .arg(c.status)
                                         .arg(c.error)
                                         .arg(killedAt);
                if (c.status == 503 || c.start > killedAt + kStragglerMs)
                    wrong << text;
                else if (!underWay)
                    stragglers << text;
            }
        qInfo(
            "%d orders (%d after the kill), %d calls under way at the kill, %d failed, %lld "
            "begun just after it, %lld 503 or later",
            orders, afterwards, inFlight, failed, qint64(stragglers.size()), qint64(wrong.size()));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 10).join(QLatin1Char('\n'))));
        // Rarely, under a loaded machine, a call or three begun in the few ms after the death
        // fail with their connection closed; none later.
        QVERIFY2(stragglers.size() <= 5, qPrintable(stragglers.join(QLatin1Char('\n'))));
        QVERIFY(afterwards > 0);
        const qint64 stored = loadDealerOrders(first.databasePath()) - ordersBefore;
        const QString mismatch = ordersNotStoredOnce(stored, orders, unsureOrders);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_GUILESS_MAIN(TestBalancer)
#include "tst_balancer.moc"
