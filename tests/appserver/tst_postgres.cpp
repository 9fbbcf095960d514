#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <functional>

#include "appserver/database.h"

#include "protocol/wire.h"
#include "server/connection.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/postgrescluster.h"

// The server's database on PostgreSQL, in a real, throw-away cluster: the schema it makes, its
// serialisable transactions, the counts of failed logins, and the migration path, the demo
// database copied and checked by the command itself and here against the source.
class TestPostgres : public QObject {
    Q_OBJECT
    PostgresCluster m_cluster;
    std::unique_ptr<AppServerProcess> m_demo;

    // The rows a query gives in a database of the cluster, each as its values.
    QList<QVariantList> query(const QString& database, const QString& sql) {
        const DatabaseCheck check(m_cluster.url(database));
        QList<QVariantList> rows;
        QSqlQuery q(check.database());
        q.exec(sql);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    }

    // The rows of a query, each as its first two columns joined.
    QStringList targetRows(const QString& database, const QString& sql) {
        QStringList rows;
        for (const QVariantList& row : query(database, sql))
            rows << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
        return rows;
    }

    // The first value of a query; invalid when it gives no row.
    QVariant target(const QString& database, const QString& sql) {
        const QList<QVariantList> rows = query(database, sql);
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }

private Q_SLOTS:
    void initTestCase() {
        // A machine that can't run PostgreSQL fails here, saying why; it is not skipped.
        QVERIFY2(m_cluster.ready(), qPrintable(m_cluster.error()));
        m_demo = std::make_unique<AppServerProcess>(100);
        QVERIFY(m_demo->ready());
        QVERIFY2(m_cluster.createDatabase(QStringLiteral("b2b")), qPrintable(m_cluster.error()));
    }

    // Every table arrives with its rows; the same questions get the same answers from both,
    // pictures and Turkish texts included; numbering goes on past the copied rows.
    void demoIsCopiedWhole() {
        QString output, errors;
        QCOMPARE(m_demo->command({QStringLiteral("copy-to"), m_cluster.url(QStringLiteral("b2b"))},
                                 &output, &errors),
                 0);
        QVERIFY2(output.contains(QStringLiteral("satır sayıları ve toplamlar iki veritabanında "
                                                "aynı")),
                 qPrintable(output + errors));
        const DatabaseCheck source(m_demo->databasePath());
        for (const char* sql :
             {"SELECT COUNT(*) FROM stoklar", "SELECT COUNT(*) FROM siparis_satirlari",
              "SELECT SUM(borc) - SUM(alacak) FROM cari_hareketler",
              "SELECT cariadi FROM cariler WHERE carino = 1",
              "SELECT deger FROM ayarlar WHERE anahtar = 'kayan_yazi'",
              "SELECT resim FROM bannerlar WHERE no = 1",
              "SELECT sifre_ozeti FROM kullanicilar WHERE adi = 'DEMO'",
              "SELECT MAX(siparisno) FROM siparisler"}) {
            const QVariant a = source.value(QString::fromUtf8(sql));
            const QVariant b = target(QStringLiteral("b2b"), QString::fromUtf8(sql));
            QVERIFY2(a.isValid() && b.isValid(), sql);
            if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
                QVERIFY2(qAbs(a.toDouble() - b.toDouble()) < 1e-6, sql);
            else
                QVERIFY2(a.toByteArray() == b.toByteArray(), sql);
        }
        QCOMPARE(target(QStringLiteral("b2b"), QStringLiteral("SELECT surum FROM sema_surumu")),
                 source.value(QStringLiteral("PRAGMA user_version")));
        QCOMPARE(
            target(QStringLiteral("b2b"),
                   QStringLiteral("SELECT nextval('siparisler_siparisno_seq')"))
                .toLongLong(),
            source.value(QStringLiteral("SELECT MAX(siparisno) + 1 FROM siparisler")).toLongLong());
    }

