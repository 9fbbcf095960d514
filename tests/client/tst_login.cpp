/*
 * Tests the login dialog (Tgirisform), its settings file and secret store, the installer download
 * window (Tdosyaindir) and how the main window adapts to the signed-in user. Recorders replace
 * process exit, URL opening and program starting, and an in-memory map replaces the secret store.
 * Ending the program or launching an installer is therefore only recorded in m_exits, m_opened and
 * m_started. One plain-HTTP AppServerProcess serves most cases: pointAt sends every server URL
 * setting to a port, and cases that switch to TLS or another port set it back before finishing.
 * init deletes the settings file and rebinds WS-7A12 to DEMO, so cases that change either leave
 * nothing behind. Message boxes are answered in advance and read back from MessageBox's log.
 */
#include <sys/stat.h>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/mainwindow.h"
#include "appserver/database.h"
#include "appserver/demodata.h"
#include "appserver/passwords.h"
#include "appserver/signing.h"
#include "common/application.h"
#include "common/beklesin.h"
#include "common/desktop.h"
#include "common/mesajgoster.h"
#include "common/settings.h"
#include "sales/seccari.h"
#include "session/ayarlar.h"
#include "session/dosyaindir.h"
#include "session/girisformu.h"
#include "session/identity.h"
#include "session/secretstore.h"
#include "support/appserverprocess.h"
#include "support/certificates.h"
#include "support/connectionmessages.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;

namespace {

// Answers every request with 200 and an empty body: an IP-lookup service that says nothing.
class EmptyAnswers : public QTcpServer {
public:
    // Listens on localhost on a port the system picks; serverPort() tells the tests which one.
    // Each time a client sends data, the socket drains it, writes a 200 reply with Content-Length
    // 0 and closes. The request is never parsed.
    EmptyAnswers() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
            }
        });
    }
};

// A shown login dialog on a connection to the configured server and a session record of its own.
struct LoginFixture {
    // The session and connection are declared before the dialog, so they are constructed first and
    // destroyed last, and the dialog's pointers to them stay valid for its whole life.
    TSonucBilgisi session;
    Connection bagc;
    Tgirisform dialog;
    LoginFixture() {
        // The port is taken from the B2BPort setting, so whatever pointAt or a case's override
        // chose decides which server the dialog reaches.
        bagc.setParam(QStringLiteral("Port"), Settings::text(Setting::B2BPort));
        dialog.bagc = &bagc;
        dialog.sbilgi = &session;
        dialog.show();
    }
};

// The desktop's secret store as the tests see it: a map, which can be made unreachable.
class SecretsInMemory : public SecretStore {
public:
    // Keys as the code under test writes them, for example kullanici/DEMO for the user DEMO.
    QHash<QString, QString> secrets;
    // When false, read finds nothing and write reports failure without changing the map, as an
    // unreachable desktop store would.
    bool reachable = true;

    std::optional<QString> read(const QString& key) override {
        if (!reachable || !secrets.contains(key))
            return std::nullopt;
        return secrets.value(key);
    }
    // An empty secret deletes the key, so saving an empty password is how a remembered one gets
    // forgotten.
    bool write(const QString& key, const QString& secret) override {
        if (!reachable)
            return false;
        if (secret.isEmpty())
            secrets.remove(key);
        else
            secrets.insert(key, secret);
        return true;
    }
};

}  // namespace

class TestLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // Recorders filled by the replacements installed in initTestCase: exit codes, opened URLs and
    // started programs with their arguments. init clears them.
    SecretsInMemory m_secrets;
    QTemporaryDir m_keys;
    QList<int> m_exits;
    QList<QUrl> m_opened;
    QList<std::pair<QString, QStringList>> m_started;

    // The statement that gives a user a password, stored as the server stores it.
    static QString storedPassword(const QString& user, const QString& password) {
        // Puts the server's own hash of the password into sifre_ozeti for the named user, so a
        // case can give the user any password.
        return QStringLiteral("UPDATE kullanicilar SET sifre_ozeti = '%1' WHERE adi = '%2'")
            .arg(appserver::hashPassword(password), user);
    }

    // Opens the server's database file for this one statement; a failure reports the statement
    // text.
    void sql(const QString& statement) {
        const DatabaseCheck db(m_server->databasePath());
        QVERIFY2(db.execute(statement), qPrintable(statement));
    }

    // One attempt with the typed entries; returns the message shown last.
    std::optional<ShownMessage> attempt(Tgirisform& dialog, const QString& name,
                                        const QString& password) {
        // Types both entries and answers the next message box in advance with OK, so a warning
        // cannot block. It then presses Giriş and waits up to 20 s for attemptFinished. On a
        // timeout it gives nullopt. Otherwise it drops the prepared answer so it cannot leak into
        // a later message, and returns the last message shown, if any.
        dialog.findChild<QLineEdit*>(QStringLiteral("adi"))->setText(name);
        dialog.findChild<QLineEdit*>(QStringLiteral("sifre"))->setText(password);
        MessageBox::resetLog();
        MessageBox::setNextAnswer(kSonucTamam);
        QSignalSpy finished(&dialog, &Tgirisform::attemptFinished);
        dialog.Button1Click();
        if (!finished.wait(20000))
            return std::nullopt;
        MessageBox::clearNextAnswer();
        return MessageBox::lastMessage();
    }

