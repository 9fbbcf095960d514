// The basket: one line per account and item, kept on the server; amounts are worked out here.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include "appserver/audit.h"
#include "appserver/methods.h"
#include "appserver/metrics.h"
#include "appserver/sqltable.h"
#include "protocol/decimal.h"
#include "protocol/pricing.h"
#include "protocol/records.h"
#include "protocol/tdate.h"

namespace zerda::appserver {

namespace {

// With the largest quantity and the highest price every amount of a line stays a finite number
// well inside a double's exact range.
constexpr double kEnCokMiktar = 100000;

// Now as a day number, as the dates are stored, and the time of day as the lines show it; read
// here rather than by the database, whose clock and time zone may be another machine's.
TDate nowAsDayNumber() {
    return dayNumberFromDateTime(QDateTime::currentDateTime());
}

QString timeOfDay() {
    // "HH" is the 24-hour hour, so a quarter past two in the afternoon is stored as "14:15";
    // seconds are left out.
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

double checkedQuantity(double quantity, const QString& method) {
    // The test is negated so that NaN is refused too, since every comparison with NaN is false: 0,
    // -2 and NaN answer 400, 100000 passes and 100000.5 does not.
    if (!(quantity > 0) || quantity > kEnCokMiktar)
        throw CallError(400, QStringLiteral("%1: miktar geçersiz (%2)").arg(method).arg(quantity));
    return quantity;
}

DiscountRates checkedRates(const Arguments& args, std::initializer_list<int> indexes,
                           const QString& method) {
    DiscountRates rates;
    for (int i : indexes) {
        const double r = args.number(i);
        // Each rate must lie in -100..100, negatives included, and the negated form refuses NaN.
        // Rates are appended in the order of the indexes, so {8, 11, 12, 13} puts argument 8 in
        // rates[0] and argument 13 in rates[3].
        if (!(r >= -100 && r <= 100))
            throw CallError(400,
                            QStringLiteral("%1: indirim oranı geçersiz (%2)").arg(method).arg(r));
        rates << r;
    }
    return rates;
}

// The price and rates of a line: a salesperson's own, a dealer always gets the account's.
struct LinePrice {
    // The unit price before discounts, written to sepet.fiyat.
    double price = 0;
    DiscountRates rates;
    bool free = false;  // a net price of 0 or below, which only a type-2 salesperson may give
};

// A salesperson's price stands when its net is above 0; giving a line away (a net of 0 or below)
// is repricing, which only a salesperson of type 2 may do, and which the audit trail records.
LinePrice linePrice(QSqlDatabase db, const CallContext& context, int stokno, double price,
                    const DiscountRates& rates, const QString& method) {
    // A salesperson's own price and rates are kept as sent, once they pass the range checks.
    if (context.caller->isSalesperson()) {
        if (!(price >= 0 && price <= kHighestPrice))
            throw CallError(400, QStringLiteral("%1: fiyat geçersiz (%2)").arg(method).arg(price));
        // The line counts as free when its net price is 0, below 0 or NaN, because of the negated
        // test.
        const bool free = !(netPrice(price, rates) > 0);
        // Only a salesperson whose customerType is 2 may add a free line. Others get 403 before
        // any insert or update runs, so nothing is written.
        if (free && context.caller->customerType != 2)
            throw CallError(403, QStringLiteral("%1: bu işlem için yetkiniz yok (net fiyatı 0 ya "
                                                "da altında olan satırı yalnızca fiyat değiştirme "
                                                "yetkisi olan satıcı ekleyebilir)")
                                     .arg(method));
        // free tells the caller whether the line must go to the audit trail.
        return {price, rates, free};
    }
    // For anyone but a salesperson, the price and rates in the call are ignored. The line takes
    // the item's campaign price when kampanyali is 1, else its list price, together with the
    // account's own rates.
    const QVariant listed =
        scalar(db,
               QStringLiteral("SELECT CASE WHEN kampanyali = 1 THEN kampfiyat ELSE listefiyat END "
                              "FROM stoklar WHERE stokno = ?"),
               {stokno});
    return {listed.toDouble(), accountRates(db, context.account)};
}

void auditFreeLine(CallContext& context, const QString& method, int stokno, const LinePrice& p) {
    // Lines with a net price above 0 leave no audit entry.
    if (!p.free)
        return;
    // The entry has the kind "fiyat", the caller's name and address, and a text such as
    // "SepetEkle2: cari 12, stok 345, fiyat 0, indirim ...".
    audit(context.database, {QStringLiteral("fiyat"), context.caller->name, context.clientAddress,
                             QStringLiteral("%1: cari %2, stok %3, fiyat %4, indirim %5")
                                 .arg(method)
                                 .arg(context.account)
                                 .arg(stokno)
                                 .arg(p.price)
                                 .arg(discountText(p.rates))});
}

// Sets a line's quantity (or adds to it), price and rates.
void updateLine(QSqlDatabase db, int sirano, double quantity, bool addToQuantity,
                const LinePrice& p) {
    // With addToQuantity the SET becomes miktar = miktar + ?, so a line of 3 given 2 ends at 5;
    // without it the line becomes 2. p.rates must hold four rates. kdv, sec, tarih, saat, verenid
    // and kampanyali keep the values the line was inserted with.
    Query(db, QStringLiteral("UPDATE sepet SET miktar = %1?, fiyat = ?, ind1 = ?, ind2 = ?, "
                             "ind3 = ?, ind4 = ? WHERE sirano = ?")
                  .arg(addToQuantity ? QStringLiteral("miktar + ") : QString()))
        .bind(quantity)
        .bind(p.price)
        .bind(p.rates[0])
        .bind(p.rates[1])
        .bind(p.rates[2])
        .bind(p.rates[3])
        .bind(sirano)
        .exec();
}

// The choices of an order, each one that the server offers; the company must be of the type.
struct OrderChoices {
    int teslim = 0;
    int kargo = 0;
    // The id of a kargo_firmalari row whose kargocinsi must equal kargo; teslim and kargo are ids
    // in teslim_sekilleri and kargo_cinsleri.
    int firma = 0;
};

OrderChoices checkedOrderChoices(QSqlDatabase db, const Arguments& args) {
    // Read from arguments 2, 3 and 6 of SiparisKaydet.
    const OrderChoices c{args.integer(2), args.integer(3), args.integer(6)};
    // A lookup that finds no row gives an invalid QVariant, and the call is refused with 400
    // naming the bad choice.
    auto require = [&](const QString& sql, const QVariantList& values, const QString& what) {
        if (!scalar(db, sql, values).isValid())
            throw CallError(400, QStringLiteral("SiparisKaydet: %1").arg(what));
    };
    require(QStringLiteral("SELECT 1 FROM teslim_sekilleri WHERE id = ?"), {c.teslim},
            QStringLiteral("teslim durumu geçersiz (%1)").arg(c.teslim));
    require(QStringLiteral("SELECT 1 FROM kargo_cinsleri WHERE id = ?"), {c.kargo},
            QStringLiteral("kargo türü geçersiz (%1)").arg(c.kargo));
    // The company is checked together with the cargo type, so a company that exists but belongs to
    // another cargo type is refused.
    require(QStringLiteral("SELECT 1 FROM kargo_firmalari WHERE id = ? AND kargocinsi = ?"),
            {c.firma, c.kargo},
            QStringLiteral("kargo firması bu kargo türünde yok (%1)").arg(c.firma));
    return c;
}

DataTable basketTable(QSqlDatabase db, int carino) {
    // The inner joins leave out a line whose item or account row is missing. The left join keeps a
    // line whose giver is not in kullanicilar, with VEREN empty. The 0.0 and '' literals hold the
    // places of TUTAR, INDIRIMYAZI, INDIRIMTUTAR, NETBIRIMFIYAT, VERGITUTARI and NETTUTAR, which
    // are worked out below. b.tarih is read twice, for VERILISTARIHI and for TARIH.
    Query q(db, QStringLiteral(
                    "SELECT b.sirano, b.sec, b.stokno, s.barkod, s.adi, s.finishkod, s.oemno, "
                    "s.marka, s.model, b.miktar, b.fiyat, 0.0, '', b.ind1, b.ind2, b.ind3, "
                    "b.ind4, 0.0, 0.0, b.kdv, 0.0, 0.0, b.tarih, COALESCE(k.adi, ''), s.durum, "
                    "s.kalan, b.carino, c.carikod, c.cariadi, s.stokno, s.ureticikodu, s.oem1, "
                    "s.oem2, s.oem3, s.oem4, s.digeradi, s.dpkod, s.pkod, s.anagrup, s.ozelkod, "
                    "b.saat, b.tarih, b.verenid, b.kampanyali "
                    "FROM sepet b JOIN stoklar s ON s.stokno = b.stokno "
                    "JOIN cariler c ON c.carino = b.carino "
                    "LEFT JOIN kullanicilar k ON k.sirano = b.verenid "
                    "WHERE b.carino = ? ORDER BY b.sirano"));
    q.bind(carino).exec();
    // The 44 specs follow the 44 selected columns in the same order, so a column added to one must
    // be added at the same place in the other.
    DataTable lines = readTable(q, {{"SIRANO", DbxType::Int32},
                                    {"SEC", DbxType::Int32},
                                    {"STOKNO", DbxType::Int32},
                                    {"BARKOD", DbxType::WideString},
                                    {"STOKADI", DbxType::WideString},
                                    {"FINISHKOD", DbxType::WideString},
                                    {"OEMNO", DbxType::WideString},
                                    {"MARKA", DbxType::WideString},
                                    {"MODEL", DbxType::WideString},
                                    {"MIKTAR", DbxType::Double},
                                    {"BIRIMFIYAT", DbxType::Double},
                                    {"TUTAR", DbxType::Double},
                                    {"INDIRIMYAZI", DbxType::WideString},
                                    {"INDIRIMORANI1", DbxType::Double},
                                    {"INDIRIMORANI2", DbxType::Double},
                                    {"INDIRIMORANI3", DbxType::Double},
                                    {"INDIRIMORANI4", DbxType::Double},
                                    {"INDIRIMTUTAR", DbxType::Double},
                                    {"NETBIRIMFIYAT", DbxType::Double},
                                    {"KDV", DbxType::Double},
                                    {"VERGITUTARI", DbxType::Double},
                                    {"NETTUTAR", DbxType::Double},
                                    {"VERILISTARIHI", DbxType::Date},
                                    {"VEREN", DbxType::WideString},
                                    {"DURUM", DbxType::Int32},
                                    {"KALAN", DbxType::Double},
                                    {"CARINO", DbxType::Int32},
                                    {"CARIKOD", DbxType::WideString},
                                    {"CARIADI", DbxType::WideString},
                                    {"STOK_STOKNO", DbxType::Int32},
                                    {"URETICIKODU", DbxType::WideString},
                                    {"OEM1", DbxType::WideString},
                                    {"OEM2", DbxType::WideString},
                                    {"OEM3", DbxType::WideString},
                                    {"OEM4", DbxType::WideString},
                                    {"DIGERADI", DbxType::WideString},
                                    {"DPKOD", DbxType::WideString},
                                    {"PKOD", DbxType::WideString},
                                    {"ANAGRUP", DbxType::WideString},
                                    {"OZELKOD", DbxType::WideString},
                                    {"SAAT", DbxType::WideString},
                                    {"TARIH", DbxType::Date},
                                    {"VERENIDNO", DbxType::Int32},
                                    {"K", DbxType::Int32}});
    auto column = [&](const char16_t* name) -> Column& {
        return lines.column(lines.indexOf(name));
    };
    // The amounts are not stored. Each row's amounts are computed by lineAmounts from its stored
    // quantity, unit price, VAT and four rates, so they follow whatever the line holds now.
    for (qsizetype row = 0; row < lines.rowCount(); ++row) {
        DiscountRates rates;
        for (const char16_t* name :
             {u"INDIRIMORANI1", u"INDIRIMORANI2", u"INDIRIMORANI3", u"INDIRIMORANI4"})
            rates << column(name).realAt(row);
        const LineAmounts a =
            lineAmounts(column(u"MIKTAR").realAt(row), column(u"BIRIMFIYAT").realAt(row),
                        column(u"KDV").realAt(row), rates);
        column(u"TUTAR").setReal(row, a.tutar);
        column(u"INDIRIMYAZI").setText(row, discountText(rates));
        column(u"INDIRIMTUTAR").setReal(row, a.indirim);
        column(u"NETBIRIMFIYAT").setReal(row, a.netBirim);
        column(u"VERGITUTARI").setReal(row, a.vergi);
        column(u"NETTUTAR").setReal(row, a.net);
    }
    return lines;
}

}  // namespace

void addBasketMethods(MethodTable& table) {
    table.add("SepetVer2", Rule::anyUser().account(0),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  // Only the lines of the call's account, in sirano order.
                  basketTable(context.database.connection(), context.account).writeJson(reply);
              });

