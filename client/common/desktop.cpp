/*
 * Desktop services that tests can replace, plus window helpers. The URL opener and the program
 * starter live in Guarded statics, and the modal handler lives in a plain static; each entry point
 * uses the replacement when one is set and otherwise falls back to the Qt call. The saved-document
 * notice, the upper-case typing filter and window placement are self-contained helpers built on
 * top of these.
 */
#include "common/desktop.h"

#include <QDialog>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "common/guarded.h"

namespace zerda {

namespace {

Guarded<UrlOpener>& urlOpener() {
    // A function-local static is built on first use, so it exists whichever file calls the setter
    // first.
    static Guarded<UrlOpener> opener;
    return opener;
}

Guarded<ProgramStarter>& programStarter() {
    static Guarded<ProgramStarter> starter;
    return starter;
}

}  // namespace

void setProgramStarter(ProgramStarter starter) {
    programStarter().set(std::move(starter));
}

bool startDetachedProgram(const QString& program, const QStringList& arguments) {
    const ProgramStarter starter = programStarter().get();
    // An empty starter falls back to QProcess::startDetached.
    return starter ? starter(program, arguments) : QProcess::startDetached(program, arguments);
}

void setUrlOpener(UrlOpener opener) {
    urlOpener().set(std::move(opener));
}

bool openWithDesktop(const QUrl& url) {
    const UrlOpener opener = urlOpener().get();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void showSavedDocument(QWidget* owner, const QString& path) {
    // The opener's result is ignored: the notice appears whether or not a viewer took the file.
    openWithDesktop(QUrl::fromLocalFile(path));
    showSavedNotice(owner, path);
}

void showSavedNotice(QWidget* owner, const QString& path) {
    auto* notice =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Belge Kaydedildi"),
                        QStringLiteral("Belge kaydedildi:\n%1").arg(QDir::toNativeSeparators(path)),
                        QMessageBox::NoButton, owner);
    notice->setObjectName(QStringLiteral("savedNotice"));
    // The notice deletes itself when closed and leaves the owner usable while it stands.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* folder = notice->addButton(QStringLiteral("Klasörü Aç"), QMessageBox::ActionRole);
    notice->addButton(QStringLiteral("Tamam"), QMessageBox::AcceptRole);
    // Computed once from the file's absolute directory and captured by value in the click handler.
    const QUrl folderUrl = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    // The folder button would close the notice; it opens the folder and leaves it standing.
    folder->disconnect();
    QObject::connect(folder, &QPushButton::clicked, notice,
                     [folderUrl] { openWithDesktop(folderUrl); });
    notice->show();
}

QString typedUpperCase(const QString& typed) {
    // Unicode's own mapping, the same in every language: "i" and "ı" become "I".
    return typed.toUpper();
}

namespace {

// Hands the edit each typed key with its text in upper case; pasted text is not a key.
class UpperCaseTyping : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString upper = typedUpperCase(key->text());
        // Keys whose text is already upper case, or that have no text, pass on untouched; the same
        // check lets the re-sent event through the filter without looping.
        if (upper == key->text())
            return false;
        // Same key, modifiers, repeat flag and count; only the text is changed.
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), upper, key->isAutoRepeat(),
                        ushort(key->count()));
        QCoreApplication::sendEvent(watched, &typed);
        // Returns true so the original lower-case event never reaches the edit.
        return true;
    }
};

}  // namespace

void upperCaseEntry(QLineEdit* edit) {
    // The filter is parented to the edit, so it is deleted together with it.
    edit->installEventFilter(new UpperCaseTyping(edit));
}

void placeCentred(QWidget* window, const QWidget* over) {
    const QScreen* screen = over && over->screen() ? over->screen() : window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect placed = window->frameGeometry();
    placed.moveCenter(over ? over->frameGeometry().center() : area.center());
    if (area.isValid()) {
        // Example: free area 0..1919, window 800 wide centred at 1900 gives a left of 1500,
        // clamped to 1120. std::max keeps the upper bound from falling below area.left() when the
        // window is wider than the area.
        placed.moveLeft(std::clamp(placed.left(), area.left(),
                                   std::max(area.left(), area.right() + 1 - placed.width())));
        placed.moveTop(std::clamp(placed.top(), area.top(),
                                  std::max(area.top(), area.bottom() + 1 - placed.height())));
    }
    window->move(placed.topLeft());
}

void fillScreen(QWidget* window) {
    // The geometry is set first, so the window fills the screen even where the maximised flag has
    // no effect.
    if (const QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

namespace {
ModalHandler& modalHandler() {
    static ModalHandler handler;
    return handler;
}
}  // namespace

void setModalHandler(ModalHandler handler) {
    modalHandler() = std::move(handler);
}

int runModal(QDialog* dialog) {
    // An empty std::function tests false, so the dialog's own exec() runs.
    if (const ModalHandler& handler = modalHandler())
        return handler(dialog);
    return dialog->exec();
}

}  // namespace zerda
