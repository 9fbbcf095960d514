#pragma once

class QGridLayout;
class QLabel;
class QString;
class QWidget;

namespace zerda {

// The five totals of an order beside their captions, "Toplam:", "İndirim Toplam:", "Ara Toplam:",
// "Vergi:" and "Genel Toplam:" (bold), in the labels aratoplaml, indiriml, nettutarl, vergil and
// geneltoplaml, which start at "0,00".
struct TotalLabels {
    QGridLayout* layout = nullptr;
    QLabel* aratoplaml = nullptr;
    QLabel* indiriml = nullptr;
    QLabel* nettutarl = nullptr;
    QLabel* vergil = nullptr;
    QLabel* geneltoplaml = nullptr;

    // Writes the five amounts in the money format.
    void write(double toplam, double indirim, double net, double vergi, double genel) const;
};
// The layout is the caller's to place (and so to own); the labels belong to the parent.
TotalLabels makeTotalLabels(QWidget* parent);

}  // namespace zerda
