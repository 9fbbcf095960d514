/*
 * A modal window that pages through the server's opening adverts one at a time and returns the
 * action of the advert the user clicked, if any. Ac clones the connection and loads advert 1.
 * REsimGoster fetches the advert count and one advert with its decoded picture on a background
 * task, and its result handler shows the advert through showAdvert and re-enables navigation.
 * Previous and next move m_sirasi between 1 and the last count and load again, with m_loading
 * keeping one load at a time. An event filter on the window and its controls turns key presses
 * into paging or closing, and showOpeningAdverts runs the whole window modally.
 */
#include "news/acilisreklam.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/beklesin.h"
#include "common/controls.h"
#include "common/desktop.h"
#include "common/resources.h"
#include "common/utils.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "server/servercall.h"

namespace zerda {

namespace {

// A picture label that says when it is clicked.
class ClickablePicture : public QLabel {
public:
    ClickablePicture(QWidget* parent, std::function<void()> clicked)
        : QLabel(parent), m_clicked(std::move(clicked)) {}

protected:
    // The base handler runs first. The callback fires only for a left-button release still inside
    // the label, so pressing and then dragging off the picture cancels the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

// Keys that only modify others; without this check, pressing Shift or Control alone would close
// the window through FormKeyDown.
bool isModifierOnly(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
           key == Qt::Key_NumLock;
}

}  // namespace

Tacilisreklam::Tacilisreklam(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("acilisreklam"));
    setWindowTitle(QStringLiteral("Kampanyalar ve Duyurular"));
    // The width of 606 is the 600-wide picture plus the column's 3-pixel margins on both sides.
    setFixedSize(606, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 0);
    column->setSpacing(3);
    m_Label1 = namedLabel(this, QStringLiteral("Label1"), QString());
    m_Label1->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_Label1->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    m_Label1->setFont(titleFont);
    column->addWidget(m_Label1);
    // A click on the picture goes to cxImage1Click, which closes the window with or without the
    // advert's action.
    m_cxImage1 = new ClickablePicture(this, [this] { cxImage1Click(); });
    m_cxImage1->setObjectName(QStringLiteral("cxImage1"));
    m_cxImage1->setFixedSize(600, 400);
    m_cxImage1->setAlignment(Qt::AlignCenter);
    m_cxImage1->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_cxImage1, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1xx"));
    panel->setFixedHeight(41);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    m_Button1 = namedButton(panel, QStringLiteral("Button1"), QString());
    m_Button1->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_Button1->setToolTip(QStringLiteral("Önceki"));
    m_Button2 = namedButton(panel, QStringLiteral("Button2"), QString());
    m_Button2->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_Button2->setToolTip(QStringLiteral("Sonraki"));
    m_gifstokara = new TBusyIndicator(QStringLiteral("gifstokara"), panel);
    m_gifstokara->hide();
    m_Label2 = namedLabel(panel, QStringLiteral("Label2"), QString());
    m_Label2->setAlignment(Qt::AlignCenter);
    auto* kapat = namedButton(panel, QStringLiteral("Button1xxx"), QStringLiteral("Kapat"));
    row->addWidget(m_Button1);
    row->addWidget(m_Button2);
    row->addWidget(m_gifstokara);
    row->addWidget(m_Label2, 1);
    row->addWidget(kapat);
    column->addWidget(panel);
    connect(m_Button1, &QPushButton::clicked, this, &Tacilisreklam::Button1Click);
    connect(m_Button2, &QPushButton::clicked, this, &Tacilisreklam::Button2Click);
    connect(kapat, &QPushButton::clicked, this, &Tacilisreklam::Button1xxxClick);
    for (QPushButton* b : {m_Button1, m_Button2, kapat})
        b->setAutoDefault(false);

