/*
 * Shows a customer's open order balances in a grid, together with the order footer of the focused
 * line. The user can delete a balance, set a new balance quantity or, when repricing is enabled,
 * change a line's price and first discount. BakiyeAlalim loads the lines into bakiyesepet through
 * showLines, which totals them and keeps the focused line; moving the focus fetches that line's
 * footer through SiparisDipAl. Every change goes through changeBalance, which calls the server,
 * reloads the lines and only then runs the confirmation. Tbakiyedegistir and Tfiyatdegistir are
 * the small dialogs that collect the new quantity and the new price.
 */
#include "account/bakiyesiparisler.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/controls.h"
#include "common/customerrules.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/gridexport.h"
#include "common/legend.h"
#include "common/mesajgoster.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "protocol/pricing.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

// The grid is bound to bakiyesepet, and the popup menu holds three actions. The price action stays
// hidden until enableRepricing.
Tbakiyesiparisler::Tbakiyesiparisler(QWidget* owner)
    : QDialog(owner),
      m_grid(new TcxGrid(QStringLiteral("cxGrid2"), QStringLiteral("cxGridDBTableView1"), this)),
      m_dip(new OrderFooterPanel(this)),
      m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("bakiyesiparisler"));
    setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dip, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* excel =
        namedButton(this, QStringLiteral("Button2"), QStringLiteral("Excel Kaydet"));
    m_kapat = namedButton(this, QStringLiteral("Button1"), QStringLiteral("Kapat"));
    buttons->addWidget(m_kapat);
    buttons->addWidget(excel);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);
    m_legend = stateLegend(this, QStringLiteral("Panel3"));
    layout->addWidget(m_legend);
    connect(m_kapat, &QPushButton::clicked, this, &QDialog::reject);
    connect(excel, &QPushButton::clicked, this, [this] { saveToExcel(this, m_grid->view()); });

    TcxGridView* view = m_grid->view();
    setUpOrderLineColumns(view, LineList::Balances);
    view->setDataSet(&bakiyesepet);
    connect(m_grid, &TcxGrid::columnLayoutDue, this,
            [this] { KolonGenislikAyarla(m_grid->view(), m_grid); });
    // Moving the focus asks for the footer of the new line; focusedRecordChanged ignores moves
    // during a load.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &Tbakiyesiparisler::focusedRecordChanged);

    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    // A separator goes before every action except the first. The action is returned so F1 can be
    // kept for later showing.
    auto item = [this](const char* name, const char* caption, void (Tbakiyesiparisler::*slot)()) {
        if (!m_menu->actions().isEmpty())
            m_menu->addSeparator();
        QAction* a = m_menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item("B1", "Bakiyeyi Sil", &Tbakiyesiparisler::B1Click);
    item("B2", "Bakiye Değiştir", &Tbakiyesiparisler::B2Click);
    m_F1 = item("F1", "Fiyat Değiştir", &Tbakiyesiparisler::F1Click);
    m_F1->setVisible(false);
    view->setContextMenu(m_menu);
}

// Shows or hides columns and the price action according to the customer type's rules. The
// ALINANSIPARIS and VERILENSIPARIS columns are shown only for a salesperson in embedded mode.
// Nothing here hides what an earlier call showed, except DURUM.
void Tbakiyesiparisler::adaptToCustomerType(int musteriTipi, bool gomulu) {
    TcxGridView* view = m_grid->view();
    const CustomerRules rules = customerRules(musteriTipi);
    if (rules.repricesBalances)
        enableRepricing();
    if (rules.salesperson) {
        setColumnShown(view, QStringLiteral("ELDEKI"), true);
        if (gomulu) {
            setColumnShown(view, QStringLiteral("ALINANSIPARIS"), true);
            setColumnShown(view, QStringLiteral("VERILENSIPARIS"), true);
        }
    }
    if (!rules.seesLineState)
        setColumnShown(view, QStringLiteral("DURUM"), false);
}

void Tbakiyesiparisler::enableRepricing() {
    setColumnShown(m_grid->view(), QStringLiteral("ILKFIYAT"), true);
    m_F1->setVisible(true);
}

