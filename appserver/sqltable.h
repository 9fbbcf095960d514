#pragma once

#include <QList>

#include "appserver/database.h"
#include "protocol/datatable.h"

namespace zerda::appserver {

struct ColumnSpec {
    const char* name;
    DbxType type;
};

// A column every row has the same value in, which the statement leaves out.
struct ConstantColumn {
    int index;
    QVariant value;
};

// Reads every row of an executed query into a table with the given columns, in the query's
// column order.
DataTable readTable(Query& query, const QList<ColumnSpec>& columns);

// Runs a SELECT on the connection's own SQLite or libpq handle and reads its rows straight into a
// table with the given columns, in the statement's column order: no value passes through QVariant
// or QString on the way, which matters for the large answers (the product lists). Raises Error when
// the statement fails.
// Columns of `constants` are not in the statement; each of its rows gets their value.
DataTable selectTable(QSqlDatabase db, const QString& sql, const QVariantList& values,
                      const QList<ColumnSpec>& columns,
                      const QList<ConstantColumn>& constants = {});

}  // namespace zerda::appserver
