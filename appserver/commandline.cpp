#include "appserver/commandline.h"

namespace zerda::appserver {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

void expectPositional(const CommandLine& line, int count) {
    if (line.positional.size() != count)
        throw UsageError(QStringLiteral("%1 komutu %2 değer ister, %3 verildi")
                             .arg(line.command)
                             .arg(count)
                             .arg(line.positional.size()));
}

// A text from the database as a terminal line shows it: control characters, which could move the
// cursor, clear the screen or fake lines, and the marks that reverse the writing direction are
// shown escaped.
QString printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if ((u >= 0x80 && u < 0xA0) || (u >= 0x202A && u <= 0x202E) ||
                 (u >= 0x2066 && u <= 0x2069))
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

}  // namespace zerda::appserver
