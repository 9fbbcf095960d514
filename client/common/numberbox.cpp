/*
 * Parses numbers typed in Turkish notation and ties that parsing to line edits that flag each
 * wrong entry with a red border and a reason. readTurkishNumber strips a TL or percent decoration
 * and a leading minus. It splits off the fraction at the comma, or at a lone dot that cannot group
 * thousands, checks the grouping dots, and converts the result in dot-decimal form with the C
 * locale. NumberBox runs it on every user edit, applies its required and range rules, keeps the
 * last accepted value and emits problemChanged when the reason changes. NumberProblemLabel listens
 * to a list of boxes and shows the first reason in list order.
 */
#include "common/numberbox.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

#include "common/clientdataset.h"

namespace zerda {

namespace {

constexpr int kMostTypedDecimals = 4;

const QString kUseComma = QStringLiteral("Ondalık ayırıcı olarak virgül kullanınız");

// Whole digits grouped by dots in threes: "1.234", "12.345.678".
bool isDotGrouping(const QString& digits) {
    // Requires at least one dot group: "1.234" and "12.345.678" match, while "1234", "12.34" and
    // "1.2345" do not.
    static const QRegularExpression grouping(QStringLiteral("^\\d{1,3}(\\.\\d{3})+$"));
    return grouping.match(digits).hasMatch();
}

// A refused reading always carries value 0; callers must check ok before using the value.
NumberReading refused(const QString& problem) {
    return {false, 0, problem};
}

// The integer part with its grouping dots taken out, or why they cannot be a grouping.
std::optional<QString> ungrouped(const QString& integer) {
    // For example "12.345.678" becomes "12345678", "1234" is returned unchanged and "1.23.4" gives
    // nullopt.
    if (!integer.contains(QLatin1Char('.')))
        return integer;
    if (!isDotGrouping(integer))
        return std::nullopt;
    return QString(integer).remove(QLatin1Char('.'));
}

}  // namespace

NumberReading readTurkishNumber(const QString& typed) {
    QString t = typed.trimmed();
    // Each decoration is stripped once, TL first and then %, ignoring case, so "1.234,50 TL"
    // becomes "1.234,50".
    for (const QString& suffix : {QStringLiteral("TL"), QStringLiteral("%")})
        if (t.endsWith(suffix, Qt::CaseInsensitive))
            t = t.chopped(suffix.size()).trimmed();
    if (t.startsWith(QLatin1Char('%')))
        t = t.mid(1).trimmed();
    // Also reached when the text is only decoration, such as "TL"; it reads as 0 here, and
    // NumberBox decides separately whether an empty box is allowed.
    if (t.isEmpty())
        return {true, 0, {}};
    // Only one leading minus is taken; any later '-' fails the allowed-characters check, and a
    // lone "-" leaves an empty text that fails it too.
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t = t.mid(1);
    static const QRegularExpression allowed(QStringLiteral("^[0-9.,]+$"));
    // The digit test refuses texts made only of separators, such as "." or ",".
    if (!allowed.match(t).hasMatch() || !t.contains(QRegularExpression(QStringLiteral("\\d"))))
        return refused(QStringLiteral("“%1” bir sayı değil.").arg(typed.trimmed()));
    if (t.count(QLatin1Char(',')) > 1)
        return refused(QStringLiteral("Sayıda birden çok virgül var."));

    // Without a comma or a single dot, the whole text is the integer part; "1.234.567" therefore
    // goes to ungrouped and reads as 1234567.
    QString integer = t, fraction;
    // Trace "1.234,50": the comma at 5 gives integer "1.234" and fraction "50", so plain becomes
    // "1234.50" and the value is 1234.5.
    if (const qsizetype comma = t.indexOf(QLatin1Char(',')); comma >= 0) {
        integer = t.left(comma);
        fraction = t.mid(comma + 1);
        if (fraction.contains(QLatin1Char('.')))
            return refused(QStringLiteral("Virgülden sonra nokta olamaz. ") + kUseComma +
                           QStringLiteral(" (1.234,50)."));
    } else if (t.count(QLatin1Char('.')) == 1 && !isDotGrouping(t)) {
        // A single dot that cannot group thousands is a decimal mark written the other way.
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        // Trace "12.5": the dot cannot group thousands, so integer "12" and fraction "5" give
        // 12.5.
        integer = t.left(dot);
        fraction = t.mid(dot + 1);
    } else if (t.count(QLatin1Char('.')) == 1) {
        // "12.345": twelve thousand or twelve and a bit; a guess could misprice either way.
        return refused(QStringLiteral("“%1” belirsiz: ").arg(typed.trimmed()) + kUseComma +
                       QStringLiteral(" (%1) ya da binliği tam yazınız (%2,00).")
                           .arg(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')), t));
    }
    const std::optional<QString> whole = ungrouped(integer);
    if (!whole)
        return refused(QStringLiteral("Nokta yalnız binlikleri ayırır (1.234,50). ") + kUseComma +
                       QLatin1Char('.'));
    // "1,23456" is refused here; four decimals such as "1,2345" still read.
    if (fraction.size() > kMostTypedDecimals)
        return refused(
            QStringLiteral("En çok %1 ondalık hane yazılabilir.").arg(kMostTypedDecimals));
    // A missing integer part becomes "0" (",5" gives 0.5) and an empty fraction is dropped ("5,"
    // gives 5).
    const QString plain = (whole->isEmpty() ? QStringLiteral("0") : *whole) +
                          (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    bool ok = false;
    // The C locale is used because plain is always in dot-decimal form, whatever the user's locale
    // is.
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return refused(QStringLiteral("“%1” bir sayı değil.").arg(typed.trimmed()));
    return {true, negative ? -value : value, {}};
}

// Registers the box under the given object name and starts it at 0 with no problem.
NumberBox::NumberBox(const QString& objectName, QWidget* parent) : QLineEdit(parent) {
    setObjectName(objectName);
    setAlignment(Qt::AlignRight);
    // Formats 0 before any connection exists; setText never emits textEdited, so programmatic
    // values are not parsed back.
    setValue(0);
    // textEdited fires only for user edits, so each keystroke is checked at once.
    connect(this, &QLineEdit::textEdited, this, &NumberBox::readTyped);
    // A right entry is shown back in the box's own format once the user leaves it.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // A refused entry is left as typed so the user can correct it; read-only boxes are not
        // reformatted.
        if (m_problem.isEmpty() && !isReadOnly())
            setValue(m_value);
    });
}

// Stores the bounds and the name; they take effect only on the next user edit, so a value already
// shown is not re-checked.
void NumberBox::setLimits(double least, double most, const QString& what) {
    m_least = least;
    m_most = most;
    m_what = what;
}

void NumberBox::setValue(double value) {
    m_value = value;
    // With the default m_mostDecimals of 4 the pattern becomes "#,##0.00##": two decimals are
    // always shown and up to two more when present.
    QString format = QStringLiteral("#,##0.00");
    format += QString(std::max(0, m_mostDecimals - 2), QLatin1Char('#'));
    setText(formatFloat(format, value, QLocale()) + m_suffix);
    // A value given by code is taken as right, so any earlier reason and the red border are
    // cleared.
    setProblem({});
}

void NumberBox::readTyped(const QString& typed) {
    const NumberReading reading = readTurkishNumber(typed);
    const QLocale locale;
    // Checks run in order: parse, then required-but-empty, then range. On any refusal m_value
    // keeps its last accepted value.
    if (!reading.ok) {
        setProblem(reading.problem);
    } else if (m_required && typed.trimmed().isEmpty()) {
        setProblem(QStringLiteral("%1 boş bırakılamaz.").arg(m_what));
    } else if (reading.value < m_least || reading.value > m_most) {
        setProblem(QStringLiteral("%1 %2 ile %3 arasında olmalıdır.")
                       .arg(m_what, formatFloat(QStringLiteral("#,##0.##"), m_least, locale),
                            formatFloat(QStringLiteral("#,##0.##"), m_most, locale)));
    } else {
        m_value = reading.value;
        setProblem({});
    }
}

void NumberBox::setProblem(const QString& problem) {
    // Skipping unchanged reasons keeps each keystroke from re-emitting problemChanged and
    // re-applying the style sheet.
    if (problem == m_problem)
        return;
    m_problem = problem;
    setToolTip(problem);
    // The reason doubles as the tooltip; an empty reason removes both the tooltip and the border.
    setStyleSheet(problem.isEmpty() ? QString()
                                    : QStringLiteral("QLineEdit { border: 2px solid #C62828; }"));
    Q_EMIT problemChanged(problem);
}

// The boxes are not owned; each must stay alive while the label is connected to it.
NumberProblemLabel::NumberProblemLabel(const QList<NumberBox*>& boxes, QWidget* parent)
    : QLabel(parent), m_boxes(boxes) {
    setObjectName(QStringLiteral("numberProblem"));
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel { color: #C62828; font-weight: bold; }"));
    // Hidden at start, even if a box already holds a reason, until the next problemChanged or
    // focusFirstWrong.
    hide();
    for (NumberBox* box : boxes)
        connect(box, &NumberBox::problemChanged, this, &NumberProblemLabel::refresh);
}

void NumberProblemLabel::refresh() {
    // Shows the reason of the first box in list order that has one; later boxes' reasons wait
    // until it is fixed.
    for (NumberBox* box : m_boxes) {
        if (!box->problem().isEmpty()) {
            setText(box->problem());
            show();
            return;
        }
    }
    clear();
    hide();
}

// True for an empty list.
bool NumberProblemLabel::allRead() const {
    return std::all_of(m_boxes.begin(), m_boxes.end(),
                       [](const NumberBox* box) { return box->problem().isEmpty(); });
}

NumberBox* NumberProblemLabel::focusFirstWrong() {
    // Refreshes first so the label shows the same reason as the box that gets the focus.
    refresh();
    for (NumberBox* box : m_boxes) {
        if (!box->problem().isEmpty()) {
            box->setFocus();
            // The whole entry is selected so typing replaces the wrong text.
            box->selectAll();
            return box;
        }
    }
    return nullptr;
}

}  // namespace zerda
