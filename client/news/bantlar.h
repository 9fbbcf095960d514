#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <memory>

#include "server/connection.h"

class QBuffer;
class QLabel;
class QMovie;
class QWidget;

namespace zerda {

class TRealTimeMarquee;

// The main window's promotional pictures: the header banner, the top banner, and the bottom
// panel with the scrolling text and the picture strip above it, shown as the start-up's loads
// bring them.
class Banners : public QObject {
    Q_OBJECT
public:
    // The bottom panel "Panel5" (40 high: the scrolling text "kayanyazi"; above it the picture
    // strip "RealTimeMarquee1", hidden and 0 high, with its hidden picture "Image3"), made into
    // `bottomParent`; the two animated banners are the window's.
    Banners(QWidget* bottomParent, QLabel* RxGIFAnimator1, QLabel* RxGIFAnimator2);
    ~Banners() override;

    QWidget* Panel5() const { return m_panel5; }
    TRealTimeMarquee* kayanyazi() const { return m_kayanyazi; }
    TRealTimeMarquee* RealTimeMarquee1() const { return m_RealTimeMarquee1; }
    QLabel* Image3() const { return m_Image3; }
    QMovie* headerMovie() const { return m_headerMovie.get(); }

    // What the start-up's loads show as they come.
    void setScrollingText(const QString& text);
    void loadTopBanner(const QByteArray& gif);
    void loadHeaderBanner(const QByteArray& gif);
    void removeHeaderBanner();
    void loadBottomPicture(const QByteArray& bitmap);
    void removeBottomPicture();
    // On a short window the rows come first: the campaign band above the tabs and the picture
    // strip fold away, the scrolling text narrows; they come back when there is room.
    void setCompact(bool compact);
    bool compact() const { return m_compact; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The header banner keeps its proportions in the room the header leaves it; where that is
    // much less than the picture's width, it gives way and the room stays empty.
    void fitHeaderBanner();
    void RealTimeMarquee1DrawItem(int index, QPixmap& bitmap);
    // The heights the bands take as they stand: folded when compact, their pictures' otherwise.
    void applyHeights();
    // Plays a GIF from the bytes in the label, the movie replacing the one it had. False when
    // the bytes are not a picture Qt can play.
    bool playGif(QLabel* label, std::unique_ptr<QMovie>& movie, std::unique_ptr<QBuffer>& buffer,
                 const QByteArray& bytes);

    QWidget* m_panel5 = nullptr;
    TRealTimeMarquee* m_kayanyazi = nullptr;
    TRealTimeMarquee* m_RealTimeMarquee1 = nullptr;
    QLabel* m_Image3 = nullptr;
    QLabel* m_RxGIFAnimator1 = nullptr;
    QLabel* m_RxGIFAnimator2 = nullptr;
    QSize m_headerSize;
    bool m_compact = false;
    int m_stripHeight = 0;  // the picture strip's picture, 0 without one
    std::unique_ptr<QBuffer> m_headerBytes, m_topBytes;
    std::unique_ptr<QMovie> m_headerMovie, m_topMovie;
};

}  // namespace zerda
