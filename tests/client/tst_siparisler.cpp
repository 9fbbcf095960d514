/*
 * Drives the order screens of the main window and their dialogs against a demo session, and checks
 * what they show against the demo database. m_demo starts the server and opens the database; each
 * test opens its own Window, which copies the session and signs in before any tab is shown.
 * Expected counts come from SQL run through number(); some tests change rows first and change them
 * back. Modal dialogs are handed to setModalHandler callbacks instead of a user, and message boxes
 * are closed as they open. cleanup() clears that handler and any queued answer, so no test's
 * callback reaches the next test.
 */
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "account/ayrintisiparis.h"
#include "account/bakiyesiparisler.h"
#include "account/oncekisiparisler.h"
#include "account/siparisdipi.h"
#include "account/tumsiparisler.h"
#include "app/mainwindow.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/gridexport.h"
#include "common/mesajgoster.h"
#include "support/connectionmessages.h"
#include "support/demosession.h"
#include "support/messageboxcloser.h"
#include "support/waiting.h"

using namespace zerda;

using Amounts = QList<std::pair<double, double>>;

namespace {

// Builds a two-column Double table, TUTAR then INDIRIMTUTAR, with one row per (gross, discount)
// pair in list order; an empty list gives the columns and no rows.
DataTable amounts(const Amounts& lines) {
    DataTable t;
    for (const char* name : {"TUTAR", "INDIRIMTUTAR"}) {
        ColumnInfo info;
        info.name = QLatin1String(name);
        info.type = DbxType::Double;
        t.addColumn(info);
    }
    for (const auto& [gross, discount] : lines) {
        const qsizetype row = t.appendRow();
        t.column(0).setReal(row, gross);
        t.column(1).setReal(row, discount);
    }
    return t;
}

// Returns the text of the first QLabel found by object name among the window's descendants
// (findChild searches recursively by default).
QString text(const QWidget* window, const char* label) {
    return window->findChild<QLabel*>(QLatin1String(label))->text();
}

}  // namespace

// Earlier orders, their detail, the order movements and the open balances, in the main window
// against the reference server, as the dealer DEMO.
class TestSiparisler : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    // Binds to the session held by m_demo; this is sound only because m_demo is declared first and
    // so is built first.
    const TSonucBilgisi& m_session = m_demo.session;

    // Runs a single-value query and reads it as an int; a value that does not convert reads as 0.
    int number(const QString& sql) const { return m_demo.db->value(sql).toInt(); }
    int account() const { return m_session.CARINO(); }

    // One main window signed in with a copy of the session; w is declared before pages, so the tab
    // widget lookup runs on a window that already exists.
    struct Window {
        TForm1 w;
        QTabWidget* pages;
        explicit Window(const TSonucBilgisi& session)
            : pages(w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))) {
            w.sbilgi().Kopyala(session);
            signIn(w.bagc(), session);
        }
        // The spy is made before the tab switch, because the switch starts the load and the signal
        // could otherwise be missed. The signal's first argument is true when the load failed, as
        // the unreachable-server test shows, so this returns true only for a load that finished
        // within 20 s without failing.
        bool showOrders() {
            QSignalSpy done(w.earlierOrders(), &OncekiSiparisler::loadFinished);
            pages->setCurrentWidget(pages->findChild<QWidget*>(QStringLiteral("sonceki")));
            return done.wait(20000) && !done.first().at(0).toBool();
        }
        // The grid view that shows the ONCEKILER records; focusOrder moves its focus.
        TcxGridView* orders() const {
            return w.findChild<TcxGridView*>(QStringLiteral("cxGridDBTableView2"));
        }
        // Focuses the order in the previous-orders grid.
        void focusOrder(int idno) {
            // Every record is checked with no early exit, so with duplicate IDNOs the last match
            // keeps the focus; with none, the focus is left where it was.
            const int field = w.ONCEKILER.FieldIndex(QStringLiteral("IDNO"));
            for (int row = 0; row < w.ONCEKILER.RecordCount(); ++row)
                if (w.ONCEKILER.cell(row, field).toInt() == idno)
                    orders()->setFocusedRow(row);
        }
    };

    // What a modal window shows, looked at by `look` instead of the user; returns the result.
    template <typename W>
    static void whenShown(std::function<void(W*)> look, int result = QDialog::Rejected) {
        // The handler answers every modal dialog with result, but looks only at dialogs of type W.
        // settled is called on the dialog before look reads it, and its return value is ignored
        // here.
        setModalHandler([look, result](QDialog* dialog) {
            if (auto* w = qobject_cast<W*>(dialog)) {
                settled(w);
                look(w);
            }
            return result;
        });
    }