// The window flag is set to Qt::Widget before reparenting; without it the dialog would stay a
// top-level window. It is added to the tab's layout when the tab has one and sized to the tab's
// current area.
void Tbakiyesiparisler::embedIn(QWidget* tab) {
    setWindowFlags(Qt::Widget);
    m_kapat->hide();
    // The main window shows the same legend under the tabs.
    m_legend->hide();
    setParent(tab);
    if (tab->layout())
        tab->layout()->addWidget(this);
    setGeometry(0, 0, tab->width(), tab->height());
}

// m_loading is set so focus changes caused by the reload do not fetch footers. The customer number
// is captured at call time. The callback shows the rows, reports any failure and emits loaded with
// the outcome, then runs then in either case. mark keeps a WaitMark on this window for as long as
// the callback is held.
void Tbakiyesiparisler::BakiyeAlalim(std::function<void()> then) {
    m_loading = true;
    callServer<TableReader>(
        this, *bagc,
        [carino = sbilgi->CARINO()](TServerMethods1Client& p) { return p.BakiyelerVer2(carino); },
        [this, mark = std::make_shared<WaitMark>(this), then](Result<TableReader> rows) {
            if (rows)
                showLines(*rows);
            m_loading = false;
            if (!rows)
                reportFailure(rows.failure());
            Q_EMIT loaded(rows.ok());
            if (then)
                then();
        });
}

void Tbakiyesiparisler::showLines(TableReader& rows) {
    // The line the user was on stays focused through a reload (after a change, say).
    int keptRow = -1;
    // keptLine is the SIRANO of the line focused before the reload, or -1 when nothing is focused.
    const int keptLine = focused(keptRow) ? cell(keptRow, "SIRANO").toInt() : -1;
    bakiyesepet.DisableControls();
    CopyReaderToDataSet(rows, bakiyesepet);
    FormatAyarla(bakiyesepet);
    bakiyesepet.EnableControls();
    // The flag is cleared before setFocusedRow below, so a focus change caused there is not
    // ignored by focusedRecordChanged.
    m_loading = false;
    m_grid->refreshFooter();
    BakiyeToplamla();
    DipGoster();
    // The first line is focused at first, and its order's footer shown; after a reload the same
    // line, or the one now in its place when it is gone.
    const int count = int(bakiyesepet.RecordCount());
    if (count == 0)
        return;
    // The old position is clamped to the new count first, then replaced by the row holding the
    // same SIRANO, if any. Say row 7 held SIRANO 42 and 5 rows come back: the focus lands on row 2
    // if 42 is there, otherwise on row 4. The search does not stop at the first match, so with a
    // repeated SIRANO the last one wins.
    int row = keptRow < 0 ? 0 : std::min(keptRow, count - 1);
    for (int r = 0; keptLine >= 0 && r < count; ++r)
        if (cell(r, "SIRANO").toInt() == keptLine)
            row = r;
    m_grid->view()->setFocusedRow(row);
}

void Tbakiyesiparisler::BakiyeToplamla() {
    m_dip->showTotals(orderTotals(bakiyesepet));
}

void Tbakiyesiparisler::DipGoster() {
    m_dip->showFooter(asagi, false);
}

// Each request takes the next number. If the focus moves from A to B and A's answer (request 1)
// arrives after B's (request 2), it is dropped because m_footerRequest is already 2. Failures of
// dropped requests are not reported. An empty answer resets the footer to a default record.
void Tbakiyesiparisler::SiparisDipAl(int idno) {
    // Only the footer of the line focused last is shown, in whatever order the answers come.
    const int request = ++m_footerRequest;
    callServer<std::optional<TSiparisDipAyrinti>>(
        this, *bagc, [idno](TServerMethods1Client& p) { return p.SiparisAytintisiDip(0, idno); },
        [this, mark = std::make_shared<WaitMark>(this),
         request](Result<std::optional<TSiparisDipAyrinti>> dip) {
            if (request != m_footerRequest)
                return;
            if (!dip)
                return reportFailure(dip.failure());
            asagi.Kopyala(*dip ? **dip : TSiparisDipAyrinti());
            DipGoster();
            Q_EMIT footerShown();
        });
}

// Nothing is fetched during a load or when the focus is outside the rows.
void Tbakiyesiparisler::focusedRecordChanged() {
    int row = -1;
    if (m_loading || !focused(row))
        return;
    SiparisDipAl(cell(row, "IDNO").toInt());
}

