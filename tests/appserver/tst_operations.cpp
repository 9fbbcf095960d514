/*
 * Tests what operators of the server rely on: its configuration file, its JSON request log and
 * /metrics, backup and restore while dealers order, and rereading a TLS certificate on SIGHUP.
 * Each test starts its own AppServerProcess, and most write their files into the shared temporary
 * directory m_dir. The helpers in the unnamed namespace do the checking outside the server.
 * requestLines picks request lines from the captured log, metric reads one series of /metrics, and
 * commandOn runs the server's executable against another database. everyTable dumps a whole
 * database so that two databases can be compared table by table.
 */
#include <httplib.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSslCertificate>
#include <QSslSocket>
#include <QtTest>

#include "server/connection.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/certificates.h"
#include "support/databasecheck.h"
#include "support/dealerload.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// The request lines of a server's log, each as its fields.
QList<QJsonObject> requestLines(const QString& log) {
    // Only lines whose "olay" field is "istek" are kept. A line that is not JSON yields an empty
    // object from QJsonDocument::fromJson(...).object(), so it fails the test and is skipped.
    QList<QJsonObject> lines;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.value(QStringLiteral("olay")).toString() == QLatin1String("istek"))
            lines << o;
    }
    return lines;
}

// A value of /metrics by its name and labels as written ("zerda_orders_total",
// "zerda_requests_total{method=\"SiparisKaydet\",status=\"200\"}"); -1 when it is missing.
double metric(const std::string& text, const QString& series) {
    // The series must be followed by a space, so "zerda_orders_total" does not match a labelled
    // line such as "zerda_orders_total{...} 3". For the line "zerda_orders_total 1", the
    // 18-character name plus the space is skipped and mid(19) gives "1", which reads as 1.0. The
    // first matching line wins.
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n')))
        if (line.startsWith(series + QLatin1Char(' ')))
            return line.mid(series.size() + 1).toDouble();
    // -1 lets callers tell a missing series from one that reads 0.
    return -1;
}

// Runs a command of the server on another database; its exit code, and what it wrote in `output`.
int commandOn(const QString& database, const QStringList& arguments, QString* output) {
    QProcess p;
    // Merging stdout and stderr lets the refusal text that a failed restore writes be found in
    // `output`.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(AppServerProcess::executable(),
            QStringList{QStringLiteral("--db"), database} + arguments);
    // After 120 s the process is given up: -1 is returned and `output` is left as it was.
    if (!p.waitForFinished(120000))
        return -1;
    *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

// Every table of a database with its rows, each row's values joined and the rows sorted: two
// databases are alike when these are.
QMap<QString, QStringList> everyTable(const QString& database) {
    const DatabaseCheck db(database);
    // Only a "postgresql:" URL uses the information_schema query; any other path is read as
    // SQLite.
    const bool postgres = database.startsWith(QLatin1String("postgresql:"));
    QStringList tables;
    QSqlQuery names(db.database());
    names.exec(postgres ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                         "table_schema = current_schema() AND table_type = "
                                         "'BASE TABLE'")
                        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                         "name NOT LIKE 'sqlite_%'"));
    while (names.next())
        tables << names.value(0).toString();
    QMap<QString, QStringList> all;
    for (const QString& table : tables) {
        QStringList rows;
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("SELECT * FROM %1").arg(table));
        while (q.next()) {
            QStringList values;
            // Each value is hex-encoded from its bytes, so values of every column type compare as
            // text. Hex digits never contain '|', so the joined row cannot be confused with
            // another.
            for (int c = 0; c < q.record().count(); ++c)
                values << QString::fromLatin1(q.value(c).toByteArray().toHex());
            rows << values.join(QLatin1Char('|'));
        }
        // Sorting makes the comparison independent of the order in which SELECT returns rows,
        // since the query has no ORDER BY.
        rows.sort();
        all.insert(table, rows);
    }
    return all;
}

QString writtenFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    // Returns an empty path if the file cannot be written.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

}  // namespace

