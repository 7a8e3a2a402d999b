/*
 * Checks which threads a thread-affinity record lets write. A record that is new or released lets
 * any thread through, and a bound one lets only the thread that bound it. A table of rows applies
 * one step to a fresh record and checks isBound, the calling thread and, where it can be asked
 * reliably, a newly started thread. Separate tests cover copies and assignment, and the fatal path
 * of the affinity assertion when the fatal-asserts variable is set; that variable is restored
 * afterwards.
 */
#include "platform/ThreadAffinity.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Whether the affinity lets a thread other than the calling one write.
bool allowsAnotherThread(const platform::ThreadAffinity &affinity)
{
    bool allowed = false;
    // join() runs before allowed is read, so the answer comes from the other thread's finished
    // call and is never read while that thread is still writing it.
    std::thread([&] { allowed = affinity.allowsCurrentThread(); }).join();
    return allowed;
}

TEST(ThreadAffinity, WhoMayWriteAsTheRecordIsTakenOverAndHandedOn)
{
    // Each row has a label for the trace, a step applied to a fresh record, and the expected
    // answers: bound, allowed on the test's thread and allowed on another thread (1 yes, 0 no).
    struct Row
    {
        const char *name;
        void (*step)(platform::ThreadAffinity &);
        bool bound;
        bool here;
        // -1: not asked, since a joined thread's id may come back for the next thread.
        int elsewhere;
    };
    const Row rows[] = {
        {"a new record is free", [](platform::ThreadAffinity &) {}, false, true, 1},
        {"bound here, only here",
         [](platform::ThreadAffinity &a) { a.bindToCurrentThread(); },
         true,
         true,
         0},
        {"released, free again",
         [](platform::ThreadAffinity &a) {
             a.bindToCurrentThread();
             a.release();
         },
         false,
         true,
         1},
        {"taken over by another thread, only there",
         [](platform::ThreadAffinity &a) { std::thread([&] { a.bindToCurrentThread(); }).join(); },
         true,
         false,
         -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds its own record, so no binding or release carries over from the row
        // before.
        platform::ThreadAffinity affinity;
        row.step(affinity);
        EXPECT_EQ(affinity.isBound(), row.bound);
        EXPECT_EQ(affinity.allowsCurrentThread(), row.here);
        if (row.elsewhere >= 0) {
            EXPECT_EQ(allowsAnotherThread(affinity), row.elsewhere == 1);
        }
    }
}

TEST(ThreadAffinity, ACopyIsFreeWhateverItsOriginalsOwner)
{
    platform::ThreadAffinity original;
    std::thread([&] { original.bindToCurrentThread(); }).join();
    // The copy comes out unbound although original is bound to a thread that has already ended.
    const platform::ThreadAffinity copy(original);
    EXPECT_FALSE(copy.isBound());
    platform::ThreadAffinity assigned;
    assigned.bindToCurrentThread();
    assigned = original;
    EXPECT_TRUE(assigned.isBound()) << "assignment keeps the record's own owner";
    EXPECT_TRUE(assigned.allowsCurrentThread());
}

// A record's owner writes; a write from elsewhere fails the assertion, which a test run makes fatal.
TEST(ThreadAffinityDeathTest, AWriteFromAnotherThreadIsCaught)
{
    // The threadsafe style runs the death statement in a freshly started process, which the
    // statement needs because it starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A null result means the variable was unset, so the restore below removes it rather than
    // setting it to an empty value.
    const QByteArray saved = qgetenv("DISCWRIGHT_FATAL_ASSERTS");
    qputenv("DISCWRIGHT_FATAL_ASSERTS", "1");
    platform::ThreadAffinity affinity;
    affinity.bindToCurrentThread();
    int written = 0;
    const auto write = [&] {
        DW_ASSERT_AFFINITY(affinity, return );
        ++written;
    };
    write();
    EXPECT_EQ(written, 1);
    // The empty pattern matches any output, so only the death of the process is checked, not its
    // message.
    EXPECT_DEATH(std::thread(write).join(), "");
    if (saved.isNull())
        qunsetenv("DISCWRIGHT_FATAL_ASSERTS");
    else
        qputenv("DISCWRIGHT_FATAL_ASSERTS", saved);
}

} // namespace
