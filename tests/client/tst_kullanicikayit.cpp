/*
 * Drives the password-change request form (Tkullanicikayit) against a locally started application
 * server, signed in as the dealer DEMO, and reads the server's database directly to see what
 * arrived. initTestCase starts the server, opens the demo session and signs the shared connection
 * in. init clears the captured connection messages, errors and message-box log before each case.
 * Each case opens a fresh form through opened(), which waits until the form has been filled from
 * the server. requests() counts outbox rows to tell whether a press reached the server. Qt Test
 * runs the slots in declaration order, so the case that drops the outbox table is placed last.
 */
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "common/beklesin.h"
#include "common/mesajgoster.h"
#include "server/calls.h"
#include "server/proxim.h"
#include "session/identity.h"
#include "session/kullanicikayit.h"
#include "support/appserverprocess.h"
#include "support/databasecheck.h"
#include "support/demosession.h"

using namespace zerda;

// The password request form against the reference server, on the workstation of the dealer DEMO.
class TestKullanicikayit : public QObject {
    Q_OBJECT
    std::unique_ptr<AppServerProcess> m_server;
    // Connection to the running server, set up and signed in once in initTestCase and shared by
    // every case that opens the form normally.
    Connection m_connection;
    // Demo session record; its CariAdi and CARINO are the values the form and the outbox rows are
    // compared against.
    TSonucBilgisi m_session;
    std::unique_ptr<DatabaseCheck> m_db;
    // Texts passed to the connection message handler and to the error reporter during a case; init
    // empties both so each case sees only its own.
    QStringList m_connectionMessages, m_errors;

    // Counts outbox rows with the method MailGonserCari; a case compares the count before and
    // after a press to see whether a request was stored.
    int requests() {
        return m_db
            ->value(
                QStringLiteral("SELECT COUNT(*) FROM giden_kutusu WHERE yontem = 'MailGonserCari'"))
            .toInt();
    }

    // Builds the form without a parent, shows it and waits up to 20 s for filled. The spy is
    // attached after show(), so only an emission from the event loop is seen. On a timeout an
    // empty pointer comes back, which the caller's QVERIFY(form) turns into a failure.
    std::unique_ptr<Tkullanicikayit> opened(const Connection& connection) {
        auto form = std::make_unique<Tkullanicikayit>(nullptr, connection, m_session);
        form->show();
        QSignalSpy filled(form.get(), &Tkullanicikayit::filled);
        if (!filled.wait(20000))
            return {};
        return form;
    }

    // Fills what the server can't know, so that every check passes.
    static void complete(Tkullanicikayit& form) {
        // Leading and trailing blanks are deliberate: sendsEveryPressAsTyped checks that they
        // reach the server unchanged.
        form.edit("yetkili")->setText(QStringLiteral(" Ayşe Kaya "));
        // Has a blank and a dotted capital İ; the outbox body is later searched for this text to
        // prove that only a hash of it was sent.
        form.edit("sifre")->setText(QStringLiteral("YENİ 9999"));
        form.edit("mail")->setText(QStringLiteral("ayse@ornek.com.tr"));
    }

private Q_SLOTS:
    // The handlers are installed before the server and session exist, so every connection message
    // and error of the run is captured by this object.
    void initTestCase() {
        setConnectionMessageHandler([this](const QString& text) { m_connectionMessages << text; });
        setErrorReporter([this](const QString& m) { m_errors << m; });
        m_server = std::make_unique<AppServerProcess>(100);
        const auto session = startDemoSession(*m_server, QStringLiteral("DEMO"));
        QVERIFY(session);
        m_session = *session;
        m_connection.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        m_connection.setParam(QStringLiteral("Port"), QString::number(m_server->port()));
        // Signs in before any form is opened; opensFilledFromTheServer then expects no connection
        // message at all.
        signIn(m_connection, m_session);
        m_db = std::make_unique<DatabaseCheck>(m_server->databasePath());
        QVERIFY(m_db->isOpen());
    }

    // Releases the database handle at the end of the run; the server process is left to its
    // owner's destructor.
    void cleanupTestCase() { m_db.reset(); }

    // Runs before every case, so shownCount and the captured lists start from zero in each one.
    void init() {
        m_connectionMessages.clear();
        m_errors.clear();
        MessageBox::resetLog();
    }

