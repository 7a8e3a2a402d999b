// The preview's disc maker: each disc is made on its own thread and reaches its request on the main
// thread; a disc asked for again or cancelled in the meantime never reaches anyone, and is let go
// on the maker's thread.

#include "app/AppExtention/Function/JobRunner.h"
#include "app/PreviewWindow/PreviewDiscMaker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "preview_disc_maker_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

bool runUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop until no job of the application's runner is left and every call posted to
// the main thread before then has run: a job posts its delivery before it counts as ended, so what
// a job would have handed over has been.
bool runUntilJobsHaveEnded(int limitMs = 20000)
{
    if (!runUntil([] { return Discwright::JobRunner::shared().activeCount() == 0; }, limitMs))
        return false;
    bool marked = false;
    QMetaObject::invokeMethod(
        &application(), [&marked] { marked = true; }, Qt::QueuedConnection);
    return runUntil([&] { return marked; }, limitMs);
}

// A disc that notes the thread it goes on.
class NotedDisc : public DVDLibrary
{
public:
    explicit NotedDisc(std::atomic<QThread *> *freedOn)
        : m_freedOn(freedOn)
    {}
    ~NotedDisc() override { m_freedOn->store(QThread::currentThread()); }

private:
    std::atomic<QThread *> *m_freedOn;
};

// Work that waits until it is let go.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_wake.notify_all();
    }
    void pass()
    {
        std::unique_lock guard(m_lock);
        m_wake.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_open = false;
};

TEST(PreviewDiscMaker, TheDiscIsMadeOffTheMainThreadAndHandedOverOnIt)
{
    application();
    PreviewDiscMaker maker;
    const auto disc = std::make_shared<DVDLibrary>();
    std::atomic<QThread *> madeOn = nullptr;
    QThread *deliveredOn = nullptr;
    DVDLibraryRef delivered;
    maker.request(
        [&] {
            madeOn.store(QThread::currentThread());
            return disc;
        },
        [&](DVDLibraryRef made) {
            deliveredOn = QThread::currentThread();
            delivered = made;
        });
    EXPECT_TRUE(maker.isBusy());
    ASSERT_TRUE(runUntil([&] { return bool(delivered); }));
    EXPECT_EQ(delivered, disc);
    EXPECT_NE(madeOn.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_FALSE(maker.isBusy());
}

TEST(PreviewDiscMaker, ADiscAskedForAgainOrCancelledReachesNobodyAndGoesOnTheMakersThread)
{
    application();
    std::atomic<QThread *> firstFreedOn = nullptr;
    std::atomic<QThread *> madeOn = nullptr;
    Gate gate;
    int firstDone = 0;
    DVDLibraryRef second;
    {
        PreviewDiscMaker maker;
        maker.request(
            [&] {
                madeOn.store(QThread::currentThread());
                gate.pass();
                return std::make_shared<NotedDisc>(&firstFreedOn);
            },
            [&](DVDLibraryRef) { ++firstDone; });
        ASSERT_TRUE(runUntil([&] { return madeOn.load() != nullptr; }));
        // Asked again while the first is being made.
        const auto wanted = std::make_shared<DVDLibrary>();
        maker.request([wanted] { return wanted; }, [&](DVDLibraryRef made) { second = made; });
        gate.open();
        ASSERT_TRUE(runUntil([&] { return bool(second); }));
        EXPECT_EQ(second, wanted);
        EXPECT_EQ(firstDone, 0);
        ASSERT_TRUE(runUntil([&] { return firstFreedOn.load() != nullptr; }));
        EXPECT_EQ(firstFreedOn.load(), madeOn.load()) << "its clips close off the main thread";

        // Cancelled: its done never runs, not even once the disc is there.
        int cancelledDone = 0;
        std::atomic<bool> made = false;
        maker.request(
            [&] {
                made.store(true);
                return std::make_shared<DVDLibrary>();
            },
            [&](DVDLibraryRef) { ++cancelledDone; });
        maker.cancel();
        EXPECT_FALSE(maker.isBusy());
        // The cancelled disc is made all the same, and its job ends: had it been handed over, it
        // would have been by then.
        ASSERT_TRUE(runUntil([&] { return made.load(); }));
        ASSERT_TRUE(runUntilJobsHaveEnded());
        EXPECT_EQ(cancelledDone, 0);
    }
}

// Closing the preview of a project of a thousand titles closed the copy's clips on the window's
// thread, for a second and more.
TEST(PreviewDiscMaker, APlayedDiscLetGoClosesOffTheMainThread)
{
    application();
    std::atomic<QThread *> freedOn = nullptr;
    PreviewDiscMaker::letGo(std::make_shared<NotedDisc>(&freedOn));
    ASSERT_TRUE(runUntil([&] { return freedOn.load() != nullptr; }));
    EXPECT_NE(freedOn.load(), QCoreApplication::instance()->thread());
}

TEST(PreviewDiscMaker, GoingWhileADiscIsMadeWaitsForNothingAndHandsItToNobody)
{
    application();
    Gate gate;
    std::atomic<bool> started = false;
    int done = 0;
    auto maker = std::make_unique<PreviewDiscMaker>();
    maker->request(
        [&] {
            started.store(true);
            gate.pass();
            return std::make_shared<DVDLibrary>();
        },
        [&](DVDLibraryRef) { ++done; });
    ASSERT_TRUE(runUntil([&] { return started.load(); }));
    // The window goes while the disc is still being made: it does not wait for it.
    maker.reset();
    gate.open();
    ASSERT_TRUE(runUntil([] { return Discwright::JobRunner::shared().activeCount() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 0);
}

} // namespace
