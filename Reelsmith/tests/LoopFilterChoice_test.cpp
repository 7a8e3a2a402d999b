// Which decoded pictures go without their loop filter, by codec and by how small they are shown.

#include "Reelsmith/media/LoopFilterChoice.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

using Reelsmith::LoopFilterChoice::unreferencedLoopFilter;

// Each row gives a codec, the source's pixel count and the shown pixel count. In every row,
// AVDISCARD_NONREF, where non-reference pictures go without their loop filter, is expected only
// for H.264 and HEVC shown at a quarter of the source area or less. Every other row keeps
// AVDISCARD_DEFAULT.
TEST(LoopFilterChoice, OnlyInLoopFiltersOfPicturesShownAQuarterTheirSizeOrLess)
{
    // Areas are in pixels, not dimensions: fullHd is 2073600 and dvd is 414720, so a 1080p source
    // shown as a DVD frame is shown at about a fifth of its area.
    constexpr int64_t fullHd = 1920 * 1080;
    constexpr int64_t uhd = 3840 * 2160;
    constexpr int64_t dvd = 720 * 576;
    // The boundary rows fix the bound as inclusive: a 1658880-pixel source shown at 414720 is
    // exactly a quarter and drops the filter, while one pixel less keeps it.
    const struct
    {
        const char *what;
        int codec;
        int64_t source;
        // A zero here or in source stands for a size not known, and the expected result is then
        // AVDISCARD_DEFAULT.
        int64_t shown;
        int expected;
    } cases[] = {
        {"1080p H.264 made a DVD frame", AV_CODEC_ID_H264, fullHd, dvd, AVDISCARD_NONREF},
        {"turned phone clip between bars", AV_CODEC_ID_H264, fullHd, 228 * 576, AVDISCARD_NONREF},
        {"4K HEVC made a DVD frame", AV_CODEC_ID_HEVC, uhd, dvd, AVDISCARD_NONREF},
        {"exactly a quarter", AV_CODEC_ID_H264, 4 * dvd, dvd, AVDISCARD_NONREF},
        {"just over a quarter", AV_CODEC_ID_H264, 4 * dvd - 1, dvd, AVDISCARD_DEFAULT},
        {"720p H.264 made a DVD frame", AV_CODEC_ID_H264, 1280 * 720, dvd, AVDISCARD_DEFAULT},
        {"shown at its size", AV_CODEC_ID_H264, dvd, dvd, AVDISCARD_DEFAULT},
        {"shown size not known", AV_CODEC_ID_H264, fullHd, 0, AVDISCARD_DEFAULT},
        {"source size not known", AV_CODEC_ID_H264, 0, dvd, AVDISCARD_DEFAULT},
        {"VP9, whose filter stays", AV_CODEC_ID_VP9, uhd, dvd, AVDISCARD_DEFAULT},
        {"MPEG-2, which has none", AV_CODEC_ID_MPEG2VIDEO, fullHd, dvd, AVDISCARD_DEFAULT},
    };
    // The row's description is streamed into the failure message, so a mismatch names its case.
    for (const auto &c : cases)
        EXPECT_EQ(unreferencedLoopFilter(c.codec, c.source, c.shown), c.expected) << c.what;
}
