#include "support/appserverprocess.h"

#include "support/postgrescluster.h"

#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QtTest>
#include <csignal>

namespace {

// The cluster the servers of a test program run on when its tests run on PostgreSQL, started with
// the first server and stopped when the program ends. A run on PostgreSQL that cannot start it
// ends here with the reason rather than passing on SQLite.
PostgresCluster& sharedCluster() {
    static PostgresCluster cluster;
    if (!cluster.ready())
        qFatal("%s", qPrintable(cluster.error()));
    return cluster;
}

}  // namespace

QString AppServerProcess::newPostgresDatabase() {
    static int counter = 0;
    PostgresCluster& cluster = sharedCluster();
    const QString name = QStringLiteral("sunucu_%1").arg(++counter);
    if (!cluster.createDatabase(name))
        qFatal("%s", qPrintable(cluster.error()));
    return cluster.url(name);
}

QString AppServerProcess::newDatabase(const QTemporaryDir& dir, const QString& file) {
    return onPostgres() ? newPostgresDatabase() : dir.filePath(file);
}

bool AppServerProcess::onPostgres() {
    return qEnvironmentVariable("ZERDA_TEST_BACKEND") == QLatin1String("postgresql");
}

AppServerProcess::AppServerProcess(int items)
    : m_databasePath(onPostgres() ? newPostgresDatabase()
                                  : m_dir.filePath(QStringLiteral("test.db"))) {
    m_ready = m_dir.isValid() && command({QStringLiteral("init-demo"), QStringLiteral("--items"),
                                          QString::number(items)}) == 0;
}

AppServerProcess::AppServerProcess(const QString& databaseFile, int items)
    : m_databasePath(databaseFile) {
    m_ready =
        QFile::exists(databaseFile) || databaseFile.startsWith(QLatin1String("postgresql://")) ||
        command({QStringLiteral("init-demo"), QStringLiteral("--items"), QString::number(items)}) ==
            0;
}

AppServerProcess::~AppServerProcess() {
    stop();
}

QString AppServerProcess::executable() {
    return QStringLiteral(ZERDA_APPSERVER_PATH);
}

int AppServerProcess::freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int AppServerProcess::command(const QStringList& arguments, QString* output, QString* errors,
                              const QByteArray& input) const {
    QProcess p;
    p.start(executable(), QStringList{QStringLiteral("--db"), databasePath()} + arguments);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool AppServerProcess::start(int port, const QStringList& options) {
    m_process = std::make_unique<QProcess>();
    // The server writes its log as it serves; into a file, so that it never waits for a test that
    // is not reading.
    m_logPath = m_dir.filePath(QStringLiteral("server-%1.log").arg(++m_starts));
    m_process->setStandardOutputFile(m_logPath);
    m_process->setStandardErrorFile(m_logPath, QIODevice::Append);
    // A test that dies must not leave its server running.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(executable(),
                     QStringList{QStringLiteral("--db"), databasePath(), QStringLiteral("serve"),
                                 QStringLiteral("--port"), QString::number(port)} +
                         options);
    if (!m_process->waitForStarted(10000))
        return false;
    // The server names its port in its first line once it accepts calls.
    static const QRegularExpression listening(QStringLiteral("https?://[^:]+:(\\d+)/"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        m_process->waitForFinished(100);
        const auto match = listening.match(serverOutput());
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
        if (m_process->state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

QString AppServerProcess::serverOutput() const {
    QFile log(m_logPath);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

int AppServerProcess::stop() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return m_process ? m_process->exitCode() : 0;
    m_process->terminate();
    int code = -1;
    if (m_process->waitForFinished(10000)) {
        code = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    } else {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    return code;
}
