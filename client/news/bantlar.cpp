/*
 * Builds and drives the main window's banner areas: a bottom panel holding a scrolling-text
 * marquee and a picture strip, plus two animated GIF labels that the window owns. The load methods
 * decode the bytes they are given into GIF movies or a BMP picture, and keep each movie together
 * with the buffer it reads from. applyHeights then sizes the bands from those pictures and the
 * compact flag. fitHeaderBanner fits the RxGIFAnimator1 movie into its label on each resize the
 * event filter sees. Nothing is fetched here: callers hand in the bytes.
 */
#include "news/bantlar.h"

#include <QBuffer>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

#include "common/beklesin.h"
#include "common/controls.h"
#include "common/marquee.h"
#include "common/utils.h"
#include "server/calls.h"
#include "server/proxim.h"

namespace zerda {

namespace {

const QColor kStripColour(226, 235, 241);  // colour value 15854306
// The heights of the scrolling-text line in the normal and the compact layout.
constexpr int kTextHeight = 40, kCompactTextHeight = 28;

// Every marquee gets the same background, 24-pixel Arial and item spacing.
TRealTimeMarquee* strip(QWidget* parent, const QString& name) {
    auto* s = new TRealTimeMarquee(parent);
    s->setObjectName(name);
    s->setBackground(kStripColour);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);
    s->setFont(font);
    s->setSpacing(5);
    return s;
}

}  // namespace

Banners::Banners(QWidget* bottomParent, QLabel* RxGIFAnimator1, QLabel* RxGIFAnimator2)
    : QObject(bottomParent), m_RxGIFAnimator1(RxGIFAnimator1), m_RxGIFAnimator2(RxGIFAnimator2) {
    m_panel5 = new QWidget(bottomParent);
    m_panel5->setObjectName(QStringLiteral("Panel5"));
    m_panel5->setFixedHeight(40);
    auto* column = new QVBoxLayout(m_panel5);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_RealTimeMarquee1 = strip(m_panel5, QStringLiteral("RealTimeMarquee1"));
    // The picture strip starts folded, 0 high and hidden; applyHeights opens it once a bottom
    // picture sets m_stripHeight.
    m_RealTimeMarquee1->setFixedHeight(0);
    m_RealTimeMarquee1->hide();
    // Its single owner-drawn item is painted by RealTimeMarquee1DrawItem, which hands over
    // Image3's picture, so the strip scrolls whatever loadBottomPicture put into Image3.
    m_RealTimeMarquee1->addItem(QString(), TRealTimeMarquee::Style::OwnerDrawn);
    m_RealTimeMarquee1->setDrawItem(
        [this](int index, QPixmap& bitmap) { RealTimeMarquee1DrawItem(index, bitmap); });
    column->addWidget(m_RealTimeMarquee1, 1);
    m_kayanyazi = strip(m_panel5, QStringLiteral("kayanyazi"));
    m_kayanyazi->setFixedHeight(40);
    column->addWidget(m_kayanyazi);
    m_Image3 = namedLabel(m_panel5, QStringLiteral("Image3"), QString());
    m_Image3->hide();
    // Resizes of this label drive fitHeaderBanner through eventFilter.
    m_RxGIFAnimator1->installEventFilter(this);
}

Banners::~Banners() = default;

void Banners::RealTimeMarquee1DrawItem(int, QPixmap& bitmap) {
    bitmap = m_Image3->pixmap();
}

void Banners::setScrollingText(const QString& text) {
    m_kayanyazi->setActive(false);
    m_kayanyazi->clearItems();
    // The marquee is stopped while its items change. Blank text leaves it running with no item.
    if (!Trim(text).isEmpty()) {
        m_kayanyazi->addItem(text);
        m_kayanyazi->setItemStyle(0, TRealTimeMarquee::Style::Markup);
    }
    m_kayanyazi->setActive(true);
}

bool Banners::playGif(QLabel* label, std::unique_ptr<QMovie>& movie,
                      std::unique_ptr<QBuffer>& buffer, const QByteArray& bytes) {
    // The movie reads its bytes through this buffer, so the buffer is kept alongside the movie for
    // as long as the movie plays.
    auto newBuffer = std::make_unique<QBuffer>();
    newBuffer->setData(bytes);
    newBuffer->open(QIODevice::ReadOnly);
    auto newMovie = std::make_unique<QMovie>(newBuffer.get(), QByteArray("gif"));
    // jumpToFrame(0) makes sure a first frame decodes, so currentImage has a size for the callers.
    // On failure the new objects are dropped and the label keeps its previous movie.
    if (!newMovie->isValid() || !newMovie->jumpToFrame(0))
        return false;
    // The label switches to the new movie before the move assignment destroys the old one, and the
    // old movie goes before its buffer.
    label->setMovie(newMovie.get());
    newMovie->start();
    movie = std::move(newMovie);
    buffer = std::move(newBuffer);
    return true;
}

