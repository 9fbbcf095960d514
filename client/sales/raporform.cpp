/*
 * A dialog with two report tabs, orders taken and stock sold, each a grid over its own data set,
 * filled from the server for a chosen date range. Button1Click picks the report from the current
 * tab, disables Göster and runs the report call on a background task. loadDone puts the returned
 * table into that tab's data set and ends the grid's load. The Göster button's enabled state is
 * the form's only busy flag, and bagc and sbilgi must be set before a click does anything.
 */
#include "sales/raporform.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/controls.h"
#include "common/datebox.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/gridgroups.h"
#include "common/mesajgoster.h"
#include "common/stokkolonlari.h"
#include "common/utils.h"
#include "protocol/tdate.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"
#include "server/tablereader.h"

namespace zerda {

namespace {

// The orders: the shown columns first, under Turkish captions, then the hidden ones.
const QList<ColumnDefinition>& orderColumns() {
    // SATICIADI has no Shown flag, but buildGrids still groups the orders by it.
    static const QList<ColumnDefinition> columns = {
        {"TARIH", "Tarih", 1, Shown},
        {"VERGI", "Vergi", 1, Shown},
        {"NETTUTAR", "Net Tutar", 1, Shown},
        {"TUTAR", "Tutar", 1, Shown},
        {"KARGO", "Kargo", 1, Shown},
        {"TESLIM", "Teslim", 1, Shown},
        {"VEREN", "Veren", 1, Shown},
        {"CARIKOD", "Cari Kod", 1, Shown},
        {"CARIADI", "Cari Adı", 2, Shown | Wrapped},  // gives way (whole in its tip) to figures
        {"DURUM", "Durum", 1, Shown},
        {"KARGOADI", "Kargo Firması", 1, Shown},
        {"SATICIADI", "Satıcı", 1, 0},
        {"IDNO", "Sipariş No", 1, 0},
        {"CARINO", "Cari No", 1, 0},
        {"KUR", "Kur", 1, 0},
        {"KURTL", "Kur TL", 1, 0},
        {"VERENIDNO", "Veren No", 1, 0},
    };
    return columns;
}

const QList<ColumnDefinition>& stockColumns() {
    static const QList<ColumnDefinition> columns = {
        {"BARKOD", "Barkod", 1, Shown},          {"KOD", "Kod", 1, Shown},
        {"ADI", "Açıklama", 2, Shown | Wrapped}, {"DEPARTMAN", "Departman", 1, Shown},
        {"MIKTAR", "Miktar", 1, Shown},          {"NETTUTAR", "Net Tutar", 1, Shown},
        {"TLVERGI", "Vergi", 1, Shown},          {"TUTAR", "Tutar", 1, Shown},
    };
    return columns;
}

// The reports' look: a slate header and light rows, apart from the program's lists.
void reportView(TcxGridView* view) {
    view->setStyleSheet(QStringLiteral(
        "QTableView { background: white; alternate-background-color: #F5F7FA;"
        " selection-background-color: #CFE3F6; selection-color: black; gridline-color: #E1E6EC; }"
        "QHeaderView::section:horizontal { background: #3B4F63; color: white; font-weight: bold;"
        " border: 1px solid #506579; padding: 2px; }"
        "QHeaderView::section:vertical { background: #E9EEF4; border: 0; border-bottom: 1px solid"
        " #D5DDE6; }"));
    view->setRowHeight(24);
    view->setHeaderHeight(28);
}

TcxGrid* reportGrid(QWidget* page, const QString& name, const QList<ColumnDefinition>& columns) {
    auto* grid = new TcxGrid(name, name + QStringLiteral("DBTableView1"), page);
    TcxGridView* view = grid->view();
    setUpList(view, columns, 24);
    reportView(view);
    // Columns are found by the view's object name followed by the field, both here and in the
    // helpers below.
    const QString prefix = view->objectName();
    for (const ColumnDefinition& c : columns)
        view->column(prefix + QLatin1String(c.field))->userMayShow = false;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

// Right-aligns the listed figure columns and gives each a footer summary. Each field must name a
// column of the view.
void sagaYasla(TcxGridView* view, std::initializer_list<const char*> fields,
               GridColumn::Summary summary) {
    for (const char* field : fields) {
        GridColumn* c = view->column(view->objectName() + QLatin1String(field));
        c->alignment = Qt::AlignRight | Qt::AlignVCenter;
        c->summary = summary;
    }
}

}  // namespace

// The two grids start null and are made by buildGrids at the end of the constructor, after the tab
// widget exists.
Traporform::Traporform(QWidget* owner)
    : QDialog(owner),
      m_tarih1(new DateBox(QStringLiteral("tarih1"), this)),
      m_tarih2(new DateBox(QStringLiteral("tarih2"), this)),
      m_show(namedButton(this, QStringLiteral("Button1"), QStringLiteral("Göster"))),
      m_pages(new QTabWidget(this)),
      m_orderGrid(nullptr),
      m_stockGrid(nullptr) {
    setObjectName(QStringLiteral("raporform"));
    setWindowTitle(QStringLiteral("Raporlar"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* strip = new QHBoxLayout;
    strip->addWidget(namedLabel(this, QStringLiteral("Label1"), QStringLiteral("Tarihler")));
    for (QDateEdit* picker : {m_tarih1, m_tarih2}) {
        picker->setMinimumWidth(130);
        strip->addWidget(picker);
    }
    strip->addWidget(m_show);
    strip->addStretch();
    layout->addLayout(strip);
    m_pages->setObjectName(QStringLiteral("raporsayfalari"));
    m_pages->setStyleSheet(
        QStringLiteral("QTabBar::tab { color: white; font-weight: bold; padding: 6px 18px; }"));
    layout->addWidget(m_pages);
    buildGrids();
    connect(m_show, &QPushButton::clicked, this, &Traporform::Button1Click);
}

Traporform::~Traporform() = default;

void Traporform::buildGrids() {
    // The tabs are told apart later by these object names; Button1Click checks for tabsiparis.
    auto* orders = new QWidget;
    orders->setObjectName(QStringLiteral("tabsiparis"));
    m_pages->addTab(orders, QStringLiteral("Alınan Siparişler"));
    auto* items = new QWidget;
    items->setObjectName(QStringLiteral("tabstok"));
    m_pages->addTab(items, QStringLiteral("Satılan Stoklar"));

    m_orderGrid = reportGrid(orders, QStringLiteral("cxGrid1"), orderColumns());
    TcxGridView* o = m_orderGrid->view();
    // The net and the VAT are summed as the amount is, over each salesperson and over all.
    sagaYasla(o, {"VERGI", "NETTUTAR", "TUTAR"}, GridColumn::Summary::Sum);
    const QString prefix = o->objectName();
    for (const char* field : {"VERGI", "NETTUTAR", "TUTAR"})
        o->column(prefix + QLatin1String(field))->groupSummary = GridColumn::Summary::Sum;
    // The date column counts orders, both in the footer and in each group.
    GridColumn* date = o->column(prefix + QStringLiteral("TARIH"));
    date->summary = GridColumn::Summary::Count;
    date->groupSummary = GridColumn::Summary::Count;
    o->setDataSet(&siparis);
    // Orders are grouped by salesperson, a hidden column, so each group shows its count and its
    // sums.
    o->groupBy(o->column(prefix + QStringLiteral("SATICIADI")));

    m_stockGrid = reportGrid(items, QStringLiteral("cxGrid2"), stockColumns());
    TcxGridView* s = m_stockGrid->view();
    sagaYasla(s, {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"}, GridColumn::Summary::Sum);
    s->setDataSet(&stok);
    // Column widths are recomputed whenever the grid asks for it; the grid is the connection's
    // context, so the connection ends with the grid.
    for (TcxGrid* grid : {m_orderGrid, m_stockGrid})
        connect(grid, &TcxGrid::columnLayoutDue, grid,
                [grid] { KolonGenislikAyarla(grid->view(), grid); });
}

void Traporform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The form is sized to the screen each time it is shown.
    fillScreen(this);
}

bool Traporform::loading() const {
    // Göster is disabled only while a report is out, so its state stands for loading.
    return !m_show->isEnabled();
}

void Traporform::Button1Click() {
    // Without a connection or a session, the click does nothing.
    if (loading() || !bagc || !sbilgi)
        return;
    // The report follows the tab open at the click. orders is captured, so the result goes to that
    // tab's grid even if the user switches tabs in the meantime.
    const bool orders = m_pages->currentWidget()->objectName() == QLatin1String("tabsiparis");
    // The session and the dates are copied for the background task, which never touches the form's
    // widgets.
    TSonucBilgisi copy = *sbilgi;
    // The dates go to the server as day numbers, in the order they were picked, without being
    // sorted.
    const double date1 = dayNumberFromDate(m_tarih1->date());
    const double date2 = dayNumberFromDate(m_tarih2->date());
    // beginLoad here is closed by endLoad in loadDone on both outcomes.
    m_show->setEnabled(false);
    (orders ? m_orderGrid : m_stockGrid)->beginLoad();
    callServer<DataTable>(
        this, *bagc,
        [orders, copy, date1, date2](TServerMethods1Client& p) {
            return orders ? p.RaporAlinanSiparisler(copy, date1, date2).table()
                          : p.RaporEnCokSatilanStoklar(copy, date1, date2).table();
        },
        [this, orders](Result<DataTable> rows) { loadDone(orders, rows); });
}

void Traporform::loadDone(bool orders, Result<DataTable>& rows) {
    ClientDataSet& list = orders ? siparis : stok;
    TcxGrid* grid = orders ? m_orderGrid : m_stockGrid;
    const bool loaded = rows.ok();
    // Rows that did not come leave the grid with the ones it had.
    if (loaded) {
        // The table is moved into the data set.
        list.setData(std::move(*rows));
        FormatAyarla(list);
    }
    // endLoad runs on failure as well, closing the beginLoad from Button1Click.
    grid->endLoad(&list);
    if (loaded && orders)
        grid->view()->groups()->setAllExpanded(false);
    // A fresh stock report focuses its first row, but only when there is one.
    if (loaded && !orders && list.RecordCount() > 0)
        grid->view()->setFocusedRow(0);
    m_show->setEnabled(true);
    // Without a connection nothing is said; an error of the server's is.
    if (!loaded && rows.failure().kind != Failure::Kind::Unreachable)
        standardMessage(QMessageBox::Critical,
                        QStringLiteral("Rapor alınamadı:\r\n") + rows.failure().message);
    // Unlike the flag of Duyurular, true here means the report arrived.
    Q_EMIT loadFinished(loaded);
}

}  // namespace zerda
