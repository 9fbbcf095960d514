#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/demosession.h"
#include "support/rawsocket.h"
#include "support/timing.h"

using namespace zerda;

namespace {

// The server process's resident memory in kB.
qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)"))
                           .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QByteArray callHeaders(const QByteArray& extra) {
    return "POST /datasnap/rest/TServerMethods1/BuyukGetir/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: text/plain\r\n" +
           extra + "\r\n";
}

}  // namespace

class TestHostileClients : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<AppServerProcess>(300);
        // Many connections from this one address, as behind a shop's or a balancer's.
        const auto session =
            startDemoSession(*m_server, QStringLiteral("DEMO"),
                             {QStringLiteral("--connections-per-address"), QStringLiteral("1000")});
        QVERIFY(session);
        m_session = *session;
    }

    // Idle connections and ones that send a byte a second hold no worker: the calls of the
    // program, each on a connection of its own, go on being answered at once.
    void slowAndIdleConnectionsDoNotDelayCalls() {
        std::vector<std::unique_ptr<RawSocket>> idle, slow;
        for (int i = 0; i < 150; ++i) {
            idle.push_back(std::make_unique<RawSocket>(m_server->port()));
            slow.push_back(std::make_unique<RawSocket>(m_server->port()));
            QVERIFY(idle.back()->connected() && slow.back()->connected());
        }
        const QByteArray dribble = callHeaders("Content-Length: 5\r\n");
        QElapsedTimer held;
        held.start();
        qint64 slowest = 0;
        int calls = 0, nextByte = 0;
        while (held.elapsed() < 10000) {
            if (held.elapsed() / 1000 >= nextByte) {
                for (auto& s : slow)
                    s->send(dribble.mid(nextByte, 1));
                ++nextByte;
            }
            QElapsedTimer call;
            call.start();
            QVERIFY(dealerCallAnswered());
            slowest = std::max(slowest, call.elapsed());
            ++calls;
            QTest::qWait(50);
        }
        qInfo("%d calls, the slowest %lld ms", calls, slowest);
        QVERIFY2(slowest < 1000, qPrintable(QString::number(slowest)));
        // Connections that sent nothing for the idle time were closed by the server.
        int closed = 0;
        for (auto& s : idle)
            closed += s->closedByPeer(0) ? 1 : 0;
        QCOMPARE(closed, 150);
    }

    // A body announced too large is refused before any of it is read; one that grows too large
    // is dropped as it comes and refused when it ends, or cut off when it goes on. The server's
    // memory stays where it was.
    void oversizedBodiesAreRefusedUnread() {
        const qint64 before = residentKb(m_server->pid());
        QVERIFY(before > 0);
        const QByteArray piece(1 << 20, 'x');
        for (int i = 0; i < 4; ++i) {
            RawSocket announced(m_server->port());
            QVERIFY(announced.send(callHeaders("Content-Length: 67108864\r\n")));
            const QByteArray reply = announced.read(2000);
            QVERIFY2(reply.startsWith("HTTP/1.1 413"), reply.constData());
            QVERIFY(QString::fromUtf8(reply).contains(QStringLiteral("İstek çok büyük")));
            int sent = 0;
            while (sent < 64 && announced.send(piece))
                ++sent;
            QVERIFY2(sent < 64, "the server went on taking the refused body");
        }
        RawSocket chunked(m_server->port());
        QVERIFY(chunked.send(callHeaders("Transfer-Encoding: chunked\r\n")));
        int sent = 0;
        while (sent < 64 && chunked.send("100000\r\n" + piece + "\r\n"))
            ++sent;
        QVERIFY2(sent < 64, "the server went on taking a growing body");
        QVERIFY(chunked.closedByPeer(2000));
        // One that ends a little past the limit is answered as the announced one is.
        RawSocket ended(m_server->port());
        QVERIFY(ended.send(callHeaders("Transfer-Encoding: chunked\r\n")));
        QVERIFY(ended.send("100000\r\n" + piece + "\r\n" + "80000\r\n" + QByteArray(1 << 19, 'x') +
                           "\r\n0\r\n\r\n"));
        const QByteArray refusal = ended.read(2000);
        QVERIFY2(refusal.startsWith("HTTP/1.1 413"), refusal.constData());
        const qint64 after = residentKb(m_server->pid());
        QVERIFY2(after - before < 16 * 1024,
                 qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(before).arg(after)));
        QVERIFY(dealerCallAnswered());  // the server goes on
    }

    // The program keeps its connection between calls; one the server closed while it sat idle is
    // opened again for the next call.
    void aConnectionLeftIdleStillCalls() {
        auto c = connectionTo(m_server->port());
        signIn(*c, m_session);
        c->Open();
        TServerMethods1Client proxy(*c);
        QVERIFY(proxy.BalonGetir(m_session).Next());
        QTest::qWait(6000);
        QVERIFY(proxy.BalonGetir(m_session).Next());
    }

    // Guesses held back after failed logins wait without a worker: while many of them wait at
    // once, another dealer's calls are answered at once.
    void heldBackGuessesHoldNoWorker() {
        const QString guesser = QStringLiteral("127.0.3.1");
        auto guess = [&](int name) {
            auto c = connectionTo(m_server->port());
            c->setParam(QStringLiteral("LocalAddress"), guesser);
            c->setCredentials(QStringLiteral("YOK%1").arg(name), QStringLiteral("YANLIS"));
            QElapsedTimer t;
            t.start();
            try {
                c->Open();
                TServerMethods1Client(*c).BuyukGetir(QStringLiteral("WS-YOK"));
            } catch (const Error&) {
            }
            return t.elapsed();
        };
        // Past the address's free failures every further guess from it waits.
        for (int i = 0; i < 12; ++i)
            guess(i);
        std::vector<std::thread> guessers;
        std::atomic<qint64> shortestGuess{1 << 30};
        for (int i = 0; i < 40; ++i)
            guessers.emplace_back([&, i] {
                const qint64 ms = guess(100 + i);
                qint64 seen = shortestGuess;
                while (ms < seen && !shortestGuess.compare_exchange_weak(seen, ms)) {
                }
            });
        QTest::qWait(100);
        QElapsedTimer t;
        t.start();
        QVERIFY(dealerCallAnswered());
        const qint64 ordinary = t.elapsed();
        for (std::thread& g : guessers)
            g.join();
        QVERIFY2(shortestGuess >= 200, qPrintable(QString::number(shortestGuess)));
        QVERIFY2(ordinary < 150, qPrintable(QString::number(ordinary)));
    }

    // One address holds at most the configured number of connections; the ones over it are
    // closed at once, and calls go on when it is back under.
    void connectionsOfOneAddressAreCapped() {
        AppServerProcess server(50);
        QVERIFY(
            server.start(0, {QStringLiteral("--connections-per-address"), QStringLiteral("20")}));
        std::vector<std::unique_ptr<RawSocket>> held;
        for (int i = 0; i < 20; ++i)
            held.push_back(std::make_unique<RawSocket>(server.port()));
        RawSocket over(server.port());
        QVERIFY(over.send(callHeaders("Content-Length: 0\r\n")));
        QVERIFY(over.closedByPeer(int(timeLimit(2000))));
        held.clear();
        QTest::qWait(200);
        connectionTo(server.port())->Open();
    }

private:
    // An ordinary dealer's call, on a connection of its own as the program makes it.
    bool dealerCallAnswered() {
        auto c = connectionTo(m_server->port());
        signIn(*c, m_session);
        c->Open();
        return TServerMethods1Client(*c).BalonGetir(m_session).Next();
    }

    std::unique_ptr<AppServerProcess> m_server;
    TSonucBilgisi m_session;
};

QTEST_GUILESS_MAIN(TestHostileClients)
#include "tst_hostileclients.moc"
