// Orders after they are sent: the account's orders, an order's lines and footer, the order
// movements of the account or of one item, the open balances, and the three changes a balance
// may have (closed, set to a new quantity, repriced), each recorded with who made it.
//
// A line's open balance is what was ordered less what was delivered and what was closed:
// miktar - teslim_edilen - kapatilan, never below 0. Amounts are worked out here, as for the
// basket, from the quantity, price, VAT rate and the four discount rates.
#include <QHash>
#include <functional>

#include "appserver/audit.h"
#include "appserver/methods.h"
#include "appserver/orders.h"
#include "appserver/replycache.h"
#include "appserver/sqltable.h"
#include "protocol/decimal.h"
#include "protocol/pricing.h"
#include "protocol/records.h"

namespace zerda::appserver {

namespace {

// A unit price above a billion lira is a mistake (as in the basket).

const QString& kOpen = kOpenQuantity;

// The columns of an order line, as the order, movement and balance lists have them.
const QList<ColumnSpec>& lineColumns() {
    // Each entry names a column and its type, one for each value the SELECT in kLineSelect yields
    // and in the same order. Adding, removing or moving an entry without doing the same in the
    // SELECT shifts every later column. The amount columns (TUTAR to NETTUTAR) come from the query
    // as placeholders and are filled in by orderLines.
    static const QList<ColumnSpec> columns = {{"SIRANO", DbxType::Int32},
                                              {"SIPARISNO", DbxType::Int32},
                                              {"IDNO", DbxType::Int32},
                                              {"CARINO", DbxType::Int32},
                                              {"CARIKOD", DbxType::WideString},
                                              {"CARIADI", DbxType::WideString},
                                              {"VERILISTARIHI", DbxType::Date},
                                              {"TARIH", DbxType::Date},
                                              {"SAAT", DbxType::WideString},
                                              {"STOKNO", DbxType::Int32},
                                              {"STOK_STOKNO", DbxType::Int32},
                                              {"STOKHAR_NO", DbxType::Int32},
                                              {"BARKOD", DbxType::WideString},
                                              {"FINISHKOD", DbxType::WideString},
                                              {"OEMNO", DbxType::WideString},
                                              {"STOKADI", DbxType::WideString},
                                              {"ACIKLAMA", DbxType::WideString},
                                              {"MARKA", DbxType::WideString},
                                              {"MODEL", DbxType::WideString},
                                              {"ANAGRUP", DbxType::WideString},
                                              {"OZELKOD", DbxType::WideString},
                                              {"URETICIKODU", DbxType::WideString},
                                              {"OEM1", DbxType::WideString},
                                              {"OEM2", DbxType::WideString},
                                              {"OEM3", DbxType::WideString},
                                              {"OEM4", DbxType::WideString},
                                              {"DIGERADI", DbxType::WideString},
                                              {"DPKOD", DbxType::WideString},
                                              {"PKOD", DbxType::WideString},
                                              {"MIKTAR", DbxType::Double},
                                              {"TESLIMEDILEN", DbxType::Double},
                                              {"KALAN", DbxType::Double},
                                              {"BIRIMFIYAT", DbxType::Double},
                                              {"ILKFIYAT", DbxType::Double},
                                              {"KDV", DbxType::Double},
                                              {"INDIRIMORANI1", DbxType::Double},
                                              {"INDIRIMORANI2", DbxType::Double},
                                              {"INDIRIMORANI3", DbxType::Double},
                                              {"INDIRIMORANI4", DbxType::Double},
                                              {"TUTAR", DbxType::Double},
                                              {"INDIRIMYAZI", DbxType::WideString},
                                              {"INDIRIMTUTAR", DbxType::Double},
                                              {"NETBIRIMFIYAT", DbxType::Double},
                                              {"VERGITUTARI", DbxType::Double},
                                              {"NETTUTAR", DbxType::Double},
                                              {"KUR", DbxType::Double},
                                              {"KURTL", DbxType::Double},
                                              {"AKTAR", DbxType::Int32},
                                              {"VERENIDNO", DbxType::Int32},
                                              {"VERENSIRANO", DbxType::Int32},
                                              {"VEREN", DbxType::WideString},
                                              {"TESLIMID", DbxType::Int32},
                                              {"KARGOID", DbxType::Int32},
                                              {"TESLIM", DbxType::WideString},
                                              {"KARGO", DbxType::WideString},
                                              {"DURUM", DbxType::Int32},
                                              {"ELDEKI", DbxType::Double},
                                              {"ALINANSIPARIS", DbxType::Double},
                                              {"VERILENSIPARIS", DbxType::Double}};
    return columns;
}

// %1 is replaced by the open-quantity expression kOpen. The CASE clamps a negative open quantity
// to 0, so KALAN is never below 0. Several values fill two columns each: l.id gives SIRANO, IDNO
// and STOKHAR_NO, and o.tarih gives both dates. KUR and KURTL are fixed at 1.0. The string ends in
// a space after the joins, so the caller's text must begin with WHERE and can be appended
// directly.
const QString kLineSelect = QStringLiteral(
    "SELECT l.id, o.siparisno, o.siparisno, o.carino, c.carikod, c.cariadi, o.tarih, o.tarih, "
    "o.saat, l.stokno, l.stokno, l.id, s.barkod, s.finishkod, s.oemno, s.adi, s.adi, s.marka, "
    "s.model, s.anagrup, s.ozelkod, s.ureticikodu, s.oem1, s.oem2, s.oem3, s.oem4, s.digeradi, "
    "s.dpkod, s.pkod, l.miktar, l.teslim_edilen, "
    "CASE WHEN %1 > 0 THEN %1 ELSE 0 END, l.fiyat, COALESCE(l.ilk_fiyat, l.fiyat), l.kdv, "
    "l.ind1, l.ind2, l.ind3, l.ind4, 0.0, '', 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0, o.verenid, "
    "o.verenid, COALESCE(k.adi, ''), o.teslimid, o.kargoid, COALESCE(t.adi, ''), "
    "COALESCE(g.adi, ''), s.durum, s.kalan, s.alinansiparis, s.verilensiparis "
    "FROM siparis_satirlari l JOIN siparisler o ON o.siparisno = l.siparisno "
    "JOIN stoklar s ON s.stokno = l.stokno JOIN cariler c ON c.carino = o.carino "
    "LEFT JOIN kullanicilar k ON k.sirano = o.verenid "
    "LEFT JOIN teslim_sekilleri t ON t.id = o.teslimid "
    "LEFT JOIN kargo_cinsleri g ON g.id = o.kargoid ");

// Order lines chosen by the condition, with their amounts; the items' quantities on hand and in
// orders are for salespeople only, as in the stock lists, and 0 for others.
DataTable orderLines(QSqlDatabase db, const QString& where, const QVariantList& values,
                     bool salesperson) {
    // kOpen goes into both %1 places of the CASE. `where` is appended unchanged, so its ?
    // placeholders must match `values` in order.
    DataTable lines = selectTable(db, kLineSelect.arg(kOpen) + where, values, lineColumns());
    // Looks a column up by name on every call. The names used below are all in lineColumns(), so
    // indexOf finds each of them.
    auto column = [&](const char16_t* name) -> Column& {
        return lines.column(lines.indexOf(name));
    };
    // Non-salespeople get 0 in the three quantity columns on every row. These are the item's
    // quantity on hand and the quantities in orders received and given.
    if (!salesperson)
        for (const char16_t* name : {u"ELDEKI", u"ALINANSIPARIS", u"VERILENSIPARIS"})
            for (qsizetype row = 0; row < lines.rowCount(); ++row)
                column(name).setReal(row, 0);
    Column &quantity = column(u"MIKTAR"), &price = column(u"BIRIMFIYAT"), &vat = column(u"KDV");
    Column* rates[] = {&column(u"INDIRIMORANI1"), &column(u"INDIRIMORANI2"),
                       &column(u"INDIRIMORANI3"), &column(u"INDIRIMORANI4")};
    Column &gross = column(u"TUTAR"), &text = column(u"INDIRIMYAZI"),
           &discount = column(u"INDIRIMTUTAR"), &netUnit = column(u"NETBIRIMFIYAT"),
           &tax = column(u"VERGITUTARI"), &net = column(u"NETTUTAR");
    // Each row's amounts are worked out from its quantity, unit price, VAT rate and four discount
    // rates. They overwrite the placeholders the query returned, so the stored rows never need
    // amount columns.
    for (qsizetype row = 0; row < lines.rowCount(); ++row) {
        DiscountRates d;
        for (Column* r : rates)
            d << r->realAt(row);
        const LineAmounts a =
            lineAmounts(quantity.realAt(row), price.realAt(row), vat.realAt(row), d);
        gross.setReal(row, a.tutar);
        text.setText(row, discountText(d));
        discount.setReal(row, a.indirim);
        netUnit.setReal(row, a.netBirim);
        tax.setReal(row, a.vergi);
        net.setReal(row, a.net);
    }
    return lines;
}

// The account's orders, newest first, each with the sums of its lines.
DataTable accountOrders(QSqlDatabase db, int carino) {
    // VERGI, NETTUTAR and TUTAR come back as 0.0 and are filled by fillOrderSums below. %2 is
    // orderNameJoins(), whose aliases k, t, g and f are the ones the SELECT list uses. Its
    // trailing space keeps the text before WHERE apart from it.
    DataTable orders = selectTable(
        db,
        QStringLiteral(
            "SELECT o.carino, o.siparisno, o.tarih, 1.0, 1.0, o.verenid, COALESCE(g.adi, ''), "
            "COALESCE(t.adi, ''), COALESCE(k.adi, ''), c.carikod, c.cariadi, 0.0, 0.0, 0.0, %1, "
            "COALESCE(f.adi, ''), o.aciklama, o.bizim_mesaj "
            "FROM siparisler o JOIN cariler c ON c.carino = o.carino %2"
            "WHERE o.carino = ? ORDER BY o.tarih DESC, o.siparisno DESC")
            .arg(orderStateName(QStringLiteral("o.durum")), orderNameJoins()),
        {carino},
        {{"CARINO", DbxType::Int32},
         {"IDNO", DbxType::Int32},
         {"TARIH", DbxType::Date},
         {"KUR", DbxType::Double},
         {"KURTL", DbxType::Double},
         {"VERENIDNO", DbxType::Int32},
         {"KARGO", DbxType::WideString},
         {"TESLIM", DbxType::WideString},
         {"VEREN", DbxType::WideString},
         {"CARIKOD", DbxType::WideString},
         {"CARIADI", DbxType::WideString},
         {"VERGI", DbxType::Double},
         {"NETTUTAR", DbxType::Double},
         {"TUTAR", DbxType::Double},
         {"DURUM", DbxType::WideString},
         {"KARGOADI", DbxType::WideString},
         {"VERENINNOTU", DbxType::WideString},
         {"ALANNOTU", DbxType::WideString}});
    // The same carino condition chooses the lines whose sums are totalled per order, so each
    // listed order gets the sums of all its lines.
    fillOrderSums(db, orders, QStringLiteral("o.carino = ?"), {carino});
    return orders;
}

// If no order has the number, the footer is returned as default-constructed, with none of its
// setters called.
TSiparisDipAyrinti orderFooter(QSqlDatabase db, int siparisno) {
    TSiparisDipAyrinti footer;
    Query q(db, QStringLiteral("SELECT o.aciklama, %1, COALESCE(k.adi, ''), COALESCE(f.adi, ''), "
                               "o.bizim_mesaj, COALESCE(t.adi, ''), COALESCE(g.adi, ''), "
                               "o.satici_notu FROM siparisler o %2"
                               "WHERE o.siparisno = ?")
                    .arg(orderStateName(QStringLiteral("o.durum")), orderNameJoins()));
    // The columns read below follow the SELECT list in order. Index 1 is the state name from
    // orderStateName, and 2, 5 and 6 are the names from the k, t and g joins.
    q.bind(siparisno).exec();
    if (q.next()) {
        footer.setSizinMesaj(q.value(0).toString());
        footer.setDurumu(q.value(1).toString());
        footer.setVeren(q.value(2).toString());
        footer.setKargo(q.value(3).toString());
        footer.setBizimMesaj(q.value(4).toString());
        footer.setTeslimCinsi(q.value(5).toString());
        footer.setKargoCinsi(q.value(6).toString());
        footer.setSaticiNotu(q.value(7).toString());
    }
    return footer;
}

// Answers of the order lists, kept while the order data are as they were: a tab shown again
// costs no work.
ReplyCache& keptAnswers() {
    // A function-local static, so every order list method shares one cache, created on first use.
    // Entries are looked up by key and by the version string written by writeKept.
    static ReplyCache cache(128 * 1024 * 1024);
    return cache;
}

// Writes the table that `make` gives for the account, or the one kept under the key at the present
// versions of the order data. The versions are read before the data, so a kept answer is never
// older than its versions.
void writeKept(JsonWriter& reply, QSqlDatabase db, int account, const QString& key,
               const std::function<DataTable()>& make) {
    // The version is "common.account", for example "17.4" from the two version tables. A missing
    // row gives an invalid value, which toLongLong turns into 0. Any change that raises either
    // number makes every kept answer under the old string miss.
    const QString version =
        QStringLiteral("%1.%2")
            .arg(scalar(db, QStringLiteral("SELECT surum FROM veri_surumu WHERE ad = 'ortak'"))
                     .toLongLong())
            .arg(scalar(db, QStringLiteral("SELECT surum FROM cari_surumu WHERE carino = ?"),
                        {account})
                     .toLongLong());
    // Both versions are read before make() runs. If the data change in between, the stored answer
    // is newer than the version it is kept under. A later call with the raised version then
    // misses, and never serves data older than its version.
    if (const std::optional<QByteArray> kept = keptAnswers().find(key, version)) {
        reply.raw(*kept);
        return;
    }
    const QByteArray json = make().toJson();
    keptAnswers().store(key, version, json);
    reply.raw(json);
}

// The line a balance change names, as it stands now.

OrderLineState openLine(QSqlDatabase db, const Arguments& args, bool checkItem,
                        const QString& method) {
    // Argument 2 is the line's id, and argument 3 must name the same line. When checkItem is set,
    // argument 1 must be the line's stokno.
    const int id = args.integer(2);
    const QList<OrderLineState> found = orderLineStates(db, "id", id);
    if (found.isEmpty())
        throw CallError(400,
                        QStringLiteral("%1: sipariş satırı bulunamadı (%2)").arg(method).arg(id));
    const OrderLineState line = found.first();
    if (args.integer(3) != id)
        throw CallError(400, QStringLiteral("%1: sipariş hareketi bu satırın değil (%2)")
                                 .arg(method)
                                 .arg(args.integer(3)));
    if (checkItem && args.integer(1) != line.stokno)
        throw CallError(
            400, QStringLiteral("%1: stok bu satırın değil (%2)").arg(method).arg(args.integer(1)));
    // Written as !(x > 0), so a NaN open quantity is refused as well as 0. This is a conflict
    // (409) and not a bad request.
    if (!(line.open() > 0))
        throw CallError(409, QStringLiteral("%1: bu satırın açık bakiyesi yok").arg(method));
    return line;
}

// Sets kapatilan so that ordered - delivered - kapatilan equals `open`. For example, ordered 10,
// delivered 3 and open 4 give kapatilan 3. Open 0 closes everything still undelivered, here
// kapatilan 7.
void setOpen(QSqlDatabase db, const OrderLineState& line, double open) {
    Query(db, QStringLiteral("UPDATE siparis_satirlari SET kapatilan = ? WHERE id = ?"))
        .bind(line.ordered - line.delivered - open)
        .bind(line.id)
        .exec();
}

// Runs a change of a balance line and its record in one transaction.
void changeBalance(
    const Arguments& args, JsonWriter& reply, CallContext& context, bool checkItem,
    const QString& method,
    const std::function<BalanceChange(QSqlDatabase&, const OrderLineState&)>& apply) {
    // Filled inside the transaction and read after it for the audit entry.
    BalanceChange change;
    // The line is read, changed and recorded inside one transaction, so the recorded old values
    // are the ones the change started from.
    context.database.transaction([&](QSqlDatabase& db) {
        const OrderLineState line = openLine(db, args, checkItem, method);
        change = apply(db, line);
        change.line = line.id;
        recordBalanceChange(db, context.caller->name, change);
    });
    // Balances and prices changed go into the audit trail too.
    audit(
        context.database,
        {change.kind == QLatin1String("fiyat") ? QStringLiteral("fiyat") : QStringLiteral("bakiye"),
         context.caller->name, context.clientAddress,
         QStringLiteral("%1: satır %2, kalan %3 -> %4, fiyat %5 -> %6, indirim %7 -> %8")
             .arg(method)
             .arg(change.line)
             .arg(change.oldOpen)
             .arg(change.newOpen)
             .arg(change.oldPrice)
             .arg(change.newPrice)
             .arg(change.oldRate)
             .arg(change.newRate)});
    // The answer is 1; failures leave through the CallError thrown in openLine or apply, and the
    // audit entry and answer are reached only after the transaction call returns.
    reply.integer(1);
}

}  // namespace

// Registers the order methods under the names clients call. Each gets a Rule that checks the
// caller and the account, session or object named by the given argument. The three list methods
// that use writeKept may answer from the shared cache.
void addOrderMethods(MethodTable& table) {
    // Cached per account. The key holds the account number, so two accounts never share an answer.
    table.add("OncekiSiparisler", Rule::anyUser().account(0),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  QSqlDatabase db = context.database.connection();
                  writeKept(reply, db, context.account,
                            QStringLiteral("OncekiSiparisler %1").arg(context.account),
                            [&] { return accountOrders(db, context.account); });
              });

