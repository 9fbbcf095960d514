/*
 * Tests the copy-to command, which copies the demo application server's database into a PostgreSQL
 * database on a temporary cluster. The target helper queries that cluster directly, while
 * DatabaseCheck reads the source file, so each question is answered by both sides. initTestCase
 * must succeed first, because it starts the cluster, starts the demo server and creates the empty
 * b2b database. Qt runs the slots in declaration order, so demoIsCopiedWhole fills b2b before
 * refusedTargets expects it to hold tables.
 */
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/postgrescluster.h"

// The migration path to PostgreSQL: the demo database copied into a real, throw-away cluster,
// checked by the command itself and here against the source, table by table.
class TestCopyTo : public QObject {
    Q_OBJECT
    PostgresCluster m_cluster;
    std::unique_ptr<AppServerProcess> m_demo;

    // Returns the first column of the first row, or an invalid QVariant if the connection, the
    // query or the row is missing, so callers can check isValid().
    QVariant target(const QString& database, const QString& sql) {
        QVariant value;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("t"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_cluster.port());
            db.setUserName(QStringLiteral("zerda"));
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    value = q.value(0);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t"));
        return value;
    }

private Q_SLOTS:
    void initTestCase() {
        // A machine that can't run PostgreSQL fails here, saying why; it is not skipped.
        QVERIFY2(m_cluster.ready(), qPrintable(m_cluster.error()));
        m_demo = std::make_unique<AppServerProcess>(100);
        QVERIFY(m_demo->ready());
        // The database is created only here, so later slots share it.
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
            // The same SQL is sent to both sides, so each query must be valid in both dialects.
            const QVariant a = source.value(QString::fromUtf8(sql));
            const QVariant b = target(QStringLiteral("b2b"), QString::fromUtf8(sql));
            QVERIFY2(a.isValid() && b.isValid(), sql);
            // Sums may come back as doubles on either side, and these are compared within 1e-6
            // rather than exactly. Other values are compared as bytes, which covers picture blobs
            // and UTF-8 text.
            if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
                QVERIFY2(qAbs(a.toDouble() - b.toDouble()) < 1e-6, sql);
            else
                QVERIFY2(a.toByteArray() == b.toByteArray(), sql);
        }
        QCOMPARE(target(QStringLiteral("b2b"), QStringLiteral("SELECT surum FROM sema_surumu")),
                 source.value(QStringLiteral("PRAGMA user_version")));
        // If the source's highest siparisno is 57, nextval must return 58, proving the sequence
        // was moved past the copied rows. The call also uses up that value.
        QCOMPARE(
            target(QStringLiteral("b2b"),
                   QStringLiteral("SELECT nextval('siparisler_siparisno_seq')"))
                .toLongLong(),
            source.value(QStringLiteral("SELECT MAX(siparisno) + 1 FROM siparisler")).toLongLong());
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
        // The stoklar count read before the attempt shows that a refused copy wrote nothing to
        // b2b. It is read from b2b even when the command targets another address.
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
};

QTEST_GUILESS_MAIN(TestCopyTo)
#include "tst_copyto.moc"
