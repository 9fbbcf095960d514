/*
 * Runs the account statement tab. Each time the tab is shown while no load is running, it disables
 * the grid, fetches the account's statement on a server call and, when it returns, fills the list
 * and works out a running balance over the rows in their order. Whether a load is in flight is
 * read from the grid being disabled between beginLoad and endLoad. A double-click picks a window
 * by the row's type name and opens it modally. The window fills from a second server call while it
 * is already on screen.
 */
#include "account/cariekstre.h"

#include <QTabWidget>

#include "account/evrakayrinti.h"
#include "common/controls.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/stokkolonlari.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

// Built once on first use and shared afterwards; the description's weight of 4 against 1 for the
// rest gives it most of the width.
const QList<ColumnDefinition>& statementColumns() {
    static const QList<ColumnDefinition> columns = {
        {"TARIH", "Tarih", 1, Shown},
        {"TURADI", "Tür Adı", 1, Shown},
        {"EVRAK", "Evrak No", 1, Shown},
        {"BORC", "Borç", 1, Shown},
        {"ALACAK", "Alacak", 1, Shown},
        {"KUR", "Kur", 1, Shown},
        {"BAKIYE", "Bakiye", 1, Shown},
        {"D", "B/A", 1, Shown | Centred},
        {"ACIKLAMA", "Açıklama", 4, Shown | Wrapped},
    };
    return columns;
}

}  // namespace

// The columns exist before the tab-show hook and the double-click are connected, so a show can
// never reach a grid without its columns.
StatementTab::StatementTab(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    buildColumns();
    whenTabShown(m_parts.pages, m_parts.tab, this, &StatementTab::sccariekstreShow);
    connect(view(), &QAbstractItemView::doubleClicked, this, &StatementTab::H1Click);
    // The columns share the grid's width by their weights; the description takes the most.
    connect(m_parts.grid, &TcxGrid::columnLayoutDue, this,
            [this] { view()->sizeColumnsByWeight(m_parts.grid->width(), false, 0); });
}

TcxGridView* StatementTab::view() const {
    return m_parts.grid->view();
}

void StatementTab::buildColumns() {
    TcxGridView* v = view();
    setUpList(v, statementColumns(), 40);
    // Sorting stays off because BAKIYE is a running sum in the rows' order, so a reordered view
    // would show balances that do not follow from the rows above them.
    v->setSortingEnabled(false);
    // Grid columns are found by the view's object name followed by the field name.
    const QString prefix = v->objectName();
    for (const char* field : {"BORC", "ALACAK", "BAKIYE"})
        v->column(prefix + QLatin1String(field))->alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Only the debit and credit get a footer sum; a sum of the running balances would mean
    // nothing.
    for (const char* field : {"BORC", "ALACAK"})
        v->column(prefix + QLatin1String(field))->summary = GridColumn::Summary::Sum;
    v->setDataSet(m_parts.list);
}

bool StatementTab::loading() const {
    return !m_parts.grid->isEnabled();
}

// Shown again while a load runs, the tab keeps that load and starts none.
void StatementTab::sccariekstreShow() {
    if (loading())
        return;
    m_parts.gif->show();
    m_parts.grid->beginLoad();
    // The account number is read here, on the calling thread, and captured by value, so the worker
    // never reads the session.
    const int carino = m_parts.sbilgi->CARINO();
    callServer<DataTable>(
        this, *m_parts.bagc,
        [carino](TServerMethods1Client& p) { return p.CariEkstreVer(carino).table(); },
        [this](Result<DataTable> rows) { loadDone(rows); });
}

// On failure the previous rows stay; their balances are worked out again and the grid is
// re-enabled before the failure is reported. The signal carries true when the load failed.
void StatementTab::loadDone(Result<DataTable>& rows) {
    ClientDataSet& list = *m_parts.list;
    if (rows)
        list.setData(std::move(*rows));
    BakiyeHesapla(list);
    if (list.Active())
        FormatAyarla(list);
    m_parts.grid->endLoad(&list);
    m_parts.gif->hide();
    if (!rows)
        reportFailure(rows.failure());
    Q_EMIT loadFinished(!rows.ok());
}

