/*
 * Tests the mail form against a demo server that initTestCase starts over TLS. Each test builds a
 * Form, which signs a connection in, creates the form on it and finds the subject and text editors
 * by object name. Form::send fills those editors, presses the send button and waits on
 * sendFinished. Outcomes are read from the message box log and from the rows the server writes to
 * giden_kutusu, through outboxCount and lastMail. The export test has the server write the newest
 * mail as an .eml file, then checks its headers and its base64 body.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "common/mesajgoster.h"
#include "messages/mailform.h"
#include "support/certificates.h"
#include "support/connectionmessages.h"
#include "support/demosession.h"
#include "support/messageboxcloser.h"

using namespace zerda;

// "Mail Gönder" against the reference server: what the form refuses, what reaches the outbox
// for the lines typed, several sends in a row, and the mail the administrator exports.
class TestMailForm : public QObject {
    Q_OBJECT
    DemoDealer m_demo;
    // Holds the certificate made for the name "sunucu", which tlsOptions hands to the demo server
    // when it starts.
    QTemporaryDir m_certificate;
    // Directory the exported .eml file is written into.
    QTemporaryDir m_dir;

    // Members are built in declaration order and destroyed in reverse, so c exists before the form
    // that is created on it and is destroyed after it.
    struct Form {
        Connection c;
        std::unique_ptr<Tmailform> form;
        // Both editors belong to the form's widget tree, so they must be looked up again whenever
        // form is replaced, as unreachableServer does.
        QLineEdit* baslik;
        QPlainTextEdit* konu;
        Form(const TestMailForm& test) {
            c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
            c.setParam(QStringLiteral("Port"), QString::number(test.m_demo.server->port()));
            signIn(c, test.m_demo.session);
            form = std::make_unique<Tmailform>(nullptr, c, test.m_demo.session);
            baslik = form->findChild<QLineEdit*>(QStringLiteral("baslik"));
            konu = form->findChild<QPlainTextEdit*>(QStringLiteral("konu"));
        }
        // Presses "Gönder"; the outcome once the send has ended, or nothing when none started.
        std::optional<bool> send(const QString& subject, const QString& text) {
            baslik->setText(subject);
            konu->setPlainText(text);
            // The spy is attached before the button is pressed, so a sendFinished emitted during
            // Button2Click is still recorded.
            QSignalSpy finished(form.get(), &Tmailform::sendFinished);
            form->Button2Click();
            // A form that is not busy right after the press refused the input, so nullopt
            // separates a refusal from a send that failed.
            if (!form->busy())
                return std::nullopt;
            // "Kapat" does nothing while the mail is on its way.
            form->Button1Click();
            form->close();
            // If the send is no longer running after these presses, false is returned without
            // reading the spy, so an early end counts as a failure.
            if (!form->busy())
                return false;
            // A send still running after 20 seconds yields nullopt, which never compares equal to
            // true or false in the callers.
            if (!finished.wait(20000))
                return std::nullopt;
            // The first argument of the first emission is the success flag.
            return finished.first().at(0).toBool();
        }
    };

    // Tests share the one demo database across cases, so callers take this count before sending
    // and compare against that baseline.
    int outboxCount() const {
        return m_demo.db
            ->value(QStringLiteral(
                "SELECT COUNT(*) FROM giden_kutusu WHERE yontem = 'MailGonserCariNormal'"))
            .toInt();
    }
    // Rows come newest first. Text that is not valid JSON gives a null document whose object() is
    // empty, so every value() read from it is an empty string.
    QJsonObject lastMail() const {
        return QJsonDocument::fromJson(
                   m_demo.db
                       ->value(QStringLiteral("SELECT icerik FROM giden_kutusu WHERE yontem = "
                                              "'MailGonserCariNormal' ORDER BY id DESC"))
                       .toString()
                       .toUtf8())
            .object();
    }

private Q_SLOTS:
    void initTestCase() {
        // Over TLS, as a dealer's program reaches the distributor.
        QVERIFY(makeCertificate(m_certificate, QStringLiteral("sunucu"),
                                QStringLiteral("IP:127.0.0.1")));
        QVERIFY(m_demo.start(100, QStringLiteral("DEMO"),
                             tlsOptions(m_certificate, QStringLiteral("sunucu"))));
        QVERIFY(m_dir.isValid());
        // Installed once for the whole run, so warnings and confirmations close without blocking
        // the tests.
        closeMessageBoxesAsTheyOpen(this);
    }

    // A subject of blanks or a text of blank lines is refused with its warning, and nothing goes.
    void emptyFieldsAreRefused_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("focused");
        // Both rows are empty once trimmed: "   " as a subject, "  \n\n \t\n" as a text. Each row
        // expects its own warning and the focus on the field at fault.
        QTest::newRow("a subject of blanks") << "   "
                                             << "Merhaba"
                                             << "Lütfen Başlık Giriniz !"
                                             << "baslik";
        QTest::newRow("a text of blank lines") << "Sipariş"
                                               << "  \n\n \t\n"
                                               << "Lütfen Konu Giriniz !"
                                               << "konu";
    }
    // The form must be shown and active, because otherwise focusWidget cannot report which field
    // the refusal focused.
    void emptyFieldsAreRefused() {
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        QFETCH(QString, focused);
        Form f(*this);
        f.form->show();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        const int before = outboxCount();
        QVERIFY(!f.send(subject, text).has_value());
        QCOMPARE(MessageBox::lastMessage()->text, warning);
        QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Warning);
        QVERIFY(f.form->focusWidget());
        QCOMPARE(f.form->focusWidget()->objectName(), focused);
        QCOMPARE(outboxCount(), before);
    }

    // The lines travel in comma form: a line with a blank quoted, a quote doubled; the subject as
    // typed. The form sends again without being opened anew.
    void linesReachTheOutboxInCommaForm_data() {
        // Worked rows: "a\n\nb" keeps the empty line as "a,,b", a trailing line break adds no
        // field, and "\"Acil\" teslim, lütfen" is wrapped in quotes with each inner quote doubled.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::newRow("a word, then two words") << "first\nsecond line"
                                                << "first,\"second line\"";
        QTest::newRow("a quote doubled") << "\"Acil\" teslim, lütfen"
                                         << "\"\"\"Acil\"\" teslim, lütfen\"";
        QTest::newRow("a last line break") << "tek\n"
                                           << "tek";
        QTest::newRow("an empty line between") << "a\n\nb"
                                               << "a,,b";
    }
    void linesReachTheOutboxInCommaForm() {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        Form f(*this);
        const int before = outboxCount();
        // The subject keeps its outer blanks. The emptiness check trims, but the stored subject is
        // not trimmed.
        QCOMPARE(f.send(QStringLiteral(" Fiyat sorusu "), text), std::optional<bool>(true));
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Mail Gönderildi !"));
        QCOMPARE(MessageBox::lastMessage()->kind, MessageKind::Information);
        QCOMPARE(outboxCount(), before + 1);
        QCOMPARE(lastMail().value(QStringLiteral("konu")).toString(), sent);
        QCOMPARE(lastMail().value(QStringLiteral("baslik")).toString(),
                 QStringLiteral(" Fiyat sorusu "));
        // The company name sent is checked against the name stored for account 1 in the server's
        // database.
        QCOMPARE(lastMail().value(QStringLiteral("firmaadi")).toString(),
                 m_demo.db->value(QStringLiteral("SELECT cariadi FROM cariler WHERE carino = 1"))
                     .toString());
        // A second send on the same form instance must also succeed and add exactly one more row.
        QCOMPARE(f.send(QStringLiteral("İkinci"), QStringLiteral("yine")),
                 std::optional<bool>(true));
        QCOMPARE(outboxCount(), before + 2);
        // After a successful send the subject field still holds what was typed.
        QCOMPARE(f.baslik->text(), QStringLiteral("İkinci"));
    }

    // A server that can't be reached: the connection message, then the failure; the form stays.
    void unreachableServer() {
        // The Form first signs in against the live server. Only then is the port switched to a
        // free one and the form rebuilt, so the editors have to be found again.
        Form f(*this);
        f.c.setParam(QStringLiteral("Port"), QString::number(AppServerProcess::freePort()));
        f.form = std::make_unique<Tmailform>(nullptr, f.c, m_demo.session);
        f.baslik = f.form->findChild<QLineEdit*>(QStringLiteral("baslik"));
        f.konu = f.form->findChild<QPlainTextEdit*>(QStringLiteral("konu"));
        // The log is cleared so shownCount counts only the boxes this send raises.
        MessageBox::resetLog();
        MessageCounter connectionMessages;
        QCOMPARE(f.send(QStringLiteral("Konu"), QStringLiteral("Metin")),
                 std::optional<bool>(false));
        // Exactly one connection message, the cannot-connect one, and exactly one box: the send
        // failure.
        QCOMPARE(connectionMessages.count.load(), 1);
        QCOMPARE(connectionMessages.last, kBaglantiKurulamiyor);
        QCOMPARE(MessageBox::shownCount(), 1);
        QCOMPARE(MessageBox::lastMessage()->text,
                 QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"));
        // The send button stays enabled, so the user can try again.
        QVERIFY(f.form->findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled());
    }

    // The administrator exports a mail as an e-mail file: the subject in UTF-8, the lines one
    // under the other, the account's details as the server holds them.
    void mailExportsAsAnEmail() {
        Form f(*this);
        QCOMPARE(f.send(QStringLiteral("Şubat siparişi"), QStringLiteral("ilk satır\nİkinci")),
                 std::optional<bool>(true));
        // The highest id is the mail that was just sent.
        const QString id =
            m_demo.db->value(QStringLiteral("SELECT MAX(id) FROM giden_kutusu")).toString();
        const QString path = m_dir.filePath(QStringLiteral("mail.eml"));
        // The export command reports success with exit code 0.
        QCOMPARE(m_demo.server->command({QStringLiteral("export-mail"), id, path}), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray eml = file.readAll();
        // Headers end at the first CRLF CRLF. Requiring split > 0 also rules out a file with no
        // headers at all.
        const qsizetype split = eml.indexOf("\r\n\r\n");
        QVERIFY(split > 0);
        const QByteArray headers = eml.left(split);
        QVERIFY(headers.contains("MIME-Version: 1.0\r\n"));
        QVERIFY(headers.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
        // The subject must be a base64 encoded word in UTF-8. Its payload is decoded and compared
        // with the typed subject.
        const QRegularExpressionMatch subject =
            QRegularExpression(QStringLiteral("Subject: =\\?UTF-8\\?B\\?([^?]+)\\?="))
                .match(QString::fromLatin1(headers));
        QVERIFY(subject.hasMatch());
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(subject.captured(1).toLatin1())),
                 QStringLiteral("Şubat siparişi"));
        // Splitting on '\n' leaves each '\r' on its line, so the 78-character limit counts the
        // carriage return.
        for (const QByteArray& line : eml.mid(split + 4).split('\n'))
            QVERIFY(line.size() <= 78);
        // The CRLFs that wrap the base64 body are removed before decoding, which joins the wrapped
        // lines.
        const QString body =
            QString::fromUtf8(QByteArray::fromBase64(eml.mid(split + 4).replace("\r\n", "")));
        // Each typed line ends with CRLF in the decoded body, the last one included.
        QVERIFY2(body.contains(QStringLiteral("ilk satır\r\nİkinci\r\n")), qPrintable(body));
        const QString code =
            m_demo.db->value(QStringLiteral("SELECT carikod FROM cariler WHERE carino = 1"))
                .toString();
        QVERIFY(body.contains(QStringLiteral("Cari kodu: ") + code));
        // Exporting id 99999 is expected to fail with exit code 1.
        QCOMPARE(
            m_demo.server->command({QStringLiteral("export-mail"), QStringLiteral("99999"), path}),
            1);
    }
};

QTEST_MAIN(TestMailForm)
#include "tst_mailform.moc"
