/*
 * Tests the stock list tab of a real main window against a local demo server. Each test builds a
 * Window, which signs the form in with the demo session and finds the search edit and grid by
 * object name. The test then types or presses keys and waits for the list's searchFinished signal
 * before it checks the grid, the tab caption, the notice over the grid and the message log.
 * Expected counts are read from the same server's database through m_demo.db, so they follow its
 * data rather than fixed numbers.
 */
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/mainwindow.h"
#include "catalogue/stoklistesi.h"
#include "common/beklesin.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/settings.h"
#include "common/utils.h"
#include "news/bantlar.h"
#include "protocol/pricing.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "support/appserverprocess.h"
#include "support/connectionmessages.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/gridcheck.h"

using namespace zerda;

// The stock list tab of the main window, searching the reference server as the dealer DEMO.
class TestStokListesi : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    // A reference into m_demo, so it must stay declared after m_demo, because members are
    // initialised in declaration order.
    const TSonucBilgisi& m_session = m_demo.session;

    // A fresh main window for each test, signed in with the given session, so no search state
    // carries over from one test to the next.
    struct Window {
        // Declared first so the form exists before the initialisers below look up its children;
        // declared lower, they would search a form not yet built.
        TForm1 w;
        StockList& list;
        QLineEdit* araedit;
        TcxGrid* grid;
        explicit Window(const TSonucBilgisi& session)
            : list(*w.stockList()),
              araedit(w.findChild<QLineEdit*>(QStringLiteral("araedit"))),
              grid(w.findChild<TcxGrid*>(QStringLiteral("cxGrid1"))) {
            // The session is copied and the connection signed in before any search, since searches
            // go over w.bagc(), as failedSearchEmptiesTheList shows by moving its port.
            w.sbilgi().Kopyala(session);
            signIn(w.bagc(), session);
        }
        // The first tab's text: "N=Stok Listesi" after a search, plain "Stok Listesi" once the
        // list is cleared or a search fails.
        QString caption() const {
            return w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))->tabText(0);
        }
        // Column names are the view's name plus the field, so column("OEM1") looks up
        // "cxGrid1DBTableView1OEM1".
        GridColumn* column(const char* field) const {
            return grid->view()->column(QStringLiteral("cxGrid1DBTableView1") +
                                        QLatin1String(field));
        }
        // The spy is made before Enter is pressed, so a searchFinished sent during the key click
        // is still caught. Returns true only if the search ends within 20 s and the signal's first
        // argument is false; a failed or refused search makes it return false.
        bool search(const QString& text) {
            araedit->setText(text);
            QSignalSpy finished(&list, &StockList::searchFinished);
            QTest::keyClick(araedit, Qt::Key_Return);
            return finished.wait(20000) && !finished.last().at(0).toBool();
        }
    };

