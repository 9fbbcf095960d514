/*
 * Holds a table of typed columns, stores its cells and writes it as JSON, and reads and writes the
 * text forms of dates. Each Column keeps its values in one of three vectors chosen by its type's
 * storage, plus a null flag per row; text cells are start and length references into one character
 * buffer per column. DataTable keeps every column the same length and converts QVariant values to
 * and from storage. Columns filled directly must be sealed with finishColumns before rows are
 * counted. Dates are stored as real day numbers and turned into text only when written.
 */
#include "protocol/datatable.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

#include "protocol/errors.h"
#include "protocol/jsonwriter.h"

namespace zerda {

// The cast lets any integer through; only the eight listed codes return true, and every other
// value falls out of the switch.
bool isKnownDbxType(int code) {
    switch (DbxType(code)) {
        case DbxType::AnsiString:
        case DbxType::Date:
        case DbxType::Boolean:
        case DbxType::Int32:
        case DbxType::Double:
        case DbxType::DateTime:
        case DbxType::Int64:
        case DbxType::WideString:
            return true;
    }
    return false;
}

// A code outside the enum comes out as its number, so error messages still name it.
QString dbxTypeName(DbxType type) {
    switch (type) {
        case DbxType::AnsiString:
            return QStringLiteral("AnsiString");
        case DbxType::Date:
            return QStringLiteral("Date");
        case DbxType::Boolean:
            return QStringLiteral("Boolean");
        case DbxType::Int32:
            return QStringLiteral("Int32");
        case DbxType::Double:
            return QStringLiteral("Double");
        case DbxType::DateTime:
            return QStringLiteral("DateTime");
        case DbxType::Int64:
            return QStringLiteral("Int64");
        case DbxType::WideString:
            return QStringLiteral("WideString");
    }
    return QString::number(int(type));
}

// Boolean is kept as an integer 0 or 1, and Date and DateTime as real day numbers; any code not
// listed is kept as text.
Column::Storage storageOf(DbxType type) {
    switch (type) {
        case DbxType::Int32:
        case DbxType::Int64:
        case DbxType::Boolean:
            return Column::Storage::Integer;
        case DbxType::Double:
        case DbxType::Date:
        case DbxType::DateTime:
            return Column::Storage::Real;
        case DbxType::AnsiString:
        case DbxType::WideString:
            break;
    }
    return Column::Storage::Text;
}

// ---------------------------------------------------------------------------------------------
// Column

Column::Column(ColumnInfo info) : m_info(std::move(info)), m_storage(storageOf(m_info.type)) {}

// Only the vector matching the storage grows; the character buffer is sized separately as texts
// arrive.
void Column::reserve(qsizetype rows) {
    m_nulls.reserve(size_t(rows));
    switch (m_storage) {
        case Storage::Integer:
            m_integers.reserve(size_t(rows));
            break;
        case Storage::Real:
            m_reals.reserve(size_t(rows));
            break;
        case Storage::Text:
            m_texts.reserve(size_t(rows));
            break;
    }
}

// Every storage keeps a placeholder, so row indexes stay aligned with m_nulls; a null text is an
// empty reference at the buffer's current end.
void Column::appendNull() {
    switch (m_storage) {
        case Storage::Integer:
            m_integers.push_back(0);
            break;
        case Storage::Real:
            m_reals.push_back(0.0);
            break;
        case Storage::Text:
            m_texts.push_back({m_characters.size(), 0});
            break;
    }
    m_nulls.push_back(true);
}

// Assumes Integer storage; nothing here checks that.
void Column::appendInteger(qint64 value) {
    m_integers.push_back(value);
    m_nulls.push_back(false);
}

void Column::appendReal(double value) {
    m_reals.push_back(value);
    m_nulls.push_back(false);
}

// Returns where the copy starts in the buffer; the caller pairs it with the length in a TextRef.
qsizetype Column::addCharacters(QStringView value) {
    const qsizetype start = m_characters.size();
    const QChar* base = m_characters.constData();
    // A view into this buffer would dangle if reserve or append reallocated it, so such text is
    // first copied out to a QString.
    if (value.data() >= base && value.data() < base + m_characters.size()) {
        m_characters.append(value.toString());  // a slice of this very buffer
    } else {
        // Grows to twice the capacity, or to what is needed plus 64 if that is more, so a run of
        // appends reallocates only now and then.
        if (m_characters.capacity() < start + value.size())
            m_characters.reserve(
                std::max<qsizetype>(2 * m_characters.capacity(), start + value.size() + 64));
        m_characters.append(value);
    }
    return start;
}

void Column::appendText(QStringView value) {
    m_texts.push_back({addCharacters(value), value.size()});
    m_nulls.push_back(false);
}

namespace {

// UTF-8 to UTF-16, written to out; returns the units written (never more than the bytes read).
// A malformed sequence becomes U+FFFD, byte by byte, as Qt's own decoder does.
qsizetype decodeUtf8(const uchar* in, qsizetype length, char16_t* out) {
    const uchar* const end = in + length;
    char16_t* o = out;
    auto continuation = [&](qsizetype i) { return (in[i] & 0xC0) == 0x80; };
    while (in < end) {
        const uchar c = *in;
        if (c < 0x80) {
            *o++ = c;
            ++in;
            continue;
        }
        const qsizetype left = end - in;
        // C0 and C1 are excluded because they only start overlong forms; for example C3 A9 gives
        // (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF && left >= 2 && continuation(1)) {
            *o++ = char16_t(((c & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
            continue;
        }
        if (c >= 0xE0 && c <= 0xEF && left >= 3 && continuation(1) && continuation(2)) {
            const char32_t cp = ((c & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F);
            // Rejects overlong three-byte forms below 0x800 and the surrogate range, which has no
            // meaning on its own in UTF-16.
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                *o++ = char16_t(cp);
                in += 3;
                continue;
            }
        }
        if (c >= 0xF0 && c <= 0xF4 && left >= 4 && continuation(1) && continuation(2) &&
            continuation(3)) {
            const char32_t cp = ((c & 0x07) << 18) | ((in[1] & 0x3F) << 12) |
                                ((in[2] & 0x3F) << 6) | (in[3] & 0x3F);
            // Splits into a surrogate pair; for example U+1F600 gives 0xF600 after subtracting
            // 0x10000, so D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
                in += 4;
                continue;
            }
        }
        *o++ = 0xFFFD;
        ++in;
    }
    return o - out;
}

}  // namespace

// Makes room for one unit per byte, decodes in place, then shrinks to the units written; the two
// bytes C3 A9 leave one unit.
void Column::appendUtf8Text(const char* utf8, qsizetype length) {
    // Decodes straight into the column's buffer.
    const qsizetype start = m_characters.size();
    if (m_characters.capacity() < start + length)
        m_characters.reserve(std::max<qsizetype>(2 * m_characters.capacity(), start + length + 64));
    m_characters.resize(start + length);
    const qsizetype written = decodeUtf8(reinterpret_cast<const uchar*>(utf8), length,
                                         reinterpret_cast<char16_t*>(m_characters.data()) + start);
    m_characters.resize(start + written);
    m_texts.push_back({start, written});
    m_nulls.push_back(false);
}

// The reference is reset to empty; the row's old characters stay in the buffer, unreferenced.
void Column::setNull(qsizetype row) {
    switch (m_storage) {
        case Storage::Integer:
            m_integers[size_t(row)] = 0;
            break;
        case Storage::Real:
            m_reals[size_t(row)] = 0.0;
            break;
        case Storage::Text:
            m_texts[size_t(row)] = {0, 0};
            break;
    }
    m_nulls[size_t(row)] = true;
}

void Column::setInteger(qsizetype row, qint64 value) {
    m_integers[size_t(row)] = value;
    m_nulls[size_t(row)] = false;
}

void Column::setReal(qsizetype row, double value) {
    m_reals[size_t(row)] = value;
    m_nulls[size_t(row)] = false;
}

// The new text is appended to the buffer and the row points at it; the earlier characters are not
// reused.
void Column::setText(qsizetype row, QStringView value) {
    m_texts[size_t(row)] = {addCharacters(value), value.size()};
    m_nulls[size_t(row)] = false;
}

// Removing a text row drops only its reference; the buffer keeps its characters, and other rows'
// references stay valid.
void Column::removeAt(qsizetype row) {
    const auto at = size_t(row);
    switch (m_storage) {
        case Storage::Integer:
            m_integers.erase(m_integers.begin() + qsizetype(at));
            break;
        case Storage::Real:
            m_reals.erase(m_reals.begin() + qsizetype(at));
            break;
        case Storage::Text:
            m_texts.erase(m_texts.begin() + qsizetype(at));
            break;
    }
    m_nulls.erase(m_nulls.begin() + qsizetype(at));
}

// Never grows a column, because each size is capped at its current one. The character buffer is
// emptied only at zero rows, since any remaining reference may point anywhere in it.
void Column::truncate(qsizetype rows) {
    const auto n = size_t(rows);
    m_integers.resize(std::min(n, m_integers.size()));
    m_reals.resize(std::min(n, m_reals.size()));
    if (m_texts.size() > n)
        m_texts.resize(n);
    if (n == 0)
        m_characters.clear();
    m_nulls.resize(std::min(n, m_nulls.size()));
}

// Precondition: other has the same storage and holds at least first + count rows. Texts are copied
// through addCharacters, which also copes with other being this column.
void Column::appendFrom(const Column& other, qsizetype first, qsizetype count) {
    const auto from = size_t(first), to = size_t(first + count);
    switch (m_storage) {
        case Storage::Integer:
            m_integers.insert(m_integers.end(), other.m_integers.begin() + qsizetype(from),
                              other.m_integers.begin() + qsizetype(to));
            break;
        case Storage::Real:
            m_reals.insert(m_reals.end(), other.m_reals.begin() + qsizetype(from),
                           other.m_reals.begin() + qsizetype(to));
            break;
        case Storage::Text:
            m_texts.reserve(m_texts.size() + size_t(count));
            for (size_t r = from; r < to; ++r) {
                const TextRef& t = other.m_texts[r];
                m_texts.push_back(
                    {addCharacters(QStringView(other.m_characters).mid(t.start, t.length)),
                     t.length});
            }
            break;
    }
    m_nulls.insert(m_nulls.end(), other.m_nulls.begin() + qsizetype(from),
                   other.m_nulls.begin() + qsizetype(to));
}

// ---------------------------------------------------------------------------------------------
// DataTable

int DataTable::addColumn(ColumnInfo info) {
    // Filled with one null per existing row, so the new column matches the table's length.
    Column column(std::move(info));
    for (qsizetype i = 0; i < m_rows; ++i)
        column.appendNull();
    m_columns.push_back(std::move(column));
    return int(m_columns.size()) - 1;
}

// Case-insensitive and first match wins; -1 when no column has the name.
int DataTable::indexOf(QStringView name) const {
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (QStringView(m_columns[i].info().name).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Converts back from storage by the column's type, so Int32 gives int, Boolean gives bool, and
// Date gives a QDate rather than the stored day number.
QVariant DataTable::value(qsizetype row, int column) const {
    const Column& c = m_columns[size_t(column)];
    if (c.isNull(row))
        return QVariant();
    switch (c.info().type) {
        case DbxType::Int32:
            return QVariant(int(c.integerAt(row)));
        case DbxType::Int64:
            return QVariant(qlonglong(c.integerAt(row)));
        case DbxType::Boolean:
            return QVariant(c.integerAt(row) != 0);
        case DbxType::Double:
            return QVariant(c.realAt(row));
        case DbxType::Date:
            return QVariant(dateFromDayNumber(c.realAt(row)));
        case DbxType::DateTime:
            return QVariant(dateTimeFromDayNumber(c.realAt(row)));
        case DbxType::AnsiString:
        case DbxType::WideString:
            break;
    }
    return QVariant(c.textAt(row).toString());
}

namespace {

[[noreturn]] void cannotStore(const ColumnInfo& info, const QVariant& value) {
    throw ProtocolError(QStringLiteral("\"%1\" sütununa (%2) \"%3\" değeri yazılamaz")
                            .arg(info.name, dbxTypeName(info.type), value.toString()));
}

// Throws before anything is stored, so a rejected value leaves the cell unchanged. A double is
// taken only when whole, so 3.0 gives 3 and 2.5 is refused.
qint64 integerFrom(const ColumnInfo& info, const QVariant& value) {
    if (info.type == DbxType::Boolean) {
        // Any value convertible to a number is accepted and read through toBool, so 0 gives 0 and
        // other numbers give 1.
        if (value.typeId() == QMetaType::Bool || value.canConvert<qlonglong>())
            return value.toBool() ? 1 : 0;
        cannotStore(info, value);
    }
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (std::trunc(d) != d)
            cannotStore(info, value);
    }
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok)
        cannotStore(info, value);
    // Int32 columns also refuse values outside the 32-bit range; Int64 columns only need the
    // conversion to succeed.
    if (info.type == DbxType::Int32 &&
        (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()))
        cannotStore(info, value);
    return v;
}

double realFrom(const ColumnInfo& info, const QVariant& value) {
    // Dates and date-times become day numbers, and a date-time stored in a Date column loses its
    // time of day through truncation.
    if (value.typeId() == QMetaType::QDate)
        return dayNumberFromDate(value.toDate());
    if (value.typeId() == QMetaType::QDateTime) {
        const TDate day = dayNumberFromDateTime(value.toDateTime());
        return info.type == DbxType::Date ? std::trunc(day) : day;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        cannotStore(info, value);
    return v;
}

}  // namespace

void DataTable::setValue(qsizetype row, int column, const QVariant& value) {
    Column& c = m_columns[size_t(column)];
    // Both an invalid variant and a null of any type clear the cell.
    if (!value.isValid() || value.isNull()) {
        c.setNull(row);
        return;
    }
    switch (c.storage()) {
        case Column::Storage::Integer:
            c.setInteger(row, integerFrom(c.info(), value));
            break;
        case Column::Storage::Real:
            c.setReal(row, realFrom(c.info(), value));
            break;
        case Column::Storage::Text:
            // Every other value goes through toString, so numbers stored in text columns are kept
            // as their text.
            c.setText(row, value.toString());
            break;
    }
}

qsizetype DataTable::appendRow() {
    for (Column& c : m_columns)
        c.appendNull();
    // Returns the new row's index, which is the row count before the append.
    return m_rows++;
}

// Precondition: row is in range; every column loses the same row, so lengths stay equal.
void DataTable::removeRow(qsizetype row) {
    for (Column& c : m_columns)
        c.removeAt(row);
    --m_rows;
}

void DataTable::clearRows() {
    for (Column& c : m_columns)
        c.truncate(0);
    m_rows = 0;
}

// Unlike indexOf, names are compared here with case.
bool DataTable::sameStructure(const DataTable& other) const {
    if (other.columnCount() != columnCount())
        return false;
    for (int i = 0; i < columnCount(); ++i)
        if (other.columnInfo(i).name != columnInfo(i).name ||
            other.columnInfo(i).type != columnInfo(i).type)
            return false;
    return true;
}

void DataTable::appendRowsFrom(const DataTable& other, qsizetype firstRow) {
    // A firstRow past the end gives zero rows; with 10 rows in other and firstRow 4, six rows are
    // appended.
    const qsizetype count = std::max<qsizetype>(0, other.rowCount() - firstRow);
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].appendFrom(other.m_columns[i], firstRow, count);
    m_rows += count;
}

// Needed after columns are filled directly, since m_rows is otherwise counted only by appendRow,
// appendRowsFrom, removeRow and clearRows. A first column of 5 values beside one of 4 throws with
// the numbers 4 and 5.
void DataTable::finishColumns() {
    if (m_columns.empty()) {
        m_rows = 0;
        return;
    }
    const qsizetype rows = m_columns.front().size();
    for (const Column& c : m_columns)
        if (c.size() != rows)
            throw ProtocolError(QStringLiteral("Tablonun \"%1\" sütununda %2 değer var, %3 olmalı")
                                    .arg(c.info().name)
                                    .arg(c.size())
                                    .arg(rows));
    m_rows = rows;
}

// Compares through value(), so nulls match only nulls and placeholder values never matter.
bool DataTable::operator==(const DataTable& other) const {
    if (!sameStructure(other) || rowCount() != other.rowCount())
        return false;
    for (int c = 0; c < columnCount(); ++c)
        for (qsizetype r = 0; r < rowCount(); ++r)
            if (value(r, c) != other.value(r, c))
                return false;
    return true;
}

// Writes "table" as one descriptor array per column, with the name, type code, position and
// remaining fields in a fixed order; then one key per column name holding its values row by row.
void DataTable::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("table");
    out.beginArray();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnInfo& info = m_columns[i].info();
        out.beginArray();
        out.string(info.name);
        out.integer(int(info.type));
        out.integer(qint64(i));
        out.integer(info.subType);
        out.integer(info.scale);
        out.integer(info.size);
        out.integer(info.precision);
        out.integer(info.childPosition);
        out.boolean(info.nullable);
        out.boolean(info.hidden);
        out.integer(info.direction);
        out.boolean(info.valueParameter);
        out.boolean(info.literal);
        out.endArray();
    }
    out.endArray();
    for (const Column& c : m_columns) {
        out.key(c.info().name);
        out.beginArray();
        for (qsizetype r = 0; r < m_rows; ++r) {
            // Null cells are written as JSON null whatever the type.
            if (c.isNull(r)) {
                out.null();
                continue;
            }
            switch (c.info().type) {
                case DbxType::Boolean:
                    out.boolean(c.integerAt(r) != 0);
                    break;
                case DbxType::Int32:
                case DbxType::Int64:
                    out.integer(c.integerAt(r));
                    break;
                case DbxType::Double:
                    out.number(c.realAt(r));
                    break;
                // Day numbers go out as date texts, in the same shapes the parse functions below
                // read.
                case DbxType::Date:
                    out.string(formatWireDate(c.realAt(r)));
                    break;
                case DbxType::DateTime:
                    out.string(formatWireDateTime(c.realAt(r)));
                    break;
                case DbxType::AnsiString:
                case DbxType::WideString:
                    out.string(c.textAt(r));
                    break;
            }
        }
        out.endArray();
    }
    out.endObject();
}

