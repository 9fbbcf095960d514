/*
 * Builds and shows the program's modal message boxes, and keeps process-wide state that lets tests
 * answer them without a dialog. MesajGoster and standardMessage first record each request in the
 * shared MessageState. They then either consume a preset next answer and return at once, or play
 * the kind's sound and run the box modally. makeMessageBox turns a kind and a button list into a
 * QMessageBox and tags every button with its result code, so MesajGoster can read the answer back
 * from whichever button closed the box. The MessageBox statics only read or reset that same state.
 */
#include "common/mesajgoster.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMutex>
#include <QPushButton>
#include <QStyle>

#include "common/desktop.h"

namespace zerda {

namespace {

// One instance, shared by MesajGoster, standardMessage and the MessageBox hooks, holds the test
// answer, the log and the sound player.
struct MessageState {
    // Set means the next message shows nothing; it is consumed by exactly one call and then
    // cleared.
    std::optional<int> nextAnswer;
    std::optional<ShownMessage> last;
    // Counts every request, including ones answered from nextAnswer; only resetLog sets it back to
    // zero.
    int shown = 0;
    // An empty function is allowed; callers test it before calling, so an empty player makes the
    // boxes silent.
    std::function<void(MessageKind)> sound = [](MessageKind) { QApplication::beep(); };
};

// A function-local static, so the state is created on first use and every caller in the process
// sees the same one.
MessageState& state() {
    static MessageState s;
    return s;
}

QMessageBox::StandardButton standardButton(MessageButton b) {
    switch (b) {
        case MessageButton::Yes:
            return QMessageBox::Yes;
        case MessageButton::No:
            return QMessageBox::No;
        case MessageButton::Ok:
            return QMessageBox::Ok;
        case MessageButton::Cancel:
            return QMessageBox::Cancel;
        case MessageButton::Abort:
            return QMessageBox::Abort;
        case MessageButton::Retry:
            return QMessageBox::Retry;
        case MessageButton::Ignore:
            return QMessageBox::Ignore;
        case MessageButton::NoToAll:
            return QMessageBox::NoToAll;
        case MessageButton::YesToAll:
            return QMessageBox::YesToAll;
        case MessageButton::Help:
            return QMessageBox::Help;
    }
    // Reached only for a value outside the enumerators, which then gets a button with no standard
    // meaning.
    return QMessageBox::NoButton;
}

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Question:
            return QMessageBox::Question;
    }
    // As above, an unknown kind falls back to a box without an icon.
    return QMessageBox::NoIcon;
}

}  // namespace

QString messageCaption(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return QStringLiteral("Uyarı");
        case MessageKind::Error:
            return QStringLiteral("Hata");
        case MessageKind::Information:
            return QStringLiteral("Bilgi");
        case MessageKind::Question:
            return QStringLiteral("Soru");
    }
    // An unknown kind gives an empty window title.
    return {};
}

QString buttonCaption(MessageButton b) {
    switch (b) {
        case MessageButton::Yes:
            return QStringLiteral("Evet");
        case MessageButton::No:
            return QStringLiteral("Hayır");
        case MessageButton::Ok:
            return QStringLiteral("Tamam");
        case MessageButton::Cancel:
            return QStringLiteral("Vazgeç");
        case MessageButton::Abort:
            return QStringLiteral("İptal");
        case MessageButton::Retry:
            return QStringLiteral("Tekrar");
        case MessageButton::Ignore:
            return QStringLiteral("Atla");
        case MessageButton::NoToAll:
            return QStringLiteral("Tümüne Hayır");
        case MessageButton::YesToAll:
            return QStringLiteral("Tümüne Evet");
        case MessageButton::Help:
            return QStringLiteral("Yardım");
    }
    return {};
}

