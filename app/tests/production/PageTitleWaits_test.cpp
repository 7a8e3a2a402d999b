#include "app/production/PageTitleWaits.h"

#include <gtest/gtest.h>
#include <vector>

using Discwright::PageTitleWaits;

// The titles in the order they start, each with its work, and the titles a page waits for. The
// first of the disc of five clips (four at once) is the run the rule was made for: its PAL tape
// title starts when the web clip's ends and is over long before the camera clip's, so the page
// takes its pictures rather than decoding the tape a second time.
TEST(PageTitleWaits, APageWaitsForTheTitlesStartingWithTheRunAndForLateOnesOverWellBeforeItsEnd)
{
    struct Row
    {
        const char *name;
        std::vector<double> work;
        int jobsAtOnce;
        std::vector<bool> waits;
    };
    const Row rows[] = {
        {"a disc of five clips, four at once: the tape ends at 4.9 of 6.9",
         {6.9, 4.9, 4.7, 2.5, 2.4},
         4,
         {true, true, true, true, true}},
        {"as many titles as run at once", {3, 2, 1}, 4, {true, true, true}},
        {"one at a time: a late title ends after the first one", {5, 1}, 1, {true, false}},
        {"the late title starts in the slot that frees first", {10, 3, 2}, 2, {true, true, true}},
        {"the late title would end at the run's end", {10, 6, 6}, 2, {true, true, false}},
        {"ending before 0.8 of the longest", {10, 5, 2.9}, 2, {true, true, true}},
        {"ending just after it", {10, 5, 3.1}, 2, {true, true, false}},
        {"a later late title starts after the earlier one",
         {10, 2, 3, 4},
         2,
         {true, true, true, false}},
        {"eight alike titles, four at once: the late ones end with the run",
         {2, 2, 2, 2, 2, 2, 2, 2},
         4,
         {true, true, true, true, false, false, false, false}},
        {"no titles", {}, 4, {}},
        {"no slots counts as one", {4, 1}, 0, {true, false}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageTitleWaits::titlesToWaitFor(row.work, row.jobsAtOnce), row.waits);
    }
}
