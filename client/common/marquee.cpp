/*
 * Draws strips of scrolling items and drives all of them from one shared timer. A strip stays
 * registered with the Ticker only while updateTimer finds it active, seen and not empty. Each step
 * scrolls the widget one pixel left, so paintEvent repaints only the uncovered column, using
 * pictures cached by render. invalidate marks those pictures dirty, and the next paint or
 * picture() call draws them all again. Show, hide, resize, font, palette and window-state changes
 * feed back into updateTimer or invalidate.
 */
#include "common/marquee.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

namespace zerda {

// One clock for all the strips that scroll: they move in the same pass of the event loop, so
// their window is drawn and sent to the screen once a step rather than once for each strip.
class TRealTimeMarquee::Ticker : public QObject {
public:
    static Ticker& instance() {
        // The ticker is created on first use and never deleted, so strips destroyed late can still
        // call remove on it.
        static Ticker* ticker = new Ticker;
        return *ticker;
    }
    void add(TRealTimeMarquee* strip) {
        // Adding a strip twice does nothing more; the timer starts with the first strip added.
        if (!m_strips.contains(strip))
            m_strips.append(strip);
        if (!m_timer.isActive())
            m_timer.start();
    }
    void remove(TRealTimeMarquee* strip) {
        m_strips.removeAll(strip);
        // The timer stops as soon as no strip is running.
        if (m_strips.isEmpty())
            m_timer.stop();
    }
    bool has(const TRealTimeMarquee* strip) const {
        return m_strips.contains(const_cast<TRealTimeMarquee*>(strip));
    }

private:
    Ticker() {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The list is copied because step calls updateTimer, which may remove the stepping
            // strip from m_strips in the middle of the loop.
            const QList<TRealTimeMarquee*> strips = m_strips;  // a step may stop a strip
            for (TRealTimeMarquee* strip : strips)
                strip->step();
        });
    }
    QTimer m_timer;
    QList<TRealTimeMarquee*> m_strips;
};

TRealTimeMarquee::TRealTimeMarquee(QWidget* parent) : QWidget(parent) {
    // paintEvent fills its whole area with the background colour, so Qt does not need to clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TRealTimeMarquee::~TRealTimeMarquee() {
    Ticker::instance().remove(this);
}

bool TRealTimeMarquee::scrolling() const {
    // A strip counts as scrolling only while it is registered with the ticker, not merely while it
    // is active.
    return Ticker::instance().has(this);
}

void TRealTimeMarquee::addItem(const QString& text, Style style) {
    m_items.append({text, style});
    invalidate();
}

void TRealTimeMarquee::clearItems() {
    m_items.clear();
    // The offset goes back to zero so that new items enter from the right edge again.
    m_offset = 0;
    invalidate();
}

void TRealTimeMarquee::setItemStyle(int index, Style style) {
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].style = style;
    invalidate();
}

void TRealTimeMarquee::setActive(bool active) {
    m_active = active;
    updateTimer();
}

void TRealTimeMarquee::setSpacing(int percent) {
    // Negative percentages are clamped to zero.
    m_spacing = std::max(0, percent);
    invalidate();
}

void TRealTimeMarquee::setBackground(const QColor& colour) {
    m_background = colour;
    invalidate();
}

void TRealTimeMarquee::setDrawItem(DrawItem draw) {
    m_draw = std::move(draw);
    invalidate();
}

void TRealTimeMarquee::invalidate() {
    m_dirty = true;
    update();
    updateTimer();
}

void TRealTimeMarquee::updateTimer() {
    // Scrolling costs nothing while nobody can see it.
    const QWidget* top = window();
    // A zero-height strip, or one inside a minimised window, counts as unseen.
    const bool seen = isVisible() && !(top && top->isMinimized()) && height() > 0;
    const bool run = m_active && seen && !m_items.isEmpty();
    if (run)
        Ticker::instance().add(this);
    else
        Ticker::instance().remove(this);
}