private Q_SLOTS:
    // Starts the demo dealer and its server once for every test of the run.
    void initTestCase() { QVERIFY(m_demo.start(1000)); }

    // Releases the database handle at the end of the run, while the dealer is still alive.
    void cleanupTestCase() { m_demo.db.reset(); }

    // Clears the message log so MessageBox::shownCount() counts only the current test's messages.
    void init() { MessageBox::resetLog(); }

    // Each row is typed key by key and compared with what the edit then holds: Turkish letters of
    // either case come out as upper-case ASCII, and other text is upper-cased.
    void keyFilter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower-case Turkish letters") << "şöğüç"
                                                    << "SOGUC";
        QTest::newRow("upper-case Turkish letters") << "ŞÖĞÜÇ"
                                                    << "SOGUC";
        QTest::newRow("dotless and dotted capital i") << "ıİ"
                                                      << "II";
        QTest::newRow("a code") << "zr-10"
                                << "ZR-10";
        QTest::newRow("i as the platform upper-cases it") << "filtre"
                                                          << "FILTRE";
    }
    void keyFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Window win(m_session);
        // Every character goes in as a key press carrying that text, so it passes through the
        // edit's handling of typed keys rather than through setText.
        for (QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(win.araedit, &press);
        }
        QCOMPARE(win.araedit->text(), shown);
        QCOMPARE(StockList::searchLetter(u'i'), QChar(u'i'));
    }

    void pastedTextIsNotRewritten() {
        Window win(m_session);
        // Only typed keys are rewritten; pasted text keeps its lower case and its Turkish letters.
        QApplication::clipboard()->setText(QStringLiteral("şö filtre"));
        win.araedit->paste();
        QCOMPARE(win.araedit->text(), QStringLiteral("şö filtre"));
    }

    void searchFillsTheGrid() {
        Window win(m_session);
        // Starts on another tab so the later index check shows that a search brings the stock list
        // tab to the front.
        win.w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))->setCurrentIndex(2);
        // Typed with a plain I, while the count below looks for the dotted İ, so the search has to
        // match the two.
        QVERIFY(win.search(QStringLiteral("FREN DISKI")));
        const int expected =
            m_demo.db
                ->value(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE adi LIKE '%FREN DİSKİ%' "
                                       "OR digeradi LIKE '%FREN DİSKİ%'"))
                .toInt();
        // Guards against an empty match, which would make the count checks pass on zero.
        QVERIFY(expected > 0);
        QCOMPARE(win.w.stok.RecordCount(), expected);
        QCOMPARE(win.caption(), QStringLiteral("%1=Stok Listesi").arg(expected));
        QCOMPARE(win.w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))->currentIndex(), 0);
        QCOMPARE(win.grid->view()->dataSet(), &win.w.stok);
        QCOMPARE(win.grid->view()->model()->rowCount(), expected);
        // The OEM1 column's footer holds the number of rows.
        QCOMPARE(win.grid->footerText(win.column("OEM1")), QString::number(expected));
        QVERIFY(win.araedit->isEnabled());
        // After a search the edit is enabled again with its text selected, so the next typing
        // replaces it.
        QCOMPARE(win.araedit->selectedText(), QStringLiteral("FREN DISKI"));
        // gifstokara, which is shown while a search runs, is hidden again.
        QVERIFY(win.w.findChild<QWidget*>(QStringLiteral("gifstokara"))->isHidden());
        QCOMPARE(win.w.stok.displayFormat(win.w.stok.FieldIndex(QStringLiteral("NETFIYAT"))),
                 kFiyatBicimi);
        // A search that finds rows shows no message box and no notice over the grid.
        QCOMPARE(MessageBox::shownCount(), 0);
        QCOMPARE(win.grid->notice(), QString());
    }

    // A search that finds more than a list holds says so over the list, and its counter tells
    // how many the text finds; the next, narrower search is whole again.
    void aListCutAtTheLimitSaysSo() {
        // A second demo dealer with its own server, separate from m_demo.
        DemoDealer large;
        // The windows of the other tests go to this test's own server again.
        const auto backToTheDemo = qScopeGuard([this] {
            const QString port = QString::number(m_demo.server->port());
            Settings::override(Setting::B2BPort, port);
            Settings::override(Setting::WebBase, QStringLiteral("http://127.0.0.1:%1/").arg(port));
        });
        // Started with kListLimit + 200, which is the count the caption check below expects for
        // ZR.
        QVERIFY(large.start(kListLimit + 200));
        Window win(large.session);
        QVERIFY(win.search(QStringLiteral("ZR")));
        // Only kListLimit rows reach the data set.
        QCOMPARE(win.w.stok.RecordCount(), kListLimit);
        QCOMPARE(win.grid->notice(),
                 QStringLiteral("İlk 3.000 ürün gösteriliyor; aramayı daraltınız."));
        // The caption's full count can come after the rows, so it is polled for up to 20 s instead
        // of being read once.
        QTRY_COMPARE_WITH_TIMEOUT(win.caption(),
                                  QStringLiteral("%1=Stok Listesi").arg(kListLimit + 200), 20000);
        QVERIFY(win.search(QStringLiteral("FREN")));
        QVERIFY(win.w.stok.RecordCount() < kListLimit);
        QCOMPARE(win.grid->notice(), QString());
        // Under the limit the caption counts the rows themselves.
        QCOMPARE(win.caption(), QStringLiteral("%1=Stok Listesi").arg(win.w.stok.RecordCount()));
    }

    void nothingFoundIsNoFailure() {
        Window win(m_session);
        QVERIFY(win.search(QString()));  // sent as it is: nothing is found
        QCOMPARE(win.w.stok.RecordCount(), 0);
        // An empty result still gets a count in the caption, 0=, unlike a cleared list or a failed
        // search, which have none.
        QCOMPARE(win.caption(), QStringLiteral("0=Stok Listesi"));
    }

    void enterTwiceStartsOneSearch() {
        Window win(m_session);
        win.araedit->setText(QStringLiteral("BALATA"));
        // Both spies exist before the first Enter, so the searchStarted it sends is counted.
        QSignalSpy started(&win.list, &StockList::searchStarted);
        QSignalSpy finished(&win.list, &StockList::searchFinished);
        QTest::keyClick(win.araedit, Qt::Key_Return);
        QTest::keyClick(win.araedit, Qt::Key_Return);
        // Clicking the search button while the search runs starts no second search either.
        win.list.SpeedButton2Click();
        // "Temizle" during the search does nothing either.
        win.list.SpeedButton1Click();
        // While the search runs, the text is kept, the edit is disabled and gifstokara is shown.
        QCOMPARE(win.araedit->text(), QStringLiteral("BALATA"));
        QVERIFY(!win.araedit->isEnabled());
        QVERIFY(!win.w.findChild<QWidget*>(QStringLiteral("gifstokara"))->isHidden());
        QVERIFY(finished.wait(20000));
        // One searchStarted for the three tries, and it carries the searched text.
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().at(0).toString(), QStringLiteral("BALATA"));

        // Once the search is over, clearing empties the edit and the list and takes the count out
        // of the caption.
        win.list.SpeedButton1Click();
        QCOMPARE(win.araedit->text(), QString());
        QCOMPARE(win.w.stok.RecordCount(), 0);
        QCOMPARE(win.caption(), QStringLiteral("Stok Listesi"));
    }

    void failedSearchEmptiesTheList() {
        Window win(m_session);
        // A first good search fills the list, so the emptying after the failure can be seen.
        QVERIFY(win.search(QStringLiteral("BALATA")));
        QVERIFY(win.w.stok.RecordCount() > 0);
        // Points only this window's connection at a free port where nothing answers, so the next
        // search cannot connect.
        win.w.bagc().setParam(QStringLiteral("Port"),
                              QString::number(AppServerProcess::freePort()));
        // Counts connection messages from here on; the one failed search must give exactly one.
        MessageCounter reported;
        QVERIFY(!win.search(QStringLiteral("BALATA")));
        // The failure empties the rows and drops the count from the caption, and the edit is
        // enabled again for another try.
        QCOMPARE(win.w.stok.RecordCount(), 0);
        QCOMPARE(win.caption(), QStringLiteral("Stok Listesi"));
        QCOMPARE(reported.count.load(), 1);
        QCOMPARE(reported.last, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QVERIFY(win.araedit->isEnabled());
    }

    // A search the server refuses is told in the server's own words, not as a lost connection.
    void refusedSearchTellsTheServersReason() {
        Window win(m_session);
        QStringList said;
        // The error reporter's messages go into said instead of being shown.
        setErrorReporter([&said](const QString& message) { said << message; });
        MessageCounter connectionMessages;
        // Thirteen one-letter words, which the server refuses as a search; its message must
        // mention kelime.
        QVERIFY(!win.search(QStringLiteral("A B C D E F G H I J K L M")));
        // Reset before the checks, because a failing QCOMPARE returns at once and would leave the
        // reporter holding a reference to the local said.
        setErrorReporter({});
        // The refusal must not be reported as a lost connection.
        QCOMPARE(connectionMessages.count.load(), 0);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("kelime")), qPrintable(said.first()));
        QVERIFY(win.araedit->isEnabled());
    }

    void layoutByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // 1152 is the widest width laid out narrow, and 1153 the narrowest laid out wide.
        QTest::newRow("1152: narrow") << 1152 << false;
        QTest::newRow("1153: wide") << 1153 << true;
    }
    void layoutByWidth() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Window win(m_session);
        win.w.resize(width, 700);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        // The window must really get the asked width, since the layout follows it.
        QCOMPARE(win.w.width(), width);
        // OEM1 is made visible so its width limits below have a column to check.
        win.column("OEM1")->setVisible(true);
        // Lays the columns out again for the current width after the visibility change.
        win.list.StokKolonlariAyarla();
        TcxGridView* view = win.grid->view();
        // Wide, the four prices have columns of their own; narrow, they share FiyatBilgisi, and
        // rows are twice as high (100 against 50).
        for (const char* price : {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"})
            QCOMPARE(win.column(price)->visible(), wide);
        QCOMPARE(win.column("FiyatBilgisi")->visible(), !wide);
        QCOMPARE(view->verticalHeader()->defaultSectionSize(), wide ? 50 : 100);
        // Each visible column's tag is its weight, and unit is one weight's share of the grid
        // width less 30: for example, a grid 1150 wide with weights summing to 20 gives a unit of
        // 56.
        int weights = 0;
        for (const GridColumn* c : view->visibleColumns())
            weights += c->tag;
        const int unit = (win.grid->width() - 30) / weights;
        auto width_of = [&](const char* field) {
            return view->columnWidth(int(view->gridColumns().indexOf(win.column(field))));
        };
        // Every column has what it needs; the others keep their share of the width, and the
        // description, which wraps, gives way.
        for (const GridColumn* c : view->visibleColumns()) {
            const int section = int(view->gridColumns().indexOf(c));
            QVERIFY2(view->columnWidth(section) >= view->neededWidth(section),
                     qPrintable(c->fieldName));
        }
        // OEM1 gets at most two units when wide, or 80 when narrow, unless its content needs more.
        QVERIFY(width_of("OEM1") <=
                std::max(wide ? 2 * unit : 80,
                         view->neededWidth(int(view->gridColumns().indexOf(win.column("OEM1"))))));
        // The description is held to four units at most.
        QVERIFY(width_of("ADI") <= 4 * unit);
        if (!wide)
            QVERIFY(width_of("FiyatBilgisi") >= 150);
    }

    // On the screens dealers have, the header and the bands give way before the rows do: at
    // least five whole rows at 1024x768 (where a row is three price lines high), eight at
    // 1366x768. The measured counts are printed for the record.
    void wholeRowsOnDealersScreens_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("least");
        QTest::newRow("1024x768") << 1024 << 5;
        QTest::newRow("1366x768") << 1366 << 8;
    }
    void wholeRowsOnDealersScreens() {
        QFETCH(int, width);
        QFETCH(int, least);
        Window win(m_session);
        // The distributor's bands as the start-up brings them: the campaign band above the tabs
        // and the picture strip.
        Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(m_demo.server->port()));
        signIn(c, m_session);
        c.Open();
        // Each banner call returns a stream and sets size; ReadResultStream reads it, and a failed
        // read loads an empty picture instead.
        TServerMethods1Client proxy(c);
        qint64 size = 0;
        std::unique_ptr<QIODevice> band = proxy.BannerResimVer2(size);
        win.w.banners()->loadHeaderBanner(ReadResultStream(*band, size).value_or(QByteArray()));
        std::unique_ptr<QIODevice> strip = proxy.BannerResimVer3(size);
        win.w.banners()->loadBottomPicture(ReadResultStream(*strip, size).value_or(QByteArray()));
        auto* bandLabel = win.w.findChild<QLabel*>(QStringLiteral("RxGIFAnimator2"));
        // Checked tall first, so the band is known to be loaded before the window shrinks to the
        // screens' height.
        win.w.resize(width, 1080);
        QVERIFY(bandLabel->maximumHeight() > 0);  // shown where there is room
        win.w.resize(width, 768);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QVERIFY(win.search(QStringLiteral("FREN")));
        // More results than the least count, so the grid could fill that many whole rows.
        QVERIFY(win.w.stok.RecordCount() > least);
        const int whole = wholeRowsShown(win.grid->view());
        qInfo("%dx768: %d whole rows in the stock list", width, whole);
        QVERIFY2(whole >= least, qPrintable(QString::number(whole)));
    }

    // At the screen widths dealers have, no amount, date or code in the list is cut or wrapped,
    // prices of millions included: a column gets what its content needs, the description gives
    // way, and a scroll bar takes what still does not fit.
    void moneyIsNeverCut_data() { dealerScreenWidths(); }
    void moneyIsNeverCut() {
        QFETCH(int, width);
        // Three FREN items get list and campaign prices in the millions, so the widest amounts are
        // in the search result.
        QVERIFY(m_demo.db->execute(QStringLiteral(
            "UPDATE stoklar SET listefiyat = 9999999.99, kampfiyat = 8888888.88 WHERE stokno "
            "IN (SELECT stokno FROM stoklar WHERE adi LIKE '%FREN%' LIMIT 3)")));
        Window win(m_session);
        win.w.resize(width, 768);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QVERIFY(win.search(QStringLiteral("FREN")));
        QVERIFY(win.w.stok.RecordCount() > 0);
        TcxGridView* view = win.grid->view();
        // firstCutCell's text must be empty: no cell may be cut or wrapped.
        const QString cut = firstCutCell(view);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        const QFontMetrics metrics(view->font());
        // Only the narrow layout has FiyatBilgisi; there, every line of the price text must fit
        // the column with 20 px to spare.
        if (win.column("FiyatBilgisi")->visible()) {
            const int section = int(view->gridColumns().indexOf(win.column("FiyatBilgisi")));
            // Reads a row's unformatted price through RawValueRole, since priceInfoText takes
            // numbers.
            auto number = [&](int row, const char* field) {
                return view->model()
                    ->index(row, int(view->gridColumns().indexOf(win.column(field))))
                    .data(DataSetModel::RawValueRole)
                    .toDouble();
            };
            double largest = 0;
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                largest = std::max(largest, number(r, "LISTEFIYAT1"));
                const QString text =
                    StockList::priceInfoText(number(r, "LISTEFIYAT1"), number(r, "KAMPFIYAT"),
                                             number(r, "NETFIYAT"), number(r, "KDVDAHIL"));
                for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                    QVERIFY2(metrics.horizontalAdvance(line) + 20 <= view->columnWidth(section),
                             qPrintable(line));
            }
            // Proves the raised prices were among the rows checked.
            QVERIFY(largest >= 1000000);
        }
        // Brings the raised rows back to ordinary prices, so later tests see no prices in the
        // millions.
        QVERIFY(m_demo.db->execute(QStringLiteral(
            "UPDATE stoklar SET listefiyat = 100, kampfiyat = 0 WHERE listefiyat > 1000000")));
    }

    void priceCellText() {
        // The Turkish locale gives the 1.234,50 form. It is set back to C before any check, since
        // a failing QCOMPARE returns early and would leave it set.
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
        // A campaign price of 0 leaves that line out, giving three lines; 12.5 gives four.
        const QString three = StockList::priceInfoText(1234.5, 0, 1000, 1200);
        const QString four = StockList::priceInfoText(100, 12.5, 10, 12);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(three, QStringLiteral("Liste Fiyatı: 1.234,50\r\nNetFiyat: 1.000,00\r\n"
                                       "KDV li Fiyat: 1.200,00\r\n"));
        const QStringList lines = four.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);  // four lines, each ended
        QCOMPARE(lines[1], QStringLiteral("Kampanyalı Fiyat: 12,50"));
    }
};

QTEST_MAIN(TestStokListesi)
#include "tst_stoklistesi.moc"