// Turns a button into the integer that MesajGoster returns when that button closes the box.
int buttonResult(MessageButton b) {
    switch (b) {
        case MessageButton::Yes:
            return kSonucEvet;
        case MessageButton::No:
            return kSonucHayir;
        case MessageButton::Ok:
            return kSonucTamam;
        case MessageButton::Cancel:
            return kSonucVazgec;
        case MessageButton::Abort:
            return kSonucIptal;
        case MessageButton::Retry:
            return kSonucTekrar;
        case MessageButton::Ignore:
            return kSonucAtla;
        case MessageButton::NoToAll:
            return kSonucTumuneHayir;
        case MessageButton::YesToAll:
            return kSonucTumuneEvet;
        // Help has no result code, so a box closed through Help returns 0, which matches none of
        // the kSonuc constants.
        case MessageButton::Help:
            return 0;
    }
    return 0;
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const QString& text, MessageKind kind,
                                            const QList<MessageButton>& buttons,
                                            MessageButton defaultButton) {
    auto box = std::make_unique<QMessageBox>(owner);
    box->setIcon(iconOf(kind));
    box->setWindowTitle(messageCaption(kind));
    QString shown = text;
    // Windows-style line breaks would otherwise keep a stray CR on each line of the plain-text
    // label.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "musunuz ?": the mark stays with its word when the line wraps.
    shown.replace(QStringLiteral(" ?"), QStringLiteral("\u00A0?"));
    // Same treatment for an exclamation mark, so it does not wrap away from its word.
    shown.replace(QStringLiteral(" !"), QStringLiteral("\u00A0!"));
    // Server texts are shown as they are, never as mark-up with links.
    box->setTextFormat(Qt::PlainText);
    box->setText(shown);
    QFont font = box->font();
    font.setPointSize(kMesajYaziBoyu);
    box->setFont(font);
    // Buttons are added in list order; each carries its result code as a dynamic property so the
    // answer does not depend on the standard-button value.
    for (MessageButton b : buttons) {
        QPushButton* button = box->addButton(standardButton(b));
        button->setText(buttonCaption(b));
        button->setProperty("zerdaSonuc", buttonResult(b));
        // Named by the enum value, for example Cancel becomes "dugme3", so tests can find a button
        // by name.
        button->setObjectName(QStringLiteral("dugme") + QString::number(int(b)));
    }
    // box->button returns null for a button not in the box, so the default is set only when it is
    // one of the given buttons.
    if (buttons.contains(defaultButton)) {
        QAbstractButton* button = box->button(standardButton(defaultButton));
        box->setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    return box;
}

int MesajGoster(const QString& text, MessageKind kind, const QList<MessageButton>& buttons,
                MessageButton defaultButton) {
    MessageState& s = state();
    // The request is logged before the test answer is checked, so lastMessage and shownCount see
    // it either way.
    s.last = ShownMessage{text, kind, buttons, defaultButton};
    ++s.shown;
    // With a preset answer no box is built and no sound is played; the value is returned as given,
    // even if no listed button has that code.
    if (s.nextAnswer) {
        const int answer = *s.nextAnswer;
        s.nextAnswer.reset();
        return answer;
    }
    // May be null when no window of the program is active; the box then has no owner.
    QWidget* owner = QApplication::activeWindow();
    std::unique_ptr<QMessageBox> box = makeMessageBox(owner, text, kind, buttons, defaultButton);
    // Centred over its owner, or over the screen when there is none.
    box->adjustSize();
    placeCentred(box.get(), owner);
    if (s.sound)
        s.sound(kind);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // When exec ends with no button reported as clicked, the call counts as cancelled and returns
    // kSonucVazgec.
    return clicked ? clicked->property("zerdaSonuc").toInt() : kSonucVazgec;
}

bool confirmQuit() {
    // Yes is the default, so Enter confirms quitting; any other result, including a preset answer
    // other than kSonucEvet, means stay.
    return MesajGoster(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), MessageKind::Question,
                       {MessageButton::Yes, MessageButton::No}, MessageButton::Yes) == kSonucEvet;
}

void standardMessage(QMessageBox::Icon icon, const QString& text, const QString& title) {
    MessageState& s = state();
    // Critical maps to Error and Warning to Warning; every other icon, including Question, is
    // logged and sounded as Information.
    const MessageKind kind = icon == QMessageBox::Critical  ? MessageKind::Error
                             : icon == QMessageBox::Warning ? MessageKind::Warning
                                                            : MessageKind::Information;
    s.last = ShownMessage{text, kind, {MessageButton::Ok}, MessageButton::Ok};
    ++s.shown;
    // A preset answer only suppresses this dialog; its value is dropped because there is nothing
    // to return.
    if (s.nextAnswer) {
        s.nextAnswer.reset();
        return;
    }
    // Unlike MesajGoster, the sound plays before the box is built, and the box is not centred or
    // given the program's font.
    if (s.sound)
        s.sound(kind);
    // Only the CR LF breaks are normalised here; the non-breaking-space treatment of
    // makeMessageBox is not applied.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text is set afterwards with setTextFormat, so it is shown as plain text and never as
    // rich text.
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationDisplayName() : title,
                    QString(), QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    // The platform's own OK caption is replaced so the single button reads in Turkish like the
    // program's own boxes.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
    box.exec();
}

void MessageBox::setNextAnswer(int resultCode) {
    // Applies to the very next MesajGoster or standardMessage call only.
    state().nextAnswer = resultCode;
}
void MessageBox::clearNextAnswer() {
    state().nextAnswer.reset();
}
std::optional<ShownMessage> MessageBox::lastMessage() {
    return state().last;
}
int MessageBox::shownCount() {
    return state().shown;
}
// Clears only the log; a pending next answer and the sound player stay as they are.
void MessageBox::resetLog() {
    state().last.reset();
    state().shown = 0;
}
// Pass an empty function to silence the boxes, for example in tests.
void MessageBox::setSoundPlayer(std::function<void(MessageKind)> player) {
    state().sound = std::move(player);
}

}  // namespace zerda
