/*
 * Tests the client Connection and its connect helpers against servers that are down, late, hung,
 * silent, hostile or behind TLS. Each test checks the time taken, the error or message raised, and
 * the connection state afterwards. MessageCounter records how many messages were raised during a
 * test and the last one, so each failure can be shown to be reported exactly once.
 * AppServerProcess runs the real application server, while HostileServer, an httplib server on its
 * own thread, returns a chosen reply in a chosen way. Settings::override changes a global setting
 * for one test and is cleared with an empty value afterwards.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <thread>

#include "common/settings.h"
#include "server/calls.h"
#include "server/connection.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "support/appserverprocess.h"
#include "support/certificates.h"
#include "support/connectionmessages.h"

using namespace zerda;

namespace {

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
    // AsGiven sends the reply whole, Truncated announces more than it sends, and Stalled sleeps 3
    // s before answering.
    enum class Way { AsGiven, Truncated, Stalled };

    HostileServer() {
        // Answers the liveness GET so that Open() succeeds; the trailing /? matches the path with
        // or without a final slash.
        m_server.Get(R"(/datasnap/rest/DSAdmin/GetPlatformName/?)",
                     [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(R"({"result":["x"]})", "application/json");
                     });
        // Every POST to a server method gets the stored reply, whatever the method or body.
        m_server.Post(R"(/datasnap/rest/TServerMethods1/.*)", [this](const httplib::Request&,
                                                                     httplib::Response& res) {
            // 3 s is longer than the 1000 ms CommunicationTimeout the hostile test sets, so the
            // client has to give up first.
            if (way == Way::Stalled)
                std::this_thread::sleep_for(std::chrono::seconds(3));
            if (way == Way::Truncated) {
                // Announces ten times what it sends, then closes.
                const std::string part = reply;
                // Announces ten times the part's size; the provider writes the part at offset 0
                // and returns false at any later offset, which ends the reply short of its
                // announced length.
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
        // Binds before the thread starts, so port() is valid as soon as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server is listening, so a client that connects right after construction
        // is not refused.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // stop() makes listen_after_bind return, so the join does not block.
    ~HostileServer() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

    // The handler reads reply and way on the server thread; tests set both before making any call.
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
        // Nothing listens on the free port, so each attempt is refused.
        auto c = connectionTo(AppServerProcess::freePort());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!BaglantiKur(*c, 1));
        const qint64 elapsed = timer.elapsed();
        // BaglantiKur must keep trying for several seconds rather than failing at once, and must
        // not take far longer; the elapsed time is printed if the check fails.
        QVERIFY2(elapsed >= 5500 && elapsed < 8000, qPrintable(QString::number(elapsed)));
        // One message for the whole run of attempts, not one per attempt.
        QCOMPARE(messages.count.load(), 1);
        QCOMPARE(messages.last, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QVERIFY(!c->Connected());
    }

    void serverComingBackDuringTheAttempts() {
        MessageCounter messages;
        // This server only provides the database; a second server process on another port is
        // started late from the shell.
        AppServerProcess server(50);
        QVERIFY(server.ready());
        const int port = AppServerProcess::freePort();
        // The server starts listening about 1.5 s into the attempts.
        QProcess late;
        // The shell sleeps 1.5 s, then exec replaces it with the server, so terminate() later
        // reaches the server itself; $0, $1 and $2 are the executable, database path and port
        // given after the script.
        late.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("sleep 1.5; exec \"$0\" --db \"$1\" serve --port \"$2\""),
                    AppServerProcess::executable(), server.databasePath(), QString::number(port)});
        QVERIFY(late.waitForStarted());
        auto c = connectionTo(port);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(BaglantiKur(*c, 1));
        // Succeeds after about 1.5 s: the attempts went on until the server appeared, and no
        // message was raised.
        QVERIFY(timer.elapsed() >= 1400 && timer.elapsed() < 5000);
        QCOMPARE(messages.count.load(), 0);
        QVERIFY(c->Connected());
        c->Close();
        late.terminate();
        QVERIFY(late.waitForFinished(10000));
        // The server is expected to exit normally, with code 0, on the terminate signal.
        QCOMPARE(late.exitCode(), 0);
    }

    // A server that takes connections and never answers (a hung process) costs no more than the
    // connect budget, however long the answers may take, and is told once.
    void hungServerIsGivenUpWithinTheBudget() {
        // Listens but never takes the pending connection, so the TCP connect succeeds and no reply
        // ever comes.
        QTcpServer hung;
        QVERIFY(hung.listen(QHostAddress::LocalHost));
        Settings::override(Setting::ConnectBudgetMs, QStringLiteral("1500"));
        MessageCounter messages;
        auto c = connectionTo(hung.serverPort());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!BaglantiKur(*c, 1));
        const qint64 elapsed = timer.elapsed();
        // Cleared before the checks, so a failing check does not leave the 1500 ms budget set for
        // later tests.
        Settings::override(Setting::ConnectBudgetMs, QString());
        // Between 1.4 and 2.5 s: the 1500 ms budget bounds the whole attempt.
        QVERIFY2(elapsed >= 1400 && elapsed < 2500, qPrintable(QString::number(elapsed)));
        QCOMPARE(messages.count.load(), 1);
        QCOMPARE(messages.last, kBaglantiKurulamiyor);
    }

    void silentServerTimesOutInsteadOfHanging() {
        // Accepts the connection (the kernel does, into the backlog) and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto c = connectionTo(silent.serverPort());
        // A 400 ms communication timeout should make Open() throw well within the 3 s limit
        // checked below.
        c->setParam(QStringLiteral("CommunicationTimeout"), QStringLiteral("400"));
        QElapsedTimer timer;
        timer.start();
        try {
            c->Open();
            QFAIL("opened");
        } catch (const ConnectionError& e) {
            // The error message has to name the host address.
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
        // 100,000 opening brackets followed by as many closing ones: nesting far deeper than the
        // parser accepts.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::newRow("nested 100,000 deep")
            << QByteArray(R"({"result":[)") + deep + "]}" << 0 << "iç içe değerler çok derin";
        // 600 levels, fully closed, are still refused, so the depth limit is below this.
        QTest::newRow("nested 600 deep, closed")
            << QByteArray(R"({"result":[)") + QByteArray(600, '[') + QByteArray(600, ']') + "]}"
            << 0 << "iç içe değerler çok derin";
        // 3 << 20 is 3,145,728 characters, above the MaxReplyMB of 2 set in the test.
        QTest::newRow("larger than the limit")
            << QByteArray(R"({"result":[")") + QByteArray(3 << 20, 'x') + "\"]}" << 0
            << "yanıtı çok büyük";
        // Way 1 is Truncated: the reply stops mid-array and the connection ends short of its
        // announced length.
        QTest::newRow("truncated")
            << QByteArray(R"({"result":[{"table":[)") << 1 << "bağlantı koptu";
        // Well-formed JSON, but the result holds a string where a record is expected.
        QTest::newRow("wrong type")
            << QByteArray(R"({"result":["metin"]})") << 0 << "kayıt bekleniyordu";
        // Way 2 is Stalled: a valid empty result that arrives after 3 s, past the 1000 ms timeout.
        QTest::newRow("no answer in time")
            << QByteArray(R"({"result":[]})") << 2 << "bağlantı koptu";
    }
    void hostileRepliesGiveClearErrors() {
        QFETCH(QByteArray, reply);
        QFETCH(int, way);
        QFETCH(QString, error);
        HostileServer server;
        server.reply = reply.toStdString();
        // Casts the int column back to the enum: 0 is AsGiven, 1 Truncated, 2 Stalled.
        server.way = HostileServer::Way(way);
        auto c = connectionTo(server.port());
        c->setParam(QStringLiteral("MaxReplyMB"), QStringLiteral("2"));
        c->setParam(QStringLiteral("CommunicationTimeout"), QStringLiteral("1000"));
        c->Open();
        QElapsedTimer timer;
        timer.start();
        try {
            // Any server call serves here, since HostileServer gives every method the same reply.
            TServerMethods1Client(*c).BuyukGetir(QStringLiteral("WS"));
            QFAIL("a hostile reply was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
        QVERIFY(timer.elapsed() < 3000);
    }

    // Over TLS the server's certificate and name are verified; a certificate that does not
    // verify refuses the connection at once with its own message, and the typical request (log
    // in, search, add, tick, order) runs over TLS.
    void tlsVerifiesTheServer() {
        QTemporaryDir dir;
        QVERIFY(makeCertificate(dir, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(makeCertificate(dir, QStringLiteral("other"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(makeCertificate(dir, QStringLiteral("named"), QStringLiteral("DNS:b2b.example")));
        AppServerProcess server(300), named(50);
        QVERIFY(server.ready() && named.ready());
        // The command must exit with 0; WS-TLS is the workstation name passed to BuyukGetir below.
        QCOMPARE(server.command({QStringLiteral("bind-workstation"), QStringLiteral("WS-TLS"),
                                 QStringLiteral("DEMO")}),
                 0);
        QVERIFY(server.start(0, tlsOptions(dir, QStringLiteral("server"))));
        QVERIFY(named.start(0, tlsOptions(dir, QStringLiteral("named"))));
        // An empty trusted name sets an empty CaFile.
        auto secure = [&](int port, const QString& trusted) {
            auto c = connectionTo(port);
            c->setParam(QStringLiteral("Tls"), QStringLiteral("1"));
            c->setParam(
                QStringLiteral("CaFile"),
                trusted.isEmpty() ? QString() : dir.filePath(trusted + QStringLiteral(".pem")));
            c->setCredentials(QStringLiteral("DEMO"), QStringLiteral("1234"));
            return c;
        };
        // Three refusals: the wrong certificate trusted, no CA file, and a certificate whose name
        // does not match 127.0.0.1.
        for (const auto& [port, trusted] : {std::pair{server.port(), QStringLiteral("other")},
                                            {server.port(), QString()},
                                            {named.port(), QStringLiteral("named")}}) {
            MessageCounter messages;
            auto c = secure(port, trusted);
            // Open() itself throws CertificateError, which is a different type from
            // ConnectionError.
            QVERIFY_THROWS_EXCEPTION(CertificateError, c->Open());
            QElapsedTimer timer;
            timer.start();
            // BaglantiKur does not retry a certificate failure: it returns within 2 s with a
            // single message.
            QVERIFY(!BaglantiKur(*c, 0));
            QVERIFY(timer.elapsed() < 2000);  // no attempts again
            QCOMPARE(messages.count.load(), 1);
            QVERIFY(
                messages.last.startsWith(QStringLiteral("Sunucunun sertifikası doğrulanamadı")));
        }
        // The address look-up, which asks again until it is answered, stops at a certificate
        // that does not verify, with the same message.
        for (const auto& [trusted, expected] :
             {std::pair{QStringLiteral("other"), QString()},
              {QStringLiteral("server"), QStringLiteral("127.0.0.1")}}) {
            MessageCounter messages;
            // DisIpAl takes its CA file from the global setting; with the wrong CA it returns an
            // empty string and raises one message, and with the right one it returns the address
            // and raises none.
            Settings::override(Setting::CaFile, dir.filePath(trusted + QStringLiteral(".pem")));
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(DisIpAl(QStringLiteral("https://127.0.0.1:%1").arg(server.port())), expected);
            QVERIFY(timer.elapsed() < 2000);
            QCOMPARE(messages.count.load(), expected.isEmpty() ? 1 : 0);
            if (expected.isEmpty())
                QVERIFY(messages.last.startsWith(QStringLiteral("Sunucunun sertifikası")));
        }
        Settings::override(Setting::CaFile, QString());

        // Plain HTTP to the TLS server fails as a connection, without hanging.
        auto plain = connectionTo(server.port());
        plain->setParam(QStringLiteral("CommunicationTimeout"), QStringLiteral("2000"));
        // The TLS server does not answer plain HTTP in a form the client accepts, so Open() throws
        // a ConnectionError.
        QVERIFY_THROWS_EXCEPTION(ConnectionError, plain->Open());

        // Trusting the server's own certificate, the whole request sequence runs over TLS.
        auto c = secure(server.port(), QStringLiteral("server"));
        QVERIFY(BaglantiKur(*c, 0));
        TServerMethods1Client proxy(*c);
        const auto session = proxy.BuyukGetir(QStringLiteral("WS-TLS"));
        QCOMPARE(session->SIFRE(), QStringLiteral("1234"));
        const DataPacket found = proxy.StokAraGetir(QStringLiteral("ZR1000"), session);
        QVERIFY(found.rowCount() > 0);
        const int stokno = found.value(0, found.indexOf(u"STOK_STOKNO")).toInt();
        // Emptying the basket first makes the added row the only one counted below.
        proxy.SepetHepsiniSil(session);
        QCOMPARE(proxy.SepetEkle2(session, session->CARINO(), stokno, QString(), QString(), 2, 20,
                                  0, 0, session->Sirano(), 0, 0, 0, 0),
                 1);
        const DataPacket basket = proxy.SepetVer2(session->CARINO());
        QCOMPARE(basket.rowCount(), 1);
        // Marks the single basket row, found by its SIRANO column, with 1 before ordering.
        proxy.SepetSecimGuncelle(basket.value(0, basket.indexOf(u"SIRANO")).toInt(), 1);
        QVERIFY(proxy.SiparisKaydet(session, session->CARINO(), 1, 4, QStringLiteral("TLS"),
                                    session->Sirano(), 7));
        // Saving the order leaves the basket empty.
        QCOMPARE(proxy.SepetVer2(session->CARINO()).rowCount(), 0);
        QString orders;
        // The server's orders command prints the last order, which must carry the description sent
        // over TLS.
        QCOMPARE(
            server.command(
                {QStringLiteral("orders"), QStringLiteral("--last"), QStringLiteral("1")}, &orders),
            0);
        QVERIFY2(orders.contains(QStringLiteral("Açıklama: TLS")), qPrintable(orders));
    }

    void clonesAreIndependent() {
        AppServerProcess server(50);
        QVERIFY(server.ready());
        QVERIFY(server.start());
        auto source = connectionTo(server.port());
        source->setParam(QStringLiteral("DSProxyPort"), QStringLiteral("8090"));
        source->setCredentials(QStringLiteral("DEMO"), QStringLiteral("1234"));
        // The clone copies every parameter, including the credentials that setCredentials stores
        // as DSAuthUser, DSAuthPassword and DSAuthScheme basic, but not the open state.
        auto clone = source->CloneConnection();
        QVERIFY(!clone->Connected());
        QCOMPARE(clone->params(), source->params());
        QCOMPARE(clone->param(QStringLiteral("DSAuthUser")), QStringLiteral("DEMO"));
        QCOMPARE(clone->param(QStringLiteral("DSAuthPassword")), QStringLiteral("1234"));
        QCOMPARE(clone->param(QStringLiteral("DSAuthScheme")), QStringLiteral("basic"));
        source->Open();
        QVERIFY(!clone->Connected());
        clone->Open();
        // Closing or destroying the source leaves the clone's own connection open and usable.
        source->Close();
        QVERIFY(clone->Connected());
        QVERIFY(!clone->Call(QStringLiteral("BuyukGetir"), R"({"_parameters":[""]})").empty());
        source.reset();
        QVERIFY(clone->Connected());
    }

    void callingAClosedConnectionIsAnError() {
        auto c = connectionTo(1);
        // Call on a connection that was never opened throws ConnectionError.
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c->Call(QStringLiteral("BuyukGetir"), "{}"));
        // A port that is not a number makes Open() throw ConnectionError as well.
        c->setParam(QStringLiteral("Port"), QStringLiteral("yetmiş"));
        QVERIFY_THROWS_EXCEPTION(ConnectionError, c->Open());
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
