/*
 * Paints the page control's tabs itself: the style draws each tab's shape, and paintLabel then
 * draws the icon, the label and the count badge. paintEvent clears the caption and icon from the
 * style option, so the style draws the bare shape. It then restores the icon and hands the saved
 * caption to paintLabel, which splits it with BaslikAyir into label and count. tabSizeHint shares
 * the parent's width among horizontal tabs. TsPageControl installs the painter as its tab bar and
 * relays out the tabs when it resizes.
 */
#include "app/tabpainter.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <algorithm>

#include "common/counters.h"

namespace zerda {

namespace {

// West and east shapes, rounded or triangular, lay tabs along the side, where labels are drawn
// turned.
bool vertical(QTabBar::Shape shape) {
    switch (shape) {
        case QTabBar::RoundedWest:
        case QTabBar::RoundedEast:
        case QTabBar::TriangularWest:
        case QTabBar::TriangularEast:
            return true;
        default:
            return false;
    }
}

// Distinguishes the left side, whose icon goes at the bottom and whose label turns
// counter-clockwise.
bool west(QTabBar::Shape shape) {
    return shape == QTabBar::RoundedWest || shape == QTabBar::TriangularWest;
}

}  // namespace

TTabColorControlStyleHook::TTabColorControlStyleHook(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("TTabColorControlStyleHook"));
}

void TTabColorControlStyleHook::setLabelColour(const QColor& colour) {
    m_labelColour = colour;
    update();
}

QColor TTabColorControlStyleHook::labelColour() const {
    // An invalid (unset) colour falls back to the palette's window text colour.
    return m_labelColour.isValid() ? m_labelColour : palette().color(QPalette::WindowText);
}

void TTabColorControlStyleHook::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // The current tab last, so that its grown background lies over its neighbours.
    QList<int> order;
    // Builds the paint order: every other tab by index, then the current one; with no current tab
    // (-1) only the others are painted.
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex())
            order << i;
    if (currentIndex() >= 0)
        order << currentIndex();
    for (int i : order) {
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        // Tabs whose rectangle lies wholly left of 0 or right of the bar's width are skipped.
        if (tab.rect.right() < 0 || tab.rect.left() > width())
            continue;  // scrolled out of view
        const QString caption = tab.text;
        tab.text.clear();
        const QIcon icon = tab.icon;
        tab.icon = QIcon();
        // Text and icon are cleared first, so the style draws only the background; the icon is put
        // back for paintLabel.
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);
        tab.icon = icon;
        paintLabel(painter, tab, caption);
    }
}

void TTabColorControlStyleHook::paintLabel(QPainter& painter, const QStyleOptionTab& tab,
                                           const QString& caption) const {
    // parsed.baslik is the label drawn in the tab, and parsed.sayi is the count shown in the badge
    // when it is above 0.
    const TSonuc parsed = BaslikAyir(caption);
    QRect area = tab.rect;
    // Paired with each restore below, including the early one for vertical tabs, so rotation and
    // pens do not leak to the next tab.
    painter.save();
    if (!tab.icon.isNull()) {
        // An icon size that is not set falls back to 16 by 16.
        const QSize size = iconSize().isValid() ? iconSize() : QSize(16, 16);
        QRect iconRect;
        if (vertical(tab.shape)) {
            // On the left the icon sits 3 pixels above the bottom and the label area ends just
            // above it; on the right it sits 3 pixels below the top and the area starts just below
            // it.
            const int y = west(tab.shape) ? area.bottom() - 3 - size.height() : area.top() + 3;
            iconRect = QRect(area.center().x() - size.width() / 2, y, size.width(), size.height());
            if (west(tab.shape))
                area.setBottom(iconRect.top() - 1);
            else
                area.setTop(iconRect.bottom() + 1);
        } else {
            iconRect = QRect(area.left() + 3, area.center().y() - size.height() / 2, size.width(),
                             size.height());
            // Horizontal tabs put the icon 3 pixels in from the left and give the label the rest
            // of the width.
            area.setLeft(iconRect.right() + 1);
        }
        tab.icon.paint(&painter, iconRect, Qt::AlignCenter,
                       tab.state & QStyle::State_Enabled ? QIcon::Normal : QIcon::Disabled);
    }
    painter.setFont(font());
    painter.setPen(labelColour());
    if (vertical(tab.shape)) {
        painter.translate(area.center());
        painter.rotate(west(tab.shape) ? -90 : 90);
        // After the turn the area's height becomes the text width; for example, an area 30 wide
        // and 120 tall gives a 120 by 30 rectangle centred on the origin.
        const QRect turned(-area.height() / 2, -area.width() / 2, area.height(), area.width());
        painter.drawText(turned, Qt::AlignCenter | Qt::TextWordWrap, parsed.baslik);
        painter.restore();
        return;
    }
    // The count has a strip of its own at the top, so that it never covers the label.
    const QRect label = area.adjusted(1, 17, -4, -1);
    // A word wider than the tab is drawn smaller rather than cut.
    QFont labelFont = font();
    // Each word in turn shrinks the font one pixel at a time, stopping at 10 pixels. Since the
    // size only goes down, the final size suits the widest word as far as the floor allows.
    for (const QString& word : parsed.baslik.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        while (labelFont.pixelSize() > 10 &&
               QFontMetrics(labelFont).horizontalAdvance(word) > label.width() - 2)
            labelFont.setPixelSize(labelFont.pixelSize() - 1);
    painter.setFont(labelFont);
    painter.drawText(label, Qt::AlignCenter | Qt::TextWordWrap, parsed.baslik);
    if (parsed.sayi > 0) {
        QFont small = font();
        small.setPixelSize(10);
        small.setBold(true);
        painter.setFont(small);
        const QString count = QStringLiteral("(%1)").arg(parsed.sayi);
        const QFontMetrics metrics(small);
        // With room above and below the digits, inside the tab.
        QRect badge(0, 0, metrics.horizontalAdvance(count) + 10, metrics.height() + 4);
        // The badge sits 3 pixels in from the tab's right edge and 2 pixels below its top, inside
        // the 17-pixel strip.
        badge.moveTopRight(tab.rect.topRight() + QPoint(-3, 2));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 160), 1));
        painter.setBrush(QColor(0, 48, 95));  // darker than every tab's background
        // The half-pixel inset puts the 1-pixel antialiased outline on whole pixels.
        painter.drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setPen(kCounterColour);
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    painter.restore();
}

QSize TTabColorControlStyleHook::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    if (!vertical(shape()) && count() > 0 && parentWidget()) {
        // For example, a parent 600 wide with 5 tabs gives room 118. A hint of 150 becomes 118,
        // while a room of 80 is raised to 96. A hint already under 96 keeps its own width, because
        // both bounds then equal it.
        const int room = parentWidget()->width() / count() - 2;
        size.setWidth(std::clamp(room, std::min(kLeastTabWidth, size.width()), size.width()));
    }
    return size;
}

TsPageControl::TsPageControl(QWidget* parent)
    : QTabWidget(parent), m_painter(new TTabColorControlStyleHook(this)) {
    // The tab widget takes the painter as its tab bar; the painter is created with this control as
    // its parent.
    setTabBar(m_painter);
}

void TsPageControl::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    // The tabs' widths follow this width: setting the icon size lays the tab bar out again.
    m_painter->setIconSize(m_painter->iconSize());
}

}  // namespace zerda
