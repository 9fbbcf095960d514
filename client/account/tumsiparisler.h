#pragma once

#include <QDialog>
#include <memory>

#include "common/clientdataset.h"
#include "protocol/records.h"
#include "server/connection.h"

namespace zerda {

class TcxGrid;

// "Sipariş Hareketleri": the order lines of the account, all of them or those of one item.
class Ttumsiparisler : public QDialog {
    Q_OBJECT
public:
    explicit Ttumsiparisler(QWidget* owner);

    const TSonucBilgisi* sbilgi = nullptr;  // the main window's session, not changed here
    int stokno = 0;                         // 0: every item
    const Connection* bagc = nullptr;       // the main connection

    // Loads the lines on a worker into the open window; then loaded. A failure is told.
    void Getir();
    // At 50, 50 with the screen less 100 by 150 pixels.
    void Goster();
    TcxGrid* grid() const { return m_grid; }
    ClientDataSet bakiyesepet;

Q_SIGNALS:
    void loaded();

private:
    TcxGrid* m_grid;
};

}  // namespace zerda
