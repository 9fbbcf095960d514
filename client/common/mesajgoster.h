#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zerda {

enum class MessageKind { Warning = 0, Error = 1, Information = 2, Question = 3 };

// Buttons with their default-button codes.
enum class MessageButton {
    Yes = 0,       // "Evet"
    No = 1,        // "Hayır"
    Ok = 2,        // "Tamam"
    Cancel = 3,    // "Vazgeç"
    Abort = 4,     // "İptal"
    Retry = 5,     // "Tekrar"
    Ignore = 6,    // "Atla"
    NoToAll = 8,   // "Tümüne Hayır"
    YesToAll = 9,  // "Tümüne Evet"
    Help = 10,     // "Yardım"
};

// Result codes of the buttons.
inline constexpr int kSonucTamam = 1;
inline constexpr int kSonucVazgec = 2;
inline constexpr int kSonucIptal = 3;
inline constexpr int kSonucTekrar = 4;
inline constexpr int kSonucAtla = 5;
inline constexpr int kSonucEvet = 6;
inline constexpr int kSonucHayir = 7;
inline constexpr int kSonucTumuneHayir = 13;
inline constexpr int kSonucTumuneEvet = 14;

inline constexpr int kMesajYaziBoyu = 15;  // points, the program's message font

QString messageCaption(MessageKind kind);
QString buttonCaption(MessageButton button);
int buttonResult(MessageButton button);

// Shows the program's modal message box over the active window: caption by kind, Turkish button
// labels, the default button focused, the kind's sound; returns the result code of the button
// that closed it. The text may hold CR LF line breaks.
int MesajGoster(const QString& text, MessageKind kind, const QList<MessageButton>& buttons,
                MessageButton defaultButton);

// "Programdan Çıkmak İstiyor musunuz ?", asked before the program ends; true for "Evet".
bool confirmQuit();

// The platform's standard message dialog, not the program's Turkish box: a warning, an error or
// a notice with a single OK button, under the title (the program's name when none is given). It
// goes through the same test hooks as MesajGoster.
void standardMessage(QMessageBox::Icon icon, const QString& text, const QString& title = {});

// The box MesajGoster shows, built but not shown, for those who need to look at it.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* owner, const QString& text, MessageKind kind,
                                            const QList<MessageButton>& buttons,
                                            MessageButton defaultButton);

// Test hooks: with a next answer set, the next MesajGoster shows nothing and returns it at once;
// the last message asked for is kept either way.
struct ShownMessage {
    QString text;
    MessageKind kind;
    QList<MessageButton> buttons;
    MessageButton defaultButton;
};
class MessageBox {
public:
    static void setNextAnswer(int resultCode);
    static void clearNextAnswer();
    static std::optional<ShownMessage> lastMessage();
    static int shownCount();
    static void resetLog();
    // The sound played as a box opens; the default asks the desktop for the system beep.
    static void setSoundPlayer(std::function<void(MessageKind)> player);
};

}  // namespace zerda
