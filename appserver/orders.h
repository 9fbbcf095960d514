#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <algorithm>

#include "protocol/datatable.h"

namespace zerda::appserver {

// A change of an order line's open balance or price as it is recorded: what it was and what it
// became. Kinds: "sil" (closed), "degistir" (a new balance), "fiyat" (a new price and first
// rate), "teslim" (a delivery).
struct BalanceChange {
    QString kind;
    int line = 0;
    double oldOpen = 0, newOpen = 0, oldPrice = 0, newPrice = 0, oldRate = 0, newRate = 0;
};

// An order line's quantities, price and first rate as they stand.
struct OrderLineState {
    int id = 0;
    int stokno = 0;
    double ordered = 0, delivered = 0, closed = 0, price = 0, rate1 = 0;
    // What is still to deliver: ordered less delivered and closed, never below 0.
    double open() const { return std::max(0.0, ordered - delivered - closed); }
};

// What is still open of an order line `l` in SQL: ordered less delivered and closed.
inline const QString kOpenQuantity = QStringLiteral("(l.miktar - l.teslim_edilen - l.kapatilan)");

// The lines whose column `key` (id or siparisno) holds the value, in their order.
QList<OrderLineState> orderLineStates(QSqlDatabase db, const char* key, int value);

// Records the change with who made it and when, in the caller's transaction.
void recordBalanceChange(QSqlDatabase db, const QString& user, const BalanceChange& change);

// Delivers an order: a quantity of one of its lines (line above 0), or all that is open of it.
// The order is then shipped when nothing of it is open any more, partly prepared otherwise.
// Raises Error for an unknown order or line, or a quantity above what is open.
void deliver(QSqlDatabase db, int order, int line, double quantity, const QString& user);

// An order's state by its name, for the order `column` of a statement: "Alındı" to "Sevk Edildi".
QString orderStateName(const QString& column);

// The joins that name an order's giver (k), delivery (t), cargo kind (g) and cargo company (f),
// for a statement over the orders `o`.
QString orderNameJoins();

// Fills the VERGI, NETTUTAR and TUTAR columns of a list of orders, numbered by its IDNO column,
// with the sums of their lines' amounts (VAT, net and gross), worked out as for the basket. The
// lines are those of the orders `o` that meet the condition.
void fillOrderSums(QSqlDatabase db, DataTable& orders, const QString& condition,
                   const QVariantList& values);

}  // namespace zerda::appserver
