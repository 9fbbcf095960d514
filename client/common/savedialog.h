#pragma once

#include <QString>

class QWidget;

namespace zerda {

// Asks where to save a file with the program's own dialog: wide enough for the file list's
// columns, and file dates in the program's Turkish form ("01.11.2026 09:05") whatever language
// the system speaks. Goes through runModal, so tests answer it. Returns the chosen path, or the
// empty text when the user cancels.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter);

}  // namespace zerda
