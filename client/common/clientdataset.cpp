/*
 * Implements the cursor-based data set over a DataTable and the Field handles that read and write
 * one column of its current record. Operations check the state through requireActive and
 * requireBrowse, which throw Error when it forbids them. Edits collect in m_buffer until Post
 * writes them to the table. Changes are announced to listeners through notify, which
 * DisableControls silences and EnableControls replaces by one reset; shownText and formatFloat
 * give the text views display.
 */
#include "common/clientdataset.h"

#include "protocol/decimal.h"

namespace zerda {

// ---------------------------------------------------------------------------------------------
// Field

const QString& Field::FieldName() const {
    // A Field holds only the data set and a column index, so every read goes through the data set
    // and follows the cursor.
    return m_dataSet->fieldInfo(m_index).name;
}
DbxType Field::DataType() const {
    return m_dataSet->fieldInfo(m_index).type;
}
QVariant Field::Value() const {
    return m_dataSet->currentValue(m_index);
}
QString Field::AsString() const {
    const QVariant v = Value();
    return v.isValid() ? v.toString() : QString();
}
void Field::setValue(const QVariant& value) {
    m_dataSet->setCurrentValue(m_index, value);
}
namespace {

// A value as the views show it: numbers with the field's display format, dates in the locale's
// short form.
QString shownText(const QVariant& v, const QString& format, const QLocale& locale) {
    if (!v.isValid())
        return {};
    // Only doubles take the format; a format on an integer or text column has no effect here.
    if (!format.isEmpty() && v.typeId() == QMetaType::Double)
        return formatFloat(format, v.toDouble(), locale);
    // Days and months always with two digits ("01.11.2026"), as everywhere in the program; the
    // locale's short form drops the zero.
    if (v.typeId() == QMetaType::QDate)
        return locale.toString(v.toDate(), QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return locale.toString(v.toDateTime(), QStringLiteral("dd.MM.yyyy HH:mm"));
    return v.toString();
}

}  // namespace

QString Field::DisplayText() const {
    // The locale is read from the data set's private member, reachable because Field is a friend.
    return shownText(Value(), m_dataSet->displayFormat(m_index), m_dataSet->m_locale);
}

// ---------------------------------------------------------------------------------------------
// ClientDataSet

ClientDataSet::~ClientDataSet() {
    // Views may outlive their data set (a window's members go before its child widgets).
    const QList<DataSetListener*> listeners = m_listeners;
    // The list is copied and cleared first, so a listener calling removeListener from
    // dataSetDestroyed does not change the list being walked.
    m_listeners.clear();
    for (DataSetListener* l : listeners)
        l->dataSetDestroyed();
}

void ClientDataSet::requireActive(const char* operation) const {
    if (!Active())
        throw Error(
            QStringLiteral("Veri kümesi kapalı: %1 yapılamaz").arg(QLatin1String(operation)));
}

void ClientDataSet::requireBrowse(const char* operation) const {
    requireActive(operation);
    // Cursor moves, Locate, Append and Delete call this, so none of them runs while an edit or
    // insert is pending in m_buffer.
    if (m_state != State::Browse)
        throw Error(QStringLiteral("Veri kümesinde kaydedilmemiş bir değişiklik var: %1 yapılamaz")
                        .arg(QLatin1String(operation)));
}

void ClientDataSet::addField(const QString& name, DbxType type) {
    // Fields are added only while inactive, and a duplicate name throws instead of being shadowed
    // by the first, which indexOf would find.
    if (Active())
        throw Error(QStringLiteral("Açık veri kümesine alan eklenemez: %1").arg(name));
    if (m_table.indexOf(name) >= 0)
        throw Error(QStringLiteral("\"%1\" alanı zaten var").arg(name));
    ColumnInfo info;
    info.name = name;
    info.type = type;
    m_table.addColumn(std::move(info));
}

void ClientDataSet::CreateDataSet() {
    // The columns added so far are moved out, any rows dropped, and the result installed as a new
    // open table through reset.
    DataTable structure = std::move(m_table);
    structure.clearRows();
    reset(std::move(structure));
}

void ClientDataSet::setData(DataTable packet) {
    reset(std::move(packet));
}

// Display formats are cleared with each new table, so they must be set again after setData or
// CreateDataSet.
void ClientDataSet::reset(DataTable table) {
    notify([](DataSetListener* l) { l->dataSetAboutToReset(); });
    m_table = std::move(table);
    m_displayFormats.clear();
    m_buffer.clear();
    m_state = State::Browse;
    moveTo(0);
    notify([](DataSetListener* l) { l->dataSetReset(); });
}

void ClientDataSet::Open() {
    if (Active())
        return;
    notify([](DataSetListener* l) { l->dataSetAboutToReset(); });
    m_state = State::Browse;
    moveTo(0);
    notify([](DataSetListener* l) { l->dataSetReset(); });
}

void ClientDataSet::Close() {
    if (!Active())
        return;
    notify([](DataSetListener* l) { l->dataSetAboutToReset(); });
    m_state = State::Inactive;
    // A pending edit or insert is dropped; the table stays for a later Open, which reopens it at
    // the first record.
    m_buffer.clear();
    m_row = -1;
    m_eof = m_bof = true;
    notify([](DataSetListener* l) { l->dataSetReset(); });
}

void ClientDataSet::EmptyDataSet() {
    requireActive("EmptyDataSet");
    notify([](DataSetListener* l) { l->dataSetAboutToReset(); });
    m_table.clearRows();
    m_buffer.clear();
    m_state = State::Browse;
    moveTo(0);
    notify([](DataSetListener* l) { l->dataSetReset(); });
}

// Clamps into the table: five rows and row 7 give m_row 4; row -3 gives m_row 0 with Bof set. Bof
// is set only when the request reached or passed the first row, Eof is cleared; an empty table
// gives -1 with both flags set.
void ClientDataSet::moveTo(qsizetype row) {
    const qsizetype count = m_table.rowCount();
    if (count == 0) {
        m_row = -1;
        m_eof = m_bof = true;
        return;
    }
    m_row = std::clamp<qsizetype>(row, 0, count - 1);
    m_bof = m_row == 0 && row <= 0;
    m_eof = false;
}

void ClientDataSet::setRecNo(qsizetype row) {
    requireBrowse("RecNo");
    moveTo(row);
}

void ClientDataSet::First() {
    requireBrowse("First");
    moveTo(0);
}

void ClientDataSet::Last() {
    requireBrowse("Last");
    moveTo(m_table.rowCount() - 1);
    // Eof stays false on the last record; Bof is also set when there is one row, while three rows
    // leave m_row 2 with both flags false.
    m_eof = m_table.rowCount() == 0;
    m_bof = m_table.rowCount() <= 1;
}

void ClientDataSet::Next() {
    requireBrowse("Next");
    // At the last row Eof is set and the cursor stays, so First followed by Next while not Eof
    // visits each row once.
    if (m_row + 1 >= m_table.rowCount()) {
        m_eof = true;
        return;
    }
    ++m_row;
    m_bof = false;
}

void ClientDataSet::Prior() {
    requireBrowse("Prior");
    if (m_row <= 0) {
        m_bof = true;
        return;
    }
    --m_row;
    m_eof = false;
}

bool ClientDataSet::Locate(const QString& fieldName, const QVariant& value, bool caseInsensitive) {
    requireBrowse("Locate");
    // An unknown field name throws through FieldByName instead of returning false.
    const int column = FieldByName(fieldName).index();
    const Column& c = m_table.column(column);
    const bool text = c.storage() == Column::Storage::Text;
    const QString wantedText = value.toString();
    // An invalid value finds the first null; a value never finds a null.
    auto matches = [&](qsizetype r) {
        if (!value.isValid() || c.isNull(r))
            return !value.isValid() && c.isNull(r);
        if (text)
            return c.textAt(r).compare(
                       wantedText, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
        // Non-text columns compare as QVariant values, and caseInsensitive has no effect on them.
        return QVariant::compare(m_table.value(r, column), value) == QPartialOrdering::Equivalent;
    };
    for (qsizetype r = 0; r < m_table.rowCount(); ++r) {
        if (matches(r)) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

Field ClientDataSet::FindField(const QString& name, bool* found) {
    const int index = m_table.indexOf(name);
    if (found)
        *found = index >= 0;
    // A missing name still yields a Field on column 0, so the caller has to check *found before
    // using it.
    return Field(*this, std::max(index, 0));
}

Field ClientDataSet::FieldByName(const QString& name) {
    const int index = m_table.indexOf(name);
    if (index < 0)
        throw Error(QStringLiteral("\"%1\" alanı bulunamadı").arg(name));
    return Field(*this, index);
}

QVariant ClientDataSet::currentValue(int column) const {
    // While editing or inserting, reads come from the buffer, so Field sees values not yet posted.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer[size_t(column)];
    if (!Active() || m_row < 0)
        return {};
    return m_table.value(m_row, column);
}

void ClientDataSet::setCurrentValue(int column, const QVariant& value) {
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("Veri kümesi düzenleme durumunda değil: \"%1\" alanı yazılamaz")
                        .arg(fieldInfo(column).name));
    m_buffer[size_t(column)] = value;
}

void ClientDataSet::Edit() {
    requireActive("Edit");
    if (m_state != State::Browse)
        return;
    if (m_row < 0)
        throw Error(QStringLiteral("Düzenlenecek kayıt yok"));
    // The buffer starts as a copy of the current row, so unchanged fields post back their own
    // values.
    m_buffer.assign(size_t(FieldCount()), QVariant());
    for (int c = 0; c < FieldCount(); ++c)
        m_buffer[size_t(c)] = m_table.value(m_row, c);
    m_state = State::Edit;
}

void ClientDataSet::Append() {
    requireBrowse("Append");
    // Every field of the new record starts null.
    m_buffer.assign(size_t(FieldCount()), QVariant());
    m_state = State::Insert;
}

void ClientDataSet::Post() {
    // Outside edit and insert state Post does nothing.
    if (m_state == State::Edit) {
        // Check every value before writing any, so a refused value leaves the record as it was.
        DataTable staged;
        for (int c = 0; c < FieldCount(); ++c)
            staged.addColumn(fieldInfo(c));
        staged.appendRow();
        for (int c = 0; c < FieldCount(); ++c)
            staged.setValue(0, c, m_buffer[size_t(c)]);
        for (int c = 0; c < FieldCount(); ++c)
            m_table.setValue(m_row, c, staged.value(0, c));
        m_state = State::Browse;
        m_buffer.clear();
        const qsizetype row = m_row;
        notify([row](DataSetListener* l) { l->rowChanged(row); });
    } else if (m_state == State::Insert) {
        DataTable staged;
        for (int c = 0; c < FieldCount(); ++c)
            staged.addColumn(fieldInfo(c));
        staged.appendRow();
        for (int c = 0; c < FieldCount(); ++c)
            staged.setValue(0, c, m_buffer[size_t(c)]);
        // The new record's index is the old row count: with 3 rows it becomes row 3, where the
        // cursor then moves.
        const qsizetype row = m_table.rowCount();
        notify([row](DataSetListener* l) { l->rowAboutToBeInserted(row); });
        m_table.appendRowsFrom(staged);
        m_state = State::Browse;
        m_buffer.clear();
        moveTo(row);
        notify([](DataSetListener* l) { l->rowInserted(); });
    }
}

// Listeners are not told, since the table itself never changed.
void ClientDataSet::Cancel() {
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_buffer.clear();
    }
}

void ClientDataSet::Delete() {
    requireBrowse("Delete");
    if (m_row < 0)
        throw Error(QStringLiteral("Silinecek kayıt yok"));
    const qsizetype row = m_row;
    notify([row](DataSetListener* l) { l->rowAboutToBeRemoved(row); });
    m_table.removeRow(row);
    // The cursor lands on the row that followed, or the new last row: deleting row 2 of 3 leaves
    // row 1; deleting the only row leaves -1 with Eof and Bof set.
    moveTo(row);
    notify([](DataSetListener* l) { l->rowRemoved(); });
}

QVariant ClientDataSet::cell(qsizetype row, int column) const {
    // Out-of-range positions and a closed data set give an invalid QVariant instead of throwing.
    if (!Active() || row < 0 || row >= m_table.rowCount() || column < 0 || column >= FieldCount())
        return {};
    return m_table.value(row, column);
}

QString ClientDataSet::displayText(qsizetype row, int column) const {
    return shownText(cell(row, column), m_displayFormats.value(column), m_locale);
}

void ClientDataSet::setDisplayFormat(int column, const QString& format) {
    if (format.isEmpty())
        m_displayFormats.remove(column);
    else
        m_displayFormats.insert(column, format);
    // Listeners get a reset pair, so views redraw every row with the new text.
    notify([](DataSetListener* l) {
        l->dataSetAboutToReset();
        l->dataSetReset();
    });
}

void ClientDataSet::DisableControls() {
    // Calls nest: listeners are told again only after the matching last EnableControls.
    ++m_disabled;
}

void ClientDataSet::EnableControls() {
    // Extra calls at zero are ignored, so the count never goes negative.
    if (m_disabled == 0)
        return;
    // Changes made while disabled collapse into one reset pair per listener; with no change,
    // nothing is told.
    if (--m_disabled == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        for (DataSetListener* l : m_listeners) {
            l->dataSetAboutToReset();
            l->dataSetReset();
        }
    }
}

void ClientDataSet::addListener(DataSetListener* listener) {
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void ClientDataSet::removeListener(DataSetListener* listener) {
    m_listeners.removeAll(listener);
}

// ---------------------------------------------------------------------------------------------

QString formatFloat(const QString& format, double value, const QLocale& locale) {
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const QStringView integerPart =
        point < 0 ? QStringView(format) : QStringView(format).left(point);
    const QStringView fractionPart = point < 0 ? QStringView() : QStringView(format).mid(point + 1);
    const bool grouping = integerPart.contains(QLatin1Char(','));
    const int minInteger = int(integerPart.count(QLatin1Char('0')));
    const int minDecimals = int(fractionPart.count(QLatin1Char('0')));
    // For "#,##0.0#": grouping, one integer digit at least, one decimal at least and two at most.
    const int maxDecimals = minDecimals + int(fractionPart.count(QLatin1Char('#')));

    const DecimalText decimal = toDecimalText(value, maxDecimals);
    // Infinity and NaN bypass the format and use the locale's own text.
    if (!decimal.finite)
        return locale.toString(value);
    QString integer = decimal.integerDigits;
    // With no required integer digit a zero integer part is dropped: if "#.00" gets digits 0 and
    // 50, a Turkish locale gives ",50".
    if (integer == QLatin1String("0") && minInteger == 0)
        integer.clear();
    while (integer.size() < minInteger)
        integer.prepend(QLatin1Char('0'));
    QString fraction = decimal.fractionDigits;
    // Trailing zeros are trimmed down to the required decimals: fraction "50" becomes "5" for
    // "0.##", while "0.00" keeps "50".
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    if (grouping && !locale.groupSeparator().isEmpty()) {
        // Separators go in from the right so earlier positions stay valid: "1234567" gets one at
        // 4, then at 1, giving "1.234.567" with a '.' separator.
        for (qsizetype at = integer.size() - 3; at > 0; at -= 3)
            integer.insert(at, locale.groupSeparator());
    }
    QString text = integer;
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    if (decimal.negative)
        text.prepend(locale.negativeSign());
    return text;
}

}  // namespace zerda
