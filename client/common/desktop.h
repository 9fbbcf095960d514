#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

class QLineEdit;

namespace zerda {

// Opens an address or a file with the desktop's program for it; tests replace the opener.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
bool openWithDesktop(const QUrl& url);

// Starts a program on its own, not waiting for it; tests replace the starter.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void setProgramStarter(ProgramStarter starter);
bool startDetachedProgram(const QString& program, const QStringList& arguments);

// An entry that turns typed letters into upper case as the platform's upper-case edit boxes do:
// by Unicode's mapping, the same in every language, so "i" and "ı" both become "I" (never "İ").
// Pasted text stays as it is.
void upperCaseEntry(QLineEdit* edit);
QString typedUpperCase(const QString& typed);

}  // namespace zerda
