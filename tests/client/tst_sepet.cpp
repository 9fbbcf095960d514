/*
 * Drives TForm1 against the demo dealer's server and checks the basket tab: its grid, its totals,
 * its tab caption, and the rows it leaves in the sepet table. Each test builds a fresh Window,
 * which copies the session and signs in. The test then runs a step through stepAndWait on a Sepet
 * signal (loaded or selectionSaved) before it checks anything. The database helpers count the
 * dealer's sepet rows so that the grid and the caption can be compared with what is stored. All
 * tests share one server database, so a test that changes prices or adds lines puts them back at
 * its end. init clears the message log before each test.
 */
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QtTest>

#include "app/mainwindow.h"
#include "basket/sepet.h"
#include "catalogue/stokayarinti.h"
#include "catalogue/urunacici.h"
#include "common/datasetmodel.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/utils.h"
#include "support/appserverprocess.h"
#include "support/connectionmessages.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/gridcheck.h"
#include "support/messageboxcloser.h"
#include "support/waiting.h"

using namespace zerda;

// The basket tab of the main window against the reference server, as the dealer DEMO.
class TestSepet : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    // Refers into m_demo, which is declared just above and so is built first; the reference stays
    // valid for the whole object.
    const TSonucBilgisi& m_session = m_demo.session;

    QString sql(const QString& query) { return m_demo.db->value(query).toString(); }
    // Reads the stored state rather than the grid, so it only shows a tick change after the client
    // has written it.
    int ticked() {
        return m_demo.db
            ->value(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = %1 AND sec = 1")
                        .arg(m_session.CARINO()))
            .toInt();
    }
    // Counts every line of the dealer, ticked or not; the caption "N=Sepet" is compared against
    // this.
    int lines() {
        return m_demo.db
            ->value(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = %1")
                        .arg(m_session.CARINO()))
            .toInt();
    }

    // One per test. The members are initialised in declaration order, so TForm1 exists before
    // pages and view are looked up in it by object name.
    struct Window {
        TForm1 w;
        QTabWidget* pages;
        TcxGridView* view;
        // The session is copied and signed in before any tab is shown; the basket loads only when
        // showBasket switches to it.
        explicit Window(const TSonucBilgisi& session)
            : pages(w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))),
              view(w.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView1"))) {
            w.sbilgi().Kopyala(session);
            signIn(w.bagc(), session);
        }
        // Returns the label's text as shown, formatted in the tr_TR default locale, for example
        // "0,00".
        QString total(const char* name) const {
            return w.findChild<QLabel*>(QLatin1String(name))->text();
        }
        // Shows the basket tab and waits for its lines.
        bool showBasket() {
            // The switch to index 1 is the step given to stepAndWait, which returns whether loaded
            // followed it.
            return stepAndWait(&w.basketTab(), &Sepet::loaded,
                               [this] { pages->setCurrentIndex(1); });
        }
        // Runs a step on the basket and waits until it has been loaded again.
        template <class Step>
        bool andReload(Step step) {
            return stepAndWait(&w.basketTab(), &Sepet::loaded, step);
        }
        template <class Step>
        bool andTicksSaved(Step step) {
            // Waits for selectionSaved rather than loaded, so ticked() is read only after the tick
            // state has been written.
            return stepAndWait(&w.basketTab(), &Sepet::selectionSaved, step);
        }
        // Focuses a line in a column of the grid.
        void focus(int row, const char* field) {
            // Grid columns are named after the view plus the field, for example
            // "cxGridDBTableView1" + "SEC"; their place in gridColumns gives the model column. A
            // name that is not found gives -1.
            const int column = int(view->gridColumns().indexOf(
                view->column(view->objectName() + QLatin1String(field))));
            view->setCurrentIndex(view->model()->index(row, column));
        }
    };