    // A second line for an item already in the basket adds to the first one's quantity.
    table.add(
        "SepetEkle2", Rule::anyUser().session(0).account(1),
        [](const Arguments& args, JsonWriter& reply, CallContext& context) {
            const QString method = QStringLiteral("SepetEkle2");
            int result = 0;
            LinePrice p;
            // The item lookup, the checks and the write run in one transaction, so a refused call
            // leaves the basket as it was.
            context.database.transaction([&](QSqlDatabase& db) {
                const int stokno = args.integer(2);
                Query item(db,
                           QStringLiteral("SELECT kdv, kampanyali FROM stoklar WHERE stokno = ?"));
                item.bind(stokno).exec();
                // An unknown item refuses the call before anything is written.
                if (!item.next())
                    throw CallError(
                        400, QStringLiteral("%1: stok bulunamadı (%2)").arg(method).arg(stokno));
                // VAT and the campaign flag are copied onto the line only when it is first
                // inserted; adding to an existing line through updateLine leaves them as they
                // were.
                const double vat = item.value(0).toDouble();
                const int campaign = item.value(1).toInt();
                // The quantity is argument 5, the price argument 7, and the rates arguments 8, 11,
                // 12 and 13.
                const double quantity = checkedQuantity(args.number(5), method);
                p = linePrice(db, context, stokno, args.number(7),
                              checkedRates(args, {8, 11, 12, 13}, method), method);
                // A line for the same account and item is reused. A second add adds to its
                // quantity and replaces its price and rates, so 3 at 10 plus 2 at 12 becomes 5 at
                // 12.
                const QVariant existing = scalar(
                    db, QStringLiteral("SELECT sirano FROM sepet WHERE carino = ? AND stokno = ?"),
                    {context.account, stokno});
                if (existing.isValid()) {
                    updateLine(db, existing.toInt(), quantity, true, p);
                } else {
                    // A new line starts ticked (sec = 1), carries the caller as verenid, and is
                    // dated and timed by this server's clock.
                    Query(db, QStringLiteral(
                                  "INSERT INTO sepet (carino, stokno, miktar, fiyat, kdv, ind1, "
                                  "ind2, ind3, ind4, sec, verenid, kampanyali, tarih, saat) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"))
                        .bind(context.account)
                        .bind(stokno)
                        .bind(quantity)
                        .bind(p.price)
                        .bind(vat)
                        .bind(p.rates[0])
                        .bind(p.rates[1])
                        .bind(p.rates[2])
                        .bind(p.rates[3])
                        .bind(context.caller->sirano)
                        .bind(campaign)
                        .bind(nowAsDayNumber())
                        .bind(timeOfDay())
                        .exec();
                }
                // Reached only when the body ran to its end without throwing.
                result = 1;
            });
            // This runs outside the transaction, so args.integer(2) gives the stokno again because
            // the lambda's variable is out of scope. p holds what linePrice set, and nothing is
            // recorded unless it is free.
            auditFreeLine(context, method, args.integer(2), p);
            reply.integer(result);
        });

