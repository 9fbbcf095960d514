#pragma once

class QGridLayout;
class QWidget;

namespace zerda {

// The five totals of an order beside their captions, "Toplam:", "İndirim Toplam:", "Ara Toplam:",
// "Vergi:" and "Genel Toplam:" (bold), in the labels aratoplaml, indiriml, nettutarl, vergil and
// geneltoplaml, which start at "0,00".
QGridLayout* toplamEtiketleri(QWidget* parent);

}  // namespace zerda
