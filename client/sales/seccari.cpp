/*
 * Lets a salesperson pick the dealer account to work for: a search box, an all-accounts button and
 * seven status buttons fill the CARILER grid, and the focused row's fields fill a details panel
 * beside it. Each list request goes through listAccounts, which hands callServer a copy of the
 * session record and keeps only the newest answer (m_listRequest); loadRows then copies the rows,
 * fits the columns and refreshes the details. Choosing writes the account into sbilgi and accepts;
 * cancelling either returns or offers to quit, by m_cancelReturns. The context menu fetches PDF
 * reports for the focused account through RaporAl.
 */
#include "sales/seccari.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/beklesin.h"
#include "common/controls.h"
#include "common/customerrules.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/resources.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "protocol/tdate.h"
#include "sales/tarihsec.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

// The account columns of the list: the name, whether the grid shows it.
const QList<std::pair<const char*, bool>>& accountColumns() {
    // The order here is the grid's column order; entries marked false are still added as columns,
    // only hidden.
    static const QList<std::pair<const char*, bool>> columns = {
        {"CARINO", false},       {"CARIKOD", true},    {"CARIADI", true},
        {"SATICISI", true},      {"TLBAKIYE", true},   {"DURUM", true},
        {"SEPET", true},         {"ALINDI", true},     {"ONAYLANDI", true},
        {"GORULDU", true},       {"HAZIRLANDI", true}, {"PARCALIHAZIRLANDI", true},
        {"OZELKOD", false},      {"ANAGRUP", false},   {"ALTGRUP", false},
        {"YETKILI", false},      {"ADRES1", false},    {"ADRES2", false},
        {"ILCE", false},         {"IL", false},        {"VERGIDAIRESI", false},
        {"VERGINO", false},      {"TEL1", false},      {"TEL2", false},
        {"FAX1", false},         {"FAX2", false},      {"GSM", false},
        {"EMAIL", false},        {"INDIRIM", false},   {"VADE", false},
        {"KOD1", false},         {"KOD2", false},      {"KOD3", false},
        {"KOD4", false},         {"KOD5", false},      {"VADEKONTROLGUN", false},
        {"VADEKONTROLAY", false}};
    return columns;
}

// An account column's share of the grid's width: the name takes what the figures leave.
int accountColumnWeight(const QString& field) {
    // CARIADI gets 6, the code, salesperson and balance 2, every other column 1; the shown name,
    // code, salesperson and balance alone weigh 6+2+2+2 = 12.
    if (field == QLatin1String("CARIADI"))
        return 6;
    return QStringList{"CARIKOD", "SATICISI", "TLBAKIYE"}.contains(field) ? 2 : 1;
}

// The status whose orders a count column counts, as the buttons above the list number them;
// 0 for a column that is no such count.
int countedStatus(const QString& field) {
    // QHash::value gives 0 for a missing key, so DURUM, CARIKOD and the rest count nothing. The
    // numbers match the codes in statusButtons(), and code 7 (sevktus) has no column.
    static const QHash<QString, int> statuses = {{QStringLiteral("SEPET"), 1},
                                                 {QStringLiteral("ALINDI"), 2},
                                                 {QStringLiteral("ONAYLANDI"), 3},
                                                 {QStringLiteral("GORULDU"), 4},
                                                 {QStringLiteral("PARCALIHAZIRLANDI"), 5},
                                                 {QStringLiteral("HAZIRLANDI"), 6}};
    return statuses.value(field);
}

// One button of the status strip: its object name, its tooltip, and the status code handed to
// CariSepetListele and Icons::orderState.
struct StatusButton {
    const char* name;
    const char* hint;
    int code;
};

