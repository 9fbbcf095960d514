/*
 * The lower panel of the basket tab: it fills a delivery group and a cargo-type group from the
 * server, lists the cargo companies of the chosen type with each company's warning, and takes a
 * note before sending the ticked lines as an order. TeslimKargoGetir loads both groups; a click on
 * a cargo type runs KargolarGetir, whose answer fills m_kargo and the combo through showCompanies;
 * picking a company shows its UYARI text. Button1Click checks every choice, finds the company's
 * SIRANO, asks for confirmation and then calls SiparisGonder. m_companiesRequest is shared by
 * KargolarGetir and forgetChoices so that a late company list is dropped. The server calls
 * dereference the pointers in m_parts, so setParts must come before any of them.
 */
#include "basket/siparispaneli.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "basket/onaysip.h"
#include "common/controls.h"
#include "common/gridexport.h"
#include "common/mesajgoster.h"
#include "common/radiogroup.h"
#include "common/toplamlar.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"
#include "server/tablereader.h"

namespace zerda {

namespace {

// The blank first entry of the company combo; Button1Click accepts only an index above 0, so this
// entry never counts as a chosen company.
const QString kBosFirma = QStringLiteral(" ");

// Every row of a two-column result (id, name) as an entry of the group.
void fillChoices(TRadioGroup& group, TableReader& reader) {
    // Cleared first so that a reload replaces the entries instead of adding to them; column 1 is
    // the caption and column 0 the id kept with it.
    group.Clear();
    while (reader.Next())
        group.Add(reader.GetString(1), reader.GetInt32(0));
}

}  // namespace

OrderPanel::OrderPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel4"));
    // The grid above keeps the room; the panel has the height of four choices.
    setFixedHeight(150);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 4);

    m_teslimbox = new TRadioGroup(QStringLiteral("Teslim Durumu"), this);
    m_teslimbox->setObjectName(QStringLiteral("teslimbox"));
    m_boxkargo = new TRadioGroup(QStringLiteral("Kargo Türleri"), this);
    m_boxkargo->setObjectName(QStringLiteral("boxkargo"));
    // A click on a cargo type is what loads that type's companies.
    connect(m_boxkargo, &TRadioGroup::Click, this, &OrderPanel::boxkargoClick);
    row->addWidget(m_teslimbox, 2);
    row->addWidget(m_boxkargo, 2);

    auto* cargo = new QGroupBox(QStringLiteral("Kargo"), this);
    auto* cargoColumn = new QVBoxLayout(cargo);
    m_kargocombo = new QComboBox(cargo);
    m_kargocombo->setObjectName(QStringLiteral("kargocombo"));
    m_kargocombo->setEditable(false);
    // activated fires only on a user's pick, not on setCurrentIndex, which is why showCompanies
    // calls kargocomboChange itself.
    connect(m_kargocombo, &QComboBox::activated, this, &OrderPanel::kargocomboChange);
    m_uyarikargo = namedLabel(cargo, QStringLiteral("uyarikargo"), QString());
    m_uyarikargo->setWordWrap(true);
    // The warning comes from the server, so it is shown as plain text and never read as markup.
    m_uyarikargo->setTextFormat(Qt::PlainText);
    m_uyarikargo->setStyleSheet(QStringLiteral("color: red;"));
    m_uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cargoColumn->addWidget(m_kargocombo);
    cargoColumn->addWidget(m_uyarikargo, 1);
    row->addWidget(cargo, 2);

    row->addWidget(buildMessageGroup(), 4);

    auto* buttons = new QVBoxLayout;
    m_gonder = namedButton(this, QStringLiteral("Button1"), QStringLiteral("Gönder"));
    m_gonder->setDefault(true);
    m_gonder->setMinimumHeight(40);
    connect(m_gonder, &QPushButton::clicked, this, &OrderPanel::Button1Click);
    QPushButton* excel =
        namedButton(this, QStringLiteral("Button2"), QStringLiteral("Excel Kaydet"));
    connect(excel, &QPushButton::clicked, this, &OrderPanel::Button2Click);
    buttons->addWidget(m_gonder);
    buttons->addWidget(excel);
    buttons->addStretch(1);
    row->addLayout(buttons);
}

