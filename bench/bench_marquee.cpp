// The bottom strips' processor use: the scrolling text and the picture strip of the main window,
// shown and scrolling for 10 s, against the same window standing still for as long.
#include <sys/resource.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "common/marquee.h"
#include "figures.h"
#include "news/bantlar.h"

using namespace zerda;

namespace {

// User plus system CPU time of this process in seconds. For example, 2 s 300,000 us of user time
// and 200,000 us of system time give 2.5.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A strip of plates like the distributor's, as a bitmap.
QByteArray stripBitmap() {
    // Eight plates, each 150 by 36, placed 166 px apart, with hues stepping 19 degrees from 200
    // and wrapping at 360. The last plate spans x 1170 to 1320, inside the 1328-wide image.
    QImage image(1328, 48, QImage::Format_RGB888);
    image.fill(QColor(226, 235, 241));
    QPainter p(&image);
    for (int i = 0; i < 8; ++i) {
        p.fillRect(8 + i * 166, 6, 150, 36, QColor::fromHsv((200 + i * 19) % 360, 170, 150));
        p.setPen(Qt::white);
        p.drawText(QRect(20 + i * 166, 6, 130, 36), Qt::AlignVCenter, QStringLiteral("PARÇA"));
    }
    // Painting is ended before the image is encoded, so every plate is in the saved bitmap.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Processor use in percent of one core over the seconds, while the event loop runs.
double usageOver(int seconds) {
    // A local event loop runs until a single-shot timer quits it, so the strips' timers and paints
    // keep running meanwhile. The result is percent of one core over the measured time: 0.2 CPU
    // seconds over 10 s gives 2 %.
    const double before = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (processorSeconds() - before) / (clock.elapsed() / 1000.0);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Length of each measurement in seconds: 10 by default, at least 1.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QWidget window;
    window.resize(1366, 160);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(&window);
    auto* top = new QLabel(&window);
    column->addWidget(header);
    column->addWidget(top);
    // The header and top labels are handed to Banners, and its Panel5 becomes the window's third
    // row.
    auto* banners = new Banners(&window, header, top);
    column->addWidget(banners->Panel5());
    window.show();
    banners->loadBottomPicture(stripBitmap());
    banners->setScrollingText(QStringLiteral(
        "<b>Zerda Otomotiv</b> B2B sistemine hoş geldiniz. <font color=\"#1E6FDF\">Kış "
        "kampanyası</font> 31 Aralık'a kadar sürüyor. Saat <b>16:00</b>'ya kadar verilen "
        "siparişler aynı gün kargoda."));
    usageOver(1);  // the first pictures drawn, the window settled

    // Offsets read before and after the measurement give the pixels each strip moved during it.
    const qint64 textFrom = banners->kayanyazi()->offset();
    const qint64 stripFrom = banners->RealTimeMarquee1()->offset();
    const double scrolling = usageOver(seconds);
    const qint64 textMoved = banners->kayanyazi()->offset() - textFrom;
    const qint64 stripMoved = banners->RealTimeMarquee1()->offset() - stripFrom;
    const int renders =
        banners->kayanyazi()->renderCount() + banners->RealTimeMarquee1()->renderCount();

    // With both strips inactive, the same window gives the reference figure.
    banners->kayanyazi()->setActive(false);
    banners->RealTimeMarquee1()->setActive(false);
    const double still = usageOver(seconds);

    // The strips are switched back on while the window is minimised, and a second passes before
    // measuring. scrolling() is read afterwards to report whether the strip stopped on its own.
    window.showMinimized();
    banners->kayanyazi()->setActive(true);
    banners->RealTimeMarquee1()->setActive(true);
    usageOver(1);
    const double minimised = usageOver(seconds);
    const bool stoppedWhenMinimised = !banners->kayanyazi()->scrolling();

    out() << QStringLiteral("platform %1, window 1366 wide, %2 s each\n")
                 .arg(QGuiApplication::platformName())
                 .arg(seconds);
    out() << QStringLiteral(
                 "both strips scrolling: %1 % of one core (moved %2 and %3 px; "
                 "items drawn %4 times in all)\n")
                 .arg(scrolling, 0, 'f', 2)
                 .arg(textMoved)
                 .arg(stripMoved)
                 .arg(renders);
    out() << QStringLiteral("reference, strips standing still: %1 % of one core\n")
                 .arg(still, 0, 'f', 2);
    out() << QStringLiteral("window minimised: %1 % of one core (%2)\n")
                 .arg(minimised, 0, 'f', 2)
                 .arg(stoppedWhenMinimised ? QStringLiteral("strips stopped")
                                           : QStringLiteral("strips still running"));
    // The goal is judged on the scrolling figure alone; the reference and minimised figures are
    // only printed.
    out() << QStringLiteral("goal: at most 3 % for both strips: %1\n")
                 .arg(scrolling <= 3.0 ? QStringLiteral("met") : QStringLiteral("NOT met"));
    out().flush();
    return 0;
}
