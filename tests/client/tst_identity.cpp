/*
 * Tests the workstation identity look-ups against fixture directory trees and injected lambdas
 * instead of the real machine. These cover the identifier taken from a disk serial or MAC address,
 * the user and host names, and the local and external IPv4 addresses. Each test swaps the
 * process-wide sources with setIdentitySources, and cleanup restores the defaults after every
 * slot, so one test's fixture cannot leak into the next. The external-address tests start a local
 * app server and run DisIpAl on a pool thread to watch it repeat or give up.
 */
#include <QElapsedTimer>
#include <QtConcurrent>
#include <QtTest>

#include "protocol/errors.h"
#include "session/identity.h"
#include "support/appserverprocess.h"

using namespace zerda;

namespace {

// Starts from the default sources and replaces only the root with a fixture tree under
// ZERDA_FIXTURES/identity, so the look-ups read that tree instead of the machine's own.
IdentitySources fixture(const QString& name) {
    IdentitySources s = defaultIdentitySources();
    s.root = QStringLiteral(ZERDA_FIXTURES "/identity/") + name;
    return s;
}

}  // namespace

class TestIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // cleanup runs after every test function, including failed ones, so the real sources are
    // always back in place before the next slot.
    void cleanup() { setIdentitySources(defaultIdentitySources()); }

    void workstationIdentifier_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("serial trimmed, upper-cased, blanks removed") << "serial-with-blanks"
                                                                     << "WS-7A12";
        QTest::newRow("blank serial gives the MAC address") << "blank-serial"
                                                            << "00-1A-2B-3C-4D-5E";
        // This tree has no disk serial and an all-zero adapter listed first. The identifier skips
        // the zero address and takes the next real one.
        QTest::newRow("no disk, zero adapter before a real one") << "zero-then-real"
                                                                 << "A4-BB-6D-0F-E2-9C";
        QTest::newRow("fixed virtual disk before a removable one") << "virtio-serial"
                                                                   << "VD-0042";
        QTest::newRow("NVMe serial from sysfs") << "nvme"
                                                << "S4EWNX0R123456";
        // With neither a serial nor an address, the identifier is an empty string, not an error.
        QTest::newRow("neither serial nor address") << "nothing"
                                                    << "";
    }
    void workstationIdentifier() {
        QFETCH(QString, tree);
        QFETCH(QString, identifier);
        setIdentitySources(fixture(tree));
        QCOMPARE(BilgisayarIdAl(), identifier);
    }

    void diskSerialWithoutADiskIsAnError() {
        setIdentitySources(fixture(QStringLiteral("zero-then-real")));
        // DiskSeriNoAl throws Error when there is no disk. MacAdresiAl still answers from the same
        // tree, and with no adapter it returns an empty string rather than throwing.
        QVERIFY_THROWS_EXCEPTION(Error, DiskSeriNoAl());
        QCOMPARE(MacAdresiAl(), QStringLiteral("A4-BB-6D-0F-E2-9C"));
        setIdentitySources(fixture(QStringLiteral("nothing")));
        QCOMPARE(MacAdresiAl(), QString());
    }

    void namesLongerThanFifteenAreEmpty_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << "muhasebe"
                               << "muhasebe";
        QTest::newRow("fifteen") << "abcdefghijklmno"
                                 << "abcdefghijklmno";
        // Sixteen characters is the first length refused, and the whole name becomes empty rather
        // than being cut to fifteen.
        QTest::newRow("sixteen") << "abcdefghijklmnop"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void namesLongerThanFifteenAreEmpty() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        IdentitySources s = defaultIdentitySources();
        // Both lambdas capture name by value, so they stay valid after this slot's locals are
        // gone.
        s.userName = [name] { return name; };
        s.hostName = [name] { return name; };
        setIdentitySources(s);
        QCOMPARE(WindowsKullaniciAl(), expected);
        QCOMPARE(BilgisayarAdiAl(), expected);
    }

    void localAddress() {
        IdentitySources s = defaultIdentitySources();
        s.hostName = [] { return QStringLiteral("bayi-pc"); };
        s.resolveIPv4 = [](const QString& host) {
            return host == QLatin1String("bayi-pc")
                       ? QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")}
                       : QStringList{};
        };
        setIdentitySources(s);
        // The first resolved address is taken. A host that resolves to nothing falls back to
        // 127.0.0.1.
        QCOMPARE(YerelIpAl(), QStringLiteral("192.168.1.20"));
        s.hostName = [] { return QStringLiteral("bilinmeyen"); };
        setIdentitySources(s);
        QCOMPARE(YerelIpAl(), QStringLiteral("127.0.0.1"));
    }

    void thisMachineAnswers() {
        // The real sources: whatever this machine is, the functions answer without raising and
        // the identifier has no blanks.
        QVERIFY(!BilgisayarIdAl().contains(QLatin1Char(' ')));
        // Only the dotted IPv4 shape is checked, since the real address differs from machine to
        // machine.
        QVERIFY(YerelIpAl().count(QLatin1Char('.')) == 3);
    }

    void externalAddressFromTheLookUpService() {
        AppServerProcess server(50);
        QVERIFY(server.ready());
        QVERIFY(server.start());
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        // The look-up service reports the caller's address, which is loopback for a local call.
        QCOMPARE(DisIpAl(base), QStringLiteral("127.0.0.1"));
    }

    void externalAddressWaitsForTheService() {
        // Nobody listens at first; the service comes up while the look-up repeats.
        AppServerProcess server(50);
        QVERIFY(server.ready());
        // A free port is picked but nothing listens on it yet. DisIpAl runs on a pool thread so
        // that this thread can keep the event loop going while the look-up repeats.
        const int port = AppServerProcess::freePort();
        QElapsedTimer timer;
        timer.start();
        QFuture<QString> lookUp = QtConcurrent::run(
            [port] { return DisIpAl(QStringLiteral("http://127.0.0.1:%1").arg(port)); });
        QTest::qWait(1500);
        // After 1.5 s with no listener the look-up must still be running, so it repeated rather
        // than returning empty.
        QVERIFY(!lookUp.isFinished());
        QVERIFY(server.start(port));
        QTRY_VERIFY_WITH_TIMEOUT(lookUp.isFinished(), 5000);
        QCOMPARE(lookUp.result(), QStringLiteral("127.0.0.1"));
        QVERIFY(timer.elapsed() >= 1500);
    }

    void externalAddressLookUpCanBeGivenUp() {
        // An address that answers with an error status counts as a failure and is repeated.
        AppServerProcess server(50);
        QVERIFY(server.ready());
        QVERIFY(server.start());
        // stop is shared by reference with the give-up callback. The slot waits for lookUp to
        // finish before returning, so stop and server outlive the thread's use of them.
        std::atomic<bool> stop{false};
        QFuture<QString> lookUp = QtConcurrent::run([&] {
            return DisIpAl(QStringLiteral("http://127.0.0.1:%1/yok").arg(server.port()),
                           [&] { return stop.load(); });
        });
        QTest::qWait(1200);
        QVERIFY(!lookUp.isFinished());
        // Once the callback reports true, the look-up must stop repeating within 3 s and return an
        // empty string.
        stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(lookUp.isFinished(), 3000);
        QCOMPARE(lookUp.result(), QString());
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
