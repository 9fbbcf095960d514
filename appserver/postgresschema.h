#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace zerda::appserver {

// The schema of the current version as PostgreSQL takes it, made from the one definition the
// SQLite database is made from: the tables with their keys, checks and indexes (integers 64-bit,
// reals double precision, blobs byte arrays), a counter for every table the server numbers, the
// versions of the order data kept by triggers, the stock search index as a trigram index
// (pg_trgm) kept by a trigger, and the schema's version in `sema_surumu`.
QStringList postgresSchema();

// Sets every counter of the tables the server numbers after the highest number its table holds,
// for rows that came with their numbers; nothing to do on SQLite, which numbers from the table.
void continueNumbering(QSqlDatabase db);
// After rows were loaded in bulk: the counters continued, and the tables' statistics gathered.
void afterLoading(QSqlDatabase db);

// Whether the PostgreSQL database holds any table of its own schema.
bool holdsTables(QSqlDatabase db);

// One statement of SQLite's turned into PostgreSQL's, as above; the texts of the tables it makes
// or changes compare by code point.
QString postgresStatement(const QString& sqlite);

// The tables of the current schema in the order they are made, each with its statement; the
// search index's own tables are left out.
QList<std::pair<QString, QString>> currentTables();

// The tables the server numbers, each with its key column; its counter is the sequence
// `<table>_<column>_seq`.
QList<std::pair<QString, QString>> numberedTables();

}  // namespace zerda::appserver
