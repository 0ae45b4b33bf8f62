/*
 * Tests two thread helpers: CallInThreadAndWait, which runs a procedure on another thread and
 * waits a bounded time, and RunDelayed, which queues a procedure for the application's thread. The
 * wait tests cover the done, failed and timeout results. They also check that a worker outliving
 * its waiter writes only into state held by shared pointers. The queue tests pump events through
 * PumpUntil, because queued work runs only while events are processed.
 */
#include "callinthread.h"
#include "delayqueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Processes events in slices of at most 10 ms until done() holds or ms milliseconds pass; on
// timeout it returns silently, so callers still check their own condition.
void PumpUntil(const std::function<bool()> &done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(CallInThread, ResultsOfTheWait)
{
    // Held by shared_ptr so the lambda keeps the flag alive however long the other thread takes.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(CallInThreadAndWait([ran] { *ran = true; }, 5000), CallInThreadDone);
    EXPECT_TRUE(*ran);

    // An error in the procedure is reported as such, not as a time-out.
    QString error;
    EXPECT_EQ(CallInThreadAndWait([] { throw std::runtime_error("disk gone"); }, 5000, &error), CallInThreadFailed);
    EXPECT_EQ(error, QStringLiteral("disk gone"));
    // A thrown value that is not a std::exception still counts as failure; no error text is asked
    // for here.
    EXPECT_EQ(CallInThreadAndWait([] { throw 42; }, 5000), CallInThreadFailed);
}

TEST(CallInThread, TimeOutLeavesTheWorkerRunningSafely)
{
    auto finished = std::make_shared<std::atomic<int>>(0);
    auto release = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(CallInThreadAndWait(
                  [finished, release] {
                      while (!*release)
                          QThread::msleep(5);
                      ++*finished;
                  },
                  100),
              CallInThreadTimeout);
    EXPECT_EQ(*finished, 0);
    // The waiter is gone; the worker still finishes and signals its end
    // into state that is still alive.
    *release = true;
    QDeadlineTimer deadline(5000);
    while (*finished == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(*finished, 1);

    // A worker that fails after the waiter gave up does not disturb anything.
    EXPECT_EQ(CallInThreadAndWait(
                  [] {
                      QThread::msleep(150);
                      throw std::runtime_error("late");
                  },
                  10),
              CallInThreadTimeout);
    // Gives the late worker time to finish its 150 ms sleep and throw before the test ends.
    QThread::msleep(300);
}

TEST(DelayQueue, RunsLaterOnTheMainThreadInOrder)
{
    QStringList order;
    QList<QThread *> threads;
    RunDelayed([&] {
        order << QStringLiteral("first");
        threads << QThread::currentThread();
    });
    std::thread([&] {
        RunDelayed([&] {
            order << QStringLiteral("from worker");
            threads << QThread::currentThread();
        });
    }).join();
    RunDelayed([&] { order << QStringLiteral("third"); });
    // RunDelayed only queues, even when called on the main thread.
    EXPECT_TRUE(order.isEmpty()); // nothing runs before the loop gets there
    PumpUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("from worker"), QStringLiteral("third")}));
    for (QThread *t : threads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST(DelayQueue, ErrorsGoToTheHandlerAndTheQueueGoesOn)
{
    QStringList errors;
    SetApplicationExceptionHandler([&](const QString &message) { errors << message; });
    bool after = false;
    RunDelayed([] { throw std::runtime_error("broken step"); });
    RunDelayed([&] { after = true; });
    PumpUntil([&] { return after; });
    SetApplicationExceptionHandler(nullptr);
    EXPECT_TRUE(after);
    EXPECT_EQ(errors, QStringList{QStringLiteral("broken step")});
}

} // namespace
