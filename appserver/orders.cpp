/*
 * Order-data helpers shared by the order methods: the record of each balance change, the reading
 * of order lines' states, delivery, SQL fragments for state and related names, and the per-order
 * sums. deliver reads an order's lines, raises teslim_edilen on one or all of them, records each
 * change and then sets the order's state from a fresh reading of its lines. fillOrderSums works on
 * a table whose VERGI, NETTUTAR, TUTAR and IDNO columns were made by the caller's query.
 */
#include "appserver/orders.h"

#include <QDateTime>
#include <QHash>

#include "appserver/database.h"
#include "appserver/sqltable.h"
#include "protocol/decimal.h"
#include "protocol/errors.h"
#include "protocol/pricing.h"

namespace zerda::appserver {

// Writes one row per change, stamped with the local time as ISO text.
void recordBalanceChange(QSqlDatabase db, const QString& user, const BalanceChange& c) {
    Query(db, QStringLiteral("INSERT INTO bakiye_degisiklikleri (zaman, kullanici, satir_id, "
                             "islem, eski_kalan, yeni_kalan, eski_fiyat, yeni_fiyat, eski_ind1, "
                             "yeni_ind1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
        .bind(QDateTime::currentDateTime().toString(Qt::ISODate))
        .bind(user)
        .bind(c.line)
        .bind(c.kind)
        .bind(c.oldOpen)
        .bind(c.newOpen)
        .bind(c.oldPrice)
        .bind(c.newPrice)
        .bind(c.oldRate)
        .bind(c.newRate)
        .exec();
}

// `key` is placed into the SQL as a column name, and only `value` is bound. Callers pass fixed
// column names such as "id" and "siparisno". The fields are built in the SELECT order: id, stokno,
// ordered, delivered, closed, price and first rate.
QList<OrderLineState> orderLineStates(QSqlDatabase db, const char* key, int value) {
    Query q(db, QStringLiteral("SELECT id, stokno, miktar, teslim_edilen, kapatilan, fiyat, ind1 "
                               "FROM siparis_satirlari WHERE %1 = ? ORDER BY id")
                    .arg(QLatin1String(key)));
    q.bind(value).exec();
    QList<OrderLineState> lines;
    while (q.next())
        lines.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(),
                      q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble(),
                      q.value(6).toDouble()});
    return lines;
}

// A line above 0 receives `quantity`. Any other line number delivers the whole open quantity of
// each line of the order. A missing order or line throws before anything is updated.
void deliver(QSqlDatabase db, int order, int line, double quantity, const QString& user) {
    if (!scalar(db, QStringLiteral("SELECT 1 FROM siparisler WHERE siparisno = ?"), {order})
             .isValid())
        throw Error(QStringLiteral("%1 numaralı sipariş yok").arg(order));
    const QList<OrderLineState> lines = orderLineStates(db, "siparisno", order);
    Query update(db,
                 QStringLiteral("UPDATE siparis_satirlari SET teslim_edilen = teslim_edilen + ? "
                                "WHERE id = ?"));
    // The UPDATE is prepared once and bound afresh for each line. Each delivery records the open
    // quantity before it and the open quantity less the amount delivered.
    auto deliverLine = [&](const OrderLineState& l, double amount) {
        update.bind(amount).bind(l.id).exec();
        recordBalanceChange(db, user,
                            {QStringLiteral("teslim"), l.id, l.open(), l.open() - amount, l.price,
                             l.price, l.rate1, l.rate1});
    };
    if (line > 0) {
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [line](const OrderLineState& l) { return l.id == line; });
        if (it == lines.end())
            throw Error(
                QStringLiteral("%1 numaralı satır %2 numaralı siparişte yok").arg(line).arg(order));
        // The quantity must be above 0 and no more than the open quantity. With 4 open, 4 is
        // accepted and 5 is refused.
        if (!(quantity > 0 && quantity <= it->open()))
            throw Error(QStringLiteral("Teslim miktarı 0'dan büyük ve açık bakiyeden (%1) büyük "
                                       "olmamalı")
                            .arg(it->open()));
        deliverLine(*it, quantity);
    } else {
        for (const OrderLineState& l : lines)
            if (l.open() > 0)
                deliverLine(l, l.open());
    }
    // The lines are read again because `lines` holds the state from before the updates. Any line
    // still open gives 4 ("Eksik Hazırlandı" in orderStateName), and none gives 5 ("Sevk Edildi").
    bool open = false;
    for (const OrderLineState& l : orderLineStates(db, "siparisno", order))
        open = open || l.open() > 0;
    Query(db, QStringLiteral("UPDATE siparisler SET durum = ? WHERE siparisno = ?"))
        .bind(open ? 4 : 5)
        .bind(order)
        .exec();
}

