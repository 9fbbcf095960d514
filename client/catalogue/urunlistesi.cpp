/*
 * Shows either the new-items or the campaign list in its tab. The kind chosen at construction
 * picks the column table and the server call. Each showing of the tab starts a background load
 * whose rows go into the list dataset, update the tab's caption and re-enable the grid. loading()
 * treats a disabled grid as a load still running, and both Goster and DblClick return while it is.
 * A double-click turns the focused row into a stock number through productRequested.
 */
#include "catalogue/urunlistesi.h"

#include <QPointer>
#include <QTabWidget>

#include "common/beklesin.h"
#include "common/controls.h"
#include "common/counters.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/stokkolonlari.h"
#include "common/utils.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

// Short aliases keep the column tables readable.
constexpr int T = Wrapped;
constexpr int S = Choosable;

// Entries without Shown start hidden; those with an empty caption and no flags, such as
// STOK_STOKNO, still give fields that code reads, as DblClick does.
const QList<ColumnDefinition>& newColumns() {
    static const QList<ColumnDefinition> columns = {
        // The description and the model wrap, so that the prices at the end are in sight.
        {"BARKOD", "Barkod", 2, Shown | S},
        {"ADI", "Açıklama", 3, Shown | S | T},
        {"FINISHKOD", "Finish Kod", 2, Shown | S},
        {"BIRIM", "Birim", 1, Shown | S},
        {"MARKA", "Marka", 2, Shown | S},
        {"MODEL", "Model", 2, Shown | S | T},
        {"K", "Kampanyalı", 1, Shown | S | IconOnly | Centred | ZeroWithoutIcon},
        {"LISTEFIYAT1", "Liste Fiyatı", 2, Shown | S},
        {"KAMPFIYAT", "Kampanyalı Fiyatı", 2, Shown | S},
        {"INDIRIMYAZI", "Indirim Oran", 2, Shown | S | Centred},
        {"NETFIYAT", "Net Fiyatı", 2, Shown | S},
        {"KDVDAHIL", "KDV Dahil Fiyat", 2, Shown | S},
        {"OEM1", "Oem1", 2, S},
        {"OEM2", "Oem2", 2, S},
        {"OEM3", "Oem3", 2, S},
        {"OEM4", "Oem4", 2, S},
        {"URETICIKODU", "Üretici Kod", 2, S},
        {"DIGERADI", "Diğer Adı", 2, S},
        {"OEMNO", "Oem No", 2, S},
        {"ANAGRUP", "Ana Grup", 2, S},
        {"OZELKOD", "Özel Kod", 2, S},
        {"KDV", "KDV %", 1, S},
        {"FIYAT", "Liste Fiyatı2", 2, S},
        {"STOK_STOKNO", "", 1, 0},
        {"BARKOD_BARKODNO", "", 1, 0},
        {"DPKOD", "", 1, 0},
        {"KALAN", "Kalan", 1, 0, "cxGridDBColumn19"},
        {"PKOD", "", 1, 0},
        {"ALINANSIPARIS", "Alınan Sip.", 1, 0, "cxGridDBColumn22"},
        {"VERILENSIPARIS", "Verilen Sip.", 1, 0, "cxGridDBColumn23"},
        {"INDIRIM", "İndirim Oran", 1, 0},
    };
    return columns;
}

