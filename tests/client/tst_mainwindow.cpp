/*
 * Tests the main window TForm1: its designed pages, widgets and menus, the columns each customer
 * type sees, the exit question, visual styles chosen by name, and the start-up run against a
 * server process that is either reachable or not. initTestCase records exit codes instead of
 * letting the process end, points identity at a fixture so the workstation id is known, registers
 * the program fonts and rejects each modal handled by the modal handler. The start-up tests
 * override the B2B port before building the window and clear it after start-up ends, so later
 * cases do not inherit it. main builds the Application and installs the connection reporters
 * before running the tests.
 */
#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/mainwindow.h"
#include "common/application.h"
#include "common/beklesin.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/mesajgoster.h"
#include "common/ownrowsview.h"
#include "common/resources.h"
#include "common/settings.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/messageboxcloser.h"

using namespace zerda;

namespace {

// Separators are listed as "-" so that their positions are compared too. For example, a menu with
// M1, a separator and N4 gives {"M1", "-", "N4"}.
QStringList actionNames(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

}  // namespace

// m_exits collects each code passed to the process terminator. closingAsksFirst clears it after
// checking it.
class TestMainWindow : public QObject {
    Q_OBJECT
    QList<int> m_exits;

private Q_SLOTS:
    void initTestCase() {
        // Recording the code instead of ending the process keeps a confirmed exit from stopping
        // the test run.
        setProcessTerminator([this](int code) { m_exits << code; });
        IdentitySources s = defaultIdentitySources();
        s.root =
            QStringLiteral(ZERDA_FIXTURES "/identity/serial-with-blanks");  // workstation WS-7A12
        setIdentitySources(s);
        registerProgramFonts();
        // The opening adverts are declined as they are offered.
        setModalHandler([](QDialog*) { return int(QDialog::Rejected); });
    }

