#include <httplib.h>

#include <QThread>
#include <QtTest>
#include <latch>

#include "server/proxim.h"
#include "server/tablereader.h"
#include "support/demosession.h"

using namespace zerda;

// Two server processes on one database, as behind a balancer: what one process learns of a
// guesser holds in the other, and the same basket sent to both at once makes one order.
class TestProcesses : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    std::unique_ptr<AppServerProcess> m_second;

    int port(int process) const { return process == 0 ? m_demo.server->port() : m_second->port(); }
    std::unique_ptr<Connection> connectionTo(int process) const {
        auto c = std::make_unique<Connection>();
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(port(process)));
        return c;
    }
    // A call that needs the user's password; its HTTP status.
    int login(int process, const QString& password) const {
        auto c = connectionTo(process);
        c->setCredentials(m_demo.session.ADI(), password);
        try {
            c->Open();
            TServerMethods1Client(*c).BalonGetir(m_demo.session);
            return 200;
        } catch (const ServerError& e) {
            return e.status();
        }
    }
    int orders() const {
        return m_demo.db->value(QStringLiteral("SELECT COUNT(*) FROM siparisler")).toInt();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_demo.start(100));
        m_second = std::make_unique<AppServerProcess>(m_demo.server->databasePath(), 100);
        QVERIFY(m_second->ready());
        QVERIFY(
            m_second->start(0, {QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1")}));
    }

    // Behind a trusted balancer a caller is known by the address the balancer appended; what the
    // caller wrote before it, and the header reaching a server that trusts nobody, count for
    // nothing.
    void callersBehindATrustedBalancer_data() {
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("forwarded");
        QTest::addColumn<QString>("seen");
        QTest::newRow("trusted, one address") << 1 << "10.1.2.3"
                                              << "10.1.2.3";
        QTest::newRow("trusted, the last of several") << 1 << "6.6.6.6, 10.1.2.3"
                                                      << "10.1.2.3";
        QTest::newRow("trusted, not an address") << 1 << "10.1.2.3, bilinmez"
                                                 << "127.0.0.1";
        QTest::newRow("trusted, none") << 1 << ""
                                       << "127.0.0.1";
        QTest::newRow("not trusted") << 0 << "10.1.2.3"
                                     << "127.0.0.1";
    }
    void callersBehindATrustedBalancer() {
        QFETCH(int, process);
        QFETCH(QString, forwarded);
        QFETCH(QString, seen);
        httplib::Client web("127.0.0.1", port(process));
        httplib::Headers headers;
        if (!forwarded.isEmpty())
            headers.emplace("X-Forwarded-For", forwarded.toStdString());
        const httplib::Result r = web.Get("/ip.php", headers);
        QVERIFY(r);
        QCOMPARE(QString::fromStdString(r->body).trimmed(), seen);
    }

    // Wrong passwords spread over both processes are counted together: past the pair's limit
    // both refuse the user from this address, the one that never saw it proven even with the
    // right password.
    void guessingIsHeldBackByBoth() {
        for (int attempt = 0; attempt < 10; ++attempt)
            QCOMPARE(login(attempt % 2, QStringLiteral("YANLIS%1").arg(attempt)), 401);
        QCOMPARE(login(0, QStringLiteral("YANLIS")), 429);
        QCOMPARE(login(1, kDemoPassword), 429);
        // The counts are the database's, so the administrator can clear them.
        QVERIFY(m_demo.db->execute(QStringLiteral("DELETE FROM giris_denemeleri")));
        QCOMPARE(login(1, kDemoPassword), 200);
    }

    // An answer one process keeps is not given again once the other process has changed the
    // data behind it: the new order shows at once.
    void keptAnswersFollowTheOtherProcess() {
        const TSonucBilgisi& dealer = m_demo.session;
        auto previousOrders = [&](int process) {
            auto c = connectionTo(process);
            signIn(*c, dealer);
            c->Open();
            TableReader orders = TServerMethods1Client(*c).OncekiSiparisler(dealer.CARINO());
            int rows = 0;
            while (orders.Next())
                ++rows;
            return rows;
        };
        const int before = previousOrders(0);
        QCOMPARE(previousOrders(0), before);  // now kept by the first process
        auto c = connectionTo(1);
        signIn(*c, dealer);
        c->Open();
        TServerMethods1Client proxy(*c);
        proxy.SepetEkle2(dealer, dealer.CARINO(), 71, QString(), QString(), 1, 20, 0, 0, 0, 0, 0, 0,
                         0);
        QVERIFY(proxy.SiparisKaydet(dealer, dealer.CARINO(), 3, 1, QStringLiteral("öteki süreç"),
                                    dealer.Sirano(), 2));
        QCOMPARE(previousOrders(0), before + 1);
    }

    // The same basket sent to the two processes at the same moment makes exactly one order.
    void oneBasketMakesOneOrderAcrossProcesses() {
        const TSonucBilgisi& dealer = m_demo.session;
        for (int round = 0; round < 6; ++round) {
            QVERIFY(m_demo.db->execute(
                QStringLiteral("DELETE FROM sepet WHERE carino = %1").arg(dealer.CARINO())));
            try {
                auto c = connectionTo(round % 2);
                signIn(*c, dealer);
                c->Open();
                TServerMethods1Client proxy(*c);
                for (int stokno : {61, 62, 63})
                    proxy.SepetEkle2(dealer, dealer.CARINO(), stokno, QString(), QString(), 2, 20,
                                     0, 0, 0, 0, 0, 0, 0);
            } catch (const Error& e) {
                QFAIL(qPrintable(e.message()));
            }
            const int before = orders();
            std::latch start(2);
            std::atomic<int> saved = 0;
            QList<QThread*> threads;
            for (int process = 0; process < 2; ++process) {
                threads << QThread::create([&, process] {
                    auto c = connectionTo(process);
                    signIn(*c, dealer);
                    start.arrive_and_wait();
                    try {
                        c->Open();
                        if (TServerMethods1Client(*c).SiparisKaydet(dealer, dealer.CARINO(), 3, 1,
                                                                    QStringLiteral("iki süreç"),
                                                                    dealer.Sirano(), 2))
                            ++saved;
                    } catch (const Error&) {
                        // The later one finds the basket empty.
                    }
                });
                threads.last()->start();
            }
            for (QThread* t : threads) {
                QVERIFY(t->wait(30000));
                delete t;
            }
            QCOMPARE(saved.load(), 1);
            QCOMPARE(orders(), before + 1);
            QCOMPARE(m_demo.db
                         ->value(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari WHERE "
                                                "siparisno = (SELECT MAX(siparisno) FROM "
                                                "siparisler)"))
                         .toInt(),
                     3);
        }
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