void Banners::loadTopBanner(const QByteArray& gif) {
    // The banner takes the picture's width where the header has room for it.
    if (playGif(m_RxGIFAnimator1, m_headerMovie, m_headerBytes, gif)) {
        // The unscaled size of the first frame is the reference for fitting.
        m_headerSize = m_headerMovie->currentImage().size();
        m_RxGIFAnimator1->setMaximumWidth(m_headerSize.width());
        m_RxGIFAnimator1->setScaledContents(false);
        m_RxGIFAnimator1->setAlignment(Qt::AlignCenter);
        fitHeaderBanner();
    }
}

void Banners::fitHeaderBanner() {
    if (!m_headerMovie || m_headerSize.isEmpty())
        return;
    const QSize room = m_RxGIFAnimator1->contentsRect().size();
    // With less room than 60% of the picture's width, the banner is taken off the label: a picture
    // 800 wide gives way below 480.
    if (room.width() < m_headerSize.width() * 6 / 10) {
        // Nobody sees it: it doesn't play either.
        m_RxGIFAnimator1->setMovie(nullptr);
        m_RxGIFAnimator1->clear();
        m_headerMovie->setPaused(true);
        return;
    }
    // Otherwise it scales into the room, keeping its proportions: 800 by 100 in a room of 600 by
    // 120 becomes 600 by 75.
    m_headerMovie->setScaledSize(m_headerSize.scaled(room, Qt::KeepAspectRatio));
    // The movie is put back and resumed only if it had been taken off.
    if (m_RxGIFAnimator1->movie() != m_headerMovie.get()) {
        m_RxGIFAnimator1->setMovie(m_headerMovie.get());
        m_headerMovie->setPaused(false);
    }
}

bool Banners::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_RxGIFAnimator1 && event->type() == QEvent::Resize)
        fitHeaderBanner();
    return QObject::eventFilter(watched, event);
}

void Banners::loadHeaderBanner(const QByteArray& gif) {
    if (playGif(m_RxGIFAnimator2, m_topMovie, m_topBytes, gif))
        applyHeights();
}

void Banners::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    applyHeights();
}

void Banners::applyHeights() {
    // The band takes the current frame's height, or 0 without a movie.
    const int band = m_topMovie ? m_topMovie->currentImage().height() : 0;
    m_RxGIFAnimator2->setFixedHeight(m_compact ? 0 : band);
    if (m_topMovie)
        m_topMovie->setPaused(m_compact);  // nobody sees it
    // The strip shows only when there is a bottom picture and the layout isn't compact.
    const bool strip = m_stripHeight > 0 && !m_compact;
    m_RealTimeMarquee1->setFixedHeight(strip ? m_stripHeight : 0);
    m_RealTimeMarquee1->setVisible(strip);
    m_RealTimeMarquee1->setActive(strip);
    const int text = m_compact ? kCompactTextHeight : kTextHeight;
    m_kayanyazi->setFixedHeight(text);
    // The panel holds the text and the strip: with a 60-high picture it is 100 high normally and
    // 28 high when compact.
    m_panel5->setFixedHeight(text + (strip ? m_stripHeight : 0));
}

void Banners::removeHeaderBanner() {
    // The movie is detached before it is reset, so the label never holds a destroyed movie; the
    // movie goes before its buffer.
    m_RxGIFAnimator2->setMovie(nullptr);
    m_RxGIFAnimator2->clear();
    m_topMovie.reset();
    m_topBytes.reset();
    m_RxGIFAnimator2->setFixedHeight(0);
}

void Banners::loadBottomPicture(const QByteArray& bitmap) {
    // Ten bytes or fewer are ignored, as are bytes that don't decode as BMP; either way the
    // previous picture stays.
    if (bitmap.size() <= 10)
        return;
    QPixmap picture;
    if (!picture.loadFromData(bitmap, "BMP"))
        return;
    m_Image3->setPixmap(picture);
    m_stripHeight = picture.height();
    // The marquee is told that its owner-drawn item changed, so it fetches the new picture.
    m_RealTimeMarquee1->invalidate();
    applyHeights();
}

void Banners::removeBottomPicture() {
    // Image3 keeps its picture; only the strip folds away.
    m_stripHeight = 0;
    applyHeights();
}

}  // namespace zerda
