#include "appserver/sqltable.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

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

DataTable readTable(Query& query, const QList<ColumnSpec>& columns) {
    DataTable table = emptyTable(columns);
    while (query.next()) {
        for (int c = 0; c < table.columnCount(); ++c) {
            const QVariant v = query.value(c);
            Column& column = table.column(c);
            if (v.isNull()) {
                column.appendNull();
                continue;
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
    }
    table.finishColumns();
    return table;
}

namespace {

sqlite3* handleOf(QSqlDatabase db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Error(QStringLiteral("Veritabanı bağlantısı SQLite değil"));
    return *static_cast<sqlite3* const*>(handle.constData());
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

void bindValue(sqlite3_stmt* statement, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(statement, index, v.toLongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(statement, index, v.toDouble());
            return;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
            return;
        }
        default: {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                              SQLITE_TRANSIENT);
        }
    }
}

}  // namespace

namespace {

DataTable selectFromSqlite(QSqlDatabase db, const QString& sql, const QVariantList& values,
                           const QList<ColumnSpec>& columns) {
    sqlite3* handle = handleOf(db);
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Sorgu hazırlanamadı: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> statement(raw);
    if (sqlite3_column_count(raw) != columns.size())
        throw Error(QStringLiteral("Sorgunun sütun sayısı beklenenden farklı"));
    for (int i = 0; i < values.size(); ++i)
        bindValue(raw, i + 1, values[i]);

    DataTable table = emptyTable(columns);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int c = 0; c < table.columnCount(); ++c) {
            Column& column = table.column(c);
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                column.appendNull();
                continue;
            }
            switch (column.storage()) {
                case Column::Storage::Integer:
                    column.appendInteger(sqlite3_column_int64(raw, c));
                    break;
                case Column::Storage::Real:
                    column.appendReal(sqlite3_column_double(raw, c));
                    break;
                case Column::Storage::Text: {
                    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                    column.appendUtf8Text(utf8, sqlite3_column_bytes(raw, c));
                    break;
                }
            }
        }
    }
    if (step != SQLITE_DONE)
        throw Error(QStringLiteral("Sorgu çalıştırılamadı: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    table.finishColumns();
    return table;
}

// PostgreSQL's side: the statement goes to the connection's own libpq handle with its values as
// parameters, and the rows come back as text, read into the columns without a QVariant between.

PGconn* postgresHandleOf(QSqlDatabase db) {
    const QVariant handle = db.driver()->handle();
    // The driver's type is named as libpq's structure is.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        throw Error(QStringLiteral("Veritabanı bağlantısı PostgreSQL değil"));
    return *static_cast<PGconn* const*>(handle.constData());
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};

// The statement with its question marks numbered as PostgreSQL's parameters ($1, $2, ...), those
// inside quotes left alone.
QByteArray numberedParameters(const QString& sql) {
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
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;

    explicit Parameters(const QVariantList& list) {
        static constexpr Oid kInt8 = 20, kFloat8 = 701, kBytea = 17, kText = 25;
        data.reserve(list.size());
        for (const QVariant& v : list) {
            Oid type = kText;
            int format = 0;
            if (!v.isValid() || v.isNull()) {
                data.emplace_back();
            } else {
                switch (v.typeId()) {
                    case QMetaType::Bool:
                    case QMetaType::Int:
                    case QMetaType::UInt:
                    case QMetaType::LongLong:
                    case QMetaType::ULongLong:
                        data.push_back(QByteArray::number(v.toLongLong()));
                        type = kInt8;
                        break;
                    case QMetaType::Double:
                    case QMetaType::Float:
                        data.push_back(QByteArray::number(v.toDouble(), 'g', 17));
                        type = kFloat8;
                        break;
                    case QMetaType::QByteArray:
                        data.push_back(v.toByteArray());
                        type = kBytea;
                        format = 1;
                        break;
                    default:
                        data.push_back(v.toString().toUtf8());
                }
            }
            const bool null = !v.isValid() || v.isNull();
            values.push_back(null ? nullptr : data.back().constData());
            lengths.push_back(int(data.back().size()));
            formats.push_back(format);
            types.push_back(type);
        }
    }
};

qint64 integerFromText(const char* text, int length) {
    if (length == 1 && (text[0] == 't' || text[0] == 'f'))  // a truth value
        return text[0] == 't' ? 1 : 0;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && end == text + length)
        return value;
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

DataTable selectFromPostgres(QSqlDatabase db, const QString& sql, const QVariantList& values,
                             const QList<ColumnSpec>& columns) {
    PGconn* handle = postgresHandleOf(db);
    const QByteArray text = numberedParameters(inDialectOf(db, sql));
    const Parameters p(values);
    const std::unique_ptr<PGresult, ResultDeleter> result(
        PQexecParams(handle, text.constData(), int(p.values.size()), p.types.data(),
                     p.values.data(), p.lengths.data(), p.formats.data(), 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        const QString message =
            QStringLiteral("Sorgu çalıştırılamadı: %1")
                .arg(QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed());
        if (state && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0))
            throw SerializationFailure(message);
        throw Error(message);
    }
    PGresult* r = result.get();
    if (PQnfields(r) != columns.size())
        throw Error(QStringLiteral("Sorgunun sütun sayısı beklenenden farklı"));
    DataTable table = emptyTable(columns);
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < table.columnCount(); ++c) {
            Column& column = table.column(c);
            if (PQgetisnull(r, row, c)) {
                column.appendNull();
                continue;
            }
            const char* value = PQgetvalue(r, row, c);
            const int length = PQgetlength(r, row, c);
            switch (column.storage()) {
                case Column::Storage::Integer:
                    column.appendInteger(integerFromText(value, length));
                    break;
                case Column::Storage::Real:
                    column.appendReal(realFromText(value, length));
                    break;
                case Column::Storage::Text:
                    column.appendUtf8Text(value, length);
                    break;
            }
        }
    }
    table.finishColumns();
    return table;
}

}  // namespace

DataTable selectTable(QSqlDatabase db, const QString& sql, const QVariantList& values,
                      const QList<ColumnSpec>& columns) {
    if (db.driverName() == QLatin1String("QPSQL"))
        return selectFromPostgres(db, sql, values, columns);
    return selectFromSqlite(db, sql, values, columns);
}

}  // namespace zerda::appserver
