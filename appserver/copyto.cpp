#include "appserver/copyto.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "appserver/postgresschema.h"
#include "protocol/errors.h"

namespace zerda::appserver {

namespace {

[[noreturn]] void failed(const QString& what, const QSqlError& error) {
    throw Error(QStringLiteral("PostgreSQL (%1): %2").arg(what, error.text()));
}

struct TargetConnection {
    QString name;
    QSqlDatabase db;
    explicit TargetConnection(const QString& address)
        : name(QStringLiteral("zerda-kopya-%1").arg(quintptr(this))),
          db(addPostgresConnection(address, name)) {
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            failed(QStringLiteral("bağlantı"), error);
        }
    }
    ~TargetConnection() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

QSqlQuery run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        failed(sql.left(120), q.lastError());
    return q;
}

struct Column {
    QString name;
    QString type;
    bool numeric() const {
        return type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"));
    }
};

QList<Column> columnsOf(QSqlDatabase db, const QString& table) {
    QList<Column> columns;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        throw Error(QStringLiteral("%1 tablosunun sütunları okunamadı: %2")
                        .arg(table, q.lastError().text()));
    while (q.next())
        columns.append({q.value(1).toString(), q.value(2).toString().toUpper()});
    return columns;
}

bool sameSum(const QVariant& a, const QVariant& b) {
    const double x = a.toDouble(), y = b.toDouble();
    return std::abs(x - y) <= 1e-6 * std::max({1.0, std::abs(x), std::abs(y)});
}

// Copies the table's rows, then checks that both databases hold as many and that every numeric
// column adds up to the same sum.
CopiedTable copyTable(QSqlDatabase from, QSqlDatabase& to, const QString& table) {
    const QList<Column> columns = columnsOf(from, table);
    QStringList names, marks, measures{QStringLiteral("COUNT(*)")};
    for (const Column& c : columns) {
        names << c.name;
        marks << QStringLiteral("?");
        if (c.numeric())
            measures << QStringLiteral("SUM(%1)").arg(c.name);
    }
    QSqlQuery insert(to);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")))))
        failed(table, insert.lastError());
    QSqlQuery rows(from);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1String(", ")), table)))
        throw Error(QStringLiteral("%1 okunamadı: %2").arg(table, rows.lastError().text()));
    // What the target's triggers wrote while earlier tables came in (the versions of the order
    // data) gives way to the source's own.
    run(to, QStringLiteral("DELETE FROM %1").arg(table));
    CopiedTable done{table, 0, 0};
    while (rows.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            QVariant v = rows.value(i);
            if (columns[i].type == QLatin1String("BLOB") && !v.isNull())
                v = v.toByteArray();
            insert.bindValue(i, v);
        }
        if (!insert.exec())
            failed(table, insert.lastError());
        ++done.rows;
    }

    const QString measure =
        QStringLiteral("SELECT %1 FROM %2").arg(measures.join(QLatin1String(", ")), table);
    QSqlQuery a(from);
    if (!a.exec(measure) || !a.next())
        throw Error(QStringLiteral("%1 sayılamadı: %2").arg(table, a.lastError().text()));
    QSqlQuery b = run(to, measure);
    b.next();
    if (a.value(0).toLongLong() != done.rows || b.value(0).toLongLong() != done.rows)
        throw Error(QStringLiteral("%1: kaynakta %2, hedefte %3 satır; kopya tutmuyor")
                        .arg(table)
                        .arg(a.value(0).toLongLong())
                        .arg(b.value(0).toLongLong()));
    for (int i = 1; i < measures.size(); ++i) {
        if (!sameSum(a.value(i), b.value(i)))
            throw Error(QStringLiteral("%1: %2 kaynakta %3, hedefte %4; kopya tutmuyor")
                            .arg(table, measures[i], a.value(i).toString(), b.value(i).toString()));
        ++done.checkedSums;
    }
    return done;
}

}  // namespace

QList<CopiedTable> copyToPostgres(Database& source, const QString& address) {
    if (source.isPostgres())
        throw Error(
            QStringLiteral("copy-to bir SQLite dosyasını kopyalar; kaynak zaten bir "
                           "PostgreSQL veritabanı (onu pg_dump ile kopyalayın)"));
    QSqlDatabase from = source.connection();
    TargetConnection target(address);
    QSqlDatabase& to = target.db;
    if (holdsTables(to))
        throw Error(
            QStringLiteral("Hedef veritabanı boş değil; kopyalama yalnızca boş bir "
                           "PostgreSQL veritabanına yapılır"));

    QList<CopiedTable> copied;
    if (!to.transaction())
        failed(QStringLiteral("işlem"), to.lastError());
    try {
        for (const QString& statement : postgresSchema())
            run(to, statement);
        for (const auto& [table, statement] : currentTables())
            copied << copyTable(from, to, table);
        afterLoading(to);
        if (!to.commit())
            failed(QStringLiteral("işlemin sonu"), to.lastError());
    } catch (...) {
        to.rollback();
        throw;
    }
    return copied;
}

}  // namespace zerda::appserver
