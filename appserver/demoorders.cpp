/*
 * Generates the demo's trade records: each dealer's opening balance, orders with their lines,
 * invoices for what was delivered, collections with card receipts, basket contents, and later
 * returns and bank transfers. Prices and discounts are read back from stoklar and cariler, so
 * items and accounts must already be stored. insertOrdersAndMovements numbers orders, movements,
 * invoices and collections from in-memory counters starting at 1, while insertStatementVariety
 * numbers from the tables' current maximums and returns the latest invoices, so it belongs after
 * the orders. Every random value comes from the passed Random in the order the calls draw it, so
 * the same seed gives the same rows only while that order stays unchanged.
 */
#include "appserver/demoorders.h"

#include <QDate>
#include <QVariant>
#include <cmath>

#include "appserver/database.h"
#include "appserver/sqltable.h"
#include "protocol/tdate.h"

namespace zerda::appserver::demo {

namespace {

// The price a new line charges and its VAT rate in percent, as read from one stock item.
struct ItemPrice {
    double price;
    double vat;
};

// Takes the campaign price when the item's kampanyali flag is 1 and the list price otherwise.
ItemPrice itemPrice(QSqlDatabase& db, int stokno) {
    Query q(db, QStringLiteral(
                    "SELECT CASE WHEN kampanyali = 1 THEN kampfiyat ELSE listefiyat END, kdv "
                    "FROM stoklar WHERE stokno = ?"));
    q.bind(stokno).exec();
    q.next();
    return {q.value(0).toDouble(), q.value(1).toDouble()};
}

// The account's four successive discount rates in percent, in column order ind1 to ind4; callers
// index them as d[0] to d[3].
QList<double> accountDiscounts(QSqlDatabase& db, int carino) {
    Query q(db, QStringLiteral("SELECT ind1, ind2, ind3, ind4 FROM cariler WHERE carino = ?"));
    q.bind(carino).exec();
    q.next();
    return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
            q.value(3).toDouble()};
}

// Applies the discounts one after another, each on the previous result and each passed through
// money(); for example 3 × 100 with rates 10, 5, 0, 0 gives 300, 270, 256.5, 256.5, 256.5.
double netLine(double quantity, double price, const QList<double>& d) {
    double v = quantity * price;
    for (double rate : d)
        v = money(v * (1 - rate / 100.0));
    return v;
}

// A movement of the account's statement; returns its number.
int addMovement(QSqlDatabase& db, int carino, const QDate& date, const QString& kind,
                const QString& number, const QString& note, double debit, double credit) {
    // The movement's date and due date get the same day, so it is due the day it is booked; the id
    // comes from the RETURNING clause.
    Query q(db, QStringLiteral("INSERT INTO cari_hareketler (carino, tarih, vade, belge_turu, "
                               "belgeno, aciklama, borc, alacak) VALUES (?,?,?,?,?,?,?,?) "
                               "RETURNING id"));
    q.bind(carino)
        .bind(dayNumberFromDate(date))
        .bind(dayNumberFromDate(date))
        .bind(kind)
        .bind(number)
        .bind(note)
        .bind(debit)
        .bind(credit);
    return q.execReturning().toInt();
}

// One above the query's single value; the callers' COALESCE makes an empty table start numbering
// at 1.
int nextNumber(QSqlDatabase& db, const QString& sql) {
    return scalar(db, sql).toInt() + 1;
}

// A bank transfer from the dealer (a collection) or to it (a payment, "Tediye").
int addTransfer(QSqlDatabase& db, int carino, const QDate& date, double amount, bool payment) {
    // Numbers the transfer after every collection already stored, including those written by
    // insertOrdersAndMovements.
    const int idno =
        nextNumber(db, QStringLiteral("SELECT COALESCE(MAX(idno), 0) FROM tahsilatlar"));
    // A payment goes to the debit side and a collection to the credit side; idno 42 gives the
    // document number THS0000042 or TDY0000042.
    const int movement = addMovement(
        db, carino, date, payment ? QStringLiteral("TEDİYE") : QStringLiteral("TAHSİLAT"),
        QStringLiteral("%1%2")
            .arg(payment ? QStringLiteral("TDY") : QStringLiteral("THS"))
            .arg(idno, 7, 10, QLatin1Char('0')),
        payment ? QStringLiteral("Alacak iadesi (HAVALE)") : QStringLiteral("HAVALE tahsilatı"),
        payment ? amount : 0.0, payment ? 0.0 : amount);
    // The collection row points at the movement just inserted through hareket_id.
    Query(db, QStringLiteral("INSERT INTO tahsilatlar (idno, carino, hareket_id, tarih, tur, "
                             "tutar, aciklama) VALUES (?,?,?,?,'HAVALE',?,?)"))
        .bind(idno)
        .bind(carino)
        .bind(movement)
        .bind(dayNumberFromDate(date))
        .bind(amount)
        .bind(payment ? QStringLiteral("Alacağınız hesabınıza iade edilmiştir.")
                      : QStringLiteral("Teşekkür ederiz."))
        .exec();
    return idno;
}

// A return of the first line of the account's latest invoice, with its own invoice.
void addReturn(QSqlDatabase& db, int carino) {
    // Newest invoice date first; among lines of that date the lowest line id wins, so the first
    // line of the chosen invoice is returned whole.
    Query last(db, QStringLiteral("SELECT f.tarih, l.stokno, l.miktar, l.fiyat, l.kdv, l.ind1, "
                                  "l.tutar FROM faturalar f JOIN fatura_satirlari l ON "
                                  "l.fatura_idno = f.idno WHERE f.carino = ? "
                                  "ORDER BY f.tarih DESC, l.id LIMIT 1"));
    last.bind(carino).exec();
    // An account with no invoices gets no return.
    if (!last.next())
        return;
    // The stored day number is read back as days from 1899-12-30; the return is dated five days
    // after the invoice but never after kToday.
    const QDate date =
        std::min(QDate(1899, 12, 30).addDays(qint64(last.value(0).toDouble()) + 5), kToday);
    const double quantity = last.value(2).toDouble(), price = last.value(3).toDouble(),
                 vat = last.value(4).toDouble(), net = last.value(6).toDouble();
    // VAT is taken on the line's discounted amount; net 256.5 at 20 percent gives tax 51.3 and
    // total 307.8.
    const double tax = money(net * vat / 100.0), total = money(net + tax);
    // Return invoices share the faturalar numbering with sales invoices, continuing after the
    // highest one.
    const int idno = nextNumber(db, QStringLiteral("SELECT COALESCE(MAX(idno), 0) FROM faturalar"));
    const QString number =
        QStringLiteral("IAD%1%2").arg(date.year()).arg(idno, 9, 10, QLatin1Char('0'));
    // The full total is credited, lowering the account's balance by what the original line cost
    // with VAT.
    const int movement = addMovement(db, carino, date, QStringLiteral("İADE"), number,
                                     QStringLiteral("İade faturası"), 0.0, total);
    // Subtotal is undiscounted quantity times price; the discount total is that minus the stored
    // net.
    Query(db, QStringLiteral("INSERT INTO faturalar (idno, carino, hareket_id, tarih, belgeno, "
                             "ara_toplam, iskonto_toplam, kdv_toplam, genel_toplam) "
                             "VALUES (?,?,?,?,?,?,?,?,?)"))
        .bind(idno)
        .bind(carino)
        .bind(movement)
        .bind(dayNumberFromDate(date))
        .bind(number)
        .bind(money(quantity * price))
        .bind(money(quantity * price - net))
        .bind(tax)
        .bind(total)
        .exec();
    // The line copies the original's item, quantity, price, VAT, first discount rate and net
    // amount.
    Query(db, QStringLiteral("INSERT INTO fatura_satirlari (fatura_idno, stokno, miktar, fiyat, "
                             "kdv, ind1, tutar) VALUES (?,?,?,?,?,?,?)"))
        .bind(idno)
        .bind(last.value(1))
        .bind(quantity)
        .bind(price)
        .bind(vat)
        .bind(last.value(5))
        .bind(net)
        .exec();
}

}  // namespace

