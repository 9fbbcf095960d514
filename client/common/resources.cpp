/*
 * Draws the program's icons, logo and busy spinner with QPainter at run time, and sets up its
 * fonts and the style sheets kept in the library's resources. Most icons are a coloured disc with
 * a white mark, drawn on a transparent 32-pixel canvas; tab icons use a rounded navy square
 * instead. TBusyIndicator animates twelve spokes from a timer that runs only while it is visible.
 * The style functions register the resources before each look-up and report an unknown style
 * through MesajGoster.
 */
#include "common/resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include "common/mesajgoster.h"

// The style sheets live in this library's resources, which a static library must register.
static void registerStyleResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this helper sits outside
    // zerda.
    Q_INIT_RESOURCE(resources);
}

namespace zerda {

namespace {

const QColor kNavy(0, 64, 128);
const QColor kTeal(30, 180, 223);

QPixmap canvas(int side = 32) {
    QPixmap pixmap(side, side);
    // Starts transparent so only the drawn shape shows on any background.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The disc is outlined in a darker shade of its fill; the mark is then drawn with a white 3-pixel
// round pen and no fill. The int passed to mark is the canvas side.
QIcon disc(const QColor& fill, const std::function<void(QPainter&, int)>& mark = {}) {
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(140), 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    if (mark) {
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        mark(p, 32);
    }
    return QIcon(pixmap);
}

void tick(QPainter& p, int) {
    p.drawPolyline(QPolygonF({QPointF(9, 16), QPointF(14, 21), QPointF(23, 11)}));
}
void cross(QPainter& p, int) {
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}
void phone(QPainter& p, int) {
    // Qt arc angles are in sixteenths of a degree: start at 200 degrees and sweep 140.
    p.drawArc(QRectF(9, 9, 14, 14), 200 * 16, 140 * 16);
    p.drawPoint(QPointF(10, 13));
    p.drawPoint(QPointF(22, 13));
}
void arrow(QPainter& p, int) {
    p.drawLine(QPointF(9, 16), QPointF(23, 16));
    p.drawPolyline(QPolygonF({QPointF(18, 11), QPointF(23, 16), QPointF(18, 21)}));
}
void star(QPainter& p, int) {
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        // Ten points alternate between radius 9 and 4, 36 degrees apart, starting straight up from
        // the centre at (16, 16).
        const double r = i % 2 ? 4.0 : 9.0, a = -M_PI / 2 + i * M_PI / 5;
        points << QPointF(16 + r * std::cos(a), 16 + r * std::sin(a));
    }
    p.drawPolygon(points);
}
void clock(QPainter& p, int) {
    p.drawEllipse(QRectF(9, 9, 14, 14));
    p.drawLine(QPointF(16, 16), QPointF(16, 11));
    p.drawLine(QPointF(16, 16), QPointF(20, 16));
}

}  // namespace

namespace Icons {

// Codes 0 to 5 each have a colour and a mark; any other code gives a null icon.
QIcon stockState(int durum) {
    switch (durum) {
        case 0:
            return disc(QColor(200, 40, 40), cross);
        case 1:
            return disc(QColor(40, 160, 70), tick);
        case 2:
            return disc(QColor(240, 140, 20), phone);
        case 3:
            return disc(QColor(40, 110, 200), arrow);
        case 4:
            return disc(QColor(130, 60, 170), star);
        case 5:
            return disc(QColor(220, 180, 20), clock);
        default:
            return {};
    }
}

QString stockStateName(int durum) {
    static const QStringList names = {QStringLiteral("Yok"),
                                      QStringLiteral("Var"),
                                      QStringLiteral("Telefon Açınız"),
                                      QStringLiteral("Yolda"),
                                      QStringLiteral("Özel Sipariş"),
                                      QStringLiteral("Tedarik Sürecinde")};
    // Same code range and order as stockState; other codes give an empty name.
    return durum >= 0 && durum < names.size() ? names[durum] : QString();
}

QIcon yes() {
    return disc(QColor(40, 160, 70), tick);
}
QIcon no() {
    return disc(QColor(170, 170, 170), cross);
}

QIcon picture() {
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNavy, 2));
    p.setBrush(QColor(230, 240, 250));
    p.drawRoundedRect(QRectF(3, 6, 26, 20), 3, 3);
    p.setBrush(kTeal);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF(
        {QPointF(6, 23), QPointF(13, 14), QPointF(18, 19), QPointF(21, 16), QPointF(26, 23)}));
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QRectF(20, 9, 5, 5));
    return QIcon(pixmap);
}