    table.add("SepetSatirSil", Rule::anyUser().session(0).object(ObjectKind::BasketLine, 1),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  int removed = 0;
                  context.database.transaction([&](QSqlDatabase& db) {
                      Query q(db,
                              QStringLiteral("DELETE FROM sepet WHERE sirano = ? AND carino = ?"));
                      // The account condition means a line of another account deletes nothing.
                      q.bind(args.integer(1)).bind(context.account).exec();
                      removed = q.raw().numRowsAffected();
                  });
                  // The reply is 1 when a row was removed, else 0, so removing the same line twice
                  // answers 1 and then 0.
                  reply.integer(removed > 0 ? 1 : 0);
              });

    table.add("SepetHepsiniSil", Rule::anyUser().session(0),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  context.database.transaction([&](QSqlDatabase& db) {
                      // Removes ticked and unticked lines alike. The reply is 1 even when the
                      // basket was already empty.
                      Query(db, QStringLiteral("DELETE FROM sepet WHERE carino = ?"))
                          .bind(context.account)
                          .exec();
                  });
                  reply.integer(1);
              });

    // The tick of a line, kept with it; only a line of an account the caller may act for.
    table.add(
        "SepetSecimGuncelle", Rule::anyUser().object(ObjectKind::BasketLine, 0),
        [](const Arguments& args, JsonWriter&, CallContext& context) {
            const int secim = args.integer(1);
            // Only 0 and 1 are stored, since SiparisKaydet picks the lines with sec = 1.
            if (secim != 0 && secim != 1)
                throw CallError(
                    400,
                    QStringLiteral("SepetSecimGuncelle: seçim 0 ya da 1 olmalı (%1)").arg(secim));
            context.database.transaction([&](QSqlDatabase& db) {
                // Matches on sirano alone, with no carino condition; nothing is written to the
                // reply.
                Query(db, QStringLiteral("UPDATE sepet SET sec = ? WHERE sirano = ?"))
                    .bind(secim)
                    .bind(args.integer(0))
                    .exec();
            });
        });

    // A warning when debts fell due before today and the payments have not covered them.
    table.add(
        "CariVadeGunGecmismiBul", Rule::anyUser().account(0),
        [](const Arguments&, JsonWriter& reply, CallContext& context) {
            QSqlDatabase db = context.database.connection();
            // The first column is debts due before today minus every credit, whatever its date.
            // For example, debts of 500 due yesterday and 300 due next week, with 200 paid, give
            // 300 overdue. The second column is the earliest due date among the past-due debts.
            Query q(db,
                    QStringLiteral(
                        "SELECT COALESCE(SUM(CASE WHEN vade < ? THEN borc ELSE 0 END), 0) - "
                        "COALESCE(SUM(alacak), 0), MIN(CASE WHEN vade < ? AND borc > 0 THEN vade "
                        "END) FROM cari_hareketler WHERE carino = ?"));
            // The same day number fills both date placeholders.
            const TDate now = nowAsDayNumber();
            q.bind(now).bind(now).bind(context.account).exec();
            QString warning;
            if (q.next()) {
                // Rounded to cents before the comparison with 0.
                const double overdue = roundToCents(q.value(0).toDouble());
                if (overdue > 0) {
                    // Day numbers count from 30 December 1899, so day 1 is 31 December 1899 and
                    // day 2 is 1 January 1900. Any fraction of a day is cut off by the conversion
                    // to qint64.
                    const QDate oldest = QDate(1899, 12, 30).addDays(qint64(q.value(1).toDouble()));
                    // The Turkish locale writes 1234.5 as "1.234,50".
                    warning = QStringLiteral("Vadesi geçmiş borcunuz var: %1 TL (en eski vade %2)")
                                  .arg(QLocale(QLocale::Turkish).toString(overdue, 'f', 2),
                                       oldest.toString(QStringLiteral("dd.MM.yyyy")));
                }
            }
            // An empty string when nothing is overdue, including an account with no movements,
            // where both sums fall back to 0.
            reply.string(warning);
        });

    // The choices of an order: delivery options, cargo types, the companies of a cargo type.
    table.add("TeslimVer", Rule::anyUser(),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  // The whole table in id order, read without a transaction.
                  selectTable(context.database.connection(),
                              QStringLiteral("SELECT id, adi FROM teslim_sekilleri ORDER BY id"),
                              {}, {{"ID", DbxType::Int32}, {"ADI", DbxType::AnsiString}})
                      .writeJson(reply);
              });
    table.add("KargoVer", Rule::anyUser(),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  selectTable(context.database.connection(),
                              QStringLiteral("SELECT id, adi FROM kargo_cinsleri ORDER BY id"), {},
                              {{"ID", DbxType::Int32}, {"ADI", DbxType::AnsiString}})
                      .writeJson(reply);
              });
    table.add("KargolarVer", Rule::anyUser(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  // Lists the companies of the cargo type given in argument 0 and names their id
                  // column SIRANO.
                  selectTable(context.database.connection(),
                              QStringLiteral("SELECT id, adi, uyari FROM kargo_firmalari "
                                             "WHERE kargocinsi = ? ORDER BY id"),
                              {args.integer(0)},
                              {{"SIRANO", DbxType::Int32},
                               {"ADI", DbxType::WideString},
                               {"UYARI", DbxType::WideString}})
                      .writeJson(reply);
              });

    // Forms an order from the ticked lines of the session account's basket and removes them; the
    // unticked lines stay. One transaction that takes the write lock first, so two sends of the
    // same basket make one order: the second finds no ticked line and answers false.
    table.add(
        "SiparisKaydet", Rule::anyUser().session(0).account(1),
        [](const Arguments& args, JsonWriter& reply, CallContext& context) {
            bool saved = false;
            context.database.transaction([&](QSqlDatabase& db) {
                const int account = context.account;
                const int giver = context.caller->sirano;
                // Argument 5 must be the session user's own number; otherwise the call gets 403
                // before anything is written.
                if (args.integer(5) != giver)
                    throw CallError(403, QStringLiteral("SiparisKaydet: siparişi veren kullanıcı "
                                                        "oturumun kullanıcısı değil"));
                // Invalid choices refuse the whole call with 400 before any row is written.
                const OrderChoices choices = checkedOrderChoices(db, args);
                // With no ticked line the body returns and saved stays false, so nothing is
                // inserted; this is how a repeated send answers false.
                if (!scalar(db, QStringLiteral("SELECT 1 FROM sepet WHERE carino = ? AND sec = 1"),
                            {account})
                         .isValid())
                    return;
                // Each new order starts with durum 0, and RETURNING hands back the number the
                // database gave it.
                Query order(
                    db, QStringLiteral("INSERT INTO siparisler (carino, tarih, saat, teslimid, "
                                       "kargoid, kargofirmaid, aciklama, verenid, durum) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0) RETURNING siparisno"));
                order.bind(account)
                    .bind(nowAsDayNumber())
                    .bind(timeOfDay())
                    .bind(choices.teslim)
                    .bind(choices.kargo)
                    .bind(choices.firma)
                    .bind(args.text(4))
                    .bind(giver);
                // The new order's number, bound into each copied line.
                const qint64 siparisno = order.execReturning().toLongLong();
                // Copies each ticked line with its stored price, VAT and rates, in sirano order.
                // The amounts are not copied, since they are always worked out from these values.
                Query(db,
                      QStringLiteral("INSERT INTO siparis_satirlari (siparisno, stokno, miktar, "
                                     "fiyat, kdv, ind1, ind2, ind3, ind4) "
                                     "SELECT ?, stokno, miktar, fiyat, kdv, ind1, ind2, ind3, ind4 "
                                     "FROM sepet WHERE carino = ? AND sec = 1 ORDER BY sirano"))
                    .bind(siparisno)
                    .bind(account)
                    .exec();
                // Uses the same condition as the copy, inside the same transaction, so the lines
                // removed are the lines just copied.
                Query(db, QStringLiteral("DELETE FROM sepet WHERE carino = ? AND sec = 1"))
                    .bind(account)
                    .exec();
                saved = true;
            });
            // Counted after the transaction, and only when an order was made.
            if (saved)
                ++metrics().orders;
            reply.boolean(saved);
        });

    // Changes a line's quantity (and a salesperson's price and rates); 0 when the line is gone.
    table.add(
        "SepetGuncelle2", Rule::anyUser().session(0).account(1).object(ObjectKind::BasketLine, 10),
        [](const Arguments& args, JsonWriter& reply, CallContext& context) {
            const QString method = QStringLiteral("SepetGuncelle2");
            int result = 0;
            LinePrice p;
            int stokno = 0;
            context.database.transaction([&](QSqlDatabase& db) {
                // Argument 10 names the basket line.
                const int sirano = args.integer(10);
                // A line that does not belong to the session account, or is already removed, ends
                // the body early, and the reply is 0.
                const QVariant item = scalar(
                    db, QStringLiteral("SELECT stokno FROM sepet WHERE sirano = ? AND carino = ?"),
                    {sirano, context.account});
                if (!item.isValid())
                    return;
                stokno = item.toInt();
                // The new quantity replaces the line's quantity rather than adding to it.
                const double quantity = checkedQuantity(args.number(5), method);
                p = linePrice(db, context, stokno, args.number(7),
                              checkedRates(args, {8, 11, 12, 13}, method), method);
                updateLine(db, sirano, quantity, false, p);
                result = 1;
            });
            // Audited only when a line was actually updated.
            if (result == 1)
                auditFreeLine(context, method, stokno, p);
            reply.integer(result);
        });
}

}  // namespace zerda::appserver
