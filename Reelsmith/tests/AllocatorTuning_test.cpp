// The allocator's tuning holds for the whole process, however many threads ran before the engine's
// first media: each thread that allocates while the others hold their arenas would otherwise get
// an arena of its own, and each arena keeps the free pages of its threads.

#include "Reelsmith/detail/LibrarySetup.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif

// Threads that each allocate a block and hold it until all of them have, so that none hands its
// arena on to another.
void allocateOnThreadsAtOnce(int count)
{
    std::mutex lock;
    std::condition_variable changed;
    int allocated = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            // Written through, so that the compiler keeps the allocation.
            auto *block = static_cast<volatile char *>(std::malloc(256));
            block[0] = 1;
            std::unique_lock guard(lock);
            ++allocated;
            changed.notify_all();
            changed.wait(guard, [&] { return allocated == count; });
            guard.unlock();
            std::free(const_cast<char *>(block));
        });
    }
    for (auto &thread : threads)
        thread.join();
}

int arenaCount()
{
#if defined(__GLIBC__)
    char *text = nullptr;
    size_t size = 0;
    FILE *report = open_memstream(&text, &size);
    malloc_info(0, report);
    std::fclose(report);
    const std::string xml(text, size);
    std::free(text);
    int arenas = 0;
    for (size_t at = xml.find("<heap nr="); at != std::string::npos;
         at = xml.find("<heap nr=", at + 1))
        ++arenas;
    return arenas;
#else
    return 0;
#endif
}

TEST(AllocatorTuning, ArenaBoundHoldsWhenThreadsRanBeforeTheFirstMedia)
{
    if (kSanitizerAllocator)
        GTEST_SKIP() << "the sanitizer's allocator replaces glibc's arenas";
    const int cores = std::max(2, int(std::thread::hardware_concurrency()));
    // A program's own threads (the window system's, a thread pool's) run before any media opens.
    allocateOnThreadsAtOnce(3 * cores);
    // The engine's set-up, which the first media runs, and the engine's threads after it.
    Reelsmith::detail::ensureLibrarySetUp();
    allocateOnThreadsAtOnce(3 * cores);
    EXPECT_LE(arenaCount(), cores);
}

} // namespace
