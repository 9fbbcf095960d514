#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away PostgreSQL cluster for one test program: made with initdb in a temporary folder,
// run by pg_ctl on a free loopback port, stopped and removed at the end. PostgreSQL refuses to run
// as root, so under root the cluster is run by the system user "postgres" that Debian's package
// makes. Its one role, "zerda", owns everything and needs no password on the loopback. Should the
// test program crash, a watcher stops the cluster all the same.
class PostgresCluster {
public:
    // Commits are acknowledged before they are written by default, which is fast and loses the
    // last ones in a crash; `durableCommits` makes the cluster wait for each, as a real one does.
    explicit PostgresCluster(bool durableCommits = false);
    ~PostgresCluster();

    bool ready() const { return m_ready; }
    // Why the cluster could not be started, for the test's failure message.
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // The address of a database of the cluster, as the server's --db takes it.
    QString url(const QString& database) const;
    // Makes an empty database, Turkish by its collation; false (with error()) when it can't.
    bool createDatabase(const QString& name);
    // Stops the cluster, ending every connection, and starts it again: "fast" ends the sessions
    // with a word to each, "immediate" as a crash would, and then it recovers on starting.
    // Away for `awayMs` between the two.
    bool restart(const QString& mode = QStringLiteral("fast"), int awayMs = 0);

private:
    bool run(const QString& program, const QStringList& arguments);
    bool control(const QString& action, const QString& mode = QStringLiteral("fast"));
    void guardAgainstACrash();
    QString binary(const QString& name) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    QString m_options;
    bool m_asPostgres = false;
    bool m_ready = false;
    int m_port = 0;
    QString m_error;
};
