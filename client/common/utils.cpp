/*
 * Small helpers shared by the client: display formats chosen from field names, dataset checks, URL
 * percent-encoding, local folders, hex decoding, sharing a width among columns, and splitting and
 * joining text. The file-existence test used to find the browser sits in a guarded, replaceable
 * function, so tests can give their own answer through setFileExistsCheck.
 */
#include "common/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "common/clientdataset.h"
#include "common/guarded.h"
#include "protocol/decimal.h"
#include "protocol/errors.h"

namespace zerda {

namespace {

using FileCheck = std::function<bool(const QString&)>;

bool isFile(const QString& path) {
    return QFileInfo(path).isFile();
}

Guarded<FileCheck>& fileExistsCheck() {
    static Guarded<FileCheck> check{FileCheck(isFile)};
    return check;
}

bool fileExists(const QString& path) {
    return fileExistsCheck().get()(path);
}

}  // namespace

void setFileExistsCheck(std::function<bool(const QString&)> check) {
    // An empty function restores the real file system test.
    fileExistsCheck().set(check ? std::move(check) : FileCheck(isFile));
}

QString displayFormatFor(const QString& fieldName) {
    // Counted in pieces, or a VAT rate: a part shows, ",00" does not.
    static const QStringList quantities = {QStringLiteral("KDV"),
                                           QStringLiteral("MIKTAR"),
                                           QStringLiteral("KALAN"),
                                           QStringLiteral("TESLIMEDILEN"),
                                           QStringLiteral("ELDEKI"),
                                           QStringLiteral("ALINANSIPARIS"),
                                           QStringLiteral("VERILENSIPARIS"),
                                           QStringLiteral("ADET")};
    // A line's discount rates (INDIRIM1, STOKHAR_INDIRIM2, INDIRIMORANI1) read as the typed
    // rates do: "25", "7,5".
    static const QRegularExpression discountRate(QStringLiteral("(^|_)INDIRIM(ORANI)?[1-4]$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // Quantities are checked first, so "FIYAT_MIKTAR" still gets the quantity format;
    // "STOKHAR_INDIRIM2" matches the discount pattern, while "INDIRIM5" does not and falls through
    // to the checks below.
    if (quantities.contains(fieldName, Qt::CaseInsensitive) ||
        fieldName.endsWith(QLatin1String("_MIKTAR"), Qt::CaseInsensitive) ||
        discountRate.match(fieldName).hasMatch())
        return kAdetBicimi;
    // A unit price is kept with up to four decimals; amounts worked out from it add up only when
    // they are shown.
    if (fieldName.contains(QLatin1String("FIYAT"), Qt::CaseInsensitive) ||
        fieldName.compare(QLatin1String("KDVDAHIL"), Qt::CaseInsensitive) == 0)
        return kFiyatBicimi;
    // Any other name, such as "TUTAR", takes the money format.
    return kParaBicimi;
}

void FormatAyarla(ClientDataSet& dataSet) {
    // Only Double fields get a format here; fields of other types keep theirs.
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.fieldInfo(i).type == DbxType::Double)
            dataSet.setDisplayFormat(i, displayFormatFor(dataSet.fieldInfo(i).name));
}

double IkiHaneYuvarla(double x) {
    return roundToCents(x);
}

bool KayitVarmi(const ClientDataSet& dataSet) {
    return dataSet.Active() && dataSet.RecordCount() > 0;
}

// Walks from the first row and stops on the first row whose SEC is 1, so this call moves the
// dataset's cursor.
bool SeciliVarmi(ClientDataSet& dataSet) {
    if (!KayitVarmi(dataSet))
        return false;
    const Field sec = dataSet.FieldByName(QStringLiteral("SEC"));
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        if (sec.AsInteger() == 1)
            return true;
    return false;  // the cursor is past the last row
}

QString UrlKodla(const QString& url) {
    const QUrl parsed(url, QUrl::TolerantMode);
    // Text that does not parse or has no scheme is encoded whole, with "/:?&=#" kept as they are.
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return QString::fromLatin1(QUrl::toPercentEncoding(url, "/:?&=#"));
    QString out = parsed.scheme() + QStringLiteral("://");
    if (!parsed.userInfo().isEmpty())
        out += parsed.userInfo() + QLatin1Char('@');
    out += parsed.host();
    if (parsed.port() != -1)
        out += QLatin1Char(':') + QString::number(parsed.port());
    // The path is fully decoded first, so characters that were already encoded are not encoded
    // twice.
    out += QString::fromLatin1(QUrl::toPercentEncoding(parsed.path(QUrl::FullyDecoded), "/"));
    if (parsed.hasQuery()) {
        // Each key and value by itself, so "&" and "=" keep separating them.
        QStringList pairs;
        // Only the first "=" of a pair separates key from value, any later one is encoded; the
        // query "q=a b&x" becomes "q=a%20b&x".
        for (const QString& pair : parsed.query(QUrl::FullyDecoded).split(QLatin1Char('&'))) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq < 0)
                pairs << QString::fromLatin1(QUrl::toPercentEncoding(pair));
            else
                pairs << QString::fromLatin1(QUrl::toPercentEncoding(pair.left(eq))) +
                             QLatin1Char('=') +
                             QString::fromLatin1(QUrl::toPercentEncoding(pair.mid(eq + 1)));
        }
        out += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    }
    if (parsed.hasFragment())
        out += QLatin1Char('#') +
               QString::fromLatin1(QUrl::toPercentEncoding(parsed.fragment(QUrl::FullyDecoded)));
    return out;
}

