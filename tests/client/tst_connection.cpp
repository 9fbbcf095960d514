#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <httplib.h>

#include <thread>

#include "server/calls.h"
#include "server/connection.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"

using namespace zerda;

namespace {

struct MessageCounter {
    MessageCounter() {
        setConnectionMessageHandler([this](const QString& text) {
            ++count;
            last = text;
        });
    }
    ~MessageCounter() { setConnectionMessageHandler({}); }
    std::atomic<int> count{0};
    QString last;
};

std::unique_ptr<Connection> connectionTo(int port) {
    auto c = std::make_unique<Connection>();
    c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
    c->setParam(QStringLiteral("Port"), QString::number(port));
    return c;
}

// A server that answers the liveness call and then every call with the reply it is given, in
// one of a few hostile ways.
class HostileServer {
public:
    enum class Way { AsGiven, Truncated, Stalled };

    HostileServer() {
        m_server.Get(R"(/datasnap/rest/DSAdmin/GetPlatformName/?)",
                     [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(R"({"result":["x"]})", "application/json");
                     });
        m_server.Post(R"(/datasnap/rest/TServerMethods1/.*)", [this](const httplib::Request&,
                                                                     httplib::Response& res) {
            if (way == Way::Stalled)
                std::this_thread::sleep_for(std::chrono::seconds(3));
            if (way == Way::Truncated) {
                // Announces ten times what it sends, then closes.
                const std::string part = reply;
                res.set_content_provider(part.size() * 10, "application/json",
                                         [part](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0)
                                                 return false;
                                             sink.write(part.data(), part.size());
                                             return true;
                                         });
                return;
            }
            res.set_content(reply, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~HostileServer() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

    std::string reply;
    Way way = Way::AsGiven;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace

class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverDownGivesUpAfterElevenAttemptsWithOneMessage() {
        MessageCounter messages;
        auto c = connectionTo(AppServerProcess::freePort());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!BaglantiKur(*c, 1));
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed >= 5500 && elapsed < 8000, qPrintable(QString::number(elapsed)));
        QCOMPARE(messages.count.load(), 1);
        QCOMPARE(messages.last, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QVERIFY(!c->Connected());
    }

    void serverComingBackDuringTheAttempts() {
        MessageCounter messages;
        AppServerProcess server(50);
        QVERIFY(server.ready());
        const int port = AppServerProcess::freePort();
        // The server starts listening about 1.5 s into the attempts.
        QProcess late;
        late.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("sleep 1.5; exec \"$0\" --db \"$1\" serve --port \"$2\""),
                    AppServerProcess::executable(), server.databasePath(), QString::number(port)});
        QVERIFY(late.waitForStarted());
        auto c = connectionTo(port);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(BaglantiKur(*c, 1));
        QVERIFY(timer.elapsed() >= 1400 && timer.elapsed() < 5000);
        QCOMPARE(messages.count.load(), 0);
        QVERIFY(c->Connected());
        c->Close();
        late.terminate();
        QVERIFY(late.waitForFinished(10000));
        QCOMPARE(late.exitCode(), 0);
    }

    void silentServerTimesOutInsteadOfHanging() {
        // Accepts the connection (the kernel does, into the backlog) and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto c = connectionTo(silent.serverPort());
        c->setParam(QStringLiteral("CommunicationTimeout"), QStringLiteral("400"));
        QElapsedTimer timer;
        timer.start();
        try {
            c->Open();
            QFAIL("opened");
        } catch (const ConnectionError& e) {
            QVERIFY(e.message().contains(QStringLiteral("127.0.0.1")));
        }
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(!c->Connected());
    }

    // Whatever a hostile server answers, a call ends with a clear error: no crash, no hang.
    void hostileRepliesGiveClearErrors_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("error");
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::newRow("nested 100,000 deep")
            << QByteArray(R"({"result":[)") + deep + "]}" << 0 << "iç içe değerler çok derin";
        QTest::newRow("nested 600 deep, closed")
            << QByteArray(R"({"result":[)") + QByteArray(600, '[') + QByteArray(600, ']') + "]}"
            << 0 << "iç içe değerler çok derin";
        QTest::newRow("larger than the limit")
            << QByteArray(R"({"result":[")") + QByteArray(3 << 20, 'x') + "\"]}" << 0
            << "yanıtı çok büyük";
        QTest::newRow("truncated")
            << QByteArray(R"({"result":[{"table":[)") << 1 << "bağlantı koptu";
        QTest::newRow("wrong type")
            << QByteArray(R"({"result":["metin"]})") << 0 << "kayıt bekleniyordu";
        QTest::newRow("no answer in time")
            << QByteArray(R"({"result":[]})") << 2 << "bağlantı koptu";
    }
    void hostileRepliesGiveClearErrors() {
        QFETCH(QByteArray, reply);
        QFETCH(int, way);
        QFETCH(QString, error);
        HostileServer server;
        server.reply = reply.toStdString();
        server.way = HostileServer::Way(way);
        auto c = connectionTo(server.port());
        c->setParam(QStringLiteral("MaxReplyMB"), QStringLiteral("2"));
        c->setParam(QStringLiteral("CommunicationTimeout"), QStringLiteral("1000"));
        c->Open();
        QElapsedTimer timer;
        timer.start();
        try {
            TServerMethods1Client(*c).BuyukGetir(QStringLiteral("WS"));
            QFAIL("a hostile reply was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
        QVERIFY(timer.elapsed() < 3000);
    }

    void clonesAreIndependent() {
        AppServerProcess server(50);
        QVERIFY(server.ready());
        QVERIFY(server.start());
        auto source = connectionTo(server.port());
        source->setParam(QStringLiteral("DSProxyPort"), QStringLiteral("8090"));
        source->setCredentials(QStringLiteral("DEMO"), QStringLiteral("1234"));
        auto clone = source->CloneConnection();
        QVERIFY(!clone->Connected());
        QCOMPARE(clone->params(), source->params());
        QCOMPARE(clone->param(QStringLiteral("DSAuthUser")), QStringLiteral("DEMO"));
        QCOMPARE(clone->param(QStringLiteral("DSAuthPassword")), QStringLiteral("1234"));
        QCOMPARE(clone->param(QStringLiteral("DSAuthScheme")), QStringLiteral("basic"));
        source->Open();
        QVERIFY(!clone->Connected());
        clone->Open();
        source->Close();
        QVERIFY(clone->Connected());
        QVERIFY(!clone->Call(QStringLiteral("BuyukGetir"), R"({"_parameters":[""]})").empty());
        source.reset();
        QVERIFY(clone->Connected());
    }

    void callingAClosedConnectionIsAnError() {
        auto c = connectionTo(1);
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c->Call(QStringLiteral("BuyukGetir"), "{}"));
        c->setParam(QStringLiteral("Port"), QStringLiteral("yetmiş"));
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c->Open());
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
