/*
 * The order-movements dialog: its grid is set up once with the movement columns over bakiyesepet,
 * Getir fills that set from the server, and Goster places the window on its screen.
 */
#include "account/tumsiparisler.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "account/siparisdipi.h"
#include "common/controls.h"
#include "common/grid.h"
#include "common/gridexport.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

Ttumsiparisler::Ttumsiparisler(QWidget* owner)
    : QDialog(owner),
      m_grid(new TcxGrid(QStringLiteral("cxGrid1"), QStringLiteral("cxGrid1DBTableView1"), this)) {
    setObjectName(QStringLiteral("tumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* excel =
        namedButton(this, QStringLiteral("Button2"), QStringLiteral("Excel Kaydet"));
    QPushButton* close = namedButton(this, QStringLiteral("Button1"), QStringLiteral("Kapat"));
    buttons->addWidget(excel);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(excel, &QPushButton::clicked, this, [this] { saveToExcel(this, m_grid->view()); });
    setUpOrderLineColumns(m_grid->view(), LineList::Movements);
    m_grid->view()->setDataSet(&bakiyesepet);
    // Column widths follow the grid's own width whenever the grid asks for a layout.
    connect(m_grid, &TcxGrid::columnLayoutDue, this,
            [this] { sizeLineColumnsByWeight(m_grid->view(), m_grid->width()); });
}

void Ttumsiparisler::Getir() {
    callServer<TableReader>(
        this, *bagc,
        [carino = sbilgi->CARINO(), stokno = stokno](TServerMethods1Client& p) {
            return p.TumSiparislerVer(carino, stokno);
        },
        [this, mark = std::make_shared<WaitMark>(this)](Result<TableReader> rows) {
            if (!rows)
                return reportFailure(rows.failure());
            bakiyesepet.DisableControls();
            CopyReaderToDataSet(*rows, bakiyesepet);
            FormatAyarla(bakiyesepet);
            bakiyesepet.EnableControls();
            m_grid->refreshFooter();
            Q_EMIT loaded();
        });
}

void Ttumsiparisler::Goster() {
    if (const QScreen* s = screen()) {
        // Example: a 1920 by 1080 screen gives a 1820 by 930 window at 50, 50.
        const QRect area = s->geometry();
        setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 150);
    }
}

}  // namespace zerda