// The method quietly does nothing if any of BORC, ALACAK, BAKIYE or D is missing. The sum is
// rounded at each row, so rounding errors cannot build up. For example, rows (100, 0) and then (0,
// 100.004) give 100 "B" and then 0 with a blank.
void StatementTab::BakiyeHesapla(ClientDataSet& statement) {
    if (!statement.Active())
        return;
    const int borc = statement.FieldIndex(QStringLiteral("BORC"));
    const int alacak = statement.FieldIndex(QStringLiteral("ALACAK"));
    const int bakiye = statement.FieldIndex(QStringLiteral("BAKIYE"));
    const int d = statement.FieldIndex(QStringLiteral("D"));
    if (borc < 0 || alacak < 0 || bakiye < 0 || d < 0)
        return;
    // Controls stay disabled for the whole edit pass; the cursor is put back on the first row
    // before they are re-enabled.
    statement.DisableControls();
    double b = 0;
    for (statement.First(); !statement.Eof(); statement.Next()) {
        statement.Edit();
        // In cents, so that a settled account is 0 and not a residue flagged "A" or "B".
        b = IkiHaneYuvarla(b +
                           (statement.Fields(borc).AsFloat() - statement.Fields(alacak).AsFloat()));
        // A rounded -0.0 also compares equal to 0, and the assignment turns it into +0.
        if (b == 0)
            b = 0;  // never "-0,00"
        statement.Fields(bakiye).setValue(b);
        statement.Fields(d).setValue(b > 0   ? QStringLiteral("B")
                                     : b < 0 ? QStringLiteral("A")
                                             : QStringLiteral(" "));
        statement.Post();
    }
    statement.First();
    statement.EnableControls();
}

// The exact names are checked first. So "Tahsilat" is 1 even though another branch could match,
// and a name such as "Satış Faturası" is 2.
int StatementTab::EvrakTuru(const QString& name) {
    if (name == QLatin1String("Tediye") || name == QLatin1String("Tahsilat"))
        return 1;
    if (name.contains(QLatin1String("Fatura")))
        return 2;
    return 0;
}

void StatementTab::H1Click() {
    if (loading())
        return;
    ClientDataSet& list = *m_parts.list;
    // The focused row is checked against the list's bounds, since the view may point at no row or
    // at one past the data.
    const int row = view()->focusedRow();
    if (row < 0 || row >= list.RecordCount())
        return;
    const QString name = list.cell(row, list.FieldIndex(QStringLiteral("TURADI"))).toString();
    const int idno = list.cell(row, list.FieldIndex(QStringLiteral("IDNO"))).toInt();
    switch (EvrakTuru(name)) {
        case 2:
            FaturaGoster(idno);
            break;
        case 1:
            TahsilatGoster(idno);
            break;
        default:
            break;
    }
}

// The window lives on this stack until runModal returns, and it is the server call's context. The
// wait mark belongs to the callback through the shared pointer, so it lasts until the callback has
// run or is dropped.
void StatementTab::FaturaGoster(int idno) {
    Tayrinti_fatura window(m_parts.window);
    struct Invoice {
        TableReader lines;
        TableReader totals;
    };
    // The window opens at once and fills as the invoice comes.
    callServer<Invoice>(
        &window, *m_parts.bagc,
        [carino = m_parts.sbilgi->CARINO(), idno](TServerMethods1Client& p) {
            // The lines and the totals come from one worker call on the same proxy, lines first; a
            // failure in either gives a single failure.
            TableReader lines = p.FaturaGetir(carino, idno);
            return Invoice{std::move(lines), p.FaturaAltGetir(idno)};
        },
        [&window, mark = std::make_shared<WaitMark>(&window)](Result<Invoice> invoice) {
            if (!invoice)
                return reportFailure(invoice.failure());
            CopyReaderToDataSet(invoice->lines, window.fatura);
            CopyReaderToDataSet(invoice->totals, window.alt);
            window.EnIyile();
        });
    // Called before the data arrives, so the empty window is sized and laid out at once; the
    // callback calls it again once the rows are in.
    window.EnIyile();
    runModal(&window);
}

void StatementTab::TahsilatGoster(int idno) {
    Tayrinti_tahsilat window(m_parts.window);
    struct Collection {
        TableReader rows;
        int sirano = 0;
    };
    // The window keeps the connection for its later "PDF Al" download.
    window.bagc = m_parts.bagc;
    callServer<Collection>(
        &window, *m_parts.bagc,
        [idno](TServerMethods1Client& p) {
            TableReader rows = p.Tahsilat(idno);
            return Collection{std::move(rows), p.SanalposSiranoVer(idno)};
        },
        [&window, mark = std::make_shared<WaitMark>(&window)](Result<Collection> collection) {
            if (!collection)
                return reportFailure(collection.failure());
            CopyReaderToDataSet(collection->rows, window.TAH);
            window.sirano = collection->sirano;
            window.EnIyile();
            window.receiptShown();
        });
    window.EnIyile();
    // With sirano still 0 this hides "PDF Al"; the callback shows it again once a number above 0
    // has come.
    window.receiptShown();
    runModal(&window);
}

}  // namespace zerda
