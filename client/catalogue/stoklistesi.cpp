/*
 * The controller of the stock search tab, working on widgets and a data set handed over in Parts:
 * a search edit whose letters are folded as they are typed, search and clear buttons, and a grid
 * bound to the stock data set. araeditEnter disables the edit, which is also the "searching" flag,
 * detaches the grid and runs StokAraGetir on a worker. searchDone loads the rows on this thread,
 * reattaches the grid, and, when the list reaches kListLimit, countAllFound asks for the full
 * count for the caption. StokKolonlariAyarla switches between four price columns in a wide window
 * and one drawn price-information cell, sized by priceCellWidth and painted by drawPriceCell. Each
 * search or clear bumps m_countRequest, so a late count is ignored.
 */
#include "catalogue/stoklistesi.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QToolButton>

#include "common/beklesin.h"
#include "common/counters.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/resources.h"
#include "common/stokkolonlari.h"
#include "common/utils.h"
#include "protocol/pricing.h"
#include "protocol/turkish.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

const QString kBaslik = QStringLiteral("Stok Listesi");
// The backgrounds that drawPriceCell paints for a selected row and for odd rows.
const QColor kSeciliRenk(0xD2, 0xF0, 0xF9);
const QColor kTekSatirRenk(0xEF, 0xEF, 0xEF);

// The grid's columns in order. Prices and the price-information cell are shown by the layout.
const QList<ColumnDefinition>& stockColumns() {
    constexpr int T = Wrapped;  // text columns wrap
    static const QList<ColumnDefinition> columns = {
        {"DURUM", "Durum", 1, Shown | Choosable | IconOnly | Centred},
        {"OEM1", "Oem1", 2, Choosable | T},
        {"OEM2", "Oem2", 2, Choosable | T},
        {"OEM3", "Oem3", 2, Choosable | T},
        {"BARKOD", "Barkod", 2, Choosable | T},
        {"FINISHKOD", "Finish Kod", 2, Shown | Choosable | T},
        {"ADI", "Açıklama", 4, Shown | Choosable | T},
        {"OEM4", "Oem4", 2, Choosable | T},
        {"STOK_STOKNO", "", 1, 0},
        {"URETICIKODU", "Üretici Kod", 2, Choosable | T},
        {"RESIM", "Resim", 1, Shown | Choosable | IconOnly | Centred},
        {"BARKOD_BARKODNO", "", 1, 0},
        {"DIGERADI", "Diğer Adı", 3, Choosable | T},
        {"DPKOD", "", 2, 0},
        {"OEMNO", "Oem No", 2, Choosable | T},
        {"BIRIM", "Birim", 1, Choosable | T},
        {"MARKA", "Marka", 2, Shown | Choosable | T},
        {"MODEL", "Model", 2, Choosable | T},
        {"ANAGRUP", "Ana Grup", 2, Choosable | T},
        {"OZELKOD", "Özel Kod", 2, Choosable | T},
        {"KALAN", "Kalan", 1, 0},
        {"PKOD", "", 1, 0},
        {"KDV", "KDV %", 1, Choosable},
        {"ALINANSIPARIS", "Alınan Sip.", 1, 0},
        {"VERILENSIPARIS", "Verilen Sip.", 1, 0},
        {"LISTEFIYAT1", "Liste Fiyatı", 2, Choosable},
        {"KAMPFIYAT", "Kampanyalı Fiyat", 2, Choosable},
        {"FIYAT", "Liste Fiyatı", 2, Choosable},
        {"Y", "Yeni", 1, Shown | Choosable | IconOnly | Centred},
        {"K", "Kampanyalı", 1, Shown | Choosable | IconOnly | Centred},
        {"INDIRIMYAZI", "İndirim Oran", 2, Shown | Choosable | Centred | T},
        {"NETFIYAT", "Net Fiyatı", 2, Choosable | Large},
        {"KDVDAHIL", "KDV Dahil Fiyat", 3, Choosable},
        {"FiyatBilgisi", "Fiyat Bilgisi", 2, Choosable | Drawn},
    };
    return columns;
}

