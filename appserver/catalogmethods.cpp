// The catalogue: the stock search with the dealer's own prices.
#include "appserver/methods.h"
#include "appserver/schema.h"
#include "appserver/sqltable.h"
#include "protocol/pricing.h"
#include "protocol/records.h"
#include "protocol/turkish.h"
#include "protocol/wire.h"

namespace zerda::appserver {

namespace {

// A search returns at most this many items, the codes in order; a dealer narrows it down.
constexpr int kAramaSiniri = kListLimit;
// A search text is a few codes or words; a longer one would only cost the server time.
constexpr int kAramaUzunlugu = 200;
constexpr int kAramaKelimesi = 12;

// Folds a search text as the index is folded: Turkish letters to their plain forms, and the
// letters a to z upper-cased (other letters stay as they are, as in the index).
QString foldedText(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        c = foldTurkish(c);
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return out;
}

QString compactText(QString text) {
    for (const char* separator : {" ", "-", ".", "/"})
        text.remove(QLatin1String(separator));
    return text;
}

// An index phrase: the text in double quotes, quotes inside it doubled.
QString phrase(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A LIKE pattern that finds the text anywhere, its wildcards and escape character taken as they
// stand.
QString containing(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Which items a search text finds, as a condition on stoklar s with its values. Every word must
// stand in the item's codes or names; a word of three letters or more is looked up in the trigram
// index (as typed, or without its separators among the compact codes). Shorter words narrow the
// rows the longer ones found; when there are only short words, the first one must begin the
// item's compact stock code. SQLite's index is a full-text table of trigrams searched by
// phrases; PostgreSQL's is a trigram index on the text, searched by patterns.
struct SearchCondition {
    QString sql;
    QVariantList values;
};

SearchCondition searchCondition(const QString& text, bool postgres) {
    // A word of separators alone ("-", "./") would stand in every code: it is dropped, and a text
    // of nothing else is refused, since it would read the whole catalogue to find everything.
    QStringList words;
    for (const QString& w :
         foldedText(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (!compactText(w).isEmpty())
            words << w;
    SearchCondition c;
    if (words.isEmpty()) {
        if (!text.trimmed().isEmpty())
            throw CallError(400, QStringLiteral("StokAraGetir: arama metninde aranacak bir harf ya "
                                                "da rakam yok"));
        c.sql = QStringLiteral("1 = 0");
        return c;
    }
    QStringList matches, shortWords;
    QVariantList matchValues;
    for (const QString& w : words) {
        const QString compact = compactText(w);
        if (w.size() < 3 && compact.size() < 3) {
            shortWords << w;
            continue;
        }
        QStringList forms{w};
        if (compact != w && compact.size() >= 3)
            forms << compact;
        QStringList alternatives;
        for (const QString& form : forms) {
            if (postgres) {
                alternatives << QStringLiteral("a.metin LIKE ? ESCAPE '\\'");
                matchValues << containing(form);
            } else {
                alternatives << phrase(form);
            }
        }
        matches << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    QStringList parts;
    if (!matches.isEmpty()) {
        if (postgres) {
            // The numbers found first, then the items by their key: planned without the patterns,
            // a join could as well read the whole catalogue.
            parts << QStringLiteral(
                         "s.stokno = ANY (ARRAY(SELECT a.stokno FROM stok_arama a WHERE %1))")
                         .arg(matches.join(QStringLiteral(" AND ")));
            c.values << matchValues;
        } else {
            parts << QStringLiteral(
                "s.stokno IN (SELECT rowid FROM stok_arama WHERE stok_arama MATCH ?)");
            c.values << matches.join(QStringLiteral(" AND "));
        }
    } else {
        const QString start = compactText(shortWords.takeFirst());
        const QString code = compactStockCode(QStringLiteral("s."));
        parts << QStringLiteral("%1 >= ? AND %1 < ?").arg(code);
        c.values << start << start + QChar(0xFFFF);
    }
    const QString inText =
        postgres ? QStringLiteral(
                       "strpos((SELECT metin FROM stok_arama WHERE stokno = s.stokno), "
                       "?) > 0")
                 : QStringLiteral(
                       "instr((SELECT metin FROM stok_arama WHERE rowid = s.stokno), "
                       "?) > 0");
    for (const QString& w : shortWords) {
        parts << inText;
        c.values << w;
    }
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

}  // namespace

DiscountRates accountRates(QSqlDatabase db, int carino) {
    Query q(db, QStringLiteral("SELECT ind1, ind2, ind3, ind4 FROM cariler WHERE carino = ?"));
    q.bind(carino).exec();
    if (!q.next())
        return {0, 0, 0, 0};
    return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
            q.value(3).toDouble()};
}

namespace {

// The condition of a search text, refused when the text is longer than a search needs.
SearchCondition checkedSearch(const QString& text, const QString& method,
                              const CallContext& context) {
    if (text.size() > kAramaUzunlugu ||
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size() >
            kAramaKelimesi)
        throw CallError(400,
                        QStringLiteral("%1: arama metni en çok %2 karakter ve %3 kelime olabilir")
                            .arg(method)
                            .arg(kAramaUzunlugu)
                            .arg(kAramaKelimesi));
    return searchCondition(text, context.database.isPostgres());
}

// What a list of items is made of: which items, for whom, in which form.
struct ItemList {
    QString where;  // a condition on stoklar s
    QVariantList values;
    DiscountRates rates;
    bool salesperson = false;      // quantities are shown to salespeople only
    bool withListColumns = false;  // ESKIFIYAT and INDIRIM, as the new and campaign lists have
    int limit = kAramaSiniri;
};

// The items with the account's prices: the list price, the campaign price (0 unless on
// campaign), the price ordered at, the account's rates, the net price and the price with VAT.
DataTable itemTable(QSqlDatabase db, const ItemList& list) {
    // What is the same on every row (the account's rates, the quantities hidden from dealers) is
    // not asked of the database.
    const QString sql =
        QStringLiteral(
            "SELECT s.durum, s.oem1, s.oem2, s.oem3, s.barkod, s.finishkod, s.adi, "
            "s.oem4, s.stokno, s.ureticikodu, "
            "EXISTS (SELECT 1 FROM stok_resimleri r WHERE r.stokno = s.stokno), "
            "s.barkodno, s.digeradi, s.dpkod, s.oemno, s.birim, s.marka, s.model, "
            "s.anagrup, s.ozelkod, %1s.pkod, s.kdv, s.listefiyat, "
            "CASE WHEN s.kampanyali = 1 THEN s.kampfiyat ELSE 0.0 END, "
            "CASE WHEN s.kampanyali = 1 THEN s.kampfiyat ELSE s.listefiyat END, "
            "s.yeni, s.kampanyali%2 "
            "FROM stoklar s WHERE %3 ORDER BY s.barkod LIMIT %4")
            .arg(list.salesperson ? QStringLiteral("s.kalan, s.alinansiparis, s.verilensiparis, ")
                                  : QString(),
                 list.withListColumns ? QStringLiteral(", s.listefiyat") : QString(), list.where)
            .arg(list.limit);
    QList<ColumnSpec> columns = {{"DURUM", DbxType::Int32},
                                 {"OEM1", DbxType::WideString},
                                 {"OEM2", DbxType::WideString},
                                 {"OEM3", DbxType::WideString},
                                 {"BARKOD", DbxType::WideString},
                                 {"FINISHKOD", DbxType::WideString},
                                 {"ADI", DbxType::WideString},
                                 {"OEM4", DbxType::WideString},
                                 {"STOK_STOKNO", DbxType::Int32},
                                 {"URETICIKODU", DbxType::WideString},
                                 {"RESIM", DbxType::Int32},
                                 {"BARKOD_BARKODNO", DbxType::WideString},
                                 {"DIGERADI", DbxType::WideString},
                                 {"DPKOD", DbxType::WideString},
                                 {"OEMNO", DbxType::WideString},
                                 {"BIRIM", DbxType::WideString},
                                 {"MARKA", DbxType::WideString},
                                 {"MODEL", DbxType::WideString},
                                 {"ANAGRUP", DbxType::WideString},
                                 {"OZELKOD", DbxType::WideString},
                                 {"KALAN", DbxType::Double},
                                 {"ALINANSIPARIS", DbxType::Double},
                                 {"VERILENSIPARIS", DbxType::Double},
                                 {"PKOD", DbxType::WideString},
                                 {"KDV", DbxType::Double},
                                 {"LISTEFIYAT1", DbxType::Double},
                                 {"KAMPFIYAT", DbxType::Double},
                                 {"FIYAT", DbxType::Double},
                                 {"Y", DbxType::Int32},
                                 {"K", DbxType::Int32},
                                 {"INDIRIMYAZI", DbxType::WideString},
                                 {"IND1", DbxType::Double},
                                 {"IND2", DbxType::Double},
                                 {"IND3", DbxType::Double},
                                 {"IND4", DbxType::Double},
                                 {"NETFIYAT", DbxType::Double},
                                 {"KDVDAHIL", DbxType::Double}};
    if (list.withListColumns)
        columns << ColumnSpec{"ESKIFIYAT", DbxType::Double}
                << ColumnSpec{"INDIRIM", DbxType::Double};
    auto constant = [&](const char* name, const QVariant& value) {
        for (int c = 0; c < columns.size(); ++c)
            if (qstrcmp(columns[c].name, name) == 0)
                return ConstantColumn{c, value};
        throw Error(QStringLiteral("Bilinmeyen sütun: %1").arg(QLatin1String(name)));
    };
    QList<ConstantColumn> constants = {constant("INDIRIMYAZI", discountText(list.rates)),
                                       constant("IND1", list.rates.value(0)),
                                       constant("IND2", list.rates.value(1)),
                                       constant("IND3", list.rates.value(2)),
                                       constant("IND4", list.rates.value(3)),
                                       constant("NETFIYAT", 0.0),
                                       constant("KDVDAHIL", 0.0)};
    if (!list.salesperson)
        constants << constant("KALAN", 0.0) << constant("ALINANSIPARIS", 0.0)
                  << constant("VERILENSIPARIS", 0.0);
    if (list.withListColumns)
        constants << constant("INDIRIM", list.rates.value(0));
    DataTable items = selectTable(db, sql, list.values, columns, constants);
    const Column& price = items.column(items.indexOf(u"FIYAT"));
    const Column& vat = items.column(items.indexOf(u"KDV"));
    Column& net = items.column(items.indexOf(u"NETFIYAT"));
    Column& gross = items.column(items.indexOf(u"KDVDAHIL"));
    for (qsizetype row = 0; row < items.rowCount(); ++row) {
        const double n = netPrice(price.realAt(row), list.rates);
        net.setReal(row, n);
        gross.setReal(row, withVat(n, vat.realAt(row)));
    }
    return items;
}

}  // namespace

void addCatalogueMethods(MethodTable& table) {
    table.add("StokAraGetir", Rule::anyUser().session(1),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  QSqlDatabase db = context.database.connection();
                  const SearchCondition condition =
                      checkedSearch(args.text(0), QStringLiteral("StokAraGetir"), context);
                  ItemList list;
                  list.where = condition.sql;
                  list.values = condition.values;
                  list.rates = accountRates(db, context.account);
                  list.salesperson = context.caller->isSalesperson();
                  itemTable(db, list).writeJson(reply);
              });

    // How many items a search finds, where the list itself stops at kListLimit.
    table.add("StokAraSay", Rule::anyUser().session(1),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  const SearchCondition condition =
                      checkedSearch(args.text(0), QStringLiteral("StokAraSay"), context);
                  reply.integer(scalar(context.database.connection(),
                                       QStringLiteral("SELECT COUNT(*) FROM stoklar s WHERE ") +
                                           condition.sql,
                                       condition.values)
                                    .toInt());
              });

    // The new and the campaign items with the account's prices, and their quantities for
    // salespeople, whatever the call says its caller is.
    for (const auto& [name, where] :
         {std::pair{"YenilerVer2", "s.yeni = 1"}, {"KampanyaliVer2", "s.kampanyali = 1"}})
        table.add(name, Rule::anyUser().account(0),
                  [where = where](const Arguments&, JsonWriter& reply, CallContext& context) {
                      QSqlDatabase db = context.database.connection();
                      ItemList list;
                      list.where = QLatin1String(where);
                      list.rates = accountRates(db, context.account);
                      list.salesperson = context.caller->isSalesperson();
                      list.withListColumns = true;
                      itemTable(db, list).writeJson(reply);
                  });

    // The picture as a JPEG file, with its length first; no picture is a length of 0.
    table.add("ResimVer5", Rule::anyUser(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  const QByteArray picture =
                      scalar(context.database.connection(),
                             QStringLiteral("SELECT resim FROM stok_resimleri WHERE stokno = ?"),
                             {args.integer(0)})
                          .toByteArray();
                  reply.integer(picture.size());
                  writeStream(reply, picture);
              });
}

}  // namespace zerda::appserver