// The header of an account column, as a person reads it.
QString accountCaption(const QString& field) {
    static const QHash<QString, QString> captions = {
        {QStringLiteral("CARINO"), QStringLiteral("Cari No")},
        {QStringLiteral("CARIKOD"), QStringLiteral("Cari Kod")},
        {QStringLiteral("CARIADI"), QStringLiteral("Cari Adı")},
        {QStringLiteral("SATICISI"), QStringLiteral("Satıcısı")},
        {QStringLiteral("TLBAKIYE"), QStringLiteral("TL Bakiye")},
        {QStringLiteral("DURUM"), QStringLiteral("Durum")},
        {QStringLiteral("SEPET"), QStringLiteral("Sepet")},
        {QStringLiteral("ALINDI"), QStringLiteral("Alındı")},
        {QStringLiteral("ONAYLANDI"), QStringLiteral("Onaylandı")},
        {QStringLiteral("GORULDU"), QStringLiteral("Görüldü")},
        {QStringLiteral("HAZIRLANDI"), QStringLiteral("Hazırlandı")},
        {QStringLiteral("PARCALIHAZIRLANDI"), QStringLiteral("Eksik Hazırlandı")},
        {QStringLiteral("OZELKOD"), QStringLiteral("Özel Kod")},
        {QStringLiteral("ANAGRUP"), QStringLiteral("Ana Grup")},
        {QStringLiteral("ALTGRUP"), QStringLiteral("Alt Grup")},
        {QStringLiteral("YETKILI"), QStringLiteral("Yetkili")},
        {QStringLiteral("ADRES1"), QStringLiteral("Adres 1")},
        {QStringLiteral("ADRES2"), QStringLiteral("Adres 2")},
        {QStringLiteral("ILCE"), QStringLiteral("İlçe")},
        {QStringLiteral("IL"), QStringLiteral("İl")},
        {QStringLiteral("VERGIDAIRESI"), QStringLiteral("Vergi Dairesi")},
        {QStringLiteral("VERGINO"), QStringLiteral("Vergi No")},
        {QStringLiteral("TEL1"), QStringLiteral("Telefon 1")},
        {QStringLiteral("TEL2"), QStringLiteral("Telefon 2")},
        {QStringLiteral("FAX1"), QStringLiteral("Faks 1")},
        {QStringLiteral("FAX2"), QStringLiteral("Faks 2")},
        {QStringLiteral("GSM"), QStringLiteral("GSM")},
        {QStringLiteral("EMAIL"), QStringLiteral("E-posta")},
        {QStringLiteral("INDIRIM"), QStringLiteral("İndirim")},
        {QStringLiteral("VADE"), QStringLiteral("Vade")},
        {QStringLiteral("VADEKONTROLGUN"), QStringLiteral("Vade Kontrol Gün")},
        {QStringLiteral("VADEKONTROLAY"), QStringLiteral("Vade Kontrol Ay")}};
    // KOD1 to KOD5 are not in the table and are captioned from their last character, e.g. "KOD3"
    // gives "Kod 3"; any other unknown field falls back to its own name.
    if (field.startsWith(QLatin1String("KOD")) && field.size() == 4)
        return QStringLiteral("Kod ") + field.back();
    return captions.value(field, field);
}

const QList<StatusButton>& statusButtons() {
    // The order here is the order on the strip. Code 1 (sepettus) gets its text from
    // SepetSayisiYaz, the other six from TusSonuclari, by these object names.
    static const QList<StatusButton> buttons = {
        {"sepettus", "Sipariş sepetinde \nstok olan carileri listeler.", 1},
        {"alinditus", "Yeni Alınan \nSiparişleri Listeler", 2},
        {"onaylanditus", "Onaylanan Siparişler", 3},
        {"goruldutus", "Görülen Siparişler", 4},
        {"parcalihazirlandi", "Eksik Hazırlanan siparişler", 5},
        {"hazirlanditus", "Hazırlanan Siparişler", 6},
        {"sevktus", "Sevk Edilen Siparişler", 7},
    };
    return buttons;
}

}  // namespace

