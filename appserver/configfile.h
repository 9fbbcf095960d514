#pragma once

#include <QHash>
#include <QString>

namespace zerda::appserver {

// The server's configuration file (/etc/zerda-appserver/appserver.conf): an INI file whose
// "[serve]" section (or the lines before any section) holds `key = value` lines, one for each
// option of `serve` without its dashes ("port = 9091" for "--port 9091"); "#" and ";" begin a
// comment line. Read into the options not given on the command line, which win.
//
// Raises UsageError naming the file and the line for an unknown key or section, a line that is
// not `key = value`, a key given twice, and a value the option does not take.
QHash<QString, QString> readConfigFile(const QString& path);

// The serve options a configuration file may hold, with dashes ("--port").
const QStringList& configurableOptions();

// Checks a value the way the option takes it; the complaint when it does not, empty otherwise.
QString complaintAbout(const QString& option, const QString& value);

}  // namespace zerda::appserver
