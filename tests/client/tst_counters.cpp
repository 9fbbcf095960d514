/*
 * Tests tab captions that carry a count in the form "count=label": BaslikAyir splitting them,
 * counterCaption building them under the Turkish locale, and TsPageControl laying out and painting
 * them. The painting tests render the tab widget into a white image and read pixels back. They
 * look for the counter colour, near RGB(30, 180, 223), in the first tab, and they check that a
 * zero count renders exactly like a caption with no count.
 */
#include <QApplication>
#include <QPainter>
#include <QtTest>

#include "app/tabpainter.h"
#include "common/counters.h"

using namespace zerda;

namespace {

// Pixels of the counter colour in the upper right quarter of the first tab.
int counterPixels(const QString& caption, QTabWidget::TabPosition position = QTabWidget::North) {
    // Both tabs are fixed at 120 by 45 pixels, so the searched region is the same on every call.
    TsPageControl tabs;
    tabs.setTabPosition(position);
    tabs.setStyleSheet(QStringLiteral("QTabBar::tab { width: 120px; height: 45px; }"));
    tabs.addTab(new QWidget, caption);
    tabs.addTab(new QWidget, QStringLiteral("Diğer"));
    tabs.resize(400, 200);
    // Black labels keep the text outside the colour range that is counted.
    tabs.painter()->setLabelColour(Qt::black);
    tabs.show();
    // Returns -1 if the window never shows; that value fails every comparison the tests make, both
    // > 5 and == 0.
    if (!QTest::qWaitForWindowExposed(&tabs))
        return -1;
    QImage image(tabs.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    tabs.render(&image);
    // tabRect is in tab bar coordinates; adding the bar's position gives the widget coordinates of
    // the rendered image.
    const QRect tab = tabs.tabBar()->tabRect(0).translated(tabs.tabBar()->pos());
    int found = 0;
    for (int y = tab.top(); y < tab.center().y(); ++y)
        for (int x = tab.center().x(); x <= tab.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when each channel is within 39 of (30, 180, 223).
            if (std::abs(c.red() - 30) < 40 && std::abs(c.green() - 180) < 40 &&
                std::abs(c.blue() - 223) < 40)
                ++found;
        }
    return found;
}

}  // namespace

class TestCounters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionsTakenApart_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("count") << "12=Sepet" << 12 << "Sepet";
        QTest::newRow("zero") << "0=Sepet" << 0 << "Sepet";
        QTest::newRow("plain") << "Sanal Pos" << 0 << "Sanal Pos";
        // Text before '=' that is not a number gives a count of 0 and leaves only what follows as
        // the label.
        QTest::newRow("no number") << "a=b" << 0 << "b";
        // Only the first '=' splits; later ones stay in the label.
        QTest::newRow("two signs") << "3=a=b" << 3 << "a=b";
        // Labels are cut to 100 characters.
        QTest::newRow("long label")
            << "5=" + QString(120, QLatin1Char('x')) << 5 << QString(100, QLatin1Char('x'));
    }
    void captionsTakenApart() {
        QFETCH(QString, caption);
        QFETCH(int, count);
        QFETCH(QString, label);
        const TSonuc r = BaslikAyir(caption);
        QCOMPARE(r.sayi, count);
        QCOMPARE(r.baslik, label);
    }

    // Counts of a thousand and more are read back whole, under the Turkish locale too.
    void counterCaptions() {
        const QLocale before;
        // Under tr_TR a locale-formatted 1234 would carry a group separator; the loop checks that
        // four-digit and larger counts read back unchanged, for both the double and int overloads.
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
        QCOMPARE(counterCaption(12, QStringLiteral("Sepet")), QStringLiteral("12=Sepet"));
        QCOMPARE(counterCaption(3.0, QStringLiteral("Bakiyeler")), QStringLiteral("3=Bakiyeler"));
        for (const int count : {1000, 1234, 123456}) {
            QCOMPARE(BaslikAyir(counterCaption(double(count), QStringLiteral("Bakiyeler"))).sayi,
                     count);
            QCOMPARE(BaslikAyir(counterCaption(count, QStringLiteral("Sepet"))).sayi, count);
        }
        // Restores the previous default locale so later tests are not affected.
        QLocale::setDefault(before);
    }

    // Nine tabs of the main window on a 1024-pixel screen all show, none behind scroll buttons.
    void everyTabShowsAt1024() {
        TsPageControl tabs;
        tabs.setStyleSheet(QStringLiteral("QTabBar::tab { width: 120px; height: 50px; }"));
        for (const char* caption :
             {"999=Stok Listesi", "6=Sepet", "Önceki Siparişler", "Cari Ekstre", "782=Yeni Stoklar",
              "1221=Kampanyalı", "5=Duyurular", "32=Bakiyeler", "Sanal Pos"})
            tabs.addTab(new QWidget, QString::fromUtf8(caption));
        tabs.resize(1024, 300);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        // Every tab has to end inside the bar's width.
        for (int i = 0; i < tabs.count(); ++i)
            QVERIFY2(tabs.tabBar()->tabRect(i).right() < tabs.tabBar()->width(),
                     qPrintable(tabs.tabText(i)));
        // Tabs may narrow to fit, but not below kLeastTabWidth.
        QVERIFY(tabs.tabBar()->tabRect(0).width() >= TTabColorControlStyleHook::kLeastTabWidth);
        // Wide enough, the tabs keep their designed width.
        tabs.resize(1366, 300);
        // QTRY because the relayout after resize may not have happened yet.
        QTRY_COMPARE(tabs.tabBar()->tabRect(0).width(), 120);
    }

    void countIsPaintedOnlyAboveZero() {
        QVERIFY(counterPixels(QStringLiteral("12=Sepet")) > 5);
        QCOMPARE(counterPixels(QStringLiteral("0=Sepet")), 0);
        QCOMPARE(counterPixels(QStringLiteral("Sanal Pos")), 0);
        // At the West position the counter is not painted in this region.
        QCOMPARE(counterPixels(QStringLiteral("12=Sepet"), QTabWidget::West), 0);
    }

    void labelNotCaptionIsPainted() {
        // The label's text is what is drawn: "12=Sepet" and "Sepet" without a count look alike
        // apart from the count.
        TsPageControl a, b;
        for (TsPageControl* t : {&a, &b}) {
            t->setStyleSheet(QStringLiteral("QTabBar::tab { width: 120px; height: 45px; }"));
            t->resize(300, 120);
            t->show();
        }
        a.addTab(new QWidget, QStringLiteral("0=Sepet"));
        b.addTab(new QWidget, QStringLiteral("Sepet"));
        QVERIFY(QTest::qWaitForWindowExposed(&a) && QTest::qWaitForWindowExposed(&b));
        QImage ia(a.size(), QImage::Format_ARGB32), ib(b.size(), QImage::Format_ARGB32);
        ia.fill(Qt::white);
        ib.fill(Qt::white);
        a.render(&ia);
        b.render(&ib);
        // The images are equal pixel for pixel: a zero count paints nothing, and the label lands
        // where a plain caption would.
        QCOMPARE(ia, ib);
    }
};

QTEST_MAIN(TestCounters)
#include "tst_counters.moc"
