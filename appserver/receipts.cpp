#include "appserver/receipts.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <QLocale>
#include <QStringList>

#include "appserver/database.h"
#include "protocol/decimal.h"

namespace zerda::appserver {

namespace {

const QString kDistributor = QStringLiteral("Zerda Otomotiv Yedek Parça San. ve Tic. A.Ş.");

QString wordsBelowThousand(int n) {
    static const char* ones[] = {"",    "Bir",  "İki",  "Üç",    "Dört",
                                 "Beş", "Altı", "Yedi", "Sekiz", "Dokuz"};
    static const char* tens[] = {"",     "On",     "Yirmi",  "Otuz",   "Kırk",
                                 "Elli", "Altmış", "Yetmiş", "Seksen", "Doksan"};
    QStringList words;
    if (n >= 100) {
        if (n / 100 > 1)
            words << QString::fromUtf8(ones[n / 100]);
        words << QStringLiteral("Yüz");
    }
    if ((n / 10) % 10)
        words << QString::fromUtf8(tens[(n / 10) % 10]);
    if (n % 10)
        words << QString::fromUtf8(ones[n % 10]);
    return words.join(u' ');
}

QString wholeInWords(qint64 n) {
    if (n == 0)
        return QStringLiteral("Sıfır");
    static const char* scales[] = {"", "Bin", "Milyon", "Milyar", "Trilyon"};
    QStringList parts;
    for (int scale = 0; n > 0 && scale < 5; ++scale, n /= 1000) {
        const int group = int(n % 1000);
        if (group == 0)
            continue;
        QString part = scale == 1 && group == 1 ? QString() : wordsBelowThousand(group);
        if (scale > 0)
            part = (part.isEmpty() ? QString() : part + u' ') + QString::fromUtf8(scales[scale]);
        parts.prepend(part);
    }
    return parts.join(u' ');
}

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void text(cairo_t* cr, double x, double y, const QString& s, double size, bool bold = false) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.toUtf8().constData());
}

// The distributor's mark: a dark blue disc with a light "Z".
void logo(cairo_t* cr, double x, double y, double r) {
    cairo_set_source_rgb(cr, 0.0, 0.25, 0.5);
    cairo_arc(cr, x, y, r, 0, 2 * 3.14159265358979);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.12, 0.71, 0.87);
    cairo_set_line_width(cr, r * 0.16);
    cairo_move_to(cr, x - r * 0.45, y - r * 0.45);
    cairo_line_to(cr, x + r * 0.45, y - r * 0.45);
    cairo_line_to(cr, x - r * 0.45, y + r * 0.45);
    cairo_line_to(cr, x + r * 0.45, y + r * 0.45);
    cairo_stroke(cr);
}

}  // namespace

QString amountInWords(double amount) {
    const DecimalText d = toDecimalText(std::abs(amount), 2);
    const qint64 lira = d.integerDigits.toLongLong();
    const int kurus = d.fractionDigits.toInt();
    QString words = wholeInWords(lira) + QStringLiteral(" Türk Lirası");
    if (kurus > 0)
        words += u' ' + wordsBelowThousand(kurus) + QStringLiteral(" Kuruş");
    return words;
}

QByteArray receiptPdf(const Receipt& r) {
    QByteArray pdf;
    // A5 in points.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &pdf, 419.53, 595.28);
    const QByteArray stamp = r.when.toString(Qt::ISODate).toUtf8();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, stamp.constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, stamp.constData());
    const QByteArray title = QStringLiteral("Sanal POS ödeme makbuzu %1").arg(r.number).toUtf8();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Zerda B2B");
    cairo_t* cr = cairo_create(surface);

    logo(cr, 52, 60, 26);
    cairo_set_source_rgb(cr, 0.0, 0.25, 0.5);
    text(cr, 88, 55, QStringLiteral("ZERDA OTOMOTİV"), 18, true);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    text(cr, 88, 73, kDistributor, 8.5);
    cairo_set_source_rgb(cr, 0.75, 0.8, 0.86);
    cairo_rectangle(cr, 28, 100, 363.5, 1.2);
    cairo_fill(cr);

    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    text(cr, 28, 132, QStringLiteral("SANAL POS ÖDEME MAKBUZU"), 14, true);
    const QLocale turkish(QLocale::Turkish);
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Makbuz No"), QString::number(r.number)},
        {QStringLiteral("Tarih"), turkish.toString(r.when.date(), QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("Saat"), r.when.time().toString(QStringLiteral("HH:mm:ss"))},
        {QStringLiteral("Cari Kod"), r.accountCode},
        {QStringLiteral("Firma"), r.firm},
        {QStringLiteral("Kart No"), r.maskedCard},
        {QStringLiteral("Onay Kodu"), r.approval},
    };
    double y = 168;
    for (const auto& [caption, value] : rows) {
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        text(cr, 28, y, caption, 10);
        cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
        text(cr, 120, y, value, 10, true);
        y += 22;
    }
    y += 10;
    cairo_set_source_rgb(cr, 0.93, 0.96, 0.99);
    cairo_rectangle(cr, 28, y - 4, 363.5, 62);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    text(cr, 38, y + 18, QStringLiteral("Tutar"), 11);
    const QString figures =
        turkish.toString(roundToCents(r.amount), 'f', 2) + QStringLiteral(" TL");
    text(cr, 120, y + 18, figures, 16, true);
    text(cr, 38, y + 42, QStringLiteral("Yalnız ") + amountInWords(r.amount), 9);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    text(cr, 28, 540, QStringLiteral("Bu makbuz sanal POS tahsilatınız için düzenlenmiştir."), 8);
    text(cr, 28, 554,
         QStringLiteral("Örnek sunucunun ödeme benzetimi: gerçek bir kart işlemi "
                        "yapılmamıştır."),
         8);

    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

QByteArray keptReceiptPdf(Database& database, int number) {
    Query q(
        database.connection(),
        QStringLiteral("SELECT m.pdf, m.kart, m.onay_kodu, m.zaman, t.tutar, t.tarih, c.cariadi, "
                       "c.carikod FROM sanalpos_makbuzlari m JOIN tahsilatlar t "
                       "ON t.idno = m.tahsilat_idno JOIN cariler c ON c.carino = t.carino "
                       "WHERE m.sirano = ?"));
    q.bind(number).exec();
    if (!q.next())
        return {};
    const QByteArray kept = q.value(0).toByteArray();
    if (!kept.isEmpty())
        return kept;
    Receipt r;
    r.number = number;
    r.maskedCard = q.value(1).toString();
    r.approval = q.value(2).toString();
    r.when = QDateTime::fromString(q.value(3).toString(), Qt::ISODate);
    if (!r.when.isValid())
        r.when =
            QDateTime(QDate(1899, 12, 30).addDays(qint64(q.value(5).toDouble())), QTime(12, 0));
    r.amount = q.value(4).toDouble();
    r.firm = q.value(6).toString();
    r.accountCode = q.value(7).toString();
    const QByteArray pdf = receiptPdf(r);
    database.transaction([&](QSqlDatabase& db) {
        Query(db, QStringLiteral("UPDATE sanalpos_makbuzlari SET pdf = ? WHERE sirano = ? AND "
                                 "pdf IS NULL"))
            .bind(pdf)
            .bind(number)
            .exec();
    });
    return pdf;
}

}  // namespace zerda::appserver
