#pragma once

#include <QDialog>

#include "common/clientdataset.h"
#include "common/toplamlar.h"
#include "server/connection.h"

class QPushButton;

namespace zerda {

class TcxGrid;

// "Evrak Ayrıntısı": an invoice's lines with its header and the totals the server gives.
class Tayrinti_fatura : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget* owner);

    ClientDataSet fatura;  // the lines
    ClientDataSet alt;     // the totals row

    // Fits the columns to their content, writes the header and totals, sizes the window.
    void EnIyile();
    TcxGrid* grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BelgeBilgileriYaz();
    TcxGrid* m_grid;
    QList<QLabel*> m_header;  // date, kind, representative, number, term
    TotalLabels m_totals;
};

// "Evrak Ayrıntı": a collection or payment, and its card-payment receipt as a PDF when it has one.
class Tayrinti_tahsilat : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_tahsilat(QWidget* owner);

    ClientDataSet TAH;
    Connection* bagc = nullptr;  // the main connection itself
    int sirano = 0;              // the receipt's number; 0 or less when there is none

    void EnIyile();
    // Shows "PDF Al" for a receipt number above 0.
    void receiptShown();
    // "PDF Al": the receipt into "sanalposodeme<number>.pdf" in the documents folder, replacing an
    // older one, opened with the desktop; any failure of the transfer leaves no file, silently.
    void belgeyazClick();
    // The receipt's file.
    QString receiptPath() const;

Q_SIGNALS:
    void receiptSaved(bool saved);

private:
    TcxGrid* m_grid;
    QPushButton* m_belgeyaz;
};

}  // namespace zerda
