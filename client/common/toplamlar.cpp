/*
 * Builds the grid of five order-total captions and value labels, and writes money amounts into
 * them; write needs makeTotalLabels to have filled every label pointer, and both walk the labels
 * in the same order.
 */
#include "common/toplamlar.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>

#include "common/clientdataset.h"
#include "common/controls.h"
#include "common/utils.h"

namespace zerda {

TotalLabels makeTotalLabels(QWidget* parent) {
    TotalLabels labels;
    labels.layout = new QGridLayout;
    int line = 0;
    // Each row pairs a caption, the value label's object name and the struct member that receives
    // the label.
    for (const auto& [caption, name, value] :
         {std::tuple{"Toplam:", "aratoplaml", &labels.aratoplaml},
          std::tuple{"İndirim Toplam:", "indiriml", &labels.indiriml},
          std::tuple{"Ara Toplam:", "nettutarl", &labels.nettutarl},
          std::tuple{"Vergi:", "vergil", &labels.vergil},
          std::tuple{"Genel Toplam:", "geneltoplaml", &labels.geneltoplaml}}) {
        // The captions are read as UTF-8 because of letters such as "İ".
        auto* c = new QLabel(QString::fromUtf8(caption), parent);
        QLabel* v = namedLabel(parent, QLatin1String(name), QStringLiteral("0,00"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(110);
        // Row 4 is the last, "Genel Toplam:", whose caption and value are both bold.
        if (line == 4) {
            QFont bold = v->font();
            bold.setBold(true);
            c->setFont(bold);
            v->setFont(bold);
        }
        labels.layout->addWidget(c, line, 0);
        labels.layout->addWidget(v, line, 1);
        *value = v;
        ++line;
    }
    return labels;
}

void TotalLabels::write(double toplam, double indirim, double net, double vergi,
                        double genel) const {
    // A default-constructed QLocale, so the amounts follow the application's default locale.
    const QLocale locale;
    for (const auto& [label, value] : {std::pair{aratoplaml, toplam},
                                       {indiriml, indirim},
                                       {nettutarl, net},
                                       {vergil, vergi},
                                       {geneltoplaml, genel}})
        label->setText(formatFloat(kParaBicimi, value, locale));
}

}  // namespace zerda