    void opensFilledFromTheServer() {
        auto form = opened(m_connection);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Şifre Değiştirme İsteği"));
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblid"))->text(),
                 QStringLiteral("Bilgisayar ID: WS-7A12"));
        QCOMPARE(form->edit("kullaniciadi")->text(), QStringLiteral("DEMO"));
        QCOMPARE(form->edit("firmaadi")->text(), m_session.CariAdi());
        // Reads the account row straight from the database. The column order of the SELECT must
        // match the edits list below, because the loop pairs them by index: telefon with tel1, fax
        // with fax1, vd with vergidairesi, vn with vergino.
        const QSqlRecord account = [&] {
            QSqlQuery q(m_db->database());
            q.exec(QStringLiteral("SELECT adres1, adres2, ilce, sehir, tel1, fax1, vergidairesi, "
                                  "vergino FROM cariler WHERE carino = %1")
                       .arg(m_session.CARINO()));
            q.next();
            return q.record();
        }();
        const QList<const char*> edits = {"adres1",  "adres2", "ilce", "sehir",
                                          "telefon", "fax",    "vd",   "vn"};
        for (int i = 0; i < edits.size(); ++i)
            QCOMPARE(form->edit(edits[i])->text(), account.value(i).toString());
        // Without this check an empty account row would make every comparison in the loop pass
        // trivially.
        QVERIFY(!form->edit("adres1")->text().isEmpty());
        QVERIFY(form->edit("yetkili")->text().isEmpty());
        QVERIFY(m_connectionMessages.isEmpty());

