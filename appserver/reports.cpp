// The salespeople's reports: three PDF documents drawn with cairo (an account's summary, the
// receivables of many accounts by due date, an account's purchases and sales) and the two tables
// of a date range (orders received, items sold).
#include "appserver/reports.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "appserver/callerror.h"
#include "appserver/database.h"
#include "appserver/orders.h"
#include "appserver/pdfdocument.h"
#include "appserver/reportwriter.h"
#include "appserver/sqltable.h"
#include "protocol/decimal.h"
#include "protocol/tdate.h"

namespace zerda::appserver {

namespace {

// The day number is turned into a date by dateFromDayNumber and shown as day.month.year.
QString dateText(double day) {
    return dateFromDayNumber(day).toString(QStringLiteral("dd.MM.yyyy"));
}

// The first day and the day after the last, as whole days.
std::pair<double, double> dayRange(double date1, double date2) {
    // The range is half-open, so queries use >= from and < to and the last day counts in full:
    // 45000.7 and 45003.2 give 45000 and 45004.
    return {std::floor(date1), std::floor(date2) + 1};
}

// Which accounts the caller's report covers: a type-1 salesperson its own, whatever it names;
// one of type 2 every account, or those of the salesperson (by user or salesperson name) it
// names.
std::pair<QString, QVariantList> accountScope(const Caller& caller, const QString& salesperson) {
    // The returned condition is pasted into a WHERE clause with %1, and its values must be bound
    // after the caller's own. A type-1 caller is held to its own salespersonNo, whatever name it
    // sends.
    if (caller.customerType == 1)
        return {QStringLiteral("c.saticino = ?"), {caller.salespersonNo}};
    const QString name = salesperson.trimmed();
    // An empty name or "." means every account: a condition that always holds, with no values.
    if (name.isEmpty() || name == QLatin1String("."))
        return {QStringLiteral("1 = 1"), {}};
    // The name is compared without case against both users and salespeople, so it is bound twice,
    // once for each placeholder.
    return {QStringLiteral("c.saticino IN (SELECT saticino FROM kullanicilar WHERE upper(adi) = "
                           "upper(?) UNION SELECT saticino FROM saticilar WHERE upper(adi) = "
                           "upper(?))"),
            {name, name}};
}

// ---------------------------------------------------------------------------------------------
// What the reports read

// Each account's movements up to the day, in the order of their due dates, by account.
QHash<int, std::vector<DueMovement>> movementsUpTo(QSqlDatabase db, const QString& scope,
                                                   QVariantList values, double day) {
    // The h.tarih placeholder comes before the scope's in the SQL, so its value is put first;
    // everything dated before the day after the given day counts.
    values.prepend(std::floor(day) + 1);
    // Rows come by account, then due date, then id, so each account's list is already in due
    // order; accounts with no movement up to the day get no entry.
    const DataTable rows = selectTable(
        db,
        QStringLiteral("SELECT h.carino, h.vade, h.borc, h.alacak FROM cari_hareketler h "
                       "JOIN cariler c ON c.carino = h.carino WHERE h.tarih < ? AND %1 "
                       "ORDER BY h.carino, h.vade, h.id")
            .arg(scope),
        values,
        {{"CARINO", DbxType::Int32},
         {"VADE", DbxType::Double},
         {"BORC", DbxType::Double},
         {"ALACAK", DbxType::Double}});
    QHash<int, std::vector<DueMovement>> byAccount;
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        byAccount[int(rows.column(0).integerAt(r))].push_back(
            {rows.column(1).realAt(r), rows.column(2).realAt(r), rows.column(3).realAt(r)});
    return byAccount;
}

struct Account {
    int carino = 0;
    QString code, name, salesperson;
};

QList<Account> accountsIn(QSqlDatabase db, const QString& scope, const QVariantList& values) {
    // The LEFT JOIN keeps accounts without a salesperson under an empty name. Ordering by
    // salesperson name, then code, puts each salesperson's accounts next to each other, which the
    // grouping in receivablesReport needs.
    const DataTable rows = selectTable(
        db,
        QStringLiteral("SELECT c.carino, c.carikod, c.cariadi, COALESCE(s.adi, '') FROM cariler c "
                       "LEFT JOIN saticilar s ON s.saticino = c.saticino WHERE %1 "
                       "ORDER BY COALESCE(s.adi, ''), c.carikod")
            .arg(scope),
        values,
        {{"CARINO", DbxType::Int32},
         {"CARIKOD", DbxType::WideString},
         {"CARIADI", DbxType::WideString},
         {"SATICI", DbxType::WideString}});
    QList<Account> accounts;
    accounts.reserve(rows.rowCount());
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        accounts.append({int(rows.column(0).integerAt(r)), rows.column(1).textAt(r).toString(),
                         rows.column(2).textAt(r).toString(), rows.column(3).textAt(r).toString()});
    return accounts;
}

// The cells follow the order of kAgingCaptions: balance, overdue, 0–30, 31–60 and later.
QStringList agingCells(const Aging& a) {
    return {moneyText(a.balance), moneyText(a.overdue), moneyText(a.within30),
            moneyText(a.within60), moneyText(a.later)};
}

// Each sum is rounded to cents after every addition, so totals match the rounded figures shown.
void addTo(Aging& total, const Aging& a) {
    total.balance = roundToCents(total.balance + a.balance);
    total.overdue = roundToCents(total.overdue + a.overdue);
    total.within30 = roundToCents(total.within30 + a.within30);
    total.within60 = roundToCents(total.within60 + a.within60);
    total.later = roundToCents(total.later + a.later);
}

const QStringList kAgingCaptions = {QStringLiteral("Bakiye"), QStringLiteral("Vadesi Geçen"),
                                    QStringLiteral("0-30 Gün"), QStringLiteral("31-60 Gün"),
                                    QStringLiteral("60 Gün Üstü")};

// ---------------------------------------------------------------------------------------------
// The reports

QByteArray receivablesReport(QSqlDatabase db, const Caller& caller, const QString& salesperson,
                             double day) {
    // The same scope and values feed both queries, so the account list and the movements cover the
    // same accounts.
    const auto [scope, values] = accountScope(caller, salesperson);
    const QList<Account> accounts = accountsIn(db, scope, values);
    const QHash<int, std::vector<DueMovement>> movements = movementsUpTo(db, scope, values, day);

    QList<TableColumn> columns = {{QStringLiteral("Cari Kod"), 64},
                                  {QStringLiteral("Cari Adı"), 119}};
    for (const QString& caption : kAgingCaptions)
        columns.append({caption, 68, true});
    QList<TableLine> lines;
    Aging group, total;
    QString current;
    int inGroup = 0;
    // Appends the subtotal of the salesperson being grouped and starts a new group. It does
    // nothing before the first shown account, and an empty salesperson name gets a fixed label.
    // The two text cells and the five aging cells line up with the columns.
    auto closeGroup = [&] {
        if (inGroup == 0)
            return;
        lines.append(
            {LineKind::Subtotal,
             QStringList{QStringLiteral("%1 Toplamı (%2 cari)")
                             .arg(current.isEmpty() ? QStringLiteral("Satıcısız") : current)
                             .arg(inGroup),
                         QString()} +
                 agingCells(group)});
        group = Aging();
        inGroup = 0;
    };
    int shown = 0;
    for (const Account& account : accounts) {
        // Accounts with no movements up to the day, and those whose balance comes to zero, are
        // left out and counted in no group.
        const auto it = movements.constFind(account.carino);
        if (it == movements.constEnd())
            continue;
        const Aging a = agingOf(*it, day);
        if (a.balance == 0)
            continue;
        // A group closes only when the salesperson changes. Accounts A1, A2 and B1 give A1, A2, a
        // subtotal of 2 accounts for A, B1, a subtotal of 1 for B, then a total of 3.
        if (account.salesperson != current)
            closeGroup();
        current = account.salesperson;
        ++inGroup;
        ++shown;
        lines.append({LineKind::Row, QStringList{account.code, account.name} + agingCells(a)});
        addTo(group, a);
        addTo(total, a);
    }
    closeGroup();
    // With no shown account there is no total line, and the table shows its empty text instead.
    if (shown > 0)
        lines.append({LineKind::Total,
                      QStringList{QStringLiteral("Genel Toplam (%1 cari)").arg(shown), QString()} +
                          agingCells(total)});
    // The header names the same salespeople accountScope chose: a type-1 caller's own name,
    // otherwise the trimmed name sent unless it is empty or ".".
    QString whose = QStringLiteral("Tüm satıcılar");
    if (caller.customerType == 1)
        whose = caller.name;
    else if (!salesperson.trimmed().isEmpty() && salesperson.trimmed() != QLatin1String("."))
        whose = salesperson.trimmed();
    ReportWriter report(
        QStringLiteral("CARİ TOPLU ALACAK VADELERİ"),
        {QStringLiteral("Tarih: %1").arg(dateText(day)), QStringLiteral("Satıcı: %1").arg(whose)});
    report.table(columns, lines, QStringLiteral("Bu tarihte bakiyesi olan cari yok."));
    return report.finish();
}

struct AccountDetails {
    QString code, name, address, phone, tax, salesperson;
    int dueDays = 0;
};

AccountDetails accountDetails(QSqlDatabase db, int carino) {
    Query q(db, QStringLiteral("SELECT c.carikod, c.cariadi, c.adres1, c.adres2, c.ilce, c.sehir, "
                               "c.tel1, c.gsm, c.vergidairesi, c.vergino, COALESCE(s.adi, ''), "
                               "c.vade_gun FROM cariler c LEFT JOIN saticilar s "
                               "ON s.saticino = c.saticino WHERE c.carino = ?"));
    q.bind(carino).exec();
    // An unknown account raises CallError 404.
    if (!q.next())
        throw CallError(404, QStringLiteral("%1 numaralı cari hesap yok").arg(carino));
    // Joins the non-blank columns given with the separator. An address with adres2 blank gives
    // "adres1, ilce, sehir"; phone and tax join two columns with " / ".
    auto joined = [&](std::initializer_list<int> columns, const QString& separator) {
        QStringList parts;
        for (int c : columns)
            if (const QString v = q.value(c).toString().trimmed(); !v.isEmpty())
                parts << v;
        return parts.join(separator);
    };
    return {q.value(0).toString(),
            q.value(1).toString(),
            joined({2, 3, 4, 5}, QStringLiteral(", ")),
            joined({6, 7}, QStringLiteral(" / ")),
            joined({8, 9}, QStringLiteral(" / ")),
            q.value(10).toString(),
            q.value(11).toInt()};
}

QList<TableLine> lastOrders(QSqlDatabase db, int carino, double day) {
    // Takes the ten latest orders dated before the day after the given day, newest first. The
    // three sum columns are selected as zero and filled by fillOrderSums, which gets the same
    // condition and values.
    DataTable orders = selectTable(
        db,
        QStringLiteral("SELECT o.siparisno, o.tarih, %1, 0.0, 0.0, 0.0 FROM siparisler o "
                       "WHERE o.carino = ? AND o.tarih < ? ORDER BY o.tarih DESC, "
                       "o.siparisno DESC LIMIT 10")
            .arg(orderStateName(QStringLiteral("o.durum"))),
        {carino, std::floor(day) + 1},
        {{"IDNO", DbxType::Int32},
         {"TARIH", DbxType::Double},
         {"DURUM", DbxType::WideString},
         {"VERGI", DbxType::Double},
         {"NETTUTAR", DbxType::Double},
         {"TUTAR", DbxType::Double}});
    fillOrderSums(db, orders, QStringLiteral("o.carino = ? AND o.tarih < ?"),
                  {carino, std::floor(day) + 1});
    QList<TableLine> lines;
    for (qsizetype r = 0; r < orders.rowCount(); ++r) {
        // Column 4 holds the net amount and column 3 the tax, and their rounded sum is the total.
        const double net = orders.column(4).realAt(r), tax = orders.column(3).realAt(r);
        lines.append(
            {LineKind::Row,
             {dateText(orders.column(1).realAt(r)), QString::number(orders.column(0).integerAt(r)),
              orders.column(2).textAt(r).toString(), moneyText(net), moneyText(tax),
              moneyText(roundToCents(net + tax))}});
    }
    return lines;
}

QList<TableLine> lastCollections(QSqlDatabase db, int carino, double day) {
    // Only collections whose movement is of type 'TAHSİLAT' are listed, the ten latest before the
    // day after the given day.
    Query q(db, QStringLiteral("SELECT t.tarih, h.belgeno, t.tur, t.aciklama, t.tutar "
                               "FROM tahsilatlar t JOIN cari_hareketler h ON h.id = t.hareket_id "
                               "WHERE t.carino = ? AND t.tarih < ? AND h.belge_turu = 'TAHSİLAT' "
                               "ORDER BY t.tarih DESC, t.idno DESC LIMIT 10"));
    q.bind(carino).bind(std::floor(day) + 1).exec();
    QList<TableLine> lines;
    while (q.next())
        lines.append(
            {LineKind::Row,
             {dateText(q.value(0).toDouble()), q.value(1).toString(), q.value(2).toString(),
              q.value(3).toString(), moneyText(q.value(4).toDouble())}});
    return lines;
}

QByteArray accountSummary(QSqlDatabase db, int carino, double day) {
    const AccountDetails d = accountDetails(db, carino);
    // With one account in scope, value gives an empty list when it has no movements, and agingOf
    // then gives all zeros.
    const Aging a = agingOf(
        movementsUpTo(db, QStringLiteral("c.carino = ?"), {carino}, day).value(carino), day);
    ReportWriter report(QStringLiteral("CARİ HESAP ÖZETİ"),
                        {QStringLiteral("%1 - %2").arg(d.code, d.name),
                         QStringLiteral("Tarih: %1").arg(dateText(day))});
    report.heading(QStringLiteral("Cari Bilgileri"));
    report.pairs({{QStringLiteral("Cari Kod"), d.code},
                  {QStringLiteral("Cari Adı"), d.name},
                  {QStringLiteral("Adres"), d.address},
                  {QStringLiteral("Telefon"), d.phone},
                  {QStringLiteral("Vergi Dairesi / No"), d.tax},
                  {QStringLiteral("Satıcı"), d.salesperson},
                  {QStringLiteral("Vade"), QStringLiteral("%1 gün").arg(d.dueDays)}});
    report.heading(QStringLiteral("Bakiye ve Vadeler"));
    // A positive balance is marked (B) and a negative one (A); a zero balance gets no mark.
    const QString side = a.balance > 0   ? QStringLiteral(" (B)")
                         : a.balance < 0 ? QStringLiteral(" (A)")
                                         : QString();
    const QStringList cells = agingCells(a);
    QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Bakiye"), cells[0] + QStringLiteral(" TL") + side}};
    // The loop starts at 1 because cell 0, the balance, already has its row with the mark.
    for (int i = 1; i < cells.size(); ++i)
        rows.append({kAgingCaptions[i], cells[i] + QStringLiteral(" TL")});
    report.pairs(rows);
    report.heading(QStringLiteral("Son Siparişler"));
    report.table({{QStringLiteral("Tarih"), 70},
                  {QStringLiteral("Sipariş No"), 70},
                  {QStringLiteral("Durum"), 113},
                  {QStringLiteral("Net Tutar"), 90, true},
                  {QStringLiteral("KDV"), 80, true},
                  {QStringLiteral("Toplam"), 100, true}},
                 lastOrders(db, carino, day));
    report.heading(QStringLiteral("Son Tahsilatlar"));
    report.table({{QStringLiteral("Tarih"), 70},
                  {QStringLiteral("Belge No"), 90},
                  {QStringLiteral("Tür"), 80},
                  {QStringLiteral("Açıklama"), 183},
                  {QStringLiteral("Tutar"), 100, true}},
                 lastCollections(db, carino, day));
    return report.finish();
}

QByteArray purchasesAndSales(QSqlDatabase db, int carino, const QString& salesperson, double date1,
                             double date2) {
    const AccountDetails d = accountDetails(db, carino);
    const auto [from, to] = dayRange(date1, date2);
    // The header shows the salesperson sent, or the account's own when none is sent; the range's
    // last day is shown as to - 1.
    ReportWriter report(
        QStringLiteral("CARİ ALIŞ SATIŞ TABLOSU"),
        {QStringLiteral("%1 - %2").arg(d.code, d.name),
         QStringLiteral("Satıcı: %1")
             .arg(salesperson.trimmed().isEmpty() ? d.salesperson : salesperson.trimmed()),
         QStringLiteral("Tarih Aralığı: %1 - %2").arg(dateText(from), dateText(to - 1))});

    // The documents: sales invoices and returns, with VAT, as the statement has them.
    Query docs(db, QStringLiteral("SELECT f.tarih, f.belgeno, h.belge_turu, f.genel_toplam "
                                  "FROM faturalar f JOIN cari_hareketler h ON h.id = f.hareket_id "
                                  "WHERE f.carino = ? AND f.tarih >= ? AND f.tarih < ? "
                                  "ORDER BY f.tarih, f.idno"));
    docs.bind(carino).bind(from).bind(to).exec();
    QList<TableLine> lines;
    double sales = 0, returns = 0;
    while (docs.next()) {
        // Documents of type 'İADE' add to the returns and all others to the sales; the conditional
        // reference picks which running sum is rounded and added to.
        const bool isReturn = docs.value(2).toString() == QStringLiteral("İADE");
        const double amount = docs.value(3).toDouble();
        (isReturn ? returns : sales) = roundToCents((isReturn ? returns : sales) + amount);
        lines.append(
            {LineKind::Row,
             {dateText(docs.value(0).toDouble()), docs.value(1).toString(),
              isReturn ? QStringLiteral("İade Faturası") : QStringLiteral("Satış Faturası"),
              isReturn ? QString() : moneyText(amount), isReturn ? moneyText(amount) : QString()}});
    }
    // The total line appears only when there is at least one document, and it carries the net of
    // sales minus returns.
    if (!lines.isEmpty())
        lines.append({LineKind::Total,
                      {QString(), QString(),
                       QStringLiteral("Net: %1").arg(moneyText(roundToCents(sales - returns))),
                       moneyText(sales), moneyText(returns)}});
    report.heading(QStringLiteral("Belgeler (KDV Dahil)"));
    report.table({{QStringLiteral("Tarih"), 70},
                  {QStringLiteral("Belge No"), 120},
                  {QStringLiteral("Tür"), 143},
                  {QStringLiteral("Satış"), 95, true},
                  {QStringLiteral("İade"), 95, true}},
                 lines);

    // The items: what was sold and returned of each, without VAT.
    Query items(db, QStringLiteral("SELECT s.finishkod, s.adi, h.belge_turu, l.miktar, l.tutar "
                                   "FROM fatura_satirlari l JOIN faturalar f "
                                   "ON f.idno = l.fatura_idno JOIN cari_hareketler h "
                                   "ON h.id = f.hareket_id JOIN stoklar s ON s.stokno = l.stokno "
                                   "WHERE f.carino = ? AND f.tarih >= ? AND f.tarih < ?"));
    items.bind(carino).bind(from).bind(to).exec();
    struct ItemSums {
        QString code, name;
        double sold = 0, soldAmount = 0, returned = 0, returnedAmount = 0;
    };
    std::map<QString, ItemSums> byItem;
    while (items.next()) {
        // The key joins code and name with a zero character, so the same code with different names
        // stays separate; the map then orders items by code, then name. Quantities are added
        // unrounded, while amounts are rounded at each step.
        ItemSums& s = byItem[items.value(0).toString() + QChar(0) + items.value(1).toString()];
        s.code = items.value(0).toString();
        s.name = items.value(1).toString();
        const double quantity = items.value(3).toDouble(), amount = items.value(4).toDouble();
        if (items.value(2).toString() == QStringLiteral("İADE")) {
            s.returned += quantity;
            s.returnedAmount = roundToCents(s.returnedAmount + amount);
        } else {
            s.sold += quantity;
            s.soldAmount = roundToCents(s.soldAmount + amount);
        }
    }
    const QLocale turkish(QLocale::Turkish);
    QList<TableLine> itemLines;
    double net = 0;
    for (const auto& [key, s] : byItem) {
        const double itemNet = roundToCents(s.soldAmount - s.returnedAmount);
        net = roundToCents(net + itemNet);
        itemLines.append({LineKind::Row,
                          {s.code, s.name, turkish.toString(s.sold, 'f', 0),
                           moneyText(s.soldAmount), turkish.toString(s.returned, 'f', 0),
                           moneyText(s.returnedAmount), moneyText(itemNet)}});
    }
    if (!itemLines.isEmpty())
        itemLines.append({LineKind::Total,
                          {QString(), QStringLiteral("Toplam"), QString(), QString(), QString(),
                           QString(), moneyText(net)}});
    report.heading(QStringLiteral("Stoklar (KDV Hariç)"));
    report.table({{QStringLiteral("Stok Kodu"), 70},
                  {QStringLiteral("Stok Adı"), 163},
                  {QStringLiteral("Satılan"), 45, true},
                  {QStringLiteral("Satış Tutarı"), 75, true},
                  {QStringLiteral("İade"), 45, true},
                  {QStringLiteral("İade Tutarı"), 60, true},
                  {QStringLiteral("Net Tutar"), 65, true}},
                 itemLines);
    return report.finish();
}

}  // namespace

Aging agingOf(std::vector<DueMovement> movements, double day) {
    // The vector is taken by value, so sorting leaves the caller's copy as it was; the stable sort
    // keeps the query order for equal due dates.
    std::stable_sort(movements.begin(), movements.end(),
                     [](const DueMovement& a, const DueMovement& b) { return a.due < b.due; });
    Aging a;
    double credit = 0;
    // The first pass works out the balance and pools every credit, whatever its due date.
    for (const DueMovement& m : movements) {
        a.balance = roundToCents(a.balance + m.debit - m.credit);
        credit += m.credit;
    }
    credit = roundToCents(credit);
    const double today = std::floor(day);
    // The pooled credit pays off debits in due order, and each unpaid rest is bucketed by its days
    // from the given day. With debits of 100 due ten days back and 200 due in twenty days, and 150
    // of credit, the first is paid and 50 of credit is left. That leaves 150 of the second in
    // within30, with a balance of 150.
    for (const DueMovement& m : movements) {
        if (m.debit <= 0)
            continue;
        const double settled = std::min(credit, m.debit);
        credit = roundToCents(credit - settled);
        const double left = roundToCents(m.debit - settled);
        if (left <= 0)
            continue;
        const double days = std::floor(m.due) - today;
        // A day count below 0 is overdue, 0 to 30 and 31 to 60 fill the next two buckets, and
        // anything later goes to later.
        double& bucket = days < 0     ? a.overdue
                         : days <= 30 ? a.within30
                         : days <= 60 ? a.within60
                                      : a.later;
        bucket = roundToCents(bucket + left);
    }
    return a;
}

QByteArray reportPdf(QSqlDatabase db, const Caller& caller, const ReportRequest& r) {
    // Report 6 with account 0 covers the caller's scope and otherwise summarises the one account,
    // both as of date1. Report 7 needs a positive account and uses both dates. Any other number
    // raises CallError 400.
    switch (r.number) {
        case 6:
            return r.account == 0 ? receivablesReport(db, caller, r.salesperson, r.date1)
                                  : accountSummary(db, r.account, r.date1);
        case 7:
            if (r.account <= 0)
                throw CallError(400, QStringLiteral("Alış satış tablosu için cari seçilmedi"));
            return purchasesAndSales(db, r.account, r.salesperson, r.date1, r.date2);
        default:
            throw CallError(400, QStringLiteral("%1 numaralı rapor yok").arg(r.number));
    }
}

DataTable ordersReceived(QSqlDatabase db, const Caller& caller, double date1, double date2) {
    const auto [from, to] = dayRange(date1, date2);
    // No name is passed, so a type-2 caller covers every account. Prepending to and then from
    // leaves the values as from, to and the scope's values, matching the placeholders in where.
    auto [scope, values] = accountScope(caller, QString());
    values.prepend(to);
    values.prepend(from);
    const QString where = QStringLiteral("o.tarih >= ? AND o.tarih < ? AND %1").arg(scope);
    // The currency and rate are constant columns, and the three sum columns start at zero for
    // fillOrderSums to fill.
    DataTable orders = selectTable(
        db,
        QStringLiteral(
            "SELECT COALESCE(st.adi, ''), o.siparisno, o.carino, o.tarih, 'TL', 1.0, o.verenid, "
            "COALESCE(g.adi, ''), COALESCE(t.adi, ''), COALESCE(k.adi, ''), c.carikod, "
            "c.cariadi, %1, COALESCE(f.adi, ''), 0.0, 0.0, 0.0 "
            "FROM siparisler o JOIN cariler c ON c.carino = o.carino "
            "LEFT JOIN saticilar st ON st.saticino = c.saticino %2 WHERE %3 "
            "ORDER BY o.tarih, o.siparisno")
            .arg(orderStateName(QStringLiteral("o.durum")), orderNameJoins(), where),
        values,
        {{"SATICIADI", DbxType::WideString},
         {"IDNO", DbxType::Double},
         {"CARINO", DbxType::Int32},
         {"TARIH", DbxType::Date},
         {"KUR", DbxType::WideString},
         {"KURTL", DbxType::Double},
         {"VERENIDNO", DbxType::Int32},
         {"KARGO", DbxType::WideString},
         {"TESLIM", DbxType::WideString},
         {"VEREN", DbxType::WideString},
         {"CARIKOD", DbxType::WideString},
         {"CARIADI", DbxType::WideString},
         {"DURUM", DbxType::WideString},
         {"KARGOADI", DbxType::WideString},
         {"VERGI", DbxType::Double},
         {"NETTUTAR", DbxType::Double},
         {"TUTAR", DbxType::Double}});
    // Every account's lines need no look at the accounts.
    const bool everyAccount = caller.customerType != 1;
    // Both conditions start with the two date placeholders, followed by the scope's, so the same
    // values list serves either one.
    fillOrderSums(db, orders,
                  everyAccount ? QStringLiteral("o.tarih >= ? AND o.tarih < ?")
                               : QStringLiteral("o.tarih >= ? AND o.tarih < ? AND o.carino IN "
                                                "(SELECT c.carino FROM cariler c WHERE %1)")
                                     .arg(scope),
                  values);
    return orders;
}

DataTable stockSold(QSqlDatabase db, const Caller& caller, double date1, double date2) {
    const auto [from, to] = dayRange(date1, date2);
    auto [scope, values] = accountScope(caller, QString());
    values.prepend(to);
    values.prepend(from);
    const DataTable lines = selectTable(
        db,
        QStringLiteral("SELECT l.stokno, h.belge_turu, l.miktar, l.tutar, l.kdv "
                       "FROM fatura_satirlari l JOIN faturalar f ON f.idno = l.fatura_idno "
                       "JOIN cari_hareketler h ON h.id = f.hareket_id "
                       "JOIN cariler c ON c.carino = f.carino "
                       "WHERE f.tarih >= ? AND f.tarih < ? AND %1")
            .arg(scope),
        values,
        {{"STOKNO", DbxType::Int32},
         {"TUR", DbxType::WideString},
         {"MIKTAR", DbxType::Double},
         {"TUTAR", DbxType::Double},
         {"KDV", DbxType::Double}});
    struct Sums {
        double quantity = 0, net = 0, tax = 0;
    };
    QHash<qint64, Sums> byItem;
    for (qsizetype r = 0; r < lines.rowCount(); ++r) {
        // Returns count with a negative sign. Each line's tax is its net times kdv over 100,
        // rounded to cents before it is added, so a net of 200 at 18 adds 36.
        const double sign = lines.column(1).textAt(r) == u"İADE" ? -1.0 : 1.0;
        const double net = lines.column(3).realAt(r);
        Sums& s = byItem[lines.column(0).integerAt(r)];
        s.quantity += sign * lines.column(2).realAt(r);
        s.net = roundToCents(s.net + sign * net);
        s.tax = roundToCents(s.tax + sign * roundToCents(net * lines.column(4).realAt(r) / 100.0));
    }
    DataTable items;
    for (const auto& [name, type] :
         std::initializer_list<std::pair<const char*, DbxType>>{{"BARKOD", DbxType::WideString},
                                                                {"KOD", DbxType::WideString},
                                                                {"ADI", DbxType::WideString},
                                                                {"DEPARTMAN", DbxType::WideString},
                                                                {"MIKTAR", DbxType::Double},
                                                                {"NETTUTAR", DbxType::Double},
                                                                {"TLVERGI", DbxType::Double},
                                                                {"TUTAR", DbxType::Double}}) {
        ColumnInfo info;
        info.name = QString::fromLatin1(name);
        info.type = type;
        items.addColumn(info);
    }
    // With nothing sold, the table comes back with its columns and no rows.
    if (byItem.isEmpty())
        return items;
    QList<qint64> numbers = byItem.keys();
    // Most sold first, with ties in item number order; every key looked up is already in byItem,
    // so operator[] adds nothing.
    std::sort(numbers.begin(), numbers.end(), [&](qint64 a, qint64 b) {
        const Sums &x = byItem[a], &y = byItem[b];
        return x.quantity != y.quantity ? x.quantity > y.quantity : a < b;
    });
    QHash<qint64, QStringList> names;
    // Names are fetched for every item sold in the range by any account, a superset of the items
    // counted here.
    Query q(db, QStringLiteral("SELECT stokno, barkod, finishkod, adi, anagrup FROM stoklar "
                               "WHERE stokno IN (SELECT DISTINCT l.stokno FROM fatura_satirlari l "
                               "JOIN faturalar f ON f.idno = l.fatura_idno "
                               "WHERE f.tarih >= ? AND f.tarih < ?)"));
    q.bind(from).bind(to).exec();
    while (q.next())
        names.insert(q.value(0).toLongLong(), {q.value(1).toString(), q.value(2).toString(),
                                               q.value(3).toString(), q.value(4).toString()});
    for (qint64 number : numbers) {
        const Sums& s = byItem[number];
        // An item with no stoklar row gets four empty text cells.
        const QStringList n = names.value(number, {QString(), QString(), QString(), QString()});
        for (int c = 0; c < 4; ++c)
            items.column(c).appendText(n[c]);
        items.column(4).appendReal(s.quantity);
        items.column(5).appendReal(s.net);
        items.column(6).appendReal(s.tax);
        // The total is net plus tax, rounded to cents.
        items.column(7).appendReal(roundToCents(s.net + s.tax));
    }
    items.finishColumns();
    return items;
}

}  // namespace zerda::appserver