QPixmap TRealTimeMarquee::renderItem(int index, const Item& item) {
    // A strip of zero height still yields one-pixel pictures. Sizes are scaled to device pixels
    // and then tagged with the ratio, so the logical size matches the strip's.
    const int h = std::max(1, height());
    const qreal ratio = devicePixelRatioF();
    auto blank = [&](int w) {
        QPixmap p(QSize(std::max(1, w), h) * ratio);
        p.setDevicePixelRatio(ratio);
        p.fill(m_background);
        return p;
    };
    switch (item.style) {
        case Style::OwnerDrawn: {
            QPixmap p = blank(width());
            if (m_draw)
                m_draw(index, p);
            return p;
        }
        case Style::Markup: {
            QTextDocument doc;
            doc.setDefaultFont(font());
            doc.setDocumentMargin(0);
            doc.setHtml(item.text);
            const QSizeF size = doc.documentLayout()->documentSize();
            QPixmap p = blank(int(std::ceil(doc.idealWidth())) + 1);
            QPainter painter(&p);
            // The document is centred vertically in the strip.
            painter.translate(0, (h - size.height()) / 2);
            doc.drawContents(&painter);
            return p;
        }
        case Style::Plain: {
            // Line breaks become spaces so that plain text stays on one line.
            const QString text = QString(item.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            QPixmap p = blank(fontMetrics().horizontalAdvance(text) + 1);
            QPainter painter(&p);
            painter.setFont(font());
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(QRect(0, 0, p.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
            return p;
        }
    }
    return blank(1);
}

void TRealTimeMarquee::render() {
    m_pictures.clear();
    m_starts.clear();
    // For example, a strip 400 pixels wide with a spacing of 5 puts a 20-pixel gap between items.
    const int gap = width() * m_spacing / 100;
    int x = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            x += gap;
        m_pictures.append(renderItem(i, m_items[i]));
        m_starts.append(x);
        x += int(m_pictures.last().deviceIndependentSize().width());
    }
    // With items 100 and 150 pixels wide on a 400-pixel strip, x ends at 100 + 20 + 150 = 270, and
    // the loop spacing of 100% adds 400, for a cycle of 670. The minimum of 1 keeps the modulo in
    // paintEvent from dividing by zero whenever items exist.
    m_cycle = m_items.isEmpty() ? 0 : x + std::max(1, width() * m_loopSpacing / 100);
    ++m_renders;
    m_renderedSize = size();
    m_dirty = false;
}

QPixmap TRealTimeMarquee::picture(int index) {
    if (m_dirty)
        render();
    return m_pictures.value(index);
}

void TRealTimeMarquee::step() {
    // Visibility can change without an event reaching the strip, so each step checks it again
    // before moving.
    updateTimer();
    if (!scrolling())
        return;
    ++m_offset;
    // What is shown moves left by a pixel; only the column that comes in is drawn.
    scroll(-1, 0);
}

void TRealTimeMarquee::paintEvent(QPaintEvent* event) {
    if (m_dirty)
        render();
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    if (m_cycle <= 0)
        return;
    // The items enter from the right edge: at offset 0 the first one starts there.
    const int w = width();
    // With w = 400 and a cycle of 670, offset 0 gives -400 % 670 = -400, so first = 270. Cycle x
    // 670, which is the start of the first item, then lands on the right edge.
    const qint64 position = (m_offset - w) % m_cycle;  // the cycle's x at the strip's left edge
    const int first = int(position < 0 ? position + m_cycle : position);
    const QRect area = event->rect();
    // Drawing the pictures at several cycle shifts covers a cycle that wraps across the strip or
    // is shorter than it.
    for (int shift = -m_cycle; shift <= w + m_cycle; shift += m_cycle)
        for (int i = 0; i < m_pictures.size(); ++i) {
            const int x = m_starts[i] - first + shift;
            const int pw = int(m_pictures[i].deviceIndependentSize().width());
            // Pictures outside the area being repainted are skipped; after a step this area is
            // usually the single incoming column.
            if (x + pw < area.left() || x > area.right())
                continue;
            painter.drawPixmap(x, 0, m_pictures[i]);
        }
}

void TRealTimeMarquee::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The first showing reports a size the pictures may have been drawn for already.
    if (size() != m_renderedSize)
        invalidate();
}

void TRealTimeMarquee::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's minimising is watched, which the strip is not told of.
    if (QWidget* top = window(); top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        // A strip that is itself the window already gets its own changeEvent, so it installs no
        // filter on itself.
        if (top && top != this)
            top->installEventFilter(this);
    }
    updateTimer();
}

void TRealTimeMarquee::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void TRealTimeMarquee::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        invalidate();
    else if (event->type() == QEvent::WindowStateChange)
        updateTimer();
}

bool TRealTimeMarquee::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show ||
         event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, &TRealTimeMarquee::updateTimer);
    return QWidget::eventFilter(watched, event);
}

}  // namespace zerda