// The order of construction matters: the status buttons add themselves to strip's layout, so the
// row layout must exist first, and buildContextMenu reaches the grid's view, so buildGrid must run
// before it.
Tseccari::Tseccari(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("seccari"));
    setWindowTitle(QStringLiteral("Cari Seçimi"));
    auto* layout = new QVBoxLayout(this);

    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(strip);
    m_search->setObjectName(QStringLiteral("NEdit1"));
    m_search->setMinimumWidth(300);
    // The filter lets Enter in the search box run the search (see eventFilter).
    m_search->installEventFilter(this);
    upperCaseEntry(m_search);
    row->addWidget(m_search);
    auto* all = new QToolButton(strip);
    all->setObjectName(QStringLiteral("tumcaritus"));
    all->setToolTip(QStringLiteral("Tüm Carileri Listeler"));
    all->setIcon(Icons::search());
    // An empty search text is what the all-accounts button sends.
    connect(all, &QToolButton::clicked, this, [this] {
        m_search->clear();
        CarileriAra();
    });
    row->addWidget(all);
    buildStatusButtons(strip);
    row->addStretch(1);
    layout->addWidget(strip);

    auto* body = new QHBoxLayout;
    buildGrid();
    body->addWidget(m_grid, 1);
    // The details start hidden and only show once a row is focused.
    m_details = buildDetails();
    body->addWidget(m_details);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* choose = new QPushButton(QStringLiteral("Seç"), this);
    choose->setObjectName(QStringLiteral("Button1"));
    // Double-clicking a row (buildGrid) leads to the same SeciliCariyiAl.
    connect(choose, &QPushButton::clicked, this, &Tseccari::SeciliCariyiAl);
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    // Cancel goes through the reject override, as the Escape key of a QDialog does, so both follow
    // m_cancelReturns.
    connect(cancel, &QPushButton::clicked, this, &Tseccari::Button2Click);
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    buildContextMenu();
    m_search->setFocus();
}

// Buttons start without text; the count queries set it later, finding each button by its object
// name in m_statusButtons, with sepettus also kept apart for the basket count.
void Tseccari::buildStatusButtons(QWidget* strip) {
    for (const StatusButton& b : statusButtons()) {
        auto* button = new QToolButton(strip);
        button->setObjectName(QLatin1String(b.name));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setIcon(Icons::orderState(b.code));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(64);
        const int code = b.code;
        // The status code is captured by value, so each button lists its own status.
        connect(button, &QToolButton::clicked, this, [this, code] { CariSepetListele(code); });
        strip->layout()->addWidget(button);
        m_statusButtons.insert(button->objectName(), button);
        if (button->objectName() == QLatin1String("sepettus"))
            m_sepettus = button;
    }
}

void Tseccari::buildGrid() {
    // Each column's object name is the view's name with the field appended, e.g.
    // "cxGrid1DBTableView1CARIKOD".
    m_grid = new TcxGrid(QStringLiteral("cxGrid1"), QStringLiteral("cxGrid1DBTableView1"), this);
    TcxGridView* view = m_grid->view();
    for (const auto& [name, shown] : accountColumns()) {
        const QString field = QLatin1String(name);
        GridColumn* column = view->addColumn(QStringLiteral("cxGrid1DBTableView1") + field, field,
                                             accountCaption(field), accountColumnWeight(field));
        column->setVisible(shown);
        if (field == QLatin1String("CARIKOD"))
            column->summary = GridColumn::Summary::Count;
        // A long name gives way (whole in its tip) before a count or the balance does.
        if (field == QLatin1String("CARIADI")) {
            column->wrap = true;
            column->minimumWidth = 160;  // never so narrow that the name no longer reads
        }
        // A zero status is false here, so only the six order-count columns are right-aligned and
        // get a header picture stored for fitColumns.
        if (const int status = countedStatus(field)) {
            column->alignment = Qt::AlignRight | Qt::AlignVCenter;
            m_countPictures.insert(column, Icons::orderState(status));
        }
    }
    // Binding the view to CARILER is what makes every load into the dataset show in the grid.
    view->setDataSet(&CARILER);
    view->ensureNeededWidths();
    connect(m_grid, &TcxGrid::columnLayoutDue, this, &Tseccari::fitColumns);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &Tseccari::FocusedRecordChanged);
    // A model reset after a new load refreshes the details too, so they never show an account from
    // the previous list.
    connect(view->model(), &QAbstractItemModel::modelReset, this, &Tseccari::FocusedRecordChanged);
    connect(view, &QAbstractItemView::doubleClicked, this, &Tseccari::SeciliCariyiAl);
}

