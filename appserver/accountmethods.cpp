// The account's statement and the documents behind its rows: invoices with their lines and
// totals, collections, and the card-payment receipt number of a collection.
#include "appserver/methods.h"
#include "appserver/payments.h"
#include "appserver/receipts.h"
#include "appserver/sqltable.h"
#include "protocol/decimal.h"
#include "protocol/pricing.h"
#include "protocol/wire.h"

namespace zerda::appserver {

namespace {

// The statement's kinds of movement as they are named to the user; the program opens an invoice
// for a name holding "Fatura" and a collection for "Tahsilat" and "Tediye".
const QString kTypeName = QStringLiteral(
    "CASE h.belge_turu WHEN 'FATURA' THEN 'Satış Faturası' WHEN 'İADE' THEN 'İade Faturası' "
    "WHEN 'TAHSİLAT' THEN 'Tahsilat' WHEN 'TEDİYE' THEN 'Tediye' WHEN 'DEVİR' THEN 'Devir' "
    "ELSE h.belge_turu END");

// Gives one row per cari_hareketler movement of the account, ordered by date with id breaking
// ties. IDNO takes the faturalar idno whose hareket_id is the movement, otherwise the tahsilatlar
// one, otherwise 0. KUR is always 'TL', BAKIYE is sent as 0.0 and D as empty.
DataTable statement(QSqlDatabase db, int carino) {
    // The select list has no aliases, so each expression lines up with the column description at
    // the same position. Adding a field means adding both at the same place.
    return selectTable(
        db,
        QStringLiteral(
            "SELECT h.carino, h.tarih, %1, h.belgeno, h.borc, h.alacak, 'TL', 0.0, '', "
            "COALESCE((SELECT f.idno FROM faturalar f WHERE f.hareket_id = h.id), "
            "(SELECT t.idno FROM tahsilatlar t WHERE t.hareket_id = h.id), 0), h.aciklama "
            "FROM cari_hareketler h WHERE h.carino = ? ORDER BY h.tarih, h.id")
            .arg(kTypeName),
        {carino},
        {{"CARINO", DbxType::Int32},
         {"TARIH", DbxType::Date},
         {"TURADI", DbxType::WideString},
         {"EVRAK", DbxType::WideString},
         {"BORC", DbxType::Double},
         {"ALACAK", DbxType::Double},
         {"KUR", DbxType::WideString},
         {"BAKIYE", DbxType::Double},
         {"D", DbxType::WideString},
         {"IDNO", DbxType::Int32},
         {"ACIKLAMA", DbxType::WideString}});
}

// The invoice's lines with their amounts: the gross amount, the discount that leaves the line's
// net amount, and the VAT of the net amount, each rounded to cents.
DataTable invoiceLines(QSqlDatabase db, int idno) {
    // Reads the stored quantity, price, VAT rate and line total along with many constant columns.
    // STOKHAR_TLTUTAR, STOKHAR_TOPLAMINDIRIM, STOKHAR_NETTLBIRIMFIYATI and STOKHAR_TLVERGI arrive
    // as 0.0 and are filled in below. l.tutar lands in STOKHAR_NETTLTUTAR and is taken as the net
    // amount. The select and column lists pair by position.
    DataTable lines = selectTable(
        db,
        QStringLiteral(
            "SELECT s.oemno, s.adi, s.finishkod, s.marka, s.model, s.anagrup, s.birim, l.miktar, "
            "l.fiyat, 0.0, l.ind1, 0.0, l.kdv, 0.0, 0.0, 0.0, l.tutar, s.ozelkod, s.barkod, "
            "f.tarih, 'Satış Faturası', f.belgeno, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
            "0.0, '', f.tarih, '', '', '', '', 0.0, 0.0, 0.0, 0.0, '', 0.0, 0.0, 1.0, "
            "c.vade_gun, '', '', f.tarih, 0, '', c.carikod, 0, f.carino, 'TL', "
            "COALESCE(st.adi, ''), s.ureticikodu, s.dpkod, s.digeradi, s.pkod, f.belgeno, l.id "
            "FROM fatura_satirlari l JOIN faturalar f ON f.idno = l.fatura_idno "
            "JOIN stoklar s ON s.stokno = l.stokno JOIN cariler c ON c.carino = f.carino "
            "LEFT JOIN saticilar st ON st.saticino = c.saticino "
            "WHERE f.idno = ? ORDER BY l.id"),
        {idno},
        {{"OEMNO", DbxType::WideString},
         {"STOKADI", DbxType::WideString},
         {"FINISHKOD", DbxType::WideString},
         {"MARKA", DbxType::WideString},
         {"MODEL", DbxType::WideString},
         {"ANAGRUP", DbxType::WideString},
         {"BIRIM", DbxType::WideString},
         {"STOKHAR_MIKTAR", DbxType::Double},
         {"STOKHAR_TLBIRIMFIYATI", DbxType::Double},
         {"STOKHAR_TLTUTAR", DbxType::Double},
         {"STOKHAR_INDIRIM1", DbxType::Double},
         {"STOKHAR_INDIRIM2", DbxType::Double},
         {"KDV", DbxType::Double},
         {"STOKHAR_TOPLAMINDIRIM", DbxType::Double},
         {"STOKHAR_TOPLAMMASRAF", DbxType::Double},
         {"STOKHAR_NETTLBIRIMFIYATI", DbxType::Double},
         {"STOKHAR_NETTLTUTAR", DbxType::Double},
         {"OZELKOD", DbxType::WideString},
         {"BARKOD", DbxType::WideString},
         {"STOKHAR_HAREKETTARIHI", DbxType::Date},
         {"STOKHAR_HAREKETTIPI2", DbxType::WideString},
         {"EVRAKNO", DbxType::WideString},
         {"STOKHAR_TLVERGI", DbxType::Double},
         {"STOKHAR_INDIRIM3", DbxType::Double},
         {"STOKHAR_INDIRIM4", DbxType::Double},
         {"STOKHAR_INDIRIM5", DbxType::Double},
         {"STOKHAR_INDIRIM6", DbxType::Double},
         {"STOKHAR_INDIRIM7", DbxType::Double},
         {"STOKHAR_INDIRIM8", DbxType::Double},
         {"STOKHAR_DOVIZBIRIMFIYATI", DbxType::Double},
         {"STOKHAR_DOVIZVERGI", DbxType::Double},
         {"STOKHAR_DOVIZTUTAR", DbxType::Double},
         {"IRSALIYEEVRAKNO", DbxType::WideString},
         {"STOKHAR_IRSTARIHI", DbxType::Date},
         {"STOKHAR_PARTI", DbxType::WideString},
         {"STOKHAR_BEDEN", DbxType::WideString},
         {"STOKHAR_RENK", DbxType::WideString},
         {"SATIRACIKLMASI", DbxType::WideString},
         {"STOKHAR_MASRAF1", DbxType::Double},
         {"STOKHAR_MASRAF2", DbxType::Double},
         {"STOKHAR_DOVIZTOPLAMINDIRIM", DbxType::Double},
         {"STOKHAR_DOVIZTOPLAMMASRAF", DbxType::Double},
         {"STOKHAR_SAAT", DbxType::WideString},
         {"STOKHAR_NETDOVIZBIRIMFIYATI", DbxType::Double},
         {"STOKHAR_NETDOVIZTUTAR", DbxType::Double},
         {"STOKHAR_KURTL", DbxType::Double},
         {"STOKHAR_VADE", DbxType::Int32},
         {"SIPARISTIPI", DbxType::WideString},
         {"SIPARISEVRAKNO", DbxType::WideString},
         {"SIPARISTARIHI", DbxType::Date},
         {"IRSALIYETIPINO", DbxType::Int32},
         {"IRSALIYETIP2", DbxType::WideString},
         {"STOKCARIKOD", DbxType::WideString},
         {"SUBE_NO", DbxType::Int32},
         {"STOKHAR_CARINO", DbxType::Int32},
         {"KUR_KURSIMGE", DbxType::WideString},
         {"SATICIADI", DbxType::WideString},
         {"URETICIKODU", DbxType::WideString},
         {"DPKOD", DbxType::WideString},
         {"ENADI", DbxType::WideString},
         {"PKOD", DbxType::WideString},
         {"BELGENO", DbxType::WideString},
         {"IDNO", DbxType::Int32}});
    // Looks columns up by name so the loop does not depend on where they sit. It returns a
    // reference so writes land in the table itself.
    auto column = [&](const char16_t* name) -> Column& {
        return lines.column(lines.indexOf(name));
    };
    Column &quantity = column(u"STOKHAR_MIKTAR"), &price = column(u"STOKHAR_TLBIRIMFIYATI"),
           &gross = column(u"STOKHAR_TLTUTAR"), &discount = column(u"STOKHAR_TOPLAMINDIRIM"),
           &net = column(u"STOKHAR_NETTLTUTAR"), &netUnit = column(u"STOKHAR_NETTLBIRIMFIYATI"),
           &vat = column(u"KDV"), &tax = column(u"STOKHAR_TLVERGI");
    for (qsizetype row = 0; row < lines.rowCount(); ++row) {
        // Worked example: quantity 3 at price 12.50 gives a gross of 37.50. With a stored net of
        // 33.75, the discount is 3.75 and the net unit price is 11.25. At a VAT of 20, the tax is
        // 33.75*20/100 = 6.75.
        const double g = roundToCents(quantity.realAt(row) * price.realAt(row));
        // The net comes from the stored line total, not from the price and l.ind1, so the discount
        // is whatever separates gross from that total.
        const double n = net.realAt(row);
        gross.setReal(row, g);
        discount.setReal(row, roundToCents(g - n));
        // A zero quantity gives a net unit price of 0 rather than a division by zero.
        netUnit.setReal(row,
                        quantity.realAt(row) != 0 ? roundToCents(n / quantity.realAt(row)) : 0);
        // VAT is charged on the net amount, not the gross.
        tax.setReal(row, roundToCents(n * vat.realAt(row) / 100.0));
    }
    return lines;
}

// The invoice's totals row, the sums of its lines: TOPLAM gross, TOPLAMINDIRIM discount, MATRAH
// net, KDVTUTAR VAT, KDVDAHIL net with VAT.
DataTable invoiceTotals(QSqlDatabase db, int idno) {
    // Builds on invoiceLines, so the totals use exactly the rounded line amounts the lines method
    // returns.
    const DataTable lines = invoiceLines(db, idno);
    double gross = 0, discount = 0, net = 0, tax = 0;
    for (qsizetype row = 0; row < lines.rowCount(); ++row) {
        auto value = [&](const char16_t* name) {
            return lines.column(lines.indexOf(name)).realAt(row);
        };
        // Each running sum is rounded to cents after every addition, so binary fractions never
        // build up across many lines.
        gross = roundToCents(gross + value(u"STOKHAR_TLTUTAR"));
        discount = roundToCents(discount + value(u"STOKHAR_TOPLAMINDIRIM"));
        net = roundToCents(net + value(u"STOKHAR_NETTLTUTAR"));
        tax = roundToCents(tax + value(u"STOKHAR_TLVERGI"));
    }
    DataTable totals;
    // The order of these names must match the values array below, which is written by column
    // index.
    for (const char* name : {"TOPLAM", "TOPLAMINDIRIM", "MATRAH", "KDVTUTAR", "KDVDAHIL"}) {
        ColumnInfo info;
        info.name = QLatin1String(name);
        info.type = DbxType::Double;
        totals.addColumn(info);
    }
    // An invoice without lines, or an unknown idno, yields the five columns and no row.
    if (lines.rowCount() > 0) {
        const qsizetype row = totals.appendRow();
        // KDVDAHIL is the rounded net plus tax; the single line above gives 33.75 + 6.75 = 40.50.
        const double values[] = {gross, discount, net, tax, roundToCents(net + tax)};
        for (int c = 0; c < 5; ++c)
            totals.column(c).setReal(row, values[c]);
    }
    return totals;
}

// A collection's rows, the columns named as the collection window shows them.
DataTable collection(QSqlDatabase db, int idno) {
    // Joins each tahsilatlar row to its movement for the due date and document number. Because the
    // join is inner, an idno with no collection, or one whose hareket_id matches no movement,
    // yields no rows. Column names carry Turkish letters exactly as the window shows them.
    return selectTable(
        db,
        QStringLiteral("SELECT t.tarih, 'Tahsilat', t.tur, h.vade, t.tutar, t.aciklama, "
                       "h.belgeno, 'TL', 1.0, 0.0, '', '' FROM tahsilatlar t "
                       "JOIN cari_hareketler h ON h.id = t.hareket_id WHERE t.idno = ?"),
        {idno},
        {{"Tarih", DbxType::Date},
         {"Türü", DbxType::WideString},
         {"Cins", DbxType::WideString},
         {"Vade", DbxType::Date},
         {"Tutar", DbxType::Double},
         {"Açıklama", DbxType::WideString},
         {"EvrakNo", DbxType::WideString},
         {"Kur", DbxType::WideString},
         {"KurTL", DbxType::Double},
         {"Döviz Tutar", DbxType::Double},
         {"Ref", DbxType::WideString},
         {"Saat", DbxType::WideString}});
}

}  // namespace

// Every handler that reads context.account is registered with an account check on argument 0.
void addAccountMethods(MethodTable& table) {
    // The statement is read for context.account, not for a raw argument.
    table.add("CariEkstreVer", Rule::anyUser().account(0),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  statement(context.database.connection(), context.account).writeJson(reply);
              });
    // Because account checks run before object checks, the invoice in argument 1 must belong to
    // exactly the account in argument 0.
    table.add("FaturaGetir", Rule::anyUser().account(0).object(ObjectKind::Invoice, 1),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  invoiceLines(context.database.connection(), args.integer(1)).writeJson(reply);
              });
    // With no account check, the invoice's owner need only be an account the caller may act for.
    // An invoice that does not exist passes the rule and yields a totals table with no row.
    table.add("FaturaAltGetir", Rule::anyUser().object(ObjectKind::Invoice, 0),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  invoiceTotals(context.database.connection(), args.integer(0)).writeJson(reply);
              });
    // Follows the same owner rule as FaturaAltGetir, applied to the tahsilatlar row.
    table.add("Tahsilat", Rule::anyUser().object(ObjectKind::Collection, 0),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  collection(context.database.connection(), args.integer(0)).writeJson(reply);
              });
    // The card-payment receipt of the collection; 0 when it has none.
    table.add(
        "SanalposSiranoVer", Rule::anyUser().object(ObjectKind::Collection, 0),
        [](const Arguments& args, JsonWriter& reply, CallContext& context) {
            // MIN picks the lowest sirano when several receipts point at the collection. With
            // none, MIN gives NULL, which toInt turns into 0.
            reply.integer(scalar(context.database.connection(),
                                 QStringLiteral("SELECT MIN(sirano) FROM sanalpos_makbuzlari WHERE "
                                                "tahsilat_idno = ?"),
                                 {args.integer(0)})
                              .toInt());
        });
    // The account's balance as the payment page is given it, "1.234,56".
    table.add("CariDurumVer", Rule::anyUser().account(0),
              [](const Arguments&, JsonWriter& reply, CallContext& context) {
                  // Formats the balance computed for context.account, which the rule has already
                  // checked.
                  reply.string(
                      balanceText(accountBalance(context.database.connection(), context.account)));
              });
    // A one-time link that opens the payment page for the account, for a user who may act for it.
    table.add(
        "PaymentPageLink", Rule::anyUser().account(0),
        [](const Arguments&, JsonWriter& reply, CallContext& context) {
            // The link is made for context.account and carries the calling user's sirano.
            reply.string(newPaymentLink(context.database, context.account, context.caller->sirano));
        });
    // The receipt as a PDF document; 0 and an empty stream for an unknown receipt.
    table.add("SAnalPosPdfVer", Rule::anyUser().object(ObjectKind::Receipt, 0),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  const QByteArray pdf = keptReceiptPdf(context.database, args.integer(0));
                  // The length goes out first and the bytes after it, so the reader knows how much
                  // stream follows.
                  reply.integer(pdf.size());
                  writeStream(reply, pdf);
              });
}

}  // namespace zerda::appserver
