#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include "server/connection.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// The request lines of a server's log, each as its fields.
QList<QJsonObject> requestLines(const QString& log) {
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
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n')))
        if (line.startsWith(series + QLatin1Char(' ')))
            return line.mid(series.size() + 1).toDouble();
    return -1;
}

QString writtenFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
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
        QCOMPARE(server.command({QStringLiteral("--config"), path, QStringLiteral("serve")},
                                &output, &errors),
                 2);
        QVERIFY2(errors.contains(path + expected), qPrintable(errors));
    }

    // The file's settings hold where the command line says nothing, and the command line wins;
    // each request is logged with who, what, how it ended and its size, never a password; the
    // counts of /metrics move with the calls, and only the addresses the settings name read them.
    void requestsAreLoggedAndCounted() {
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
        QCOMPARE(metric(before->body, QStringLiteral("zerda_orders_total")), 0.0);

        const QString wrongPassword = QStringLiteral("Yanlis-Sifre-77");
        {
            auto c = connectionTo(server.port());
            c->setCredentials(QStringLiteral("DEMO"), wrongPassword);
            c->Open();
            QVERIFY_THROWS_EXCEPTION(ServerError, TServerMethods1Client(*c).KargoVer());
        }
        auto c = connectionTo(server.port());
        c->setCredentials(QStringLiteral("DEMO"), kDemoPassword);
        c->Open();
        TServerMethods1Client proxy(*c);
        const auto session = proxy.BuyukGetir(QStringLiteral("WS-7A12"));
        QVERIFY(session);
        proxy.SepetEkle2(session, session->CARINO(), 5, QString(), QString(), 2, 20, 0, 0,
                         session->Sirano(), 0, 0, 0, 0);
        QVERIFY(proxy.SiparisKaydet(session, session->CARINO(), 1, 4, QStringLiteral("günlük"),
                                    session->Sirano(), 7));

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
        QVERIFY(metric(after->body, QStringLiteral("zerda_request_duration_seconds_count")) >= 5);
        QVERIFY(metric(after->body, QStringLiteral("zerda_busy_workers")) >= 0);

        const QString log = server.serverOutput();
        QVERIFY2(!log.contains(wrongPassword) && !log.contains(QStringLiteral("1234")),
                 qPrintable(log.right(2000)));
        const QList<QJsonObject> lines = requestLines(log);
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
        QVERIFY(QDateTime::fromString(order->value(QStringLiteral("zaman")).toString(),
                                      Qt::ISODateWithMs)
                    .isValid());
        const bool refusedLogged =
            std::any_of(lines.cbegin(), lines.cend(), [](const QJsonObject& o) {
                return o.value(QStringLiteral("yontem")).toString() == QLatin1String("KargoVer") &&
                       o.value(QStringLiteral("durum")).toInt() == 401;
            });
        QVERIFY(refusedLogged);
        server.stop();

        // Logging off, as the file says, and /metrics for another address only.
        const QString quiet = writtenFile(m_dir, QStringLiteral("quiet.conf"),
                                          "request-log = off\nmetrics-from = 10.1.2.3\n");
        QVERIFY(server.start(0, {QStringLiteral("--config"), quiet}));
        httplib::Client other("127.0.0.1", server.port());
        const auto refused = other.Get("/metrics");
        QVERIFY(refused && refused->status == 403);
        const auto health = other.Get("/healthz");
        QVERIFY(health && health->status == 200);
        QVERIFY(requestLines(server.serverOutput()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