QGroupBox* Tseccari::buildDetails() {
    auto* group = new QGroupBox(QStringLiteral("Cari Bilgileri"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // Long addresses wrap instead of taking the list's room, and the list keeps its width
    // whether the details show or not.
    group->setFixedWidth(330);
    // With the size retained when hidden, the layout keeps the group's 330 pixels even while it is
    // hidden.
    QSizePolicy keepsItsPlace = group->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    group->setSizePolicy(keepsItsPlace);
    auto* form = new QFormLayout(group);
    // Each label is registered in m_fields under its lowercase name; FocusedRecordChanged looks
    // labels up by exactly these names, so a renamed label here must be renamed there.
    auto value = [this, group](const char* name) {
        QLabel* l = m_fields.add(namedLabel(group, QLatin1String(name), QString()));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        return l;
    };
    form->addRow(QStringLiteral("CariKod:"), value("carikod"));
    form->addRow(QStringLiteral("Cari Adı:"), value("cariadi"));
    form->addRow(QStringLiteral("Yetkili:"), value("yetkili"));
    form->addRow(QStringLiteral("Özel Kod:"), value("ozelkod"));
    form->addRow(QStringLiteral("Ana Grup:"), value("anagrup"));
    form->addRow(QStringLiteral("Alt Grup:"), value("altgrup"));
    form->addRow(QStringLiteral("Adres:"), value("adres1"));
    // Rows with an empty caption continue the field above them: the second address line, the
    // district line, the second phone and fax.
    form->addRow(QString(), value("adres2"));
    form->addRow(QString(), value("ilce"));
    form->addRow(QStringLiteral("Vergi D.:"), value("vergi"));
    form->addRow(QStringLiteral("Telefon:"), value("telefon1"));
    form->addRow(QString(), value("telefon2"));
    form->addRow(QStringLiteral("Fax:"), value("fax1"));
    form->addRow(QString(), value("fax2"));
    form->addRow(QStringLiteral("Gsm:"), value("gsm"));
    form->addRow(QStringLiteral("E-mail:"), value("email"));
    form->addRow(QStringLiteral("İndirim %:"), value("indirim"));
    form->addRow(QStringLiteral("Vade (Gün):"), value("vade"));
    QLabel* balance = value("bakiye");
    balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Bakiye:"), balance);
    // Hidden until FocusedRecordChanged finds a record to show.
    group->hide();
    return group;
}

void Tseccari::buildContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [menu](const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    connect(item("C1", "Cari Özeti Göster"), &QAction::triggered, this, &Tseccari::C1Click);
    menu->addSeparator();
    connect(item("B1", "Bakiyelerini Göster"), &QAction::triggered, this, &Tseccari::B1Click);
    menu->addSeparator();
    connect(item("CariAlSatTablosuSatcl1", "Cari Alış Satış Tablosu (Satıcılı)"),
            &QAction::triggered, this, &Tseccari::CariAlSatTablosuSatcl1Click);
    connect(item("CariTopluAlacakVadeleri1", "Cari Toplu Alacak Vadeleri"), &QAction::triggered,
            this, &Tseccari::CariTopluAlacakVadeleri1Click);
    // The menu belongs to the grid's view, so it opens over the rows and its actions act on the
    // focused row.
    m_grid->view()->setContextMenu(menu);
}

void Tseccari::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow: the work area less 100 pixels, 50 pixels in from its corner.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // Runs on every show, so a size the user set is lost the next time the window opens; a
        // 1920×1040 work area at (0,0) gives a window at (50,50) of 1820×940.
        setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 100);
    }
    m_search->setFocus();
}

