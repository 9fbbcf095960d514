/*
 * Reads SQL results into DataTable columns by two routes. readTable takes rows through an executed
 * Query's QVariant values. selectTable goes past Qt's result layer to the driver's own handle:
 * libpq when the driver is "QPSQL", and sqlite3 otherwise. Both routes append each value as its
 * column stores it (integer, real or text), then finish the columns. On PostgreSQL each thread
 * prepares a statement once per connection and reuses it by name. A statement the connection has
 * lost is forgotten and run once more. Columns given as constants are not fetched; they get the
 * same value once for each row read.
 */
#include "appserver/sqltable.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

// The columns come in the caller's order, named and typed from the specs, and hold no rows yet.
DataTable emptyTable(const QList<ColumnSpec>& columns) {
    DataTable table;
    for (const ColumnSpec& wanted : columns) {
        ColumnInfo info;
        info.name = QLatin1String(wanted.name);
        info.type = wanted.type;
        table.addColumn(std::move(info));
    }
    return table;
}

}  // namespace

namespace {

// A null stays null in any storage. Any other value is converted to the column's storage, so the
// text "12" arriving for an integer column is stored as 12.
void appendValue(Column& column, const QVariant& v) {
    if (v.isNull()) {
        column.appendNull();
        return;
    }
    switch (column.storage()) {
        case Column::Storage::Integer:
            column.appendInteger(v.toLongLong());
            break;
        case Column::Storage::Real:
            column.appendReal(v.toDouble());
            break;
        case Column::Storage::Text:
            column.appendText(v.toString());
            break;
    }
}

}  // namespace

// Query column c fills table column c, so the query must select the specs' columns in the same
// order, and it must already have run.
DataTable readTable(Query& query, const QList<ColumnSpec>& columns) {
    DataTable table = emptyTable(columns);
    while (query.next())
        for (int c = 0; c < table.columnCount(); ++c)
            appendValue(table.column(c), query.value(c));
    table.finishColumns();
    return table;
}

namespace {

sqlite3* handleOf(QSqlDatabase db) {
    // The driver gives its sqlite3 pointer inside a QVariant of type "sqlite3*". Any other type
    // means the connection is not SQLite.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("Veritabanı bağlantısı SQLite değil"));
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Lets unique_ptr finalize the statement on every exit, including the throws made while binding or
// stepping.
struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// How a bound value is given to either database.
enum class ValueKind { Null, Integer, Real, Bytes, Text };

ValueKind kindOf(const QVariant& v) {
    // Invalid and null values both bind as NULL. Bools bind as 1 or 0. Any type not listed, dates
    // among them, binds as its toString text.
    if (!v.isValid() || v.isNull())
        return ValueKind::Null;
    switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return ValueKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return ValueKind::Real;
        case QMetaType::QByteArray:
            return ValueKind::Bytes;
        default:
            return ValueKind::Text;
    }
}

// SQLite numbers its parameters from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, which is
// needed because each QByteArray here dies at the end of its case.
void bindValue(sqlite3_stmt* statement, int index, const QVariant& v) {
    switch (kindOf(v)) {
        case ValueKind::Null:
            sqlite3_bind_null(statement, index);
            return;
        case ValueKind::Integer:
            sqlite3_bind_int64(statement, index, v.toLongLong());
            return;
        case ValueKind::Real:
            sqlite3_bind_double(statement, index, v.toDouble());
            return;
        case ValueKind::Bytes: {
            const QByteArray bytes = v.toByteArray();
            sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
            return;
        }
        case ValueKind::Text: {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                              SQLITE_TRANSIENT);
        }
    }
}

}  // namespace