// Returns an SQL CASE expression over the given column, so state names are made in the query.
// Codes outside 0 to 5 give an empty name.
QString orderStateName(const QString& column) {
    return QStringLiteral(
               "CASE %1 WHEN 0 THEN 'Alındı' WHEN 1 THEN 'Onaylandı' WHEN 2 THEN 'Görüldü' "
               "WHEN 3 THEN 'Hazırlandı' WHEN 4 THEN 'Eksik Hazırlandı' "
               "WHEN 5 THEN 'Sevk Edildi' ELSE '' END")
        .arg(column);
}

// Begins and ends with a space, so it can sit between a FROM clause and WHERE. Callers rely on the
// aliases k, t, g and f.
QString orderNameJoins() {
    return QStringLiteral(
        " LEFT JOIN kullanicilar k ON k.sirano = o.verenid "
        "LEFT JOIN teslim_sekilleri t ON t.id = o.teslimid "
        "LEFT JOIN kargo_cinsleri g ON g.id = o.kargoid "
        "LEFT JOIN kargo_firmalari f ON f.id = o.kargofirmaid ");
}

void fillOrderSums(QSqlDatabase db, DataTable& orders, const QString& condition,
                   const QVariantList& values) {
    const DataTable lines = selectTable(
        db,
        QStringLiteral("SELECT l.siparisno, l.miktar, l.fiyat, l.kdv, l.ind1, l.ind2, l.ind3, "
                       "l.ind4 FROM siparis_satirlari l JOIN siparisler o "
                       "ON o.siparisno = l.siparisno WHERE ") +
            condition,
        values,
        {{"SIPARISNO", DbxType::Int32},
         {"MIKTAR", DbxType::Double},
         {"FIYAT", DbxType::Double},
         {"KDV", DbxType::Double},
         {"IND1", DbxType::Double},
         {"IND2", DbxType::Double},
         {"IND3", DbxType::Double},
         {"IND4", DbxType::Double}});
    struct Sums {
        double gross = 0, net = 0, tax = 0;
    };
    QHash<qint64, Sums> sums;
    sums.reserve(orders.rowCount());
    // Each sum is rounded to cents after every addition. With many lines this can differ from
    // rounding the unrounded total once.
    for (qsizetype row = 0; row < lines.rowCount(); ++row) {
        const DiscountRates d = {lines.column(4).realAt(row), lines.column(5).realAt(row),
                                 lines.column(6).realAt(row), lines.column(7).realAt(row)};
        const LineAmounts a = lineAmounts(lines.column(1).realAt(row), lines.column(2).realAt(row),
                                          lines.column(3).realAt(row), d);
        Sums& s = sums[lines.column(0).integerAt(row)];
        s.gross = roundToCents(s.gross + a.tutar);
        s.net = roundToCents(s.net + a.net);
        s.tax = roundToCents(s.tax + a.vergi);
    }
    Column &tax = orders.column(orders.indexOf(u"VERGI")),
           &net = orders.column(orders.indexOf(u"NETTUTAR")),
           &gross = orders.column(orders.indexOf(u"TUTAR"));
    const Column& number = orders.column(orders.indexOf(u"IDNO"));
    // IDNO may be stored as real numbers, so those are converted before the lookup. An order with
    // no lines gets the default Sums, all 0.
    const bool realNumbers = number.storage() == Column::Storage::Real;
    for (qsizetype row = 0; row < orders.rowCount(); ++row) {
        const Sums s = sums.value(realNumbers ? qint64(number.realAt(row)) : number.integerAt(row));
        tax.setReal(row, s.tax);
        net.setReal(row, s.net);
        gross.setReal(row, s.gross);
    }
}

}  // namespace zerda::appserver