    // A server on the copy answers as one on the source does, byte for byte: the session, the
    // searches, the lists with prices, the basket, the orders and the statement.
    void copyAnswersAsTheSourceDoes() {
        AppServerProcess copy(m_cluster.url(QStringLiteral("b2b")), 0);
        const auto onSource = startDemoSession(*m_demo, QStringLiteral("DEMO"));
        const auto onCopy = startDemoSession(copy, QStringLiteral("DEMO"));
        QVERIFY(onSource && onCopy);
        const std::optional<zerda::TSonucBilgisi> session = onSource;
        const int carino = session->CARINO();
        using Body = std::function<void(zerda::RequestWriter&)>;
        const QList<std::pair<const char*, Body>> calls = {
            {"BuyukGetir", [](zerda::RequestWriter& w) { w.string(QStringLiteral("WS-7A12")); }},
            {"StokAraGetir",
             [&](zerda::RequestWriter& w) {
                 w.string(QStringLiteral("fren dİskİ"));
                 w.record(session);
             }},
            {"StokAraGetir",
             [&](zerda::RequestWriter& w) {
                 w.string(QStringLiteral("zr 10"));
                 w.record(session);
             }},
            {"StokAraGetir",
             [&](zerda::RequestWriter& w) {
                 w.string(QStringLiteral("balata ön"));
                 w.record(session);
             }},
            {"YenilerVer2", [&](zerda::RequestWriter& w) { w.integer(carino); }},
            {"KampanyaliVer2",
             [&](zerda::RequestWriter& w) {
                 w.integer(carino);
                 w.integer(0);
             }},
            {"SepetVer2", [&](zerda::RequestWriter& w) { w.integer(carino); }},
            {"CariVadeGunGecmismiBul", [&](zerda::RequestWriter& w) { w.integer(carino); }},
            {"OncekiSiparisler", [&](zerda::RequestWriter& w) { w.integer(carino); }},
            {"CariEkstreVer", [&](zerda::RequestWriter& w) { w.integer(carino); }},
            {"KargolarVer", [](zerda::RequestWriter& w) { w.integer(1); }},
        };
        auto answer = [&](AppServerProcess& server, const char* method, const Body& body) {
            zerda::Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(server.port()));
            signIn(c, *session);
            zerda::RequestWriter request;
            body(request);
            try {
                c.Open();
                return QByteArray::fromStdString(c.Call(QLatin1String(method), request.finish()));
            } catch (const zerda::Error& e) {
                return QByteArray("hata: ") + e.message().toUtf8();
            }
        };
        for (const auto& [method, body] : calls) {
            const QByteArray source = answer(*m_demo, method, body);
            QVERIFY2(!source.startsWith("hata"), source.constData());
            QVERIFY2(answer(copy, method, body) == source, method);
        }
        m_demo->stop();
    }

    // The server outlives a restart of PostgreSQL: a call that meets a closed connection fails with
    // the database's message, and the next ones are answered on a new one, their statements
    // prepared again.
    void serverOutlivesADatabaseRestart() {
        AppServerProcess server(m_cluster.url(QStringLiteral("b2b")), 0);
        const auto session = startDemoSession(server, QStringLiteral("DEMO"));
        QVERIFY(session);
        auto call = [&] {
            zerda::Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(server.port()));
            signIn(c, *session);
            try {
                c.Open();
                return zerda::TServerMethods1Client(c).KargolarVer(1).Next();
            } catch (const zerda::Error&) {
                return false;
            }
        };
        QVERIFY(call());
        QVERIFY2(m_cluster.restart(), qPrintable(m_cluster.error()));
        // One failure at most for each of the server's connections that were open, then answers.
        QList<bool> answered;
        for (int i = 0; i < 12; ++i)
            answered << call();
        QVERIFY2(answered.mid(8) == QList<bool>(4, true), qPrintable(QDebug::toString(answered)));
    }

    // The copy works as the server's database: the search index holds every item's text folded
    // as SQLite's does and finds what SQLite's finds, numbering goes on, and the versions of the
    // order data move with the changes.
    void copyKeepsTheServersMachinery() {
        const DatabaseCheck source(m_demo->databasePath());
        QStringList folded;
        {
            QSqlQuery q(source.database());
            q.exec(QStringLiteral("SELECT rowid, metin FROM stok_arama ORDER BY rowid"));
            while (q.next())
                folded << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        }
        QVERIFY(!folded.isEmpty());
        QCOMPARE(targetRows(QStringLiteral("b2b"),
                            QStringLiteral("SELECT stokno, metin FROM stok_arama ORDER BY stokno")),
                 folded);
        for (const char* word : {"BALATA", "FILTRE", "ZR1000"})
            QCOMPARE(
                target(QStringLiteral("b2b"),
                       QStringLiteral("SELECT COUNT(*) FROM stok_arama WHERE metin LIKE '%%1%'")
                           .arg(QLatin1String(word)))
                    .toInt(),
                source
                    .value(QStringLiteral("SELECT COUNT(*) FROM stok_arama WHERE stok_arama "
                                          "MATCH '\"%1\"'")
                               .arg(QLatin1String(word)))
                    .toInt());

        const QString account = QStringLiteral("SELECT surum FROM cari_surumu WHERE carino = 1");
        const QString shared = QStringLiteral("SELECT surum FROM veri_surumu WHERE ad = 'ortak'");
        const qint64 accountBefore = target(QStringLiteral("b2b"), account).toLongLong();
        const qint64 sharedBefore = target(QStringLiteral("b2b"), shared).toLongLong();
        QCOMPARE(accountBefore, source.value(account).toLongLong());
        const QStringList changes = targetRows(
            QStringLiteral("b2b"),
            QStringLiteral("WITH yeni AS (INSERT INTO siparisler (carino, tarih, saat, verenid, "
                           "teslimid, kargoid, kargofirmaid, aciklama, durum) SELECT carino, "
                           "tarih, saat, verenid, teslimid, kargoid, kargofirmaid, 'kopya', 0 FROM "
                           "siparisler WHERE carino = 1 LIMIT 1 RETURNING siparisno) "
                           "SELECT siparisno, (SELECT MAX(siparisno) FROM siparisler) FROM yeni"));
        QCOMPARE(changes.size(), 1);
        // Past the copied numbers (the test before took one of them already).
        QVERIFY(changes.first().section(QLatin1Char('|'), 0, 0).toLongLong() >
                source.value(QStringLiteral("SELECT MAX(siparisno) FROM siparisler")).toLongLong());
        QCOMPARE(target(QStringLiteral("b2b"), account).toLongLong(), accountBefore + 1);
        targetRows(QStringLiteral("b2b"),
                   QStringLiteral("UPDATE stoklar SET adi = 'YENİ ÖN FREN DİSKİ' WHERE stokno = "
                                  "(SELECT MIN(stokno) FROM stoklar) RETURNING stokno, adi"));
        QCOMPARE(target(QStringLiteral("b2b"), shared).toLongLong(), sharedBefore + 1);
        QVERIFY(target(QStringLiteral("b2b"),
                       QStringLiteral("SELECT metin FROM stok_arama WHERE stokno = (SELECT "
                                      "MIN(stokno) FROM stoklar)"))
                    .toString()
                    .contains(QStringLiteral("YENI ON FREN DISKI")));
    }

    // An empty database gets the server's schema at the current version, once; one that holds
    // something else is refused.
    void databaseMakesItsSchema() {
        QVERIFY2(m_cluster.createDatabase(QStringLiteral("bos")), qPrintable(m_cluster.error()));
        {
            zerda::appserver::Database db(m_cluster.url(QStringLiteral("bos")));
            QVERIFY(db.isPostgres());
            QCOMPARE(db.schemaVersion(), zerda::appserver::Database::kSchemaVersion);
        }
        zerda::appserver::Database again(m_cluster.url(QStringLiteral("bos")));
        QCOMPARE(again.schemaVersion(), zerda::appserver::Database::kSchemaVersion);
        const DatabaseCheck source(m_demo->databasePath());
        // Every table of SQLite's, and the search index and the version beside them.
        QCOMPARE(target(QStringLiteral("bos"),
                        QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                       "table_schema = 'public'"))
                     .toInt(),
                 source.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                             "'table' AND name NOT LIKE 'stok_arama%'"))
                         .toInt() +
                     2);

        QVERIFY2(m_cluster.createDatabase(QStringLiteral("baska")), qPrintable(m_cluster.error()));
        target(QStringLiteral("baska"), QStringLiteral("CREATE TABLE t (x INT)"));
        try {
            zerda::appserver::Database other(m_cluster.url(QStringLiteral("baska")));
            QFAIL("a database holding other tables was taken");
        } catch (const zerda::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("boş değil")), qPrintable(e.message()));
        }
    }

    // Two processes' worth of writers reading and counting up the same row: serialisable
    // transactions that meet are tried again, and no count is lost.
    void serialisableTransactionsAreTriedAgain() {
        zerda::appserver::Database first(m_cluster.url(QStringLiteral("bos")));
        zerda::appserver::Database second(m_cluster.url(QStringLiteral("bos")));
        const QString read = QStringLiteral("SELECT surum FROM veri_surumu WHERE ad = 'ortak'");
        const qint64 before = target(QStringLiteral("bos"), read).toLongLong();
        constexpr int kEach = 25;
        auto counter = [&](zerda::appserver::Database& database) {
            return QThread::create([&database, read] {
                for (int i = 0; i < kEach; ++i)
                    database.transaction([&](QSqlDatabase& db) {
                        const qint64 now = zerda::appserver::scalar(db, read).toLongLong();
                        QThread::usleep(500);
                        zerda::appserver::Query(
                            db,
                            QStringLiteral("UPDATE veri_surumu SET surum = ? WHERE ad = 'ortak'"))
                            .bind(now + 1)
                            .exec();
                    });
            });
        };
        QThread* a = counter(first);
        QThread* b = counter(second);
        a->start();
        b->start();
        QVERIFY(a->wait(60000) && b->wait(60000));
        delete a;
        delete b;
        QCOMPARE(target(QStringLiteral("bos"), read).toLongLong(), before + 2 * kEach);
    }

    // A database that holds tables already is left as it is; so is one the address can't reach.
    void refusedTargets_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("not empty") << "b2b"
                                   << "boş değil";
        QTest::newRow("no such database") << "yok"
                                          << "PostgreSQL (bağlantı)";
        QTest::newRow("not an address") << ""
                                        << "Geçersiz PostgreSQL adresi";
    }
    void refusedTargets() {
        QFETCH(QString, address);
        QFETCH(QString, message);
        const QString url =
            address.isEmpty() ? QStringLiteral("mysql://127.0.0.1/b2b") : m_cluster.url(address);
        const qint64 before =
            target(QStringLiteral("b2b"), QStringLiteral("SELECT COUNT(*) FROM stoklar"))
                .toLongLong();
        QString errors;
        QCOMPARE(m_demo->command({QStringLiteral("copy-to"), url}, nullptr, &errors), 1);
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(target(QStringLiteral("b2b"), QStringLiteral("SELECT COUNT(*) FROM stoklar"))
                     .toLongLong(),
                 before);
    }

    // The copy goes from a file only: from PostgreSQL into an empty database it is refused and
    // writes nothing.
    void copyFromPostgresIsRefused() {
        QVERIFY2(m_cluster.createDatabase(QStringLiteral("bos2")), qPrintable(m_cluster.error()));
        const AppServerProcess copy(m_cluster.url(QStringLiteral("b2b")), 0);
        QString errors;
        QCOMPARE(copy.command({QStringLiteral("copy-to"), m_cluster.url(QStringLiteral("bos2"))},
                              nullptr, &errors),
                 1);
        QVERIFY2(errors.contains(QStringLiteral("SQLite dosyasını kopyalar")), qPrintable(errors));
        QCOMPARE(target(QStringLiteral("bos2"),
                        QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                       "table_schema = 'public'"))
                     .toInt(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestPostgres)
#include "tst_postgres.moc"