// The four price columns of the wide layout.
const QStringList& priceColumns() {
    // These are the same four fields that priceInfoText is given for the drawn cell, so the wide
    // and narrow layouts show the same prices.
    static const QStringList names = {QStringLiteral("LISTEFIYAT1"), QStringLiteral("KAMPFIYAT"),
                                      QStringLiteral("NETFIYAT"), QStringLiteral("KDVDAHIL")};
    return names;
}

}  // namespace

StockList::StockList(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {
    buildColumns();
    upperCaseEntry(m_parts.araedit);
    m_parts.araedit->installEventFilter(this);
    connect(m_parts.ara, &QToolButton::clicked, this, &StockList::SpeedButton2Click);
    connect(m_parts.temizle, &QToolButton::clicked, this, &StockList::SpeedButton1Click);
    connect(m_parts.grid, &TcxGrid::columnLayoutDue, this, &StockList::cxGrid1Resize);
    connect(view(), &QAbstractItemView::doubleClicked, this,
            &StockList::cxGrid1DBTableView1DblClick);
}

TcxGridView* StockList::view() const {
    return m_parts.grid->view();
}

void StockList::buildColumns() {
    TcxGridView* v = view();
    setUpList(v, stockColumns(), 0);
    // Columns are named by the view's object name followed by the field name; only the
    // price-information cell gets a custom drawing.
    v->column(v->objectName() + QStringLiteral("FiyatBilgisi"))->customDraw =
        [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
            drawPriceCell(p, o, i);
        };
    view()->setDataSet(m_parts.stok);
}

QChar StockList::searchLetter(QChar typed) {
    return foldTurkish(typed);
}

bool StockList::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the search edit are handled here; every other event is passed on.
    if (watched != m_parts.araedit || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        araeditEnter();
        return true;
    }
    const QString text = key->text();
    // Text longer or shorter than one character, such as a paste, and letters the folding leaves
    // unchanged go through as typed.
    if (text.size() != 1 || searchLetter(text[0]) == text[0])
        return false;
    // The edit receives the plain letter instead, as if it had been typed.
    QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers(), QString(searchLetter(text[0])),
                    key->isAutoRepeat(), ushort(key->count()));
    // The original event is swallowed and a copy with the same key, modifiers and repeat count but
    // the folded text is delivered instead.
    QCoreApplication::sendEvent(m_parts.araedit, &plain);
    return true;
}

bool StockList::searching() const {
    // The disabled edit is the only record of a search in progress: araeditEnter disables it and
    // searchDone enables it again.
    return !m_parts.araedit->isEnabled();
}

void StockList::SpeedButton2Click() {
    if (!searching())
        araeditEnter();
}

void StockList::araeditEnter() {
    // A second Enter during a search does nothing, so only one search runs at a time.
    if (searching())
        return;
    m_parts.pages->setCurrentWidget(m_parts.tab);
    m_parts.araedit->setEnabled(false);
    m_parts.gifstokara->show();
    // The grid neither reads nor paints the data set while it is replaced.
    view()->setDataSet(nullptr);
    view()->beginUpdate();
    view()->filter()->clearAll();
    ++m_countRequest;  // a count still on its way is for the search before
    m_parts.grid->setNotice({});
    const QString text = m_parts.araedit->text();  // as it stands, untrimmed
    // The session is copied so the worker holds its own copy.
    TSonucBilgisi session = *m_parts.sbilgi;
    Q_EMIT searchStarted(text);
    // The worker only fetches and decodes; the rows go into the data set on this thread.
    callServer<DataTable>(
        this, *m_parts.bagc,
        [text, session](TServerMethods1Client& p) { return p.StokAraGetir(text, session); },
        [this](Result<DataTable> rows) { searchDone(rows); });
}

