#include <QtTest>

#include "common/marquee.h"
#include "common/utils.h"
#include "protocol/errors.h"

using namespace zerda;

// The scrolling strip and the hexadecimal pictures of the announcements.
class TestMarquee : public QObject {
    Q_OBJECT

    static bool drawnOn(const QImage& image, const QColor& background) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != background)
                    return true;
        return false;
    }

private Q_SLOTS:
    void hexToStream_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a JPEG's start") << "FFD8FF" << QByteArray("\xFF\xD8\xFF") << false;
        QTest::newRow("an odd length") << "ABC" << QByteArray("\xAB\x0C") << false;
        QTest::newRow("lower case") << "ff00" << QByteArray("\xFF\x00", 2) << false;
        QTest::newRow("empty") << "" << QByteArray() << false;
        QTest::newRow("a letter past F") << "FG" << QByteArray() << true;
        QTest::newRow("a blank") << "F F0" << QByteArray() << true;
        QTest::newRow("a digit of another script")
            << QStringLiteral("1\u0663") << QByteArray() << true;
    }
    void hexToStream() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        try {
            std::unique_ptr<QBuffer> stream = HexToStream(text);
            QVERIFY(!refused);
            QCOMPARE(stream->pos(), qint64(0));
            QCOMPARE(stream->readAll(), bytes);
        } catch (const Error&) {
            QVERIFY(refused);
        }
    }

    // Started with an item, the strip moves a pixel every 10 ms and draws its item once; hidden
    // or in a minimised window it stands still, and it goes on where it stopped.
    void scrollsOnlyWhileSeen() {
        QWidget window;
        window.resize(400, 60);
        auto* strip = new TRealTimeMarquee(&window);
        strip->setGeometry(0, 10, 400, 40);
        strip->setActive(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!strip->scrolling());  // started, but nothing to show
        const int renders = strip->renderCount();
        strip->addItem(QStringLiteral("Kış kampanyası başladı"));
        QVERIFY(strip->scrolling());
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(300);
        const qint64 moved = strip->offset();
        // Never faster than a pixel each 10 ms; a busy machine may skip some steps.
        QVERIFY2(moved >= 5 && moved <= clock.elapsed() / 10 + 1,
                 qPrintable(QString::number(moved)));
        QCOMPARE(strip->renderCount(), renders + 1);

        strip->hide();
        QVERIFY(!strip->scrolling());
        const qint64 stopped = strip->offset();
        QTest::qWait(100);
        QCOMPARE(strip->offset(), stopped);
        strip->show();
        QVERIFY(strip->scrolling());

        window.showMinimized();
        QTRY_VERIFY(!strip->scrolling());
        window.showNormal();
        QTRY_VERIFY(strip->scrolling());
        strip->setActive(false);
        QVERIFY(!strip->scrolling());
    }

    // The item enters from the right and leaves on the left, and after the loop spacing it comes
    // again; marked-up text is drawn without its tags; an owner-drawn item is the owner's picture.
    void itemsAndTheirPictures() {
        TRealTimeMarquee strip;
        strip.resize(300, 40);
        const QColor background(226, 235, 241);
        strip.addItem(QStringLiteral("<b>Yeni</b> ürünler"), TRealTimeMarquee::Style::Markup);
        strip.addItem(QStringLiteral("<b>Yeni</b> ürünler"));
        QVERIFY(strip.picture(0).width() < strip.picture(1).width());
        strip.clearItems();

        int drawn = 0;
        strip.setDrawItem([&](int, QPixmap& bitmap) {
            ++drawn;
            QCOMPARE(bitmap.height(), 40);
            bitmap = QPixmap(50, 40);
            bitmap.fill(Qt::red);
        });
        strip.addItem(QString(), TRealTimeMarquee::Style::OwnerDrawn);
        QCOMPARE(strip.picture(0).width(), 50);
        QCOMPARE(drawn, 1);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        // At the start the item stands just past the right edge.
        QVERIFY(!drawnOn(strip.grab().toImage(), background));
        strip.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(drawnOn(strip.grab().toImage(), background), 3000);
        strip.invalidate();
        strip.grab();
        QCOMPARE(drawn, 2);
    }
};

QTEST_MAIN(TestMarquee)
#include "tst_marquee.moc"
