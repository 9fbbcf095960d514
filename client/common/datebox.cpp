/*
 * Adds one piece of state to a date edit: whether the last digit made the edit move to the next
 * section by itself. keyPressEvent uses that flag to drop the separator typed just after such a
 * move, and focusInEvent clears it.
 */
#include "common/datebox.h"

#include <QKeyEvent>

namespace zerda {

namespace {

bool isSeparator(const QString& text) {
    return text == QLatin1String(".") || text == QLatin1String("/") || text == QLatin1String(",") ||
           text == QLatin1String("-");
}

}  // namespace

DateBox::DateBox(const QString& objectName, QWidget* parent)
    : QDateEdit(QDate::currentDate(), parent) {
    setObjectName(objectName);
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
}

void DateBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (isSeparator(text)) {
        // Only the first separator after a move is dropped, and the flag is cleared either way, so
        // in "01..11" the second dot does move on.
        const bool swallow = m_movedOnByItself;
        m_movedOnByItself = false;
        if (swallow) {
            event->accept();
            return;
        }
        // The separator is sent on as a period, the separator in this display format, so QDateEdit
        // handles it as its own.
        QKeyEvent dot(event->type(), Qt::Key_Period, event->modifiers(), QStringLiteral("."));
        QDateEdit::keyPressEvent(&dot);
        return;
    }
    const int section = currentSectionIndex();
    QDateEdit::keyPressEvent(event);
    // Typing "01" in the day: the second digit fills the section, the index changes, and the flag
    // is set for the "." that follows.
    m_movedOnByItself =
        text.size() == 1 && text.front().isDigit() && currentSectionIndex() != section;
}

void DateBox::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    // Focus that comes back starts fresh, so a separator typed first is treated as a move.
    m_movedOnByItself = false;
}

}  // namespace zerda
