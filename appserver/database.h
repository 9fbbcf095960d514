#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include "appserver/schema.h"
#include "protocol/errors.h"

struct pg_conn;

namespace zerda::appserver {

// A serialisable transaction that met another one and may succeed when tried again.
class SerializationFailure : public Error {
public:
    using Error::Error;
};

// The server's database: a SQLite file, or a PostgreSQL database given by its address
// ("postgresql://user@host:port/dbname"). Each thread that uses it gets a connection of its own;
// every write runs inside a transaction.
class Database {
public:
    // The version of the schema (the number of its steps), and the oldest a PostgreSQL database
    // can be at: the one PostgreSQL was first served at. An empty one is made at the current
    // version; later steps then bring it on as they bring a SQLite file.
    static constexpr int kSchemaVersion = 9;
    static constexpr int kFirstPostgresVersion = 8;
    static constexpr int kSerializationAttempts = 20;
    // A transaction that loses its connection before it commits is tried again on a new one, this
    // many times at most.
    static constexpr int kReconnectionsPerTransaction = 2;
    static constexpr int kConnectTimeoutSeconds = 5;

    // Opens the file (created when missing) and brings its schema to the current version; an
    // empty PostgreSQL database gets the current schema.
    explicit Database(const QString& path);
    // With steps of its own in place of the server's schema (for tests of the migrations); the
    // list must outlive the object.
    Database(const QString& path, const QList<SchemaStep>* steps);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    bool isPostgres() const { return m_postgres; }
    int schemaVersion();

    // This thread's connection.
    QSqlDatabase connection();

    // Runs the work in one transaction: committed when it returns, rolled back when it raises.
    // The writers of this process take turns in the order they come; SQLite's own waiting, which
    // sleeps and retries, is left for writers of other processes.
    void transaction(const std::function<void(QSqlDatabase&)>& work);

    // The value of a query without parameters, read again only when the kept one is older than
    // `maxAge`: for counts over the whole catalogue that every dealer asks for and that change
    // only when the catalogue does.
    QVariant recentScalar(const QString& sql, std::chrono::milliseconds maxAge);

    // Whether the database answers a question now, without waiting for one that is away; why not
    // in `why`.
    bool answers(QString* why);
    // Whether this thread's PostgreSQL connection is gone (the database restarted or ended it);
    // the next connection() opens a new one. Never for SQLite.
    bool connectionLost();
    // How many transactions this thread has committed, on any database: a call can tell whether
    // it changed something.
    static quint64 commitsOnThisThread();

    // How long a call waits for a PostgreSQL database that was reached once and is away now
    // (restarting, recovering) before it fails.
    void setReconnectWait(std::chrono::milliseconds wait) { m_reconnectWait = wait; }

private:
    void migrate();
    void createPostgresSchema();
    void postgresTransaction(const std::function<void(QSqlDatabase&)>& work);
    QSqlDatabase openPostgres(const QString& name);
    QString connectionName() const;
    // Closes this thread's lost connection; the next one gets a name of its own.
    void retireConnection();

    bool m_postgres = false;
    std::atomic<bool> m_reached{false};
    std::chrono::milliseconds m_reconnectWait{10000};
    const QList<SchemaStep>* m_steps = nullptr;
    QString m_path;
    QString m_connectionPrefix;
    std::mutex m_writer;
    struct Kept {
        QVariant value;
        std::chrono::steady_clock::time_point readAt;
    };
    std::mutex m_keptMutex;
    QHash<QString, Kept> m_kept;
};

// libpq's connection under a PostgreSQL connection of Qt's; null for any other.
pg_conn* postgresHandle(const QSqlDatabase& db);

// Raises the database's error with its message: SerializationFailure when PostgreSQL's state
// (SQLSTATE) says that the transaction may succeed when tried again, also one that a mended
// failure ended (`afterMendedFailure`), Error otherwise.
[[noreturn]] void raiseDatabaseError(const QString& message, const QString& state,
                                     bool afterMendedFailure = false);

// Whether the database address names a PostgreSQL database rather than a SQLite file.
bool isPostgresAddress(const QString& address);
// The address as it may be shown: a PostgreSQL address without its password.
QString displayedAddress(const QString& address);

// A connection of the name to the PostgreSQL database at the address
// ("postgresql://user[:password]@host[:port]/dbname"; what it leaves out comes from the PG*
// environment variables), not opened yet. Raises Error for an address of anything else and when
// Qt's PostgreSQL driver is missing.
QSqlDatabase addPostgresConnection(const QString& address, const QString& name);

// A statement as the connection's database takes it: the server's statements are written for
// SQLite, and the few functions and types PostgreSQL names otherwise are renamed for it.
QString inDialectOf(const QSqlDatabase& db, const QString& sql);

// A prepared query on a connection; raises Error with the database's message when it fails.
class Query {
public:
    Query(QSqlDatabase db, const QString& sql);
    // On PostgreSQL the prepared statement goes back to this thread's connection for the next
    // query of the same text: preparing it there costs a round trip, and so does dropping it.
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& bind(const QVariant& value);
    Query& bind(const QString& name, const QVariant& value);
    Query& exec();
    bool next() { return m_query.next(); }
    QVariant value(int column) const { return m_query.value(column); }
    QVariant value(const QString& name) const { return m_query.value(name); }
    // Runs an INSERT ... RETURNING and gives the first value it returns, such as the new row's
    // number (both databases take RETURNING; neither driver tells the number otherwise alike).
    QVariant execReturning();
    // Ends the reading of the results, so that the statement holds no snapshot of the database.
    void finish() { m_query.finish(); }
    QSqlQuery& raw() { return m_query; }

private:
    friend Query& keptQuery(QSqlDatabase db, const QString& sql);
    void preparedAgain();

    QSqlDatabase m_db;
    QSqlQuery m_query;
    QString m_sql;
    QString m_reuseKey;  // where the statement goes back to; empty when it isn't reused
    int m_position = 0;
    bool m_prepared = true;
};

// A statement prepared once for this thread's connection and kept, for the few that run on every
// call (who calls); its values are bound anew each time, and its reader finishes it when done.
Query& keptQuery(QSqlDatabase db, const QString& sql);

// Runs a statement without parameters.
void execute(QSqlDatabase db, const QString& sql);
// The first column of the first row, or an invalid value when there is none.
QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& values = {});

}  // namespace zerda::appserver