QString ChromeYolu() {
#ifdef Q_OS_WIN
    const QStringList candidates = {
        QStringLiteral("C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe"),
        QStringLiteral("C:\\Program Files (x86)\\Google\\Application\\chrome.exe"),
        QStringLiteral("C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"),
        QStringLiteral("C:\\Program Files\\Google\\Chrome\\chrome.exe"),
        QStringLiteral("C:\\Users\\") + WindowsKullaniciAl() +
            QStringLiteral("\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe"),
    };
#else
    const QStringList candidates = {
        QStringLiteral("/usr/bin/google-chrome"),
        QStringLiteral("/usr/bin/google-chrome-stable"),
        QStringLiteral("/opt/google/chrome/chrome"),
        QStringLiteral("/usr/bin/chromium"),
        QStringLiteral("/usr/bin/chromium-browser"),
        QStringLiteral("/snap/bin/chromium"),
    };
#endif
    // Candidates are tried in order and the first existing one wins; when none exists the empty
    // text is returned.
    for (const QString& path : candidates)
        if (fileExists(path))
            return path;
    return {};
}

QString YerelKlasor() {
    // Falls back to the home folder when no config location is known; the folder is created when
    // missing, and a failure to create it is not reported.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    const QString folder = QDir(base).filePath(QStringLiteral("mercanlik"));
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder);
}

// Empty when the system knows no documents location.
QString BelgelerKlasoru() {
    return QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// Decodes hex text into a read-only buffer owned by the caller; any character that is not a hex
// digit throws Error naming it.
std::unique_ptr<QBuffer> HexToStream(const QString& text) {
    QByteArray bytes;
    bytes.reserve((text.size() + 1) / 2);
    auto digit = [&](QChar c) {
        const int value = (c >= u'0' && c <= u'9')   ? c.unicode() - '0'
                          : (c >= u'A' && c <= u'F') ? c.unicode() - 'A' + 10
                          : (c >= u'a' && c <= u'f') ? c.unicode() - 'a' + 10
                                                     : -1;
        if (value < 0)
            throw Error(QStringLiteral("'%1' geçerli bir onaltılık değer değil").arg(c));
        return value;
    };
    // Two characters make one byte, high digit first, and a last lone digit makes a byte of its
    // own: "4a1" gives 0x4A then 0x01.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        int value = digit(text[i]);
        if (i + 1 < text.size())
            value = value * 16 + digit(text[i + 1]);
        bytes.append(char(value));
    }
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes);
    stream->open(QIODevice::ReadOnly);
    return stream;
}

QList<int> weightedColumnWidths(const QList<int>& weights, int gridWidth) {
    int sum = 0;
    for (int w : weights)
        sum += w;
    if (sum == 0)
        return {};
    // 30 pixels are held back before the width is shared: weights {1, 2, 1} on a width of 430 give
    // a unit of 100 and widths {100, 200, 100}; the remainder of the division goes unused.
    const int unit = int(std::trunc(double(gridWidth - 30) / double(sum)));
    QList<int> widths;
    for (int w : weights)
        widths << w * unit;
    return widths;
}

QString Trim(const QString& text) {
    qsizetype first = 0, last = text.size();
    // Every character at or below the space, control characters included, is cut from both ends,
    // so a tab and a space before "ab" and a control character after it leave "ab".
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

QString CommaText(const QStringList& lines) {
    // A lone empty line is told from no line at all.
    if (lines.size() == 1 && lines.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList fields;
    fields.reserve(lines.size());
    for (const QString& line : lines) {
        const bool quoted = std::any_of(line.begin(), line.end(), [](QChar c) {
            return c.unicode() <= u' ' || c == QLatin1Char('"') || c == QLatin1Char(',');
        });
        // A line is quoted when it holds a space or control character, a quote or a comma, with
        // its quotes doubled: {"a b", "c"} gives "\"a b\",c". An empty line among others stays
        // unquoted, so {"", "a"} gives ",a".
        fields << (quoted ? QLatin1Char('"') +
                                QString(line).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                                QLatin1Char('"')
                          : line);
    }
    return fields.join(QLatin1Char(','));
}

QStringList linesOf(const QString& text) {
    if (text.isEmpty())
        return {};
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Both "\r\n" and a lone "\r" end a line, and a final line end adds no empty line: "a\nb\n"
    // gives {"a", "b"}, while "a\n\n" gives {"a", ""}.
    QStringList lines = plain.split(QLatin1Char('\n'));
    if (plain.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

}  // namespace zerda
