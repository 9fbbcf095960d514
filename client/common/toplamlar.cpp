#include "common/toplamlar.h"

#include <QGridLayout>
#include <QLabel>

#include "common/controls.h"

namespace zerda {

QGridLayout* toplamEtiketleri(QWidget* parent) {
    auto* totals = new QGridLayout;
    int line = 0;
    for (const auto& [caption, name] : {std::pair{"Toplam:", "aratoplaml"},
                                        {"İndirim Toplam:", "indiriml"},
                                        {"Ara Toplam:", "nettutarl"},
                                        {"Vergi:", "vergil"},
                                        {"Genel Toplam:", "geneltoplaml"}}) {
        auto* c = new QLabel(QString::fromUtf8(caption), parent);
        QLabel* v = namedLabel(parent, QLatin1String(name), QStringLiteral("0,00"));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(110);
        if (line == 4) {
            QFont bold = v->font();
            bold.setBold(true);
            c->setFont(bold);
            v->setFont(bold);
        }
        totals->addWidget(c, line, 0);
        totals->addWidget(v, line, 1);
        ++line;
    }
    return totals;
}

}  // namespace zerda
