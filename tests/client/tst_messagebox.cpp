/*
 * Tests the client's message box, its Turkish number and date formats, its fonts and translations,
 * and how errors and server texts are shown. initTestCase installs a sound player, so each box
 * that sounds bumps m_sounds and records its kind for later cases to check. Real modal boxes are
 * answered by answerWhenOpen, which queues a zero-delay timer before the blocking call, so the
 * check and the click run inside the box's own event loop. Some cases use MessageBox's scripted
 * next answer and its log instead of a real dialog. main builds an Application and runs every case
 * under it.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "common/application.h"
#include "common/beklesin.h"
#include "common/clientdataset.h"
#include "common/controls.h"
#include "common/mesajgoster.h"
#include "common/resources.h"
#include "common/utils.h"

using namespace zerda;

namespace {

// Runs check on the message box once it is open, then clicks the button with the label.
void answerWhenOpen(const QString& label, const std::function<void(QMessageBox*)>& check = {}) {
    // The zero-delay timer fires only once control reaches an event loop, which is the modal loop
    // started by the caller's next blocking call. Scheduled after that call instead, the click
    // would never run while the box waits.
    QTimer::singleShot(0, [label, check] {
        // The box just opened is the active modal widget; anything else casts to null and fails
        // the check.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The check is optional; an empty std::function is skipped, so callers that only need the
        // click can leave it out.
        if (check)
            check(box);
        // Buttons are matched by their shown text, so the label must equal the translated caption
        // exactly.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == label) {
                // Clicking ends the modal loop and lets the blocked caller return its result.
                b->click();
                return;
            }
        // Reached only when no button carries the label; QFAIL reports it and returns from the
        // lambda without clicking.
        QFAIL("no such button");
    });
}

}  // namespace

// Its two fields are written by the sound player from initTestCase and read by the cases to learn
// how many boxes sounded and of which kind.
class TestMessageBox : public QObject {
    Q_OBJECT
    int m_sounds = 0;
    // Starts as Information, so a case expecting Question passes only if a question box actually
    // sounded.
    MessageKind m_lastSound = MessageKind::Information;

private Q_SLOTS:
    // Under any locale of the machine (the C locale of many machines, an English one), the
    // program writes numbers and dates the Turkish way, as the server's texts do.
    void formatsAreTurkishUnderEveryLocale_data() {
        // Each row names the default locale set before the checks: C, an English one and Turkish.
        QTest::addColumn<QString>("machine");
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("tr_TR") << "tr_TR";
    }
    void formatsAreTurkishUnderEveryLocale() {
        QFETCH(QString, machine);
        // The machine's locale is imitated through the default QLocale; useTurkishFormats must
        // override it for every row.
        QLocale::setDefault(QLocale(machine));
        Application::useTurkishFormats();
        // Example: 1594.52 under kParaBicimi must come out with a dot grouping thousands and a
        // comma before the decimals, 1.594,52; zero still keeps two decimals, 0,00.
        QCOMPARE(formatFloat(kParaBicimi, 1594.52, QLocale()), QStringLiteral("1.594,52"));
        QCOMPARE(formatFloat(kParaBicimi, 0, QLocale()), QStringLiteral("0,00"));
        QCOMPARE(QLocale().toString(QDate(2026, 11, 24), QLocale::ShortFormat),
                 QStringLiteral("24.11.2026"));
        // Back to C, so later cases in this process do not inherit the row's locale.
        QLocale::setDefault(QLocale::c());
    }

    // One font for the whole program, with every Turkish letter: a capital İ as wide as an I,
    // so "İkitelli" shows no gap.
    void programFontCoversTurkish() {
        // Fonts are registered first; only then can the application font's family match
        // programFontFamily.
        registerProgramFonts();
        QCOMPARE(QFontInfo(QApplication::font()).family(), programFontFamily());
        for (const QFont& font :
             {programFont(13), programFont(13, true), programFixedPitchFont(16)}) {
            const QFontMetrics metrics(font);
            // Each of the twelve letters, upper and lower case, needs a glyph in every font:
            // regular, bold and fixed-pitch.
            for (const QChar letter : QStringLiteral("ÇĞİÖŞÜçğıöşü"))
                QVERIFY2(metrics.inFont(letter), qPrintable(QString(letter)));
            QCOMPARE(metrics.horizontalAdvance(u'İ'), metrics.horizontalAdvance(u'I'));
        }
        QCOMPARE(QFontInfo(programFixedPitchFont(16)).fixedPitch(), true);
    }

    // Qt's own texts come in Turkish: the edit boxes' menu and the file dialog.
    void qtTextsAreTurkish() {
        // Installed before the menu is built, because the menu takes its captions when it is
        // created.
        QVERIFY(Application::installTurkishTranslations());
        QLineEdit edit;
        edit.setText(QStringLiteral("metin"));
        edit.selectAll();
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList captions;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                captions << a->text().section(QLatin1Char('\t'), 0, 0);
        for (const char* english :
             {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"})
            QVERIFY2(!captions.contains(QLatin1String(english)), qPrintable(captions.join(u'|')));
        // Seven captions are the menu's non-separator actions; the first must be the translated
        // undo caption with its mnemonic.
        QCOMPARE(captions.size(), 7);
        QCOMPARE(captions.first(), QStringLiteral("&Geri al"));
        // Looked up directly in the QFileDialog context: a translated text differs from its
        // English source.
        QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") !=
                QLatin1String("Look in:"));
        QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") !=
                QLatin1String("File &name:"));
        // What Qt's own translation lacks: the kind of a folder in the file dialog.
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                             "All other platforms"),
                 QStringLiteral("Klasör"));
    }

    // Runs once before all cases, so every box shown by any case is counted.
    void initTestCase() {
        MessageBox::setSoundPlayer([this](MessageKind kind) {
            ++m_sounds;
            m_lastSound = kind;
        });
    }

    void questionWithNoAsDefault() {
        QString caption, focused;
        QStringList labels;
        int fontSize = 0;
        // The check captures the open box's title, focus, buttons and font, to be compared after
        // MesajGoster returns.
        answerWhenOpen(QStringLiteral("Evet"), [&](QMessageBox* box) {
            caption = box->windowTitle();
            // If the focus widget is not a push button, the text stays empty and fails the
            // comparison with Hayır.
            focused = qobject_cast<QPushButton*>(box->focusWidget())
                          ? qobject_cast<QPushButton*>(box->focusWidget())->text()
                          : QString();
            for (QAbstractButton* b : box->buttons())
                labels << b->text();
            fontSize = box->font().pointSize();
        });
        // No is passed as the default, so the focus check below shows that the default button took
        // the focus.
        const int result = MesajGoster(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"),
                                       MessageKind::Question,
                                       {MessageButton::Yes, MessageButton::No}, MessageButton::No);
        // 6 is what MesajGoster returns here for the clicked Evet; the second call below expects 7
        // for Hayır.
        QCOMPARE(result, 6);
        QCOMPARE(caption, QStringLiteral("Soru"));
        QCOMPARE(focused, QStringLiteral("Hayır"));
        // Sorted, because the box may lay its buttons out in the platform's order.
        labels.sort();
        QCOMPARE(labels, (QStringList{QStringLiteral("Evet"), QStringLiteral("Hayır")}));
        QCOMPARE(fontSize, 15);
        QCOMPARE(m_lastSound, MessageKind::Question);

        // The default is Yes this time, yet clicking Hayır must still give 7: the result follows
        // the button clicked.
        answerWhenOpen(QStringLiteral("Hayır"));
        QCOMPARE(MesajGoster(QStringLiteral("?"), MessageKind::Question,
                             {MessageButton::Yes, MessageButton::No}, MessageButton::Yes),
                 7);
    }

    void errorWithOk() {
        QString caption, text;
        answerWhenOpen(QStringLiteral("Tamam"), [&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            QCOMPARE(box->icon(), QMessageBox::Critical);
        });
        // Counted before the call, so exactly one sound is required for this box.
        const int sounds = m_sounds;
        // The input has a CR LF pair and a blank before the closing mark; the expected text below
        // shows both rewritten.
        QCOMPARE(MesajGoster(QStringLiteral("Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"),
                             MessageKind::Error, {MessageButton::Ok}, MessageButton::Ok),
                 1);
        QCOMPARE(caption, QStringLiteral("Hata"));
        // The closing mark is held to its word, so that a wrapped line never starts with it.
        QCOMPARE(text, QStringLiteral("Bağlantı Hatası \nLütfen Sonra Tekrar Deneyiniz\u00A0!"));
        QCOMPARE(m_sounds, sounds + 1);
    }

    // kind is the MessageKind value as an int; rows 0 to 3 give the four captions in this order.
    void captionsOfEveryKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Uyarı") << 0 << "Uyarı";
        QTest::newRow("Hata") << 1 << "Hata";
        QTest::newRow("Bilgi") << 2 << "Bilgi";
        QTest::newRow("Soru") << 3 << "Soru";
    }
    void captionsOfEveryKind() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        // makeMessageBox builds the box without showing it, so its title can be read with no
        // click.
        const auto box = makeMessageBox(nullptr, QStringLiteral("x"), MessageKind(kind),
                                        {MessageButton::Ok}, MessageButton::Ok);
        QCOMPARE(box->windowTitle(), caption);
    }

    void defaultButtonOutsideTheSetMovesNothing() {
        const auto box = makeMessageBox(nullptr, QStringLiteral("x"), MessageKind::Information,
                                        {MessageButton::Ok}, MessageButton::No);
        // Either there is no default or it is the Tamam button; a No outside the set must add no
        // button, as the count of one shows.
        QVERIFY(!box->defaultButton() || box->defaultButton()->text() == QStringLiteral("Tamam"));
        QCOMPARE(box->buttons().size(), 1);
    }

    void nextAnswerShowsNothing() {
        // The log is reset first, so shownCount counts only this call.
        MessageBox::resetLog();
        // With a next answer set, MesajGoster returns it without a box, yet still logs the
        // message.
        MessageBox::setNextAnswer(7);
        QCOMPARE(MesajGoster(QStringLiteral("Sipariş Onay"), MessageKind::Question,
                             {MessageButton::Yes, MessageButton::No}, MessageButton::Yes),
                 7);
        QCOMPARE(MessageBox::lastMessage()->text, QStringLiteral("Sipariş Onay"));
        QCOMPARE(MessageBox::shownCount(), 1);
    }

    // A server text that looks like mark-up is shown as it stands, never as a link: in the
    // message box, the platform's plain box, the error report and the program's labels.
    void serverTextsStayPlain() {
        // Text shaped like a link, which rich-text rendering would make clickable.
        const QString text = QStringLiteral("<a href=\"http://kotu.example/\">Tıklayın</a>");
        QCOMPARE(makeMessageBox(nullptr, text, MessageKind::Error, {MessageButton::Ok},
                                MessageButton::Ok)
                     ->textFormat(),
                 Qt::PlainText);
        // Pass 0 goes through standardMessage, pass 1 through reportError; both must open a box
        // with the text unchanged, answered by Tamam.
        for (int shown = 0; shown < 2; ++shown) {
            answerWhenOpen(QStringLiteral("Tamam"), [&](QMessageBox* box) {
                QCOMPARE(box->textFormat(), Qt::PlainText);
                QCOMPARE(box->text(), text);
            });
            if (shown == 0) {
                // Cleared, so the platform box really opens for answerWhenOpen instead of taking a
                // scripted answer.
                MessageBox::clearNextAnswer();
                standardMessage(QMessageBox::Warning, text);
            } else {
                // Reporters are installed so reportError shows a box; the reporter is set back to
                // empty right after.
                Application::installReporters();
                reportError(text);
                setErrorReporter({});
            }
        }
        QWidget parent;
        QCOMPARE(namedLabel(&parent, QStringLiteral("lbluyarbakiye"), text)->textFormat(),
                 Qt::PlainText);
    }

    void errorsOfHandlersAreReportedNotFatal() {
        // An error raised in an event handler reaches the default error report; the loop goes on.
        QStringList reported;
        // The reporter collects messages instead of showing a box, so the check below can wait on
        // the list.
        setErrorReporter([&](const QString& m) { reported << m; });
        QObject handler;
        // Thrown from a queued slot on the event loop; the case passes only if the message text
        // reaches the reporter and the loop keeps running.
        QTimer::singleShot(0, &handler, [] { throw std::runtime_error("kayıt bulunamadı"); });
        // QTRY_COMPARE spins the event loop while polling, which is what delivers the timer.
        QTRY_COMPARE(reported, QStringList{QStringLiteral("kayıt bulunamadı")});
        // Cleared before return, since the reporter captures the local list by reference.
        setErrorReporter({});
    }
};

int main(int argc, char* argv[]) {
    // Constructed before qExec, so every case runs under the program's own Application.
    Application app(argc, argv);
    TestMessageBox test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_messagebox.moc"
