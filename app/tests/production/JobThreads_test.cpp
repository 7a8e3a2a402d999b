#include "app/production/JobThreads.h"

#include <gtest/gtest.h>
#include <vector>

using Discwright::JobThreads;

namespace {

constexpr double kFullHd = 1920.0 * 1080;
constexpr double kUhd = 3840.0 * 2160;
constexpr double kPal = 720.0 * 576;

// A title of seconds of one clip, made into a 25 pictures a second disc.
JobThreads::Work title(double seconds, double rate, double pixels, bool large = false)
{
    JobThreads::Work work;
    work.decodedPixels = JobThreads::decodedPixels(seconds, rate, 25, pixels, 1);
    work.encodedPictures = seconds * 25;
    work.largePictures = large;
    return work;
}

} // namespace

// A picture the disc drops still costs its decoding when other pictures refer to it: half of the
// dropped ones count; a clip with fewer pictures a second than the disc decodes every one once.
TEST(JobThreads, DecodedPixelsCountTheDroppedPicturesHalf)
{
    struct Row
    {
        const char *name;
        double rate;
        double expected; // pictures decoded a second
    };
    const Row rows[] = {
        {"50 pictures a second made 25", 50, 37.5},
        {"30 made 25", 30, 27.5},
        {"as many as the disc", 25, 25},
        {"fewer than the disc", 24, 24},
        {"no pictures", 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(JobThreads::decodedPixels(10, row.rate, 25, 100, 10),
                         10 * row.expected * 1000);
    }
}

// The run's last job (the 60 s 1080p50 camera clip of a disc of five) decodes on half the cores and
// one more from the start, its encoder on half of them; the 20 s 4K clip, with more pixels a
// picture than full HD, and the short small titles keep their shares of decoding threads, as does
// the page, and beside the last job they encode on one slice context. Alike jobs and a long 4K
// clip (no last job) keep their encoders' shares.
TEST(JobThreads, TheJobWithTheMostWorkDecodesOnMoreThreadsUnlessItsPicturesAreLarge)
{
    struct Row
    {
        const char *name;
        std::vector<JobThreads::Work> jobs;
        int jobsAtOnce;
        int cores;
        std::vector<JobThreads::Choice> expected;
    };
    const JobThreads::Work page;
    const Row rows[] = {
        {"a disc of five clips and its page on eight cores",
         {title(50, 30, kFullHd),
          title(60, 50, kFullHd),
          title(50, 25, kPal),
          title(20, 25, kUhd, true),
          title(40, 30, 1280.0 * 720),
          page},
         4,
         8,
         {{2, 1}, {5, 4}, {2, 1}, {2, 1}, {2, 1}, {2, 1}}},
        {"the same on four cores: the share is one thread",
         {title(50, 30, kFullHd),
          title(60, 50, kFullHd),
          title(50, 25, kPal),
          title(20, 25, kUhd, true),
          title(40, 30, 1280.0 * 720),
          page},
         2,
         4,
         {{2, 1}, {3, 2}, {2, 1}, {2, 1}, {2, 1}, {2, 1}}},
        {"a long 4K clip beside small ones: up to half the cores, no more",
         {title(120, 25, kUhd, true), title(30, 25, kPal), title(30, 25, kPal)},
         3,
         8,
         {{4, 4}, {2, 2}, {2, 2}}},
        {"two alike titles: neither is last for long",
         {title(120, 25, kPal), title(110, 25, kPal)},
         2,
         8,
         {{4, 4}, {4, 4}}},
        {"a page alone decodes no clip of its own", {page}, 1, 8, {{8, 8}}},
        {"nothing to decode", {page, page}, 2, 8, {{4, 4}, {4, 4}}},
        {"one core", {title(60, 50, kFullHd), title(10, 25, kPal)}, 2, 1, {{1, 1}, {1, 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<JobThreads::Choice> choices
            = JobThreads::choose(row.jobs, row.jobsAtOnce, row.cores);
        ASSERT_EQ(choices.size(), row.expected.size());
        for (size_t i = 0; i < choices.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(choices[i].decode, row.expected[i].decode);
            EXPECT_EQ(choices[i].encode, row.expected[i].encode);
        }
    }
}

// Beside a job whose large pictures hold its decoder to its share, the other titles give way to it;
// the held job and the page keep their priority. Where no decoder is held, none yields.
TEST(JobThreads, TitlesYieldToOneWhoseLargePicturesHoldItsDecoderNarrow)
{
    struct Row
    {
        const char *name;
        std::vector<JobThreads::Work> jobs;
        int jobsAtOnce;
        std::vector<bool> expected;
    };
    const JobThreads::Work page;
    const Row rows[] = {
        {"a disc of five clips and its page",
         {title(50, 30, kFullHd),
          title(60, 50, kFullHd),
          title(50, 25, kPal),
          title(20, 25, kUhd, true),
          title(40, 30, 1280.0 * 720),
          page},
         4,
         {true, true, true, false, true, false}},
        {"a long 4K clip beside small ones: it is also the one with the most work",
         {title(120, 25, kUhd, true), title(30, 25, kPal), title(30, 25, kPal)},
         3,
         {false, true, true}},
        {"two 4K clips: both are held alike",
         {title(20, 25, kUhd, true), title(30, 25, kUhd, true), page},
         2,
         {false, false, false}},
        {"four ordinary clips and a page: nothing is held",
         {title(50, 30, kFullHd), title(30, 25, 640.0 * 480), title(40, 25, 1280.0 * 720), page},
         4,
         {false, false, false, false}},
        {"two alike titles", {title(120, 25, kPal), title(110, 25, kPal)}, 2, {false, false}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<JobThreads::Choice> choices
            = JobThreads::choose(row.jobs, row.jobsAtOnce, 8);
        ASSERT_EQ(choices.size(), row.expected.size());
        for (size_t i = 0; i < choices.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(choices[i].yields, bool(row.expected[i]));
        }
    }
}