bool Tseccari::eventFilter(QObject* watched, QEvent* event) {
    // Only Return and Enter in the search box are taken; every other key and widget goes on to the
    // base filter.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CarileriAra();
            return true;  // Enter searches; it does not press the default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString Tseccari::AramaMetniDuzelt(const QString& text) {
    QString out = text;
    // Only the lowercase dotless ı (U+0131) is replaced; trimming follows, so " ılık " becomes
    // "ilik".
    out.replace(QChar(0x0131), QLatin1Char('i'));
    return out.trimmed();
}

void Tseccari::SepetSayisiYaz() {
    // The server call gets its own copy of the session record.
    TSonucBilgisi copy = *sbilgi;
    callServer<int>(
        this, *bagc, [copy](TServerMethods1Client& proxy) { return proxy.SepetSayisi(copy); },
        [this](Result<int> count) {
            // On failure the failure is reported and countsShown is not emitted.
            if (!count)
                return reportFailure(count.failure());
            // A count of 0 or less clears the button's text instead of showing "0".
            m_sepettus->setText(*count >= 1 ? QString::number(*count) : QString());
            Q_EMIT countsShown();
        });
}

void Tseccari::TusSonuclari() {
    TSonucBilgisi copy = *sbilgi;
    callServer<std::optional<TTusSonuclari>>(
        this, *bagc, [copy](TServerMethods1Client& proxy) { return proxy.TusSonuclariVer(copy); },
        [this](Result<std::optional<TTusSonuclari>> answer) {
            if (!answer)
                return reportFailure(answer.failure());
            // When the server answers with no record, the counts of a freshly created
            // TTusSonuclari are shown.
            TTusSonuclari counts = TTusSonuclari::Create();
            if (*answer)
                counts.Kopyala(**answer);
            const QList<std::pair<const char*, int>> captions = {
                {"alinditus", counts.Alindi()},
                {"onaylanditus", counts.Onaylandi()},
                {"goruldutus", counts.Goruldu()},
                {"parcalihazirlandi", counts.ParcaliHazirlandi()},
                {"hazirlanditus", counts.Hazirlandi()},
                {"sevktus", counts.SevkEdildi()}};
            // These six names must match entries in statusButtons(), since value() gives a null
            // pointer for a name that was never inserted; the basket button is left to
            // SepetSayisiYaz.
            for (const auto& [name, value] : captions)
                m_statusButtons.value(QLatin1String(name))->setText(QString::number(value));
            Q_EMIT countsShown();
        });
}

// Runs when the grid signals columnLayoutDue and after every load.
void Tseccari::fitColumns() {
    TcxGridView* view = m_grid->view();
    auto showCountPictures = [this, view](bool pictures) {
        for (auto it = m_countPictures.cbegin(); it != m_countPictures.cend(); ++it)
            view->setHeaderPicture(it.key(), pictures ? it.value() : QIcon());
    };
    // The counts show their captions where the width allows; where it does not, they carry the
    // pictures of the status buttons above them and leave the name the room.
    showCountPictures(false);
    // When the columns fit with their captions, the pictures stay off; otherwise the second fit
    // with pictures is taken whatever its result.
    if (view->bestFitWithin(m_grid->width()))
        return;
    showCountPictures(true);
    view->bestFitWithin(m_grid->width());
}

void Tseccari::loadRows(TableReader&& reader) {
    // The copy and the formatting happen between DisableControls and EnableControls, and the
    // columns are fitted only afterwards, against the new rows.
    CARILER.DisableControls();
    CopyReaderToDataSet(reader, CARILER);
    FormatAyarla(CARILER);
    CARILER.EnableControls();
    fitColumns();
    // The first row is focused only when there are rows; FocusedRecordChanged runs either way, so
    // an empty list hides the details.
    if (CARILER.RecordCount() > 0)
        m_grid->view()->setFocusedRow(0);
    FocusedRecordChanged();
}

void Tseccari::CarileriAra() {
    // The text is normalised before sending, so the box itself keeps what was typed.
    const QString text = AramaMetniDuzelt(m_search->text());
    TSonucBilgisi copy = *sbilgi;
    listAccounts([copy, text](TServerMethods1Client& proxy) { return proxy.CariAra(copy, text); },
                 true);
}

