#include "Reelsmith/detail/OrderedStage.h"
#include "testsupport/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using Reelsmith::detail::OrderedStage;

namespace {

// Whether thread tid of this process sleeps (state S: it waits on a lock or a condition) rather
// than runs or is about to.
bool isAsleep(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in parentheses and may hold anything.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

} // namespace

// An output's writing stage writes a title's packets in the order the writes came, and its
// owner reads what the jobs wrote once drain() has returned; both break the file if they slip.
TEST(OrderedStage, JobsRunInOrderAndTheirWritesAreSeenAfterDrain)
{
    std::vector<int> order;
    OrderedStage stage(3, " tst");
    stage.drain(); // nothing handed over: returns at once
    for (int i = 0; i < 300; ++i) {
        stage.submit([&order, i] {
            if (i % 60 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            order.push_back(i);
        });
        if (i % 11 == 0) {
            stage.drain();
            ASSERT_EQ(order.size(), size_t(i) + 1);
            EXPECT_EQ(order.back(), i);
        }
    }
    stage.drain();
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

// The bound is what keeps a title's memory in hand: a stage that cannot go on holds its feeder up
// once capacity jobs wait, rather than letting pictures pile up.
TEST(OrderedStage, FeederWaitsOnceTheQueueIsFull)
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> offered{0};
    std::atomic<int> handedOver{0};
    std::atomic<int> ran{0};
    std::atomic<pid_t> feederId{0};
    std::atomic<bool> fed{false};
    OrderedStage stage(2, " tst");
    std::thread feeder([&] {
        feederId.store(gettid());
        for (int i = 0; i < 6; ++i) {
            offered.fetch_add(1);
            stage.submit([&] {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return open; });
                ran.fetch_add(1);
            });
            handedOver.fetch_add(1);
        }
        fed.store(true);
    });
    // One job runs (held at the gate), two wait; the fourth cannot be handed over: the feeder
    // falls asleep offering it. Let through, it would have handed over all six and ended.
    EXPECT_TRUE(fixtures::waitUntil([&] {
        return fed.load() || (offered.load() == 4 && isAsleep(feederId.load()));
    })) << "the feeder neither ended nor slept on the fourth job";
    EXPECT_EQ(handedOver.load(), 3);
    EXPECT_EQ(ran.load(), 0);
    {
        std::lock_guard guard(lock);
        open = true;
    }
    changed.notify_all();
    feeder.join();
    stage.drain();
    EXPECT_EQ(ran.load(), 6);
}

TEST(OrderedStage, DestructionRunsWhatWasHandedOver)
{
    std::atomic<int> ran{0};
    {
        OrderedStage stage(4, " tst");
        for (int i = 0; i < 4; ++i)
            stage.submit([&ran] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ran.fetch_add(1);
            });
    }
    EXPECT_EQ(ran.load(), 4);
}

// A per-thread CPU reading tells the stages of a job apart by the suffix after the job's name,
// which a long name gives up room for.
TEST(OrderedStage, ThreadCarriesTheOwnersNameWithItsSuffix)
{
    struct Row
    {
        const char *owner;
        const char *expected;
    };
    for (const Row &row : {Row{"job", "job vid"}, Row{"title 12 of 40", "title 12 of vid"}}) {
        SCOPED_TRACE(row.owner);
        std::string seen;
        std::thread owner([&] {
            pthread_setname_np(pthread_self(), row.owner);
            OrderedStage stage(1, " vid");
            stage.submit([&seen] {
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                seen = name;
            });
            stage.drain();
        });
        owner.join();
        EXPECT_EQ(seen, row.expected);
    }
}