// Unlike the new-items table, this one has the RESIM, Y and DURUM icon columns and ESKIFIYAT, and
// its K column lacks ZeroWithoutIcon.
const QList<ColumnDefinition>& campaignColumns() {
    static const QList<ColumnDefinition> columns = {
        // Codes, makes and amounts are never wrapped or cut; the texts give way.
        {"BARKOD", "Barkod", 2, Shown | S},
        {"ADI", "Açıklama", 3, Shown | S | T},
        {"RESIM", "Resim", 1, Shown | S | IconOnly | Centred},
        {"FINISHKOD", "Finish Kod", 2, Shown | S},
        {"BIRIM", "Birim", 1, Shown | S},
        {"MARKA", "Marka", 2, Shown | S},
        {"MODEL", "Model", 2, Shown | S | T},
        {"ESKIFIYAT", "Liste Fiyatı", 2, Shown | S},
        {"FIYAT", "Kampanyalı Fiyatı", 2, Shown | S},
        {"Y", "Yeni", 1, Shown | S | IconOnly | Centred},
        {"K", "Kampanyalı", 1, Shown | S | IconOnly | Centred},
        {"INDIRIMYAZI", "İndirim Oran", 2, Shown | S | Centred},
        {"NETFIYAT", "Net Fiyatı", 2, Shown | S},
        {"KDVDAHIL", "KDV Dahil Fiyat", 2, Shown | S},
        {"DURUM", "Durum", 1, Shown | S | IconOnly | Centred},
        {"OEM1", "Oem1", 2, S},
        {"OEM2", "Oem2", 2, S},
        {"OEM3", "Oem3", 2, S},
        {"OEM4", "Oem4", 2, S},
        {"URETICIKODU", "Üretici Kod", 2, S},
        {"DIGERADI", "Diğer Adı", 2, S | T},
        {"OEMNO", "Oem No", 2, S},
        {"ANAGRUP", "Ana Grup", 2, S | T},
        {"OZELKOD", "Özel Kod", 2, S},
        {"KDV", "KDV %", 1, S},
        {"STOK_STOKNO", "", 1, 0},
        {"BARKOD_BARKODNO", "", 1, 0},
        {"DPKOD", "", 1, 0},
        {"KALAN", "Kalan", 1, 0, "cxGridDBColumnKALAN"},
        {"PKOD", "", 1, 0},
        {"ALINANSIPARIS", "Alınan Sip.", 1, 0, "cxGridDBColumn49"},
        {"VERILENSIPARIS", "Verilen Sip.", 1, 0, "cxGridDBColumn50"},
        {"INDIRIM", "", 1, 0},
    };
    return columns;
}

}  // namespace

ProductList::ProductList(Kind kind, Parts parts, QObject* parent)
    : QObject(parent), m_kind(kind), m_parts(std::move(parts)) {
    // The columns and the dataset are set up before the tab hook and the double-click connection,
    // so neither can reach an unbound view.
    buildColumns();
    whenTabShown(m_parts.pages, m_parts.tab, this, &ProductList::Goster);
    connect(view(), &QAbstractItemView::doubleClicked, this, &ProductList::DblClick);
}

TcxGridView* ProductList::view() const {
    return m_parts.grid->view();
}

void ProductList::buildColumns() {
    TcxGridView* v = view();
    setUpList(v, m_kind == Kind::NewItems ? newColumns() : campaignColumns(), 40);
    v->setDataSet(m_parts.list);
}

bool ProductList::loading() const {
    return !m_parts.grid->isEnabled();
}

// Every showing reloads the list; a showing during a running load is ignored.
void ProductList::Goster() {
    if (loading())
        return;  // this tab's load is still running
    m_parts.gif->show();
    m_parts.grid->beginLoad();
    // The session values and the kind are copied so the worker lambda does not touch this object.
    const int carino = m_parts.sbilgi->CARINO();
    const int type = m_parts.sbilgi->MusteriTipi();
    const Kind kind = m_kind;
    callServer<DataTable>(
        this, *m_parts.bagc,
        [carino, type, kind](TServerMethods1Client& p) {
            return kind == Kind::NewItems ? p.YenilerVer2(carino) : p.KampanyaliVer2(carino, type);
        },
        [this](Result<DataTable> rows) { loadDone(rows); });
}

// On failure the list keeps its old rows, but endLoad still runs and the gif is hidden before the
// message is shown.
void ProductList::loadDone(Result<DataTable>& rows) {
    ClientDataSet& list = *m_parts.list;
    if (rows) {
        list.setData(std::move(*rows));
        FormatAyarla(list);
        // A list cut at the limit keeps the counter the start-up gave: how many items there are.
        const QString notice = cutListNotice(list.RecordCount());
        if (notice.isEmpty())
            m_parts.setCaption(counterCaption(
                int(list.RecordCount()), m_kind == Kind::NewItems ? QStringLiteral("Yeni Stoklar")
                                                                  : QStringLiteral("Kampanyalı")));
        m_parts.grid->setNotice(notice);
    }
    m_parts.grid->endLoad(&list);
    m_parts.gif->hide();
    if (!rows)
        reportFailure(rows.failure());
    // loadFinished carries true when the load failed.
    Q_EMIT loadFinished(!rows.ok());
}

void ProductList::DblClick() {
    if (loading())
        return;
    // row is -1 when nothing is focused and field is -1 when the data lacks STOK_STOKNO; either
    // case emits nothing. The value is read by row and column index rather than through the
    // dataset's cursor.
    const int row = view()->focusedRow();
    const int field = m_parts.list->FieldIndex(QStringLiteral("STOK_STOKNO"));
    if (row >= 0 && field >= 0)
        Q_EMIT productRequested(m_parts.list->cell(row, field).toInt());
}

}  // namespace zerda