    // The window sees the keys before its controls do.
    installEventFilter(this);
    // Only the children that exist at this point are filtered, which is every control built above;
    // a key pressed in any of them reaches eventFilter before the control sees it.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void Tacilisreklam::Ac(QWidget* owner, const Connection& _bagc, const TSonucBilgisi& _sbilgi) {
    // Each call replaces the window's connection clone and session copy, then starts at advert 1.
    // The position label stays as it was until the first advert arrives with a picture.
    bagc = _bagc.CloneConnection();
    sbilgi.Kopyala(_sbilgi);
    adjustSize();
    placeCentred(this, owner);
    m_sirasi = 1;
    REsimGoster(1);
}

void Tacilisreklam::setPosition() {
    // Shows the position as, for example, "3 / 7", from m_sirasi and the count the last load
    // reported.
    m_Label2->setText(QStringLiteral("%1 / %2").arg(m_sirasi).arg(m_adet));
}

void Tacilisreklam::REsimGoster(int n) {
    // The flag and the disabled buttons hold until the result handler runs, whether or not the
    // advert came.
    m_loading = true;
    m_Button1->setEnabled(false);
    m_Button2->setEnabled(false);
    m_gifstokara->show();
    struct Advert {
        int count = 0;
        std::optional<TAcilisEkran> advert;
        QImage picture;
    };
    callServer<Advert>(
        this, *bagc,
        [n](TServerMethods1Client& proxy) {
            Advert a;
            a.count = proxy.AcilisReklamAdet();
            // The server numbers adverts from 0 while m_sirasi counts from 1, so position 3 asks
            // for index 2. The count is asked for again with each advert, so m_adet follows the
            // server as the user pages.
            a.advert = proxy.AcilisREklamVer(n - 1);
            if (a.advert)
                a.picture.loadFromData(HexToStream(a.advert->Resim())->data(), "JPEG");
            return a;
        },
        [this](Result<Advert> a) {
            // An advert that did not come leaves the previous one in place.
            if (!a && a.failure().kind == Failure::Kind::Unreachable)
                reportFailure(a.failure());
            // Only an unreachable server is reported. Any other failure passes silently, leaving
            // the count and the shown advert unchanged.
            if (a) {
                m_adet = a->count;
                if (a->advert)
                    showAdvert(*a->advert, a->picture);
            }
            m_loading = false;
            m_Button1->setEnabled(true);
            m_Button2->setEnabled(true);
            m_gifstokara->hide();
            // advertLoaded is emitted after every load, including failed ones.
            Q_EMIT advertLoaded();
        });
}

void Tacilisreklam::showAdvert(const TAcilisEkran& advert, const QImage& picture) {
    m_Label1->setText(advert.Baslik());
    // The action is taken even when the picture is missing, so a click then acts on the new
    // advert's action under the old picture.
    m_arama = advert.Arama();
    if (picture.isNull())
        return;  // the new title stands over the previous picture
    // The picture is scaled to fit the 600 by 400 label, keeping its proportions: a 1200 by 600
    // picture shows at 600 by 300.
    m_cxImage1->setPixmap(QPixmap::fromImage(
        picture.scaled(m_cxImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    setPosition();
}

void Tacilisreklam::Button1Click() {
    // m_loading is checked as well as the disabled button because the arrow keys call this
    // directly. At position 1 there is nothing before.
    if (m_loading || m_sirasi == 1)
        return;
    --m_sirasi;
    REsimGoster(m_sirasi);
    // The position label moves at once, before the advert arrives.
    setPosition();
}

void Tacilisreklam::Button2Click() {
    // Paging stops when the position equals the count from the last load.
    if (m_loading || m_sirasi == m_adet)
        return;
    ++m_sirasi;
    REsimGoster(m_sirasi);
    setPosition();
}

void Tacilisreklam::Button1xxxClick() {
    reject();
}

void Tacilisreklam::cxImage1Click() {
    // A blank action closes the window as rejected, the same as Kapat, so showOpeningAdverts
    // returns nothing. Otherwise the window is accepted and the action is handed back.
    if (Trim(m_arama).isEmpty())
        reject();
    else
        accept();
}

// Left and right page like the buttons; every other key closes the window without an action.
void Tacilisreklam::FormKeyDown(int key) {
    if (key == Qt::Key_Left)
        Button1Click();
    else if (key == Qt::Key_Right)
        Button2Click();
    else
        reject();
}

bool Tacilisreklam::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (!isModifierOnly(key)) {
            FormKeyDown(key);
            // The key is consumed, so no control, such as a focused button, also acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> showOpeningAdverts(QWidget* owner, const Connection& bagc,
                                          const TSonucBilgisi& sbilgi) {
    // The window lives on the stack for the modal run, and its action is read before the window
    // goes.
    Tacilisreklam window(owner);
    window.Ac(owner, bagc, sbilgi);
    if (runModal(&window) != QDialog::Accepted)
        return std::nullopt;
    return window.arama();
}

}  // namespace zerda
