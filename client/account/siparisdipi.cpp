/*
 * Works out an order's totals from its lines, builds the footer panel that shows them with the
 * order's details and notes, and sets up the columns of the three order-line grids. orderTotals
 * walks the line set and gives the numbers that OrderFooterPanel::showTotals displays, while
 * showFooter fills the labels and memos from a TSiparisDipAyrinti. lineColumns picks a column list
 * for each LineList and setUpOrderLineColumns installs it; setColumnShown and
 * sizeLineColumnsByWeight then adjust a grid that is already set up.
 */
#include "account/siparisdipi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "common/controls.h"
#include "common/grid.h"
#include "common/toplamlar.h"
#include "common/utils.h"

namespace zerda {

OrderTotals orderTotals(ClientDataSet& lines) {
    OrderTotals t;
    if (lines.Active()) {
        // Controls are held off while the loop moves the cursor, so bound grids do not redraw at
        // each line; the cursor is left past the last line.
        lines.DisableControls();
        // A negative index, checked in the loop, makes that field add 0 on every line.
        const int tutar = lines.FieldIndex(QStringLiteral("TUTAR"));
        const int indirim = lines.FieldIndex(QStringLiteral("INDIRIMTUTAR"));
        for (lines.First(); !lines.Eof(); lines.Next()) {
            t.T = IkiHaneYuvarla(t.T + (tutar >= 0 ? lines.Fields(tutar).AsFloat() : 0));
            t.I = IkiHaneYuvarla(t.I + (indirim >= 0 ? lines.Fields(indirim).AsFloat() : 0));
        }
        lines.EnableControls();
    }
    // Example: lines with TUTAR 100.00 and 50.00 and INDIRIMTUTAR 10.00 and 5.00 give T 150, I 15,
    // N 135, V = 162 - 135 = 27 and G 162. An inactive set leaves every total 0.
    t.N = IkiHaneYuvarla(t.T - t.I);
    t.V = IkiHaneYuvarla(t.N * 1.2) - t.N;
    t.G = IkiHaneYuvarla(t.N + t.V);
    return t;
}

OrderFooterPanel::OrderFooterPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel2"));
    // Compact, so the lines above keep the room at 768 pixels.
    setFixedHeight(160);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);

    auto* details = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    auto* form = new QGridLayout(details);
    form->setVerticalSpacing(2);
    form->setContentsMargins(6, 4, 6, 4);
    int line = 0;
    // The five labels go into m_details in this order, and showFooter's list of values follows it
    // by index; a change to one list needs the same change to the other.
    for (const auto& [caption, name] : {std::pair{"Sipariş Durumu:", "_sipdurun"},
                                        {"Teslim Cinsi:", "_teslimcinsi"},
                                        {"Kargo Cinsi:", "_kargocinsi"},
                                        {"Kargo:", "_kargo"},
                                        {"Veren:", "_veren"}}) {
        form->addWidget(new QLabel(QString::fromUtf8(caption), details), line, 0);
        QLabel* value = namedLabel(details, QLatin1String(name), QString());
        m_details.append(value);
        form->addWidget(value, line, 1);
        ++line;
    }
    form->setColumnStretch(1, 1);
    row->addWidget(details, 3);

    // Each memo is read-only and takes the same stretch as the details box, so the three share the
    // width the totals box leaves, which keeps its natural width with stretch 0.
    auto memo = [this, row](const QString& caption, const QString& name) {
        auto* group = new QGroupBox(caption, this);
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(4, 4, 4, 4);
        auto* text = new QPlainTextEdit(group);
        text->setObjectName(name);
        text->setReadOnly(true);
        layout->addWidget(text);
        // Wide enough for a word of a note on a line, on a screen 1024 pixels wide too.
        group->setMinimumWidth(130);
        row->addWidget(group, 3);
        return text;
    };
    m_sizin = memo(QStringLiteral("Mesajınız:"), QStringLiteral("_sizin"));
    m_bizim = memo(QStringLiteral("Siparişi Alanın Notu:"), QStringLiteral("_bizim"));

    auto* totals = new QGroupBox(this);
    m_totals = makeTotalLabels(totals);
    m_totals.layout->setVerticalSpacing(2);
    m_totals.layout->setContentsMargins(6, 4, 6, 4);
    totals->setLayout(m_totals.layout);
    row->addWidget(totals, 0);
}

void OrderFooterPanel::showTotals(const OrderTotals& t) {
    // The grand-total label is written again after write, so this format is the one left on it.
    m_totals.write(t.T, t.I, t.N, t.V, t.G);
    m_totals.geneltoplaml->setText(formatFloat(QStringLiteral("#,###,##00.00"), t.G, QLocale()));
}

