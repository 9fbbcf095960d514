#pragma once

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include "common/waitmark.h"

// Lets the event loop run until the widget no longer waits on the server; false when it still
// does after the time.
inline bool settled(const QWidget* widget, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (zerda::isWaiting(widget) && !deadline.hasExpired())
        QTest::qWait(5);
    return !zerda::isWaiting(widget);
}

// Runs the step and waits until the signal has come (at once when the step emitted it itself).
template <class Sender, class Signal, class Step>
bool stepAndWait(Sender* sender, Signal signal, Step step, int ms = 20000) {
    QSignalSpy spy(sender, signal);
    step();
    return !spy.isEmpty() || spy.wait(ms);
}

// Waits for the spy's signal to come once more than it has so far.
inline bool anotherOne(QSignalSpy& spy, int ms = 20000) {
    const qsizetype before = spy.size();
    QDeadlineTimer deadline(ms);
    while (spy.size() == before && !deadline.hasExpired())
        spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
    return spy.size() > before;
}