// Statements of every kind: a third of the dealers returned goods; some have settled their
// account, some paid ahead into credit, and of those some had part of it paid back.
void insertStatementVariety(QSqlDatabase& db, int accounts) {
    for (int carino = 1; carino <= accounts; ++carino) {
        // Accounts 2, 5, 8, 11 and so on get a return.
        if (carino % 3 == 2)
            addReturn(db, carino);
        // The last digit of the account number picks its standing: 3 settles, 4 pays ahead into
        // credit, 7 pays ahead and gets half of it back; all others keep their balance.
        const int standing = carino % 10;
        if (standing != 3 && standing != 4 && standing != 7)
            continue;
        // Debit minus credit over all of the account's movements, including a return added just
        // above.
        const double debt =
            money(scalar(db,
                         QStringLiteral("SELECT COALESCE(SUM(borc) - SUM(alacak), 0) FROM "
                                        "cari_hareketler WHERE carino = ?"),
                         {carino})
                      .toDouble());
        // Integer arithmetic binds as 500 + ((carino * 137) % 4500); account 7 gives 500 + 959 =
        // 1459, account 4 gives 500 + 548 = 1048.
        const double ahead = standing == 3 ? 0.0 : 500.0 + carino * 137 % 4500;
        // Collecting debt plus ahead leaves the account exactly ahead in credit; an account
        // already in credit by more than that collects nothing.
        if (debt + ahead > 0)
            addTransfer(db, carino, kToday.addDays(-2), money(debt + ahead), false);
        // For account 7 with a debt of 2000 the collection is 3459 and this payment 729.5, leaving
        // 729.5 in credit.
        if (standing == 7)
            addTransfer(db, carino, kToday.addDays(-1), money(ahead / 2), true);
    }
}

