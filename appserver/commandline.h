#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <climits>

#include "protocol/errors.h"

// What the administrator's commands share: the parsed command line, the streams they write to,
// and how a database text is written to a terminal.
namespace zerda::appserver {

class UsageError : public Error {
public:
    using Error::Error;
};

struct CommandLine {
    QString database;
    QString command;
    QStringList positional;
    QHash<QString, QString> options;

    int number(const QString& option, int fallback, int low, int high) const {
        if (!options.contains(option))
            return fallback;
        bool ok = false;
        const int v = options.value(option).toInt(&ok);
        if (!ok || v < low || v > high)
            throw UsageError(QStringLiteral("%1 için %2 ile %3 arasında bir sayı verin")
                                 .arg(option)
                                 .arg(low)
                                 .arg(high));
        return v;
    }

    // The positional value at index as a whole number of at least `low`; UsageError with
    // `complaint` otherwise.
    int positionalNumber(int index, const QString& complaint, int low = INT_MIN) const {
        bool ok = false;
        const int v = positional.at(index).toInt(&ok);
        if (!ok || v < low)
            throw UsageError(complaint);
        return v;
    }
};

QTextStream& out();
QTextStream& err();
// Raises UsageError unless the command has exactly count positional values.
void expectPositional(const CommandLine& line, int count);
// A text from the database as a terminal may show it.
QString printable(const QString& text);

}  // namespace zerda::appserver
