/*
 * Sets up a throw-away PostgreSQL cluster for tests by running initdb and pg_ctl as child
 * processes through run(), which stores the reason for any failure in m_error and, under root,
 * runs them as the "postgres" user. The constructor finds the binaries, prepares the folder, picks
 * a free port, initialises the data directory and starts the server. It keeps the server options
 * in m_options so that restart() starts the server the same way. Only after a successful start is
 * m_ready set and the detached watcher spawned; restart() and the destructor act only when m_ready
 * is set.
 */
#include "support/postgrescluster.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "support/appserverprocess.h"

namespace {

// The newest PostgreSQL's programs of Debian's layout, /usr/lib/postgresql/<version>/bin.
QString newestBinaries() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Versions compare as numbers: "16" sorts after "9", where string order would put it first;
    // names that are not numbers become 0 and sort first.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    // Walks from the newest down, skipping a version folder that has no initdb; with no match the
    // empty result makes the constructor report the missing package.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

}  // namespace

PostgresCluster::PostgresCluster(bool durableCommits) {
    m_bin = newestBinaries();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral(
            "PostgreSQL bulunamadı (/usr/lib/postgresql/*/bin/initdb yok); scripts/setup.sh "
            "postgresql paketini kurar");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("Geçici klasör açılamadı");
        return;
    }
    m_data = m_dir.filePath(QStringLiteral("data"));
    // Under root every program but chown goes through runuser, so the folder is first handed to
    // postgres, which must write the data directory into it.
    m_asPostgres = geteuid() == 0;
    if (m_asPostgres &&
        !run(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dir.path()}))
        return;
    m_port = AppServerProcess::freePort();
    // Role "zerda" with trust authentication is why url() and createDatabase() give no password;
    // --no-sync skips flushing a cluster that is thrown away anyway.
    if (!run(binary(QStringLiteral("initdb")),
             {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("zerda"),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")}))
        return;
    // The Unix socket goes into the temporary folder with -k, so it is removed with the cluster.
    // The second arg() fills %2 and %3 together, for example "-k /tmp/x … synchronous_commit=off"
    // when durableCommits is false.
    const QString options =
        QStringLiteral(
            "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
            "-c synchronous_commit=%3 -c full_page_writes=off "
            "-c max_connections=300")
            .arg(m_port)
            .arg(m_dir.path(), durableCommits ? QStringLiteral("on") : QStringLiteral("off"));
    m_options = options;
    if (!control(QStringLiteral("start")))
        return;
    m_ready = true;
    guardAgainstACrash();
}

void PostgresCluster::guardAgainstACrash() {
    // A test program that crashes runs no destructor: a small watcher of its own stops the cluster
    // and removes its folder once the program is gone, whichever way it ended.
    const QString script = QStringLiteral(
        "while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; "
        "if [ -f \"$2/postmaster.pid\" ]; then "
        "if [ \"$4\" = 1 ]; then runuser -u postgres -- \"$3\" -D \"$2\" -m immediate -w stop; "
        "else \"$3\" -D \"$2\" -m immediate -w stop; fi; fi >/dev/null 2>&1; "
        "rm -rf \"$5\"");
    // "zerda-kume-bekcisi" becomes $0, followed by $1 the test's pid, $2 the data folder, $3
    // pg_ctl, $4 whether to use runuser, and $5 the folder to remove. kill -0 polls the pid each
    // second. The server is stopped only if postmaster.pid still exists, that is, if no destructor
    // stopped it.
    QProcess::startDetached(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), script, QStringLiteral("zerda-kume-bekcisi"),
         QString::number(QCoreApplication::applicationPid()), m_data,
         binary(QStringLiteral("pg_ctl")), m_asPostgres ? QStringLiteral("1") : QStringLiteral("0"),
         m_dir.path()});
}

bool PostgresCluster::control(const QString& action, const QString& mode) {
    return run(binary(QStringLiteral("pg_ctl")),
               {QStringLiteral("-D"), m_data, QStringLiteral("-l"),
                m_dir.filePath(QStringLiteral("postgres.log")), QStringLiteral("-o"), m_options,
                QStringLiteral("-m"), mode, QStringLiteral("-w"), QStringLiteral("-t"),
                QStringLiteral("60"), action});
}

bool PostgresCluster::restart(const QString& mode, int awayMs) {
    if (!m_ready || !control(QStringLiteral("stop"), mode))
        return false;
    // The next start reuses m_options through control(), so the port and settings survive the
    // restart.
    QThread::msleep(ulong(awayMs));
    return control(QStringLiteral("start"));
}

PostgresCluster::~PostgresCluster() {
    // After this body m_dir is destroyed, and QTemporaryDir removes the folder by default.
    if (m_ready)
        run(binary(QStringLiteral("pg_ctl")),
            {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
             QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PostgresCluster::binary(const QString& name) const {
    return m_bin + QLatin1Char('/') + name;
}

bool PostgresCluster::run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // chown must run as the caller, because under root it is the step that gives postgres the
    // folder.
    const bool chown = program == QLatin1String("chown");
    if (m_asPostgres && !chown)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                            program} +
                    arguments);
    else
        p.start(program, arguments);
    // A two-minute timeout, a crash and a non-zero exit all count as failure. The message joins
    // the merged output with errorString and appends up to the last 2000 bytes of postgres.log
    // when that file exists.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("PostgreSQL başlatılamadı: %1 %2: %3")
                      .arg(program, arguments.join(QLatin1Char(' ')),
                           QString::fromLocal8Bit(p.readAll()).trimmed() + p.errorString());
        QFile log(m_dir.filePath(QStringLiteral("postgres.log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    return true;
}

QString PostgresCluster::url(const QString& database) const {
    return QStringLiteral("postgresql://zerda@127.0.0.1:%1/%2").arg(m_port).arg(database);
}

bool PostgresCluster::createDatabase(const QString& name) {
    // Each database gets its own connection name. The inner scope destroys the QSqlDatabase handle
    // before removeDatabase(), which Qt expects.
    const QString connection = QStringLiteral("kume-%1").arg(name);
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(QStringLiteral("zerda"));
        // The new database does not exist yet, so the statement runs in the maintenance database
        // "postgres".
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            m_error = QStringLiteral("PostgreSQL'e bağlanılamadı: %1").arg(db.lastError().text());
        } else {
            QSqlQuery q(db);
            // Turkish, as a distributor's database would be: the server's answers must not depend
            // on it (upper-casing "i", the order of "ç").
            made = q.exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING "
                                         "'UTF8' LOCALE 'C' LOCALE_PROVIDER icu ICU_LOCALE "
                                         "'tr-TR'")
                              .arg(name));
            if (!made)
                m_error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return made;
}