void Tseccari::CariSepetListele(int n) {
    TSonucBilgisi copy = *sbilgi;
    // Only the basket list (n == 1) reselects the search text, as a text search does.
    listAccounts([copy, n](TServerMethods1Client& proxy) { return proxy.CariSepetVer(copy, n); },
                 n == 1);
}

void Tseccari::listAccounts(std::function<TableReader(TServerMethods1Client&)> call,
                            bool selectSearch) {
    // Only the list asked for last is shown, in whatever order the answers come.
    const int request = ++m_listRequest;
    callServer<TableReader>(this, *bagc, std::move(call),
                            [this, mark = std::make_shared<WaitMark>(m_grid), request,
                             selectSearch](Result<TableReader> rows) {
                                if (request != m_listRequest)
                                    return;
                                if (!rows)
                                    return reportFailure(rows.failure());
                                loadRows(std::move(*rows));
                                if (selectSearch) {
                                    m_search->selectAll();
                                    m_search->setFocus();
                                }
                                Q_EMIT rowsLoaded();
                            });
}

void Tseccari::FocusedRecordChanged() {
    const int row = m_grid->view()->focusedRow();
    // No focused row or no record hides the whole panel instead of leaving old values in it.
    if (row < 0 || !KayitVarmi(CARILER)) {
        m_details->hide();
        return;
    }
    auto text = [&](const char* field) {
        const int index = CARILER.FieldIndex(QLatin1String(field));
        // A field missing from the dataset shows as empty text.
        return index < 0 ? QString() : CARILER.cell(row, index).toString();
    };
    auto set = [&](const char* label, const QString& value) { m_fields[label]->setText(value); };
    set("carikod", text("CARIKOD"));
    set("cariadi", text("CARIADI"));
    set("yetkili", text("YETKILI"));
    set("ozelkod", text("OZELKOD"));
    set("anagrup", text("ANAGRUP"));
    set("altgrup", text("ALTGRUP"));
    set("adres1", text("ADRES1"));
    set("adres2", text("ADRES2"));
    set("ilce", text("ILCE") + QLatin1Char('/') + text("IL"));
    set("vergi", text("VERGIDAIRESI") + QLatin1Char('/') + text("VERGINO"));
    set("telefon1", text("TEL1"));
    set("telefon2", text("TEL2"));
    set("fax1", text("FAX1"));
    set("fax2", text("FAX2"));
    set("gsm", text("GSM"));
    set("email", text("EMAIL"));
    // A missing balance column shows as 0, formatted with kParaBicimi in the current locale and
    // followed by the DURUM text.
    const int balance = CARILER.FieldIndex(QStringLiteral("TLBAKIYE"));
    set("bakiye",
        formatFloat(kParaBicimi, balance < 0 ? 0.0 : CARILER.cell(row, balance).toDouble(),
                    QLocale()) +
            QLatin1Char(' ') + text("DURUM"));
    set("vade", text("VADE"));
    set("indirim", text("INDIRIM"));
    m_details->show();
}

// The signal carries a copy of the session record with only CARINO changed; sbilgi itself stays as
// it is.
void Tseccari::B1Click() {
    const int row = m_grid->view()->focusedRow();
    const int field = CARILER.FieldIndex(QStringLiteral("CARINO"));
    if (row < 0 || field < 0 || !KayitVarmi(CARILER))
        return;
    TSonucBilgisi account = *sbilgi;
    account.setCARINO(CARILER.cell(row, field).toInt());
    Q_EMIT balancesWanted(account);
}

void Tseccari::SeciliCariyiAl() {
    const int row = m_grid->view()->focusedRow();
    if (row < 0 || !KayitVarmi(CARILER))
        return;
    auto value = [&](const char* field) {
        const int index = CARILER.FieldIndex(QLatin1String(field));
        return index < 0 ? QVariant() : CARILER.cell(row, index);
    };
    const int carino = value("CARINO").toInt();
    // A row without a positive CARINO is not chosen; the dialog stays open and sbilgi is left
    // untouched.
    if (carino <= 0)
        return;
    // Only the number, code and name are written into the session record, and only just before
    // accepting.
    sbilgi->setCARINO(carino);
    sbilgi->setcarikod(value("CARIKOD").toString());
    sbilgi->setCariAdi(value("CARIADI").toString());
    accept();
}

