#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <type_traits>
#include <utility>

#include "common/beklesin.h"

class QThreadPool;

namespace zerda {

// The pool the program's background work runs on: waits on the server must not queue behind each
// other the way a pool sized by the processor count would make them.
QThreadPool& runnerPool();

// Runs task on a worker and then callback with its value on context's thread, through that
// thread's event loop (a modal dialog's loop serves too). The callback never runs once context is
// gone, so a window may close while its work is under way. task returns its errors as values; one
// it raises after all is reported, and the callback does not run.
template <class Task, class Callback>
void runThenCallback(QObject* context, Task task, Callback callback) {
    using T = std::invoke_result_t<Task>;
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, callback = std::move(callback)]() mutable {
                         // What the callback holds (a wait mark, say) goes when it has run, not
                         // when the watcher is deleted later.
                         auto run = std::move(callback);
                         // An error the task raised after all, or the callback raises, goes to
                         // the error report: nothing crosses the event loop.
                         runReportingErrors([&] {
                             if constexpr (std::is_void_v<T>) {
                                 watcher->future().waitForFinished();
                                 run();
                             } else {
                                 run(watcher->result());
                             }
                         });
                     });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(QtConcurrent::run(&runnerPool(), std::move(task)));
}

// Runs task on a worker; each value it hands on (task gets the hand as its argument) reaches
// onValue on context's thread as it comes, in order, and then onDone runs. Neither runs once
// context is gone.
template <class T, class Task, class OnValue, class OnDone>
void runReporting(QObject* context, Task task, OnValue onValue, OnDone onDone) {
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(
        watcher, &QFutureWatcherBase::resultReadyAt, context,
        [watcher, onValue = std::move(onValue)](int index) { onValue(watcher->resultAt(index)); });
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [onDone = std::move(onDone)]() mutable {
                         auto run = std::move(onDone);
                         run();
                     });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(QtConcurrent::run(&runnerPool(), [task = std::move(task)](
                                                            QPromise<T>& promise) {
        task(std::function<void(T)>([&promise](T value) { promise.addResult(std::move(value)); }));
    }));
}

}  // namespace zerda
