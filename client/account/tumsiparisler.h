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

    const TSonucBilgisi* bilgi = nullptr;  // the main window's session, not changed here
    int stokno = 0;                        // 0: every item
    std::unique_ptr<Connection> bagim;     // a clone of the main connection

    // Loads the lines: one plain open of bagim; an error goes to the caller.
    void Getir();
    // At 50, 50 with the screen less 100 by 150 pixels.
    void Goster();
    TcxGrid* grid() const { return m_grid; }
    ClientDataSet bakiyesepet;

private:
    TcxGrid* m_grid;
};

}  // namespace zerda
