/*
 * Turns a card-payment receipt into a one-page A5 PDF and spells amounts out in Turkish words.
 * receiptPdf draws the receipt's fields at fixed positions and calls amountInWords for the line
 * under the amount. keptReceiptPdf reads a receipt together with its collection and account. It
 * returns the stored PDF when there is one, and otherwise draws one with receiptPdf and stores it.
 */
#include "appserver/receipts.h"

#include <QLocale>
#include <QStringList>

#include "appserver/database.h"
#include "appserver/pdfdocument.h"
#include "protocol/decimal.h"

namespace zerda::appserver {

namespace {

// Builds the words for 0 to 999 as hundreds, tens, then ones, skipping zero digits, so 0 gives an
// empty string. A single hundred is "Yüz" without "Bir": 345 gives "Üç Yüz Kırk Beş" and 105 gives
// "Yüz Beş".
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
    // Takes three-digit groups from the lowest up and prepends each, so they come out highest
    // first; zero groups are left out. A thousands group of exactly one is "Bin" alone: 1234 gives
    // groups 234 and 1, joined as "Bin İki Yüz Otuz Dört", and 2001000 gives "İki Milyon Bin".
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

}  // namespace

QString amountInWords(double amount) {
    // The sign is dropped, and the amount is split into lira digits and two kuruş digits, so
    // 1234.5 gives 1234 and 50; no kuruş words follow when the kuruş are zero.
    const DecimalText d = toDecimalText(std::abs(amount), 2);
    const qint64 lira = d.integerDigits.toLongLong();
    const int kurus = d.fractionDigits.toInt();
    QString words = wholeInWords(lira) + QStringLiteral(" Türk Lirası");
    if (kurus > 0)
        words += u' ' + wordsBelowThousand(kurus) + QStringLiteral(" Kuruş");
    return words;
}

QByteArray receiptPdf(const Receipt& r) {
    PdfDocument pdf(PdfDocument::kA5Width, PdfDocument::kA5Height,
                    QStringLiteral("Sanal POS ödeme makbuzu %1").arg(r.number), r.when);
    pdf.letterhead(28, 100);
    pdf.colour(0.0, 0.0, 0.0);
    pdf.text(28, 132, QStringLiteral("SANAL POS ÖDEME MAKBUZU"), 14, true);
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
    // Seven rows 22 points apart start at y 168, so y is 322 after the loop and 332 before the
    // amount box; the box is drawn first so the amount text lands on top of it.
    double y = 168;
    for (const auto& [caption, value] : rows) {
        // Each text takes the colour last set: grey captions at x 28, black bold values at x 120.
        pdf.colour(0.35, 0.35, 0.35);
        pdf.text(28, y, caption, 10);
        pdf.colour(0.0, 0.0, 0.0);
        pdf.text(120, y, value, 10, true);
        y += 22;
    }
    y += 10;
    pdf.colour(0.93, 0.96, 0.99);
    pdf.rectangle(28, y - 4, 363.5, 62);
    pdf.colour(0.0, 0.0, 0.0);
    pdf.text(38, y + 18, QStringLiteral("Tutar"), 11);
    pdf.text(120, y + 18, moneyText(r.amount) + QStringLiteral(" TL"), 16, true);
    pdf.text(38, y + 42, QStringLiteral("Yalnız ") + amountInWords(r.amount), 9);
    pdf.colour(0.45, 0.45, 0.45);
    pdf.text(28, 540, QStringLiteral("Bu makbuz sanal POS tahsilatınız için düzenlenmiştir."), 8);
    pdf.text(28, 554,
             QStringLiteral("Örnek sunucunun ödeme benzetimi: gerçek bir kart işlemi "
                            "yapılmamıştır."),
             8);
    return pdf.finish();
}

QByteArray keptReceiptPdf(Database& database, int number) {
    Query q(
        database.connection(),
        QStringLiteral("SELECT m.pdf, m.kart, m.onay_kodu, m.zaman, t.tutar, t.tarih, c.cariadi, "
                       "c.carikod FROM sanalpos_makbuzlari m JOIN tahsilatlar t "
                       "ON t.idno = m.tahsilat_idno JOIN cariler c ON c.carino = t.carino "
                       "WHERE m.sirano = ?"));
    q.bind(number).exec();
    // An unknown receipt number gives empty bytes.
    if (!q.next())
        return {};
    const QByteArray kept = q.value(0).toByteArray();
    // A stored PDF is returned as it is, so later calls give the same bytes as the first.
    if (!kept.isEmpty())
        return kept;
    Receipt r;
    r.number = number;
    r.maskedCard = q.value(1).toString();
    r.approval = q.value(2).toString();
    r.when = QDateTime::fromString(q.value(3).toString(), Qt::ISODate);
    // When the stored time is not an ISO date-time, the time is built from the collection's day
    // number, counted from the code's base day, with noon as the time of day.
    if (!r.when.isValid())
        r.when =
            QDateTime(QDate(1899, 12, 30).addDays(qint64(q.value(5).toDouble())), QTime(12, 0));
    r.amount = q.value(4).toDouble();
    r.firm = q.value(6).toString();
    r.accountCode = q.value(7).toString();
    const QByteArray pdf = receiptPdf(r);
    // The UPDATE only fills a pdf that is still NULL, so a PDF stored in the meantime is kept,
    // while this call still returns the one it drew.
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
