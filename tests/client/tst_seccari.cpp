/*
 * Drives the account selection window Tseccari against a reference AppServerProcess started once
 * in initTestCase, signed in as SATICI from workstation WS-SATICI. What the window shows is
 * checked against the server's database, read directly through DatabaseCheck. Each test builds a
 * fresh window with opened(), which wires it to the shared connection and session and waits for
 * its counts. Choosing an account writes into the shared m_session, so later tests start from the
 * account an earlier one chose. Process exits and reported errors are collected, so they neither
 * end the run nor go unseen. The last test has the main window TForm1 take a choice over.
 */
#include <QAction>
#include <QCollator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "account/bakiyesiparisler.h"
#include "account/oncekisiparisler.h"
#include "app/accountchoice.h"
#include "app/mainwindow.h"
#include "basket/sepet.h"
#include "common/application.h"
#include "common/beklesin.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/settings.h"
#include "sales/seccari.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "support/appserverprocess.h"
#include "support/connectionmessages.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/waiting.h"

using namespace zerda;

// The customer selection against the reference server, as the salesperson SATICI.
class TestSeccari : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // Shared by every window from opened(); initTestCase opens it only long enough to fetch the
    // session and then closes it.
    std::unique_ptr<Connection> m_connection;
    TSonucBilgisi m_session;
    std::unique_ptr<DatabaseCheck> m_db;
    // Exit codes that reached the replaced process terminator; cancelling clears it before each
    // row.
    QList<int> m_exits;
    QStringList m_errors;

    // Runs the SQL directly on the server's database file and reads the result as an int, the
    // reference figure the window's numbers must match.
    int count(const QString& sql) { return m_db->value(sql).toInt(); }

    std::unique_ptr<Tseccari> opened() {
        auto w = std::make_unique<Tseccari>();
        w->bagc = m_connection.get();
        w->sbilgi = &m_session;
        wireAccountChoice(*w);
        // The spy exists before the calls, so a countsShown emitted while they run is counted too.
        QSignalSpy shown(w.get(), &Tseccari::countsShown);
        w->SepetSayisiYaz();
        w->TusSonuclari();
        w->show();
        // Stops after two countsShown signals, or after 20 s pass without a new one; a timeout
        // does not fail here, so the caller's checks catch counts that never came.
        while (shown.size() < 2 && shown.wait(20000)) {
        }
        return w;
    }