QIcon orderState(int code) {
    if (code == 1)
        return tab(8);  // the basket's own picture
    static const QColor colours[] = {kNavy,
                                     QColor(40, 140, 200),
                                     QColor(46, 160, 90),
                                     QColor(120, 90, 180),
                                     QColor(230, 150, 30),
                                     QColor(30, 150, 130),
                                     QColor(70, 90, 110)};
    // Colour index is code minus one, clamped to 0..6: code 2 takes the second colour, codes 7 and
    // above the last, and codes below 2 the navy.
    const QColor fill = colours[std::clamp(code - 1, 0, 6)];
    return disc(fill, [code](QPainter& p, int) {
        switch (code) {
            case 2:  // taken: into the tray
                p.drawLine(QPointF(16, 8), QPointF(16, 19));
                p.drawPolyline(QPolygonF({QPointF(11, 14), QPointF(16, 19), QPointF(21, 14)}));
                p.drawLine(QPointF(9, 23), QPointF(23, 23));
                break;
            case 3:  // approved: a tick
                tick(p, 32);
                break;
            case 4:  // seen: an eye
                p.drawArc(QRectF(7, 10, 18, 14), 20 * 16, 140 * 16);
                p.drawArc(QRectF(7, 8, 18, 14), 200 * 16, 140 * 16);
                p.drawEllipse(QRectF(14, 13, 4, 4));
                break;
            case 5:  // partly prepared: a half-filled box
                p.drawRect(QRectF(9, 10, 14, 12));
                p.setBrush(Qt::white);
                p.drawRect(QRectF(9, 16, 7, 6));
                break;
            case 6:  // prepared: a closed box
                p.drawRect(QRectF(9, 10, 14, 12));
                p.drawLine(QPointF(9, 14), QPointF(23, 14));
                break;
            // Also reached for code 7, any higher code and codes below 1.
            default:  // shipped: an arrow on its way
                arrow(p, 32);
                break;
        }
    });
}

QIcon tab(int index) {
    // One shape per tab, white on the program's blue.
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (index) {
        case 0:  // stock list: a box
            p.drawRect(QRectF(8, 11, 16, 13));
            p.drawLine(QPointF(8, 15), QPointF(24, 15));
            break;
        case 1:  // statement: a ledger
            p.drawRect(QRectF(9, 7, 14, 18));
            for (int y = 12; y <= 20; y += 4)
                p.drawLine(QPointF(12, y), QPointF(20, y));
            break;
        case 3:  // previous orders: a clock
            clock(p, 32);
            break;
        case 5:  // announcements: a speaker
            p.drawPolygon(QPolygonF({QPointF(8, 13), QPointF(13, 13), QPointF(19, 8),
                                     QPointF(19, 24), QPointF(13, 19), QPointF(8, 19)}));
            p.drawArc(QRectF(18, 10, 8, 12), -60 * 16, 120 * 16);
            break;
        case 6:  // campaign: a percent sign
            p.drawLine(QPointF(10, 23), QPointF(22, 9));
            p.drawEllipse(QRectF(8, 8, 5, 5));
            p.drawEllipse(QRectF(19, 19, 5, 5));
            break;
        case 7:  // balances: scales
            p.drawLine(QPointF(16, 8), QPointF(16, 24));
            p.drawLine(QPointF(9, 11), QPointF(23, 11));
            p.drawArc(QRectF(6, 13, 7, 6), 180 * 16, 180 * 16);
            p.drawArc(QRectF(19, 13, 7, 6), 180 * 16, 180 * 16);
            break;
        case 8:  // basket
            p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(10, 9), QPointF(13, 20),
                                      QPointF(23, 20), QPointF(25, 12), QPointF(11, 12)}));
            p.drawEllipse(QRectF(13, 22, 3, 3));
            p.drawEllipse(QRectF(20, 22, 3, 3));
            break;
        case 10:  // new items: a star
            star(p, 32);
            break;
        case 12:  // card payment: a card
            p.drawRoundedRect(QRectF(6, 10, 20, 13), 2, 2);
            p.drawLine(QPointF(6, 14), QPointF(26, 14));
            break;
        // Tab indices without a shape of their own, such as 2, 4 and 9, get a plain circle.
        default:
            p.drawEllipse(QRectF(10, 10, 12, 12));
            break;
    }
    return QIcon(pixmap);
}

