#include <httplib.h>

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

#include "protocol/errors.h"
#include "server/connection.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/dealerload.h"
#include "support/demosession.h"
#include "support/postgrescluster.h"
#include "support/timing.h"

using namespace zerda;

namespace {

constexpr int kDealers = 50;

}  // namespace

// The server outlives restarts of its PostgreSQL while dealers order: a restart costs at most the
// calls that were in flight when the database went, the calls that come while it is away wait for
// it, orders are taken again soon after it is back, and an order answered true is stored once.
class TestDatabaseRestarts : public QObject {
    Q_OBJECT
    // An order answered true must outlive a crash of the database, as it does on a real one.
    PostgresCluster m_cluster{true};
    QList<LoadDealer> m_dealers;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_cluster.ready(), qPrintable(m_cluster.error()));
        QVERIFY2(m_cluster.createDatabase(QStringLiteral("b2b")), qPrintable(m_cluster.error()));
        AppServerProcess demo(100);
        QVERIFY(demo.ready());
        QCOMPARE(demo.command({QStringLiteral("copy-to"), m_cluster.url(QStringLiteral("b2b"))}),
                 0);
        const DatabaseCheck db(m_cluster.url(QStringLiteral("b2b")));
        m_dealers = addLoadDealers(db, kDealers);
        QCOMPARE(m_dealers.size(), kDealers);
    }

    // The balancer's check says whether the database answers, and says it at once: 503 while it
    // is away, 200 again when it is back.
    void healthFollowsTheDatabase() {
        AppServerProcess server(m_cluster.url(QStringLiteral("b2b")), 0);
        QVERIFY(server.start());
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(5);
        auto health = [&] {
            const auto reply = client.Get("/healthz");
            return reply ? reply->status : -1;
        };
        QCOMPARE(health(), 200);
        bool restarted = false;
        std::thread restart(
            [&] { restarted = m_cluster.restart(QStringLiteral("immediate"), 1500); });
        QList<int> seen;
        qint64 slowest = 0;
        QElapsedTimer whole;
        whole.start();
        while (whole.elapsed() < 15000 &&
               (seen.isEmpty() || seen.last() != 200 || !seen.contains(503))) {
            QElapsedTimer one;
            one.start();
            seen << health();
            slowest = std::max(slowest, one.elapsed());
            QThread::msleep(50);
        }
        restart.join();
        QVERIFY2(restarted, qPrintable(m_cluster.error()));
        QVERIFY2(seen.contains(503) && seen.last() == 200, qPrintable(QDebug::toString(seen)));
        QVERIFY2(!seen.contains(-1), qPrintable(QDebug::toString(seen)));
        QVERIFY2(slowest < timeLimit(1000), qPrintable(QString::number(slowest)));
    }

    void ordersGoOnThroughARestart_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("awayMs");
        QTest::newRow("fast") << QStringLiteral("fast") << 0;
        // As after a crash, and away long enough for many calls to come meanwhile.
        QTest::newRow("immediate, away 1.5 s") << QStringLiteral("immediate") << 1500;
    }

    void ordersGoOnThroughARestart() {
        QFETCH(QString, mode);
        QFETCH(int, awayMs);
        AppServerProcess server(m_cluster.url(QStringLiteral("b2b")), 0);
        QVERIFY(server.start());
        const QString database = m_cluster.url(QStringLiteral("b2b"));
        const qint64 ordersBefore = loadDealerOrders(database);
        qint64 down = 0, up = 0;
        bool restarted = false;
        const auto records =
            DealerLoad(server.port(), m_dealers).run([&](const QElapsedTimer& clock) {
                QTest::qWait(2000);
                down = clock.elapsed();
                restarted = m_cluster.restart(mode, awayMs);
                up = clock.elapsed();
                QTest::qWait(7000);
            });
        QVERIFY2(restarted, qPrintable(m_cluster.error()));

        // Each dealer had one call in flight when the database went; only that one may fail, and
        // none that began after it was back.
        qint64 answeredOrders = 0, unsureOrders = 0, firstOrderAfter = -1;
        QStringList failures;
        for (size_t d = 0; d < records.size(); ++d) {
            int failed = 0;
            for (const DealerCall& r : records[d]) {
                const bool order = r.isOrder();
                if (order && r.answered) {
                    ++answeredOrders;
                    if (r.start >= up && firstOrderAfter < 0)
                        firstOrderAfter = r.end - up;
                }
                if (r.answered)
                    continue;
                if (order && r.error != QLatin1String("false"))
                    ++unsureOrders;
                failures << QStringLiteral("%1 %2 %3-%4: %5")
                                .arg(m_dealers.at(qsizetype(d)).user, r.method)
                                .arg(r.start)
                                .arg(r.end)
                                .arg(r.error);
                ++failed;
                QVERIFY2(r.start < up && r.end >= down,
                         qPrintable(QStringLiteral("%1 (kesinti %2-%3)")
                                        .arg(failures.last())
                                        .arg(down)
                                        .arg(up)));
            }
            QVERIFY2(failed <= 1, qPrintable(failures.join(QLatin1Char('\n'))));
        }
        qInfo(
            "%s: %lld orders, %lld calls failed, first order %lld ms after the database was back "
            "(down %lld ms)",
            qPrintable(mode), answeredOrders, qint64(failures.size()), firstOrderAfter, up - down);
        QVERIFY(firstOrderAfter >= 0);
        QVERIFY2(firstOrderAfter <= timeLimit(5000), qPrintable(QString::number(firstOrderAfter)));
        // An order answered true is stored once; one whose answer was lost may be stored or not.
        const qint64 stored = loadDealerOrders(database) - ordersBefore;
        const QString mismatch = ordersNotStoredOnce(stored, answeredOrders, unsureOrders);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseRestarts)
#include "tst_databaserestarts.moc"