QByteArray DataTable::toJson() const {
    JsonWriter out;
    writeJson(out);
    return out.text();
}

// ---------------------------------------------------------------------------------------------
// Date texts

QString formatWireDate(TDate day) {
    return dateFromDayNumber(day).toString(QStringLiteral("yyyy-MM-dd"));
}

QString formatWireDateTime(TDate day) {
    return dateTimeFromDayNumber(day).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

// Precondition: text holds at least at + count characters; callers check the length first.
bool readDigits(const char* text, size_t at, size_t count, int& out) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

bool parseWireDate(const char* text, size_t length, TDate& out) {
    int y, m, d;
    // The length test comes first so that the checks of positions 4 and 7 and the digit reads stay
    // inside the text.
    if (length < 10 || text[4] != '-' || text[7] != '-' || !readDigits(text, 0, 4, y) ||
        !readDigits(text, 5, 2, m) || !readDigits(text, 8, 2, d))
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    out = dayNumberFromDate(date);
    // out is set even when false is returned. Ten characters, or a space or T at position 10,
    // pass; nothing after the separator is checked here.
    return length == 10 || (length > 10 && (text[10] == ' ' || text[10] == 'T'));
}

bool parseWireDateTime(const char* text, size_t length, TDate& out) {
    TDate day;
    if (!parseWireDate(text, length, day))
        return false;
    if (length == 10) {
        out = day;
        return true;
    }
    int h, mi, s, ms = 0;
    // A time needs at least 19 characters, with colons at 13 and 16 and two digits each for hours,
    // minutes and seconds.
    if (length < 19 || text[13] != ':' || text[16] != ':' || !readDigits(text, 11, 2, h) ||
        !readDigits(text, 14, 2, mi) || !readDigits(text, 17, 2, s))
        return false;
    if (length > 19) {
        // Allows one to three fraction digits after a dot; a bare dot (20 characters) or more than
        // three digits is refused.
        if (text[19] != '.' || length > 23 || length == 20)
            return false;
        if (!readDigits(text, 20, length - 20, ms))
            return false;
        // Scales a short fraction to milliseconds: a single digit 5 is multiplied by ten twice,
        // giving 500.
        for (size_t i = length - 20; i < 3; ++i)
            ms *= 10;
    }
    // QTime rejects out-of-range parts, such as an hour of 24 or a minute of 60.
    const QTime time(h, mi, s, ms);
    if (!time.isValid())
        return false;
    out = dayNumberFromDateTime(QDateTime(dateFromDayNumber(day), time));
    return true;
}

}  // namespace zerda
