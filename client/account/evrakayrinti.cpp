/*
 * Builds the two document windows that the account screens open. The invoice window has a header
 * of five labels, the lines grid, a totals box and a Kapat/Excel Kaydet row. Its EnIyile fills the
 * header from the first line and the totals from the first totals row, and sizes the window to the
 * screen. The collection window shows its rows and a "PDF Al" button that appears only once
 * receiptShown sees a receipt number above 0. The button downloads the receipt into the documents
 * folder and opens it. Callers fill the public datasets and then call EnIyile, and may call it
 * again after more data arrives.
 */
#include "account/evrakayrinti.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "common/controls.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/gridexport.h"
#include "common/stokkolonlari.h"
#include "common/toplamlar.h"
#include "common/utils.h"
#include "common/waitmark.h"
#include "server/calls.h"
#include "server/proxim.h"

namespace zerda {

namespace {

// Only the first 17 definitions carry Shown. Several of the ones without flags (date, kind,
// seller, number, term) are still read directly from the dataset for the header.
const QList<ColumnDefinition>& invoiceColumns() {
    static const QList<ColumnDefinition> columns = {
        {"OEMNO", "Oem No", 1, Shown | Choosable},
        // The description and the model wrap, so that the amounts at the end are in sight.
        {"STOKADI", "Açıklama", 1, Shown | Choosable | Wrapped},
        {"FINISHKOD", "Finish Kod", 1, Shown | Choosable},
        {"MARKA", "Marka", 1, Shown | Choosable},
        {"MODEL", "Model", 1, Shown | Choosable | Wrapped},
        {"ANAGRUP", "Ana Grup", 1, Shown | Choosable},
        {"BIRIM", "Birim", 1, Shown | Choosable},
        {"STOKHAR_MIKTAR", "Miktar", 1, Shown | Choosable},
        {"STOKHAR_TLBIRIMFIYATI", "Birim Fiyat", 1, Shown | Choosable},
        {"STOKHAR_TLTUTAR", "Tutar", 1, Shown | Choosable},
        {"STOKHAR_INDIRIM1", "%İnd1 ", 1, Shown | Choosable},
        {"STOKHAR_INDIRIM2", "%İnd2", 1, Shown | Choosable},
        {"KDV", "Kdv", 1, Shown | Choosable},
        {"STOKHAR_TOPLAMINDIRIM", "İndirim Tutarı", 1, Shown | Choosable},
        {"STOKHAR_TOPLAMMASRAF", "Masraf Toplamı", 1, Shown | Choosable},
        {"STOKHAR_NETTLBIRIMFIYATI", "Net Birim Fiyat", 1, Shown | Choosable},
        {"STOKHAR_NETTLTUTAR", "Net Tutar", 1, Shown | Choosable},
        {"OZELKOD", "Özel Kod", 1, 0},
        {"BARKOD", "Barkod", 1, 0},
        {"STOKHAR_HAREKETTARIHI", "Tarih", 1, 0},
        {"STOKHAR_HAREKETTIPI2", "Türü", 1, 0},
        {"EVRAKNO", "Evrak No", 1, 0},
        {"STOKHAR_TLVERGI", "Vergi", 1, 0},
        {"STOKHAR_INDIRIM3", "%İnd3", 1, 0},
        {"STOKHAR_INDIRIM4", "%İnd4", 1, 0},
        {"STOKHAR_INDIRIM5", "%İnd5", 1, 0},
        {"STOKHAR_INDIRIM6", "%İnd6", 1, 0},
        {"STOKHAR_INDIRIM7", "%İnd7", 1, 0},
        {"STOKHAR_INDIRIM8", "%İnd8", 1, 0},
        {"STOKHAR_DOVIZBIRIMFIYATI", "Döviz Birim Fiyat", 1, 0},
        {"STOKHAR_DOVIZVERGI", "Döviz Vergi", 1, 0},
        {"STOKHAR_DOVIZTUTAR", "Döviz Tutar", 1, 0},
        {"IRSALIYEEVRAKNO", "İrsaliye No", 1, 0},
        {"STOKHAR_IRSTARIHI", "İrsaliye Tarihi", 1, 0},
        {"STOKHAR_PARTI", "Parti", 1, 0},
        {"STOKHAR_BEDEN", "Beden", 1, 0},
        {"STOKHAR_RENK", "Renk", 1, 0},
        {"SATIRACIKLMASI", "Açıklama", 1, 0},
        {"STOKHAR_MASRAF1", "%Masraf1", 1, 0},
        {"STOKHAR_MASRAF2", "%Masraf2", 1, 0},
        {"STOKHAR_DOVIZTOPLAMINDIRIM", "Döviz İndirim Tutar", 1, 0},
        {"STOKHAR_DOVIZTOPLAMMASRAF", "Döviz Masraf Tutarı", 1, 0},
        {"STOKHAR_SAAT", "Saat", 1, 0},
        {"STOKHAR_NETDOVIZBIRIMFIYATI", "Net Döviz Birim Fiyat", 1, 0},
        {"STOKHAR_NETDOVIZTUTAR", "Net Döviz Tutar", 1, 0},
        {"STOKHAR_KURTL", "KurTL", 1, 0},
        {"STOKHAR_VADE", "Vade(Gün)", 1, 0},
        {"SIPARISTIPI", "", 1, 0},
        {"SIPARISEVRAKNO", "Sipariş EvrakNo", 1, 0},
        {"SIPARISTARIHI", "Sipariş Tarihi", 1, 0},
        {"IRSALIYETIPINO", "", 1, 0},
        {"IRSALIYETIP2", "İrsaliye Tipi", 1, 0},
        {"STOKCARIKOD", "", 1, 0},
        {"SUBE_NO", "", 1, 0},
        {"STOKHAR_CARINO", "", 1, 0},
        {"KUR_KURSIMGE", "", 1, 0},
        {"SATICIADI", "Satıcısı", 1, 0},
        {"URETICIKODU", "", 1, 0},
        {"DPKOD", "", 1, 0},
        {"ENADI", "", 1, 0},
        {"PKOD", "", 1, 0},
        {"BELGENO", "", 1, 0},
        {"IDNO", "", 1, 0},
    };
    return columns;
}

// The field names are the server's column names as they stand, spaces and Turkish letters
// included.
const QList<ColumnDefinition>& collectionColumns() {
    static const QList<ColumnDefinition> columns = {
        {"Tarih", "Tarih", 1, Shown}, {"Türü", "Türü", 1, Shown},
        {"Cins", "Cins", 1, Shown},   {"Vade", "Vade", 1, Shown},
        {"Tutar", "Tutar", 1, Shown}, {"Açıklama", "Açıklama", 1, Shown},
        {"EvrakNo", "EvrakNo", 1, 0}, {"Kur", "Kur", 1, 0},
        {"KurTL", "KurTL", 1, 0},     {"Döviz Tutar", "Döviz Tutar", 1, 0},
        {"Ref", "Ref", 1, 0},         {"Saat", "Saat", 1, 0},
    };
    return columns;
}

// "Kapat" and "Excel Kaydet" under a window's grid; returns the row for more buttons.
QHBoxLayout* closeAndExport(QDialog* window, TcxGrid* grid) {
    // The stretch comes first, so these buttons sit on the right. Callers insert extra widgets at
    // index 0, before the stretch, which puts them on the left.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* excel =
        namedButton(window, QStringLiteral("Button2"), QStringLiteral("Excel Kaydet"));
    QPushButton* close = namedButton(window, QStringLiteral("Kapat"), QStringLiteral("Kapat"));
    row->addWidget(excel);
    row->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::reject);
    QObject::connect(excel, &QPushButton::clicked, window,
                     [window, grid] { saveToExcel(window, grid->view()); });
    return row;
}

}  // namespace