namespace {

// One row of either database read into the columns, its values taken as the columns store them.
template <class Row>
void appendRow(const std::vector<Column*>& columns, const Row& row) {
    // `columns` lines up one to one with the row's columns. The row type does the conversion to
    // integer or real.
    for (int c = 0; c < int(columns.size()); ++c) {
        Column& column = *columns[c];
        if (row.isNull(c)) {
            column.appendNull();
            continue;
        }
        switch (column.storage()) {
            case Column::Storage::Integer:
                column.appendInteger(row.integer(c));
                break;
            case Column::Storage::Real:
                column.appendReal(row.real(c));
                break;
            case Column::Storage::Text:
                column.appendUtf8Text(row.text(c), row.length(c));
                break;
        }
    }
}

struct SqliteRow {
    sqlite3_stmt* statement;
    // Converting a column to the type asked for is left to sqlite3 itself.
    bool isNull(int c) const { return sqlite3_column_type(statement, c) == SQLITE_NULL; }
    qint64 integer(int c) const { return sqlite3_column_int64(statement, c); }
    double real(int c) const { return sqlite3_column_double(statement, c); }
    // The text before its length: SQLite makes the text first.
    const char* text(int c) const {
        return reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
    }
    int length(int c) const { return sqlite3_column_bytes(statement, c); }
};

// Reads the statement's rows into the columns, in its column order; returns how many there were.
qsizetype selectFromSqlite(QSqlDatabase db, const QString& sql, const QVariantList& values,
                           const std::vector<Column*>& columns) {
    sqlite3* handle = handleOf(db);
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Sorgu hazırlanamadı: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(raw);
    // The count is checked against the columns to be read only, since constant columns are left
    // out before this call. The check comes before any value is bound.
    if (sqlite3_column_count(raw) != int(columns.size()))
        throw Error(QStringLiteral("Sorgunun sütun sayısı beklenenden farklı"));
    // Values bind to the question marks in order: values[0] goes to parameter 1.
    for (int i = 0; i < values.size(); ++i)
        bindValue(raw, i + 1, values[i]);

    qsizetype rows = 0;
    int step = SQLITE_ROW;
    // Any step result other than a row ends the loop. Only SQLITE_DONE counts as success;
    // otherwise the rows read so far are lost with the table when Error is raised.
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        ++rows;
        appendRow(columns, SqliteRow{raw});
    }
    if (step != SQLITE_DONE)
        throw Error(QStringLiteral("Sorgu çalıştırılamadı: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    return rows;
}

// PostgreSQL's side: the statement goes to the connection's own libpq handle with its values as
// parameters, and the rows come back as text, read into the columns without a QVariant between.

PGconn* postgresHandleOf(QSqlDatabase db) {
    PGconn* handle = postgresHandle(db);
    // A null handle is taken to mean that the connection is not PostgreSQL.
    if (!handle)
        throw Error(QStringLiteral("Veritabanı bağlantısı PostgreSQL değil"));
    return handle;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};

// The statement with its question marks numbered as PostgreSQL's parameters ($1, $2, ...), those
// inside quotes left alone.
QByteArray numberedParameters(const QString& sql) {
    // A quote is open from one ' or " to the next of the same kind. For example, "a = ? AND b =
    // '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2". A doubled '' closes the quote and
    // opens it again, so the state stays right.
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

// The values as libpq's parameters: numbers typed so that the planner need not guess, texts as
// text, bytes in binary form.
struct Parameters {
    // These are parallel arrays with one entry per value; `values` points into the byte arrays
    // that `data` owns.
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;

    explicit Parameters(const QVariantList& list) {
        // These are PostgreSQL's built-in type numbers for int8, float8, bytea and text.
        static constexpr Oid kInt8 = 20, kFloat8 = 701, kBytea = 17, kText = 25;
        data.reserve(list.size());
        for (const QVariant& v : list) {
            Oid type = kText;
            int format = 0;
            const ValueKind kind = kindOf(v);
            switch (kind) {
                case ValueKind::Null:
                    data.emplace_back();
                    break;
                case ValueKind::Integer:
                    data.push_back(QByteArray::number(v.toLongLong()));
                    type = kInt8;
                    break;
                case ValueKind::Real:
                    // Seventeen significant digits bring a double back unchanged through text; 0.1
                    // is sent as 0.10000000000000001.
                    data.push_back(QByteArray::number(v.toDouble(), 'g', 17));
                    type = kFloat8;
                    break;
                case ValueKind::Bytes:
                    data.push_back(v.toByteArray());
                    type = kBytea;
                    // Format 1 is binary, so bytes are sent unencoded; every other value is sent
                    // as text (format 0).
                    format = 1;
                    break;
                case ValueKind::Text:
                    data.push_back(v.toString().toUtf8());
            }
            // A null pointer is libpq's NULL. Its type stays text and its length 0.
            values.push_back(kind == ValueKind::Null ? nullptr : data.back().constData());
            lengths.push_back(int(data.back().size()));
            formats.push_back(format);
            types.push_back(type);
        }
    }
};

qint64 integerFromText(const char* text, int length) {
    // Results arrive as text, and booleans arrive as a lone 't' or 'f'.
    if (length == 1 && (text[0] == 't' || text[0] == 'f'))  // a truth value
        return text[0] == 't' ? 1 : 0;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && end == text + length)
        return value;
    // For example, "3.7" stops the integer parse at the dot, reads as 3.7 here and becomes 3, and
    // "-2.5" becomes -2. Text that is no number, and any value that is not finite, give 0.
    double real = 0;  // a real where an integer was expected is cut, as SQLite cuts it
    std::from_chars(text, text + length, real);
    return std::isfinite(real) ? qint64(std::trunc(real)) : 0;
}

double realFromText(const char* text, int length) {
    double value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc())
        return value;
    // Infinity and NaN, which from_chars spells otherwise.
    return QByteArray::fromRawData(text, length).toDouble();
}

using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The flag tells the error raiser whether this failure came on the second run, after the lost
// statements were forgotten.
[[noreturn]] void failedOn(PGresult* result, bool afterMendedFailure = false) {
    raiseDatabaseError(QStringLiteral("Sorgu çalıştırılamadı: %1")
                           .arg(QString::fromUtf8(PQresultErrorMessage(result)).trimmed()),
                       QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)),
                       afterMendedFailure);
}

