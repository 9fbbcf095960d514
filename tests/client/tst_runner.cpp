/*
 * Tests runThenCallback, which runs work on runnerPool() and hands its result back later on the
 * thread that started it, even inside a modal dialog's own loop. The completion is skipped once
 * its context object is destroyed. An Error thrown by the work goes to the error reporter instead
 * of reaching the completion. RunOnUiThread steps made from inside the work return only after they
 * have run on the starting thread. init installs a collecting reporter, and cleanup drains the
 * pool before removing it, so a late report never lands in the next test.
 */
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include "common/asynctask.h"
#include "common/beklesin.h"
#include "protocol/errors.h"

using namespace zerda;

class TestRunner : public QObject {
    Q_OBJECT
    QStringList m_reported;

private Q_SLOTS:
    void init() {
        m_reported.clear();
        setErrorReporter([this](const QString& m) { m_reported << m; });
    }
    void cleanup() {
        // If a task is still running after 5 s, the test that started it fails here.
        QVERIFY(runnerPool().waitForDone(5000));
        setErrorReporter({});
    }

    void completionRunsOnTheStartingThreadAfterTheWork() {
        QThread* worker = nullptr;
        QThread* completion = nullptr;
        int seen = 0;
        runThenCallback(
            this,
            [&] {
                worker = QThread::currentThread();
                QThread::msleep(50);
                return 42;
            },
            [&](int value) {
                completion = QThread::currentThread();
                seen = value;
            });
        // Still null straight after the call, which shows the work did not run inline; QTRY_VERIFY
        // then spins the event loop until the completion sets it.
        QVERIFY(!completion);  // it returns at once
        QTRY_VERIFY(completion);
        QVERIFY(worker != QThread::currentThread());
        QCOMPARE(completion, QThread::currentThread());
        QCOMPARE(seen, 42);
    }

    void completionRunsInsideAModalLoop() {
        QDialog dialog;
        bool ran = false;
        // The zero-delay timer makes the call only once dialog.exec() is inside its own loop, so
        // the completion has to arrive through that nested loop to give Accepted.
        QTimer::singleShot(0, [&] {
            runThenCallback(
                &dialog, [] { QThread::msleep(20); },
                [&] {
                    ran = true;
                    dialog.accept();
                });
        });
        QTimer::singleShot(5000, &dialog, &QDialog::reject);  // a guard, not the way out
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(ran);
    }

    // A window may close while its work runs: the work ends, its completion never runs.
    void noCompletionOnceTheContextIsGone() {
        bool ran = false;
        auto context = std::make_unique<QObject>();
        runThenCallback(
            context.get(), [] { QThread::msleep(50); }, [&] { ran = true; });
        // The context is destroyed while the work is still sleeping; waiting for the pool and then
        // spinning the loop for 50 ms gives any queued completion its chance to run.
        context.reset();
        QVERIFY(runnerPool().waitForDone(5000));
        QTest::qWait(50);
        QVERIFY(!ran);
    }

    void anErrorRaisedAfterAllIsReportedNotCarriedAcrossTheLoop() {
        bool completed = false;
        runThenCallback(
            this, []() -> int { throw Error(QStringLiteral("Sunucu yanıt vermedi")); },
            [&](int) { completed = true; });
        QTRY_COMPARE(m_reported, QStringList{QStringLiteral("Sunucu yanıt vermedi")});
        QVERIFY(!completed);
    }

    void handOverWaitsForTheUserInterfaceThread() {
        std::atomic<bool> stepRan{false};
        bool ranBeforeReturn = false;
        QThread* stepThread = nullptr;
        bool finished = false;
        runThenCallback(
            this,
            [&] {
                RunOnUiThread([&] {
                    stepThread = QThread::currentThread();
                    stepRan = true;
                });
                // Reads the flag right after RunOnUiThread returns, so it is true only if that
                // call waited for the step.
                ranBeforeReturn = stepRan;
                // A step that throws is reported, and the work still runs on to its completion.
                RunOnUiThread([] { throw Error(QStringLiteral("adım hatası")); });
            },
            [&] { finished = true; });
        QTRY_VERIFY(finished);
        QVERIFY(ranBeforeReturn);
        QCOMPARE(stepThread, QThread::currentThread());
        QCOMPARE(m_reported, QStringList{QStringLiteral("adım hatası")});
    }

    void severalTasksAtOnce() {
        // More tasks than processors, each waiting: none waits for another to end.
        std::atomic<int> running{0}, most{0};
        int done = 0;
        for (int i = 0; i < 6; ++i)
            runThenCallback(
                this,
                [&] {
                    const int now = ++running;
                    int seen = most.load();
                    // Raises most to now unless another task has already stored more; a failed
                    // compare_exchange_weak reloads seen and tries again.
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    QThread::msleep(200);
                    --running;
                },
                [&] { ++done; });
        QTRY_COMPARE(done, 6);
        // Six means all six tasks were inside their 200 ms sleep at the same moment.
        QCOMPARE(most.load(), 6);
    }

    void processTerminationGoesThroughItsSeam() {
        int code = -1;
        // Records the code instead of ending the test process; the empty terminator set afterwards
        // puts the default back.
        setProcessTerminator([&](int c) { code = c; });
        terminateProcess(0);
        QCOMPARE(code, 0);
        setProcessTerminator({});
    }
};

QTEST_MAIN(TestRunner)
#include "tst_runner.moc"
