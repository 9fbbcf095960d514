// The salesperson console: finding dealer accounts, the order-status lists and their counts.
// A salesperson of type 2 works for every account; one of type 1 for the accounts assigned to it.
// Order states: 0 received, 1 approved, 2 seen, 3 prepared, 4 partly prepared, 5 shipped; the
// shipped list and count cover the last 30 days.
#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "appserver/methods.h"
#include "appserver/sqltable.h"
#include "protocol/pricing.h"
#include "protocol/records.h"
#include "protocol/tdate.h"

namespace zerda::appserver {

namespace {

// The shipped list and its count cover orders dated no earlier than today's day number less this
// many days.
constexpr int kShippedWindowDays = 30;

struct Salesperson {
    int number = 0;
    bool seesAll = false;
};

// The salesperson the rule let through.
Salesperson salespersonOf(const CallContext& context) {
    // seesAll holds for a caller of customer type 2; the number restricts a caller of any other
    // type to its own accounts.
    return {context.caller->salespersonNo, context.caller->customerType == 2};
}

// The accounts a salesperson works for, as a condition on cariler c.
QString accountsOf(const Salesperson& s) {
    // "1 = 1" lets every caller append " AND ..." after it; the number is an int, so only digits
    // are formatted into the statement.
    return s.seesAll ? QStringLiteral("1 = 1") : QStringLiteral("c.saticino = %1").arg(s.number);
}

// The order states behind the list codes 2 to 7, as a condition on siparisler s; the shipped
// list's window is given from now, as a day number (as the dates are stored) bound to the
// statement, so that its text stays the same and its prepared form serves again.
struct OrderCondition {
    // A condition on alias s; values are bound in order to its "?" marks.
    QString sql;
    QVariantList values;
};

OrderCondition ordersOfList(int n) {
    // List codes and states do not run in the same order: list 5 is state 4 (partly prepared) and
    // list 6 is state 3 (prepared). A code outside 2 to 7 gives an empty condition, so callers
    // keep to that range.
    static const QHash<int, QString> states = {{2, QStringLiteral("s.durum = 0")},
                                               {3, QStringLiteral("s.durum = 1")},
                                               {4, QStringLiteral("s.durum = 2")},
                                               {5, QStringLiteral("s.durum = 4")},
                                               {6, QStringLiteral("s.durum = 3")}};
    if (n == 7)
        return {QStringLiteral("s.durum = 5 AND s.tarih >= ?"),
                {dayNumberFromDateTime(QDateTime::currentDateTime()) - kShippedWindowDays}};
    return {states.value(n), {}};
}

// Turkish-aware folding for matching: dotted and dotless i alike, case ignored.
QString folded(const QString& text) {
    QString out = text;
    out.replace(QChar(0x0130), QLatin1Char('i'))
        .replace(QChar(0x0131), QLatin1Char('i'))
        .replace(QLatin1Char('I'), QLatin1Char('i'));
    return out.toLower();
}

// Positions are fixed for accountTable: 0 number, 1 code, 2 name, 3 salesperson name (empty when
// none), 4 balance rounded to 2 places (0 without movements), 5 basket rows, 6 to 10 orders in
// states 0 to 4, 11 special code through 26 email, 27 to 30 the four discount rates, 31 payment
// days. The text ends in a space so "WHERE" can follow.
const QString kAccountColumns = QStringLiteral(
    "SELECT c.carino, c.carikod, c.cariadi, COALESCE(st.adi, ''), "
    "  ROUND(COALESCE((SELECT SUM(borc) - SUM(alacak) FROM cari_hareketler h WHERE h.carino = "
    "c.carino), 0), 2) AS bakiye, "
    "  (SELECT COUNT(*) FROM sepet b WHERE b.carino = c.carino), "
    "  (SELECT COUNT(*) FROM siparisler s WHERE s.carino = c.carino AND s.durum = 0), "
    "  (SELECT COUNT(*) FROM siparisler s WHERE s.carino = c.carino AND s.durum = 1), "
    "  (SELECT COUNT(*) FROM siparisler s WHERE s.carino = c.carino AND s.durum = 2), "
    "  (SELECT COUNT(*) FROM siparisler s WHERE s.carino = c.carino AND s.durum = 3), "
    "  (SELECT COUNT(*) FROM siparisler s WHERE s.carino = c.carino AND s.durum = 4), "
    "  c.ozelkod, c.anagrup, c.altgrup, c.yetkili, c.adres1, c.adres2, c.ilce, c.sehir, "
    "c.vergidairesi, c.vergino, "
    "  c.tel1, c.tel2, c.fax1, c.fax2, c.gsm, c.email, c.ind1, c.ind2, c.ind3, c.ind4, c.vade_gun "
    "FROM cariler c LEFT JOIN saticilar st ON st.saticino = c.saticino ");

// One account row of the lists, with its balance state and discount text.
DataTable accountTable(Query& q, const std::function<bool(const QStringList&)>& keep) {
    DataTable t;
    // These 37 columns must match, in count and order, the values built for each row below; ALINDI
    // to PARCALIHAZIRLANDI take the counts of states 0, 1, 2, 3 and 4 in that order.
    const QList<std::pair<const char*, DbxType>> columns = {{"CARINO", DbxType::Int32},
                                                            {"CARIKOD", DbxType::WideString},
                                                            {"CARIADI", DbxType::WideString},
                                                            {"SATICISI", DbxType::WideString},
                                                            {"TLBAKIYE", DbxType::Double},
                                                            {"DURUM", DbxType::WideString},
                                                            {"SEPET", DbxType::Int32},
                                                            {"ALINDI", DbxType::Int32},
                                                            {"ONAYLANDI", DbxType::Int32},
                                                            {"GORULDU", DbxType::Int32},
                                                            {"HAZIRLANDI", DbxType::Int32},
                                                            {"PARCALIHAZIRLANDI", DbxType::Int32},
                                                            {"OZELKOD", DbxType::WideString},
                                                            {"ANAGRUP", DbxType::WideString},
                                                            {"ALTGRUP", DbxType::WideString},
                                                            {"YETKILI", DbxType::WideString},
                                                            {"ADRES1", DbxType::WideString},
                                                            {"ADRES2", DbxType::WideString},
                                                            {"ILCE", DbxType::WideString},
                                                            {"IL", DbxType::WideString},
                                                            {"VERGIDAIRESI", DbxType::WideString},
                                                            {"VERGINO", DbxType::WideString},
                                                            {"TEL1", DbxType::WideString},
                                                            {"TEL2", DbxType::WideString},
                                                            {"FAX1", DbxType::WideString},
                                                            {"FAX2", DbxType::WideString},
                                                            {"GSM", DbxType::WideString},
                                                            {"EMAIL", DbxType::WideString},
                                                            {"INDIRIM", DbxType::WideString},
                                                            {"VADE", DbxType::Int32},
                                                            {"KOD1", DbxType::WideString},
                                                            {"KOD2", DbxType::WideString},
                                                            {"KOD3", DbxType::WideString},
                                                            {"KOD4", DbxType::WideString},
                                                            {"KOD5", DbxType::WideString},
                                                            {"VADEKONTROLGUN", DbxType::Int32},
                                                            {"VADEKONTROLAY", DbxType::Int32}};
    for (const auto& [name, type] : columns) {
        ColumnInfo info;
        info.name = QLatin1String(name);
        info.type = type;
        t.addColumn(info);
    }
    QList<QVariantList> rows;
    while (q.next()) {
        // Code, name, contact person, city and special code are searched.
        const QStringList searchable = {q.value(1).toString(), q.value(2).toString(),
                                        q.value(14).toString(), q.value(18).toString(),
                                        q.value(11).toString()};
        // An empty keep lets every row through.
        if (keep && !keep(searchable))
            continue;
        const double balance = q.value(4).toDouble();
        DiscountRates rates;
        // ind1 to ind4, at positions 27 to 30, become the discount text.
        for (int i = 27; i <= 30; ++i)
            rates << q.value(i).toDouble();
        // DURUM is "(B)" above 0.004 and "(A)" below -0.004, else empty: 12.5 gives "(B)", -3
        // gives "(A)", 0.00 gives empty, the balance being rounded to 2 places already. KOD1 to
        // KOD5 stay empty, VADEKONTROLGUN repeats the payment days and VADEKONTROLAY is 0.
        const QVariantList values = {q.value(0),
                                     q.value(1),
                                     q.value(2),
                                     q.value(3),
                                     balance,
                                     balance > 0.004    ? QStringLiteral("(B)")
                                     : balance < -0.004 ? QStringLiteral("(A)")
                                                        : QString(),
                                     q.value(5),
                                     q.value(6),
                                     q.value(7),
                                     q.value(8),
                                     q.value(9),
                                     q.value(10),
                                     q.value(11),
                                     q.value(12),
                                     q.value(13),
                                     q.value(14),
                                     q.value(15),
                                     q.value(16),
                                     q.value(17),
                                     q.value(18),
                                     q.value(19),
                                     q.value(20),
                                     q.value(21),
                                     q.value(22),
                                     q.value(23),
                                     q.value(24),
                                     q.value(25),
                                     q.value(26),
                                     discountText(rates),
                                     q.value(31),
                                     QString(),
                                     QString(),
                                     QString(),
                                     QString(),
                                     QString(),
                                     q.value(31),
                                     0};
        rows << values;
    }
    // In Turkish order ("ÖZTÜRK" before "YILMAZ", "ŞAHİN" after "SARI"), which the database's
    // own order of bytes is not.
    QCollator turkish{QLocale(QLocale::Turkish, QLocale::Turkey)};
    // stable_sort keeps the database's order among equal names.
    std::stable_sort(rows.begin(), rows.end(), [&](const QVariantList& a, const QVariantList& b) {
        return turkish.compare(a[2].toString(), b[2].toString()) < 0;
    });
    for (const QVariantList& values : std::as_const(rows)) {
        const qsizetype r = t.appendRow();
        for (int c = 0; c < values.size(); ++c)
            t.setValue(r, c,
                       values[c].typeId() == QMetaType::QString && values[c].toString().isNull()
                           ? QVariant(QStringLiteral(""))
                           : values[c]);
    }
    return t;
}

}  // namespace

// Each of the four methods admits callers through Rule::salespeople() and limits the accounts with
// accountsOf.
void addSalesMethods(MethodTable& table) {
    table.add("CariAra", Rule::salespeople(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  QSqlDatabase db = context.database.connection();
                  const Salesperson s = salespersonOf(context);
                  // The second argument's text is folded and split on spaces; with no words, the
                  // filter below rejects nothing and every account is kept.
                  const QStringList words =
                      folded(args.text(1).trimmed()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                  // All of the caller's accounts are read and filtered here rather than in SQL,
                  // since the matching relies on the folding above.
                  Query q(db, kAccountColumns + QStringLiteral("WHERE ") + accountsOf(s) +
                                  QStringLiteral(" ORDER BY c.cariadi"));
                  q.exec();
                  // Every word must stand in the code, name, contact, city or special code.
                  accountTable(q, [&](const QStringList& fields) {
                      // A word holds no spaces, so it can only be found within one field. Example:
                      // "ahmet ist" keeps an account named "AHMET ..." in the city "İSTANBUL",
                      // which folds to "istanbul".
                      const QString haystack = folded(fields.join(QLatin1Char(' ')));
                      for (const QString& w : words)
                          if (!haystack.contains(w))
                              return false;
                      return true;
                  }).writeJson(reply);
              });

    table.add(
        "CariSepetVer", Rule::salespeople(),
        [](const Arguments& args, JsonWriter& reply, CallContext& context) {
            QSqlDatabase db = context.database.connection();
            const Salesperson s = salespersonOf(context);
            // n = 1 lists accounts with basket rows, 2 to 7 accounts with at least one order in
            // that list; any other n is answered with error 400.
            const int n = args.integer(1);
            OrderCondition condition;
            if (n == 1) {
                condition.sql =
                    QStringLiteral("EXISTS (SELECT 1 FROM sepet b WHERE b.carino = c.carino)");
            } else if (n >= 2 && n <= 7) {
                condition = ordersOfList(n);
                // The state condition is wrapped in EXISTS over the account's own orders, reusing
                // alias s.
                condition.sql =
                    QStringLiteral(
                        "EXISTS (SELECT 1 FROM siparisler s WHERE s.carino = c.carino AND %1)")
                        .arg(condition.sql);
            } else {
                throw CallError(
                    400, QStringLiteral(
                             "CariSepetVer: 2. parametre (n) 1 ile 7 arasında olmalı, %1 geldi")
                             .arg(n));
            }
            Query q(db, kAccountColumns + QStringLiteral("WHERE ") + accountsOf(s) +
                            QStringLiteral(" AND ") + condition.sql +
                            QStringLiteral(" ORDER BY c.cariadi"));
            // Only list 7 brings a value: the window's first day.
            for (const QVariant& v : condition.values)
                q.bind(v);
            q.exec();
            accountTable(q, {}).writeJson(reply);
        });

    table.add(
        "SepetSayisi", Rule::salespeople(),
        [](const Arguments&, JsonWriter& reply, CallContext& context) {
            QSqlDatabase db = context.database.connection();
            const Salesperson s = salespersonOf(context);
            // Counts accounts with at least one basket row, not the rows themselves.
            reply.integer(
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM cariler c WHERE ") + accountsOf(s) +
                               QStringLiteral(
                                   " AND EXISTS (SELECT 1 FROM sepet b WHERE b.carino = c.carino)"))
                    .toInt());
        });

    table.add("TusSonuclariVer", Rule::salespeople(),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  QSqlDatabase db = context.database.connection();
                  const Salesperson s = salespersonOf(context);
                  // Counts orders, not accounts; the join to cariler lets accountsOf limit them to
                  // the caller's accounts, and list 7's date is passed as a bound value.
                  auto orders = [&](int list) {
                      const OrderCondition condition = ordersOfList(list);
                      return scalar(
                                 db,
                                 QStringLiteral("SELECT COUNT(*) FROM siparisler s JOIN cariler c "
                                                "ON c.carino = s.carino WHERE ") +
                                     accountsOf(s) + QStringLiteral(" AND ") + condition.sql,
                                 condition.values)
                          .toInt();
                  };
                  TTusSonuclari counts;
                  // List 5 fills the partly prepared count and list 6 the prepared one, following
                  // ordersOfList.
                  counts.setAlindi(orders(2));
                  counts.setOnaylandi(orders(3));
                  counts.setGoruldu(orders(4));
                  counts.setParcaliHazirlandi(orders(5));
                  counts.setHazirlandi(orders(6));
                  counts.setSevkEdildi(orders(7));
                  writeRecord(reply, std::optional(counts));
              });
}

}  // namespace zerda::appserver
