/*
 * Builds the PostgreSQL schema from the same schema steps that make the SQLite database. It runs
 * those steps once on a throwaway in-memory SQLite database, reads the table and index statements
 * back from sqlite_master, and rewrites each one through postgresStatement. That snapshot lives in
 * the static held by current(), so currentTables, numberedTables and postgresSchema all see the
 * same tables. postgresSchema emits, in order: the helper functions, the tables and indexes, the
 * sequences, the version triggers, the search index and finally the schema version row.
 * continueNumbering and afterLoading act only under the QPSQL driver.
 */
#include "appserver/postgresschema.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "appserver/database.h"
#include "appserver/schema.h"

namespace zerda::appserver {

namespace {

// Runs the schema's steps on an empty database in memory and reads back what they made.
struct SchemaInMemory {
    // Connection name, distinct for each instance through the counter, so one instance never opens
    // or removes another's connection.
    QString name;
    // In rowid order, which is the order SQLite created them, each with the CREATE statement as
    // SQLite stored it.
    QList<std::pair<QString, QString>> tables;
    // Only indexes with a stored statement; the indexes SQLite makes on its own for keys and
    // UNIQUE constraints have NULL sql and are left out.
    QStringList indexes;
    // Filled only for tables whose primary key is exactly one column declared INTEGER.
    QList<std::pair<QString, QString>> integerKeys;  // table, column