void insertBaskets(QSqlDatabase& db, Random& r, int accounts, int items) {
    // Prepared once and rebound for every basket line.
    Query q(db, QStringLiteral("INSERT INTO sepet (carino, stokno, miktar, fiyat, kdv, ind1, ind2, "
                               "ind3, ind4, sec, verenid, "
                               "kampanyali, tarih, saat) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int carino = 1; carino <= accounts; ++carino) {
        // Accounts 1 and 2 always have between 3 and 6 lines; the others have a basket only about
        // 30 percent of the time.
        const int lines = carino <= 2 ? r.between(3, 6) : (r.chance(0.3) ? r.between(1, 8) : 0);
        const QList<double> d = accountDiscounts(db, carino);
        for (int i = 0; i < lines; ++i) {
            const int stokno = r.between(1, items);
            const ItemPrice p = itemPrice(db, stokno);
            // Binds must follow the placeholder order, and the random draws inside them run in
            // chain order, so reordering them changes the data a seed produces.
            q.bind(carino)
                .bind(stokno)
                .bind(double(r.between(1, 10)))
                .bind(p.price)
                .bind(p.vat)
                .bind(d[0])
                .bind(d[1])
                .bind(d[2])
                .bind(d[3])
                .bind(r.chance(0.5) ? 1 : 0)
                .bind(carino <= 2 ? carino : carino + 2)
                .bind(0)
                .bind(dayNumberFromDate(kToday.addDays(-r.between(0, 10))))
                .bind(QStringLiteral("%1:%2")
                          .arg(r.between(8, 18), 2, 10, QLatin1Char('0'))
                          .arg(r.between(0, 59), 2, 10, QLatin1Char('0')))
                .exec();
        }
    }
}

OrdersResult insertOrdersAndMovements(QSqlDatabase& db, Random& r, int accounts, int items) {
    // Seven statements prepared once and rebound row by row; the movement insert takes an explicit
    // id so invoices and collections can point to it before it is read back.
    Query order(db, QStringLiteral("INSERT INTO siparisler (siparisno, carino, tarih, saat, "
                                   "teslimid, kargoid, kargofirmaid, "
                                   "aciklama, verenid, durum, bizim_mesaj, satici_notu) VALUES "
                                   "(?,?,?,?,?,?,?,?,?,?,?,?)"));
    Query line(db, QStringLiteral("INSERT INTO siparis_satirlari (siparisno, stokno, miktar, "
                                  "teslim_edilen, fiyat, kdv, ind1, ind2, "
                                  "ind3, ind4) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    Query movement(db, QStringLiteral("INSERT INTO cari_hareketler (id, carino, tarih, vade, "
                                      "belge_turu, belgeno, aciklama, borc, alacak) "
                                      "VALUES (?,?,?,?,?,?,?,?,?)"));
    Query invoice(db, QStringLiteral("INSERT INTO faturalar (idno, carino, hareket_id, tarih, "
                                     "belgeno, ara_toplam, iskonto_toplam, "
                                     "kdv_toplam, genel_toplam) VALUES (?,?,?,?,?,?,?,?,?)"));
    Query invoiceLine(
        db,
        QStringLiteral(
            "INSERT INTO fatura_satirlari (fatura_idno, stokno, miktar, fiyat, kdv, ind1, tutar) "
            "VALUES (?,?,?,?,?,?,?)"));
    Query collection(db, QStringLiteral("INSERT INTO tahsilatlar (idno, carino, hareket_id, tarih, "
                                        "tur, tutar, aciklama) VALUES (?,?,?,?,?,?,?)"));
    Query receipt(db, QStringLiteral("INSERT INTO sanalpos_makbuzlari (sirano, tahsilat_idno, "
                                     "kart, onay_kodu, zaman) VALUES (?,?,?,?,?)"));

    // The empty first note lets some orders carry no note.
    static const QStringList notes = {QStringLiteral(""),
                                      QStringLiteral("Acil gönderim rica olunur."),
                                      QStringLiteral("Öğleden önce teslim edilsin."),
                                      QStringLiteral("Faturayı siparişle birlikte gönderiniz.")};
    OrdersResult result;
    // Order numbers start at 1001 because siparisno is raised before each use.
    int siparisno = 1000, movementId = 1, invoiceNo = 1, collectionNo = 1;
    for (int carino = 1; carino <= accounts; ++carino) {
        const QList<double> d = accountDiscounts(db, carino);
        // The account's payment term in days, added to each invoice date to give its due date.
        const int dueDays = int(
            scalar(db, QStringLiteral("SELECT vade_gun FROM cariler WHERE carino = ?"), {carino})
                .toInt());
        // Each account opens with a carried-over debt of up to 25000 dated a year before kToday.
        const QDate opening = kToday.addDays(-365);
        const double openingBalance = money(r.real(0, 25000));
        movement.bind(movementId++)
            .bind(carino)
            .bind(dayNumberFromDate(opening))
            .bind(dayNumberFromDate(opening))
            .bind(QStringLiteral("DEVİR"))
            .bind(QStringLiteral("DVR-%1").arg(kToday.year() - 1))
            .bind(QStringLiteral("Devir bakiyesi"))
            .bind(openingBalance)
            .bind(0.0)
            .exec();
        ++result.movements;
        double debt = openingBalance;
        // Every dealer's latest six orders are one in each state, received to shipped, over the
        // last weeks; the older ones are shipped, a few lines of them only partly delivered.
        static const int latestStates[] = {0, 1, 2, 4, 3, 5};
        // Accounts 1 and 2 get 14 orders, the others 6 to 12, so every account has at least the
        // six latest ones.
        const int orders = carino <= 2 ? 14 : r.between(6, 12);
        for (int o = 0; o < orders; ++o) {
            const bool latest = o < 6;
            // The latest orders fall about three days apart going back from kToday; older ones
            // fall 20 to 360 days back.
            const QDate date =
                kToday.addDays(latest ? -(o * 3 + r.between(0, 2)) : -r.between(20, 360));
            // Order o of the latest six takes latestStates[o]; all older orders take state 5.
            const int status = latest ? latestStates[o] : 5;
            // The cargo firm id is 2 × cargoType or one less, so cargo type 3 uses firm 5 or 6.
            const int cargoType = r.between(1, 4);
            ++siparisno;
            order.bind(siparisno)
                .bind(carino)
                .bind(dayNumberFromDate(date))
                .bind(QStringLiteral("%1:%2")
                          .arg(r.between(8, 18), 2, 10, QLatin1Char('0'))
                          .arg(r.between(0, 59), 2, 10, QLatin1Char('0')))
                .bind(r.between(1, 4))
                .bind(cargoType)
                .bind(cargoType * 2 - r.between(0, 1))
                .bind(r.pick(notes))
                .bind(carino <= 2 ? carino : carino + 2)
                .bind(status)
                .bind(status >= 3 ? QStringLiteral("Siparişiniz hazırlanmıştır.")
                                  : QStringLiteral(""))
                .bind(r.chance(0.2) ? QStringLiteral("Müşteri arandı, teyit alındı.")
                                    : QStringLiteral(""))
                .exec();
            ++result.orders;
            const int lines = r.between(1, 12);
            double invoiceNet = 0, invoiceGross = 0, invoiceVat = 0;
            QList<std::tuple<int, double, double, double, double>> invoiced;
            for (int l = 0; l < lines; ++l) {
                const int stokno = r.between(1, items);
                const ItemPrice p = itemPrice(db, stokno);
                const double quantity = r.between(1, 20);
                // State 5 delivers everything 85 percent of the time and half rounded down
                // otherwise, state 4 delivers half rounded down, the rest nothing; a quantity of 7
                // gives 3, a quantity of 1 gives 0.
                const double delivered =
                    status == 5 ? (r.chance(0.85) ? quantity : std::floor(quantity / 2))
                                : (status == 4 ? std::floor(quantity / 2) : 0);
                line.bind(siparisno)
                    .bind(stokno)
                    .bind(quantity)
                    .bind(delivered)
                    .bind(p.price)
                    .bind(p.vat)
                    .bind(d[0])
                    .bind(d[1])
                    .bind(d[2])
                    .bind(d[3])
                    .exec();
                // Only delivered quantities are invoiced; the gross adds undiscounted amounts and
                // the VAT adds each line's rounded tax on its net.
                if (delivered > 0) {
                    const double net = netLine(delivered, p.price, d);
                    invoiceGross = money(invoiceGross + delivered * p.price);
                    invoiceNet = money(invoiceNet + net);
                    invoiceVat = money(invoiceVat + money(net * p.vat / 100.0));
                    invoiced.append({stokno, delivered, p.price, p.vat, net});
                }
            }
            // Orders in states 0 to 3, and any order whose lines all delivered 0, get no invoice
            // and no movement.
            if (invoiced.isEmpty())
                continue;
            // Invoiced up to three days after the order; the number is ZRD, the invoice year and
            // invoiceNo padded to nine digits.
            const QDate invoiceDate = date.addDays(r.between(0, 3));
            const double total = money(invoiceNet + invoiceVat);
            const QString number = QStringLiteral("ZRD%1%2")
                                       .arg(invoiceDate.year())
                                       .arg(invoiceNo, 9, 10, QLatin1Char('0'));
            // The invoice's movement debits the account with the total including VAT and is due
            // dueDays after the invoice date.
            movement.bind(movementId)
                .bind(carino)
                .bind(dayNumberFromDate(invoiceDate))
                .bind(dayNumberFromDate(invoiceDate.addDays(dueDays)))
                .bind(QStringLiteral("FATURA"))
                .bind(number)
                .bind(QStringLiteral("%1 nolu sipariş faturası").arg(siparisno))
                .bind(total)
                .bind(0.0)
                .exec();
            // hareket_id links the invoice to the movement id used just above, before movementId
            // advances.
            invoice.bind(invoiceNo)
                .bind(carino)
                .bind(movementId)
                .bind(dayNumberFromDate(invoiceDate))
                .bind(number)
                .bind(invoiceGross)
                .bind(money(invoiceGross - invoiceNet))
                .bind(invoiceVat)
                .bind(total)
                .exec();
            // The stored net reflects all four discounts though only the first rate is written to
            // the line.
            for (const auto& [stokno, quantity, price, vat, net] : invoiced)
                invoiceLine.bind(invoiceNo)
                    .bind(stokno)
                    .bind(quantity)
                    .bind(price)
                    .bind(vat)
                    .bind(d[0])
                    .bind(net)
                    .exec();
            // Invoice and movement counters advance only when an invoice was written, keeping both
            // sequences gapless.
            ++invoiceNo;
            ++movementId;
            ++result.movements;
            debt = money(debt + total);
        }
        // Collections over the year, paying most of what was owed.
        const int payments = r.between(1, 6);
        // Collections stop early once the running debt is 1 or less, so an account with a tiny
        // balance may get none.
        for (int p = 0; p < payments && debt > 1; ++p) {
            const QDate date = kToday.addDays(-r.between(1, 330));
            // Each collection takes 15 to 50 percent of what is still owed, so these payments
            // alone never clear the debt; dates are drawn independently of invoice dates.
            const double amount = money(std::min(debt, debt * r.real(0.15, 0.5)));
            static const QStringList kinds = {QStringLiteral("NAKİT"), QStringLiteral("HAVALE"),
                                              QStringLiteral("KREDİ KARTI"), QStringLiteral("ÇEK")};
            const QString kind = r.pick(kinds);
            movement.bind(movementId)
                .bind(carino)
                .bind(dayNumberFromDate(date))
                .bind(dayNumberFromDate(date))
                .bind(QStringLiteral("TAHSİLAT"))
                .bind(QStringLiteral("THS%1").arg(collectionNo, 7, 10, QLatin1Char('0')))
                .bind(QStringLiteral("%1 tahsilatı").arg(kind))
                .bind(0.0)
                .bind(amount)
                .exec();
            collection.bind(collectionNo)
                .bind(carino)
                .bind(movementId)
                .bind(dayNumberFromDate(date))
                .bind(kind)
                .bind(amount)
                .bind(QStringLiteral("Teşekkür ederiz."))
                .exec();
            // Collection 5, for example, gets receipt 100005, card ending 0185, approval code
            // 039595 and the time 10:08:05; the modulo on 28800 seconds keeps times within eight
            // hours after 10:00.
            if (kind == QStringLiteral("KREDİ KARTI")) {
                // A card payment has its receipt, its details drawn from its number.
                receipt.bind(100000 + collectionNo)
                    .bind(collectionNo)
                    .bind(QStringLiteral("4543 **** **** %1")
                              .arg(collectionNo * 37 % 10000, 4, 10, QLatin1Char('0')))
                    .bind(QStringLiteral("%1").arg(collectionNo * 7919 % 1000000, 6, 10,
                                                   QLatin1Char('0')))
                    .bind(QDateTime(date, QTime(10, 0).addSecs(collectionNo * 97 % 28800))
                              .toString(Qt::ISODate))
                    .exec();
            }
            // Collection number and movement id advance together, so each collection has its own
            // movement.
            ++collectionNo;
            ++movementId;
            ++result.movements;
            debt = money(debt - amount);
        }
    }
    // The movement count includes opening balances, invoices and collections, but not rows later
    // added by insertStatementVariety.
    return result;
}

}  // namespace zerda::appserver::demo