private Q_SLOTS:
    void initTestCase() {
        // Captured so that answering "Evet" in cancelling shows up as a code in m_exits instead of
        // ending the test program.
        setProcessTerminator([this](int code) { m_exits << code; });
        setErrorReporter([this](const QString& m) { m_errors << m; });
        m_server = std::make_unique<AppServerProcess>(300);
        QVERIFY(m_server->ready());
        // The workstation is bound to SATICI by a server command before the server is started; a
        // non-zero exit fails the setup.
        QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QStringLiteral("WS-SATICI"),
                                    QStringLiteral("SATICI")}),
                 0);
        QVERIFY(m_server->start());
        m_connection = std::make_unique<Connection>();
        m_connection->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        m_connection->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        m_connection->setCredentials(QStringLiteral("SATICI"), kDemoPassword);
        m_connection->Open();
        // The session for WS-SATICI is fetched over the opened connection and assigned to
        // m_session, which every window then shares.
        m_session = *TServerMethods1Client(*m_connection).BuyukGetir(QStringLiteral("WS-SATICI"));
        m_connection->Close();
        // Customer type 2 is the type whose salesperson columns and repricing
        // balancesOfTheFocusedAccount expects.
        QCOMPARE(m_session.MusteriTipi(), 2);
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
    }

    // The direct database reader goes here, while the server process stays until the test object
    // is destroyed.
    void cleanupTestCase() { m_db.reset(); }

    void searchText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Worked example: the outer spaces are trimmed and the dotless ı becomes i, while the
        // other letters keep their case. A text of nothing but spaces gives the empty string.
        QTest::newRow("dotless i") << "  KILIÇ ı "
                                   << "KILIÇ i";
        QTest::newRow("empty") << "   "
                               << "";
    }
    void searchText() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(Tseccari::AramaMetniDuzelt(typed), sent);
    }

    void statusButtonsCarryTheCounts() {
        auto w = opened();
        // The basket button counts distinct accounts with basket lines and is blank when there are
        // none; the other two count orders with durum 0 and durum 4.
        const int baskets = count(QStringLiteral("SELECT COUNT(DISTINCT carino) FROM sepet"));
        QCOMPARE(w->findChild<QToolButton*>(QStringLiteral("sepettus"))->text(),
                 baskets >= 1 ? QString::number(baskets) : QString());
        QCOMPARE(w->findChild<QToolButton*>(QStringLiteral("alinditus"))->text(),
                 QString::number(
                     count(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 0"))));
        QCOMPARE(w->findChild<QToolButton*>(QStringLiteral("parcalihazirlandi"))->text(),
                 QString::number(
                     count(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE durum = 4"))));
        // The basket button's tip runs over more than one line.
        QVERIFY(w->findChild<QToolButton*>(QStringLiteral("sepettus"))
                    ->toolTip()
                    .contains(QLatin1Char('\n')));
        // The details box stays hidden until a search leaves exactly one account, as
        // searchShowsDetailsAndChoosing shows.
        QVERIFY(!w->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->isVisible());
    }

    // The list's headers are words, not field names, and each status button has a picture of
    // its own.
    void headersAndButtonsReadable() {
        auto w = opened();
        auto* view = w->findChild<TcxGridView*>(QStringLiteral("cxGrid1DBTableView1"));
        // A caption equal to its field name fails, naming the field.
        for (const GridColumn* c : view->visibleColumns())
            QVERIFY2(c->caption != c->fieldName, qPrintable(c->fieldName));
        QList<QImage> pictures;
        for (const char* name : {"sepettus", "alinditus", "onaylanditus", "goruldutus",
                                 "parcalihazirlandi", "hazirlanditus", "sevktus"}) {
            // Each icon is rendered at 32×32 and compared with those of the earlier buttons; two
            // equal images fail on the later button's name.
            const QImage picture =
                w->findChild<QToolButton*>(QLatin1String(name))->icon().pixmap(32, 32).toImage();
            QVERIFY2(!pictures.contains(picture), name);
            pictures << picture;
        }
    }

    // "Bakiyelerini Göster": the focused account's open balances, with the salesperson's columns
    // and the repricing of type 2; the session stays the salesperson's.
    void balancesOfTheFocusedAccount() {
        auto w = opened();
        QVERIFY(stepAndWait(w.get(), &Tseccari::rowsLoaded, [&] { w->CariSepetListele(2); }));
        QVERIFY(w->CARILER.RecordCount() > 0);
        // Row 0 is focused, and its CARINO is the account the balances must be shown for.
        w->findChild<TcxGridView*>(QStringLiteral("cxGrid1DBTableView1"))->setFocusedRow(0);
        const int account =
            w->CARILER.cell(0, w->CARILER.FieldIndex(QStringLiteral("CARINO"))).toInt();
        const int before = m_session.CARINO();
        int shownFor = -1, rows = -1;
        bool salespersonColumns = false, reprice = false;
        // Called for each modal dialog the action opens. Anything other than the balances window
        // is closed with 0 at once; the balances window is first waited on with settled() and then
        // read before it is closed.
        setModalHandler([&](QDialog* dialog) {
            auto* b = qobject_cast<Tbakiyesiparisler*>(dialog);
            if (!b)
                return 0;
            settled(b);
            shownFor = b->sbilgi->CARINO();
            rows = b->bakiyesepet.RecordCount();
            TcxGridView* v = b->grid()->view();
            salespersonColumns = true;
            for (const char* field : {"ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"})
                salespersonColumns = salespersonColumns &&
                                     v->column(v->objectName() + QLatin1String(field))->visible();
            // A visible F1 action stands for the type 2 repricing.
            reprice = b->findChild<QAction*>(QStringLiteral("F1"))->isVisible();
            return 0;
        });
        // The handler runs while the action is being handled, so every captured value is set
        // before the checks below.
        w->findChild<QAction*>(QStringLiteral("B1"))->trigger();
        setModalHandler({});
        QCOMPARE(shownFor, account);
        // An open line is one whose quantity, minus what was delivered and what was closed, is
        // still above zero.
        QCOMPARE(rows, count(QStringLiteral("SELECT COUNT(*) FROM siparis_satirlari l JOIN "
                                            "siparisler o ON o.siparisno = l.siparisno WHERE "
                                            "o.carino = %1 AND l.miktar - l.teslim_edilen - "
                                            "l.kapatilan > 0")
                                 .arg(account)));
        QVERIFY(salespersonColumns);
        QVERIFY(reprice);
        // Showing balances for another account must not change the session's account.
        QCOMPARE(m_session.CARINO(), before);
    }

    // The whole list comes in Turkish order of the names: "ÖZTÜRK" after "OTO", before "YILMAZ".
    void accountsInTurkishOrder() {
        auto w = opened();
        auto* search = w->findChild<QLineEdit*>(QStringLiteral("NEdit1"));
        // Return with an empty search box loads the whole list.
        QVERIFY(stepAndWait(w.get(), &Tseccari::rowsLoaded,
                            [&] { QTest::keyClick(search, Qt::Key_Return); }));
        QStringList names;
        for (int r = 0; r < w->CARILER.RecordCount(); ++r)
            names
                << w->CARILER.cell(r, w->CARILER.FieldIndex(QStringLiteral("CARIADI"))).toString();
        QVERIFY(names.size() > 5);
        QStringList sorted = names;
        QCollator turkish{QLocale(QLocale::Turkish, QLocale::Turkey)};
        // stable_sort keeps equal names in the order the server sent them, so any difference is a
        // real ordering difference by the Turkish collator.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
            return turkish.compare(a, b) < 0;
        });
        QCOMPARE(names, sorted);
    }

    void searchShowsDetailsAndChoosing() {
        auto w = opened();
        auto* search = w->findChild<QLineEdit*>(QStringLiteral("NEdit1"));
        QTest::keyClicks(search, QStringLiteral("demo t"));
        // The dotless ı is sent as a key event carrying only its text. The box upper-cases what is
        // typed, so "demo t", ı and "c" read "DEMO TIC".
        QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QStringLiteral("ı"),
                            Qt::NoModifier);
        QTest::keyClicks(search, QStringLiteral("c"));
        QCOMPARE(search->text(), QStringLiteral("DEMO TIC"));
        search->clear();
        QTest::keyClicks(search, QStringLiteral("demo tic"));
        QCOMPARE(search->text(), QStringLiteral("DEMO TIC"));
        QVERIFY(stepAndWait(w.get(), &Tseccari::rowsLoaded,
                            [&] { QTest::keyClick(search, Qt::Key_Return); }));
        // The search leaves one account, and only then are its details shown: the code, a district
        // holding a slash, and a balance holding a comma.
        QCOMPARE(w->CARILER.RecordCount(), 1);
        QVERIFY(w->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->isVisible());
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("carikod"))->text(),
                 QStringLiteral("120.01.001"));
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("ilce"))->text().contains(QLatin1Char('/')));
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("bakiye"))->text().contains(QLatin1Char(',')));
        // Choosing accepts the dialog and writes that account into the shared session.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(m_session.CARINO(), 1);
        QCOMPARE(m_session.carikod(), QStringLiteral("120.01.001"));
        QVERIFY(m_session.CariAdi().startsWith(QStringLiteral("DEMO")));
    }

    // On a 1366×768 screen the whole list is in sight: balances and counts whole, no sideways
    // scroll; a long name gives way and keeps its whole text in its tip, and the counts carry
    // their status pictures. A wide screen has room for their captions.
    void wholeListInSight_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("pictures");
        QTest::newRow("1366x768") << 1366 << 768 << true;
        QTest::newRow("1920x1080") << 1920 << 1080 << false;
    }
    void wholeListInSight() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, pictures);
        auto w = opened();
        // The window is inset 50 px on every side of the screen size: 1366×768 gives 1266×668. The
        // short waits let the layout settle before anything is measured.
        w->setGeometry(50, 50, width - 100, height - 100);
        QTest::qWait(50);
        QVERIFY(stepAndWait(w.get(), &Tseccari::rowsLoaded, [&] {
            QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("tumcaritus")),
                              Qt::LeftButton);
        }));
        auto* view = w->findChild<TcxGridView*>(QStringLiteral("cxGrid1DBTableView1"));
        QTest::qWait(50);
        // The whole header fits the viewport, so there is no sideways scroll; a failure prints
        // both widths.
        QVERIFY2(view->horizontalHeader()->length() <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(view->horizontalHeader()->length())
                                .arg(view->viewport()->width())));
        for (const GridColumn* c : view->visibleColumns()) {
            const int section = int(view->gridColumns().indexOf(c));
            // Only wrapping columns may be narrower than their content needs; every other column
            // must be at least as wide.
            if (!c->wrap)
                QVERIFY2(view->columnWidth(section) >= view->neededWidth(section),
                         qPrintable(c->fieldName));
        }
        const int name = int(view->gridColumns().indexOf(
            view->column(QStringLiteral("cxGrid1DBTableView1CARIADI"))));
        qInfo("%dx%d account list: header %d px in a %d px view, name %d px", width, height,
              view->horizontalHeader()->length(), view->viewport()->width(),
              view->columnWidth(name));
        // The name column keeps at least 200 px, and its tip holds the same full text it displays.
        QVERIFY2(view->columnWidth(name) >= 200,
                 qPrintable(QString::number(view->columnWidth(name))));
        QCOMPARE(view->model()->index(0, name).data(Qt::ToolTipRole).toString(),
                 view->model()->index(0, name).data(Qt::DisplayRole).toString());
        // A pictured count's header tip is its caption.
        const int approved = int(view->gridColumns().indexOf(
            view->column(QStringLiteral("cxGrid1DBTableView1ONAYLANDI"))));
        auto header = [&](int role) {
            return view->model()->headerData(approved, Qt::Horizontal, role);
        };
        // On the small screen the ONAYLANDI header shows a picture with its caption in the tip; on
        // the wide screen the caption is the header text and there is no picture.
        QCOMPARE(!header(Qt::DecorationRole).isNull(), pictures);
        QCOMPARE((pictures ? header(Qt::ToolTipRole) : header(Qt::DisplayRole)).toString(),
                 QStringLiteral("Onaylandı"));
    }

    void listsAndAnEmptyResult() {
        auto w = opened();
        auto click = [&](const char* button) {
            return stepAndWait(w.get(), &Tseccari::rowsLoaded, [&] {
                QTest::mouseClick(w->findChild<QToolButton*>(QLatin1String(button)),
                                  Qt::LeftButton);
            });
        };
        QVERIFY(click("tumcaritus"));
        QCOMPARE(int(w->CARILER.RecordCount()),
                 count(QStringLiteral("SELECT COUNT(*) FROM cariler")));
        QVERIFY(click("sepettus"));
        // The basket button lists exactly the accounts that have basket lines.
        QCOMPARE(int(w->CARILER.RecordCount()),
                 count(QStringLiteral("SELECT COUNT(DISTINCT carino) FROM sepet")));
        auto* search = w->findChild<QLineEdit*>(QStringLiteral("NEdit1"));
        // A name matching no account gives an empty list. The details box is hidden, and Button1
        // then has nothing to choose.
        search->setText(QStringLiteral("BÖYLE BİR CARİ YOK"));
        QVERIFY(stepAndWait(w.get(), &Tseccari::rowsLoaded,
                            [&] { QTest::keyClick(search, Qt::Key_Return); }));
        QCOMPARE(w->CARILER.RecordCount(), 0);
        QVERIFY(!w->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->isVisible());
        const int before = m_session.CARINO();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        QVERIFY(w->isVisible());  // nothing to choose: the window stays
        QCOMPARE(m_session.CARINO(), before);
    }

    // "Vazgeç" returns to the dealer already chosen; at the first choice it asks, as "Çıkış"
    // does, and only "Evet" ends the program.
    void cancelling_data() {
        QTest::addColumn<bool>("dealerChosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("returns");
        QTest::addColumn<bool>("ends");
        // Columns in order: dealer already chosen, queued answer, question asked, window returns,
        // program ends.
        QTest::newRow("first choice, leave") << false << kSonucEvet << true << false << true;
        QTest::newRow("first choice, stay") << false << kSonucHayir << true << false << false;
        QTest::newRow("another dealer") << true << 0 << false << true << false;
    }
    void cancelling() {
        QFETCH(bool, dealerChosen);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, returns);
        QFETCH(bool, ends);
        auto w = opened();
        // Says whether a dealer has already been chosen, which decides whether Vazgeç simply
        // returns or asks first.
        w->setCancelReturns(dealerChosen);
        m_exits.clear();
        MessageBox::resetLog();
        if (asked)
            MessageBox::setNextAnswer(answer);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
        QCOMPARE(MessageBox::shownCount(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(MessageBox::lastMessage()->text,
                     QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"));
        // The window goes away only when it returns to the chosen dealer; answering "Hayır" keeps
        // it open.
        QCOMPARE(!w->isVisible(), returns);
        // The terminator gets exactly one exit code 0, and only after "Evet".
        QCOMPARE(m_exits, ends ? QList<int>{0} : QList<int>{});
        // The result is Rejected in every row, whether the window returned, stayed or the program
        // ended.
        QCOMPARE(w->result(), int(QDialog::Rejected));
    }

    // With the server down the list waits once and says so once, the window usable meanwhile.
    void serverDownIsToldOnce() {
        Connection down;
        down.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        // Nothing listens on a free port, so every call is refused.
        down.setParam(QStringLiteral("Port"), QString::number(AppServerProcess::freePort()));
        Tseccari w;
        w.bagc = &down;
        w.sbilgi = &m_session;
        w.show();
        m_errors.clear();
        MessageCounter messages;
        QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("tumcaritus")), Qt::LeftButton);
        QVERIFY(settled(w.findChild<TcxGrid*>(QStringLiteral("cxGrid1"))));
        // Message boxes and reported errors together come to exactly one, and the last box is the
        // one saying the connection could not be made.
        QCOMPARE(messages.count.load() + m_errors.size(), 1);
        QCOMPARE(messages.last, kBaglantiKurulamiyor);
    }

    void mainWindowTakesTheChosenAccountOver() {
        IdentitySources s = defaultIdentitySources();
        s.root = QStringLiteral(ZERDA_FIXTURES "/identity/serial-with-blanks");
        setIdentitySources(s);
        // The main window is pointed at the reference server by overriding B2BPort; the override
        // is cleared once the basket has loaded.
        Settings::override(Setting::B2BPort, QString::number(m_server->port()));
        TForm1 main;
        main.sbilgi().Kopyala(m_session);
        signIn(main.bagc(), m_session);
        main.adaptToCustomerType();
        // The account choice button is visible for this type 2 session.
        QVERIFY(!main.findChild<QPushButton*>(QStringLiteral("musteritus"))->isHidden());
        main.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))->setCurrentIndex(2);
        // Runs inside the modal loop of the selection window that the click below opens. It finds
        // that window as the active modal widget, loads a list and takes its selected account.
        QTimer::singleShot(0, [] {
            auto* choice = qobject_cast<Tseccari*>(QApplication::activeModalWidget());
            QVERIFY(choice);
            QVERIFY(stepAndWait(choice, &Tseccari::rowsLoaded,
                                [choice] { choice->CariSepetListele(1); }));
            choice->SeciliCariyiAl();
        });
        QSignalSpy basketLoaded(&main.basketTab(), &Sepet::loaded);
        QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("musteritus")),
                          Qt::LeftButton);
        // The basket may already have loaded before the wait begins, so a signal the spy has
        // already caught counts as well.
        QVERIFY(!basketLoaded.isEmpty() || basketLoaded.wait(20000));
        Settings::override(Setting::B2BPort, QString());
        auto* pages = main.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
        QCOMPARE(pages->currentIndex(), 0);
        // Tab captions carry a count before "=": the stock list shows 0, and the basket tab shows
        // the chosen account's line count, e.g. "3=Sepet" for 3 lines.
        QCOMPARE(pages->tabText(0), QStringLiteral("0=Stok Listesi"));
        QVERIFY(main.sbilgi().CARINO() > 0);
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("cariadilbl"))->text(),
                 main.sbilgi().CariAdi());
        // The basket of the chosen account, one with lines, is loaded.
        const int lines = count(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = %1")
                                    .arg(main.sbilgi().CARINO()));
        QVERIFY(lines > 0);
        QCOMPARE(pages->tabText(1), QStringLiteral("%1=Sepet").arg(lines));
        // The previous orders are the chosen account's.
        QSignalSpy loaded(main.earlierOrders(), &OncekiSiparisler::loadFinished);
        pages->setCurrentWidget(pages->findChild<QWidget*>(QStringLiteral("sonceki")));
        QVERIFY(loaded.wait(20000));
        // Every earlier order the tab lists belongs to the chosen account, and their number
        // matches the database.
        const int field = main.ONCEKILER.FieldIndex(QStringLiteral("CARINO"));
        QCOMPARE(main.ONCEKILER.RecordCount(),
                 count(QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE carino = %1")
                           .arg(main.sbilgi().CARINO())));
        for (int row = 0; row < main.ONCEKILER.RecordCount(); ++row)
            QCOMPARE(main.ONCEKILER.cell(row, field).toInt(), main.sbilgi().CARINO());
    }
};

int main(int argc, char* argv[]) {
    // The program's own Application object is built in place of QTEST_MAIN's default one before
    // the tests run.
    Application app(argc, argv);
    TestSeccari test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_seccari.moc"
