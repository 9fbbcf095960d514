/*
 * Builds the strip that names the stock-state pictures: a caption label, then each state's
 * 18-pixel icon followed by its label, then a stretch that keeps everything at the left.
 */
#include "common/legend.h"

#include <QHBoxLayout>
#include <QLabel>

#include "common/resources.h"

namespace zerda {

QWidget* stateLegend(QWidget* parent, const QString& name) {
    auto* legend = new QWidget(parent);
    legend->setObjectName(name);
    legend->setFixedHeight(27);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    // The 11-pixel font is derived from the parent's font, so the parent must not be null.
    QFont small = parent->font();
    small.setPixelSize(11);
    auto add = [&](const QString& text) {
        auto* l = new QLabel(text, legend);
        l->setFont(small);
        row->addWidget(l);
    };
    add(QStringLiteral("Durum Açıklaması:    "));
    // States appear in this listed order, with 5 before 4, not in numeric order.
    for (const auto& [state, text] : {std::pair{1, QStringLiteral(" Stok mevcut  ")},
                                      {2, QStringLiteral(" Telefon Açınız  ")},
                                      {3, QStringLiteral(" Yolda  ")},
                                      {5, QStringLiteral(" Tedarik Sürecinde ")},
                                      {4, QStringLiteral(" Özel Sipariş  ")},
                                      {0, QStringLiteral(" Yok  ")}}) {
        auto* icon = new QLabel(legend);
        icon->setPixmap(Icons::stockState(state).pixmap(18, 18));
        row->addWidget(icon);
        add(text);
    }
    row->addStretch(1);
    return legend;
}

}  // namespace zerda
