#include "Reelsmith/detail/SideJob.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using Reelsmith::detail::SideJob;

// The converter hands each 4K picture's scaling to a side job and relies on three things: the
// jobs run one at a time in the order given, what a job wrote is there once wait() returns, and
// the job in hand has run before the owner's state goes.
TEST(SideJob, JobsRunInOrderAndTheirWritesAreSeenAfterWait)
{
    std::vector<int> order;
    int last = -1;
    {
        SideJob side;
        EXPECT_FALSE(side.pending());
        side.wait(); // nothing started: returns at once
        for (int i = 0; i < 200; ++i) {
            side.start([&order, i] {
                if (i % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                order.push_back(i);
            });
            EXPECT_TRUE(side.pending());
            if (i % 7 == 0) {
                side.wait();
                EXPECT_FALSE(side.pending());
                last = order.back();
                EXPECT_EQ(last, i);
            }
        }
        side.wait();
        ASSERT_EQ(order.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(order[size_t(i)], i);
    }
    EXPECT_EQ(last, 196);
}

TEST(SideJob, DestructionWaitsForTheJobInHand)
{
    std::atomic<bool> ran{false};
    {
        SideJob side;
        side.start([&ran] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ran.store(true);
        });
    }
    EXPECT_TRUE(ran.load());
}