void StockList::searchDone(Result<DataTable>& rows) {
    ClientDataSet& stok = *m_parts.stok;
    if (rows) {
        // The rows are moved into the data set here on the UI thread while the grid is still
        // detached.
        stok.setData(std::move(*rows));
        FormatAyarla(stok);
        m_parts.setCaption(counterCaption(int(stok.RecordCount()), kBaslik));
    }
    m_parts.grid->setNotice(rows ? cutListNotice(stok.RecordCount()) : QString());
    // A full count is requested only when the list has reached the limit, so it may hold just part
    // of what the search found.
    if (rows && stok.RecordCount() >= kListLimit)
        countAllFound(m_parts.araedit->text());
    m_parts.araedit->setEnabled(true);
    view()->setDataSet(&stok);
    view()->endUpdate();
    m_parts.araedit->selectAll();
    m_parts.araedit->setFocus();
    m_parts.gifstokara->hide();
    // On failure the rows of the search before are emptied and the caption loses its count, so
    // nothing from the old search is shown as a result of the new text.
    if (!rows) {
        if (stok.Active())
            stok.EmptyDataSet();
        // The server's own reason when it refused the search (a text of too many words, say).
        reportFailure(rows.failure());
        m_parts.setCaption(kBaslik);
    }
    m_parts.grid->refreshFooter();
    // The price cell's width follows the prices now shown.
    StokKolonlariAyarla();
    // The argument is true when the search failed.
    Q_EMIT searchFinished(!rows.ok());
}

void StockList::countAllFound(const QString& text) {
    TSonucBilgisi session = *m_parts.sbilgi;
    const int search = ++m_countRequest;
    callServer<int>(
        this, *m_parts.bagc,
        [text, session](TServerMethods1Client& p) { return p.StokAraSay(text, session); },
        [this, search](Result<int> found) {
            // The counter tells how many the text finds; the list says it shows the first ones.
            // Nothing is said when the count does not come: the list and its notice stand.
            if (found && search == m_countRequest && *found > m_parts.stok->RecordCount())
                m_parts.setCaption(counterCaption(*found, kBaslik));
        });
}

void StockList::SpeedButton1Click() {
    // The clear button is ignored during a search, since the grid is then detached.
    if (searching())
        return;
    if (m_parts.stok->Active()) {
        m_parts.stok->EmptyDataSet();
        m_parts.setCaption(kBaslik);
    }
    // The bump drops any count still on its way for the list that is being cleared.
    ++m_countRequest;
    m_parts.grid->setNotice({});
    m_parts.pages->setCurrentWidget(m_parts.tab);
    view()->filter()->clearAll();
    m_parts.araedit->clear();
    m_parts.araedit->selectAll();
    m_parts.araedit->setFocus();
    m_parts.grid->refreshFooter();
}

void StockList::cxGrid1Resize() {
    // While a search runs the grid is detached, so layout is skipped; searchDone lays the columns
    // out once the rows are in.
    if (!searching())
        StokKolonlariAyarla();
}

void StockList::StokKolonlariAyarla() {
    TcxGridView* v = view();
    const QString prefix = v->objectName();
    // Wider than kGenisEkran: four price columns and 50 px rows. Otherwise: the single price cell,
    // with 100 px rows to fit its three or four lines.
    const bool wide = m_parts.window->width() > kGenisEkran;
    v->beginUpdate();
    for (const QString& field : priceColumns())
        v->column(prefix + field)->setVisible(wide);
    GridColumn* priceCell = v->column(prefix + QStringLiteral("FiyatBilgisi"));
    priceCell->setVisible(!wide);
    v->setRowHeight(wide ? 50 : 100);
    const QList<GridColumn*> visible = v->visibleColumns();
    QList<int> weights;
    // Each visible column's tag is its share of the grid's width.
    for (const GridColumn* c : visible)
        weights << c->tag;
    QList<int> widths = weightedColumnWidths(weights, m_parts.grid->width());
    // In the narrow layout OEM1 to OEM3 are fixed at 80 px and the price cell at 150 px, and the
    // price cell's minimum width comes from its longest line.
    if (!wide) {
        for (int i = 0; i < widths.size(); ++i) {
            const QString field = visible[i]->fieldName;
            if (field == QLatin1String("OEM1") || field == QLatin1String("OEM2") ||
                field == QLatin1String("OEM3"))
                widths[i] = 80;
            else if (visible[i] == priceCell)
                widths[i] = 150;
        }
        priceCell->minimumWidth = priceCellWidth();
    }
    v->setColumnWidthsFitting(widths, m_parts.grid->width());
    v->endUpdate();
}

