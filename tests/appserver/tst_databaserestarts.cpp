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
#include "support/demosession.h"
#include "support/postgrescluster.h"

using namespace zerda;

namespace {

constexpr int kDealers = 50;

// A call as a dealer saw it: when it started and ended (ms since the run began) and whether it was
// answered.
struct CallRecord {
    qint64 start = 0, end = 0;
    bool answered = false;
    QString method, error;
};

// Dealers D01... with accounts of their own, bound to workstations WS-D01..., with the demo's
// password; each with the account it orders for.
QList<std::pair<QString, int>> addDealers(const DatabaseCheck& db, int count) {
    QList<std::pair<QString, int>> dealers;
    // Accounts enough for them, made like the demo's third.
    db.execute(
        QStringLiteral("CREATE TEMPORARY TABLE ek AS SELECT * FROM cariler WHERE carino = 3"));
    for (int carino = db.value(QStringLiteral("SELECT MAX(carino) FROM cariler")).toInt() + 1;
         db.value(QStringLiteral("SELECT COUNT(*) FROM cariler")).toInt() < count; ++carino) {
        db.execute(QStringLiteral("UPDATE ek SET carino = %1, carikod = 'D%1'").arg(carino));
        db.execute(QStringLiteral("INSERT INTO cariler SELECT * FROM ek"));
    }
    const QList<int> accounts = [&] {
        QList<int> list;
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("SELECT carino FROM cariler ORDER BY carino"));
        while (q.next())
            list << q.value(0).toInt();
        return list;
    }();
    for (int i = 0; i < count && i < accounts.size(); ++i) {
        const QString name = QStringLiteral("D%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        QSqlQuery insert(db.database());
        insert.prepare(QStringLiteral(
            "INSERT INTO kullanicilar (adi, sifre_ozeti, musteritipi, carino, bilgisayarid) "
            "SELECT ?, sifre_ozeti, musteritipi, ?, ? FROM kullanicilar WHERE adi = 'DEMO'"));
        insert.addBindValue(name);
        insert.addBindValue(accounts.at(i));
        insert.addBindValue(QStringLiteral("WS-") + name);
        if (insert.exec())
            dealers.append({name, accounts.at(i)});
    }
    return dealers;
}

}  // namespace

// The server outlives restarts of its PostgreSQL while dealers order: a restart costs at most the
// calls that were in flight when the database went, the calls that come while it is away wait for
// it, orders are taken again soon after it is back, and an order answered true is stored once.
class TestDatabaseRestarts : public QObject {
    Q_OBJECT
    // An order answered true must outlive a crash of the database, as it does on a real one.
    PostgresCluster m_cluster{true};
    QList<std::pair<QString, int>> m_dealers;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_cluster.ready(), qPrintable(m_cluster.error()));
        QVERIFY2(m_cluster.createDatabase(QStringLiteral("b2b")), qPrintable(m_cluster.error()));
        AppServerProcess demo(100);
        QVERIFY(demo.ready());
        QCOMPARE(demo.command({QStringLiteral("copy-to"), m_cluster.url(QStringLiteral("b2b"))}),
                 0);
        const DatabaseCheck db(m_cluster.url(QStringLiteral("b2b")));
        m_dealers = addDealers(db, kDealers);
        QCOMPARE(m_dealers.size(), kDealers);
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
        const QString countOrders = QStringLiteral(
            "SELECT COUNT(*) FROM siparisler WHERE carino "
            "IN (SELECT carino FROM kullanicilar WHERE "
            "adi LIKE 'D%')");
        const qint64 ordersBefore =
            DatabaseCheck(m_cluster.url(QStringLiteral("b2b"))).value(countOrders).toLongLong();

        QElapsedTimer clock;
        clock.start();
        std::atomic<bool> done{false};
        std::vector<QList<CallRecord>> records(size_t(m_dealers.size()));
        std::vector<std::thread> threads;
        const int port = server.port();
        for (qsizetype i = 0; i < m_dealers.size(); ++i)
            threads.emplace_back([&, i] {
                const QString user = m_dealers.at(i).first;
                std::optional<TSonucBilgisi> session;
                auto call = [&](const QString& method,
                                const std::function<void(TServerMethods1Client&)>& body) {
                    CallRecord r{clock.elapsed(), 0, false, method, {}};
                    try {
                        auto c = connectionTo(port);
                        c->setCredentials(user, kDemoPassword);
                        c->Open();
                        TServerMethods1Client proxy(*c);
                        body(proxy);
                        r.answered = true;
                    } catch (const Error& e) {
                        r.error = e.message();
                    }
                    r.end = clock.elapsed();
                    records[size_t(i)] << r;
                    return r.answered;
                };
                while (!done) {
                    if (!session &&
                        !call(QStringLiteral("BuyukGetir"), [&](TServerMethods1Client& p) {
                            session = p.BuyukGetir(QStringLiteral("WS-") + user);
                        }))
                        continue;
                    call(QStringLiteral("SepetEkle2"), [&](TServerMethods1Client& p) {
                        p.SepetEkle2(session, session->CARINO(), 1 + int(i), QString(), QString(),
                                     1, 20, 0, 0, session->Sirano(), 0, 0, 0, 0);
                    });
                    call(QStringLiteral("SiparisKaydet"), [&](TServerMethods1Client& p) {
                        if (!p.SiparisKaydet(session, session->CARINO(), 1, 4,
                                             QStringLiteral("yeniden başlatma"), session->Sirano(),
                                             7))
                            throw Error(QStringLiteral("false"));
                    });
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        QTest::qWait(2000);
        const qint64 down = clock.elapsed();
        const bool restarted = m_cluster.restart(mode, awayMs);
        const qint64 up = clock.elapsed();
        QTest::qWait(7000);
        done = true;
        for (std::thread& t : threads)
            t.join();
        QVERIFY2(restarted, qPrintable(m_cluster.error()));

        // Each dealer had one call in flight when the database went; only that one may fail, and
        // none that began after it was back.
        qint64 answeredOrders = 0, unsureOrders = 0, firstOrderAfter = -1;
        QStringList failures;
        for (size_t d = 0; d < records.size(); ++d) {
            int failed = 0;
            for (const CallRecord& r : records[d]) {
                const bool order = r.method == QLatin1String("SiparisKaydet");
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
                                .arg(m_dealers.at(qsizetype(d)).first, r.method)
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
        QVERIFY2(firstOrderAfter <= 5000, qPrintable(QString::number(firstOrderAfter)));
        // An order answered true is stored once; one whose answer was lost may be stored or not.
        const qint64 stored =
            DatabaseCheck(m_cluster.url(QStringLiteral("b2b"))).value(countOrders).toLongLong() -
            ordersBefore;
        QVERIFY2(stored >= answeredOrders && stored <= answeredOrders + unsureOrders,
                 qPrintable(QStringLiteral("%1 kayıtlı, %2 onaylı, %3 belirsiz")
                                .arg(stored)
                                .arg(answeredOrders)
                                .arg(unsureOrders)));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseRestarts)
#include "tst_databaserestarts.moc"
