#pragma once

#include <QList>
#include <QWidget>

#include "common/clientdataset.h"
#include "common/stokkolonlari.h"
#include "common/toplamlar.h"
#include "protocol/records.h"

class QLabel;
class QPlainTextEdit;

namespace zerda {

// The totals of an order's lines worked out here: T and I the sums of TUTAR and INDIRIMTUTAR,
// each rounded to cents as it grows; N = T - I; the tax V = R(N x 1.2) - N at the fixed rate of
// 20 %, whatever the lines' own rates; G = N + V.
struct OrderTotals {
    double T = 0, I = 0, N = 0, V = 0, G = 0;
};
OrderTotals orderTotals(ClientDataSet& lines);

// The foot of the order windows: the order's details in "Sipariş Bilgileri", the dealer's message
// and the note of the one who took the order, and the totals.
class OrderFooterPanel : public QWidget {
    Q_OBJECT
public:
    explicit OrderFooterPanel(QWidget* parent);
    // The totals as "#,###,##0.00", the grand total with at least two integer digits (00,00).
    void showTotals(const OrderTotals& t);
    // The footer's texts; with the seller's note, a note that is not only blanks is added under
    // 22 hyphens and "Satıcı Notu:".
    void showFooter(const TSiparisDipAyrinti& dip, bool saticiNotuyla);

private:
    QList<QLabel*> m_details;  // state, delivery, cargo kind, cargo, who gave it
    TotalLabels m_totals;
    QPlainTextEdit* m_sizin = nullptr;
    QPlainTextEdit* m_bizim = nullptr;
};

// Where the columns of an order-line grid are shown: an order's lines, the order movements, or
// the open balances.
enum class LineList { Order, Movements, Balances };

// The columns of the order-line grids, the shown ones with their weights, and those switched by
// the customer type hidden; the footer counts the lines and sums MIKTAR and KALAN.
void setUpOrderLineColumns(TcxGridView* view, LineList list);

// Each visible column gets its weight times trunc((grid width - 30) / sum of the weights), at
// least what it needs.
void sizeLineColumnsByWeight(TcxGridView* view, int gridWidth);

// Shows or hides the column and puts it into or takes it out of the user's column choice.
void setColumnShown(TcxGridView* view, const QString& field, bool shown);

}  // namespace zerda
