/*
 * The "add to basket" dialog for one stock item: header labels, a server picture with a web
 * picture stacked over it, a quantity box, a unit price and four discount rates, and the computed
 * discount, VAT-inclusive price and total. Number boxes and labels are kept by object name in two
 * NamedControls collections and reached through box() and label(). Hesapla recomputes the results
 * when the quantity changes or a key is released in a filtered box, and it clears them while an
 * entry doesn't read. On the first show only, showEvent decides whether the discount row appears,
 * calculates once and starts the web picture download. accept closes only once every checked entry
 * reads, so kdvoran and the box values are expected to be set by the opener before the dialog is
 * shown.
 */
#include "catalogue/stokayarinti.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "catalogue/asyncresim.h"
#include "common/clientdataset.h"
#include "common/controls.h"
#include "common/settings.h"
#include "common/utils.h"
#include "protocol/pricing.h"

namespace zerda {

Tstokayarinti::Tstokayarinti(QWidget* owner, int _stokno) : QDialog(owner), m_stokno(_stokno) {
    setObjectName(QStringLiteral("stokayarinti"));
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    resize(760, 600);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());
    layout->addWidget(buildPictures(), 1);
    layout->addWidget(buildBottom());
}

QWidget* Tstokayarinti::buildHeader() {
    auto* header = new QWidget(this);
    auto* form = new QFormLayout(header);
    // Each pair is an object name and a form caption; the object name is the key that label()
    // looks up later.
    for (const auto& [name, caption] : {std::pair{"barkod", "Barkod:"},
                                        {"adi", "Açıklama:"},
                                        {"finishkod", "Finish Kod:"},
                                        {"marka", "Marka:"},
                                        {"model", "Model:"}}) {
        QLabel* value = m_labels.add(namedLabel(header, QLatin1String(name), QString()));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromUtf8(caption), value);
    }
    return header;
}

QWidget* Tstokayarinti::buildPictures() {
    // The web picture lies over the server's, which shows through until it arrives.
    auto* area = new QWidget(this);
    auto* stack = new QStackedLayout(area);
    // StackAll keeps both widgets visible at once, one over the other; the raise below puts the
    // transparent web picture on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_async = new TAsyncResim(area);
    m_async->setObjectName(QStringLiteral("AsyncResim1"));
    stack->addWidget(m_async);
    m_image1 = new QLabel(area);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignCenter);
    m_image1->setMinimumSize(1, 1);
    stack->addWidget(m_image1);
    m_async->raise();
    // Until a picture comes, and when none does, a quiet frame says so.
    showNoPicture();
    connect(m_async, &TAsyncResim::loaded, this, [this](bool shown) {
        // When the web picture arrives and Image1 has no pixmap, the placeholder frame is removed
        // so it doesn't show through the transparent widget. When the web picture fails and Image1
        // also has nothing, the frame is restored. A server picture in Image1 is never touched.
        if (shown && m_image1->pixmap().isNull()) {
            m_image1->clear();
            m_image1->setStyleSheet(QString());
        } else if (!shown && m_image1->pixmap().isNull()) {
            showNoPicture();
        }
    });
    return area;
}