// The window is sized to the screen less 100 by 150 pixels: a 1366 by 768 screen gives 1266 by
// 618.
void Tbakiyesiparisler::Goster() {
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        resize(area.width() - 100, area.height() - 150);
    }
}

void Tbakiyesiparisler::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred only as a window. After embedIn the dialog is a child widget and keeps the tab's
    // geometry.
    if (isWindow())
        placeCentred(this, parentWidget());
}

// Writes the focused row into row even when that row is out of range. The return value alone says
// whether row indexes a record of bakiyesepet.
bool Tbakiyesiparisler::focused(int& row) const {
    row = m_grid->view()->focusedRow();
    return row >= 0 && row < bakiyesepet.RecordCount();
}

// An unknown field gives a null QVariant, so toInt reads 0 and toString reads an empty string.
QVariant Tbakiyesiparisler::cell(int row, const char* field) const {
    const int f = bakiyesepet.FieldIndex(QLatin1String(field));
    return f >= 0 ? bakiyesepet.cell(row, f) : QVariant();
}

// The session is copied here, when the change starts, and passed to call. The wrapper returns true
// only to give callServer a result type. A failure is reported and nothing is reloaded. On success
// the lines are reloaded, and done runs after that reload even if the reload itself failed.
void Tbakiyesiparisler::changeBalance(
    std::function<void(TServerMethods1Client&, TSonucBilgisi)> call, std::function<void()> done) {
    TSonucBilgisi copy = *sbilgi;
    callServer<bool>(
        this, *bagc,
        [call = std::move(call), copy](TServerMethods1Client& p) {
            call(p, copy);
            return true;
        },
        [this, mark = std::make_shared<WaitMark>(this),
         done = std::move(done)](Result<bool> changed) {
            if (!changed)
                return reportFailure(changed.failure());
            // The lines show what the server now holds before the change is confirmed.
            BakiyeAlalim(done);
        });
}

// The line's values are read before the question, from the row focused when the menu was used. No
// is the default answer, and success shows no confirmation.
void Tbakiyesiparisler::B1Click() {
    int row = -1;
    if (!focused(row))
        return;
    const int stokno = cell(row, "STOK_STOKNO").toInt(), sirano = cell(row, "SIRANO").toInt(),
              hareket = cell(row, "STOKHAR_NO").toInt();
    const double miktar = cell(row, "MIKTAR").toDouble(), kalan = cell(row, "KALAN").toDouble();
    const QString barkod = cell(row, "BARKOD").toString();
    if (MesajGoster(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"),
                    MessageKind::Question, {MessageButton::Yes, MessageButton::No},
                    MessageButton::No) != kSonucEvet)
        return;
    changeBalance([=](TServerMethods1Client& p, TSonucBilgisi k) {
        p.BakiyeDuzenle(std::move(k), stokno, sirano, hareket, miktar, kalan, barkod);
    });
}

// The values come from the focused line. The dialog shows quantities in the user's locale with up
// to 15 significant digits, and the new quantity from the dialog is sent in both quantity places.
void Tbakiyesiparisler::B2Click() {
    int row = -1;
    if (!focused(row))
        return;
    const int stokno = cell(row, "STOK_STOKNO").toInt(), sirano = cell(row, "SIRANO").toInt(),
              hareket = cell(row, "STOKHAR_NO").toInt();
    const QString barkod = cell(row, "BARKOD").toString();
    if (MesajGoster(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"),
                    MessageKind::Question, {MessageButton::Yes, MessageButton::No},
                    MessageButton::Yes) != kSonucEvet)
        return;
    Tbakiyedegistir dialog(this);
    const QLocale locale;
    auto set = [&](const char* name, const QString& text) { dialog.field(name)->setText(text); };
    set("barkod", barkod);
    set("adi", cell(row, "ACIKLAMA").toString());
    set("finishkod", cell(row, "FINISHKOD").toString());
    set("marka", cell(row, "MARKA").toString());
    set("model", cell(row, "MODEL").toString());
    set("alinansiparis", locale.toString(cell(row, "MIKTAR").toDouble(), 'g', 15));
    set("teslimedilen", locale.toString(cell(row, "TESLIMEDILEN").toDouble(), 'g', 15));
    set("eskibakiye", locale.toString(cell(row, "KALAN").toDouble(), 'g', 15));
    set("elimizde", cell(row, "ELDEKI").toString());
    // The quantity on hand is a salesperson's: the server gives others none to show.
    if (!customerRules(sbilgi->MusteriTipi()).salesperson)
        dialog.hideOnHand();
    if (runModal(&dialog) != QDialog::Accepted)
        return;
    const double n = dialog.adet()->value();
    changeBalance(
        [=](TServerMethods1Client& p, TSonucBilgisi k) {
            p.BakiyeDegistir(std::move(k), stokno, sirano, hareket, n, n, barkod);
        },
        [] {
            MesajGoster(QStringLiteral("Bakiye Değiştirildi !"), MessageKind::Information,
                        {MessageButton::Ok}, MessageButton::Ok);
        });
}

