#pragma once

#include <QDialog>

#include "account/siparisdipi.h"
#include "common/clientdataset.h"
#include "protocol/records.h"

namespace zerda {

class TcxGrid;

// "Sipariş Ayrıntısı": an order's lines with their totals worked out here and the order's footer.
class Tayrinti_siparis : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget* owner);

    ClientDataSet sepet;
    TSiparisDipAyrinti asagi;

    // Shows the totals, then the footer with the seller's note, and sizes the window to the
    // screen less 100 by 150 pixels.
    void SepetHesapla();
    TcxGrid* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DipYaz();
    TcxGrid* m_grid;
    OrderFooterPanel* m_dip;
};

}  // namespace zerda