private Q_SLOTS:
    void initTestCase() {
        // Moves QStandardPaths to its test locations before anything resolves a path, so the
        // user's real files are not touched.
        QStandardPaths::setTestModeEnabled(true);
        setSecretStore(&m_secrets);
        // Records the exit code instead of ending the test process, so cases can check that and
        // how the program would have ended.
        setProcessTerminator([this](int code) { m_exits << code; });
        setUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        setProgramStarter([this](const QString& program, const QStringList& arguments) {
            m_started.append({program, arguments});
            return true;
        });
        // Reads the machine identity from a fixture directory, so the dialog's idsi is the same on
        // every machine.
        IdentitySources s = defaultIdentitySources();
        s.root = QStringLiteral(ZERDA_FIXTURES "/identity/serial-with-blanks");  // WS-7A12
        setIdentitySources(s);
        m_server = std::make_unique<AppServerProcess>(200);
        QVERIFY(m_server->ready());
        QVERIFY(m_server->start());
        // Plain HTTP to the main server is the default every case starts from; TLS cases set it
        // again and restore it.
        pointAt(m_server->port(), QString());  // some cases below go over TLS
    }

    // Removing the settings file makes each case start with nothing remembered. The rebinding
    // undoes cases that bind DEMO to another id or bind another user.
    void init() {
        QFile::remove(settingsFilePath());
        m_exits.clear();
        m_opened.clear();
        m_started.clear();
        QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QStringLiteral("WS-7A12"),
                                    QStringLiteral("DEMO")}),
                 0);
    }

    // The file holds the name and the tick, never the password: that is in the secret store while
    // it is to be remembered, and forgotten there when it is not.
    void settingsFile() {
        // Key under which DEMO's password sits in the secret store.
        const QString demo = QStringLiteral("kullanici/DEMO");
        LoginSettings read;
        // init removed the file, so reading reports false.
        QVERIFY(!AyarOku(settingsFilePath(), read));
        AyarKaydet(settingsFilePath(), {QStringLiteral("DEMO"), QStringLiteral("ŞİFRE1"), true});
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The exact file text: a section with the name and the tick as 1 and no password line.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("[kullanici]\nisim=DEMO\nhatırla=1\n"));
        file.close();
        QCOMPARE(m_secrets.secrets.value(demo), QStringLiteral("ŞİFRE1"));
        QVERIFY(AyarOku(settingsFilePath(), read));
        QCOMPARE(read.isim, QStringLiteral("DEMO"));
        QCOMPARE(read.sifre, QStringLiteral("ŞİFRE1"));
        QVERIFY(read.hatirla);
        // Saving with the tick off deletes DEMO's secret from the store.
        AyarKaydet(settingsFilePath(), {QStringLiteral("DEMO"), QStringLiteral("ŞİFRE1"), false});
        QVERIFY(!m_secrets.secrets.contains(demo));
        QVERIFY(AyarOku(settingsFilePath(), read));
        QVERIFY(!read.hatirla);
        QVERIFY(read.sifre.isEmpty());
        // One file has no tick at all and one has a tick value that is not a number; both must
        // read as remembered, with no password because the store holds none.
        for (const QByteArray& text : {QByteArray("[kullanici]\nisim=X\n"),
                                       QByteArray("[kullanici]\nhat\xC4\xB1rla=evet\n")}) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
            file.close();
            QVERIFY(AyarOku(settingsFilePath(), read));
            QVERIFY(read.hatirla);  // missing or unreadable: true
            QVERIFY(read.sifre.isEmpty());
        }
        // A store that can't be reached keeps nothing, and the file still holds no password.
        m_secrets.reachable = false;
        AyarKaydet(settingsFilePath(), {QStringLiteral("DEMO"), QStringLiteral("ŞİFRE1"), true});
        QVERIFY(AyarOku(settingsFilePath(), read));
        m_secrets.reachable = true;
        // The store was unreachable at save time, so nothing was stored and nothing can be read
        // back.
        QVERIFY(read.sifre.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("sifre"));
        file.close();
    }

    // A password an older program left in the file is taken out of it at the next start: into
    // the store when it is to be remembered, nowhere when it is not.
    void aPasswordLeftInTheFileIsMoved_data() {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }
    // An old-format file with sifre=1234 is read once. Only when the tick is set does the password
    // come back and land in the store. Without the tick, value() of an absent key is empty, which
    // equals the empty read.sifre. Either way the file is rewritten without the password.
    void aPasswordLeftInTheFileIsMoved() {
        QFETCH(bool, remember);
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[kullanici]\nisim=DEMO\nsifre=1234\nhatırla=%1\n")
                       .arg(remember ? 1 : 0)
                       .toUtf8());
        file.close();
        LoginSettings read;
        QVERIFY(AyarOku(settingsFilePath(), read));
        QCOMPARE(read.sifre, remember ? QStringLiteral("1234") : QString());
        QCOMPARE(m_secrets.secrets.value(QStringLiteral("kullanici/DEMO")), read.sifre);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("1234"));
    }

    // The file is readable by its owner only, also when an older one was readable by everybody
    // and whatever the process's file-creation mask.
    void settingsFileIsPrivate() {
        // Permission bits are masked to the owner and other bits, so the execute bits play no part
        // in the comparison.
        constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        // A zero mask would let a new file be readable by everybody, so owner-only can come only
        // from the code setting the permissions itself. The old mask is restored before the final
        // check.
        const mode_t mask = umask(0);
        AyarKaydet(settingsFilePath(), {QStringLiteral("DEMO"), QStringLiteral("1234"), true});
        QCOMPARE(QFile::permissions(settingsFilePath()) & (ownerOnly | others), ownerOnly);
        // Opens the file to group and others as an older file would have been; the next save must
        // close it again.
        QVERIFY(QFile::setPermissions(settingsFilePath(),
                                      ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        AyarKaydet(settingsFilePath(), {QStringLiteral("DEMO"), QStringLiteral("1234"), true});
        umask(mask);
        QCOMPARE(QFile::permissions(settingsFilePath()) & (ownerOnly | others), ownerOnly);
    }

    // Three dialogs are constructed in turn. Without a file the tick defaults to on and the name
    // is empty, with the workstation id from the identity fixture. A remembered save fills both
    // fields. A save with the tick off leaves the box unticked and the name empty.
    void dialogReadsTheRememberedEntries() {
        {
            Tgirisform fresh;
            QVERIFY(fresh.findChild<QCheckBox*>(QStringLiteral("benihatirla"))->isChecked());
            QVERIFY(fresh.findChild<QLineEdit*>(QStringLiteral("adi"))->text().isEmpty());
            QCOMPARE(fresh.idsi, QStringLiteral("WS-7A12"));
        }
        AyarKaydet(settingsFilePath(), {QStringLiteral("DEMO"), QStringLiteral("1234"), true});
        {
            Tgirisform remembered;
            QCOMPARE(remembered.findChild<QLineEdit*>(QStringLiteral("adi"))->text(),
                     QStringLiteral("DEMO"));
            QCOMPARE(remembered.findChild<QLineEdit*>(QStringLiteral("sifre"))->text(),
                     QStringLiteral("1234"));
        }
        AyarKaydet(settingsFilePath(), {QStringLiteral("DEMO"), QStringLiteral("1234"), false});
        Tgirisform forgotten;
        QVERIFY(!forgotten.findChild<QCheckBox*>(QStringLiteral("benihatirla"))->isChecked());
        QVERIFY(forgotten.findChild<QLineEdit*>(QStringLiteral("adi"))->text().isEmpty());
    }

    // Pressing Return warns when the field it is in is empty. With a name, Return moves focus to
    // the password field, and Return there warns about the empty password. That makes two warnings
    // in all.
    void enterWithAnEmptyFieldWarns() {
        Tgirisform dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The login stands in the middle of the screen.
        const QPoint middle = dialog.screen()->availableGeometry().center();
        // Two pixels of tolerance absorb rounding when the dialog is centred on the screen.
        QVERIFY((dialog.frameGeometry().center() - middle).manhattanLength() <= 2);
        MessageBox::resetLog();
        MessageBox::setNextAnswer(kSonucTamam);
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("adi")), Qt::Key_Return);
        QCOMPARE(MessageBox::lastMessage()->text,
                 QStringLiteral("Lütfen kullanıcı adını giriniz !"));
        // Typed letters in upper case as the platform's edit boxes make them: "i" is "I".
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("adi")),
                         QStringLiteral("satici"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("adi"))->text(),
                 QStringLiteral("SATICI"));
        // A pasted password keeps its lower-case letters, unlike typed ones, so a password with
        // lower case can only arrive by pasting.
        QApplication::clipboard()->setText(QStringLiteral("şifre i"));
        dialog.findChild<QLineEdit*>(QStringLiteral("sifre"))->paste();
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("sifre"))->text(),
                 QStringLiteral("şifre i"));
        dialog.findChild<QLineEdit*>(QStringLiteral("sifre"))->clear();
        dialog.findChild<QLineEdit*>(QStringLiteral("adi"))->setText(QStringLiteral("DEMO"));
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("adi")), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(),
                 dialog.findChild<QLineEdit*>(QStringLiteral("sifre")));
        MessageBox::setNextAnswer(kSonucTamam);
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("sifre")), Qt::Key_Return);
        QCOMPARE(MessageBox::lastMessage()->text,
                 QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
        QCOMPARE(MessageBox::shownCount(), 2);
    }

    void failures_data() {
        QTest::addColumn<QString>("setup");  // an SQL statement or a command, "" for none
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password")
            << ""
            << "9999"
            << "Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !";
        QTest::newRow("inactive user") << "UPDATE kullanicilar SET aktif = 0 WHERE adi = 'DEMO'"
                                       << "1234"
                                       << "Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !";
        // The server holds a password with small letters, which the entry fields never produce.
        QTest::newRow("lower-case answer")
            << storedPassword(QStringLiteral("DEMO"), QStringLiteral("abcd")) << "ABCD"
            << "Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !";
        // No update starts before the password is proven.
        QTest::newRow("wrong password, another version expected")
            << "UPDATE kullanicilar SET surum = 4 WHERE adi = 'DEMO'"
            << "9999"
            << "Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !";
    }
    // The setup runs before the dialog is built. The DEMO row is restored (active, version 3, the
    // demo password) right after the attempt and before any check, because a failing QCOMPARE
    // returns at once and would otherwise leave the database changed for later cases.
    void failures() {
        QFETCH(QString, setup);
        QFETCH(QString, password);
        QFETCH(QString, message);
        if (!setup.isEmpty())
            sql(setup);
        LoginFixture f;
        Tgirisform& dialog = f.dialog;
        const auto shown = attempt(dialog, QStringLiteral("DEMO"), password);
        sql(QStringLiteral("UPDATE kullanicilar SET aktif = 1, surum = 3 WHERE adi = 'DEMO'"));
        sql(storedPassword(QStringLiteral("DEMO"), kDemoPassword));
        QVERIFY(shown.has_value());
        QCOMPARE(shown->text, message);
        QCOMPARE(shown->kind, MessageKind::Warning);
        // After a refusal the dialog stays open, with Giriş enabled and its caption restored.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->isEnabled());
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->text(),
                 QStringLiteral("Giriş!"));
        // An inactive user whose entries matched had them remembered.
        QCOMPARE(QFile::exists(settingsFilePath()),
                 QTest::currentDataTag() == QByteArray("inactive user"));
        // No refusal may end the program.
        QVERIFY(m_exits.isEmpty());
    }

    void dealerLogsIn() {
        LoginFixture f;
        Tgirisform& dialog = f.dialog;
        attempt(dialog, QStringLiteral("DEMO"), QStringLiteral("1234"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.session.ADI(), QStringLiteral("DEMO"));
        QCOMPARE(f.session.CARINO(), 1);
        QCOMPARE(f.session.Disip(), QStringLiteral("127.0.0.1"));
        QCOMPARE(f.session.BILGISAYARID(), QStringLiteral("WS-7A12"));
        LoginSettings saved;
        QVERIFY(AyarOku(settingsFilePath(), saved));
        QCOMPARE(saved.isim, QStringLiteral("DEMO"));
    }

    // Once DEMO is bound to the id BASKA, a login from WS-7A12 opens the request form. After that
    // form, the program ends with code 0 and opens the mail-form page in the desktop's browser.
    // The page gets carino 0, a blank user and this workstation's id.
    void unknownWorkstationOpensTheRequestForm() {
        QCOMPARE(m_server->command({QStringLiteral("bind-workstation"), QStringLiteral("BASKA"),
                                    QStringLiteral("DEMO")}),
                 0);
        // The page opens in the desktop's browser here; the embedded one has tests of its own.
        Settings::override(Setting::EmbeddedBrowser, QStringLiteral("0"));
        LoginFixture f;
        Tgirisform& dialog = f.dialog;
        // The request form is modal: close it as soon as it is open.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (auto* form = QApplication::activeModalWidget();
                form && form->objectName() == QLatin1String("formistekyeni"))
                static_cast<QDialog*>(form)->accept();
        });
        // Polls every 50 ms, because the modal form opens only after the login answer arrives.
        closer.start(50);
        dialog.findChild<QLineEdit*>(QStringLiteral("adi"))->setText(QStringLiteral("DEMO"));
        dialog.findChild<QLineEdit*>(QStringLiteral("sifre"))->setText(QStringLiteral("1234"));
        dialog.Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_exits.isEmpty(), 20000);
        // The override is reset before the checks, since a failing check returns at once.
        Settings::override(Setting::EmbeddedBrowser, QString());
        QCOMPARE(m_exits, QList<int>{0});
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].toDisplayString(),
                 QStringLiteral(
                     "http://127.0.0.1:%1/formmailgonder.aspx?carino=0&kullanici= &id=WS-7A12")
                     .arg(m_server->port()));
    }

    // Points the program at the server of the port: over TLS trusting the certificate file, or
    // over plain HTTP when there is none.
    void pointAt(int port, const QString& certificate) {
        const QString base =
            QStringLiteral("%1://127.0.0.1:%2")
                .arg(certificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
                .arg(port);
        Settings::override(Setting::B2BTls,
                           certificate.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
        Settings::override(Setting::CaFile, certificate);
        Settings::override(Setting::B2BPort, QString::number(port));
        Settings::override(Setting::IpLookupBase, base);
        Settings::override(Setting::UpdateBase, base);
        Settings::override(Setting::WebBase, base + QLatin1Char('/'));
    }

    // Serves the bytes as the installer, signed with the key file unless it is empty.
    void serveInstaller(const QByteArray& bytes, const QString& key) {
        // The bytes go to a file named setup in the keys directory, which the server's
        // set-installer command loads. With a key it also signs a manifest for version 4.
        QFile file(m_keys.filePath(QStringLiteral("setup")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QStringList arguments{QStringLiteral("set-installer"), file.fileName()};
        if (!key.isEmpty())
            arguments << QStringLiteral("--sign") << key << QStringLiteral("--version")
                      << QStringLiteral("4");
        QCOMPARE(m_server->command(arguments), 0);
    }

    // Runs the download window until the program ends; the download must have failed with its
    // error shown, nothing saved and nothing started. Returns the error's text.
    QString failedDownload() {
        // Removes a file left by an earlier case, so the existence check below sees only what this
        // run saved.
        QFile::remove(Tdosyaindir::installerPath());
        MessageBox::resetLog();
        MessageBox::setNextAnswer(kSonucTamam);
        {
            // The window is shown from the event loop and destroyed when the block ends, before
            // the saved file is checked. qWaitFor keeps events running until an exit has been
            // recorded.
            Tdosyaindir window(nullptr, 4);
            QTimer::singleShot(0, &window, [&] { window.show(); });
            if (!QTest::qWaitFor([&] { return !m_exits.isEmpty(); }, 20000))
                return QStringLiteral("the program did not end");
        }
        // Problems come back as text instead of failing here, so the caller's QVERIFY2 prints what
        // went wrong.
        if (QFile::exists(Tdosyaindir::installerPath()) || !m_started.isEmpty())
            return QStringLiteral("an installer was saved or started");
        const QString text =
            MessageBox::lastMessage() ? MessageBox::lastMessage()->text : QString();
        // Anything not starting with the error prefix counts as no error shown.
        return text.startsWith(QStringLiteral("Hata Oluştu !\r\nHata: "))
                   ? text
                   : QStringLiteral("no error shown");
    }

    // Runs the server executable's keygen command to make a key pair at the path. It returns the
    // trimmed public key read from path.pub, or an empty string when that file was not produced.
    QString makeKey(const QString& name) {
        const QString path = m_keys.filePath(name);
        QProcess keygen;
        keygen.start(AppServerProcess::executable(), {QStringLiteral("keygen"), path});
        keygen.waitForFinished();
        QFile pub(path + QStringLiteral(".pub"));
        return pub.open(QIODevice::ReadOnly) ? QString::fromLatin1(pub.readAll().trimmed())
                                             : QString();
    }

    // The whole way, from the login to the installer started: over plain HTTP, and over TLS with a
    // second server process on the same database.
    void otherVersionDownloadsAndStartsTheInstaller_data() {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("over TLS") << true;
    }
    // The update public key is DEMO's, the installer is signed with it, and the server expects
    // version 4 for DEMO, so a correct login leads to a download. For TLS a second server process
    // on the same database serves the whole way. Afterwards the program must have started the
    // saved installer with /silent, and the file must be owner-executable.
    void otherVersionDownloadsAndStartsTheInstaller() {
        QFETCH(bool, tls);
        Settings::override(Setting::UpdatePublicKey, makeKey(QStringLiteral("dagitici")));
        serveInstaller(appserver::demoInstaller(), m_keys.filePath(QStringLiteral("dagitici")));
        QCOMPARE(m_server->command(
                     {QStringLiteral("set-version"), QStringLiteral("DEMO"), QStringLiteral("4")}),
                 0);
        QTemporaryDir dir;
        // Port 0 lets the system choose; the process is started only in the TLS row.
        AppServerProcess secure(m_server->databasePath(), 0);
        if (tls) {
            QVERIFY(makeCertificate(dir, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
            QVERIFY(secure.start(0, tlsOptions(dir, QStringLiteral("server"))));
            pointAt(secure.port(), dir.filePath(QStringLiteral("server.pem")));
        }
        LoginFixture f;
        Tgirisform& dialog = f.dialog;
        QTimer closer;  // the download window never closes by itself: the program ends
        // Rejects the download window only after an exit was recorded, that is, once the program
        // has already ended after starting the installer.
        connect(&closer, &QTimer::timeout, [this] {
            if (auto* w = QApplication::activeModalWidget();
                w && w->objectName() == QLatin1String("dosyaindir") && !m_exits.isEmpty())
                static_cast<QDialog*>(w)->reject();
        });
        closer.start(50);
        dialog.findChild<QLineEdit*>(QStringLiteral("adi"))->setText(QStringLiteral("DEMO"));
        dialog.findChild<QLineEdit*>(QStringLiteral("sifre"))->setText(QStringLiteral("1234"));
        dialog.Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_exits.isEmpty(), 20000);
        // Points back at the main server and sets DEMO's version back to 3 before checking, so a
        // failing check cannot leave later cases aimed at the TLS server.
        if (tls)
            pointAt(m_server->port(), QString());
        QCOMPARE(m_server->command(
                     {QStringLiteral("set-version"), QStringLiteral("DEMO"), QStringLiteral("3")}),
                 0);
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_started[0].first, Tdosyaindir::installerPath());
        QCOMPARE(m_started[0].second, QStringList{QStringLiteral("/silent")});
        QFile installer(Tdosyaindir::installerPath());
        QVERIFY(installer.open(QIODevice::ReadOnly));
        QVERIFY(installer.readAll().startsWith("#!/bin/sh"));
        QVERIFY(installer.permissions() & QFileDevice::ExeOwner);
    }

    // An installer that is not the distributor's, is larger than allowed, or whose signed
    // manifest is for an older version, has expired, or names another file or other bytes, is a
    // failed download: the error is shown, nothing is saved, nothing is started.
    void installersThatDoNotCheckOutAreRefused_data() {
        QTest::addColumn<QString>("signedWith");
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("validDays");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("otherBytes");
        QTest::addColumn<QString>("reason");
        // Each row varies one thing from a valid installer: the signing key, the size, the signed
        // version, the manifest's validity, its file name or its bytes. reason is a fragment the
        // shown error must contain.
        const QString setup = QStringLiteral("ZerdaB2BSetup.exe");
        QTest::newRow("no signature") << "" << 0 << 4 << 30 << setup << false << "alınamadı";
        QTest::newRow("another key")
            << "baskasi" << 0 << 4 << 30 << setup << false << "imzası doğrulanamadı";
        QTest::newRow("larger than allowed")
            << "dagitici" << 2 << 4 << 30 << setup << false << "çok büyük (en çok 1 MB)";
        QTest::newRow("an older version signed")
            << "dagitici" << 0 << 3 << 30 << setup << false << "sürümünden (3) yeni değil";
        QTest::newRow("an expired manifest")
            << "dagitici" << 0 << 4 << -1 << setup << false << "süresi dolmuş";
        QTest::newRow("a manifest for another file")
            << "dagitici" << 0 << 4 << 30 << "Baska.exe" << false << "başka bir dosya için";
        QTest::newRow("other bytes than the manifest's")
            << "dagitici" << 0 << 4 << 30 << setup << true << "bildirgesindekiyle aynı değil";
    }
    void installersThatDoNotCheckOutAreRefused() {
        QFETCH(QString, signedWith);
        QFETCH(int, megabytes);
        QFETCH(int, version);
        QFETCH(int, validDays);
        QFETCH(QString, file);
        QFETCH(bool, otherBytes);
        QFETCH(QString, reason);
        // Both key pairs are made for every row, but only dagitici's public key is trusted.
        Settings::override(Setting::UpdatePublicKey, makeKey(QStringLiteral("dagitici")));
        makeKey(QStringLiteral("baskasi"));
        Settings::override(Setting::MaxInstallerMb, QStringLiteral("1"));
        // With a 1 MB limit, megabytes << 20 gives 2 << 20 = 2097152 bytes of '#' for the
        // too-large row; the other rows use the demo installer.
        const QByteArray bytes =
            megabytes == 0 ? appserver::demoInstaller() : QByteArray(megabytes << 20, '#');
        {
            // Stores the installer directly in the server's database. The block closes the
            // database before the download starts.
            appserver::Database db(m_server->databasePath());
            if (signedWith.isEmpty()) {
                appserver::storeInstaller(db, bytes);
            } else {
                // The manifest names the file, hashes the bytes (plus "!" when otherBytes is set,
                // so they no longer match) and carries the version. It expires validDays from now,
                // so -1 makes it already expired.
                const QByteArray manifest = appserver::installerManifest(
                    file, otherBytes ? bytes + "!" : bytes, version,
                    QDateTime::currentDateTimeUtc().addDays(validDays));
                appserver::storeInstaller(
                    db, bytes, manifest,
                    appserver::signDetached(manifest, m_keys.filePath(signedWith)));
            }
        }
        const QString shown = failedDownload();
        // The size limit is reset before the check, which would return at once on failure.
        Settings::override(Setting::MaxInstallerMb, QString());
        QVERIFY2(shown.contains(reason), qPrintable(shown));
    }

    // An update base ending in /yok makes the server answer 404, which must be a failed download
    // that names the status. The base is restored before the checks.
    void downloadErrorStatusIsAFailure() {
        Settings::override(Setting::UpdateBase,
                           QStringLiteral("http://127.0.0.1:%1/yok").arg(m_server->port()));
        const QString shown = failedDownload();
        Settings::override(Setting::UpdateBase,
                           QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
        QVERIFY2(shown.contains(QStringLiteral("404")), qPrintable(shown));
        QVERIFY(m_started.isEmpty());
    }

    void progressText() {
        QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
        // Half of 2 MiB downloaded: 1048576 of 2097152 gives 50 percent and 1,00/2,00 Mb, with the
        // Turkish decimal comma. The default locale goes back to C afterwards.
        QCOMPARE(Tdosyaindir::progressText(1024 * 1024, 2 * 1024 * 1024),
                 QStringLiteral("Bilgi: %50,00  İndirilen: 1,00/2,00 Mb"));
        QLocale::setDefault(QLocale::c());
        // The label's version text begins with the 4 given to the constructor.
        Tdosyaindir window(nullptr, 4);
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("sLabel1"))
                    ->text()
                    .endsWith(QStringLiteral("Version: 4-3")));
    }

    // First the IP lookup answers with an empty body, and the login shows the connection error.
    // Then the lookup is restored but the B2B port has nobody listening, which gives a different
    // message while the dialog stays open. Each override is restored before its check.
    void serverDownAndSilentLookUp() {
        EmptyAnswers silent;
        Settings::override(Setting::IpLookupBase,
                           QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        LoginFixture f;
        Tgirisform& dialog = f.dialog;
        auto shown = attempt(dialog, QStringLiteral("DEMO"), QStringLiteral("1234"));
        QCOMPARE(shown->text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"));
        QCOMPARE(shown->kind, MessageKind::Error);
        Settings::override(Setting::IpLookupBase,
                           QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));

        Settings::override(Setting::B2BPort, QString::number(AppServerProcess::freePort()));
        Connection down;
        down.setParam(QStringLiteral("Port"), Settings::text(Setting::B2BPort));
        // Only the dialog's connection pointer is swapped; the fixture's own connection stays as
        // it was.
        dialog.bagc = &down;
        shown = attempt(dialog, QStringLiteral("DEMO"), QStringLiteral("1234"));
        Settings::override(Setting::B2BPort, QString::number(m_server->port()));
        QCOMPARE(shown->text, QStringLiteral("Bağlantı Kurulamadı !"));
        QVERIFY(dialog.isVisible());
    }

    // Over TLS the login goes through when the server's certificate verifies, and stops at once
    // with the certificate's message when it does not.
    void overTlsTheCertificateDecides() {
        QTemporaryDir dir;
        QVERIFY(makeCertificate(dir, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(makeCertificate(dir, QStringLiteral("other"), QStringLiteral("IP:127.0.0.1")));
        // A separate server process, bound like the main one, serves TLS with the certificate
        // named server. The settings point the login and the IP lookup at it.
        AppServerProcess secure(50);
        QVERIFY(secure.ready());
        QCOMPARE(secure.command({QStringLiteral("bind-workstation"), QStringLiteral("WS-7A12"),
                                 QStringLiteral("DEMO")}),
                 0);
        QVERIFY(secure.start(0, tlsOptions(dir, QStringLiteral("server"))));
        Settings::override(Setting::B2BTls, QStringLiteral("1"));
        Settings::override(Setting::B2BPort, QString::number(secure.port()));
        Settings::override(Setting::IpLookupBase,
                           QStringLiteral("https://127.0.0.1:%1").arg(secure.port()));
        // Trusting server.pem must accept the login with no refusal. Trusting other.pem must give
        // exactly one refusal message, starting with the certificate text, and the connection
        // error box.
        for (const auto& [trusted, accepted] :
             {std::pair{QStringLiteral("server"), true}, {QStringLiteral("other"), false}}) {
            Settings::override(Setting::CaFile, dir.filePath(trusted + QStringLiteral(".pem")));
            MessageCounter refusals;
            LoginFixture f;
            const auto shown = attempt(f.dialog, QStringLiteral("DEMO"), QStringLiteral("1234"));
            QCOMPARE(f.dialog.result() == QDialog::Accepted, accepted);
            QCOMPARE(refusals.count.load(), accepted ? 0 : 1);
            if (!accepted) {
                QVERIFY(refusals.last.startsWith(QStringLiteral("Sunucunun sertifikası")));
                QCOMPARE(shown->text,
                         QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"));
            }
        }
        // Puts every setting back to the main plain-HTTP server.
        pointAt(m_server->port(), QString());
    }

    // For each user: whether the salesperson controls appear, and whether the campaign tab is
    // shown.
    void mainWindowAdaptsToTheCustomerType_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("salesperson");
        QTest::addColumn<bool>("campaignTab");
        QTest::newRow("dealer, type 3") << "DEMO" << false << true;
        QTest::newRow("dealer, type 4") << "BAYI4" << false << false;
        QTest::newRow("salesperson, type 2") << "SATICI" << true << true;
    }
    void mainWindowAdaptsToTheCustomerType() {
        QFETCH(QString, user);
        QFETCH(bool, salesperson);
        QFETCH(bool, campaignTab);
        QCOMPARE(m_server->command(
                     {QStringLiteral("bind-workstation"), QStringLiteral("WS-7A12"), user}),
                 0);
        TForm1 w;
        // Drives whatever modal window is open: the login, then (for a salesperson) the choice.
        QTimer driver;
        bool loginStarted = false;
        bool searched = false;
        // Every 50 ms the timer looks at the active modal window. The loginStarted flag makes sure
        // the login is filled and pressed only once while the attempt is under way.
        connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* login = qobject_cast<Tgirisform*>(modal); login && !loginStarted) {
                loginStarted = true;
                login->findChild<QLineEdit*>(QStringLiteral("adi"))->setText(user);
                login->findChild<QLineEdit*>(QStringLiteral("sifre"))
                    ->setText(QStringLiteral("1234"));
                login->Button1Click();
            } else if (auto* choice = qobject_cast<Tseccari*>(modal)) {
                // The accounts come on a worker: one search, then the choice once they are in.
                if (choice->CARILER.Active() && choice->CARILER.RecordCount() > 0)
                    choice->SeciliCariyiAl();
                else if (!searched) {
                    searched = true;
                    choice->CarileriAra();
                }
            }
        });
        driver.start(50);
        // GirisYap runs the modal login and, for a salesperson, the account choice; it must report
        // success and must not end the program.
        QVERIFY(w.GirisYap());
        driver.stop();
        QVERIFY(m_exits.isEmpty());
        QCOMPARE(w.sbilgi().ADI(), user);
        // The musteritus button and the R1 action are shown only to a salesperson; the skampanyali
        // tab follows the data row.
        QCOMPARE(!w.findChild<QPushButton*>(QStringLiteral("musteritus"))->isHidden(), salesperson);
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("R1"))->isVisible(), salesperson);
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("sPageControl1"));
        QCOMPARE(pages->isTabVisible(
                     pages->indexOf(w.findChild<QWidget*>(QStringLiteral("skampanyali")))),
                 campaignTab);
        if (salesperson)
            QVERIFY(w.sbilgi().CARINO() > 0);  // the account chosen
    }

    // Clicking Button2 on the login records exit code 0, the same path by which the program would
    // end.
    void cancelEndsTheProgram() {
        Tgirisform dialog;
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button2")),
                          Qt::LeftButton);
        QCOMPARE(m_exits, QList<int>{0});
    }
};

// Builds the program's own Application object before running the slots, so the tests use it
// instead of a plain QApplication.
int main(int argc, char* argv[]) {
    Application app(argc, argv);
    TestLogin test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_login.moc"
