#pragma once

#include <QBuffer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zerda {

class ClientDataSet;

inline const QString kParaBicimi = QStringLiteral("#,###,##0.00");
// Unit prices: two decimals, up to four when the price has them.
inline const QString kFiyatBicimi = QStringLiteral("#,###,##0.00##");
// Quantities: whole pieces without decimals.
inline const QString kAdetBicimi = QStringLiteral("#,###,##0.####");

// The display format of a floating-point field by its name: a quantity, a unit price or money.
QString displayFormatFor(const QString& fieldName);
// Gives every floating-point field of the data set its display format (displayFormatFor).
void FormatAyarla(ClientDataSet& dataSet);

// x rounded to two decimals, halves away from zero, from its decimal form (2.675 -> 2.68).
double IkiHaneYuvarla(double x);

// True when the data set is open and has at least one row.
bool KayitVarmi(const ClientDataSet& dataSet);
// True when a row has SEC equal to 1; the cursor stays on the first such row (past the last row
// when there is none).
bool SeciliVarmi(ClientDataSet& dataSet);

// Percent-encodes the path and the query of a complete URL (UTF-8 bytes), leaving the scheme and
// the host as they are.
QString UrlKodla(const QString& url);

// The Chrome (or Chromium) program file, or the empty text when there is none.
QString ChromeYolu();
// Whether a file exists: the seam the browser look-ups use, which tests replace.
void setFileExistsCheck(std::function<bool(const QString&)> check);

// The program's working folder ("mercanlik" in the user's roaming settings folder), created when
// missing; no trailing separator.
QString YerelKlasor();
// The user's Documents folder.
QString BelgelerKlasoru();

// The bytes of a text of two-digit hexadecimal pairs ("FFD8FF"; a last single digit is a byte of
// its own: "ABC" is AB 0C), as a stream at its start. An empty text gives an empty stream; a
// character that is not a hexadecimal digit raises Error.
std::unique_ptr<QBuffer> HexToStream(const QString& text);

// The text without the characters up to and including the blank (controls too) at both ends.
QString Trim(const QString& text);

// Lines joined in comma form: a line holding a blank, a control character, a double quote or a
// comma is put in double quotes with its quotes doubled; the lines are joined by commas alone.
// A single empty line is two double quotes.
QString CommaText(const QStringList& lines);
// The lines of a multi-line text as an editor holds them: split at line breaks, a last line
// break closing the last line rather than starting an empty one.
QStringList linesOf(const QString& text);

// Column widths by weight: u = trunc((gridWidth - 30) / sum of weights), each column weight * u.
// Empty when the weights add up to 0 (the columns keep their widths).
QList<int> weightedColumnWidths(const QList<int>& weights, int gridWidth);
// Screens this narrow or narrower fit columns to their content instead.
inline constexpr int kNarrowScreenWidth = 1152;

}  // namespace zerda