    // Checks the window's titles and the workstation and customer type taken from the identity
    // fixture. It then checks the page names and captions in tab order, the first page being
    // current, and the designed sizes and label font.
    void layoutCarriesTheNamesOfTheWindow() {
        TForm1 w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Zerda Otomotiv B2B Programı"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Zerda Otomotiv B2B"));
        QCOMPARE(w.sbilgi().BILGISAYARID(), QStringLiteral("WS-7A12"));
        QCOMPARE(w.sbilgi().MusteriTipi(), 1);
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
        QVERIFY(pages);
        QStringList names, captions;
        for (int i = 0; i < pages->count(); ++i) {
            names << pages->widget(i)->objectName();
            captions << pages->tabText(i);
        }
        QCOMPARE(names,
                 (QStringList{"sstoklistesi", "ssepet", "sonceki", "sccariekstre", "syeniler",
                              "skampanyali", "sTabSheetduyuru", "sTabbakiyeler", "ss"}));
        QCOMPARE(captions, (QStringList{"Stok Listesi", "Sepet", "Önceki Siparişler", "Cari Ekstre",
                                        "Yeni Stoklar", "Kampanyalı Stoklar", "Duyurular",
                                        "Bakiyeler", "Sanal Pos"}));
        QCOMPARE(pages->currentIndex(), 0);
        // The object name is passed as the failure message, so a missing widget is named in the
        // report.
        for (const char* name :
             {"araedit", "kullanicilbl", "cariadilbl", "saticilbl", "RxGIFAnimator1",
              "RxGIFAnimator2", "kayanyazi", "Image1", "Image2", "GridPanel1", "Panel1", "Panel2",
              "Panel3", "Panel5", "SpeedButton1", "SpeedButton2", "musteritus", "RealTimeMarquee1",
              "sitem"})
            QVERIFY2(w.findChild<QWidget*>(QLatin1String(name)), name);
        for (const char* name :
             {"cxGrid1DBTableView1", "cxGridDBTableView1", "cxGridDBTableView2",
              "cxGridDBTableView4", "cxGridDBTableView5", "cxGridDBTableViewkampanyali"})
            QVERIFY2(w.findChild<TcxGridView*>(QLatin1String(name)), name);
        QVERIFY(w.findChild<TcxGridBandedView*>(QStringLiteral("cxGridduyuruBandedDuyuru")));
        for (const char* name : {"gifstokara", "gifyeniler", "gifkampanyali", "gifduyuru",
                                 "gifekstre", "gifoncekiler"}) {
            auto* busy = w.findChild<TBusyIndicator*>(QLatin1String(name));
            // Every busy indicator starts hidden at 28 by 27 pixels.
            QVERIFY2(busy && busy->isHidden() && busy->size() == QSize(28, 27), name);
        }
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("musteritus"))->isHidden());
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("musteritus"))->text(),
                 QStringLiteral("Başka Cari Seç"));
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("Panel1"))->height(), 100);
        // A maximum height of 0 keeps the second animator collapsed.
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("RxGIFAnimator2"))->maximumHeight(), 0);
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("araedit"))->width(), 340);
        const QFontInfo font(w.findChild<QLabel*>(QStringLiteral("kullanicilbl"))->font());
        QVERIFY(font.bold());
        QCOMPARE(font.pixelSize(), 13);
        // The family is checked only where Tahoma is installed, since elsewhere a substitute font
        // is used.
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            QCOMPARE(font.family(), QStringLiteral("Tahoma"));
    }

    // Compares the general menu and each popup menu item by item, separators included, along with
    // a few captions and the hidden R1 entry.
    void menusAndTheirItems() {
        TForm1 w;
        auto* button = w.findChild<QToolButton*>(QStringLiteral("Button3"));
        QCOMPARE(button->menu()->objectName(), QStringLiteral("Genelmenu"));
        QCOMPARE(actionNames(button->menu()),
                 (QStringList{"M1", "-", "N4", "-", "WebSitesi1", "-", "R1", "-", "G1"}));
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("R1"))->isVisible());
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("G1"))->text(), QStringLiteral("Çıkış"));
        // The site by its host, the whole address as the entry's tip.
        QCOMPARE(
            w.findChild<QAction*>(QStringLiteral("WebSitesi1"))->text(),
            QStringLiteral("Web Sitesi (%1)").arg(QUrl(Settings::text(Setting::SiteUrl)).host()));
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("WebSitesi1"))->toolTip(),
                 Settings::text(Setting::SiteUrl));
        QCOMPARE(actionNames(w.findChild<QMenu*>(QStringLiteral("popstok"))),
                 (QStringList{"S2", "-", "B1", "-", "S3"}));
        QCOMPARE(actionNames(w.findChild<QMenu*>(QStringLiteral("PopupMenu1"))),
                 (QStringList{"Deitir1", "-", "SatrSil1", "-", "HepsiniSil1"}));
        QCOMPARE(actionNames(w.findChild<QMenu*>(QStringLiteral("poponceki"))),
                 (QStringList{"S1", "-", "SipariBakiyeleriniz1", "-", "T1"}));
        QCOMPARE(actionNames(w.findChild<QMenu*>(QStringLiteral("popekstre"))), QStringList{"H1"});
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("S2"))->text(),
                 QStringLiteral("Sepete Ekle"));
    }

    // Types 1 and 2 show the salesperson columns. Type 3 hides the basket state column, type 4
    // withdraws the campaign columns, and type 7 falls under no special case.
    void columnsFollowTheCustomerType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("salespersonColumns");
        QTest::addColumn<bool>("basketState");
        QTest::addColumn<bool>("campaign");
        QTest::newRow("salesperson 1") << 1 << true << true << true;
        QTest::newRow("salesperson 2") << 2 << true << true << true;
        QTest::newRow("dealer 3") << 3 << false << false << true;
        QTest::newRow("dealer 4") << 4 << false << true << false;
        QTest::newRow("other") << 7 << false << true << true;
    }
    void columnsFollowTheCustomerType() {
        QFETCH(int, type);
        QFETCH(bool, salespersonColumns);
        QFETCH(bool, basketState);
        QFETCH(bool, campaign);
        TForm1 w;
        // The lists' columns as they are designed: the salesperson's hidden, the others shown.
        const QList<std::tuple<const char*, const char*, bool>> columns = {
            {"cxGrid1DBTableView1", "cxGrid1DBTableView1KALAN", false},
            {"cxGrid1DBTableView1", "cxGrid1DBTableView1ALINANSIPARIS", false},
            {"cxGridDBTableViewkampanyali", "cxGridDBColumn50", false},
            {"cxGridDBTableView5", "cxGridDBColumn22", false},
            {"cxGridDBTableView1", "cxGridDBTableView1KALAN", false},
            {"cxGridDBTableView1", "cxGridDBTableView1DURUM", true},
            {"cxGrid1DBTableView1", "cxGrid1DBTableView1KAMPFIYAT", true},
            {"cxGridDBTableView5", "cxGridDBTableView5K", true}};
        // A column missing from the design is added here with its designed visibility and an equal
        // userMayShow. This gives adaptToCustomerType every listed column to act on.
        for (const auto& [view, name, shown] : columns)
            if (!w.findChild<GridColumn*>(QLatin1String(name))) {
                GridColumn* c = w.findChild<TcxGridView*>(QLatin1String(view))
                                    ->addColumn(QLatin1String(name), QString(), QString());
                c->setVisible(shown);
                c->userMayShow = shown;
            }
        // The type must be set before adaptToCustomerType, which reads it from sbilgi.
        w.sbilgi().setMusteriTipi(type);
        w.adaptToCustomerType();
        // A column whose visibility differs from what the column chooser offers is reported as its
        // own string, so it fails the comparison whichever state was expected.
        auto shown = [&](const char* name) {
            const GridColumn* c = w.findChild<GridColumn*>(QLatin1String(name));
            if (c->visible() != c->userMayShow)
                return QStringLiteral("offered unlike shown");
            return c->visible() ? QStringLiteral("shown") : QStringLiteral("hidden");
        };
        const QString s = salespersonColumns ? "shown" : "hidden";
        for (const char* name : {"cxGrid1DBTableView1KALAN", "cxGrid1DBTableView1ALINANSIPARIS",
                                 "cxGridDBColumn50", "cxGridDBColumn22", "cxGridDBTableView1KALAN"})
            QCOMPARE(shown(name), s);
        QCOMPARE(shown("cxGridDBTableView1DURUM"), basketState ? "shown" : "hidden");
        // Campaign columns stay as the layout has them, or are withdrawn from view and chooser.
        for (const char* name : {"cxGrid1DBTableView1KAMPFIYAT", "cxGridDBTableView5K"}) {
            const GridColumn* c = w.findChild<GridColumn*>(QLatin1String(name));
            QCOMPARE(c->userMayShow, campaign);
            if (!campaign)
                QVERIFY(!c->visible());
        }
        if (salespersonColumns)
            QCOMPARE(w.findChild<GridColumn*>(QStringLiteral("cxGridDBTableView1KALAN"))->caption,
                     QStringLiteral("Kalan"));
        // Every column shown says in its header what it holds.
        for (const TcxGridView* view : w.findChildren<TcxGridView*>())
            for (const GridColumn* c : view->gridColumns())
                if (c->visible())
                    QVERIFY2(!c->caption.trimmed().isEmpty(), qPrintable(c->objectName()));
    }

    // Answering "No" leaves the window open with no exit recorded. Answering "Yes" to the G1 entry
    // records exit code 0, and the total of two boxes shows G1 asks the same single question.
    void closingAsksFirst() {
        TForm1 w;
        w.show();
        MessageBox::resetLog();
        MessageBox::setNextAnswer(kSonucHayir);
        w.close();
        QVERIFY(w.isVisible());
        QVERIFY(m_exits.isEmpty());
        const auto asked = MessageBox::lastMessage();
        QCOMPARE(asked->text, QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"));
        QCOMPARE(asked->kind, MessageKind::Question);
        QCOMPARE(asked->buttons, (QList<MessageButton>{MessageButton::Yes, MessageButton::No}));
        QCOMPARE(asked->defaultButton, MessageButton::Yes);

        MessageBox::setNextAnswer(kSonucEvet);
        w.findChild<QAction*>(QStringLiteral("G1"))->trigger();  // "Çıkış" asks the same
        QCOMPARE(m_exits, QList<int>{0});
        QCOMPARE(MessageBox::shownCount(), 2);
        // Cleared so later cases start with no recorded exits.
        m_exits.clear();
    }

    // A known style sets a non-empty style sheet. An unknown name is refused with a box that names
    // it, and the sheet already applied stays unchanged.
    void visualStyleByName() {
        QVERIFY(visualStyles().contains(QStringLiteral("Sapphire Kamri")));
        QVERIFY(applyVisualStyle(QStringLiteral("Sapphire Kamri")));
        QVERIFY(!qApp->styleSheet().isEmpty());
        const QString before = qApp->styleSheet();
        // Answers the box that the refused style raises.
        MessageBox::setNextAnswer(kSonucTamam);
        QVERIFY(!applyVisualStyle(QStringLiteral("Yakut")));
        QVERIFY(MessageBox::lastMessage()->text.contains(QStringLiteral("Yakut")));
        QCOMPARE(qApp->styleSheet(), before);
        // Resets the style sheet so later cases run unstyled.
        qApp->setStyleSheet(QString());
    }

    void startUpFillsHeaderAndCounters() {
        AppServerProcess server(300);
        QVERIFY(server.ready());
        // The workstation WS-7A12 is bound to the DEMO user before the server starts, so the
        // identity lookup below finds it.
        QCOMPARE(server.command({QStringLiteral("bind-workstation"), QStringLiteral("WS-7A12"),
                                 QStringLiteral("DEMO")}),
                 0);
        QVERIFY(server.start());
        // TLS is turned off and the port pointed at this server before the window is built.
        Settings::override(Setting::B2BTls, QStringLiteral("0"));
        Settings::override(Setting::B2BPort, QString::number(server.port()));
        TForm1 w;
        {
            Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(server.port()));
            c.setCredentials(QStringLiteral("DEMO"), kDemoPassword);
            c.Open();
            w.sbilgi().Kopyala(*TServerMethods1Client(c).BuyukGetir(QStringLiteral("WS-7A12")));
            signIn(w.bagc(), w.sbilgi());
        }
        // The spy exists before runStartup, so a finish is not missed.
        QSignalSpy finished(&w, &TForm1::startupFinished);
        w.runStartup();
        QVERIFY(finished.wait(20000));
        Settings::override(Setting::B2BPort, QString());

        // Expected values are read straight from the server's database file.
        const DatabaseCheck db(server.databasePath());
        QVERIFY(db.isOpen());
        auto number = [&](const QString& sql) { return db.value(sql).toString(); };
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("kullanicilbl"))->text(),
                 QStringLiteral("DEMO"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("cariadilbl"))->text(),
                 number(QStringLiteral("SELECT cariadi FROM cariler WHERE carino = 1")));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("carikodlbl"))->text(),
                 QStringLiteral("(%1)").arg(
                     number(QStringLiteral("SELECT carikod FROM cariler WHERE carino = 1"))));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("saticilbl"))
                    ->text()
                    .contains(QStringLiteral(" Telefonu: ")));
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
        // A counted tab reads count, "=", caption: for example, 3 basket rows give "3=Sepet". Tab
        // 5 uses the shorter "Kampanyalı", tab 7's count is not checked, and tab 0 keeps its plain
        // caption.
        QCOMPARE(pages->tabText(1),
                 number(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = 1")) +
                     QStringLiteral("=Sepet"));
        QCOMPARE(pages->tabText(4),
                 number(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE yeni = 1")) +
                     QStringLiteral("=Yeni Stoklar"));
        QCOMPARE(pages->tabText(5),
                 number(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE kampanyali = 1")) +
                     QStringLiteral("=Kampanyalı"));
        QCOMPARE(pages->tabText(6), number(QStringLiteral("SELECT COUNT(*) FROM duyurular")) +
                                        QStringLiteral("=Duyurular"));
        QVERIFY(pages->tabText(7).endsWith(QStringLiteral("=Bakiyeler")));
        QCOMPARE(pages->tabText(0), QStringLiteral("Stok Listesi"));

        // "Şifre Değiştirme İsteği" opens the request form modally over the window.
        QString opened;
        // Runs from the event loop once the form is open. It records the form's name with its
        // parent's name and rejects the form, so the trigger below can return.
        QTimer::singleShot(0, &w, [&] {
            auto* form = QApplication::activeModalWidget();
            QVERIFY(form);
            opened = form->objectName() + QLatin1Char(' ') + form->parentWidget()->objectName();
            static_cast<QDialog*>(form)->reject();
        });
        w.findChild<QAction*>(QStringLiteral("N4"))->trigger();
        QCOMPARE(opened, QStringLiteral("kullanicikayit ") + w.objectName());
    }

    // With the port pointing where no server listens, start-up must end within 60 seconds, leave
    // the designed captions without counts and show a single error box.
    void serverDownLeavesTheDesignCaptions() {
        MessageBox::resetLog();
        // Boxes are closed as they open, so the error shown during start-up does not block the
        // wait.
        closeMessageBoxesAsTheyOpen(this);
        Settings::override(Setting::B2BPort, QString::number(AppServerProcess::freePort()));
        TForm1 w;
        QSignalSpy finished(&w, &TForm1::startupFinished);
        w.runStartup();
        // The start-up tries the server once for its few seconds and says so once.
        QVERIFY(finished.wait(60000));
        Settings::override(Setting::B2BPort, QString());
        QCOMPARE(w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"))->tabText(1),
                 QStringLiteral("Sepet"));
        QCOMPARE(MessageBox::shownCount(), 1);
        QCOMPARE(MessageBox::lastMessage()->text,
                 QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Error);
    }
};

// A custom main instead of the test macro, so that the Application is built and the connection
// reporters are installed before any test runs.
int main(int argc, char* argv[]) {
    Application app(argc, argv);
    Application::installReporters(&zerda::setConnectionMessageHandler);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
