#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "app/mainwindow.h"
#include "catalogue/stoklistesi.h"
#include "common/desktop.h"
#include "common/marquee.h"
#include "common/mesajgoster.h"
#include "common/ownrowsview.h"
#include "news/acilisreklam.h"
#include "news/bantlar.h"
#include "news/duyurular.h"
#include "server/calls.h"
#include "support/connectionmessages.h"
#include "support/demosession.h"
#include "support/messageboxcloser.h"

using namespace zerda;

// The announcements tab, the scrolling text, the banners and the opening adverts, against the
// reference server, as the dealer DEMO.
class TestDuyurular : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    QByteArray m_banners;  // the demo's banners, put back after each case

    struct Window {
        TForm1 w;
        QTabWidget* pages;
        TcxGridBandedView* view;
        explicit Window(const TSonucBilgisi& session)
            : pages(w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))),
              view(w.findChild<TcxGridBandedView*>(QStringLiteral("cxGridduyuruBandedDuyuru"))) {
            w.sbilgi().Kopyala(session);
            signIn(w.bagc(), session);
            w.resize(1366, 1000);  // tall enough for the bands at their full height
        }
        bool showAnnouncements() {
            QSignalSpy done(w.newsTab(), &Duyurular::loadFinished);
            pages->setCurrentWidget(pages->findChild<QWidget*>(QStringLiteral("sTabSheetduyuru")));
            return done.wait(20000);
        }
        QString currentTab() const { return pages->currentWidget()->objectName(); }
        QString search() const {
            return w.findChild<QLineEdit*>(QStringLiteral("araedit"))->text();
        }
        // Runs the start-up task; the advert window, when one opens, is handed to `advert`.
        bool startUp(std::function<int(Tacilisreklam&)> advert) {
            setModalHandler([advert](QDialog* dialog) {
                auto* window = qobject_cast<Tacilisreklam*>(dialog);
                return window && advert ? advert(*window) : int(QDialog::Rejected);
            });
            QSignalSpy finished(&w, &TForm1::startupFinished);
            w.runStartup();
            const bool ok = finished.wait(30000);
            // The adverts are offered right after the signal.
            QTest::qWait(50);
            setModalHandler({});
            return ok;
        }
    };

    static bool waitLoaded(Tacilisreklam& window) {
        if (!window.loading())
            return true;
        QSignalSpy loaded(&window, &Tacilisreklam::advertLoaded);
        return loaded.wait(20000);
    }
    static QString position(Tacilisreklam& window) {
        return window.findChild<QLabel*>(QStringLiteral("Label2"))->text();
    }

    bool sql(const QString& statement) { return m_demo.db->execute(statement); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_demo.start(100));
        closeMessageBoxesAsTheyOpen(this);
        QVERIFY(sql(QStringLiteral("CREATE TABLE duyurular_demo AS SELECT * FROM duyurular")));
        QVERIFY(sql(QStringLiteral("CREATE TABLE reklamlar_demo AS SELECT * FROM reklamlar")));
        QVERIFY(sql(QStringLiteral("CREATE TABLE bannerlar_demo AS SELECT * FROM bannerlar")));
    }
    void cleanup() {
        // Every case starts from the demo's content.
        for (const char* table : {"duyurular", "reklamlar", "bannerlar"}) {
            QVERIFY(sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
            QVERIFY(sql(
                QStringLiteral("INSERT INTO %1 SELECT * FROM %1_demo").arg(QLatin1String(table))));
        }
        MessageBox::resetLog();
    }

    // The screens in the server's order at 405 pixels, and where a double-click on each leads:
    // the exact markers to their tabs, any other text to a search, a blank to nowhere.
    void announcementsLeadWhereTheirActionSays_data() {
        QTest::addColumn<QString>("change");  // SQL run first
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("tab");     // the tab shown afterwards
        QTest::addColumn<QString>("search");  // the search box afterwards
        QTest::newRow("campaign marker") << "" << 5 << 0 << "skampanyali"
                                         << "";
        QTest::newRow("new products") << "" << 5 << 1 << "syeniler"
                                      << "";
        QTest::newRow("a search text") << "" << 5 << 2 << "sstoklistesi"
                                       << "FREN BALATASI";
        QTest::newRow("an empty action") << "" << 5 << 4 << "sTabSheetduyuru"
                                         << "";
        QTest::newRow("a single blank")
            << "UPDATE duyurular SET arama = ' ' WHERE sira = 1" << 5 << 0 << "sTabSheetduyuru"
            << "";
        QTest::newRow("the marker in lower case")
            << "UPDATE duyurular SET arama = '#kampanya#' WHERE sira = 1" << 5 << 0
            << "sstoklistesi"
            << "#kampanya#";
        QTest::newRow("no screens") << "DELETE FROM duyurular" << 0 << -1 << "sTabSheetduyuru"
                                    << "";
        QTest::newRow("a screen without a picture")
            << "UPDATE duyurular SET resim = X'' WHERE sira = 2" << 5 << 1 << "syeniler"
            << "";
    }
    void announcementsLeadWhereTheirActionSays() {
        QFETCH(QString, change);
        QFETCH(int, rows);
        QFETCH(int, clicked);
        QFETCH(QString, tab);
        QFETCH(QString, search);
        if (!change.isEmpty())
            QVERIFY(sql(change));
        Window window(m_demo.session);
        const int shownBefore = MessageBox::shownCount();
        QVERIFY(window.showAnnouncements());
        QCOMPARE(MessageBox::shownCount(), shownBefore);
        QCOMPARE(window.view->rowCount(), rows);
        if (rows > 0) {
            QCOMPARE(window.view->rowHeight(0), 405);
            QCOMPARE(window.view->columnWidth(0), 605);
            QVERIFY(window.view->isColumnHidden(1) && window.view->isColumnHidden(2));
            QCOMPARE(window.view->value(0, 1).toString(),
                     m_demo.db->value(QStringLiteral("SELECT baslik FROM duyurular ORDER BY sira"))
                         .toString());
        }
        if (clicked >= 0) {
            QCOMPARE(window.view->value(clicked, 0).value<QImage>().isNull(),
                     change.contains(QLatin1String("X''")));
            if (!window.view->value(clicked, 0).value<QImage>().isNull())
                QCOMPARE(window.view->value(clicked, 0).value<QImage>().size(), QSize(600, 400));
            window.view->setCurrentIndex(window.view->model()->index(clicked, 0));
        }
        window.w.newsTab()->cxGridduyuruBandedDuyuruDblClick();
        QCOMPARE(window.currentTab(), tab);
        QCOMPARE(window.search(), search);
    }

    // The tab keeps its rows when the server can't be reached, and says so.
    void unreachableServerKeepsTheRows() {
        Window window(m_demo.session);
        QVERIFY(window.showAnnouncements());
        window.w.bagc().setParam(QStringLiteral("Port"),
                                 QString::number(AppServerProcess::freePort()));
        window.pages->setCurrentIndex(0);
        QSignalSpy done(window.w.newsTab(), &Duyurular::loadFinished);
        MessageCounter told;
        window.pages->setCurrentWidget(
            window.pages->findChild<QWidget*>(QStringLiteral("sTabSheetduyuru")));
        QVERIFY(done.wait(30000));
        QVERIFY(done.first().at(0).toBool());
        QCOMPARE(window.view->rowCount(), 5);
        QCOMPARE(told.count.load(), 1);
        QCOMPARE(told.last, kBaglantiKurulamiyor);
        QVERIFY(window.w.findChild<QWidget*>(QStringLiteral("cxGridduyuru"))->isEnabled());
    }

    // After the start-up: the scrolling text, the banners sized to their pictures, the advert
    // count, and the adverts offered once; moving between them stops at both ends, and a click on
    // the "#YENİ#" advert leads to the new products.
    void startUpFillsTheWindowAndOffersTheAdverts() {
        Window window(m_demo.session);
        window.w.show();
        QStringList seen;
        bool edgesHeld = false;
        const bool started = window.startUp([&](Tacilisreklam& advert) {
            auto title = [&] {
                return advert.findChild<QLabel*>(QStringLiteral("Label1"))->text();
            };
            if (!waitLoaded(advert))
                return int(QDialog::Rejected);
            seen << position(advert) + QLatin1Char(' ') + title();
            advert.Button1Click();  // at the first: nothing
            edgesHeld = !advert.loading() && position(advert) == QLatin1String("1 / 3");
            for (int i = 0; i < 2; ++i) {
                advert.Button2Click();
                advert.Button2Click();  // while it loads: dropped
                waitLoaded(advert);
                seen << position(advert) + QLatin1Char(' ') + title();
            }
            advert.Button2Click();  // at the last: nothing
            edgesHeld = edgesHeld && !advert.loading() && advert.sirasi() == 3;
            advert.cxImage1Click();
            return advert.result();
        });
        QVERIFY(started);
        QCOMPARE(seen, (QStringList{"1 / 3 Kampanyalı Ürünlerde %20'ye Varan İndirim",
                                    "2 / 3 Triger Setlerinde Yeni Modeller",
                                    "3 / 3 Yeni Ürünlerimizi İnceleyin"}));
        QVERIFY(edgesHeld);
        QVERIFY(window.w.acilisGoruldu());
        QCOMPARE(window.currentTab(), QStringLiteral("syeniler"));
        QCOMPARE(window.w.acilisAdet(), 3);

        Banners* b = window.w.banners();
        QCOMPARE(b->kayanyazi()->itemCount(), 1);
        QCOMPARE(b->kayanyazi()->item(0).style, TRealTimeMarquee::Style::Markup);
        QVERIFY(b->kayanyazi()->active());
        QVERIFY(b->headerMovie() && b->headerMovie()->frameCount() > 1);
        QCOMPARE(window.w.findChild<QLabel*>(QStringLiteral("RxGIFAnimator1"))->maximumWidth(),
                 409);
        QCOMPARE(window.w.findChild<QLabel*>(QStringLiteral("RxGIFAnimator2"))->height(), 60);
        QVERIFY(b->RealTimeMarquee1()->isVisible() && b->RealTimeMarquee1()->active());
        QCOMPARE(b->RealTimeMarquee1()->height(), 48);
        QCOMPARE(b->Panel5()->height(), 88);
        // On a narrow window the header banner gives way rather than be squeezed, and stops.
        QCOMPARE(b->headerMovie()->state(), QMovie::Running);
        window.w.resize(1024, 1000);
        QTRY_COMPARE(b->headerMovie()->state(), QMovie::Paused);
        QVERIFY(!window.w.findChild<QLabel*>(QStringLiteral("RxGIFAnimator1"))->movie());
        window.w.resize(1366, 1000);
        QTRY_COMPARE(b->headerMovie()->state(), QMovie::Running);
        // On a short window the rows come first: the band above the tabs and the strip fold
        // away and the scrolling text narrows; with room again they come back.
        window.w.resize(1366, 768);
        QTRY_COMPARE(window.w.findChild<QLabel*>(QStringLiteral("RxGIFAnimator2"))->height(), 0);
        QVERIFY(!b->RealTimeMarquee1()->isVisible());
        QCOMPARE(b->Panel5()->height(), 28);
        window.w.resize(1366, 1000);
        QTRY_COMPARE(window.w.findChild<QLabel*>(QStringLiteral("RxGIFAnimator2"))->height(), 60);
        QVERIFY(b->RealTimeMarquee1()->isVisible());
        QCOMPARE(b->Panel5()->height(), 88);
        // The strip scrolls the bottom picture.
        QCOMPARE(b->RealTimeMarquee1()->picture(0).toImage(), b->Image3()->pixmap().toImage());
    }

    // What the start-up leaves for the server's other answers: no top banner, no bottom strip,
    // a bottom strip too small to be a picture, a blank scrolling text, and no adverts.
    void startUpWithOtherContent_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("topHeight");
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<int>("scrollingItems");
        QTest::addColumn<int>("adverts");
        QTest::newRow("no top banner") << "DELETE FROM bannerlar WHERE no = 2" << 0 << 88 << 1 << 3;
        QTest::newRow("no bottom strip")
            << "DELETE FROM bannerlar WHERE no = 3" << 60 << 40 << 1 << 3;
        QTest::newRow("a bottom strip of 6 bytes")
            << "UPDATE bannerlar SET resim = X'424D00000000' WHERE no = 3" << 60 << 40 << 1 << 3;
        QTest::newRow("a scrolling text of blanks and line breaks")
            << "UPDATE ayarlar SET deger = '  ' || char(13) || char(10) || ' ' WHERE anahtar = "
               "'kayan_yazi'"
            << 60 << 88 << 0 << 3;
        QTest::newRow("no adverts") << "DELETE FROM reklamlar" << 60 << 88 << 1 << 0;
    }
    void startUpWithOtherContent() {
        QFETCH(QString, change);
        QFETCH(int, topHeight);
        QFETCH(int, panelHeight);
        QFETCH(int, scrollingItems);
        QFETCH(int, adverts);
        const QString text =
            m_demo.db
                ->value(QStringLiteral("SELECT deger FROM ayarlar WHERE anahtar = 'kayan_yazi'"))
                .toString();
        QVERIFY(sql(change));
        Window window(m_demo.session);
        window.w.show();
        int offered = 0;
        QVERIFY(window.startUp([&](Tacilisreklam& advert) {
            ++offered;
            waitLoaded(advert);
            return int(QDialog::Rejected);
        }));
        QCOMPARE(window.w.findChild<QLabel*>(QStringLiteral("RxGIFAnimator2"))->height(),
                 topHeight);
        QCOMPARE(window.w.banners()->Panel5()->height(), panelHeight);
        QCOMPARE(window.w.banners()->RealTimeMarquee1()->isVisible(), panelHeight > 40);
        QCOMPARE(window.w.banners()->kayanyazi()->itemCount(), scrollingItems);
        QVERIFY(window.w.banners()->kayanyazi()->active());
        QCOMPARE(window.w.acilisAdet(), adverts);
        QCOMPARE(offered, adverts > 0 ? 1 : 0);
        QCOMPARE(window.currentTab(), QStringLiteral("sstoklistesi"));
        QVERIFY(sql(QStringLiteral("UPDATE ayarlar SET deger = '%1' WHERE anahtar = 'kayan_yazi'")
                        .arg(QString(text).replace(QLatin1Char('\''), QLatin1String("''")))));
    }

    // A load the server answers with an error doesn't keep the later ones from running.
    void aFailingLoadLeavesTheOthers() {
        QVERIFY(sql(QStringLiteral("ALTER TABLE ayarlar RENAME TO ayarlar_gecici")));
        Window window(m_demo.session);
        window.w.show();
        const bool started = window.startUp({});
        QVERIFY(sql(QStringLiteral("ALTER TABLE ayarlar_gecici RENAME TO ayarlar")));
        QVERIFY(started);
        QCOMPARE(window.w.banners()->kayanyazi()->itemCount(), 0);
        QCOMPARE(window.w.banners()->Panel5()->height(), 88);
        QCOMPARE(window.w.acilisAdet(), 3);
        QCOMPARE(window.pages->tabText(1).section(QLatin1Char('='), 1), QStringLiteral("Sepet"));
    }

    // In the advert window: one advert reads "1 / 1" and neither arrow moves; a click on an
    // advert without an action, and any key but the arrows, close it without an action.
    void advertWindowClosing_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("key");  // 0: the picture is clicked
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("result");
        const QString one = QStringLiteral("DELETE FROM reklamlar WHERE sira > 0");
        QTest::newRow("one advert, Escape")
            << one << int(Qt::Key_Escape) << "1 / 1" << int(QDialog::Rejected);
        QTest::newRow("Enter") << "" << int(Qt::Key_Return) << "1 / 3" << int(QDialog::Rejected);
        QTest::newRow("a letter") << "" << int(Qt::Key_A) << "1 / 3" << int(QDialog::Rejected);
        QTest::newRow("an empty action clicked") << "UPDATE reklamlar SET arama = '' WHERE sira = 0"
                                                 << 0 << "1 / 3" << int(QDialog::Rejected);
        QTest::newRow("an action clicked") << "" << 0 << "1 / 3" << int(QDialog::Accepted);
    }
    void advertWindowClosing() {
        QFETCH(QString, change);
        QFETCH(int, key);
        QFETCH(QString, position);
        QFETCH(int, result);
        if (!change.isEmpty())
            QVERIFY(sql(change));
        QWidget owner;
        Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(m_demo.server->port()));
        signIn(c, m_demo.session);
        Tacilisreklam advert(&owner);
        advert.Ac(&owner, c, m_demo.session);
        advert.show();
        QVERIFY(waitLoaded(advert));
        // The arrows move only where there is somewhere to go.
        QTest::keyClick(&advert, Qt::Key_Left);
        QVERIFY(!advert.loading());
        if (position == QLatin1String("1 / 1")) {
            QTest::keyClick(advert.findChild<QPushButton*>(QStringLiteral("Button2")),
                            Qt::Key_Right);
            QVERIFY(!advert.loading());
        }
        QCOMPARE(TestDuyurular::position(advert), position);
        if (key)
            QTest::keyClick(advert.findChild<QLabel*>(QStringLiteral("cxImage1")), Qt::Key(key));
        else
            QTest::mouseClick(advert.findChild<QLabel*>(QStringLiteral("cxImage1")),
                              Qt::LeftButton);
        QVERIFY(!advert.isVisible());
        QCOMPARE(advert.result(), result);
    }

    // The web-site entry carries the site's address and opens it with the desktop; the search
    // box then has the focus with its text selected.
    void webSiteEntryOpensTheSite() {
        Window window(m_demo.session);
        window.w.show();
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        auto* entry = window.w.findChild<QAction*>(QStringLiteral("WebSitesi1"));
        QCOMPARE(entry->toolTip(), Settings::text(Setting::SiteUrl));
        auto* search = window.w.findChild<QLineEdit*>(QStringLiteral("araedit"));
        search->setText(QStringLiteral("FİLTRE"));
        entry->trigger();
        setUrlOpener({});
        QCOMPARE(opened, QList<QUrl>{QUrl(Settings::text(Setting::SiteUrl))});
        QCOMPARE(search->selectedText(), QStringLiteral("FİLTRE"));
    }
};

QTEST_MAIN(TestDuyurular)
#include "tst_duyurular.moc"
