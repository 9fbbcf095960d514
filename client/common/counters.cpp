/*
 * Builds tab captions in the "count=label" form, takes them apart again, and words the notice
 * shown over a product list that was cut at the catalogue's limit.
 */
#include "common/counters.h"

#include <QLocale>

#include "protocol/pricing.h"

namespace zerda {

TSonuc BaslikAyir(const QString& caption) {
    TSonuc result;
    result.baslik = caption;
    const qsizetype p = caption.indexOf(QLatin1Char('='));
    // With no "=", the whole caption is the label and the count stays 0.
    if (p < 0)
        return result;
    result.baslik = caption.mid(p + 1, 100);
    bool ok = false;
    const int count = caption.left(p).toInt(&ok);
    // "12=Sepet" gives 12 and "Sepet"; "ab=Sepet" gives 0 and "Sepet".
    result.sayi = ok ? count : 0;
    return result;
}

QString counterCaption(int count, const QString& label) {
    return QString::number(count) + QLatin1Char('=') + label;
}

QString counterCaption(double count, const QString& label) {
    // Without group separators, whatever the locale: BaslikAyir reads the count back, and
    // "1.234" is no number to it.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(count, 'g', 15) + QLatin1Char('=') + label;
}

QString cutListNotice(qsizetype rows) {
    // A list shorter than the limit counts as whole; a list that reaches the limit counts as cut.
    if (rows < kListLimit)
        return {};
    return QStringLiteral("İlk %1 ürün gösteriliyor; aramayı daraltınız.")
        .arg(QLocale(QLocale::Turkish, QLocale::Turkey).toString(kListLimit));
}

}  // namespace zerda