// The statements this thread has prepared on its connections, by connection, text and the types
// of their values. Prepared once, a statement is planned once, for any values (the connection asks
// for generic plans): planning the search, with its trigram index, costs more than running it.
// Kept to a bound, since some statements carry a value of the moment in their text.
class PreparedStatements {
public:
    // `owner` names the connection: a connection opened anew after a loss has a name of its own.
    QByteArray nameFor(PGconn* connection, const QByteArray& owner, const QByteArray& text,
                       const Parameters& p) {
        // The key is the connection, the text and the parameter types. The same text run once with
        // an integer and once with a text value gets two statements.
        QByteArray key = owner + '\n' + text + '\n';
        for (const Oid type : p.types)
            key += QByteArray::number(type) + ',';
        if (const auto it = m_names.constFind(key); it != m_names.constEnd())
            return *it;
        // At the bound, only this connection's statements are deallocated, but the whole map is
        // cleared. The statements of other connections are then prepared again, under new names,
        // when next used.
        if (m_names.size() >= kMostStatements) {
            for (auto it = m_names.constBegin(); it != m_names.constEnd(); ++it)
                if (it.key().startsWith(owner + '\n'))
                    Result(PQexec(connection, ("DEALLOCATE " + it.value()).constData()));
            m_names.clear();
        }
        // The counter makes every name unique within this thread's cache.
        QByteArray name = "zerda_tablo_" + QByteArray::number(++m_counter);
        const Result prepared(PQprepare(connection, name.constData(), text.constData(),
                                        int(p.types.size()), p.types.data()));
        // A failed prepare raises before the name is stored, so the next call tries to prepare it
        // again.
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            failedOn(prepared.get());
        m_names.insert(key, name);
        return name;
    }
    // A connection whose statements are gone.
    void forget(const QByteArray& owner) {
        // No DEALLOCATE is sent, since the connection no longer has these statements. Dropping the
        // entries makes the next nameFor prepare them again.
        const QByteArray prefix = owner + '\n';
        for (auto it = m_names.begin(); it != m_names.end();)
            it = it.key().startsWith(prefix) ? m_names.erase(it) : std::next(it);
    }

private:
    static constexpr int kMostStatements = 500;
    // Maps each key to its statement name; m_counter numbers new names.
    QHash<QByteArray, QByteArray> m_names;
    quint64 m_counter = 0;
};

