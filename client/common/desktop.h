#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

class QDialog;
class QLineEdit;
class QWidget;

namespace zerda {

// Opens an address or a file with the desktop's program for it; tests replace the opener.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
bool openWithDesktop(const QUrl& url);
// A document just saved: opened with the desktop's viewer, and a notice over the owner (not
// modal, named "savedNotice") says where it lies, with "Klasörü Aç" for its folder, so that a
// document no viewer shows is not lost to the user.
void showSavedDocument(QWidget* owner, const QString& path);
// The same notice alone, for a file the user saves to use elsewhere (a spreadsheet).
void showSavedNotice(QWidget* owner, const QString& path);

// Starts a program on its own, not waiting for it; tests replace the starter.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void setProgramStarter(ProgramStarter starter);
bool startDetachedProgram(const QString& program, const QStringList& arguments);

// An entry that turns typed letters into upper case as the platform's upper-case edit boxes do:
// by Unicode's mapping, the same in every language, so "i" and "ı" both become "I" (never "İ").
// Pasted text stays as it is.
void upperCaseEntry(QLineEdit* edit);
QString typedUpperCase(const QString& typed);

// Moves a window so that it stands centred over `over` (or its screen's free area when there is
// none) and wholly on that screen.
void placeCentred(QWidget* window, const QWidget* over = nullptr);

// Maximises a window; where nothing manages the windows, it takes the screen's free area all the
// same.
void fillScreen(QWidget* window);

// Shows a dialog modally and returns its result. A handler set for tests gets the dialog instead,
// does with it what the user would, and returns the result; an empty one restores the dialog's
// own loop.
using ModalHandler = std::function<int(QDialog* dialog)>;
void setModalHandler(ModalHandler handler);
int runModal(QDialog* dialog);

}  // namespace zerda
