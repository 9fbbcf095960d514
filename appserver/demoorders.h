#pragma once

#include <QSqlDatabase>

#include "appserver/demovocabulary.h"

// The demo's trade: baskets, orders with their movements, deliveries and invoices, and the
// statement's other kinds of movement.
namespace zerda::appserver::demo {

struct OrdersResult {
    int orders = 0;
    int movements = 0;
};

OrdersResult insertOrdersAndMovements(QSqlDatabase& db, Random& r, int accounts, int items);
void insertBaskets(QSqlDatabase& db, Random& r, int accounts, int items);
void insertStatementVariety(QSqlDatabase& db, int accounts);

}  // namespace zerda::appserver::demo
