#pragma once

// Waiting in a test for a conversion job to end, with a deadline: a job that never ends fails the
// test that waited for it, saying so and where the job stood, instead of holding the whole test
// program until ctest kills it without a word. The product itself waits without one. Any thread
// but the main one when the job's notices go to the main loop (they would wait behind this).

#include <chrono>
#include <gtest/gtest.h>

namespace fixtures {

// Long enough for any job the tests run under the slowest sanitizer on a loaded machine, short
// enough to come before ctest's bound on the test.
inline constexpr std::chrono::milliseconds kJobDeadline = std::chrono::minutes(3);

// Waits until job (anything with waitUntilFinished(timeout), statusType() and progress()) has
// ended, for at most deadline. Use as ASSERT_TRUE(fixtures::endsWithin(*converter)).
template <typename Job>
::testing::AssertionResult endsWithin(Job &job, std::chrono::milliseconds deadline = kJobDeadline)
{
    if (job.waitUntilFinished(deadline))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the job had not ended " << deadline.count() / 1000.0 << " s later (status "
           << job.statusType() << ", progress " << job.progress() << ")";
}

} // namespace fixtures