    SchemaInMemory() {
        static QAtomicInt counter;
        name = QStringLiteral("zerda-sema-%1").arg(counter.fetchAndAddRelaxed(1));
        {
            // The inner block ends db and q before removeDatabase, because Qt warns and keeps the
            // connection while a QSqlDatabase for it is still alive.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            // An empty database that vanishes on close, so the steps always start from nothing.
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (!db.open())
                throw Error(QStringLiteral("Şema hazırlanamadı"));
            for (const SchemaStep& step : schemaSteps())
                step(db);
            // A schema read only in part would build a PostgreSQL database missing tables.
            auto run = [](QSqlQuery& q, const QString& sql) {
                if (!q.exec(sql))
                    throw Error(QStringLiteral("Şema okunamadı: %1").arg(q.lastError().text()));
            };
            QSqlQuery q(db);
            // The internal sqlite_ tables and the search tables are skipped; searchIndex builds
            // PostgreSQL's own search table and trigger instead.
            run(q, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND "
                                  "name NOT LIKE 'sqlite_%' AND name <> 'stok_arama' AND name "
                                  "NOT LIKE 'stok_arama_%' ORDER BY rowid"));
            while (q.next())
                tables.append({q.value(0).toString(), q.value(1).toString()});
            run(q, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS "
                                  "NOT NULL ORDER BY rowid"));
            while (q.next())
                indexes << q.value(0).toString();
            for (const auto& [table, sql] : tables) {
                QSqlQuery info(db);
                // Column 1 of table_info is the name, column 2 the declared type and column 5 the
                // column's position in the primary key, with 0 meaning not a key column.
                run(info, QStringLiteral("PRAGMA table_info(%1)").arg(table));
                QList<std::pair<QString, QString>> keys;
                while (info.next())
                    if (info.value(5).toInt() > 0)
                        keys.append({info.value(1).toString(), info.value(2).toString()});
                // A composite key such as (a, b) gives two entries and is skipped, as is a single
                // TEXT key; a single column declared "integer" passes because of toUpper.
                if (keys.size() == 1 && keys.first().second.toUpper() == QLatin1String("INTEGER"))
                    integerKeys.append({table, keys.first().first});
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// Built on the first call; if the constructor throws, C++ leaves the static unbuilt and the next
// call tries again.
const SchemaInMemory& current() {
    static const SchemaInMemory schema;
    return schema;
}

// The order data's versions: one for what all accounts share, counted up by every change of
// those tables, and one per account, counted up by every change of its orders and their lines;
// an update counts for the account before and after it.
QStringList versionTriggers() {
    // A per-statement trigger, so an UPDATE touching many rows of a shared table counts once; it
    // only updates, so it depends on the 'ortak' row that postgresSchema inserts.
    QStringList sql = {QStringLiteral(
        "CREATE FUNCTION ortak_surum_artir() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "UPDATE veri_surumu SET surum = surum + 1 WHERE ad = 'ortak'; RETURN NULL; END $$")};
    for (const char* table : {"stoklar", "cariler", "kullanicilar", "teslim_sekilleri",
                              "kargo_cinsleri", "kargo_firmalari"})
        sql << QStringLiteral(
                   "CREATE TRIGGER %1_surum AFTER INSERT OR UPDATE OR DELETE ON %1 "
                   "FOR EACH STATEMENT EXECUTE FUNCTION ortak_surum_artir()")
                   .arg(QLatin1String(table));
    // Upsert: the first change for an account inserts surum 1, later ones add 1. ON CONFLICT
    // (carino) needs carino to carry a unique or primary key constraint.
    sql << QStringLiteral(
        "CREATE FUNCTION cari_surum_artir(hesap BIGINT) RETURNS void LANGUAGE sql AS $$ "
        "INSERT INTO cari_surumu (carino, surum) VALUES (hesap, 1) ON CONFLICT (carino) DO "
        "UPDATE SET surum = cari_surumu.surum + 1 $$");
    // An INSERT counts only the new account and a DELETE only the old one. An UPDATE counts both,
    // so an update that keeps carino raises that account by two.
    auto rowTrigger = [&](const char* table, const QString& newAccount, const QString& oldAccount) {
        sql << QStringLiteral(
                   "CREATE FUNCTION %1_surum() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "IF TG_OP <> 'DELETE' THEN PERFORM cari_surum_artir(%2); END IF; "
                   "IF TG_OP <> 'INSERT' THEN PERFORM cari_surum_artir(%3); END IF; "
                   "RETURN NULL; END $$")
                   .arg(QLatin1String(table), newAccount, oldAccount)
            << QStringLiteral(
                   "CREATE TRIGGER %1_surum AFTER INSERT OR UPDATE OR DELETE ON %1 "
                   "FOR EACH ROW EXECUTE FUNCTION %1_surum()")
                   .arg(QLatin1String(table));
    };
    rowTrigger("siparisler", QStringLiteral("NEW.carino"), QStringLiteral("OLD.carino"));
    // Order lines carry no account of their own, so the account is looked up through the line's
    // order.
    rowTrigger("siparis_satirlari",
               QStringLiteral("(SELECT carino FROM siparisler WHERE siparisno = NEW.siparisno)"),
               QStringLiteral("(SELECT carino FROM siparisler WHERE siparisno = OLD.siparisno)"));
    return sql;
}

// The stock search index: every item's folded codes and names, in a trigram index.
QStringList searchIndex() {
    // The extension must come first, because gin_trgm_ops belongs to pg_trgm. The trigger body
    // goes through postgresStatement so the text that stockSearchText builds gets the same
    // rewrites as the tables. An update deletes the old row and then inserts the new one.
    return {
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
        QStringLiteral("CREATE TABLE stok_arama (stokno BIGINT PRIMARY KEY, metin TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE INDEX stok_arama_metin ON stok_arama USING gin (metin gin_trgm_ops)"),
        postgresStatement(
            QStringLiteral("CREATE FUNCTION stok_arama_yaz() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN "
                           "IF TG_OP <> 'INSERT' THEN DELETE FROM stok_arama WHERE stokno = "
                           "OLD.stokno; END IF; "
                           "IF TG_OP <> 'DELETE' THEN INSERT INTO stok_arama (stokno, metin) "
                           "VALUES (NEW.stokno, %1); END IF; RETURN NULL; END $$")
                .arg(stockSearchText(QStringLiteral("NEW.")))),
        QStringLiteral("CREATE TRIGGER stoklar_arama AFTER INSERT OR UPDATE OR DELETE ON stoklar "
                       "FOR EACH ROW EXECUTE FUNCTION stok_arama_yaz()"),
    };
}

}  // namespace

// Each rewrite is a whole-word match on upper-case type names only. For example "qty INTEGER NOT
// NULL" becomes "qty BIGINT NOT NULL", and "x REAL" becomes "x DOUBLE PRECISION".
QString postgresStatement(const QString& sqlite) {
    QString sql = sqlite;
    sql.replace(QRegularExpression(QStringLiteral("\\bINTEGER\\b")), QStringLiteral("BIGINT"));
    sql.replace(QRegularExpression(QStringLiteral("\\bREAL\\b")),
                QStringLiteral("DOUBLE PRECISION"));
    sql.replace(QRegularExpression(QStringLiteral("\\bBLOB\\b")), QStringLiteral("BYTEA"));
    sql.replace(QRegularExpression(QStringLiteral("\\bchar\\(")), QStringLiteral("chr("));
    // SQLite upper-cases only ASCII letters, whatever the language; so does ascii_upper, where a
    // database of the Turkish locale would make "i" a dotted capital.
    sql.replace(QRegularExpression(QStringLiteral("\\bupper\\(")), QStringLiteral("ascii_upper("));
    // Texts compare and sort by their code points, as SQLite's do, whatever the database's
    // locale: so are the columns made.
    static const QRegularExpression definition(QStringLiteral("^\\s*(CREATE|ALTER)\\s+TABLE\\b"));
    // Only CREATE or ALTER TABLE statements get the collation: "CREATE TABLE t (ad TEXT)" becomes
    // "CREATE TABLE t (ad TEXT COLLATE "C")". Index statements and trigger bodies keep their TEXT
    // as it is.
    if (definition.match(sql).hasMatch())
        sql.replace(QRegularExpression(QStringLiteral("\\bTEXT\\b")),
                    QStringLiteral("TEXT COLLATE \"C\""));
    return sql;
}

QList<std::pair<QString, QString>> currentTables() {
    return current().tables;
}

// Counts every table in current_schema(), whatever made it; a single table of any name is enough
// for true.
bool holdsTables(QSqlDatabase db) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                     "table_schema = current_schema()"))
               .toInt() > 0;
}

void continueNumbering(QSqlDatabase db) {
    if (db.driverName() != QLatin1String("QPSQL"))
        return;
    for (const auto& [table, column] : numberedTables())
        execute(db, QStringLiteral("SELECT setval('%1_%2_seq', COALESCE((SELECT MAX(%2) FROM %1), "
                                   "0) + 1, false)")
                        .arg(table, column));
}

void afterLoading(QSqlDatabase db) {
    if (db.driverName() != QLatin1String("QPSQL"))
        return;
    // The counters are moved first, then ANALYZE runs, so the statistics are gathered once all
    // loading work is done.
    continueNumbering(db);
    // The planner's figures of the new rows, before the first caller's statements are planned.
    execute(db, QStringLiteral("ANALYZE"));
}

QList<std::pair<QString, QString>> numberedTables() {
    return current().integerKeys;
}

QStringList postgresSchema() {
    const SchemaInMemory& schema = current();
    // These functions come before the tables because postgresStatement rewrites upper( to
    // ascii_upper( in defaults, checks and indexes. PostgreSQL has round only for numeric with
    // places, so round(double precision, integer) has to be declared.
    QStringList sql = {
        QStringLiteral("CREATE FUNCTION ascii_upper(t TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE "
                       "STRICT PARALLEL SAFE AS $$ SELECT upper(t COLLATE \"C\") $$"),
        // SQLite's rounding of a real to some places, half away from zero as numeric rounds.
        QStringLiteral("CREATE FUNCTION round(v DOUBLE PRECISION, places INTEGER) RETURNS DOUBLE "
                       "PRECISION LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT "
                       "round(v::numeric, places)::double precision $$")};
    for (const auto& [table, statement] : schema.tables)
        sql << postgresStatement(statement);
    for (const QString& index : schema.indexes)
        sql << postgresStatement(index);
    // A table the server numbers goes on from its highest number.
    for (const auto& [table, column] : schema.integerKeys) {
        // Same name as the one continueNumbering passes to setval.
        const QString sequence = table + QLatin1Char('_') + column + QStringLiteral("_seq");
        // OWNED BY drops the sequence with its column, and the default lets an INSERT without the
        // key draw the next number.
        sql << QStringLiteral("CREATE SEQUENCE %1 OWNED BY %2.%3").arg(sequence, table, column)
            << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT nextval('%3')")
                   .arg(table, column, sequence);
    }
    // Inserted before the triggers exist, so this insert does not raise any version.
    sql << QStringLiteral("INSERT INTO veri_surumu (ad, surum) VALUES ('ortak', 0)");
    sql << versionTriggers() << searchIndex();
    // Records the number of schema steps, so a schema built from 12 steps stores 12.
    sql << QStringLiteral("CREATE TABLE sema_surumu (surum BIGINT NOT NULL)")
        << QStringLiteral("INSERT INTO sema_surumu (surum) VALUES (%1)").arg(schemaSteps().size());
    return sql;
}

}  // namespace zerda::appserver