        // Walks the focus chain from firmaadi back around to itself, keeping only widgets that
        // accept Tab focus, to fix the Tab order of the form.
        QStringList order;
        QWidget* w = form->edit("firmaadi");
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != form->edit("firmaadi"));
        // Only the first 16 entries are compared, so widgets further along the chain do not
        // matter.
        QCOMPARE(order.mid(0, 16),
                 (QStringList{"firmaadi", "adres1", "adres2", "ilce", "sehir", "telefon", "fax",
                              "vd", "vn", "yetkili", "kullaniciadi", "sifre", "mail", "kargoambar",
                              "Button1", "Button2"}));
    }

    // Each row empties some fields of an otherwise complete form. It names the single warning
    // expected and the field that must receive focus. Rows with two fields show which check runs
    // first: the firm before the mail, the district before the city.
    void checksInTheirOrder_data() {
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("firm and mail: the firm first")
            << QStringList{"firmaadi", "mail"} << "Firma Adı boş olamaz !"
            << "firmaadi";
        QTest::newRow("blanks only count as empty")
            << QStringList{"telefon"} << "Telefon  boş olamaz !"
            << "telefon";
        QTest::newRow("district before city")
            << QStringList{"sehir", "ilce"} << "İlçe Adı boş olamaz !"
            << "ilce";
        QTest::newRow("contact") << QStringList{"yetkili"} << "Yetkili  boş olamaz !"
                                 << "yetkili";
        QTest::newRow("user name") << QStringList{"kullaniciadi"} << "Kullanıcı  boş olamaz !"
                                   << "kullaniciadi";
        QTest::newRow("password") << QStringList{"sifre"} << "Şifre  boş olamaz !"
                                  << "sifre";
        QTest::newRow("mail last") << QStringList{"mail"} << "Mail  boş olamaz !"
                                   << "mail";
    }
    // The warning is answered in advance with OK so Button2Click does not block. Exactly one
    // warning must appear, since the checks stop at the first failure. No request may reach the
    // server.
    void checksInTheirOrder() {
        QFETCH(QStringList, emptied);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        auto form = opened(m_connection);
        QVERIFY(form);
        // The form must be the active window for QApplication::focusWidget to report the field it
        // focused.
        QApplication::setActiveWindow(form.get());
        complete(*form);
        // telefon gets three blanks instead of an empty text, so the row checks that blanks alone
        // count as empty.
        for (const QString& name : emptied)
            form->edit(name.toLatin1().constData())
                ->setText(name == QLatin1String("telefon") ? QStringLiteral("   ") : QString());
        const int before = requests();
        MessageBox::setNextAnswer(kSonucTamam);
        form->Button2Click();
        QCOMPARE(MessageBox::shownCount(), 1);
        QCOMPARE(MessageBox::lastMessage()->text, message);
        QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Warning);
        QCOMPARE(MessageBox::lastMessage()->buttons, QList<MessageButton>{MessageButton::Ok});
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        // After a refused press the form must not be left busy, or the next press would be
        // ignored.
        QVERIFY(!form->busy());
        QCOMPARE(requests(), before);
    }

    // Each of two presses sends one request. The form stays open and keeps its entries in between.
    // The stored outbox body is the JSON of the fields as typed, with the password as a hash.
    void sendsEveryPressAsTyped() {
        auto form = opened(m_connection);
        QVERIFY(form);
        complete(*form);
        // adres2 is optional, so the send must go through with it empty.
        form->edit("adres2")->clear();  // may stay empty
        const int before = requests();
        QSignalSpy finished(form.get(), &Tkullanicikayit::sendFinished);
        for (int press = 1; press <= 2; ++press) {
            MessageBox::setNextAnswer(kSonucTamam);
            form->Button2Click();
            // The send is asynchronous: right after the press the form is busy and waits for
            // sendFinished.
            QVERIFY(form->busy());
            form->Button1Click();  // no closing during a send
            QVERIFY(form->isVisible());
            // sendFinished carries true on success, and each press adds one information message.
            QVERIFY(finished.wait(20000));
            QCOMPARE(finished.last().at(0).toBool(), true);
            QCOMPARE(MessageBox::shownCount(), press);
            QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("İsteğiniz Gönderildi!"));
            QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Information);
        }
        // Two presses make two outbox rows, so a second press is not merged with or blocked by the
        // first.
        QCOMPARE(requests(), before + 2);
        QCOMPARE(form->edit("yetkili")->text(), QStringLiteral(" Ayşe Kaya "));  // not cleared
        // ORDER BY rowid DESC puts the row of the second press first.
        QSqlQuery q(m_db->database());
        QVERIFY(
            q.exec(QStringLiteral("SELECT idsi, baslik, icerik FROM giden_kutusu "
                                  "WHERE yontem = 'MailGonserCari' ORDER BY rowid DESC")));
        QVERIFY(q.next());
        // idsi holds the workstation id, and icerik holds the JSON object of the fields.
        QCOMPARE(q.value(0).toString(), QStringLiteral("WS-7A12"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Şifre Değiştirme İsteği"));
        const QJsonObject sent = QJsonDocument::fromJson(q.value(2).toByteArray()).object();
        QCOMPARE(sent.value(QStringLiteral("yetkili")).toString(), QStringLiteral(" Ayşe Kaya "));
        // The wanted password is stored only as its hash.
        QVERIFY(!q.value(2).toString().contains(QStringLiteral("YENİ 99")));
        QVERIFY(sent.value(QStringLiteral("sifre_ozeti"))
                    .toString()
                    .startsWith(QStringLiteral("$argon2id$")));
        QCOMPARE(sent.value(QStringLiteral("kullaniciadi")).toString(), QStringLiteral("DEMO"));
        QCOMPARE(sent.value(QStringLiteral("firmaadi")).toString(), m_session.CariAdi());
        QCOMPARE(sent.value(QStringLiteral("adres1")).toString(), form->edit("adres1")->text());
        // Empty fields are sent as empty strings rather than left out.
        QCOMPARE(sent.value(QStringLiteral("adres2")).toString(), QString());
        QCOMPARE(sent.value(QStringLiteral("kargoambar")).toString(), QString());
        QVERIFY(m_errors.isEmpty());
        // Once nothing is being sent, Button1 closes the form as rejected.
        form->Button1Click();
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(!form->isVisible());
    }

    // The port comes from freePort, so nothing listens on it. The form still opens and fills what
    // the session knows: the firm and the user name. The server's fields stay empty, and a
    // connection message is raised on opening. The press raises a second one and reports failure
    // through sendFinished, without a message box.
    void serverDownShowsTheConnectionMessageAndSendsNothing() {
        Connection down;
        down.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        down.setParam(QStringLiteral("Port"), QString::number(AppServerProcess::freePort()));
        auto form = opened(down);
        QVERIFY(form);
        QCOMPARE(m_connectionMessages, QStringList{kBaglantiKurulamiyor});
        QCOMPARE(form->edit("firmaadi")->text(), m_session.CariAdi());
        QCOMPARE(form->edit("kullaniciadi")->text(), QStringLiteral("DEMO"));
        QVERIFY(form->edit("adres1")->text().isEmpty());
        // The server supplied no address, so the required ones are typed here to get past the
        // checks.
        form->edit("adres1")->setText(QStringLiteral("Sanayi Sitesi 4"));
        form->edit("ilce")->setText(QStringLiteral("Başakşehir"));
        form->edit("sehir")->setText(QStringLiteral("İstanbul"));
        form->edit("telefon")->setText(QStringLiteral("0212 555 00 00"));
        complete(*form);
        QSignalSpy finished(form.get(), &Tkullanicikayit::sendFinished);
        form->Button2Click();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QCOMPARE(m_connectionMessages.size(), 2);
        QCOMPARE(MessageBox::shownCount(), 0);
        QVERIFY(m_errors.isEmpty());
        QVERIFY(!form->busy());
    }

    // Runs last: the server loses its outbox, so the call fails on the server.
    void serverErrorGoesToTheErrorReport() {
        // After the table is gone the server-side call fails. The failure must reach the error
        // reporter exactly once, with no message box. The entries stay, and Button2 is enabled
        // again so the user can retry.
        auto form = opened(m_connection);
        QVERIFY(form);
        complete(*form);
        QVERIFY(m_db->execute(QStringLiteral("DROP TABLE giden_kutusu")));
        QSignalSpy finished(form.get(), &Tkullanicikayit::sendFinished);
        form->Button2Click();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(MessageBox::shownCount(), 0);
        QCOMPARE(form->edit("mail")->text(), QStringLiteral("ayse@ornek.com.tr"));
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled());
    }
};

// Creates the QApplication and runs the private slots in order.
QTEST_MAIN(TestKullanicikayit)
#include "tst_kullanicikayit.moc"