// The order of the five caption/name pairs must match the order of fields in BelgeBilgileriYaz,
// which writes m_header by position.
Tayrinti_fatura::Tayrinti_fatura(QWidget* owner)
    : QDialog(owner),
      m_grid(new TcxGrid(QStringLiteral("cxGrid1"), QStringLiteral("cxGrid1DBTableView1"), this)) {
    setObjectName(QStringLiteral("ayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    auto* fields = new QHBoxLayout(header);
    for (const auto& [caption, name] : {std::pair{"Tarih:", "_tarih"},
                                        {"Evrak Cinsi:", "_evrakcinsi"},
                                        {"Temsilci:", "_saticiadi"},
                                        {"Evrak No:", "_evrakno"},
                                        {"Vade (Gün):", "_vadegun"}}) {
        fields->addWidget(new QLabel(QString::fromUtf8(caption), header));
        m_header.append(namedLabel(header, QLatin1String(name), QString()));
        fields->addWidget(m_header.last());
        fields->addSpacing(16);
    }
    fields->addStretch(1);
    layout->addWidget(header);
    layout->addWidget(m_grid, 1);
    auto* bottom = closeAndExport(this, m_grid);
    auto* totals = new QGroupBox(this);
    m_totals = makeTotalLabels(totals);
    totals->setLayout(m_totals.layout);
    // The totals box goes in at index 0, left of the stretch and the buttons.
    bottom->insertWidget(0, totals);
    layout->addLayout(bottom);

    TcxGridView* view = m_grid->view();
    setUpList(view, invoiceColumns(), 40);
    // The OEMNO footer counts the lines and the quantity footer sums them.
    view->column(view->objectName() + QStringLiteral("OEMNO"))->summary =
        GridColumn::Summary::Count;
    view->column(view->objectName() + QStringLiteral("STOKHAR_MIKTAR"))->summary =
        GridColumn::Summary::Sum;
    view->setDataSet(&fatura);
    // The column widths are shared by weight again whenever the grid asks for a layout.
    connect(m_grid, &TcxGrid::columnLayoutDue, this,
            [this] { m_grid->view()->sizeColumnsByWeight(m_grid->width(), false, 0); });
}

// The columns are fitted before the header is written and the window is resized.
void Tayrinti_fatura::EnIyile() {
    m_grid->view()->bestFitWithin(m_grid->width());
    BelgeBilgileriYaz();
}

// Either dataset may be inactive or empty; that part is skipped and its labels keep whatever they
// showed. Both cursors end on their first row.
void Tayrinti_fatura::BelgeBilgileriYaz() {
    if (alt.Active() && alt.RecordCount() > 0) {
        alt.First();
        auto amount = [this](const char* field) {
            return alt.FieldByName(QLatin1String(field)).AsFloat();
        };
        // All five totals are read by field name from the first row of the totals dataset.
        m_totals.write(amount("TOPLAM"), amount("TOPLAMINDIRIM"), amount("MATRAH"),
                       amount("KDVTUTAR"), amount("KDVDAHIL"));
    }
    if (fatura.Active() && fatura.RecordCount() > 0) {
        fatura.First();
        int i = 0;
        // i runs over the five labels in the order they were created in the constructor.
        for (const char* field : {"STOKHAR_HAREKETTARIHI", "STOKHAR_HAREKETTIPI2", "SATICIADI",
                                  "EVRAKNO", "STOKHAR_VADE"})
            m_header[i++]->setText(fatura.FieldByName(QLatin1String(field)).DisplayText());
    }
    // The window is set to the screen less 80 by 150 pixels; without a screen it keeps its size.
    if (const QScreen* s = screen())
        resize(s->geometry().width() - 80, s->geometry().height() - 150);
    if (fatura.Active())
        FormatAyarla(fatura);
    m_grid->refreshFooter();
}

// Centring happens after the base show, once the dialog has its final size.
void Tayrinti_fatura::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placeCentred(this, parentWidget());
}

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget* owner)
    : QDialog(owner),
      m_grid(new TcxGrid(QStringLiteral("cxGrid1"), QStringLiteral("cxGrid1DBTableView1"), this)) {
    setObjectName(QStringLiteral("ayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));
    resize(820, 320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto* bottom = closeAndExport(this, m_grid);
    m_belgeyaz = namedButton(this, QStringLiteral("belgeyaz"), QStringLiteral("PDF Al"));
    // Hidden until receiptShown finds a receipt number above 0.
    m_belgeyaz->hide();
    bottom->insertWidget(0, m_belgeyaz);
    layout->addLayout(bottom);
    connect(m_belgeyaz, &QPushButton::clicked, this, &Tayrinti_tahsilat::belgeyazClick);
    setUpList(m_grid->view(), collectionColumns(), 40);
    m_grid->view()->setDataSet(&TAH);
}

// Formatting runs only on an active dataset, before the best fit, so the fit measures the
// formatted values.
void Tayrinti_tahsilat::EnIyile() {
    if (TAH.Active())
        FormatAyarla(TAH);
    m_grid->view()->ApplyBestFit();
}

void Tayrinti_tahsilat::receiptShown() {
    m_belgeyaz->setVisible(sirano > 0);
}

// For sirano 57 this is "sanalposodeme57.pdf" inside the BelgelerKlasoru folder.
QString Tayrinti_tahsilat::receiptPath() const {
    return QDir(BelgelerKlasoru()).filePath(QStringLiteral("sanalposodeme%1.pdf").arg(sirano));
}

void Tayrinti_tahsilat::belgeyazClick() {
    // The path and the number are copied first, so the request and the file stay the same even if
    // sirano changes while the download runs.
    const QString path = receiptPath();
    const int number = sirano;
    // Disabled so a second download cannot start while one runs; the callback re-enables it and
    // emits receiptSaved whatever the outcome, opening the file only when it was saved.
    m_belgeyaz->setEnabled(false);
    fetchDocument(
        this, *bagc, path,
        [number](TServerMethods1Client& proxy, qint64& size) {
            return proxy.SAnalPosPdfVer(number, size);
        },
        [this, path, mark = std::make_shared<WaitMark>(this)](bool saved) {
            m_belgeyaz->setEnabled(true);
            if (saved)
                showSavedDocument(this, path);
            Q_EMIT receiptSaved(saved);
        });
}

}  // namespace zerda