QWidget* Tstokayarinti::buildBottom() {
    auto* bottom = new QWidget(this);
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    column->addLayout(row);

    m_rates = new QWidget(bottom);
    m_rates->setObjectName(QStringLiteral("GridPanel2"));
    auto* rates = new QGridLayout(m_rates);
    // The captions run "İsk", "İsk2", "İsk3", "İsk4" over the four rate boxes, named edindirim1 to
    // edindirim4.
    for (int i = 1; i <= 4; ++i) {
        rates->addWidget(
            new QLabel(i == 1 ? QStringLiteral("İsk") : QStringLiteral("İsk%1").arg(i), m_rates), 0,
            i - 1);
        NumberBox* rate = m_boxes.add(new NumberBox(QStringLiteral("edindirim%1").arg(i), m_rates));
        rate->setReadOnly(true);
        rate->setLimits(0, 100, QStringLiteral("İndirim oranı"));
        // The filter gives these boxes their Enter handling and a recalculation on each key
        // release.
        rate->installEventFilter(this);
        // textEdited fires only on user typing, not on setText, so the caption switches to the
        // typed rates only after a real edit.
        connect(rate, &QLineEdit::textEdited, this, [this] { m_ratesEdited = true; });
        rates->addWidget(rate, 1, i - 1);
    }
    m_rates->hide();
    row->addWidget(m_rates);

    auto* centre = new QGridLayout;
    m_adet = new QSpinBox(bottom);
    m_adet->setObjectName(QStringLiteral("adet"));
    // The quantity is at least 1; each change of value recalculates through valueChanged.
    m_adet->setRange(1, 10000);
    m_adet->setValue(1);
    m_adet->installEventFilter(this);
    connect(m_adet, &QSpinBox::valueChanged, this, &Tstokayarinti::Hesapla);
    centre->addWidget(new QLabel(QStringLiteral("Adet:"), bottom), 0, 0);
    centre->addWidget(m_adet, 0, 1);
    // Each entry holds a label's object name, its caption and the name of the result box beside
    // it.
    const QList<std::tuple<const char*, const char*, const char*>> rows = {
        {"Label2", "Fiyat:", "birimfiyat"},
        {"indirimoran", "İndirim:", "indtutar"},
        {"Label4", "KDV Dahil:", "kdvdahiltutar"},
        {"Label5", "Tutar:", "geneltutar"}};
    int r = 1;
    for (const auto& [labelName, caption, boxName] : rows) {
        QLabel* l =
            m_labels.add(namedLabel(bottom, QLatin1String(labelName), QString::fromUtf8(caption)));
        NumberBox* b = m_boxes.add(new NumberBox(QLatin1String(boxName), bottom));
        b->setReadOnly(true);
        b->installEventFilter(this);
        centre->addWidget(l, r, 0);
        centre->addWidget(b, r, 1);
        ++r;
    }
    row->addLayout(centre, 1);
    NumberBox* price = box("birimfiyat");
    price->setLimits(0, kHighestPrice, QStringLiteral("Fiyat"));
    price->setRequired(true);
    // Amounts worked out here are in cents.
    for (const char* name : {"indtutar", "kdvdahiltutar", "geneltutar"})
        box(name)->setMostDecimals(2);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Sipariş ekle"), bottom);
    ok->setObjectName(QStringLiteral("ParcaliTus1"));
    // Neither button is an auto-default, so Enter is left entirely to the event filter.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), bottom);
    cancel->setObjectName(QStringLiteral("ParcaliTus2"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    row->addLayout(buttons);
    // Only the price and the four rates are checked; the result boxes are filled by Hesapla and
    // are not part of the check.
    m_problem = new NumberProblemLabel(
        {price, box("edindirim1"), box("edindirim2"), box("edindirim3"), box("edindirim4")},
        bottom);
    column->addWidget(m_problem);
    return bottom;
}

NumberBox* Tstokayarinti::box(const char* name) const {
    return m_boxes[name];
}

QLabel* Tstokayarinti::label(const char* name) const {
    return m_labels[name];
}

void Tstokayarinti::showNoPicture() {
    // setText replaces any pixmap the label held, so the frame shows alone.
    m_image1->setText(QStringLiteral("Bu ürünün resmi yok"));
    m_image1->setStyleSheet(
        QStringLiteral("QLabel { color: #7B8794; font-size: 16px; border: 2px dashed #B8C4D0;"
                       " border-radius: 8px; background: #F5F8FB; margin: 24px 120px; }"));
}

void Tstokayarinti::setImage1(const QImage& picture) {
    if (picture.isNull()) {
        m_image1->clear();
        showNoPicture();
        return;
    }
    m_image1->setStyleSheet(QString());
    // The target is at least 320×240: a 200×150 label scales the picture into 320×240, while a
    // 1000×500 label keeps its own size. The pixmap is made once and does not follow later
    // resizes.
    const QSize area = m_image1->size().expandedTo(QSize(320, 240));
    m_image1->setPixmap(
        QPixmap::fromImage(picture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void Tstokayarinti::setPricesEditable(bool editable, bool showRates) {
    // Read-only is the reverse of editable; showRates only decides whether the rate panel is
    // visible.
    box("birimfiyat")->setReadOnly(!editable);
    for (int i = 1; i <= 4; ++i)
        box(QStringLiteral("edindirim%1").arg(i).toLatin1().constData())->setReadOnly(!editable);
    m_rates->setVisible(showRates);
}

bool Tstokayarinti::IndirimVarmi() const {
    double sum = 0;
    for (const char* name : {"edindirim1", "edindirim2", "edindirim3", "edindirim4"})
        sum += box(name)->value();
    // The test is on the sum: rates of 0.5 and 0.4 give 0.9 and show no discount, while a single
    // rate of 10 shows one.
    return sum > 1;
}

void Tstokayarinti::setDiscountCaption(const QString& prefix, const QString& rates) {
    m_discountPrefix = prefix;
    // The server writes its rates with a decimal point; the boxes beside it show a comma.
    label("indirimoran")
        ->setText(prefix + QString(rates).replace(QLatin1Char('.'), QLocale().decimalPoint()));
}

void Tstokayarinti::showEditedRates() {
    QStringList rates;
    for (const char* name : {"edindirim1", "edindirim2", "edindirim3", "edindirim4"})
        if (box(name)->value() != 0)
            rates << formatFloat(QStringLiteral("0.####"), box(name)->value(), QLocale());
    label("indirimoran")
        ->setText(m_discountPrefix +
                  (rates.isEmpty() ? QStringLiteral("0") : rates.join(QStringLiteral(" + "))));
}

void Tstokayarinti::accept() {
    // While some entry does not read, the dialog stays open and the focus moves to that entry.
    if (m_problem->focusFirstWrong())
        return;
    QDialog::accept();
}

void Tstokayarinti::Hesapla() {
    // The caption is rebuilt from the boxes only after a rate has been typed; until then it keeps
    // the server's text.
    if (m_ratesEdited)
        showEditedRates();
    // Nothing is worked out from an entry that does not read: the reason stands in its place.
    if (!m_problem->allRead()) {
        for (const char* result : {"indtutar", "kdvdahiltutar", "geneltutar"})
            box(result)->clear();
        return;
    }
    // The line as the basket will hold it: the same amounts, rounded the same way.
    const int q = m_adet->value();
    const LineAmounts a = lineAmounts(q, box("birimfiyat")->value(), kdvoran,
                                      {box("edindirim1")->value(), box("edindirim2")->value(),
                                       box("edindirim3")->value(), box("edindirim4")->value()});
    box("indtutar")->setValue(a.indirim);
    box("kdvdahiltutar")->setValue(withVat(a.netBirim, kdvoran));
    box("geneltutar")->setValue(IkiHaneYuvarla(a.net + a.vergi));
}

void Tstokayarinti::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_shown makes this part run once, so hiding and showing the dialog again neither re-decides
    // the discount row nor downloads the picture again.
    if (m_shown)
        return;
    m_shown = true;
    // Decided once, as the dialog opens.
    const bool discounts = IndirimVarmi();
    // The discount row is hidden when the rates add up to 1 or less, and it stays hidden even if
    // rates are edited later.
    label("indirimoran")->setVisible(discounts);
    box("indtutar")->setVisible(discounts);
    Hesapla();
    m_async->setUrl(Settings::text(Setting::WebBase) + QStringLiteral("resimgoster.ashx?id=") +
                    QString::number(m_stokno));
    m_adet->setFocus();
    // selectAll is posted to run after the show and focus events now pending have been handled, so
    // the whole quantity is selected for overtyping.
    QTimer::singleShot(0, m_adet, &QSpinBox::selectAll);
}

bool Tstokayarinti::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter in the quantity box goes through accept, so it is refused like the OK button while
        // an entry does not read.
        if (enter && watched == m_adet) {
            accept();
            return true;
        }
        if (enter)
            return true;  // swallowed in the price boxes
    } else if (event->type() == QEvent::KeyRelease && watched != m_adet) {
        Hesapla();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zerda