// The note beside the totals of the ticked lines.
QWidget* OrderPanel::buildMessageGroup() {
    auto* group = new QGroupBox(QStringLiteral("Mesaj"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(group);
    m_aciklamagir = new QPlainTextEdit(group);
    m_aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    m_aciklamagir->setTabChangesFocus(true);
    row->addWidget(m_aciklamagir, 1);

    // The basket writes these labels through totals(); the panel only lays them out and reads the
    // grand total for the summary.
    m_totals = makeTotalLabels(group);
    row->addLayout(m_totals.layout);
    return group;
}

void OrderPanel::keyPressEvent(QKeyEvent* event) {
    // "Gönder" is the default button: Enter on a choice the control itself doesn't use sends.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_gonder->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Both lists come back from one worker call, so the two groups are filled together or not at all;
// on failure neither is touched and choicesLoaded(false) is emitted.
void OrderPanel::TeslimKargoGetir() {
    struct Choices {
        TableReader options;
        TableReader types;
    };
    callServer<Choices>(
        this, *m_parts.bagc,
        [](TServerMethods1Client& p) {
            return Choices{p.TeslimVer(), p.KargoVer()};
        },
        [this, mark = std::make_shared<WaitMark>(this)](Result<Choices> choices) {
            if (!choices) {
                reportFailure(choices.failure());
                Q_EMIT choicesLoaded(false);
                return;
            }
            fillChoices(*m_teslimbox, choices->options);
            // The second option is preselected when there are at least two; with one option it is
            // index 0, and with none count() - 1 gives -1, meaning no selection.
            m_teslimbox->setItemIndex(m_teslimbox->count() > 1 ? 1 : m_teslimbox->count() - 1);
            fillChoices(*m_boxkargo, choices->types);
            // No cargo type is preselected, so the user must click one; that click is also what
            // loads the companies.
            m_boxkargo->setItemIndex(-1);
            Q_EMIT choicesLoaded(true);
        });
}

// The delivery choice is kept. Because the combo is emptied its index becomes -1, so Button1Click
// stops at the company check even though m_kargo still holds the earlier rows.
void OrderPanel::forgetChoices() {
    ++m_companiesRequest;  // an answer still on its way is for the dealer before
    m_boxkargo->setItemIndex(-1);
    m_kargocombo->clear();
    m_uyarikargo->clear();
    m_aciklamagir->clear();
}

// A click that leaves nothing selected (-1) requests nothing, and the combo keeps its earlier
// companies.
void OrderPanel::boxkargoClick() {
    m_uyarikargo->clear();
    const int selected = m_boxkargo->ItemIndex();
    if (selected >= 0)
        KargolarGetir(m_boxkargo->itemId(selected));
}

// gn is the id of the cargo type. Example: type A is requested (request 1) and then type B
// (request 2); if A's answer arrives after B's, 1 != 2 and it is dropped.
void OrderPanel::KargolarGetir(int gn) {
    // Only the answer for the type chosen last is shown, in whatever order the answers come.
    const int request = ++m_companiesRequest;
    callServer<TableReader>(
        this, *m_parts.bagc, [gn](TServerMethods1Client& p) { return p.KargolarVer(gn); },
        [this, mark = std::make_shared<WaitMark>(m_kargocombo),
         request](Result<TableReader> companies) {
            // A dropped answer emits no companiesLoaded, so that signal reports only the latest
            // request.
            if (request != m_companiesRequest)
                return;
            if (companies)
                showCompanies(*companies);
            else
                reportFailure(companies.failure());
            // On failure the combo keeps its earlier contents, and the signal carries false.
            Q_EMIT companiesLoaded(companies.ok());
        });
}

// The rows are copied into m_kargo and their ADI values are added in record order after the blank
// entry, so combo index i (i ≥ 1) shows record i - 1.
void OrderPanel::showCompanies(TableReader& companies) {
    CopyReaderToDataSet(companies, m_kargo);
    m_kargocombo->clear();
    m_kargocombo->addItem(kBosFirma);
    const int name = m_kargo.FieldIndex(QStringLiteral("ADI"));
    for (qsizetype r = 0; r < m_kargo.RecordCount(); ++r)
        m_kargocombo->addItem(m_kargo.cell(r, name).toString());
    // A count of 2 means exactly one company. It is chosen for the user, and its warning is shown
    // by a direct call because setCurrentIndex does not emit activated. With no companies the
    // count is 1 and the index becomes -1.
    if (m_kargocombo->count() == 2) {
        m_kargocombo->setCurrentIndex(1);
        kargocomboChange();
    } else {
        m_kargocombo->setCurrentIndex(-1);
    }
}

// The record is found by matching its ADI to the combo text; if nothing matches or the data set is
// not active, the warning is cleared.
void OrderPanel::kargocomboChange() {
    try {
        if (m_kargo.Active() && m_kargo.Locate(QStringLiteral("ADI"), m_kargocombo->currentText()))
            m_uyarikargo->setText(m_kargo.FieldByName(QStringLiteral("UYARI")).AsString());
        else
            m_uyarikargo->clear();
    } catch (...) {
        // Any exception from the lookup only clears the warning, so the panel stays usable.
        m_uyarikargo->clear();
    }
}

// The result is passed straight through so the checks can be chained with ||; short-circuiting
// means that only the first failed check shows its warning.
bool OrderPanel::check(bool passed, const QString& message) {
    if (!passed)
        MesajGoster(message, MessageKind::Warning, {MessageButton::Ok}, MessageButton::Ok);
    return passed;
}

void OrderPanel::Button1Click() {
    // The order of the checks is the order of the warnings: ticked lines, then delivery, then
    // cargo type.
    if (!check(SeciliVarmi(*m_parts.sepet), QStringLiteral("Gönderilecek Parça Yok ")) ||
        !check(m_teslimbox->ItemIndex() >= 0, QStringLiteral("Lütfen Teslim Durumu Seçiniz !")) ||
        !check(m_boxkargo->ItemIndex() >= 0, QStringLiteral("Lütfen Kargo Türünü Seçiniz !")))
        return;
    // A failed company check is the only one that moves the focus, here to the combo.
    if (!check(m_kargocombo->currentIndex() > 0, QStringLiteral("Lütfen Kargo  Seçiniz !"))) {
        m_kargocombo->setFocus();
        return;
    }
    // company stays 0 when no record in m_kargo matches the combo text.
    int company = 0;
    if (m_kargo.Active() && m_kargo.Locate(QStringLiteral("ADI"), m_kargocombo->currentText()))
        company = m_kargo.FieldByName(QStringLiteral("SIRANO")).AsInteger();
    const int delivery = m_teslimbox->itemId(m_teslimbox->ItemIndex());
    const int cargoType = m_boxkargo->itemId(m_boxkargo->ItemIndex());

    // The dialog shows the summary and the balance warning's text; only Accepted goes on to send.
    TONAYSIP confirmation(orderSummary(), m_parts.lbluyarbakiye->text(), window());
    if (confirmation.exec() != QDialog::Accepted)
        return;
    // The company goes in as kargoyeni, the cargo type as kargo and the delivery option as teslim.
    SiparisGonder(company, cargoType, delivery);
}

QString OrderPanel::orderSummary() const {
    // The header lines come from the session record, so sbilgi must be set.
    const TSonucBilgisi& s = *m_parts.sbilgi;
    return QStringList{
        // The cargo's type and its company, each named.
        QStringLiteral("Kullanıcı    : ") + s.ADI(),
        QStringLiteral("Cari         : ") + s.CariAdi(),
        QStringLiteral("Teslim       : ") + m_teslimbox->itemText(m_teslimbox->ItemIndex()),
        QStringLiteral("Kargo Türü   : ") + m_boxkargo->itemText(m_boxkargo->ItemIndex()),
        QStringLiteral("Tutar        : ") + m_totals.geneltoplaml->text(),
        QStringLiteral("Kargo Firması: ") + m_kargocombo->currentText(),
        QStringLiteral("Açıklama     : ") + m_aciklamagir->toPlainText(),
    }
        .join(QStringLiteral("\r\n"));
}

void OrderPanel::SiparisGonder(int kargoyeni, int kargo, int teslim) {
    // The session record and the note are copied on this thread before the worker runs, so the
    // worker reads no widget and later edits don't change what is sent.
    TSonucBilgisi copy = *m_parts.sbilgi;
    const QString note = m_aciklamagir->toPlainText();
    // One order per press: "Gönder" waits with the panel until the server has answered.
    m_gonder->setEnabled(false);
    callServer<bool>(
        this, *m_parts.bagc,
        [copy, teslim, kargo, note, kargoyeni](TServerMethods1Client& p) {
            return p.SiparisKaydet(copy, copy.CARINO(), teslim, kargo, note, copy.Sirano(),
                                   kargoyeni);
        },
        [this, mark = std::make_shared<WaitMark>(this)](Result<bool> saved) {
            // The button is enabled again on every outcome, success or failure.
            m_gonder->setEnabled(true);
            // Success needs both an answer and a true value from the server; a false answer shows
            // the error message without calling reportFailure.
            if (saved && *saved) {
                MesajGoster(QStringLiteral("Siparişiniz Gönderildi !"), MessageKind::Information,
                            {MessageButton::Ok}, MessageButton::Ok);
                // The basket is reloaded and the note cleared only on success; after a failure the
                // note stays so the same order can be sent again.
                m_parts.sepetGetir();
                m_aciklamagir->clear();
            } else {
                if (!saved)
                    reportFailure(saved.failure());
                MesajGoster(QStringLiteral("Sipariş Göndermede Hata"), MessageKind::Error,
                            {MessageButton::Ok}, MessageButton::Ok);
            }
            Q_EMIT orderSent(saved && *saved);
        });
}

void OrderPanel::Button2Click() {
    // The grid named in m_parts.grid is exported, with the window as the dialog's parent.
    saveToExcel(window(), m_parts.grid);
}

}  // namespace zerda
