// What a run reads of the machine before its titles give way to one another: its own threads'
// time is its own, another process's time is the other programs', each in cores.

#include "platform/CoreUse.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kWindow{400};

// The CPU time this process has used, in seconds.
double ownCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The CPU time another process has used, in seconds (its user and system ticks).
double cpuSecondsOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    // The fields after the command name, which ends with the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index >= 14)
            ticks += std::stoll(field);
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

void spinUntil(const std::atomic<bool> &stop)
{
    volatile unsigned long long count = 0;
    while (!stop.load(std::memory_order_relaxed))
        count = count + 1;
}

TEST(CoreUse, OwnThreadsAreOwnAndAnotherProcessIsTheOthers)
{
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    if (cores < 4)
        GTEST_SKIP() << "too few cores to tell two busy ones apart from the rest";

    struct Row
    {
        const char *name;
        bool ownThreads; // two threads of this process spin, or two other processes
    };
    for (const Row &row :
         {Row{"two threads of this process", true}, Row{"two other processes", false}}) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        std::vector<pid_t> children;
        for (int i = 0; i < 2; ++i) {
            if (row.ownThreads) {
                threads.emplace_back([&stop] { spinUntil(stop); });
            } else {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    const std::atomic<bool> never{false};
                    spinUntil(never);
                    ::_exit(0);
                }
                children.push_back(child);
            }
        }
        // What the two busy ones really got over the window: on a loaded machine two spinning
        // threads may share fewer than two cores, and the figure must follow what they got.
        const auto busySeconds = [&] {
            double seconds = row.ownThreads ? ownCpuSeconds() : 0.0;
            for (const pid_t child : children)
                seconds += cpuSecondsOf(child);
            return seconds;
        };
        const double busyBefore = busySeconds();
        const auto start = std::chrono::steady_clock::now();
        const platform::CoreUse use = platform::coreUse(kWindow);
        const double wall
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double busy = (busySeconds() - busyBefore) / wall;
        stop.store(true);
        for (std::thread &thread : threads)
            thread.join();
        for (const pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }

        ASSERT_GE(use.all, 0.0);
        ASSERT_GE(use.own, 0.0);
        // In cores, not clock ticks or a share of the machine: the two busy ones are seen, and the
        // whole machine is no more than its cores (tick counts are coarse, hence the margins).
        EXPECT_LE(use.all, cores + 0.5);
        EXPECT_GE(use.all, busy - 0.5) << busy;
        if (row.ownThreads) {
            EXPECT_NEAR(use.own, busy, 0.5);
        } else {
            EXPECT_LT(use.own, 0.5);
            EXPECT_GE(use.others(), busy - 0.5) << busy;
        }
    }
}

} // namespace
