/*
 * Administrator commands that open the database named on the command line, run one query (or a
 * fixed pair of queries) and print each row as a line of text, returning 0 as the exit code. Every
 * command first insists on no positional arguments, and those taking --last use it to bound how
 * many rows they read. Text from the database goes through printable before it is written, and
 * outbox contents have their password fields masked by withoutPassword. Numbers are shown in the
 * Turkish locale, so decimals carry a comma.
 */
#include "appserver/listings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "appserver/audit.h"
#include "appserver/database.h"
#include "appserver/orders.h"
#include "appserver/promotions.h"
#include "protocol/pricing.h"
#include "protocol/tdate.h"

namespace zerda::appserver {

namespace {

// A request's content as the listing shows it: the wanted password's hash is not shown.
QString withoutPassword(const QString& content) {
    // Content that is not JSON, or is a JSON array or an empty object, gives an empty object here
    // and is then shown as stored.
    QJsonObject o = QJsonDocument::fromJson(content.toUtf8()).object();
    if (o.isEmpty())
        return content;
    // Each password key keeps its place but not its value: an empty or non-string value becomes an
    // empty string and anything else the fixed mask, so {"sifre":"abc","x":1} prints as
    // {"sifre":"(gizli)","x":1}; QJsonObject keeps keys sorted, so key order may differ from the
    // stored text.
    for (const QString& key : {QStringLiteral("sifre"), QStringLiteral("sifre_ozeti")})
        if (o.contains(key))
            o.insert(key,
                     o.value(key).toString().isEmpty() ? QString() : QStringLiteral("(gizli)"));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

// Lists every user in row-number order, one padded line each: name, type, account code,
// workstation, version and whether active.
int listUsers(const CommandLine& line) {
    expectPositional(line, 0);
    Database database(line.database);
    // The LEFT JOIN keeps users without an account, and COALESCE shows a missing account code or
    // workstation as a dash.
    Query q(
        database.connection(),
        QStringLiteral(
            "SELECT k.adi, k.musteritipi, COALESCE(c.carikod, '-'), COALESCE(k.bilgisayarid, '-'), "
            "k.surum, k.aktif "
            "FROM kullanicilar k LEFT JOIN cariler c ON c.carino = k.carino ORDER BY k.sirano"));
    q.exec();
    // Negative field widths left-align each value in its column, so the header lines up with the
    // rows below.
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                 .arg(QStringLiteral("KULLANICI"), -12)
                 .arg(QStringLiteral("TİP"), -4)
                 .arg(QStringLiteral("CARİ"), -12)
                 .arg(QStringLiteral("İŞ İSTASYONU"), -24)
                 .arg(QStringLiteral("SÜRÜM"), -6)
                 .arg(QStringLiteral("ETKİN"));
    // Only an aktif value of exactly 1 prints as active; any other value, null included, prints as
    // not active.
    while (q.next())
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                     .arg(printable(q.value(0).toString()), -12)
                     .arg(q.value(1).toInt(), -4)
                     .arg(printable(q.value(2).toString()), -12)
                     .arg(printable(q.value(3).toString()), -24)
                     .arg(q.value(4).toInt(), -6)
                     .arg(q.value(5).toInt() == 1 ? QStringLiteral("evet")
                                                  : QStringLiteral("hayır"));
    return 0;
}

// Prints every outbox entry by ascending id: a line with id, time, method, workstation and title,
// an optional subject line and the content with passwords masked.
int listOutbox(const CommandLine& line) {
    expectPositional(line, 0);
    Database database(line.database);
    Query q(
        database.connection(),
        QStringLiteral(
            "SELECT id, zaman, yontem, idsi, baslik, konu, icerik FROM giden_kutusu ORDER BY id"));
    q.exec();
    int n = 0;
    while (q.next()) {
        ++n;
        // The integer arg fills %1, then the four-string arg fills %2 to %5 in order.
        out() << QStringLiteral("#%1 %2 %3 iş istasyonu=%4\n  Başlık: %5\n")
                     .arg(q.value(0).toInt())
                     .arg(printable(q.value(1).toString()), printable(q.value(2).toString()),
                          printable(q.value(3).toString()), printable(q.value(4).toString()));
        if (!q.value(5).toString().isEmpty())
            out() << QStringLiteral("  Konu: %1\n").arg(printable(q.value(5).toString()));
        out() << QStringLiteral("  %1\n").arg(printable(withoutPassword(q.value(6).toString())));
    }
    // n counts the rows printed, so an empty outbox gets one line saying so instead of nothing.
    if (n == 0)
        out() << QStringLiteral("Giden kutusu boş\n");
    return 0;
}

// The latest orders with their choices, note and lines, newest first.
int listOrders(const CommandLine& line) {
    expectPositional(line, 0);
    // --last defaults to 5, must lie between 1 and 1000000, and becomes the query's LIMIT.
    const int last = line.number(QStringLiteral("--last"), 5, 1, 1000000);
    Database database(line.database);
    QSqlDatabase db = database.connection();
    // Only the order's account is joined strictly; the giver, delivery kind, cargo kind and cargo
    // firm are LEFT JOINs that print as empty text when missing, so such an order is still listed.
    Query orders(db, QStringLiteral("SELECT o.siparisno, o.tarih, o.saat, c.carikod, "
                                    "c.cariadi, COALESCE(k.adi, ''), COALESCE(t.adi, ''), "
                                    "COALESCE(g.adi, ''), COALESCE(f.adi, ''), o.aciklama, o.durum "
                                    "FROM siparisler o JOIN cariler c ON c.carino = o.carino "
                                    "LEFT JOIN kullanicilar k ON k.sirano = o.verenid "
                                    "LEFT JOIN teslim_sekilleri t ON t.id = o.teslimid "
                                    "LEFT JOIN kargo_cinsleri g ON g.id = o.kargoid "
                                    "LEFT JOIN kargo_firmalari f ON f.id = o.kargofirmaid "
                                    "ORDER BY o.siparisno DESC LIMIT ?"));
    orders.bind(last).exec();
    // Prepared once and bound again for each order, so the lines query is not rebuilt inside the
    // loop.
    Query lines(db, QStringLiteral("SELECT s.barkod, s.adi, l.miktar, l.fiyat, l.ind1, l.ind2, "
                                   "l.ind3, l.ind4, l.kdv FROM siparis_satirlari l "
                                   "JOIN stoklar s ON s.stokno = l.stokno "
                                   "WHERE l.siparisno = ? ORDER BY l.id"));
    const QLocale turkish(QLocale::Turkish);
    int n = 0;
    while (orders.next()) {
        ++n;
        // The date column holds a day number, turned into an ISO date here; the status is column
        // 10 though it prints on the first line.
        out() << QStringLiteral("#%1 %2 %3 %4 %5 veren=%6 durum=%7\n")
                     .arg(printable(orders.value(0).toString()),
                          dateFromDayNumber(orders.value(1).toDouble()).toString(Qt::ISODate),
                          printable(orders.value(2).toString()),
                          printable(orders.value(3).toString()),
                          printable(orders.value(4).toString()),
                          printable(orders.value(5).toString()),
                          printable(orders.value(10).toString()));
        out() << QStringLiteral("  Teslim: %1, Kargo: %2, Firma: %3\n")
                     .arg(printable(orders.value(6).toString()),
                          printable(orders.value(7).toString()),
                          printable(orders.value(8).toString()));
        if (!orders.value(9).toString().isEmpty())
            out() << QStringLiteral("  Açıklama: %1\n").arg(printable(orders.value(9).toString()));
        // Lines are fetched by the order number in column 0, in their id order.
        lines.bind(orders.value(0)).exec();
        while (lines.next()) {
            DiscountRates rates;
            // Columns 4 to 7 are the four discount rates, collected in order for discountText.
            for (int i = 4; i < 8; ++i)
                rates << lines.value(i).toDouble();
            // Quantity and VAT rate print with as many decimals as they need, the unit price with
            // exactly two, all in the Turkish format, so a price of 12.5 shows as 12,50.
            out() << QStringLiteral("  %1 %2: %3 x %4, indirim %5, KDV %%6\n")
                         .arg(printable(lines.value(0).toString()),
                              printable(lines.value(1).toString()),
                              turkish.toString(lines.value(2).toDouble()),
                              turkish.toString(lines.value(3).toDouble(), 'f', 2),
                              discountText(rates), turkish.toString(lines.value(8).toDouble()));
        }
    }
    if (n == 0)
        out() << QStringLiteral("Sipariş yok\n");
    return 0;
}

// The latest changes of order balances: deliveries, closings, new balances and prices.
int listBalanceChanges(const CommandLine& line) {
    expectPositional(line, 0);
    // Defaults to 20 rows, newest change first, bounded like the orders listing.
    const int last = line.number(QStringLiteral("--last"), 20, 1, 1000000);
    Database database(line.database);
    // The inner join drops a change whose order line no longer exists, so such a change is not
    // listed.
    Query q(database.connection(),
            QStringLiteral("SELECT d.id, d.zaman, d.kullanici, d.islem, d.satir_id, "
                           "l.siparisno, d.eski_kalan, d.yeni_kalan, d.eski_fiyat, d.yeni_fiyat, "
                           "d.eski_ind1, d.yeni_ind1 FROM bakiye_degisiklikleri d "
                           "JOIN siparis_satirlari l ON l.id = d.satir_id "
                           "ORDER BY d.id DESC LIMIT ?"));
    q.bind(last).exec();
    const QLocale turkish(QLocale::Turkish);
    // Prints a column's old value and the next column's new value as a pair, so 10 and 7 give "10
    // → 7"; it reads q's current row, so it is called only after q.next() has moved there.
    auto from = [&](int column) {
        return QStringLiteral("%1 → %2").arg(turkish.toString(q.value(column).toDouble()),
                                             turkish.toString(q.value(column + 1).toDouble()));
    };
    int n = 0;
    while (q.next()) {
        ++n;
        // The chained args fill placeholders lowest first: id %1, time, user and operation %2 to
        // %4, order number %5, line id %6 and the three pairs %7 to %9, which is why columns 5 and
        // 4 come out of their query order.
        out() << QStringLiteral(
                     "#%1 %2 %3 %4 sipariş %5 satır %6: bakiye %7, fiyat %8, "
                     "indirim %9\n")
                     .arg(q.value(0).toInt())
                     .arg(printable(q.value(1).toString()), printable(q.value(2).toString()),
                          printable(q.value(3).toString()))
                     .arg(q.value(5).toInt())
                     .arg(q.value(4).toInt())
                     .arg(from(6), from(8), from(10));
    }
    if (n == 0)
        out() << QStringLiteral("Bakiye değişikliği yok\n");
    return 0;
}

// What the programs show: the scrolling text, the screens in order and the banners' sizes.
int listPromotions(const CommandLine& line) {
    expectPositional(line, 0);
    Database database(line.database);
    QSqlDatabase db = database.connection();
    // The scrolling text comes first, then announcements and opening adverts, each with a
    // placeholder line when it has no screens, then the three banners.
    out() << QStringLiteral("Kayan yazı: %1\n").arg(printable(scrollingText(db)));
    for (const auto& [kind, name] : {std::pair{ScreenKind::Announcement, "Duyurular"},
                                     std::pair{ScreenKind::Advert, "Açılış reklamları"}}) {
        out() << QString::fromUtf8(name) << QStringLiteral(":\n");
        const QList<Screen> list = screens(db, kind, true);
        if (list.isEmpty())
            out() << QStringLiteral("  (yok)\n");
        for (const Screen& s : list)
            out() << QStringLiteral("  #%1 sıra %2  %3  eylem \"%4\"  %5 bayt\n")
                         .arg(s.id)
                         .arg(s.order)
                         .arg(printable(s.title), printable(s.action))
                         .arg(s.picture.size());
    }
    for (const auto& [banner, name] :
         {std::pair{Banner::Header, "header"}, std::pair{Banner::Top, "top"},
          std::pair{Banner::Bottom, "bottom"}}) {
        // A banner whose picture is empty prints as missing rather than as zero bytes.
        const qsizetype size = bannerPicture(db, banner).size();
        out() << QStringLiteral("Banner %1: %2\n")
                     .arg(QLatin1String(name),
                          size ? QStringLiteral("%1 bayt").arg(size) : QStringLiteral("yok"));
    }
    return 0;
}

int listAudit(const CommandLine& line) {
    expectPositional(line, 0);
    // Defaults to 50 entries, within 1 to 1000000; auditLines builds each entry's text and this
    // command only prints it, one per line.
    const int last = line.number(QStringLiteral("--last"), 50, 1, 1000000);
    Database database(line.database);
    for (const QString& text : auditLines(database.connection(), last))
        out() << text << '\n';
    return 0;
}

}  // namespace zerda::appserver
