#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

namespace zerda {

// A strip whose items scroll from right to left, one pixel every 10 ms, the first item following
// the last again after a loop spacing (a percentage of the strip's width). An item is plain text,
// text with simple HTML-like mark-up (Qt's rich text), or a picture the owner draws.
//
// Each item is drawn once into a picture of its own, again only when the items, the font or the
// height change; a step moves what is shown by one pixel and draws only the column that comes in.
// The strip stands still while it, or its window, is hidden or minimised.
class TRealTimeMarquee : public QWidget {
    Q_OBJECT
public:
    enum class Style { Plain, Markup, OwnerDrawn };
    struct Item {
        QString text;
        Style style = Style::Plain;
    };
    // Fills the picture of an owner-drawn item (the strip's height, as wide as the owner makes
    // it by resizing the picture; by default the strip's width).
    using DrawItem = std::function<void(int index, QPixmap& bitmap)>;

    explicit TRealTimeMarquee(QWidget* parent = nullptr);
    ~TRealTimeMarquee() override;

    void addItem(const QString& text, Style style = Style::Plain);
    void clearItems();
    int itemCount() const { return int(m_items.size()); }
    const Item& item(int index) const { return m_items[index]; }
    void setItemStyle(int index, Style style);

    // Starts or stops the scrolling; a started strip with no item shows nothing.
    void setActive(bool active);
    bool active() const { return m_active; }
    // Between items, in percent of the strip's width; a loop is a strip's width apart.
    void setSpacing(int percent);
    void setBackground(const QColor& colour);
    void setDrawItem(DrawItem draw);
    // Draws the items again (an owner-drawn picture has changed).
    void invalidate();

    // An item's picture as it scrolls.
    QPixmap picture(int index);
    // How far the items have moved, in pixels, and how many times items were drawn.
    qint64 offset() const { return m_offset; }
    int renderCount() const { return m_renders; }
    bool scrolling() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Ticker;
    void step();
    void updateTimer();
    void render();
    QPixmap renderItem(int index, const Item& item);

    QList<Item> m_items;
    QList<QPixmap> m_pictures;  // one per item, drawn once
    QList<int> m_starts;        // each picture's place in a cycle
    int m_cycle = 0;            // the width of a cycle: the items, their spacing and the loop's
    QSize m_renderedSize;
    bool m_dirty = true;
    bool m_active = false;
    int m_spacing = 5;
    int m_loopSpacing = 100;
    qint64 m_offset = 0;
    int m_renders = 0;
    QColor m_background = QColor(226, 235, 241);
    DrawItem m_draw;
    QObject* m_watchedWindow = nullptr;
};

}  // namespace zerda