// Reads the BalonGetir table and keeps column 4 of its last row, truncated to int. With no rows
// the count stays -1, and done is not called.
void Tbakiyesiparisler::fetchOpenLineCount(QObject* context, const Connection& bagc,
                                           const TSonucBilgisi& session,
                                           std::function<void(int)> done) {
    callServer<int>(
        context, bagc,
        [copy = session](TServerMethods1Client& proxy) {
            TableReader counters = proxy.BalonGetir(copy);
            int open = -1;
            while (counters.Next())
                open = int(counters.GetDouble(4));
            return open;
        },
        [done = std::move(done)](Result<int> open) {
            // A counter that could not be refreshed keeps what it showed; the tab itself tells.
            if (open && *open >= 0)
                done(*open);
        });
}

// Does nothing while the action is hidden, even if triggered some other way. The dialog is preset
// from the line and computes its net price before it is shown. The server gets 0 in the first
// number place and the line quantity twice.
void Tbakiyesiparisler::F1Click() {
    int row = -1;
    if (!m_F1->isVisible() || !focused(row))
        return;
    const int sirano = cell(row, "SIRANO").toInt(), hareket = cell(row, "STOKHAR_NO").toInt();
    const double miktar = cell(row, "MIKTAR").toDouble();
    const QString barkod = cell(row, "BARKOD").toString();
    Tfiyatdegistir dialog(this);
    dialog.fiyat()->setValue(cell(row, "BIRIMFIYAT").toDouble());
    dialog.iskonto()->setValue(cell(row, "INDIRIMORANI1").toDouble());
    dialog.setLine(miktar, cell(row, "KDV").toDouble(),
                   {cell(row, "INDIRIMORANI2").toDouble(), cell(row, "INDIRIMORANI3").toDouble(),
                    cell(row, "INDIRIMORANI4").toDouble()});
    dialog.NetHesapla();
    if (runModal(&dialog) != QDialog::Accepted)
        return;
    const double fiyat = dialog.fiyat()->value(), ind = dialog.iskonto()->value();
    changeBalance(
        [=](TServerMethods1Client& p, TSonucBilgisi k) {
            p.BakiyeFiyatDegistir(std::move(k), 0, sirano, hareket, miktar, miktar, barkod, fiyat,
                                  ind);
        },
        [] {
            standardMessage(QMessageBox::Information, QStringLiteral("Fiyat Değiştirildi !"),
                            QStringLiteral("Bilgi"));
        });
}

// ---------------------------------------------------------------------------------------------

