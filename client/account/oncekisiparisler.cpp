/*
 * Runs the previous-orders tab. Each time the tab is shown while no load is running, it fetches
 * the account's orders on a server call, shows counts and sums in the footer, and sets both note
 * columns to 200 pixels after the best fit. A double-click opens the focused order's details in a
 * modal window that fills from a second call. The class also opens the all-orders window for a
 * stock item and the open-balances window, both set up for the session's customer type.
 */
#include "account/oncekisiparisler.h"

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include "account/ayrintisiparis.h"
#include "account/bakiyesiparisler.h"
#include "account/tumsiparisler.h"
#include "common/beklesin.h"
#include "common/controls.h"
#include "common/customerrules.h"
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

// Short for Choosable. CARIKOD and CARIADI carry only this flag, without Shown.
constexpr int S = Choosable;

const QList<ColumnDefinition>& orderColumns() {
    static const QList<ColumnDefinition> columns = {
        {"IDNO", "Sipariş No", 1, Shown},
        {"TARIH", "Tarih", 1, Shown},
        {"KARGO", "Kargo Türü", 1, Shown},
        {"TESLIM", "Teslim", 1, Shown},
        {"VEREN", "Veren", 1, Shown},
        {"CARIKOD", "Cari Kod", 1, S},
        {"CARIADI", "Cari Adı", 1, S},
        {"VERGI", "Vergi Tutarı", 1, Shown},
        {"NETTUTAR", "Net Tutar", 1, Shown},
        {"TUTAR", "Tutar", 1, Shown},
        {"DURUM", "Durum", 1, Shown},
        {"KARGOADI", "Kargo Adı", 1, Shown},
        {"VERENINNOTU", "Verenin Notu", 1, Shown | Wrapped},
        {"ALANNOTU", "Alanın Notu", 1, Shown | Wrapped},
    };
    return columns;
}

}  // namespace

OncekiSiparisler::OncekiSiparisler(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    buildColumns();
    whenTabShown(m_parts.pages, m_parts.tab, this, &OncekiSiparisler::soncekiShow);
    connect(view(), &QAbstractItemView::doubleClicked, this, &OncekiSiparisler::S1Click);
}

TcxGridView* OncekiSiparisler::view() const {
    return m_parts.grid->view();
}

void OncekiSiparisler::buildColumns() {
    TcxGridView* v = view();
    setUpList(v, orderColumns(), 40);
    const QString prefix = v->objectName();
    // The order-number footer counts the orders; tax, net and gross amounts are summed.
    v->column(prefix + QStringLiteral("IDNO"))->summary = GridColumn::Summary::Count;
    for (const char* field : {"VERGI", "NETTUTAR", "TUTAR"})
        v->column(prefix + QLatin1String(field))->summary = GridColumn::Summary::Sum;
    v->setDataSet(m_parts.list);
}

bool OncekiSiparisler::loading() const {
    return !m_parts.grid->isEnabled();
}

void OncekiSiparisler::soncekiShow() {
    // A show that comes during a load keeps that load and starts none.
    if (loading())
        return;  // the tab's load is still running
    m_parts.gif->show();
    m_parts.grid->beginLoad();
    const int carino = m_parts.sbilgi->CARINO();
    callServer<DataTable>(
        this, *m_parts.bagc,
        [carino](TServerMethods1Client& p) { return p.OncekiSiparisler(carino).table(); },
        [this](Result<DataTable> rows) { loadDone(rows); });
}

// Formatting runs only when new rows came; on failure the old rows stay and the grid is re-enabled
// and re-fitted before the failure is reported.
void OncekiSiparisler::loadDone(Result<DataTable>& rows) {
    ClientDataSet& list = *m_parts.list;
    if (rows) {
        list.setData(std::move(*rows));
        FormatAyarla(list);
    }
    m_parts.grid->endLoad(&list);
    TcxGridView* v = view();
    // The best fit runs first and the two note columns are then set to 200 pixels, so long notes
    // wrap instead of widening the grid.
    v->ApplyBestFit();
    for (const char* note : {"VERENINNOTU", "ALANNOTU"})
        v->setColumnWidth(
            int(v->gridColumns().indexOf(v->column(v->objectName() + QLatin1String(note)))), 200);
    v->ensureNeededWidths();
    m_parts.gif->hide();
    if (!rows)
        reportFailure(rows.failure());
    Q_EMIT loadFinished(!rows.ok());
}

void OncekiSiparisler::S1Click() {
    if (loading())
        return;
    const int row = view()->focusedRow();
    const int field = m_parts.list->FieldIndex(QStringLiteral("IDNO"));
    // No focused row, or no IDNO field, opens nothing.
    if (row < 0 || field < 0)
        return;
    const int idno = m_parts.list->cell(row, field).toInt();
    Tayrinti_siparis window(m_parts.window);
    struct Order {
        TableReader lines;
        std::optional<TSiparisDipAyrinti> footer;
    };
    // The window opens at once and fills as the order comes; one wait and one message when the
    // server can't be reached, and the window stays empty.
    callServer<Order>(
        &window, *m_parts.bagc,
        [carino = m_parts.sbilgi->CARINO(), idno](TServerMethods1Client& p) {
            TableReader lines = p.SiparisAyrintisi2(carino, idno);
            // The footer is optional; it is copied into the window only when the server gave one.
            return Order{std::move(lines), p.SiparisAytintisiDip(0, idno)};
        },
        [&window, mark = std::make_shared<WaitMark>(&window)](Result<Order> order) {
            if (!order)
                return reportFailure(order.failure());
            ClientDataSet& lines = window.sepet;
            // The rows are copied and formatted with the dataset's controls disabled, and
            // re-enabled before the totals are worked out.
            lines.DisableControls();
            CopyReaderToDataSet(order->lines, lines);
            FormatAyarla(lines);
            lines.EnableControls();
            if (order->footer)
                window.asagi.Kopyala(*order->footer);
            window.SepetHesapla();
        });
    // Works out the totals of the still-empty window so it shows them while the order loads; the
    // callback does it again on the real lines.
    window.SepetHesapla();
    runModal(&window);
}

// The session, stock number and connection are set before Getir, which uses them. Salespeople get
// the ELDEKI column, and customers whose rules do not allow the line state lose DURUM.
void OncekiSiparisler::TumSiparisleriGoster(int stokno) {
    Ttumsiparisler window(m_parts.window);
    window.sbilgi = m_parts.sbilgi;
    window.stokno = stokno;
    window.bagc = m_parts.bagc;
    const CustomerRules rules = customerRules(m_parts.sbilgi->MusteriTipi());
    TcxGridView* v = window.grid()->view();
    if (rules.salesperson)
        setColumnShown(v, QStringLiteral("ELDEKI"), true);
    if (!rules.seesLineState)
        setColumnShown(v, QStringLiteral("DURUM"), false);
    window.Getir();
    window.Goster();
    runModal(&window);
}

// Opens on its own rather than embedded, hence false; BakiyeAlalim starts the load before the
// window is sized and shown modally.
void OncekiSiparisler::BakiyeleriGoster() {
    Tbakiyesiparisler window(m_parts.window);
    window.bagc = m_parts.bagc;
    window.sbilgi = m_parts.sbilgi;
    window.adaptToCustomerType(m_parts.sbilgi->MusteriTipi(), false);
    window.BakiyeAlalim();
    window.Goster();
    runModal(&window);
}

}  // namespace zerda
