/*
 * Keeps the process-wide error reporter and process terminator, each in a function-local Guarded,
 * and the shared worker pool. runReportingErrors turns whatever f raises into text through
 * messageOf and hands it to the reporter. RunOnUiThread builds on it to run steps on the
 * application's thread.
 */
#include "common/beklesin.h"

#include <QCoreApplication>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtDebug>
#include <cstdlib>

#include "common/asynctask.h"
#include "common/guarded.h"
#include "protocol/errors.h"

namespace zerda {

namespace {

Guarded<ErrorReporter>& errorReporter() {
    static Guarded<ErrorReporter> reporter;
    return reporter;
}

Guarded<ProcessTerminator>& processTerminator() {
    static Guarded<ProcessTerminator> terminator;
    return terminator;
}

QString messageOf(std::exception_ptr error) {
    try {
        // Rethrowing lets the catch clauses choose the text by type; a worker's exception wrapped
        // in QUnhandledException is unwrapped recursively.
        std::rethrow_exception(error);
    } catch (const QUnhandledException& e) {
        // What a worker raised, as the runner hands it over.
        if (e.exception())
            return messageOf(e.exception());
        return QStringLiteral("Beklenmeyen bir hata oluştu");
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Beklenmeyen bir hata oluştu");
    }
}

}  // namespace

QThreadPool& runnerPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // Created on first use and never deleted, so it still exists while static objects are
        // destroyed.
        p->setMaxThreadCount(32);
        return p;
    }();
    return *pool;
}

void setErrorReporter(ErrorReporter reporter) {
    errorReporter().set(std::move(reporter));
}

void reportError(const QString& message) {
    // The reporter runs from a local copy, so one installed meanwhile does not replace it
    // mid-call.
    const ErrorReporter reporter = errorReporter().get();
    if (reporter)
        reporter(message);
    else
        qCritical().noquote() << message;
}

bool runReportingErrors(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (...) {
        reportError(messageOf(std::current_exception()));
        return false;
    }
}

void setProcessTerminator(ProcessTerminator terminator) {
    processTerminator().set(std::move(terminator));
}

void terminateProcess(int exitCode) {
    const ProcessTerminator terminator = processTerminator().get();
    if (terminator) {
        terminator(exitCode);
        return;
    }
    // std::_Exit skips atexit handlers and static destructors.
    std::_Exit(exitCode);
}

void RunOnUiThread(const std::function<void()>& step) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, or already on its thread, the step runs directly; a blocking queued
    // call from that thread would deadlock.
    if (!app || QThread::currentThread() == app->thread()) {
        runReportingErrors(step);
        return;
    }
    // Capturing step by reference holds because the blocking connection waits until it has run.
    QMetaObject::invokeMethod(
        app, [&step] { runReportingErrors(step); }, Qt::BlockingQueuedConnection);
}

}  // namespace zerda