void Tseccari::Button2Click() {
    reject();
}

void Tseccari::reject() {
    // When cancelling does not return, declining the quit question leaves the dialog open.
    if (m_cancelReturns)
        QDialog::reject();
    else if (confirmQuit())
        terminateProcess(0);
}

// The salesperson is optional and comes back empty when its column is missing; the account number
// must be positive for true.
bool Tseccari::focusedAccount(int& carino, QString& saticisi) const {
    const int row = m_grid->view()->focusedRow();
    const int account = CARILER.FieldIndex(QStringLiteral("CARINO"));
    const int salesperson = CARILER.FieldIndex(QStringLiteral("SATICISI"));
    if (row < 0 || account < 0 || !KayitVarmi(CARILER))
        return false;
    carino = CARILER.cell(row, account).toInt();
    saticisi = salesperson < 0 ? QString() : CARILER.cell(row, salesperson).toString();
    return carino > 0;
}

void Tseccari::C1Click() {
    int carino = 0;
    QString saticisi;
    if (!focusedAccount(carino, saticisi))
        return;
    Ttarihsec dates(this);
    dates.singleDate();
    // A single date is asked for, and it is passed as both the start and the end of report 6.
    if (runModal(&dates) == QDialog::Accepted)
        RaporAl(6, carino, dates.tarih1(), dates.tarih1(), saticisi);
}

void Tseccari::CariAlSatTablosuSatcl1Click() {
    int carino = 0;
    QString saticisi;
    if (!focusedAccount(carino, saticisi))
        return;
    Ttarihsec dates(this);
    // The row the menu was opened on, its account and its salesperson.
    if (runModal(&dates) == QDialog::Accepted)
        RaporAl(7, carino, dates.tarih1(), dates.tarih2(), saticisi);
}

// Report 6 with account 0, so every account; the salesperson name is the user's own only where
// customerRules says namesHimself, otherwise ".".
void Tseccari::CariTopluAlacakVadeleri1Click() {
    const QString saticiadi =
        customerRules(sbilgi->MusteriTipi()).namesHimself ? sbilgi->ADI() : QStringLiteral(".");
    Ttarihsec dates(this);
    dates.singleDate();
    if (runModal(&dates) == QDialog::Accepted)
        RaporAl(6, 0, dates.tarih1(), dates.tarih1(), saticiadi);
}

QString Tseccari::reportPath(int raporno, int carino) {
    // The name comes from the sum of the two numbers: report 6 for account 0 gives "rapor6.pdf",
    // for account 120 "rapor126.pdf".
    return QDir(BelgelerKlasoru()).filePath(QStringLiteral("rapor%1.pdf").arg(raporno + carino));
}

void Tseccari::RaporAl(int raporno, int carino, const QDate& tarih1, const QDate& tarih2,
                       const QString& saticiadi) {
    const QString path = reportPath(raporno, carino);
    const int idno = sbilgi->Sirano();
    // The dates go to the server as day numbers, converted once before the call.
    const double day1 = dayNumberFromDate(tarih1), day2 = dayNumberFromDate(tarih2);
    fetchDocument(
        this, *bagc, path,
        [=](TServerMethods1Client& proxy, qint64& size) {
            // raporno is passed to RaporGetir twice, and the session's Sirano goes as idno.
            return proxy.RaporGetir(raporno, raporno, idno, carino, saticiadi, day1, day2, size);
        },
        [this, path, mark = std::make_shared<WaitMark>(this)](bool saved) {
            if (saved)
                showSavedDocument(this, path);
            // reportSaved is emitted whether or not the file came; only a saved file is opened.
            Q_EMIT reportSaved(saved);
        });
}

}  // namespace zerda
