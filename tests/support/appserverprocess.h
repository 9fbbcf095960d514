#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The reference server as tests use it: a demo database in a temporary folder and a serving
// process on a free loopback port, stopped with SIGTERM. With ZERDA_TEST_BACKEND=postgresql in the
// environment the demo database is a new database of a throw-away PostgreSQL cluster instead.
class AppServerProcess {
public:
    explicit AppServerProcess(int items = 300);
    // Whether the servers of this run keep their data in PostgreSQL.
    static bool onPostgres();
    // A new empty database of the throw-away cluster, by its address.
    static QString newPostgresDatabase();
    // Where a test's own database goes: the file in the folder, or a new database of the cluster
    // when the run is on PostgreSQL.
    static QString newDatabase(const QTemporaryDir& dir, const QString& file);
    // On a database of the caller's, which it keeps: a file, made with the demo data when missing,
    // or a PostgreSQL database taken as it is.
    AppServerProcess(const QString& databaseFile, int items);
    ~AppServerProcess();

    QString databasePath() const { return m_databasePath; }
    QString folder() const { return m_dir.path(); }
    bool ready() const { return m_ready; }

    // Runs a command of the server's command line on the database, with the input on its
    // standard input; returns its exit code.
    int command(const QStringList& arguments, QString* output = nullptr, QString* errors = nullptr,
                const QByteArray& input = {}) const;

    // Starts serving (port 0: a free one), with further options of serve, and waits until the
    // server says it accepts calls.
    bool start(int port = 0, const QStringList& options = {});
    // Stops with SIGTERM; returns the exit code (-1 when it had to be killed).
    int stop();
    int port() const { return m_port; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    // What the serving process wrote, its log among it.
    QString serverOutput() const;

    static QString executable();
    static int freePort();

private:
    QTemporaryDir m_dir;
    QString m_databasePath;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    bool m_ready = false;
    QString m_logPath;
    int m_starts = 0;
};
