#include "appserver/database.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "appserver/metrics.h"
#include "appserver/postgresschema.h"
#include "appserver/schema.h"

namespace zerda::appserver {

namespace {

QAtomicInt g_databaseCounter;

[[noreturn]] void failed(const QString& what, const QSqlError& error,
                         bool afterMendedFailure = false) {
    raiseDatabaseError(QStringLiteral("Veritabanı hatası (%1): %2").arg(what, error.text()),
                       error.nativeErrorCode(), afterMendedFailure);
}

}  // namespace

void raiseDatabaseError(const QString& message, const QString& state, bool afterMendedFailure) {
    // PostgreSQL's word that a serialisable transaction met another one; or, after a failure
    // that was mended, that the transaction it ended can only be tried again.
    if (state == QLatin1String("40001") || state == QLatin1String("40P01") ||
        (afterMendedFailure && state == QLatin1String("25P02")))
        throw SerializationFailure(message);
    ++metrics().databaseErrors;
    throw Error(message);
}

bool isPostgresAddress(const QString& path) {
    return path.startsWith(QLatin1String("postgresql://")) ||
           path.startsWith(QLatin1String("postgres://"));
}

QString displayedAddress(const QString& address) {
    return isPostgresAddress(address) ? QUrl(address).toDisplayString(QUrl::RemovePassword)
                                      : address;
}

// The database holds password hashes, personal data and the outbox: its file is made readable and
// writable by its owner alone, and so are the journal files SQLite makes beside it, which take
// the database file's mode.
static void readableByOwnerOnly(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(QStringLiteral("%1 açılamadı: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const bool owned = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!owned)
        throw Error(QStringLiteral("%1 yalnızca sahibinin okuyacağı hâle getirilemedi").arg(path));
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        ::chmod((file + suffix).constData(), 0600);  // when they are there
}

Database::Database(const QString& path) : Database(path, nullptr) {}

Database::Database(const QString& path, const QList<SchemaStep>* steps)
    : m_postgres(isPostgresAddress(path)),
      m_steps(steps),
      m_path(m_postgres ? path : QFileInfo(path).absoluteFilePath()),
      m_connectionPrefix(
          QStringLiteral("zerda-db-%1-").arg(g_databaseCounter.fetchAndAddRelaxed(1))) {
    if (!m_postgres)
        readableByOwnerOnly(m_path);
    QSqlDatabase db = connection();
    migrate();
    Q_UNUSED(db);
}

namespace {

// What a thread holds of the databases: its connections and the statements it keeps prepared on
// them, closed and removed when the thread ends. Held together so that the statements go before
// their connections.
struct ThreadHoldings {
    QHash<QString, std::shared_ptr<Query>> queries;  // by connection and text
    // PostgreSQL statements prepared for queries that have ended, by connection and text.
    QHash<QString, QSqlQuery> reusable;
    QStringList connections;
    // How often each database's connection of this thread was lost and opened anew: a new
    // connection has a name of its own, so nothing prepared on the old one is taken for it.
    QHash<QString, int> generations;
    // The connection lost last, closed; removed when the next one is lost, by when nothing of
    // the calls under way at the loss holds it any more.
    QString retired;

    static constexpr int kMostReusable = 300;

    void forgetQueries(const QString& connectionName) {
        const QString prefix = connectionName + QLatin1Char('\n');
        for (auto it = queries.begin(); it != queries.end();)
            it = it.key().startsWith(prefix) ? queries.erase(it) : std::next(it);
        for (auto it = reusable.begin(); it != reusable.end();)
            it = it.key().startsWith(prefix) ? reusable.erase(it) : std::next(it);
    }
    void close(const QString& connectionName) {
        forgetQueries(connectionName);
        if (QSqlDatabase::contains(connectionName)) {
            QSqlDatabase::database(connectionName, false).close();
            QSqlDatabase::removeDatabase(connectionName);
        }
        connections.removeAll(connectionName);
    }
    ~ThreadHoldings() {
        queries.clear();
        reusable.clear();
        for (const QString& name : QStringList(connections))
            close(name);
    }
};

ThreadHoldings& holdings() {
    thread_local ThreadHoldings held;
    return held;
}

// Statements of a closed PostgreSQL connection have nothing left to free on the database, and Qt's
// driver warns of each one it could not free; that warning is left out while this thread lets
// such statements go.
thread_local bool t_releasingClosedStatements = false;
QtMessageHandler g_previousHandler = nullptr;

void withoutClosedStatementWarnings(QtMsgType type, const QMessageLogContext& context,
                                    const QString& message) {
    if (t_releasingClosedStatements &&
        message.startsWith(QLatin1String("Unable to free statement")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

class ReleasingClosedStatements {
public:
    ReleasingClosedStatements() {
        static std::once_flag installed;
        std::call_once(installed, [] {
            g_previousHandler = qInstallMessageHandler(withoutClosedStatementWarnings);
        });
        t_releasingClosedStatements = true;
    }
    ~ReleasingClosedStatements() { t_releasingClosedStatements = m_before; }
    ReleasingClosedStatements(const ReleasingClosedStatements&) = delete;
    ReleasingClosedStatements& operator=(const ReleasingClosedStatements&) = delete;

private:
    bool m_before = t_releasingClosedStatements;  // they nest
};

// Whether a PostgreSQL connection is gone: libpq found it broken, or, idle between two calls, the
// database has something to say, which on a connection that listens for nothing is the word that
// it is closing (a restart, a stop, an administrator ending it) or the end of the connection.
bool postgresConnectionLost(const QSqlDatabase& db) {
    pg_conn* handle = postgresHandle(db);
    if (!handle || PQstatus(handle) != CONNECTION_OK)
        return true;
    if (PQtransactionStatus(handle) != PQTRANS_IDLE)
        return false;
    pollfd socket{PQsocket(handle), POLLIN, 0};
    return ::poll(&socket, 1, 0) > 0;
}

// A number of the calling thread's own: the system's thread identifiers are used again once a
// thread has ended, and a new thread must not meet the connection of an old one.
quint64 threadNumber() {
    static std::atomic<quint64> counter{0};
    thread_local const quint64 number = ++counter;
    return number;
}

}  // namespace

Query& keptQuery(QSqlDatabase db, const QString& sql) {
    const QString key = db.connectionName() + QLatin1Char('\n') + sql;
    std::shared_ptr<Query>& query = holdings().queries[key];
    if (!query) {
        query = std::make_shared<Query>(db, sql);
        query->m_reuseKey.clear();  // kept here for good
    }
    return *query;
}

QString Database::connectionName() const {
    const QString base = m_connectionPrefix + QString::number(threadNumber());
    const int generation = holdings().generations.value(base);
    return generation == 0 ? base : base + QLatin1Char('.') + QString::number(generation);
}

namespace {
thread_local quint64 t_commits = 0;
// Set while the caller wants an answer now rather than a wait for a database that is away.
thread_local bool t_withoutWaiting = false;
}  // namespace

quint64 Database::commitsOnThisThread() {
    return t_commits;
}

bool Database::connectionLost() {
    const QString name = connectionName();
    return m_postgres && QSqlDatabase::contains(name) &&
           postgresConnectionLost(QSqlDatabase::database(name, false));
}

bool Database::answers(QString* why) {
    struct WithoutWaiting {
        WithoutWaiting() { t_withoutWaiting = true; }
        ~WithoutWaiting() { t_withoutWaiting = false; }
        WithoutWaiting(const WithoutWaiting&) = delete;
        WithoutWaiting& operator=(const WithoutWaiting&) = delete;
    } now;
    try {
        scalar(connection(), QStringLiteral("SELECT 1"));
        return true;
    } catch (const Error& e) {
        *why = e.message();
        return false;
    }
}

void Database::retireConnection() {
    ThreadHoldings& held = holdings();
    const QString lost = connectionName();
    {
        const ReleasingClosedStatements quietly;
        QSqlDatabase::database(lost, false).close();
        held.forgetQueries(lost);
        if (!held.retired.isEmpty()) {
            QSqlDatabase::removeDatabase(held.retired);
            held.connections.removeAll(held.retired);
        }
    }
    held.retired = lost;
    ++metrics().databaseReconnections;
    ++held.generations[m_connectionPrefix + QString::number(threadNumber())];
}

Database::~Database() {
    // Connections of other threads end with their threads; this thread's is closed here.
    holdings().close(connectionName());
}

pg_conn* postgresHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's type is named as libpq's structure is.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

QSqlDatabase Database::connection() {
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!m_postgres || !postgresConnectionLost(db))
            return db;
        // PostgreSQL restarted or ended the connection: a new one, with its statements prepared
        // anew as they are used; the calls that had the old one in hand fail with its message.
        retireConnection();
        return openPostgres(connectionName());
    }
    if (m_postgres)
        return openPostgres(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    holdings().connections << name;
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        failed(m_path, db.lastError());
    execute(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    execute(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    execute(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    // The catalogue is read in place through a memory map and a larger page cache instead of
    // being copied in by read calls, page by page.
    execute(db, QStringLiteral("PRAGMA mmap_size=1073741824"));
    execute(db, QStringLiteral("PRAGMA cache_size=-65536"));
    return db;
}

QSqlDatabase addPostgresConnection(const QString& address, const QString& name) {
    const QUrl url(address);
    if (!url.isValid() || !isPostgresAddress(address))
        throw Error(QStringLiteral("Geçersiz PostgreSQL adresi: %1 (postgresql://kullanıcı@"
                                   "sunucu:kapı/veritabanı)")
                        .arg(url.toDisplayString(QUrl::RemovePassword)));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw Error(QStringLiteral("Qt'nin PostgreSQL sürücüsü yok (libqt6sql6-psql paketi)"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    // What the address leaves out comes from the PG* environment variables.
    if (!url.host().isEmpty())
        db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    if (!url.userName().isEmpty())
        db.setUserName(url.userName());
    if (!url.password().isEmpty())
        db.setPassword(url.password());
    if (url.path().size() > 1)
        db.setDatabaseName(url.path().mid(1));
    return db;
}

QSqlDatabase Database::openPostgres(const QString& name) {
    QSqlDatabase db = addPostgresConnection(m_path, name);
    holdings().connections << name;
    // An address that does not answer is not waited on for ever.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds));
    // Once the database has been reached, a call that finds it away (restarting, recovering
    // after a crash) waits for it a while instead of failing at once.
    const auto deadline =
        std::chrono::steady_clock::now() +
        (m_reached && !t_withoutWaiting ? m_reconnectWait : std::chrono::milliseconds(0));
    for (auto pause = std::chrono::milliseconds(50); !db.open();
         pause = std::min(pause * 2, std::chrono::milliseconds(500))) {
        if (std::chrono::steady_clock::now() + pause > deadline)
            failed(displayedAddress(m_path), db.lastError());
        std::this_thread::sleep_for(pause);
    }
    m_reached = true;
    // A statement kept prepared is planned once for any values: the server's are short lookups by
    // key and the stock search, whose planning with the trigram index costs more than its run.
    execute(db, QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    return db;
}

int Database::schemaVersion() {
    QSqlDatabase db = connection();
    if (!m_postgres)
        return scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
    if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                  "table_schema = current_schema() AND table_name = 'sema_surumu'"))
            .toInt() == 0)
        return 0;
    return scalar(db, QStringLiteral("SELECT surum FROM sema_surumu")).toInt();
}

void Database::createPostgresSchema() {
    transaction([](QSqlDatabase& db) {
        if (holdsTables(db))
            throw Error(
                QStringLiteral("PostgreSQL veritabanı boş değil ve sunucunun şemasını "
                               "taşımıyor"));
        // Written for PostgreSQL already, so not renamed again.
        for (const QString& statement : postgresSchema()) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                failed(statement.simplified().left(80), query.lastError());
        }
    });
}

void Database::migrate() {
    int current = schemaVersion();
    const QList<SchemaStep>& steps = m_steps ? *m_steps : schemaSteps();
    if (m_postgres && current == 0) {
        createPostgresSchema();
        current = int(schemaSteps().size());
    }
    if (current > steps.size() || (m_postgres && current < kFirstPostgresVersion))
        throw Error(QStringLiteral("Veritabanının şema sürümü (%1) bu sunucunun sürümleriyle "
                                   "uyuşmuyor (%2)")
                        .arg(current)
                        .arg(steps.size()));
    // The same steps on both: their statements are renamed for PostgreSQL as all are.
    for (int version = current; version < steps.size(); ++version) {
        transaction([&](QSqlDatabase& db) {
            steps.at(version)(db);
            execute(db, m_postgres
                            ? QStringLiteral("UPDATE sema_surumu SET surum = %1").arg(version + 1)
                            : QStringLiteral("PRAGMA user_version=%1").arg(version + 1));
        });
    }
}

void Database::transaction(const std::function<void(QSqlDatabase&)>& work) {
    std::lock_guard turn(m_writer);
    if (m_postgres) {
        postgresTransaction(work);
        return;
    }
    QSqlDatabase db = connection();
    // IMMEDIATE takes the write lock at the start, so two writers wait for each other instead of
    // failing half-way.
    execute(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work(db);
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    execute(db, QStringLiteral("COMMIT"));
    ++t_commits;
}

void Database::postgresTransaction(const std::function<void(QSqlDatabase&)>& work) {
    // Serialisable, so that what a transaction read still holds when it commits; one that met
    // another process's is tried again from the start, and so is one whose connection was lost
    // before it asked to commit, on a new connection. One lost while committing may have been
    // committed or not: it is not tried again, so that nothing is done twice.
    for (int attempt = 1, reconnections = 0;; ++attempt) {
        QSqlDatabase db = connection();
        bool committing = false;
        try {
            execute(db, QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"));
            work(db);
            committing = true;
            execute(db, QStringLiteral("COMMIT"));
            ++t_commits;
            return;
        } catch (const SerializationFailure&) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            if (attempt >= kSerializationAttempts)
                throw;
            ++metrics().databaseRetries;
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt * 5));
        } catch (const Error& e) {
            if (!postgresConnectionLost(db)) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                throw;
            }
            if (committing)
                throw Error(QStringLiteral("Veritabanı bağlantısı işlem onaylanırken koptu; "
                                           "işlemin kaydedilip kaydedilmediği bilinmiyor: %1")
                                .arg(e.message()));
            if (++reconnections > kReconnectionsPerTransaction)
                throw;
            ++metrics().databaseRetries;
        } catch (...) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }
}

QVariant Database::recentScalar(const QString& sql, std::chrono::milliseconds maxAge) {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_keptMutex);
        const auto it = m_kept.constFind(sql);
        if (it != m_kept.constEnd() && now - it->readAt <= maxAge)
            return it->value;
    }
    // Two callers may both read an outdated value; the later reading is kept.
    QVariant value = scalar(connection(), sql);
    std::lock_guard lock(m_keptMutex);
    m_kept.insert(sql, {value, now});
    return value;
}

QString inDialectOf(const QSqlDatabase& db, const QString& sql) {
    if (db.driverName() != QLatin1String("QPSQL"))
        return sql;
    for (const char* word : {"upper(", "char(", "INTEGER", "REAL", "BLOB", "TEXT"})
        if (sql.contains(QLatin1String(word)))
            return postgresStatement(sql);
    return sql;
}

Query::Query(QSqlDatabase db, const QString& sql) : m_db(db), m_sql(inDialectOf(db, sql)) {
    const bool postgres = db.driverName() == QLatin1String("QPSQL");
    if (postgres) {
        m_reuseKey = db.connectionName() + QLatin1Char('\n') + m_sql;
        auto& reusable = holdings().reusable;
        if (const auto it = reusable.find(m_reuseKey); it != reusable.end()) {
            m_query = std::move(*it);
            reusable.erase(it);
            return;
        }
    }
    m_query = QSqlQuery(db);
    // Forward only saves SQLite a copy of the rows. Qt reads PostgreSQL's forward-only results
    // row by row from the connection, where the next statement on it would lose the rest; the
    // server reads one query's rows while it runs others, so there the rows come whole.
    m_query.setForwardOnly(!postgres);
    if (!m_query.prepare(m_sql))
        failed(m_sql.simplified().left(80), m_query.lastError());
}

Query::~Query() {
    if (!m_db.isOpen()) {
        // A connection lost while this query ran: nothing of it is kept.
        const ReleasingClosedStatements quietly;
        m_query = QSqlQuery();
        return;
    }
    if (m_reuseKey.isEmpty() || !m_prepared)
        return;
    auto& reusable = holdings().reusable;
    m_query.finish();
    // Statements that carry a value of the moment in their text would pile up.
    if (reusable.size() >= ThreadHoldings::kMostReusable)
        reusable.clear();
    reusable.emplace(m_reuseKey, std::move(m_query));
}

namespace {

// A text that is merely unset is written as the empty text; NULL is asked for with a variant
// made null on purpose (QVariant() or QVariant(QMetaType)).
QVariant forBinding(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && !value.isNull() && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

}  // namespace

Query& Query::bind(const QVariant& value) {
    m_query.bindValue(m_position++, forBinding(value));
    return *this;
}

Query& Query::bind(const QString& name, const QVariant& value) {
    m_query.bindValue(name, forBinding(value));
    return *this;
}

Query& Query::exec() {
    // The next values are bound from the first place again, also after a failure: a kept query
    // is used again after one.
    m_position = 0;
    if (!m_prepared) {
        preparedAgain();
        return *this;
    }
    if (!m_query.exec()) {
        if (m_query.lastError().nativeErrorCode() != QLatin1String("26000"))
            failed(m_sql.simplified().left(80), m_query.lastError());
        preparedAgain();
    }
    return *this;
}

void Query::preparedAgain() {
    // PostgreSQL forgot the statement: Qt's driver opened its lost connection anew, and what was
    // prepared on the old one is gone. Prepared again and run with the same values; inside a
    // transaction, which the failure ended, the whole transaction is tried again.
    const QVariantList values = m_query.boundValues();
    m_query = QSqlQuery(m_db);
    m_query.setForwardOnly(false);
    // Until it is prepared, each run prepares it first: a failed preparation leaves nothing to
    // run, and the query may be a kept one, used again.
    m_prepared = m_query.prepare(m_sql);
    if (!m_prepared)
        failed(m_sql.simplified().left(80), m_query.lastError(), true);
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, values[i]);
    if (!m_query.exec())
        failed(m_sql.simplified().left(80), m_query.lastError(), true);
}

QVariant Query::execReturning() {
    exec();
    if (!m_query.next())
        throw Error(QStringLiteral("Veritabanı hatası (%1): yeni satırın numarası dönmedi")
                        .arg(m_sql.simplified().left(80)));
    QVariant value = m_query.value(0);
    m_query.finish();
    return value;
}

void execute(QSqlDatabase db, const QString& sql) {
    QSqlQuery query(db);
    const QString statement = inDialectOf(db, sql);
    if (!query.exec(statement))
        failed(statement.simplified().left(80), query.lastError());
}

QVariant scalar(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    Query query(db, sql);
    for (const QVariant& v : values)
        query.bind(v);
    query.exec();
    return query.next() ? query.value(0) : QVariant();
}

}  // namespace zerda::appserver
