// The budget of open files: the start takes all the system allows, and a failure can tell whether
// it was the budget that ran out.

#include "platform/OpenFileLimit.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The highest descriptor the process holds now.
int highestOpenDescriptor()
{
    int highest = 2;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    return highest;
}

// Puts the soft limit back as it was when the test began.
struct SoftLimitGuard
{
    SoftLimitGuard() { ::getrlimit(RLIMIT_NOFILE, &saved); }
    ~SoftLimitGuard() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    rlimit saved{};
};

TEST(OpenFileLimit, TheRaiseTakesTheSoftLimitUpToTheHardOne)
{
    SoftLimitGuard guard;
    if (guard.saved.rlim_max != RLIM_INFINITY && guard.saved.rlim_max <= 256)
        GTEST_SKIP() << "the hard limit leaves no room below it";
    rlimit lowered = guard.saved;
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const std::int64_t raised = platform::raiseOpenFileLimit();
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, guard.saved.rlim_max);
    if (now.rlim_cur != RLIM_INFINITY) {
        EXPECT_EQ(raised, std::int64_t(now.rlim_cur));
    }
    // Already at the hard limit: nothing changes.
    EXPECT_EQ(platform::raiseOpenFileLimit(), raised);
}

TEST(OpenFileLimit, ExhaustionIsToldApartFromAnOrdinaryState)
{
    SoftLimitGuard guard;
    EXPECT_FALSE(platform::openFilesExhausted());
    // A small budget above what the process holds, then every descriptor of it taken.
    rlimit small = guard.saved;
    small.rlim_cur = rlim_t(highestOpenDescriptor() + 16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        taken.push_back(fd);
    ASSERT_FALSE(taken.empty());
    const bool exhausted = platform::openFilesExhausted();
    // One given back is enough to open a file again.
    ::close(taken.back());
    taken.pop_back();
    const bool afterOneClosed = platform::openFilesExhausted();
    for (const int fd : taken)
        ::close(fd);
    EXPECT_TRUE(exhausted);
    EXPECT_FALSE(afterOneClosed);
}

} // namespace