QIcon menuButton() {
    // A 48-pixel canvas with three white bars on a navy disc.
    QPixmap pixmap = canvas(48);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawEllipse(QRectF(2, 2, 44, 44));
    p.setBrush(Qt::white);
    for (int y : {15, 22, 29})
        p.drawRoundedRect(QRectF(13, y, 22, 4), 2, 2);
    return QIcon(pixmap);
}

QIcon search() {
    QPixmap pixmap = canvas(24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNavy, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
    return QIcon(pixmap);
}

QIcon clear() {
    QPixmap pixmap = canvas(24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(180, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
    return QIcon(pixmap);
}

QPixmap logo(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The badge is a circle as tall as the pixmap less 4 pixels on each side; the text goes to its
    // right.
    const QRectF badge(4, 4, size.height() - 8, size.height() - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawEllipse(badge);
    p.setPen(QPen(kTeal, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF in = badge.adjusted(badge.width() * 0.28, badge.height() * 0.3,
                                     -badge.width() * 0.28, -badge.height() * 0.3);
    // The line runs top-left, top-right, bottom-left, bottom-right inside the badge inset by 28%
    // across and 30% down.
    p.drawPolyline(QPolygonF({in.topLeft(), in.topRight(), in.bottomLeft(), in.bottomRight()}));
    // Starts at a quarter of the height, never below 10 pixels: a 200x60 logo starts at 15.
    QFont font = programFont(std::max(10, size.height() / 4), true);
    p.setFont(font);
    p.setPen(kNavy);
    // The name in two lines, as wide as the room beside the badge allows.
    const double room = size.width() - badge.right() - 8;
    // Only "OTOMOTİV" is measured, as the wider of the two lines; the font shrinks one pixel at a
    // time, never below 8.
    while (font.pixelSize() > 8 &&
           p.fontMetrics().horizontalAdvance(QStringLiteral("OTOMOTİV")) > room) {
        font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
    }
    p.drawText(QRectF(badge.right() + 6, 0, size.width() - badge.right() - 6, size.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZERDA\nOTOMOTİV"));
    return pixmap;
}

}  // namespace Icons

TBusyIndicator::TBusyIndicator(const QString& objectName, QWidget* parent)
    : QWidget(parent), m_timer(new QTimer(this)) {
    setObjectName(objectName);
    setFixedSize(28, 27);
    // 80 ms per frame over 12 frames makes one turn in about 0.96 s.
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 12;
        update();
    });
}

void TBusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor c = kTeal;
        // The spoke at index m_frame is faintest (alpha 0.15) and the one just before it brightest
        // (1.0), so the bright spoke moves forward one step per frame.
        c.setAlphaF(0.15 + 0.85 * ((i + 12 - m_frame) % 12) / 11.0);
        p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Spokes run from radius 5 to 11, 30 degrees apart.
        const double a = i * M_PI / 6;
        p.drawLine(centre + QPointF(5 * std::cos(a), 5 * std::sin(a)),
                   centre + QPointF(11 * std::cos(a), 11 * std::sin(a)));
    }
}

void TBusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer runs only while the widget is shown, so a hidden indicator costs no repaints.
    m_timer->start();
}

void TBusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

QString programFontFamily() {
    return QStringLiteral("DejaVu Sans");
}

QFont programFont(int pixels, bool bold) {
    QFont font(programFontFamily());
    // The sans-serif hint lets Qt pick a similar font when the named family is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    // Sizes are in pixels, not points, so text keeps its pixel size whatever the screen's DPI.
    font.setBold(bold);
    return font;
}

QFont programFixedPitchFont(int pixels, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void registerProgramFonts() {
    // Every widget created afterwards inherits this 13-pixel font unless it sets its own.
    QApplication::setFont(programFont(13));
}

QStringList visualStyles() {
    // Registered before each look-up, since the listing depends on the library's resources being
    // present.
    registerStyleResources();
    QStringList names;
    for (const QString& file :
         QDir(QStringLiteral(":/styles")).entryList({QStringLiteral("*.qss")}))
        names << QFileInfo(file).completeBaseName();
    return names;
}

bool applyVisualStyle(const QString& name) {
    registerStyleResources();
    QFile file(QStringLiteral(":/styles/%1.qss").arg(name));
    // An unknown name shows an error box and leaves the current style sheet in place.
    if (!file.open(QIODevice::ReadOnly)) {
        MesajGoster(QStringLiteral("\"%1\" adında bir görsel stil bulunamadı").arg(name),
                    MessageKind::Error, {MessageButton::Ok}, MessageButton::Ok);
        return false;
    }
    // Replaces the whole application style sheet; styles do not stack.
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

}  // namespace zerda