// A row of a result in text form.
struct PostgresRow {
    PGresult* result;
    int row;
    // Every value arrives in text form, because execution asks for text results.
    bool isNull(int c) const { return PQgetisnull(result, row, c); }
    const char* text(int c) const { return PQgetvalue(result, row, c); }
    int length(int c) const { return PQgetlength(result, row, c); }
    qint64 integer(int c) const { return integerFromText(text(c), length(c)); }
    double real(int c) const { return realFromText(text(c), length(c)); }
};

qsizetype selectFromPostgres(QSqlDatabase db, const QString& sql, const QVariantList& values,
                             const std::vector<Column*>& columns) {
    // Each thread has its own cache, so threads don't share statement names.
    thread_local PreparedStatements statements;
    PGconn* handle = postgresHandleOf(db);
    // The handle's address is part of the owner, so a connection reopened under the same name gets
    // a new owner and fresh statements.
    const QByteArray owner =
        db.connectionName().toUtf8() + '@' + QByteArray::number(quintptr(handle));
    // The text is put into the connection's dialect first; only then are its question marks
    // numbered.
    const QByteArray text = numberedParameters(inDialectOf(db, sql));
    const Parameters p(values);
    // Each run finds or prepares the statement, then executes it with result format 0 (text).
    auto run = [&] {
        const QByteArray name = statements.nameFor(handle, owner, text, p);
        return Result(PQexecPrepared(handle, name.constData(), int(p.values.size()),
                                     p.values.data(), p.lengths.data(), p.formats.data(), 0));
    };
    Result result = run();
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        // SQLSTATE 26000 is the one failure retried: the name is unknown to the server. The
        // statements are forgotten and the run is repeated once; a second failure raises.
        if (!state || qstrcmp(state, "26000") != 0)  // not a statement the connection lost
            failedOn(result.get());
        statements.forget(owner);
        result = run();
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            failedOn(result.get(), true);
    }
    PGresult* r = result.get();
    // Unlike the SQLite route, the column count is checked only after the statement has run.
    if (PQnfields(r) != int(columns.size()))
        throw Error(QStringLiteral("Sorgunun sütun sayısı beklenenden farklı"));
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row)
        appendRow(columns, PostgresRow{r, row});
    return rows;
}

}  // namespace

DataTable selectTable(QSqlDatabase db, const QString& sql, const QVariantList& values,
                      const QList<ColumnSpec>& columns, const QList<ConstantColumn>& constants) {
    // Only the non-constant columns are read, in order. With columns A, B, C and a constant at
    // index 1, the query selects two columns into A and C, and B is filled from the constant.
    DataTable table = emptyTable(columns);
    std::vector<Column*> read;
    for (int c = 0; c < table.columnCount(); ++c)
        if (std::none_of(constants.begin(), constants.end(),
                         [c](const ConstantColumn& k) { return k.index == c; }))
            read.push_back(&table.column(c));
    // Any driver other than "QPSQL" takes the SQLite route; handleOf raises if the connection
    // isn't SQLite either.
    const qsizetype rows = db.driverName() == QLatin1String("QPSQL")
                               ? selectFromPostgres(db, sql, values, read)
                               : selectFromSqlite(db, sql, values, read);
    // The constants are appended once for each row read, so every column ends at the same length.
    // Each constant is converted to its column's storage as it is appended.
    for (const ConstantColumn& k : constants)
        for (qsizetype row = 0; row < rows; ++row)
            appendValue(table.column(k.index), k.value);
    table.finishColumns();
    return table;
}

}  // namespace zerda::appserver