private Q_SLOTS:
    void initTestCase() {
        // The demo session must start, or nothing else can run.
        QVERIFY(m_demo.start(400));
        // The Turkish locale gives the comma decimal mark and dot grouping that every expected
        // string such as "1.234,52" assumes.
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
        closeMessageBoxesAsTheyOpen(this);
    }
    // Drops the database handle at the end of the run.
    void cleanupTestCase() { m_demo.db.reset(); }
    // Each test counts messages from zero, so shownCount and lastMessage see only its own boxes.
    void init() { MessageBox::resetLog(); }
    void cleanup() {
        setModalHandler({});
        MessageBox::clearNextAnswer();
    }

    // The totals worked out here: each running sum rounded, the tax at the fixed 20 %, the grand
    // total with at least two integer digits.
    void totals_data() {
        // Worked rows: 100 less 10 gives 90, with 20 % tax of 18 and a grand total of 108.
        // Rounding each running sum: 0.005 becomes 0.01; 0.01+0.005 becomes 0.02; plus 1234.5
        // gives 1234.52, not 1234.51. Less 0.10 that is 1234.42, with tax 246.88 and a total of
        // 1481.30. With no lines the grand total still shows "00,00".
        QTest::addColumn<Amounts>("lines");
        QTest::addColumn<QStringList>("shown");  // Toplam, İndirim, Ara Toplam, Vergi, Genel
        QTest::newRow("no lines") << Amounts{}
                                  << QStringList{"0,00", "0,00", "0,00", "0,00", "00,00"};
        QTest::newRow("100 less 10")
            << Amounts{{100, 10}} << QStringList{"100,00", "10,00", "90,00", "18,00", "108,00"};
        QTest::newRow("sums rounded as they grow")
            << Amounts{{0.005, 0}, {0.005, 0}, {1234.5, 0.1}}
            << QStringList{"1.234,52", "0,10", "1.234,42", "246,88", "1.481,30"};
    }
    void totals() {
        QFETCH(Amounts, lines);
        QFETCH(QStringList, shown);
        // Made with no parent; the sums are computed from sepet alone, with no server involved.
        Tayrinti_siparis window(nullptr);
        window.sepet.setData(amounts(lines));
        // The five labels are compared in the order of the "shown" column: aratoplaml, indiriml,
        // nettutarl, vergil, geneltoplaml.
        window.SepetHesapla();
        QCOMPARE((QStringList{text(&window, "aratoplaml"), text(&window, "indiriml"),
                              text(&window, "nettutarl"), text(&window, "vergil"),
                              text(&window, "geneltoplaml")}),
                 shown);
    }

    // The tab lists the account's orders, newest first; an account without orders shows an empty
    // list and no message.
    void tabListsTheAccountsOrders() {
        {
            // Scoped so that this window is destroyed before the second one is made.
            Window win(m_session);
            QVERIFY(win.showOrders());
            QCOMPARE(win.w.ONCEKILER.RecordCount(),
                     number(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE carino = %1")
                                .arg(account())));
            // The comparison means little if the demo account has no orders, so at least one is
            // required.
            QVERIFY(win.w.ONCEKILER.RecordCount() > 0);
            QCOMPARE(MessageBox::shownCount(), 0);
        }
        // Negating carino hides every order of the account from the load without deleting any
        // rows.
        QVERIFY(m_demo.db->execute(QStringLiteral("UPDATE siparisler SET carino = -carino WHERE "
                                                  "carino = %1")
                                       .arg(account())));
        Window win(m_session);
        QVERIFY(win.showOrders());
        // Restored straight after the load and before the checks, so a failing QCOMPARE, which
        // leaves the test at once, still finds the table put back.
        QVERIFY(m_demo.db->execute(QStringLiteral("UPDATE siparisler SET carino = -carino WHERE "
                                                  "carino = -%1")
                                       .arg(account())));
        QCOMPARE(win.w.ONCEKILER.RecordCount(), 0);
        QCOMPARE(MessageBox::shownCount(), 0);
        // Nothing focused: "Siparişi İncele" and "Siparişleri Göster" open nothing.
        bool opened = false;
        // Any dialog at all sets the flag; returning 0 rejects it.
        setModalHandler([&](QDialog*) {
            opened = true;
            return 0;
        });
        // Both the button's handler and the menu action are tried, since either could open a
        // window without a focused row.
        win.w.earlierOrders()->S1Click();
        win.w.findChild<QAction*>(QStringLiteral("S3"))->trigger();
        QVERIFY(!opened);
    }

    // The focused order opens with its lines, totals and footer; the seller's note is added
    // under the distributor's when it is more than blanks.
    void orderOpensWithItsFooter_data() {
        QTest::addColumn<QString>("sellerNote");
        QTest::addColumn<QString>("shown");
        // A note of only blanks adds nothing; a real note is added with its own spaces kept, below
        // a dashed line and a "Satıcı Notu:" heading.
        QTest::newRow("no note") << QString() << QStringLiteral("Siparişiniz hazırlanmıştır.");
        QTest::newRow("blanks") << QStringLiteral("   ")
                                << QStringLiteral("Siparişiniz hazırlanmıştır.");
        QTest::newRow("a note") << QStringLiteral(" Arandı ")
                                << QStringLiteral(
                                       "Siparişiniz hazırlanmıştır.\n"
                                       "----------------------\nSatıcı Notu:\n"
                                       " Arandı ");
    }
    void orderOpensWithItsFooter() {
        QFETCH(QString, sellerNote);
        QFETCH(QString, shown);
        // Picks the lowest order of the account whose durum is 3; "Hazırlandı" is entry 3 of the
        // state names used in the balances test.
        const int order = number(QStringLiteral("SELECT MIN(siparisno) FROM siparisler WHERE "
                                                "carino = %1 AND durum = 3")
                                     .arg(account()));
        // A null sellerNote is substituted as an empty string, so "no note" stores ''.
        QVERIFY(m_demo.db->execute(
            QStringLiteral("UPDATE siparisler SET satici_notu = '%1', bizim_mesaj = "
                           "'Siparişiniz hazırlanmıştır.' WHERE siparisno = %2")
                .arg(sellerNote)
                .arg(order)));
        Window win(m_session);
        QVERIFY(win.showOrders());
        win.focusOrder(order);
        int lines = -1;
        QString state, note, total;
        // The look callback reads the dialog while it is open, because it is gone once trigger
        // returns.
        whenShown<Tayrinti_siparis>([&](Tayrinti_siparis* d) {
            lines = d->sepet.RecordCount();
            state = text(d, "_sipdurun");
            note = d->findChild<QPlainTextEdit*>(QStringLiteral("_bizim"))->toPlainText();
            total = text(d, "aratoplaml");
        });
        win.w.findChild<QAction*>(QStringLiteral("S1"))->trigger();
        QCOMPARE(lines, number(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari WHERE "
                                              "siparisno = %1")
                                   .arg(order)));
        QCOMPARE(state, QStringLiteral("Hazırlandı"));
        QCOMPARE(note, shown);
        // Only requires some amount, so the order's lines must carry non-zero amounts in the demo
        // data.
        QVERIFY(total != QStringLiteral("0,00"));
    }

    // With the server gone, the tab's load and an order's window each wait once and say so once;
    // the window opens empty.
    void unreachableServerOneMessage() {
        Window win(m_session);
        // A first, successful load fills ONCEKILER, so the failed reload below has rows it can
        // keep.
        QVERIFY(win.showOrders());
        win.focusOrder(
            number(QStringLiteral("SELECT MIN(siparisno) FROM siparisler WHERE carino = %1")
                       .arg(account())));
        // A free port has nothing listening, so every later request fails to connect.
        win.w.bagc().setParam(QStringLiteral("Port"),
                              QString::number(AppServerProcess::freePort()));
        // Leaving the tab and coming back starts a fresh load; the spy is made first so the finish
        // is not missed.
        win.pages->setCurrentIndex(0);
        MessageCounter reported;
        QSignalSpy done(win.w.earlierOrders(), &OncekiSiparisler::loadFinished);
        win.pages->setCurrentWidget(win.pages->findChild<QWidget*>(QStringLiteral("sonceki")));
        QVERIFY(done.wait(30000));
        // True here marks the failed load.
        QVERIFY(done.first().at(0).toBool());
        // Exactly one message for the whole load, with the connection text.
        QCOMPARE(reported.count.load(), 1);
        QCOMPARE(reported.last, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QVERIFY(win.w.ONCEKILER.RecordCount() > 0);  // the rows it held stay

        MessageBox::resetLog();
        // Focuses the first kept row by its IDNO, which the failed reload left in place.
        win.focusOrder(
            win.w.ONCEKILER.cell(0, win.w.ONCEKILER.FieldIndex(QStringLiteral("IDNO"))).toInt());
        int lines = -1;
        whenShown<Tayrinti_siparis>([&](Tayrinti_siparis* d) { lines = d->sepet.RecordCount(); });
        const MessageCounter messages;
        win.w.earlierOrders()->S1Click();
        // The order window still opens but with an empty basket, and again with one message.
        QCOMPARE(lines, 0);
        QCOMPARE(messages.count.load(), 1);
        QCOMPARE(messages.last, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
    }

    // "Excel Kaydet" writes the order's lines.
    void orderExportsToExcel() {
        Window win(m_session);
        QVERIFY(win.showOrders());
        win.focusOrder(
            number(QStringLiteral("SELECT MIN(siparisno) FROM siparisler WHERE carino = %1")
                       .arg(account())));
        // The directory and the file in it are removed when dir goes out of scope at the end of
        // the test.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("siparis"));
        whenShown<Tayrinti_siparis>([&](Tayrinti_siparis* d) {
            // Set inside the callback, before the click, so the save dialog opened by Button2 gets
            // this path.
            setNextSaveFileName(path);
            d->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        });
        win.w.earlierOrders()->S1Click();
        // The export adds the ".xls" extension to the chosen name.
        QVERIFY(QFileInfo(path + QStringLiteral(".xls")).size() > 0);
    }

    // "Tüm Siparişler" asks for every item, "Siparişleri Göster" for the focused one; the columns
    // follow the customer type.
    void movements_data() {
        // ELDEKI shows only for types 1 and 2; DURUM is hidden only for type 3.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("onHand");
        QTest::addColumn<bool>("state");
        QTest::newRow("salesperson 1") << 1 << true << true;
        QTest::newRow("salesperson 2") << 2 << true << true;
        QTest::newRow("dealer 3") << 3 << false << false;
        QTest::newRow("dealer 4") << 4 << false << true;
    }
    void movements() {
        QFETCH(int, type);
        QFETCH(bool, onHand);
        QFETCH(bool, state);
        Window win(m_session);
        // Set before the action, so the movements window is built for this customer type.
        win.w.sbilgi().setMusteriTipi(type);
        int stokno = -1, rows = -1;
        bool eldeki = false, durum = false;
        QStringList outOfSight;
        whenShown<Ttumsiparisler>([&](Ttumsiparisler* t) {
            // 0 here means no single item was chosen, that is, every item.
            stokno = t->stokno;
            rows = t->bakiyesepet.RecordCount();
            TcxGridView* v = t->grid()->view();
            eldeki = v->column(v->objectName() + QStringLiteral("ELDEKI"))->visible();
            durum = v->column(v->objectName() + QStringLiteral("DURUM"))->visible();
            // As large as a 1366x768 screen makes it: the amounts and what is still to come in
            // sight without a sideways scroll.
            t->resize(1266, 618);
            t->show();
            // If the window is never exposed the callback records why and stops, and the check at
            // the end fails with that text.
            if (!QTest::qWaitForWindowExposed(t)) {
                outOfSight << QStringLiteral("(the window never showed)");
                return;
            }
            // A short wait lets the grid lay out its columns before their positions are read.
            QTest::qWait(50);
            for (const char* field : {"NETTUTAR", "TESLIMEDILEN", "KALAN"}) {
                // indexOf gives -1 for a column that is not in the grid; that counts as out of
                // sight. Otherwise a column at 1100 that is 200 wide, in a viewport 1250 wide,
                // ends at 1300 and is listed.
                const int section = int(
                    v->gridColumns().indexOf(v->column(v->objectName() + QLatin1String(field))));
                if (section < 0 || v->columnViewportPosition(section) + v->columnWidth(section) >
                                       v->viewport()->width())
                    outOfSight << QLatin1String(field);
            }
        });
        win.w.findChild<QAction*>(QStringLiteral("T1"))->trigger();
        // "Tüm Siparişler" asks for all items, and so gets every line of every order of the
        // account.
        QCOMPARE(stokno, 0);
        QCOMPARE(rows, number(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari l JOIN "
                                             "siparisler o ON o.siparisno = l.siparisno WHERE "
                                             "o.carino = %1")
                                  .arg(account())));
        QCOMPARE(eldeki, onHand);
        QCOMPARE(durum, state);
        QVERIFY2(outOfSight.isEmpty(), qPrintable(outOfSight.join(u' ')));
    }

    // The embedded balances: the open lines, and the footer of the focused line's order, fetched
    // again when the focus moves to a line of another order.
    void balancesFooterFollowsTheFocus() {
        Window win(m_session);
        // Switching to this tab is what creates the embedded balances window.
        win.pages->setCurrentWidget(
            win.pages->findChild<QWidget*>(QStringLiteral("sTabbakiyeler")));
        Tbakiyesiparisler* b = win.w.balancesWindow();
        QVERIFY(b);
        QVERIFY(settled(b));
        // The button is hidden when the window sits inside the tab.
        QVERIFY(!b->findChild<QWidget*>(QStringLiteral("Button1"))->isVisibleTo(b));
        // An open line is one whose quantity, less what was delivered and what was closed, is
        // still above 0.
        const int open = number(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari l JOIN "
                                               "siparisler o ON o.siparisno = l.siparisno WHERE "
                                               "o.carino = %1 AND l.miktar - l.teslim_edilen - "
                                               "l.kapatilan > 0")
                                    .arg(account()));
        QCOMPARE(b->bakiyesepet.RecordCount(), open);
        const int idno = b->bakiyesepet.FieldIndex(QStringLiteral("IDNO"));
        auto stateOf = [&](int order) {
            return m_demo.db
                ->value(
                    QStringLiteral("SELECT durum FROM siparisler WHERE siparisno = %1").arg(order))
                .toInt();
        };
        // Indexed by the durum value, 0 to 5.
        static const QStringList names = {"Alındı",     "Onaylandı",        "Görüldü",
                                          "Hazırlandı", "Eksik Hazırlandı", "Sevk Edildi"};
        int seen = 0;
        int previous = -1;
        // Only consecutive rows of the same order are skipped, so each of the two focus moves
        // lands on a line of an order other than the one just checked. The test needs the open
        // lines of at least two orders.
        for (int row = 0; row < b->bakiyesepet.RecordCount() && seen < 2; ++row) {
            const int order = b->bakiyesepet.cell(row, idno).toInt();
            if (order == previous)
                continue;
            b->grid()->view()->setFocusedRow(row);
            QVERIFY(settled(b));
            QCOMPARE(text(b, "_sipdurun"), names.at(stateOf(order)));
            previous = order;
            ++seen;
        }
        QCOMPARE(seen, 2);
        // Leaving the tab destroys the window.
        win.pages->setCurrentIndex(0);
        QTRY_VERIFY(!win.w.balancesWindow());
    }

    // "Bakiyeyi Sil" answered "Hayır" sends nothing; "Evet" closes the balance. "Bakiye
    // Değiştir" sends the whole number chosen, and says so.
    void balanceChanges() {
        Window win(m_session);
        win.pages->setCurrentWidget(
            win.pages->findChild<QWidget*>(QStringLiteral("sTabbakiyeler")));
        Tbakiyesiparisler* b = win.w.balancesWindow();
        // More than one open line is needed, since one is closed before the change is tried.
        QVERIFY(b && settled(b) && b->bakiyesepet.RecordCount() > 1);
        // SIRANO of a row is the id of its siparis_satirlari line; later steps find lines by it
        // rather than by row index, which changes when a line is removed.
        auto lineOf = [&](int row) {
            return b->bakiyesepet.cell(row, b->bakiyesepet.FieldIndex(QStringLiteral("SIRANO")))
                .toInt();
        };
        auto openOf = [&](int line) {
            return m_demo.db
                ->value(QStringLiteral("SELECT miktar - teslim_edilen - kapatilan FROM "
                                       "siparis_satirlari WHERE id = %1")
                            .arg(line))
                .toDouble();
        };
        const int records = number(QStringLiteral("SELECT COUNT(*) FROM bakiye_degisiklikleri"));
        b->grid()->view()->setFocusedRow(0);
        const int first = lineOf(0);
        // The queued "Hayır" answers the confirmation, whose default button must be No.
        MessageBox::setNextAnswer(kSonucHayir);
        b->findChild<QAction*>(QStringLiteral("B1"))->trigger();
        QCOMPARE(MessageBox::lastMessage()->defaultButton, MessageButton::No);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM bakiye_degisiklikleri")), records);
        QVERIFY(openOf(first) > 0);

        const int rows = b->bakiyesepet.RecordCount();
        // "Evet" closes the line: its open quantity drops to 0 and the row leaves the grid.
        MessageBox::setNextAnswer(kSonucEvet);
        b->B1Click();
        QVERIFY(settled(b));
        QCOMPARE(openOf(first), 0.0);
        QCOMPARE(b->bakiyesepet.RecordCount(), rows - 1);

        // A line that still has at least 2 to deliver gets a new balance of 2; it stays focused.
        int row = int(b->bakiyesepet.RecordCount()) - 1;
        const int miktar = b->bakiyesepet.FieldIndex(QStringLiteral("MIKTAR"));
        const int teslim = b->bakiyesepet.FieldIndex(QStringLiteral("TESLIMEDILEN"));
        while (b->bakiyesepet.cell(row, miktar).toDouble() -
                   b->bakiyesepet.cell(row, teslim).toDouble() <
               2)
            --row;
        QVERIFY(row > 0);
        const int line = lineOf(row);
        b->grid()->view()->setFocusedRow(row);
        const double before = openOf(line);
        // "Evet" is queued again as the answer to the next message box.
        MessageBox::setNextAnswer(kSonucEvet);
        QString oldBalance;
        std::pair<int, int> limits;
        bool onHandShown = true;
        // Only the Tbakiyedegistir dialog is read and accepted with 2; any other dialog is
        // rejected.
        setModalHandler([&](QDialog* dialog) {
            auto* d = qobject_cast<Tbakiyedegistir*>(dialog);
            if (!d)
                return int(QDialog::Rejected);
            oldBalance = text(d, "eskibakiye");
            onHandShown = d->findChild<QLabel*>(QStringLiteral("elimizde"))->isVisibleTo(d);
            limits = {d->adet()->minimum(), d->adet()->maximum()};
            d->adet()->setValue(2);
            return int(QDialog::Accepted);
        });
        b->B2Click();
        QVERIFY(settled(b));
        // The old balance is shown with up to 15 significant digits in the Turkish locale, so 5
        // shows as "5" and 2.5 as "2,5".
        QCOMPARE(oldBalance, QLocale().toString(before, 'g', 15));
        QCOMPARE(limits, (std::pair{1, 1000}));
        QVERIFY(!onHandShown);  // a dealer has no quantity on hand to read
        QCOMPARE(openOf(line), 2.0);
        // The grid is refilled, yet the focus is still on the same line, found by its SIRANO.
        QCOMPARE(lineOf(b->grid()->view()->focusedRow()), line);
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Bakiye Değiştirildi !"));
        // Two records in all: one for the close and one for the change.
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM bakiye_degisiklikleri")), records + 2);
    }

    // The price preview as it is typed is the unit price the server will give the line: the new
    // first rate, the line's later rates kept. An entry that does not read is refused with its
    // reason, and so is a rate outside 0-100; nothing is previewed from it.
    void pricePreview_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<double>("laterRate");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("withVat");
        // Worked rows at 20 % VAT: 100 at 10 % gives 90,00 net and 108,00 with VAT. 11,50 at 7,5 %
        // and then the kept 5 % gives 11.5 × 0.925 × 0.95 = 10.1056, shown as 10,11, and 12,13
        // with VAT. "11.50" reads as 11,50, but "12.345" is refused because the dot could be
        // either a decimal mark or grouping.
        QTest::newRow("10 %") << "100"
                              << "10" << 0.0 << "90,00"
                              << "108,00";
        QTest::newRow("0 %") << "100"
                             << "0" << 0.0 << "100,00"
                             << "120,00";
        QTest::newRow("the line's second rate kept") << "11,50"
                                                     << "7,5" << 5.0 << "10,11"
                                                     << "12,13";
        QTest::newRow("dots as decimal marks") << "11.50"
                                               << "7.5" << 5.0 << "10,11"
                                               << "12,13";
        QTest::newRow("formatted") << "1.234,50 TL"
                                   << "0" << 0.0 << "1.234,50"
                                   << "1.481,40";
        QTest::newRow("below 0") << "100"
                                 << "-5" << 0.0 << ""
                                 << "";
        QTest::newRow("above 100") << "100"
                                   << "150" << 0.0 << ""
                                   << "";
        QTest::newRow("dot or grouping") << "12.345"
                                         << "10" << 0.0 << ""
                                         << "";
        QTest::newRow("not a number") << "abc"
                                      << "10" << 0.0 << ""
                                      << "";
    }
    void pricePreview() {
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(double, laterRate);
        QFETCH(QString, net);
        QFETCH(QString, withVat);
        Tfiyatdegistir d(nullptr);
        // The later rates are the line's second and third; only the second varies here.
        d.setLine(3, 20, {laterRate, 0, 0});
        // Zeroed before typing, so the price is previewed with no rate left over from an earlier
        // entry.
        d.iskonto()->setValue(0);
        // The price is typed before the rate, key by key, so the as-you-type preview runs just as
        // it does for a user.
        for (const auto& [box, typed] : {std::pair{d.fiyat(), price}, {d.iskonto(), discount}}) {
            box->clear();
            QTest::keyClicks(box, typed);
        }
        QCOMPARE(text(&d, "LBLNET"), net);
        QCOMPARE(text(&d, "LABELKDV"), withVat);
        // A refused entry keeps the dialog open, its reason in sight.
        d.show();
        d.accept();
        QCOMPARE(d.isVisible(), net.isEmpty());
        auto* problem = d.findChild<QLabel*>(QStringLiteral("numberProblem"));
        QCOMPARE(problem->isVisible(), net.isEmpty());
        // The discount box never takes the "TL" suffix that a price may carry.
        QCOMPARE(d.iskonto()->text().endsWith(QLatin1String("TL")), false);
    }

    // The repricing entry and the first price's column are a type-2 salesperson's; "Durum" is
    // not a type-3 dealer's.
    void balanceColumnsByCustomerType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("reprice");
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("onHand");
        // Only type 2 gets the repricing action and ILKFIYAT; DURUM is hidden only for type 3;
        // ELDEKI shows only for types 1 and 2.
        QTest::newRow("1") << 1 << false << true << true;
        QTest::newRow("2") << 2 << true << true << true;
        QTest::newRow("3") << 3 << false << false << false;
        QTest::newRow("4") << 4 << false << true << false;
    }
    void balanceColumnsByCustomerType() {
        QFETCH(int, type);
        QFETCH(bool, reprice);
        QFETCH(bool, state);
        QFETCH(bool, onHand);
        Tbakiyesiparisler b(nullptr);
        // Built with no parent or session; the columns depend on the type given here alone.
        b.adaptToCustomerType(type, false);
        TcxGridView* v = b.grid()->view();
        auto shown = [&](const char* field) {
            return v->column(v->objectName() + QLatin1String(field))->visible();
        };
        QCOMPARE(b.findChild<QAction*>(QStringLiteral("F1"))->isVisible(), reprice);
        QCOMPARE(shown("ILKFIYAT"), reprice);
        QCOMPARE(shown("DURUM"), state);
        QCOMPARE(shown("ELDEKI"), onHand);
        // ALINANSIPARIS is hidden for every customer type.
        QVERIFY(!shown("ALINANSIPARIS"));
    }
};

// Makes the test program's main, which runs every private slot of TestSiparisler in order; the
// .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSiparisler)
#include "tst_siparisler.moc"
