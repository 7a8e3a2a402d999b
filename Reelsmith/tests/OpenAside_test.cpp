// The opens of a thread inside an LMOpenAside scope run on the scope's own thread, one thread for
// every open of the scope, with the caller waiting for each; outside any scope they run where
// they are asked.

#include "Reelsmith/media/LMOpenAside.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

std::thread::id threadOfAnOpen()
{
    std::thread::id ran;
    LMOpenAside::run([&] { ran = std::this_thread::get_id(); });
    return ran;
}

} // namespace

TEST(OpenAside, OpensRunOnTheInnermostScopesThreadAndHereWithoutOne)
{
    const std::thread::id here = std::this_thread::get_id();
    const int runsBefore = LMOpenAside::runCount();
    EXPECT_EQ(threadOfAnOpen(), here);
    EXPECT_EQ(LMOpenAside::runCount(), runsBefore) << "an open without a scope is not aside";
    {
        const LMOpenAside outer;
        const std::thread::id outerThread = threadOfAnOpen();
        EXPECT_NE(outerThread, here);
        EXPECT_EQ(threadOfAnOpen(), outerThread) << "one thread for all of a scope's opens";
        {
            const LMOpenAside inner;
            const std::thread::id innerThread = threadOfAnOpen();
            EXPECT_NE(innerThread, here);
            EXPECT_NE(innerThread, outerThread);
        }
        EXPECT_EQ(threadOfAnOpen(), outerThread) << "the outer scope takes the opens again";
        EXPECT_EQ(LMOpenAside::runCount(), runsBefore + 4);
    }
    EXPECT_EQ(threadOfAnOpen(), here);
    EXPECT_EQ(LMOpenAside::runCount(), runsBefore + 4);
}

// The caller goes on only once the open has run, and sees all it wrote; a scope on another thread
// takes nothing of this one's.
TEST(OpenAside, TheCallerWaitsForEachOpenAndScopesBelongToTheirThread)
{
    const LMOpenAside aside;
    int written = 0;
    for (int i = 1; i <= 100; ++i) {
        LMOpenAside::run([&, i] { written = i; });
        ASSERT_EQ(written, i);
    }
    std::thread::id elsewhere;
    std::thread::id ranElsewhere;
    std::thread other([&] {
        elsewhere = std::this_thread::get_id();
        ranElsewhere = threadOfAnOpen();
    });
    other.join();
    EXPECT_EQ(ranElsewhere, elsewhere);
}
