#include "Reelsmith/detail/OrderedStage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

using Reelsmith::detail::OrderedStage;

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
    std::atomic<int> handedOver{0};
    std::atomic<int> ran{0};
    OrderedStage stage(2, " tst");
    std::thread feeder([&] {
        for (int i = 0; i < 6; ++i) {
            stage.submit([&] {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return open; });
                ran.fetch_add(1);
            });
            handedOver.fetch_add(1);
        }
    });
    // One job runs (held at the gate), two wait; the fourth cannot be handed over.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handedOver.load() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
