// The last resort of a signal's quit runs on a thread of its own: the process ends 128 + the
// signal's number once the deadline has passed since the first signal, or at once at a second,
// while the main thread is stuck in a wait and never gets back to its event loop.
//
// The process's end is handed to a stand-in here; the real _exit is what a child of the program
// meets in QuitFromSignal.

#include "app/AppExtention/Function/QuitWatchdog.h"
#include "app/AppExtention/Function/TerminationSignals.h"
#include "testsupport/EventLoop.h"

#include <chrono>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Ending
{
    int code;
    std::thread::id thread;
    std::chrono::steady_clock::time_point at;
};

struct WatchdogCase
{
    const char *name;
    int deadlineMs;
    QList<int> signalNumbers;
    int exitCode;
    // At least this long after the first signal (the deadline), or at most this long (a second
    // signal, at once).
    bool afterDeadline;
};

TEST(QuitWatchdog, EndsTheProcessWhileTheMainThreadIsStuck)
{
    fixtures::application();
    const WatchdogCase cases[] = {
        {"one signal: at the deadline", 300, {SIGTERM}, 128 + SIGTERM, true},
        {"a second signal: at once", 60000, {SIGHUP, SIGINT}, 128 + SIGINT, false},
    };
    for (const WatchdogCase &row : cases) {
        SCOPED_TRACE(row.name);
        std::promise<Ending> ended;
        std::future<Ending> ending = ended.get_future();
        QuitWatchdog watchdog(row.deadlineMs, [&ended](int code) {
            ended.set_value({code, std::this_thread::get_id(), std::chrono::steady_clock::now()});
        });
        ASSERT_TRUE(watchdog.isRunning());
        // Through the handler the program installs, whose event-loop half never runs here.
        TerminationSignals signalsIn([](int) {});
        ASSERT_TRUE(signalsIn.isInstalled());
        const auto sent = std::chrono::steady_clock::now();
        for (const int signalNumber : row.signalNumbers)
            ::raise(signalNumber);
        // The main thread waits without turning its event loop, as one stuck in a read does.
        ASSERT_EQ(ending.wait_for(20s), std::future_status::ready) << "the process was not ended";
        const Ending end = ending.get();
        EXPECT_EQ(end.code, row.exitCode);
        EXPECT_NE(end.thread, std::this_thread::get_id());
        const auto took = end.at - sent;
        if (row.afterDeadline)
            EXPECT_GE(took, std::chrono::milliseconds(row.deadlineMs));
        else
            EXPECT_LT(took, 5s);
    }
}

TEST(QuitWatchdog, OneAtATimeAndGoneWithoutEndingAnything)
{
    int ended = 0;
    {
        QuitWatchdog first(100, [&ended](int) { ++ended; });
        ASSERT_TRUE(first.isRunning());
        // The pipe the handler writes to is the process's.
        QuitWatchdog second(100, [&ended](int) { ++ended; });
        EXPECT_FALSE(second.isRunning());
    }
    // Without a live one, a signal reaches no watchdog; a new one starts afresh.
    QuitWatchdog::signalArrived(SIGTERM);
    QuitWatchdog again(100, [&ended](int) { ++ended; });
    EXPECT_TRUE(again.isRunning());
    EXPECT_EQ(ended, 0);
}

} // namespace
