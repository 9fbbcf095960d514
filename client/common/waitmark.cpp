/*
 * Keeps a count of live WaitMark objects on each widget in a dynamic property, and shows the busy
 * cursor over the widget while that count is above zero.
 */
#include "common/waitmark.h"

namespace zerda {

namespace {

constexpr char kWaits[] = "zerdaWaits";

// Adds delta to the stored count; when it reaches zero the widget's cursor is unset rather than
// restored to an earlier one.
void addWait(QWidget* widget, int delta) {
    const int waits = widget->property(kWaits).toInt() + delta;
    widget->setProperty(kWaits, waits);
    if (waits > 0)
        widget->setCursor(Qt::BusyCursor);
    else
        widget->unsetCursor();
}

}  // namespace

bool isWaiting(const QWidget* widget) {
    return widget && widget->property(kWaits).toInt() > 0;
}

WaitMark::WaitMark(QWidget* widget) : m_widget(widget) {
    if (m_widget)
        addWait(m_widget, 1);
}

WaitMark::~WaitMark() {
    if (m_widget)
        addWait(m_widget, -1);
}

}  // namespace zerda
