#pragma once

#include <QDialog>
#include <memory>

#include "common/clientdataset.h"
#include "protocol/records.h"
#include "protocol/result.h"
#include "server/connection.h"

class QDateEdit;
class QPushButton;
class QTabWidget;

namespace zerda {

class TcxGrid;

// "Raporlar": a salesperson's orders received and items sold over two dates, each on a page of
// its own; "Göster" fills the page that shows. The orders are grouped by salesperson, each group
// with its total and count, and closed after every load.
class Traporform : public QDialog {
    Q_OBJECT
public:
    explicit Traporform(QWidget* owner = nullptr);
    ~Traporform() override;

    std::shared_ptr<Connection> bagc;  // the window's own clone of the main connection
    TSonucBilgisi* sbilgi = nullptr;   // the session record itself

    ClientDataSet siparis;
    ClientDataSet stok;

    void Button1Click();
    bool loading() const;
    TcxGrid* orderGrid() const { return m_orderGrid; }
    TcxGrid* stockGrid() const { return m_stockGrid; }

Q_SIGNALS:
    // A "Göster" has ended: whether the rows came.
    void loadFinished(bool loaded);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildGrids();
    void loadDone(bool orders, Result<DataTable>& rows);

    QDateEdit* m_tarih1;
    QDateEdit* m_tarih2;
    QPushButton* m_show;
    QTabWidget* m_pages;
    TcxGrid* m_orderGrid;
    TcxGrid* m_stockGrid;
};

}  // namespace zerda
