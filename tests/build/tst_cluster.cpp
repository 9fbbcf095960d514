/*
 * Starts the cluster script as one process, waits for its ready text, binds a workstation against
 * the cluster's PostgreSQL, then places orders through the balancer before and after killing one
 * app server with SIGKILL. Process ids come from pid files the script leaves in the temporary
 * directory, and liveness is probed with signal 0. Finally SIGTERM to the script must stop the
 * remaining server, the balancer and PostgreSQL.
 */
#include <signal.h>

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "server/connection.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// A base port whose neighbours the cluster takes (+1, +2, +10) are free too.
int freeBasePort() {
    // Up to 20 tries; each takes a free port and probes base+1, +2 and +10 by listening briefly,
    // and a base of 65000 or more is refused so base+10 stays a valid port. Returns 0 if every try
    // fails.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int base = AppServerProcess::freePort();
        bool free = base < 65000;
        for (const int offset : {1, 2, 10}) {
            QTcpServer probe;
            free = free && probe.listen(QHostAddress::LocalHost, quint16(base + offset));
        }
        if (free)
            return base;
    }
    return 0;
}

bool alive(qint64 pid) {
    // Signal 0 only checks that the process exists; a pid of 0 or less counts as dead, so kill
    // never addresses a process group.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

qint64 pidIn(const QString& file) {
    QFile f(file);
    // A missing file or non-numeric content gives 0, which alive() treats as not running.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

}  // namespace

// The cluster of one command: PostgreSQL, two servers and HAProxy come up, an order goes through
// the balancer, and the next one still does when one server is killed; Ctrl+C stops them all.
class TestCluster : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void orderGoesThroughWhenOneServerDies() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int port = freeBasePort();
        QVERIFY(port > 0);
        QProcess cluster;
        cluster.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZERDA_APPSERVER"), AppServerProcess::executable());
        cluster.setProcessEnvironment(environment);
        cluster.start(QStringLiteral(ZERDA_SOURCE_DIR "/scripts/run-cluster.sh"),
                      {QStringLiteral("--port"), QString::number(port), QStringLiteral("--items"),
                       QStringLiteral("300"), QStringLiteral("--dir"), dir.path()});
        QString output;
        // Polls in 100 ms reads for up to two minutes and stops early if the script exits, so a
        // failed start reports its output at once.
        const bool ready = QTest::qWaitFor(
            [&] {
                cluster.waitForReadyRead(100);
                output += QString::fromUtf8(cluster.readAll());
                return output.contains(QStringLiteral("Küme hazır")) ||
                       cluster.state() == QProcess::NotRunning;
            },
            120000);
        QVERIFY2(ready && output.contains(QStringLiteral("Küme hazır")), qPrintable(output));

        // PostgreSQL listens on base+10, one of the ports freeBasePort probed.
        const QString database =
            QStringLiteral("postgresql://zerda@127.0.0.1:%1/b2b").arg(port + 10);
        QProcess bind;
        bind.start(AppServerProcess::executable(),
                   {QStringLiteral("--db"), database, QStringLiteral("bind-workstation"),
                    QStringLiteral("WS-7A12"), QStringLiteral("DEMO")});
        QVERIFY(bind.waitForFinished(30000) && bind.exitCode() == 0);
        auto order = [&] { return orderAsDemo(port, 7, QStringLiteral("küme")); };
        QVERIFY(order());
        const qint64 first = pidIn(dir.filePath(QStringLiteral("s1.pid")));
        const qint64 second = pidIn(dir.filePath(QStringLiteral("s2.pid")));
        const qint64 balancer = pidIn(dir.filePath(QStringLiteral("haproxy.pid")));
        QVERIFY(alive(first) && alive(second) && alive(balancer));
        ::kill(pid_t(first), SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return !alive(first); }, 5000));
        QVERIFY(order());
        QVERIFY(order());

        // What Ctrl+C does; SIGTERM, since a test run from a background job inherits SIGINT
        // ignored, and a shell cannot take a signal it was started ignoring.
        ::kill(pid_t(cluster.processId()), SIGTERM);
        QVERIFY2(cluster.waitForFinished(60000), qPrintable(output));
        output += QString::fromUtf8(cluster.readAll());
        // The script must print its stop text, and the surviving server and balancer must be gone.
        QVERIFY2(output.contains(QStringLiteral("Küme durduruldu")), qPrintable(output));
        QVERIFY(!alive(second) && !alive(balancer));
        // PostgreSQL removes postmaster.pid on shutdown, so its absence shows the database stopped
        // too.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pg/postmaster.pid"))));
    }
};

QTEST_GUILESS_MAIN(TestCluster)
#include "tst_cluster.moc"