void OrderFooterPanel::showFooter(const TSiparisDipAyrinti& dip, bool saticiNotuyla) {
    const QStringList details = {dip.Durumu(), dip.TeslimCinsi(), dip.KargoCinsi(), dip.Kargo(),
                                 dip.Veren()};
    // Relies on the constructor's five labels; the index stays in range only while both lists have
    // the same length.
    for (int i = 0; i < details.size(); ++i)
        m_details[i]->setText(details[i]);
    m_sizin->setPlainText(dip.SizinMesaj());
    QString bizim = dip.BizimMesaj();
    // Example: our note "Acil" and the seller's note "Ara" give "Acil", the hyphens, "Satıcı
    // Notu:" and "Ara" on four lines; with no note of ours the hyphens start the text. The blank
    // check trims, but the note is added as it came.
    if (saticiNotuyla && !dip.SaticiNotu().trimmed().isEmpty()) {
        const QStringList added = {QString(22, QLatin1Char('-')), QStringLiteral("Satıcı Notu:"),
                                   dip.SaticiNotu()};
        bizim = bizim.isEmpty() ? added.join(u'\n') : bizim + u'\n' + added.join(u'\n');
    }
    m_bizim->setPlainText(bizim);
}

namespace {

constexpr int S = Choosable;

// Order lines get 16 columns, the movements 18 and the balances 21; columns with flags 0 are
// neither Shown nor Choosable, such as ELDEKI, which setColumnShown can turn on later.
QList<ColumnDefinition> lineColumns(LineList list) {
    const bool movements = list == LineList::Movements;
    const bool balances = list == LineList::Balances;
    QList<ColumnDefinition> columns = {
        {"VERILISTARIHI", "Sipariş Tarihi", 1, Shown | S},
        {"BARKOD", "Barkod", 2, Shown | S},
        {"FINISHKOD", "FinishKod", 2, Shown | S},
        {"OEMNO", "OEMNo", 2, Shown | S},
        {"STOKADI", "Stok Açıklama", 3, Shown | S | Wrapped},
        {"MIKTAR", "Miktar", 1, Shown | S},
        {"BIRIMFIYAT", "Birim Fiyat", 1, Shown | S},
    };
    if (balances)
        columns.append({"ILKFIYAT", "İlk Fiyat", 1, 0});
    columns.append({"TUTAR", "Tutar", 1, Shown | S});
    // Movements show the discount rate as a number, the other lists its text form, centred in a
    // wider column.
    if (movements)
        columns.append({"INDIRIMORANI1", "İn.Oranı%", 1, Shown | S});
    else
        columns.append({"INDIRIMYAZI", "İn.Oranı%", 2, Shown | S | Centred});
    columns.append({
        {"NETBIRIMFIYAT", "Net Fiyat", 1, Shown | S},
        {"KDV", "KDV %", 1, Shown | S},
        {"VERGITUTARI", "Vergi Tutarı", 1, Shown | S},
        {"NETTUTAR", "Net Tutar", 1, Shown | S},
        {"VEREN", "Veren", 1, Shown | S},
        {"TESLIMEDILEN", "Teslim Edilen", 1, Shown | S},
        {"KALAN", "Kalan Bakiye", 1, Shown | S},
    });
    if (movements || balances) {
        columns.append({"ELDEKI", "Eldeki", 1, 0});
        columns.append({"DURUM", "Durum", 1, Shown | S | IconOnly | Centred});
    }
    if (balances) {
        columns.append({"ALINANSIPARIS", "Alınan Sip.", 1, 0});
        columns.append({"VERILENSIPARIS", "Verilen Sip.", 1, 0});
    }
    return columns;
}

}  // namespace

void setUpOrderLineColumns(TcxGridView* view, LineList list) {
    setUpList(view, lineColumns(list), 40);
    const QString prefix = view->objectName();
    // Column names are the view's object name plus the field; these three fields are in every
    // list's columns, so each lookup finds its column.
    view->column(prefix + QStringLiteral("VERILISTARIHI"))->summary = GridColumn::Summary::Count;
    for (const char* field : {"MIKTAR", "KALAN"})
        view->column(prefix + QLatin1String(field))->summary = GridColumn::Summary::Sum;
}

void sizeLineColumnsByWeight(TcxGridView* view, int gridWidth) {
    view->sizeColumnsByWeight(gridWidth, false, 0);
}

void setColumnShown(TcxGridView* view, const QString& field, bool shown) {
    // A field with no column in the view is ignored.
    if (GridColumn* c = view->column(view->objectName() + field)) {
        c->setVisible(shown);
        c->userMayShow = shown;
    }
}

}  // namespace zerda
