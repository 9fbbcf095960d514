#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QtTest>

#include "app/mainwindow.h"
#include "common/application.h"
#include "common/beklesin.h"
#include "common/desktop.h"
#include "common/grid.h"
#include "common/gridgroups.h"
#include "common/mesajgoster.h"
#include "sales/raporform.h"
#include "sales/seccari.h"
#include "sales/tarihsec.h"
#include "server/proxim.h"
#include "support/appserverprocess.h"
#include "support/connectionmessages.h"
#include "support/databasecheck.h"
#include "support/demosession.h"
#include "support/waiting.h"

using namespace zerda;

// The salespeople's reports against the reference server: the PDF reports of the customer
// selection's menu, the date dialog, and the reports window.
class TestRaporlar : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    std::unique_ptr<DatabaseCheck> m_db;
    QHash<QString, TSonucBilgisi> m_sessions;
    QStringList m_errors;

    std::unique_ptr<Connection> connectionOf(const QString& user) {
        auto c = std::make_unique<Connection>();
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        signIn(*c, m_sessions.value(user));
        return c;
    }

    // The customer selection of a salesperson's session, listing its accounts, the account
    // focused.
    struct Selection {
        std::unique_ptr<Connection> connection;
        TSonucBilgisi session;
        Tseccari window;
        bool focus(int carino) {
            if (!stepAndWait(&window, &Tseccari::rowsLoaded,
                             [this] { window.CariSepetListele(2); }))
                return false;
            const int field = window.CARILER.FieldIndex(QStringLiteral("CARINO"));
            for (int row = 0; row < window.CARILER.RecordCount(); ++row)
                if (window.CARILER.cell(row, field).toInt() == carino) {
                    window.findChild<TcxGridView*>(QStringLiteral("cxGrid1DBTableView1"))
                        ->setFocusedRow(row);
                    return true;
                }
            return false;
        }
    };
    std::unique_ptr<Selection> selection(const QString& user, int sessionAccount) {
        auto s = std::make_unique<Selection>();
        s->connection = connectionOf(user);
        s->session.Kopyala(m_sessions.value(user));
        s->session.setCARINO(sessionAccount);
        s->window.bagc = s->connection.get();
        s->window.sbilgi = &s->session;
        return s;
    }

    static QString pdfText(const QString& path) {
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        reader.waitForFinished(30000);
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    static void oldFileAt(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski");
    }

    // The date dialogs of the menu entry are answered "Seç" after a look at them.
    struct DialogsSeen {
        int dialogs = 0;
        bool secondShown = false;
        QDate first;
    };
    static void chooseDates(DialogsSeen& seen) {
        setModalHandler([&seen](QDialog* d) {
            auto* dates = qobject_cast<Ttarihsec*>(d);
            if (!dates)
                return 0;
            ++seen.dialogs;
            seen.secondShown =
                dates->findChild<QDateEdit*>(QStringLiteral("DateTimePicker2"))->isVisibleTo(dates);
            seen.first = dates->tarih1();
            dates->Button1Click();
            return dates->result();
        });
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);  // the documents folder is the test's own
        setErrorReporter([this](const QString& m) { m_errors << m; });
        m_server = std::make_unique<AppServerProcess>(300);
        QVERIFY(m_server->ready());
        for (const char* user : {"TEMSILCI", "SATICI"})
            QCOMPARE(m_server->command({QStringLiteral("bind-workstation"),
                                        QStringLiteral("WS-%1").arg(QLatin1String(user)),
                                        QLatin1String(user)}),
                     0);
        QVERIFY(m_server->start());
        for (const char* user : {"TEMSILCI", "SATICI"}) {
            Connection c;
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
            c.setCredentials(QLatin1String(user), kDemoPassword);
            c.Open();
            m_sessions.insert(QLatin1String(user),
                              *TServerMethods1Client(c).BuyukGetir(
                                  QStringLiteral("WS-%1").arg(QLatin1String(user))));
        }
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
    }

    void cleanup() {
        setModalHandler({});
        setUrlOpener({});
        MessageBox::clearNextAnswer();
    }

    void cleanupTestCase() { m_db.reset(); }

    // "Tarih Seç": both dates today's, "Tarih 1:" beside both, and one date only for the
    // reports of one date; "Seç" accepts.
    void dateDialog() {
        Ttarihsec dates;
        QCOMPARE(dates.windowTitle(), QStringLiteral("Tarih Seç"));
        QCOMPARE(dates.tarih1(), QDate::currentDate());
        QCOMPARE(dates.tarih2(), QDate::currentDate());
        for (const char* label : {"Label1", "Label2"})
            QCOMPARE(dates.findChild<QLabel*>(QLatin1String(label))->text(),
                     QStringLiteral("Tarih 1:"));
        QCOMPARE(dates.findChild<QPushButton*>(QStringLiteral("Button1"))->text(),
                 QStringLiteral("Seç"));
        dates.singleDate();
        QVERIFY(
            !dates.findChild<QDateEdit*>(QStringLiteral("DateTimePicker2"))->isVisibleTo(&dates));
        QVERIFY(!dates.findChild<QLabel*>(QStringLiteral("Label2"))->isVisibleTo(&dates));
        dates.Button1Click();
        QCOMPARE(dates.result(), int(QDialog::Accepted));
    }

    // A date typed in full is the date typed, whichever separator and however many digits.
    void typedDates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("two-digit sections") << "01.01.2026" << QDate(2026, 1, 1);
        QTest::newRow("a full day first") << "30.11.2026" << QDate(2026, 11, 30);
        QTest::newRow("one-digit sections") << "5.3.2025" << QDate(2025, 3, 5);
        QTest::newRow("slashes") << "07/08/2026" << QDate(2026, 8, 7);
        QTest::newRow("no separators") << "24122026" << QDate(2026, 12, 24);
    }
    void typedDates() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        Ttarihsec dates;
        dates.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dates));
        auto* picker = dates.findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"));
        QTRY_VERIFY(picker->hasFocus());
        QTest::keyClicks(picker, typed);
        QCOMPARE(dates.tarih1(), date);
    }

    // The focused account's summary is saved as "rapor<6 + account>.pdf", replacing the earlier
    // file, and opened; asked again for an account the salesperson may not see, it leaves no
    // file, opens nothing and says nothing. A closed date dialog asks for nothing.
    void accountSummaryReplacedOrGone() {
        auto s = selection(QStringLiteral("TEMSILCI"), 2);
        QVERIFY(s->focus(2));
        const QString path = Tseccari::reportPath(6, 2);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("rapor8.pdf"));
        oldFileAt(path);
        DialogsSeen seen;
        chooseDates(seen);
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        QVERIFY(stepAndWait(&s->window, &Tseccari::reportSaved, [&] { s->window.C1Click(); }));
        QCOMPARE(seen.dialogs, 1);
        QVERIFY(!seen.secondShown);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(pdfText(path).contains(QStringLiteral("CARİ HESAP ÖZETİ")));
        // Where it was saved is said, whether a viewer showed it or not; its folder opens.
        auto* notice = s->window.findChild<QMessageBox*>(QStringLiteral("savedNotice"));
        QVERIFY(notice && notice->isVisible() && !notice->isModal());
        QVERIFY(notice->text().contains(QDir::toNativeSeparators(path)));
        opened.clear();
        for (QAbstractButton* button : notice->buttons())
            if (button->text() == QStringLiteral("Klasörü Aç"))
                button->click();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absolutePath())});
        QVERIFY(notice->isVisible());
        notice->close();

        // The same file name, rapor8.pdf, asked for again as report 7 of account 1, which is
        // another salesperson's: refused, and the earlier file is gone.
        MessageBox::resetLog();
        MessageCounter messages;
        opened.clear();
        QCOMPARE(Tseccari::reportPath(7, 1), path);
        QVERIFY(stepAndWait(&s->window, &Tseccari::reportSaved, [&] {
            s->window.RaporAl(7, 1, QDate::currentDate(), QDate::currentDate(), QString());
        }));
        QVERIFY(!QFile::exists(path));
        QVERIFY(opened.isEmpty());
        QCOMPARE(MessageBox::shownCount() + messages.count, 0);

        setModalHandler([](QDialog*) { return int(QDialog::Rejected); });
        QFile::remove(path);
        s->window.C1Click();
        QVERIFY(!QFile::exists(path));
    }

    // The purchases and sales table is about the row the menu was opened on: its account, in the
    // file's name and the header, and its salesperson; not the session's account.
    void purchasesAndSalesOfTheRowUnderTheMenu() {
        auto s = selection(QStringLiteral("SATICI"), 1);
        QVERIFY(s->focus(3));
        DialogsSeen seen;
        chooseDates(seen);
        setUrlOpener([](const QUrl&) { return true; });
        const QString path = Tseccari::reportPath(7, 3);
        QFile::remove(path);
        QFile::remove(Tseccari::reportPath(7, 1));
        QVERIFY(stepAndWait(&s->window, &Tseccari::reportSaved,
                            [&] { s->window.CariAlSatTablosuSatcl1Click(); }));
        QVERIFY(seen.secondShown);
        const QString text = pdfText(path);
        QVERIFY(text.contains(QStringLiteral("CARİ ALIŞ SATIŞ TABLOSU")));
        auto value = [&](const char* sql) { return m_db->value(QLatin1String(sql)).toString(); };
        QVERIFY(text.contains(value("SELECT carikod FROM cariler WHERE carino = 3")));
        QVERIFY(!text.contains(value("SELECT carikod FROM cariler WHERE carino = 1")));
        QVERIFY2(text.contains(QStringLiteral("Satıcı: ") +
                               value("SELECT s.adi FROM cariler c JOIN saticilar s ON "
                                     "s.saticino = c.saticino WHERE c.carino = 3")),
                 qPrintable(text.left(400)));
        QVERIFY(!QFile::exists(Tseccari::reportPath(7, 1)));
    }

    // The receivables of all accounts: "rapor6.pdf" whatever is focused; a type-2 session sends
    // ".", a type-1 session its user's name (seen here through a type-2 connection, which takes
    // the name it is sent).
    void bulkReceivablesSendDotOrTheUsersName_data() {
        QTest::addColumn<int>("customerType");
        QTest::addColumn<QString>("shown");
        QTest::newRow("type 2") << 2 << "Satıcı: Tüm satıcılar";
        QTest::newRow("type 1") << 1 << "Satıcı: TEMSILCI";
    }
    void bulkReceivablesSendDotOrTheUsersName() {
        QFETCH(int, customerType);
        QFETCH(QString, shown);
        auto s = selection(QStringLiteral("SATICI"), 1);
        s->session.setMusteriTipi(customerType);
        s->session.setADI(QStringLiteral("TEMSILCI"));
        DialogsSeen seen;
        chooseDates(seen);
        setUrlOpener([](const QUrl&) { return true; });
        const QString path = Tseccari::reportPath(6, 0);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("rapor6.pdf"));
        QFile::remove(path);
        QVERIFY(stepAndWait(&s->window, &Tseccari::reportSaved,
                            [&] { s->window.CariTopluAlacakVadeleri1Click(); }));
        QVERIFY(!seen.secondShown);
        const QString text = pdfText(path);
        QVERIFY2(text.contains(shown), qPrintable(text.left(300)));
    }

    // "Göster" on the orders: the salesperson's groups, closed, each with its total and count,
    // the same totals over all rows, only the type-1 salesperson's own accounts; on the items:
    // the four sums and the first row focused. Without a connection the rows stay, and nothing
    // is said; an error of the server's is said.
    void reportsWindow() {
        auto connection = connectionOf(QStringLiteral("TEMSILCI"));
        TSonucBilgisi session;
        session.Kopyala(m_sessions.value(QStringLiteral("TEMSILCI")));
        Traporform w;
        w.bagc = connection->CloneConnection();
        w.sbilgi = &session;
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("raporsayfalari"));
        QCOMPARE(pages->tabText(0), QStringLiteral("Alınan Siparişler"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Satılan Stoklar"));
        w.findChild<QDateEdit*>(QStringLiteral("tarih1"))
            ->setDate(QDate::currentDate().addDays(-400));
        QSignalSpy done(&w, &Traporform::loadFinished);
        w.Button1Click();
        QVERIFY(done.wait(20000));
        QVERIFY(done.last().at(0).toBool());

        TcxGridView* view = w.orderGrid()->view();
        GridGroups* groups = view->groups();
        const int salespersonField = w.siparis.FieldIndex(QStringLiteral("SATICIADI"));
        const int accountField = w.siparis.FieldIndex(QStringLiteral("CARINO"));
        const int own = m_db->value(QStringLiteral("SELECT saticino FROM kullanicilar WHERE adi "
                                                   "= 'TEMSILCI'"))
                            .toInt();
        QVERIFY(w.siparis.RecordCount() > 0);
        for (int r = 0; r < w.siparis.RecordCount(); ++r)
            QCOMPARE(m_db->value(QStringLiteral("SELECT saticino FROM cariler WHERE carino = %1")
                                     .arg(w.siparis.cell(r, accountField).toInt()))
                         .toInt(),
                     own);
        QCOMPARE(groups->groupCount(), 1);
        QCOMPARE(groups->groupValue(0), w.siparis.cell(0, salespersonField).toString());
        QVERIFY(!groups->isExpanded(0));
        QCOMPARE(view->model()->rowCount(), 2);
        const int amount =
            view->gridColumns().indexOf(view->column(view->objectName() + QStringLiteral("TUTAR")));
        const int date =
            view->gridColumns().indexOf(view->column(view->objectName() + QStringLiteral("TARIH")));
        QCOMPARE(groups->summaryText(0, date), QString::number(w.siparis.RecordCount()));
        QCOMPARE(groups->summaryText(0, amount),
                 w.orderGrid()->footerText(view->gridColumns().at(amount)));
        // Turkish captions, and the net and the VAT summed as the amount is.
        for (const auto& [field, caption] :
             {std::pair{"NETTUTAR", "Net Tutar"}, {"VERGI", "Vergi"}}) {
            GridColumn* c = view->column(view->objectName() + QLatin1String(field));
            QCOMPARE(c->caption, QString::fromUtf8(caption));
            QVERIFY(!w.orderGrid()->footerText(c).isEmpty());
            QCOMPARE(groups->summaryText(0, int(view->gridColumns().indexOf(c))),
                     w.orderGrid()->footerText(c));
        }
        QVERIFY(!view->isColumnHidden(date) &&
                view->isColumnHidden(view->gridColumns().indexOf(
                    view->column(view->objectName() + QStringLiteral("SATICIADI")))));

        pages->setCurrentIndex(1);
        w.Button1Click();
        QVERIFY(done.wait(20000));
        QVERIFY(w.stok.RecordCount() > 0);
        QCOMPARE(w.stockGrid()->view()->focusedRow(), 0);
        for (const char* field : {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"})
            QVERIFY(!w.stockGrid()
                         ->footerText(w.stockGrid()->view()->column(
                             w.stockGrid()->view()->objectName() + QLatin1String(field)))
                         .isEmpty());

        const int rows = w.stok.RecordCount();
        w.bagc->setParam(QStringLiteral("Port"), QString::number(AppServerProcess::freePort()));
        MessageBox::resetLog();
        MessageCounter messages;
        w.Button1Click();
        QVERIFY(done.wait(30000));
        QVERIFY(!done.last().at(0).toBool());
        QCOMPARE(w.stok.RecordCount(), rows);
        QCOMPARE(MessageBox::shownCount() + messages.count, 0);

        // An error of the server's is said in Turkish, and the rows stay.
        w.bagc->setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        w.bagc->setCredentials(QStringLiteral("TEMSILCI"), QStringLiteral("0000"));
        MessageBox::setNextAnswer(kSonucTamam);
        w.Button1Click();
        QVERIFY(done.wait(30000));
        QVERIFY(!done.last().at(0).toBool());
        QCOMPARE(w.stok.RecordCount(), rows);
        QCOMPARE(MessageBox::shownCount(), 1);
        QVERIFY(MessageBox::lastMessage()->text.startsWith(QStringLiteral("Rapor alınamadı:")));
    }

    // "Raporlar" is offered in salesperson sessions only and opens the reports window.
    void menuEntryForSalespeople() {
        TForm1 main;
        TSonucBilgisi session;
        session.Kopyala(m_sessions.value(QStringLiteral("SATICI")));
        main.sbilgi().Kopyala(session);
        signIn(main.bagc(), session);
        QAction* entry = main.findChild<QAction*>(QStringLiteral("R1"));
        QCOMPARE(entry->text(), QStringLiteral("Raporlar"));
        bool opened = false;
        setModalHandler([&](QDialog* d) {
            auto* w = qobject_cast<Traporform*>(d);
            opened = w && w->bagc && w->sbilgi == &main.sbilgi();
            return 0;
        });
        entry->trigger();
        QVERIFY(opened);
    }
};

QTEST_MAIN(TestRaporlar)
#include "tst_raporlar.moc"
