#pragma once

#include <QString>
#include <QStringList>

#include "appserver/database.h"

namespace zerda::appserver {

// What was copied of one table, as both databases count it.
struct CopiedTable {
    QString name;
    qint64 rows = 0;
    int checkedSums = 0;  // numeric columns whose sums agree
};

// Copies the database into an empty PostgreSQL database given by its address
// ("postgresql://user[:password]@host[:port]/dbname"; what the address leaves out comes from the
// PG* environment variables): the tables with their columns, keys, checks and indexes, every row,
// the counters of the tables numbered by the server, and the schema's version. Then checks, table
// by table, that both hold as many rows and that every numeric column adds up to the same sum.
// Raises Error when the target holds tables already, the address is unusable, or a check fails;
// nothing is left half-copied (it all runs in one transaction of the target).
QList<CopiedTable> copyToPostgres(Database& source, const QString& address);

}  // namespace zerda::appserver