namespace {

// Değiştir accepts and Vazgeç rejects. The accept button is returned so the caller can change its
// default state.
QPushButton* dialogButtons(QDialog* dialog, QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* ok = namedButton(dialog, QStringLiteral("Button1"), QStringLiteral("Değiştir"));
    QPushButton* cancel = namedButton(dialog, QStringLiteral("Button2"), QStringLiteral("Vazgeç"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}

}  // namespace

// Nine read-only labels are registered in m_fields under their names, and callers fill them by
// those names. The new balance is a spin box limited to 1 through 1000, starting at 1.
Tbakiyedegistir::Tbakiyedegistir(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("bakiyedegistir"));
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));
    auto* layout = new QVBoxLayout(this);
    auto* form = m_form = new QFormLayout;
    for (const auto& [name, caption] : {std::pair{"barkod", "Barkod:"},
                                        {"adi", "Açıklama:"},
                                        {"finishkod", "Finish Kod:"},
                                        {"marka", "Marka:"},
                                        {"model", "Model:"},
                                        {"alinansiparis", "Alınan sipariş:"},
                                        {"teslimedilen", "Teslim Edilen:"},
                                        {"elimizde", "Elimizde:"},
                                        {"eskibakiye", "Eski bakiye:"}})
        form->addRow(QString::fromUtf8(caption),
                     m_fields.add(namedLabel(this, QLatin1String(name), QString())));
    m_adet = new QSpinBox(this);
    m_adet->setObjectName(QStringLiteral("adet"));
    m_adet->setRange(1, 1000);
    m_adet->setValue(1);
    m_adet->installEventFilter(this);
    form->addRow(QStringLiteral("Yeni bakiye:"), m_adet);
    layout->addLayout(form);
    // The accept button is not the default; Enter in the spin box is handled by eventFilter
    // instead.
    dialogButtons(this, layout)->setDefault(false);
    m_adet->setFocus();
}

void Tbakiyedegistir::hideOnHand() {
    m_form->setRowVisible(m_fields["elimizde"], false);
}

// Return or Enter in the spin box accepts when the value is above 0, and the key is consumed
// either way. All other keys and objects go to QDialog.
bool Tbakiyedegistir::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_adet && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_adet->value() > 0)
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The price must be given and lie between 0 and kHighestPrice; the discount lies between 0 and
// 100. Editing either box recomputes the net price labels.
Tfiyatdegistir::Tfiyatdegistir(QWidget* owner)
    : QDialog(owner, Qt::Tool),
      m_fiyat(new NumberBox(QStringLiteral("_fiyat"), this)),
      m_iskonto(new NumberBox(QStringLiteral("_iskonto"), this)) {
    setObjectName(QStringLiteral("fiyatdegistir"));
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));
    setSizeGripEnabled(true);
    m_fiyat->setSuffix(QStringLiteral(" TL"));
    m_fiyat->setLimits(0, kHighestPrice, QStringLiteral("Fiyat"));
    m_fiyat->setRequired(true);
    m_iskonto->setLimits(0, 100, QStringLiteral("İndirim oranı"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fiyat:"), m_fiyat);
    form->addRow(QStringLiteral("İndirim Oranı %:"), m_iskonto);
    m_net = namedLabel(this, QStringLiteral("LBLNET"), {});
    m_withTax = namedLabel(this, QStringLiteral("LABELKDV"), {});
    form->addRow(QStringLiteral("Net Fiyat:"), m_net);
    form->addRow(QStringLiteral("KDV Dahil Fiyat:"), m_withTax);
    layout->addLayout(form);
    m_problem = new NumberProblemLabel({m_fiyat, m_iskonto}, this);
    layout->addWidget(m_problem);
    dialogButtons(this, layout);
    for (NumberBox* box : {m_fiyat, m_iskonto})
        connect(box, &QLineEdit::textEdited, this, &Tfiyatdegistir::NetHesapla);
}

void Tfiyatdegistir::setLine(double quantity, double vatRate, const QList<double>& laterRates) {
    // A quantity of zero or less is treated as 1.
    m_quantity = quantity > 0 ? quantity : 1;
    m_vatRate = vatRate;
    m_laterRates = laterRates;
}

void Tfiyatdegistir::NetHesapla() {
    // While either box cannot be read as a number, both result labels are left empty.
    if (!m_problem->allRead()) {
        m_net->clear();
        m_withTax->clear();
        return;
    }
    // The line's unit price as the server will work it out: the new first rate, the others kept.
    const LineAmounts amounts = lineAmounts(m_quantity, m_fiyat->value(), m_vatRate,
                                            QList<double>{m_iskonto->value()} + m_laterRates);
    const QLocale locale;
    const QString format = QStringLiteral("#,###,##00.00");
    m_net->setText(formatFloat(format, amounts.netBirim, locale));
    m_withTax->setText(formatFloat(format, withVat(amounts.netBirim, m_vatRate), locale));
}

void Tfiyatdegistir::accept() {
    // While a box holds a wrong value, the focus moves to the first such box and the dialog stays
    // open.
    if (m_problem->focusFirstWrong())
        return;
    QDialog::accept();
}

}  // namespace zerda