QString StockList::priceInfoText(double liste, double kampanya, double net, double kdvli) {
    const QLocale locale;
    auto money = [&](double v) { return formatFloat(kParaBicimi, v, locale); };
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Liste Fiyatı: ") + money(liste) + crlf;
    // The campaign line appears only for a positive campaign price, so the text has three or four
    // lines, each ended by CR LF.
    if (kampanya > 0)
        text += QStringLiteral("Kampanyalı Fiyat: ") + money(kampanya) + crlf;
    text += QStringLiteral("NetFiyat: ") + money(net) + crlf;
    text += QStringLiteral("KDV li Fiyat: ") + money(kdvli) + crlf;
    return text;
}

int StockList::priceCellWidth() const {
    const TcxGridView* v = view();
    const QFontMetrics metrics(v->font());
    auto column = [&](const char* field) {
        return int(v->gridColumns().indexOf(v->column(v->objectName() + QLatin1String(field))));
    };
    const int list = column("LISTEFIYAT1"), campaign = column("KAMPFIYAT"),
              net = column("NETFIYAT"), vat = column("KDVDAHIL");
    const QAbstractItemModel* model = v->model();
    int widest = 0;
    // At most the first 5000 rows are measured, which limits the cost on a long list.
    for (int r = 0; r < std::min(model->rowCount(), 5000); ++r) {
        auto number = [&](int c) {
            return model->index(r, c).data(DataSetModel::RawValueRole).toDouble();
        };
        const QString text =
            priceInfoText(number(list), number(campaign), number(net), number(vat));
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // The extra 24 px covers the 10 px kept on each side by drawPriceCell, plus 4 px.
    return widest + 24;  // the drawing keeps 10 pixels on either side
}

void StockList::drawPriceCell(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const TcxGridView* v = view();
    auto number = [&](const char* field) {
        const int column =
            int(v->gridColumns().indexOf(v->column(v->objectName() + QLatin1String(field))));
        return index.sibling(index.row(), column).data(DataSetModel::RawValueRole).toDouble();
    };
    const QString text = priceInfoText(number("LISTEFIYAT1"), number("KAMPFIYAT"),
                                       number("NETFIYAT"), number("KDVDAHIL"));
    const bool selected = option.state & QStyle::State_Selected;
    // Selection takes precedence; otherwise rows alternate by their data-set row: even rows are
    // white and odd rows are grey.
    painter->fillRect(option.rect, selected                              ? kSeciliRenk
                                   : v->dataSetRow(index.row()) % 2 == 0 ? QColor(Qt::white)
                                                                         : kTekSatirRenk);
    painter->setPen(Qt::black);
    // Qt breaks lines at "\n"; the last line break ends the text and starts no line.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.chop(1);
    // The lines are right-aligned and centred vertically inside a 10 px margin on each side.
    painter->drawText(option.rect.adjusted(10, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
                      lines);
}

std::optional<int> StockList::focusedItem() const {
    const int row = view()->focusedRow();
    const int field = m_parts.stok->FieldIndex(QStringLiteral("STOK_STOKNO"));
    // There is no item when no row has the focus, or when the data set has no STOK_STOKNO field.
    if (row < 0 || field < 0)
        return std::nullopt;
    return m_parts.stok->cell(row, field).toInt();
}

void StockList::cxGrid1DBTableView1DblClick() {
    // A double click with no focused item emits nothing.
    if (const std::optional<int> stokno = focusedItem())
        Q_EMIT productRequested(*stokno);
}

}  // namespace zerda
