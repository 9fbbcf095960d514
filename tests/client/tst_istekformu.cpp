/*
 * Tests the request form window, which shows a page from a local app server in an embedded web
 * view or, when the view can't run, opens the page in the desktop browser and shows a note.
 * initTestCase replaces the URL opener so that desktop opens are only recorded in m_opened. init
 * clears that record and both browser settings before each test. embeddedBrowserBlocker is checked
 * as a function of the environment flags alone. The other tests drive the form, and one submits
 * the page and then reads the server's database to confirm that the request was stored.
 */
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "common/desktop.h"
#include "common/settings.h"
#include "common/webview.h"
#include "session/istekformu.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"

using namespace zerda;

// The embedded browser shares the windows' graphics contexts: set before the application object.
static const bool kSharedContexts = [] {
    // A static initializer runs before main(), where QTEST_MAIN creates the application object, so
    // the attribute is in place in time.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The request form window: the page in the embedded browser, and the desktop's browser with a
// note wherever the embedded one can't run.
class TestIstekFormu : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // Every URL handed to the desktop opener during the current test, in order. The counts checked
    // below rely on init clearing it.
    QList<QUrl> m_opened;

    // The form address on the running server's port. kullanici holds a single space, and id is the
    // workstation identifier that the page later shows and stores.
    QString formAddress() const {
        return QStringLiteral(
                   "http://127.0.0.1:%1/formmailgonder.aspx?carino=0&kullanici= &id=WS-7A12")
            .arg(m_server->port());
    }

    // toPlainText answers through a callback, so this waits on the event loop for up to 10 s. On
    // timeout it returns a fixed text that none of the checks look for, so the calling check
    // fails.
    static QString pageText(QWebEnginePage* page) {
        QString text;
        bool done = false;
        page->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("(sayfanın metni gelmedi)");
        return text;
    }

private Q_SLOTS:
    void initTestCase() {
        // Records the URL and reports success, so the form takes the desktop path as if the
        // browser had opened.
        setUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        m_server = std::make_unique<AppServerProcess>(50);
        QVERIFY(m_server->ready());
        QVERIFY(m_server->start());
    }

    void init() {
        m_opened.clear();
        // Each test starts with empty overrides for both browser settings.
        Settings::override(Setting::EmbeddedBrowser, QString());
        Settings::override(Setting::WebSandbox, QString());
    }

    void whenTheEmbeddedBrowserCanRun_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("namespaces");
        QTest::addColumn<bool>("helper");
        QTest::addColumn<QString>("blocker");
        QTest::newRow("ordinary user") << true << true << false << true << true << "";
        QTest::newRow("switched off") << false << true << false << true << true << "ayarlardan";
        QTest::newRow("not installed") << true << true << false << true << false << "kurulu değil";
        // With the sandbox on, root blocks the view. With the sandbox off, the same root row has
        // no blocker, and the same holds for the missing-namespaces pair.
        QTest::newRow("root in the sandbox") << true << true << true << true << true << "root";
        QTest::newRow("root without the sandbox") << true << false << true << true << true << "";
        QTest::newRow("no namespaces") << true << true << false << false << true << "izin vermiyor";
        QTest::newRow("no namespaces, no sandbox") << true << false << false << false << true << "";
    }
    void whenTheEmbeddedBrowserCanRun() {
        QFETCH(bool, enabled);
        QFETCH(bool, sandbox);
        QFETCH(bool, root);
        QFETCH(bool, namespaces);
        QFETCH(bool, helper);
        QFETCH(QString, blocker);
        const QString reason =
            embeddedBrowserBlocker(BrowserEnvironment{enabled, sandbox, root, namespaces, helper});
        // An empty blocker means the view can run. Otherwise the reason only has to contain the
        // key phrase, and the full reason is printed on failure.
        if (blocker.isEmpty())
            QCOMPARE(reason, QString());
        else
            QVERIFY2(reason.contains(blocker), qPrintable(reason));
    }

    void blockedOpensTheDesktopBrowserWithANote() {
        // The value 0 switches the embedded view off, so openAddress goes to the desktop opener
        // exactly once.
        Settings::override(Setting::EmbeddedBrowser, QStringLiteral("0"));
        Tformistekyeni form;
        form.setWindowTitle(QStringLiteral("Zerda Otomotiv B2B İstek Formu"));
        form.openAddress(formAddress());
        form.show();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].toDisplayString(), formAddress());
        QVERIFY(!form.sitem()->embedded());
        const auto* note = form.sitem()->findChild<QLabel*>(QStringLiteral("not"));
        QVERIFY(note->isVisible());
        QVERIFY(note->text().contains(QStringLiteral("ayarlardan kapatılmış")));
        QVERIFY(note->text().contains(QStringLiteral("tarayıcısında açıldı")));
        QVERIFY(note->text().endsWith(formAddress()));
        // The tarayicidaac button opens the address again, which adds a second record. Button1
        // then closes the dialog as accepted.
        form.sitem()->findChild<QPushButton*>(QStringLiteral("tarayicidaac"))->click();
        QCOMPARE(m_opened.size(), 2);
        form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void desktopBrowserFailingToo() {
        Settings::override(Setting::EmbeddedBrowser, QStringLiteral("0"));
        // An opener that reports failure makes the note ask the user to type the address. The
        // recording opener is restored right after openAddress so that later tests record again.
        setUrlOpener([](const QUrl&) { return false; });
        Tformistekyeni form;
        form.openAddress(formAddress());
        setUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        QVERIFY(form.sitem()->note().contains(QStringLiteral("adresi tarayıcınıza yazınız")));
        QVERIFY(form.sitem()->note().endsWith(formAddress()));
    }

    // The engine runs here without its sandbox: tests may run as root, where the sandbox refuses.
    void embeddedPageSendsTheRequest() {
        Settings::override(Setting::WebSandbox, QStringLiteral("0"));
        Tformistekyeni form;
        // The spy is attached before openAddress so that the first loadFinished signal cannot be
        // missed.
        QSignalSpy loaded(form.sitem(), &WebPanel::loadFinished);
        form.openAddress(formAddress());
        form.show();
        // A calm line stands in for the page until it has loaded: never a white page.
        QCOMPARE(form.sitem()->loadingText(), QStringLiteral("Sayfa açılıyor…"));
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.last().at(0).toBool(), true);
        QVERIFY(form.sitem()->embedded());
        QVERIFY(m_opened.isEmpty());
        QWebEnginePage* page = form.sitem()->view()->page();
        QVERIFY(pageText(page).contains(QStringLiteral("İş istasyonu: WS-7A12")));

        // Fills the page's two fields and submits its form. The submission is a second load, which
        // the second wait catches.
        page->runJavaScript(
            QStringLiteral("document.getElementById('firma').value = 'Kaya Oto';"
                           "document.getElementById('telefon').value = '0212 555 11 22';"
                           "document.querySelector('form').submit();"));
        QVERIFY(loaded.wait(30000));
        QVERIFY(pageText(page).contains(QStringLiteral("İsteğiniz alındı")));
        // The server's database must now hold an outgoing record for this form, with the address's
        // id and the company typed into the page as its subject.
        const DatabaseCheck db(m_server->databasePath());
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral(
            "SELECT idsi, konu FROM giden_kutusu WHERE yontem = 'formmailgonder.aspx'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("WS-7A12"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Kaya Oto"));
    }

    void engineFailingWhileOpenFallsBack() {
        Settings::override(Setting::WebSandbox, QStringLiteral("0"));
        Tformistekyeni form;
        QSignalSpy loaded(form.sitem(), &WebPanel::loadFinished);
        QSignalSpy fellBack(form.sitem(), &WebPanel::fellBack);
        form.openAddress(formAddress());
        form.show();
        QVERIFY(loaded.wait(30000));
        form.sitem()->view()->setUrl(QUrl(QStringLiteral("chrome://kill")));
        QVERIFY(fellBack.wait(30000));
        QVERIFY(!form.sitem()->embedded());
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(form.sitem()->note().contains(QStringLiteral("beklenmedik biçimde kapandı")));
    }
};

QTEST_MAIN(TestIstekFormu)
#include "tst_istekformu.moc"
