#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace zerda {

// The pool the program's background work runs on: waits on the server must not queue behind each
// other the way a pool sized by the processor count would make them.
QThreadPool& runnerPool();

// Runs task on a worker and then callback with its value on context's thread, through that
// thread's event loop (a modal dialog's loop serves too). The callback never runs once context is
// gone, so a window may close while its work is under way. task returns its errors as values.
template <class Task, class Callback>
void runThenCallback(QObject* context, Task task, Callback callback) {
    using T = std::invoke_result_t<Task>;
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, callback = std::move(callback)]() mutable {
                         // What the callback holds (a wait mark, say) goes when it has run, not
                         // when the watcher is deleted later.
                         auto run = std::move(callback);
                         if constexpr (std::is_void_v<T>)
                             run();
                         else
                             run(watcher->result());
                     });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(QtConcurrent::run(&runnerPool(), std::move(task)));
}

}  // namespace zerda
