/*
 * Lists an order's lines from the public data set sepet in a grid, above a footer panel and the
 * close and Excel buttons. SepetHesapla puts the lines' totals in the panel, refreshes the grid
 * footer and then, through DipYaz, shows the footer record asagi with the note and sizes the
 * window. Columns are resized by weight whenever the grid reports a layout is due, and each time
 * the dialog is shown it is centred on its parent.
 */
#include "account/ayrintisiparis.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/controls.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/gridexport.h"

namespace zerda {

Tayrinti_siparis::Tayrinti_siparis(QWidget* owner)
    : QDialog(owner),
      m_grid(new TcxGrid(QStringLiteral("cxGrid2"), QStringLiteral("cxGridDBTableView1"), this)),
      m_dip(new OrderFooterPanel(this)) {
    setObjectName(QStringLiteral("ayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dip, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* close = namedButton(this, QStringLiteral("Button1"), QStringLiteral("Kapat"));
    QPushButton* excel =
        namedButton(this, QStringLiteral("Button2"), QStringLiteral("Excel Kaydet"));
    buttons->addWidget(close);
    buttons->addWidget(excel);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(excel, &QPushButton::clicked, this, [this] { saveToExcel(this, m_grid->view()); });

    setUpOrderLineColumns(m_grid->view(), LineList::Order);
    // The view reads sepet itself, so rows placed in sepet appear without further wiring.
    m_grid->view()->setDataSet(&sepet);
    // The columns follow the grid's width by their weights, whatever the screen.
    connect(m_grid, &TcxGrid::columnLayoutDue, this,
            [this] { sizeLineColumnsByWeight(m_grid->view(), m_grid->width()); });
}

void Tayrinti_siparis::SepetHesapla() {
    m_dip->showTotals(orderTotals(sepet));
    m_grid->refreshFooter();
    DipYaz();
}

void Tayrinti_siparis::DipYaz() {
    m_dip->showFooter(asagi, true);
    // The window is resized only when it has a screen. A 1920 by 1080 screen gives 1820 by 930.
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        resize(area.width() - 100, area.height() - 150);
    }
}

void Tayrinti_siparis::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placeCentred(this, parentWidget());
}

}  // namespace zerda