    // Read fresh on each call, not through the cache. The condition requires both the account and
    // the order number, so an order of another account gives no lines.
    table.add("SiparisAyrintisi2", Rule::anyUser().account(0).object(ObjectKind::Order, 1),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  orderLines(context.database.connection(),
                             QStringLiteral("WHERE o.carino = ? AND o.siparisno = ? ORDER BY l.id"),
                             {context.account, args.integer(1)}, context.caller->isSalesperson())
                      .writeJson(reply);
              });

    // The footer is asked for by the order's number alone; the rule has checked that the
    // caller may act for the order's account.
    table.add("SiparisAytintisiDip", Rule::anyUser().object(ObjectKind::Order, 1),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  // orderFooter always returns a footer, so the optional written here always holds
                  // a value, even for a number with no order.
                  writeRecord(reply, std::optional(orderFooter(context.database.connection(),
                                                               args.integer(1))));
              });

    // Every order line of the account, or those of one item (stokno above 0).
    table.add("TumSiparislerVer", Rule::anyUser().account(0),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  // A negative item number is treated as 0, meaning every line of the account.
                  const int stokno = std::max(0, args.integer(1));
                  QString where = QStringLiteral("WHERE o.carino = ?");
                  QVariantList values = {context.account};
                  if (stokno > 0) {
                      where += QStringLiteral(" AND l.stokno = ?");
                      values << stokno;
                  }
                  QSqlDatabase db = context.database.connection();
                  const bool salesperson = context.caller->isSalesperson();
                  // The key holds the account, the item number and the salesperson flag.
                  // Salespeople and others see different quantity columns, so they must not share
                  // an answer. The lambda captures by reference, which holds only because
                  // writeKept calls it before returning.
                  writeKept(reply, db, context.account,
                            QStringLiteral("TumSiparislerVer %1 %2 %3")
                                .arg(context.account)
                                .arg(stokno)
                                .arg(salesperson),
                            [&] {
                                return orderLines(
                                    db, where + QStringLiteral(" ORDER BY o.tarih DESC, l.id"),
                                    values, salesperson);
                            });
              });

    // Only lines whose open quantity (kOpen) is above 0, newest order first. The salesperson flag
    // is part of the key for the same reason as in TumSiparislerVer.
    table.add("BakiyelerVer2", Rule::anyUser().account(0),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  QSqlDatabase db = context.database.connection();
                  const bool salesperson = context.caller->isSalesperson();
                  writeKept(
                      reply, db, context.account,
                      QStringLiteral("BakiyelerVer2 %1 %2").arg(context.account).arg(salesperson),
                      [&] {
                          return orderLines(db,
                                            QStringLiteral("WHERE o.carino = ? AND %1 > 0 "
                                                           "ORDER BY o.tarih DESC, l.id")
                                                .arg(kOpen),
                                            {context.account}, salesperson);
                      });
              });

    // Deleting a balance closes what is still open of the line.
    table.add("BakiyeDuzenle", Rule::anyUser().session(0).object(ObjectKind::OrderLine, 2),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  changeBalance(args, reply, context, true, QStringLiteral("BakiyeDuzenle"),
                                [](QSqlDatabase& db, const OrderLineState& line) {
                                    // With open 0, the kapatilan column takes all of ordered less
                                    // delivered. The record keeps the old open quantity, 0 as the
                                    // new one, and the price and first rate unchanged.
                                    setOpen(db, line, 0);
                                    return BalanceChange{QStringLiteral("sil"),
                                                         0,
                                                         line.open(),
                                                         0,
                                                         line.price,
                                                         line.price,
                                                         line.rate1,
                                                         line.rate1};
                                });
              });

    // A new balance: at least 0, at most what was ordered less what was delivered.
    table.add("BakiyeDegistir", Rule::anyUser().session(0).object(ObjectKind::OrderLine, 2),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  const QString method = QStringLiteral("BakiyeDegistir");
                  changeBalance(args, reply, context, true, method,
                                [&](QSqlDatabase& db, const OrderLineState& line) {
                                    // Argument 5 is the new open quantity.
                                    const double wanted = args.number(5);
                                    // The upper bound ignores what is closed, so a balance can be
                                    // raised again up to ordered less delivered. For example,
                                    // ordered 10 and delivered 3 allow 0 to 7, and 7 sets
                                    // kapatilan to 0.
                                    const double most = line.ordered - line.delivered;
                                    // The negated test also refuses a NaN quantity.
                                    if (!(wanted >= 0 && wanted <= most))
                                        throw CallError(
                                            400, QStringLiteral("%1: yeni bakiye 0 ile %2 arasında "
                                                                "olmalı (%3)")
                                                     .arg(method)
                                                     .arg(most)
                                                     .arg(wanted));
                                    setOpen(db, line, wanted);
                                    return BalanceChange{QStringLiteral("degistir"),
                                                         0,
                                                         line.open(),
                                                         wanted,
                                                         line.price,
                                                         line.price,
                                                         line.rate1,
                                                         line.rate1};
                                });
              });

    // A new price and first rate; the line's amounts follow, its first price is kept.
    table.add(
        "BakiyeFiyatDegistir", Rule::type2().session(0).object(ObjectKind::OrderLine, 2),
        [](const Arguments& args, JsonWriter& reply, CallContext& context) {
            // Arguments 7 and 8 are the new price and first discount rate. They are checked before
            // changeBalance, so bad input never opens a transaction. This method passes checkItem
            // false, so argument 1 is not compared with the line's item.
            const QString method = QStringLiteral("BakiyeFiyatDegistir");
            const double price = args.number(7), rate = args.number(8);
            if (!(price >= 0 && price <= kHighestPrice))
                throw CallError(400,
                                QStringLiteral("%1: fiyat geçersiz (%2)").arg(method).arg(price));
            if (!(rate >= 0 && rate <= 100))
                throw CallError(
                    400, QStringLiteral("%1: indirim oranı geçersiz (%2)").arg(method).arg(rate));
            changeBalance(
                args, reply, context, false, method,
                [&](QSqlDatabase& db, const OrderLineState& line) {
                    // SQL evaluates each right-hand side with the row's old values. ilk_fiyat
                    // therefore takes the price from before the first repricing and keeps it on
                    // later ones. The open quantity is left as it was.
                    Query(db, QStringLiteral("UPDATE siparis_satirlari SET ilk_fiyat = "
                                             "COALESCE(ilk_fiyat, fiyat), fiyat = ?, ind1 = ? "
                                             "WHERE id = ?"))
                        .bind(price)
                        .bind(rate)
                        .bind(line.id)
                        .exec();
                    return BalanceChange{QStringLiteral("fiyat"),
                                         0,
                                         line.open(),
                                         line.open(),
                                         line.price,
                                         price,
                                         line.rate1,
                                         rate};
                });
        });
}

}  // namespace zerda::appserver