private Q_SLOTS:
    void initTestCase() {
        // Fails the whole run if the demo dealer's server can't be started.
        QVERIFY(m_demo.start(300));
        // The expected totals use a comma as the decimal separator, as in "0,00".
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
        // Boxes that open during a test are closed as they appear, so none of them holds up a
        // wait.
        closeMessageBoxesAsTheyOpen(this);
    }

    void cleanupTestCase() { m_demo.db.reset(); }

    // Afterwards lastMessage and shownCount see only the current test's boxes.
    void init() { MessageBox::resetLog(); }

    void showingLoadsLinesTotalsAndTheWarning() {
        // A debt row for the dealer, which brings up the overdue-balance warning checked below.
        QVERIFY(m_demo.db->execute(
            QStringLiteral(
                "INSERT INTO cari_hareketler (carino, tarih, vade, belge_turu, belgeno, borc) "
                "VALUES (%1, 40000, 40000, 'Fatura', 'ESKI', 1000000)")
                .arg(m_session.CARINO())));
        // Every line is ticked, so the subtotal should equal the sum over all the lines computed
        // at 112.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("UPDATE sepet SET sec = 1 WHERE carino = %1").arg(m_session.CARINO())));
        Window win(m_session);
        QSignalSpy warning(&win.w.basketTab(), &Sepet::warningShown);
        QVERIFY(win.showBasket());
        // For example, three lines give "3=Sepet".
        QCOMPARE(win.pages->tabText(1), QStringLiteral("%1=Sepet").arg(lines()));
        QVERIFY(lines() > 1);
        QCOMPARE(win.w.sepet.RecordCount(), lines());
        QVERIFY(!warning.isEmpty() || warning.wait(20000));
        QVERIFY(win.w.findChild<QLabel*>(QStringLiteral("lbluyarbakiye"))
                    ->text()
                    .startsWith(QStringLiteral("Vadesi geçmiş borcunuz var: ")));
        // Each line is rounded to two places before the sum, the same way the subtotal label is
        // expected to be built.
        const double gross =
            m_demo.db
                ->value(QStringLiteral("SELECT SUM(ROUND(miktar * fiyat, 2)) FROM sepet "
                                       "WHERE carino = %1")
                            .arg(m_session.CARINO()))
                .toDouble();
        QCOMPARE(win.total("aratoplaml"), formatFloat(kParaBicimi, gross, QLocale()));
    }

    // At the screen widths dealers have, no amount, date or sum of the basket is cut or wrapped,
    // amounts of millions included.
    void amountsAndSumsAreNeverCut_data() { dealerScreenWidths(); }
    void amountsAndSumsAreNeverCut() {
        QFETCH(int, width);
        QVERIFY(m_demo.db->execute(
            QStringLiteral("UPDATE sepet SET fiyat = 999999.99, miktar = 10 WHERE carino = %1")
                .arg(m_session.CARINO())));
        Window win(m_session);
        win.w.resize(width, 768);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QVERIFY(win.showBasket());
        QVERIFY(win.w.sepet.RecordCount() > 1);
        QTest::qWait(50);
        double largest = 0;
        // Empty when no cell is cut; also sets largest to the biggest amount found in the grid.
        const QString cut = firstCutCell(win.view, &largest);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QVERIFY(largest >= 9999999.9);
        // Every visible label whose name ends in "Toplam" must have text that fits inside its
        // width.
        for (QLabel* sum : win.w.findChildren<QLabel*>()) {
            if (!sum->objectName().endsWith(QLatin1String("Toplam")) || !sum->isVisible())
                continue;
            QVERIFY2(sum->fontMetrics().horizontalAdvance(sum->text()) <= sum->width(),
                     qPrintable(sum->objectName() + QLatin1Char(' ') + sum->text()));
        }
        // Puts back a price of 100 and a quantity of 1 on every line of the dealer, so later tests
        // see ordinary amounts.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("UPDATE sepet SET fiyat = 100, miktar = 1 WHERE carino = %1")
                .arg(m_session.CARINO())));
    }

    // At 1366x768 the basket shows at least seven whole lines above its order panel; the count
    // is printed for the record.
    void sevenLinesAt1366() {
        const QString carino = QString::number(m_session.CARINO());
        // BETWEEN includes both ends, so this adds up to 12 lines, stokno 100 to 111, on top of
        // those already there.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("INSERT INTO sepet (carino, stokno, miktar, fiyat, kdv, tarih) SELECT "
                           "%1, stokno, 1, 100, 20, 46000 FROM stoklar WHERE stokno BETWEEN 100 "
                           "AND 111")
                .arg(carino)));
        Window win(m_session);
        win.w.resize(1366, 768);
        win.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QVERIFY(win.showBasket());
        // More than eight lines, so seven whole rows can only fit if the layout leaves room for
        // them.
        QVERIFY(win.w.sepet.RecordCount() > 8);
        QTest::qWait(50);
        const int whole = wholeRowsShown(win.view);
        qInfo("1366x768: %d whole lines in the basket", whole);
        QVERIFY2(whole >= 7, qPrintable(QString::number(whole)));
        // Removes only the lines added above, identified by stokno and by their tarih, and keeps
        // any earlier lines with the same stokno.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("DELETE FROM sepet WHERE carino = %1 AND stokno BETWEEN 100 AND 111 "
                           "AND tarih = 46000")
                .arg(carino)));
    }

    // With the server out of reach, showing the basket waits once and says so once.
    void anUnreachableServerIsReportedOnce() {
        Window win(m_session);
        // Nothing listens on a free port, so every call from the basket fails to connect.
        win.w.bagc().setParam(QStringLiteral("Port"),
                              QString::number(AppServerProcess::freePort()));
        MessageCounter reported;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(win.showBasket());
        // Exactly one report, however many calls the load makes.
        QCOMPARE(reported.count.load(), 1);
        QVERIFY(timer.elapsed() < 9000);
    }

    // With a server that takes the connection and never answers, the tab still switches at once
    // (well inside the connection's wait of seconds, slow builds included);
    // the basket loads in the background.
    void switchingToTheBasketNeverWaits() {
        // Accepts connections into its pending queue but never reads or answers them.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Window win(m_session);
        win.w.bagc().setParam(QStringLiteral("Port"), QString::number(silent.serverPort()));
        QElapsedTimer timer;
        timer.start();
        win.pages->setCurrentIndex(1);
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(win.pages->currentIndex(), 1);
        // QTRY_VERIFY polls until the load's connection arrives, which shows that the load started
        // after the switch.
        QTRY_VERIFY(silent.hasPendingConnections());  // the load is on its way, waiting
    }

    void tickColumnTogglesOtherColumnsOpenTheLine() {
        Window win(m_session);
        QVERIFY(win.showBasket());
        const int before = ticked();
        const QString total = win.total("geneltoplaml");
        win.focus(0, "SEC");
        QVERIFY(win.andTicksSaved([&] { win.w.basketTab().Deitir1Click(); }));
        QCOMPARE(ticked(), before - 1);
        QCOMPARE(win.w.sepet.cell(0, win.w.sepet.FieldIndex(QStringLiteral("SEC"))).toInt(), 0);
        QVERIFY(win.total("geneltoplaml") != total);
        // A second toggle brings back both the count and the earlier grand total.
        QVERIFY(win.andTicksSaved([&] { win.w.basketTab().Deitir1Click(); }));
        QCOMPARE(ticked(), before);
        QCOMPARE(win.total("geneltoplaml"), total);

        QSignalSpy opened(&win.w.basketTab(), &Sepet::lineOpenRequested);
        // Rejects the opened dialog on the next pass of the event loop, so the click at 223
        // returns. This connection has no context object and lasts as long as the opener.
        connect(win.w.productOpener(), &ProductOpener::dialogReady,
                [](Tstokayarinti* d) { QTimer::singleShot(0, d, &QDialog::reject); });
        win.focus(0, "STOKADI");
        // The same action on a column other than SEC opens the line instead of toggling its tick.
        win.w.basketTab().Deitir1Click();
        QCOMPARE(opened.size(), 1);
    }

    void tickingAllAndNone() {
        Window win(m_session);
        QVERIFY(win.showBasket());
        // Button5 unticks every line and Button4 ticks them all again.
        QVERIFY(win.andTicksSaved(
            [&] { win.w.findChild<QPushButton*>(QStringLiteral("Button5"))->click(); }));
        QCOMPARE(ticked(), 0);
        QCOMPARE(win.total("geneltoplaml"), QStringLiteral("0,00"));
        QCOMPARE(win.pages->tabText(1), QStringLiteral("%1=Sepet").arg(lines()));  // still counted
        QVERIFY(win.andTicksSaved(
            [&] { win.w.findChild<QPushButton*>(QStringLiteral("Button4"))->click(); }));
        QCOMPARE(ticked(), lines());
    }

    void deletingALineAndTheBasket() {
        Window win(m_session);
        QVERIFY(win.showBasket());
        const int before = lines();
        win.focus(0, "STOKADI");
        // The next question is answered No, so nothing is deleted; the box must also default to
        // No.
        MessageBox::setNextAnswer(kSonucHayir);
        win.w.basketTab().SatrSil1Click();
        QCOMPARE(lines(), before);
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Satırı silmek istiyor musunuz "));
        QCOMPARE(MessageBox::lastMessage()->defaultButton, MessageButton::No);

        MessageBox::setNextAnswer(kSonucEvet);
        // With Yes the line is deleted and the basket reloads, which is why the test waits on
        // loaded.
        QVERIFY(win.andReload([&] { win.w.basketTab().SatrSil1Click(); }));
        QCOMPARE(lines(), before - 1);
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Satır silindi !"));
        QCOMPARE(win.pages->tabText(1), QStringLiteral("%1=Sepet").arg(before - 1));

        MessageBox::setNextAnswer(kSonucHayir);
        // The same No-then-Yes order for emptying the whole basket.
        win.w.basketTab().HepsiniSil1Click();
        QCOMPARE(lines(), before - 1);
        MessageBox::setNextAnswer(kSonucEvet);
        QVERIFY(win.andReload([&] { win.w.basketTab().HepsiniSil1Click(); }));
        QCOMPARE(lines(), 0);
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Sepet Silindi !"));

        // An empty basket: 0=Sepet, every total 0,00, and emptying it asks nothing.
        QCOMPARE(win.pages->tabText(1), QStringLiteral("0=Sepet"));
        for (const char* name : {"aratoplaml", "indiriml", "nettutarl", "vergil", "geneltoplaml"})
            QCOMPARE(win.total(name), QStringLiteral("0,00"));
        // Cleared so that shownCount counts only the box (if any) from emptying an already empty
        // basket.
        MessageBox::resetLog();
        win.w.basketTab().HepsiniSil1Click();
        QCOMPARE(MessageBox::shownCount(), 0);
    }
};

// Creates the application object and runs the private slots in the order they are declared.
QTEST_MAIN(TestSepet)
#include "tst_sepet.moc"