// What the people who run the server rely on: its configuration file, a log line for each
// request, and the numbers of /metrics.
class TestOperations : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // A wrong line stops the command with the file and the line named; nothing starts.
    void badConfigurationIsRefusedByLine_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown key") << QByteArray("# yorum\nport = 9091\nprot = 9092\n")
                                     << QStringLiteral(":3: bilinmeyen ayar 'prot'");
        QTest::newRow("number out of range")
            << QByteArray("[serve]\nport = 70000\n") << QStringLiteral(":2: port: 0 ile 65535");
        QTest::newRow("not key = value")
            << QByteArray("listen 0.0.0.0\n") << QStringLiteral(":1: 'anahtar = değer'");
        QTest::newRow("twice") << QByteArray("port = 1\n\nport = 2\n")
                               << QStringLiteral(":3: 'port' iki kez");
        QTest::newRow("bad address") << QByteArray("trusted-proxy = 10.0.0.1, balancer\n")
                                     << QStringLiteral(":1: trusted-proxy: 'balancer' bir IP");
        QTest::newRow("other section") << QByteArray("[client]\nport = 1\n")
                                       << QStringLiteral(":1: bilinmeyen bölüm [client]");
        QTest::newRow("bad switch")
            << QByteArray("request-log = yes\n") << QStringLiteral(":1: request-log: on ya da off");
    }
    void badConfigurationIsRefusedByLine() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = writtenFile(m_dir, QStringLiteral("appserver.conf"), content);
        AppServerProcess server(10);
        QVERIFY(server.ready());
        QString output, errors;
        // Exit code 2 is what a refused configuration must give, with the message on stderr.
        QCOMPARE(server.command({QStringLiteral("--config"), path, QStringLiteral("serve")},
                                &output, &errors),
                 2);
        QVERIFY2(errors.contains(path + expected), qPrintable(errors));
    }

    // The file's settings hold where the command line says nothing, and the command line wins;
    // each request is logged with who, what, how it ended and its size, never a password; the
    // counts of /metrics move with the calls, and only the addresses the settings name read them.
    void requestsAreLoggedAndCounted() {
        // The file turns request logging off. The command line at start turns it on again, which
        // checks that the command line wins over the file.
        const QString path =
            writtenFile(m_dir, QStringLiteral("logged.conf"),
                        "request-log = off\nmetrics-from = 127.0.0.1\nworkers = 4\n");
        AppServerProcess server(100);
        QVERIFY(server.ready());
        QCOMPARE(server.command({QStringLiteral("bind-workstation"), QStringLiteral("WS-7A12"),
                                 QStringLiteral("DEMO")}),
                 0);
        QVERIFY(server.start(0, {QStringLiteral("--config"), path, QStringLiteral("--request-log"),
                                 QStringLiteral("on")}));
        httplib::Client web("127.0.0.1", server.port());
        const auto before = web.Get("/metrics");
        QVERIFY(before && before->status == 200);
        // 0.0 rather than -1: the series must already be present before any order.
        QCOMPARE(metric(before->body, QStringLiteral("zerda_orders_total")), 0.0);

        // This password must never appear in the server's output.
        const QString wrongPassword = QStringLiteral("Yanlis-Sifre-77");
        {
            auto c = connectionTo(server.port());
            c->setCredentials(QStringLiteral("DEMO"), wrongPassword);
            c->Open();
            // A wrong password on KargoVer must count as one failed login and as one request
            // answered 401.
            QVERIFY_THROWS_EXCEPTION(ServerError, TServerMethods1Client(*c).KargoVer());
        }
        QVERIFY(orderAsDemo(server.port(), 5, QStringLiteral("günlük")));

        const auto after = web.Get("/metrics");
        QVERIFY(after && after->status == 200);
        QCOMPARE(metric(after->body, QStringLiteral("zerda_orders_total")), 1.0);
        QCOMPARE(metric(after->body, QStringLiteral("zerda_failed_logins_total")), 1.0);
        QCOMPARE(
            metric(after->body,
                   QStringLiteral(R"(zerda_requests_total{method="SiparisKaydet",status="200"})")),
            1.0);
        QCOMPARE(metric(after->body,
                        QStringLiteral(R"(zerda_requests_total{method="KargoVer",status="401"})")),
                 1.0);
        // A lower bound only, since other requests are timed too.
        QVERIFY(metric(after->body, QStringLiteral("zerda_request_duration_seconds_count")) >= 5);
        QVERIFY(metric(after->body, QStringLiteral("zerda_busy_workers")) >= 0);

        // serverOutput holds the log lines written since start.
        const QString log = server.serverOutput();
        QVERIFY2(!log.contains(wrongPassword) && !log.contains(QStringLiteral("1234")),
                 qPrintable(log.right(2000)));
        const QList<QJsonObject> lines = requestLines(log);
        // The first logged SiparisKaydet request is the one made by orderAsDemo.
        const auto order = std::find_if(lines.cbegin(), lines.cend(), [](const QJsonObject& o) {
            return o.value(QStringLiteral("yontem")).toString() == QLatin1String("SiparisKaydet");
        });
        QVERIFY2(order != lines.cend(), qPrintable(log.right(2000)));
        QCOMPARE(order->value(QStringLiteral("kullanici")).toString(), QStringLiteral("DEMO"));
        QCOMPARE(order->value(QStringLiteral("adres")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(order->value(QStringLiteral("durum")).toInt(), 200);
        QCOMPARE(order->value(QStringLiteral("http")).toString(), QStringLiteral("POST"));
        QVERIFY(order->value(QStringLiteral("gelen")).toInt() > 0);
        QVERIFY(order->value(QStringLiteral("giden")).toInt() > 0);
        QVERIFY(order->value(QStringLiteral("ms")).toDouble() > 0);
        // The time field must parse as ISO 8601 with milliseconds.
        QVERIFY(QDateTime::fromString(order->value(QStringLiteral("zaman")).toString(),
                                      Qt::ISODateWithMs)
                    .isValid());
        const bool refusedLogged =
            std::any_of(lines.cbegin(), lines.cend(), [](const QJsonObject& o) {
                return o.value(QStringLiteral("yontem")).toString() == QLatin1String("KargoVer") &&
                       o.value(QStringLiteral("durum")).toInt() == 401;
            });
        QVERIFY(refusedLogged);
        // The same object is started again with another configuration.
        server.stop();

        // Logging off, as the file says, and /metrics for another address only.
        const QString quiet = writtenFile(m_dir, QStringLiteral("quiet.conf"),
                                          "request-log = off\nmetrics-from = 10.1.2.3\n");
        // No command-line override this time, so the file's request-log = off holds.
        QVERIFY(server.start(0, {QStringLiteral("--config"), quiet}));
        httplib::Client other("127.0.0.1", server.port());
        const auto refused = other.Get("/metrics");
        QVERIFY(refused && refused->status == 403);
        const auto health = other.Get("/healthz");
        QVERIFY(health && health->status == 200);
        // With logging off, the output has no request lines at all.
        QVERIFY(requestLines(server.serverOutput()).isEmpty());
    }

    // A backup taken while dealers order is one moment of the database, whole: every order with
    // its lines. One taken after restores into an empty database with every table as it was.
    // Neither goes into a database that holds data, and a backup never overwrites a file.
    void backupUnderLoadRestoresEveryTable() {
        AppServerProcess server(300);
        QVERIFY(server.ready());
        QList<LoadDealer> dealers;
        {
            // The scoped block destroys the check before the server is started.
            const DatabaseCheck db(server.databasePath());
            dealers = addLoadDealers(db, 10);
        }
        QVERIFY(server.start());
        const qint64 ordersBefore = loadDealerOrders(server.databasePath());
        const QString during = m_dir.filePath(QStringLiteral("yuk.yedek"));
        QString output;
        int backedUp = -1;
        // The backup runs about 800 ms into the load, while dealers are still ordering, and the
        // load goes on for about 800 ms after it.
        DealerLoad(server.port(), dealers).run([&](const QElapsedTimer&) {
            QTest::qWait(800);
            backedUp = server.command({QStringLiteral("backup"), during}, &output);
            QTest::qWait(800);
        });
        QVERIFY2(backedUp == 0, qPrintable(output));
        // The backup file may be read and written by its owner only.
        QVERIFY2(
            QFileInfo(during).permissions() == (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser),
            qPrintable(output));
        const qint64 ordersAfter = loadDealerOrders(server.databasePath());
        QVERIFY(ordersAfter > ordersBefore);

        // A fresh, empty database to restore the mid-load backup into.
        const QString moment = AppServerProcess::newDatabase(m_dir, QStringLiteral("an.db"));
        QVERIFY2(commandOn(moment, {QStringLiteral("restore"), during}, &output) == 0,
                 qPrintable(output));
        {
            const DatabaseCheck db(moment);
            const qint64 orders = loadDealerOrders(moment);
            // The restored order count must fall between the counts before and after the load,
            // which shows the backup is a single moment of the database.
            QVERIFY2(orders >= ordersBefore && orders <= ordersAfter, qPrintable(output));
            // No order may be present without at least one of its lines.
            QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM siparisler o WHERE NOT EXISTS "
                                             "(SELECT 1 FROM siparis_satirlari l WHERE "
                                             "l.siparisno = o.siparisno)"))
                         .toInt(),
                     0);
        }

        const QString after = m_dir.filePath(QStringLiteral("son.yedek"));
        QVERIFY2(server.command({QStringLiteral("backup"), after}, &output) == 0,
                 qPrintable(output));
        QString errors;
        // A second backup to an existing path must fail with 1 and leave the file alone.
        QCOMPARE(server.command({QStringLiteral("backup"), after}, &output, &errors), 1);
        QVERIFY2(errors.contains(QStringLiteral("dosya zaten var")), qPrintable(errors));
        const QString copy = AppServerProcess::newDatabase(m_dir, QStringLiteral("kopya.db"));
        QVERIFY2(commandOn(copy, {QStringLiteral("restore"), after}, &output) == 0,
                 qPrintable(output));
        // The server is stopped so that the source database cannot change while it is dumped.
        server.stop();
        const QMap<QString, QStringList> source = everyTable(server.databasePath());
        const QMap<QString, QStringList> restored = everyTable(copy);
        // Guards against an empty dump passing the comparison: the source must show more than 20
        // tables, siparisler among them.
        QVERIFY(source.contains(QStringLiteral("siparisler")) && source.size() > 20);
        QCOMPARE(restored.keys(), source.keys());
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            QVERIFY2(restored.value(it.key()) == it.value(), qPrintable(it.key()));

        // The copy now holds data, so restoring into it again must be refused.
        QCOMPARE(commandOn(copy, {QStringLiteral("restore"), after}, &output), 1);
        QVERIFY2(output.contains(QStringLiteral("boş değil")), qPrintable(output));
    }

    // SIGHUP reads a renewed certificate: new connections get it, one already open goes on with
    // the old one, and a certificate that does not match its key is refused with the current one
    // kept.
    void renewedCertificateIsReadOnHangUp() {
        QVERIFY(makeCertificate(m_dir, QStringLiteral("eski"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(makeCertificate(m_dir, QStringLiteral("yeni"), QStringLiteral("IP:127.0.0.1")));
        // Copies a certificate and a key under the live names that the server was started with.
        // Each target is removed first because QFile::copy does not overwrite an existing file.
        auto place = [&](const QString& certificate, const QString& key) {
            for (const auto& [from, to] :
                 {std::pair{certificate + QStringLiteral(".pem"), QStringLiteral("canli.pem")},
                  std::pair{key + QStringLiteral(".key"), QStringLiteral("canli.key")}}) {
                QFile::remove(m_dir.filePath(to));
                QFile::copy(m_dir.filePath(from), m_dir.filePath(to));
            }
        };
        // The SHA-256 digest of a source certificate, compared with the digest of the certificate
        // the peer presents.
        auto digestOf = [&](const QString& name) {
            QFile file(m_dir.filePath(name + QStringLiteral(".pem")));
            file.open(QIODevice::ReadOnly);
            return QSslCertificate(file.readAll()).digest(QCryptographicHash::Sha256);
        };
        place(QStringLiteral("eski"), QStringLiteral("eski"));
        AppServerProcess server(10);
        QVERIFY(server.ready());
        QVERIFY(server.start(0, tlsOptions(m_dir, QStringLiteral("canli"))));
        auto connect = [&](QSslSocket& socket) {
            // Peer verification is off; the test identifies the certificate by its digest instead.
            socket.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(server.port()));
            return socket.waitForEncrypted(10000);
        };
        // Sends SIGHUP and waits up to 10 s for the event text to appear in the server output. The
        // two calls look for different texts, so the first reload's text cannot satisfy the second
        // wait.
        auto reloaded = [&](const char* event) {
            ::kill(pid_t(server.pid()), SIGHUP);
            return QTest::qWaitFor(
                [&] { return server.serverOutput().count(QLatin1String(event)) > 0; }, 10000);
        };
        // Opened with the old certificate and kept open across the reload.
        QSslSocket open;
        QVERIFY(connect(open));
        QCOMPARE(open.peerCertificate().digest(QCryptographicHash::Sha256),
                 digestOf(QStringLiteral("eski")));

        place(QStringLiteral("yeni"), QStringLiteral("yeni"));
        QVERIFY(reloaded("sertifika yeniden okundu"));
        QSslSocket renewed;
        QVERIFY(connect(renewed));
        QCOMPARE(renewed.peerCertificate().digest(QCryptographicHash::Sha256),
                 digestOf(QStringLiteral("yeni")));
        // The connection opened before goes on.
        open.write("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // Polls until the reply on the connection opened before the reload starts with a 200
        // status line.
        QVERIFY(QTest::qWaitFor(
            [&] {
                open.waitForReadyRead(100);
                return open.peek(64).startsWith("HTTP/1.1 200");
            },
            10000));

        // The old certificate with the new key: a pair that does not match.
        place(QStringLiteral("eski"), QStringLiteral("yeni"));
        QVERIFY(reloaded("yeniden_yukleme_hatasi"));
        QVERIFY(server.serverOutput().contains(QStringLiteral("birbirine ait değil")));
        QSslSocket after;
        QVERIFY(connect(after));
        // After the refused reload, new connections still get the certificate loaded before it.
        QCOMPARE(after.peerCertificate().digest(QCryptographicHash::Sha256),
                 digestOf(QStringLiteral("yeni")));
    }
};

// Runs the test slots without a GUI application.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
