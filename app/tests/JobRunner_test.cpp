// The application's job runner: a cancelled job ends and says so on the main thread, a closed
// window neither waits for its job nor hears from it again, a job that throws reaches its failure
// callback and leaves the runner working, and an exit waits for what is left within its limit.
// Built for ThreadSanitizer too: it starts no child process.

#include "app/AppExtention/Function/BackgroundWork.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "platform/MainThread.h"
#include "testsupport/EventLoop.h"
#include "testsupport/WaitUntil.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>

using Discwright::JobRunner;
using Discwright::JobToken;

namespace {

// Holds a job at one point until the test lets it go.
class Latch
{
public:
    void open()
    {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// A window's controller as the application writes one: it owns its job's token and cancels it
// when it goes, without waiting.
class ClosingWindow : public QObject
{
public:
    ~ClosingWindow() override { job.cancel(); }
    JobToken job;
};

class JobRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override { fixtures::application(); }
};

TEST_F(JobRunnerTest, CancelledJobEndsAndReportsItOnTheMainThread)
{
    JobRunner runner;
    QObject receiver;
    std::atomic<bool> started{false};
    bool delivered = false;
    bool deliveredOnMainThread = false;
    bool sawCancel = false;
    const JobToken token = runner.start(&receiver, [&](const JobToken &job) {
        started = true;
        while (!job.isCancelled())
            std::this_thread::yield();
        const bool cancelled = job.isCancelled();
        return JobRunner::Delivery([&, cancelled] {
            delivered = true;
            deliveredOnMainThread = platform::isMainThread();
            sawCancel = cancelled;
        });
    });
    ASSERT_TRUE(fixtures::waitUntil([&] { return started.load(); }));
    EXPECT_EQ(runner.activeCount(), 1);
    token.cancel();
    ASSERT_TRUE(fixtures::spinUntil([&] { return delivered; }, 20000));
    EXPECT_TRUE(deliveredOnMainThread);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(fixtures::waitUntil([&] { return runner.activeCount() == 0; }));
}

TEST_F(JobRunnerTest, ClosedWindowCancelsItsJobWithoutWaitingAndHearsNothingLate)
{
    JobRunner runner;
    Latch held;
    std::atomic<bool> sawCancel{false};
    bool progressAfterClose = false;
    bool resultAfterClose = false;
    auto *window = new ClosingWindow;
    window->job = runner.start(window, [&](const JobToken &job) {
        held.wait();
        sawCancel = job.isCancelled();
        job.deliver([&] { progressAfterClose = true; });
        return JobRunner::Delivery([&] { resultAfterClose = true; });
    });
    // The job is held: a destructor that waited for it would never return.
    delete window;
    EXPECT_EQ(runner.activeCount(), 1);
    held.open();
    ASSERT_TRUE(fixtures::waitUntil([&] { return runner.activeCount() == 0; }));
    ASSERT_TRUE(fixtures::spinUntilPostedCallsHaveRun());
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(progressAfterClose);
    EXPECT_FALSE(resultAfterClose);
}

TEST_F(JobRunnerTest, DeliveriesArriveInTheOrderTheJobMadeThem)
{
    JobRunner runner;
    QObject receiver;
    QList<int> arrived;
    bool done = false;
    runner.start(&receiver, [&](const JobToken &job) {
        for (int step = 1; step <= 20; ++step)
            job.deliver([&arrived, step] { arrived.append(step); });
        return JobRunner::Delivery([&] { done = true; });
    });
    ASSERT_TRUE(fixtures::spinUntil([&] { return done; }, 20000));
    QList<int> expected;
    for (int step = 1; step <= 20; ++step)
        expected.append(step);
    EXPECT_EQ(arrived, expected);
}

TEST_F(JobRunnerTest, FailingJobReachesItsFailureAndTheRunnerGoesOn)
{
    JobRunner runner;
    QObject receiver;
    QString why;
    bool deliveredAnyway = false;
    runner.start(
        &receiver,
        [&](const JobToken &) -> JobRunner::Delivery {
            throw std::runtime_error("the file went away");
            return [&] { deliveredAnyway = true; };
        },
        [&why](const QString &reason) {
            EXPECT_TRUE(platform::isMainThread());
            why = reason;
        });
    ASSERT_TRUE(fixtures::spinUntil([&] { return !why.isEmpty(); }, 20000));
    EXPECT_EQ(why, QStringLiteral("the file went away"));
    EXPECT_FALSE(deliveredAnyway);

    // A failure without a failure callback is only logged; the next job still runs.
    runner.start(&receiver, [](const JobToken &) -> JobRunner::Delivery { throw 42; });
    bool nextRan = false;
    runner.start(&receiver,
                 [&](const JobToken &) { return JobRunner::Delivery([&] { nextRan = true; }); });
    ASSERT_TRUE(fixtures::spinUntil([&] { return nextRan; }, 20000));
    EXPECT_TRUE(fixtures::waitUntil([&] { return runner.activeCount() == 0; }));
}

TEST_F(JobRunnerTest, ExitCancelsAndWaitsForRunningJobsWithinItsLimit)
{
    JobRunner runner;
    std::atomic<int> stopped{0};
    std::atomic<int> started{0};
    for (int i = 0; i < 3; ++i) {
        runner.start(nullptr, [&](const JobToken &job) {
            ++started;
            while (!job.isCancelled())
                std::this_thread::yield();
            ++stopped;
            return JobRunner::Delivery();
        });
    }
    ASSERT_TRUE(fixtures::waitUntil([&] { return started == 3; }));
    EXPECT_TRUE(runner.finish(JobRunner::kExitLimit));
    EXPECT_EQ(stopped.load(), 3);
    EXPECT_EQ(runner.activeCount(), 0);
}

TEST_F(JobRunnerTest, ExitPastItsLimitLeavesAJobThatIgnoresCancelAndSaysSo)
{
    JobRunner runner;
    Latch held;
    std::atomic<bool> ended{false};
    runner.start(nullptr, [&](const JobToken &) {
        held.wait();
        ended = true;
        return JobRunner::Delivery();
    });
    EXPECT_FALSE(runner.finish(std::chrono::milliseconds(50)));
    EXPECT_EQ(runner.activeCount(), 1);
    held.open();
    EXPECT_TRUE(runner.finish(JobRunner::kExitLimit));
    EXPECT_TRUE(ended);
}

TEST_F(JobRunnerTest, FireAndForgetWorkRunsOnTheSharedRunnerAndAnExitWaitsForIt)
{
    std::atomic<bool> ran{false};
    Discwright::BackgroundWork::performInBackground([&ran] {
        EXPECT_FALSE(platform::isMainThread());
        ran = true;
    });
    EXPECT_TRUE(JobRunner::shared().finish(JobRunner::kExitLimit));
    EXPECT_TRUE(ran);
}

} // namespace
