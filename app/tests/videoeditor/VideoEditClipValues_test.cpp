// The values the video editor writes into a clip, without its window: nothing without a clip, the
// crop's parts stored unclamped, the fields' top-left coordinates over the clip's upward ones, the
// watermark's corner held inside the frame and its size clamped to what the fields offer, a text
// watermark's size that no field writes, the audio track mended or kept, and a subtitle file that
// does not open leaving the earlier one.

#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/videoeditor/Controller/VideoEditClipValues.h"
#include "app/videoeditor/Controller/VideoEditTrimRules.h"
#include "app/videoeditor/View/FieldCoordinates.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace FieldCoordinates;

class VideoEditClipValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell_testing::application();
        const QString path = fixtures::MediaFixtures::shared().h264AacMp4(1);
        ASSERT_FALSE(path.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
        clip = MediaData::mediaDataWithPath(path);
        ASSERT_TRUE(clip && clip->movie());
        // A PAL frame for the watermark, as a PAL project gives its clips.
        clip->movie()->setVideoOutputSize(QSizeF(720, 576));
        values.setClip(clip, clip->movie());
    }

    MediaDataRef clip;
    VideoEditClipValues values;
};

TEST(VideoEditClipValues, WithoutAClipNothingIsWrittenAndEveryValueIsZero)
{
    VideoEditClipValues values;
    EXPECT_TRUE(values.cropRect().isNull());
    EXPECT_EQ(values.maxCropRectWidth(), 0.0f);
    EXPECT_EQ(values.zoomType(), 0);
    EXPECT_TRUE(values.effectName().isNull());
    EXPECT_EQ(values.saturation(), 0.0f);
    EXPECT_FALSE(values.watermarkTextColor().isValid());
    EXPECT_EQ(values.maxWatermarkImageDisplayHeight(), 0.0f);
    EXPECT_TRUE(values.subtitlePath().isEmpty());
    EXPECT_TRUE(values.trimArray().isEmpty());
    const std::pair<const char *, std::function<bool()>> setters[] = {
        {"crop", [&] { return values.setCropRect(QRectF(0, 0, 10, 10)); }},
        {"crop x", [&] { return values.setCropRectX(3); }},
        {"crop field", [&] { return values.setCropRectHeight(3); }},
        {"zoom", [&] { return values.setZoomType(1); }},
        {"effect", [&] { return values.setEffectName("Sepia"); }},
        {"hue", [&] { return values.setHue(0.2f); }},
        {"trims", [&] { return values.setTrimArray({MovieTrimItem::item(0, 1)}); }},
        {"volume", [&] { return values.setVolume(2); }},
        {"audio track", [&] { return values.selectAudioTrack(1); }},
        {"audio mend", [&] { return values.mendAudioTrackTag(); }},
        {"subtitle font size", [&] { return values.setSubtitleFontSize(20); }},
        {"shadow", [&] { return values.setUseSubtitleShadow(true); }},
        {"shadow to movie", [&] { return values.handShadowToMovie(); }},
        {"watermark x", [&] { return values.setWatermarkPointX(5); }},
        {"watermark field", [&] { return values.commitWatermarkField(1, 5); }},
        {"watermark picture", [&] { return values.setWatermarkPicture("/nonexistent.png"); }},
        {"watermark render", [&] { return values.renderWatermark(); }},
    };
    for (const auto &[name, set] : setters) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(set());
    }
    EXPECT_EQ(values.openSubtitlePath("/nonexistent.srt"),
              VideoEditClipValues::SubtitleOpening::NoClip);
}

TEST_F(VideoEditClipValuesTest, CropPartsAreStoredUnclampedAndTheFieldsReadFromTheTop)
{
    ASSERT_EQ(values.maxCropRect(), QRectF(0, 0, 320, 240));
    ASSERT_TRUE(values.setCropRect(values.maxCropRect()));
    ASSERT_TRUE(values.setCropRectX(100));
    EXPECT_FLOAT_EQ(values.maxCropRectWidth(), 220);
    EXPECT_FLOAT_EQ(values.maxCropRectX(), 0);
    // Only the field limits a part: the key stores what it is given.
    ASSERT_TRUE(values.setCropRectWidth(500));
    EXPECT_DOUBLE_EQ(values.cropRect().width(), 500);

    // A crop 50 high whose bottom is 20 up shows its top 170 rows down.
    ASSERT_TRUE(values.setCropRect(QRectF(10, 20, 100, 50)));
    EXPECT_EQ(values.cropFields(), QRectF(10, 170, 100, 50));
    EXPECT_DOUBLE_EQ(values.cropFieldLimit(CropHeight), 70) << "down to the frame's bottom";
    EXPECT_DOUBLE_EQ(values.cropFieldLimit(CropWidth), 310);
    // A new height keeps the top the person sees: the bottom moves, so the clip's y does.
    EXPECT_EQ(values.cropWithField(CropHeight, 30), QRectF(10, 40, 100, 30));
    EXPECT_EQ(values.cropWithField(CropY, 0), QRectF(10, 190, 100, 50));
    EXPECT_EQ(values.cropRect(), QRectF(10, 20, 100, 50)) << "a field's crop is not yet written";
}

// On a 720 x 576 frame: the corner is held inside the frame, so a picture's size always has room,
// at least one pixel, and a size is clamped to the maximum its field shows.
TEST_F(VideoEditClipValuesTest, WatermarkCornerIsHeldAndItsSizeClamped)
{
    ASSERT_TRUE(values.setWatermarkType(0));
    struct Row
    {
        const char *name;
        float pointX, width;
        double storedX, storedWidth;
    };
    for (const Row &row : {Row{"a size within the frame", 0, 216, 0, 216},
                           Row{"a negative size", 0, -4, 0, 1},
                           Row{"no size", 0, 0, 0, 1},
                           Row{"past the frame's edge", 100, 900, 100, 620},
                           Row{"a corner past the frame", 800, 50, 719, 1},
                           Row{"a corner on the last pixel", 719.5f, 50, 719, 1},
                           Row{"a corner left of the frame", -20, 900, 0, 720}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(values.setWatermarkPointX(row.pointX));
        ASSERT_TRUE(values.setWatermarkImageDisplayWidth(row.width));
        EXPECT_NEAR(values.watermarkPointX(), row.storedX, 1e-3);
        EXPECT_NEAR(values.watermarkImageDisplayWidth(), row.storedWidth, 1e-3);
        EXPECT_NEAR(values.watermarkFieldLimit(2), values.maxWatermarkImageDisplayWidth(), 1e-3);
    }
    // The height grows up from the corner the clip keeps.
    ASSERT_TRUE(values.setWatermarkPointY(100));
    ASSERT_TRUE(values.setWatermarkImageDisplayHeight(1000));
    EXPECT_NEAR(values.watermarkImageDisplayHeight(), 476, 1e-3);
}

TEST_F(VideoEditClipValuesTest, WatermarkFieldsReadFromTheTopAndATextSizeIsNotTyped)
{
    ASSERT_TRUE(values.setWatermarkType(0));
    ASSERT_TRUE(values.setWatermarkPointX(0));
    ASSERT_TRUE(values.setWatermarkPointY(0));
    ASSERT_TRUE(values.setWatermarkImageDisplayWidth(216));
    ASSERT_TRUE(values.setWatermarkImageDisplayHeight(173));
    const double drawn = values.realWatermarkRect().height();
    ASSERT_GT(drawn, 0);
    // Y = 0 in the field puts the mark's top on the frame's top.
    ASSERT_TRUE(values.commitWatermarkField(1, 0));
    EXPECT_NEAR(values.watermarkPointY(), float(576 - drawn), 1e-3);
    EXPECT_NEAR(values.watermarkFields()[1], 0, 1e-3);
    EXPECT_NEAR(values.watermarkFieldLimit(1), 576 - drawn, 1e-3);
    ASSERT_TRUE(values.commitWatermarkField(0, 40));
    EXPECT_NEAR(values.watermarkPointX(), 40, 1e-3);

    // A text is drawn at the size it measures: its size fields write nothing.
    ASSERT_TRUE(values.setWatermarkType(1));
    ASSERT_TRUE(values.setWatermarkText("Holiday"));
    ASSERT_TRUE(values.measureWatermarkText());
    const float width = values.watermarkImageDisplayWidth();
    EXPECT_FALSE(values.commitWatermarkField(2, 10));
    EXPECT_FALSE(values.commitWatermarkField(3, 10));
    EXPECT_NEAR(values.watermarkImageDisplayWidth(), width, 1e-3);
}

TEST_F(VideoEditClipValuesTest, AnAudioTrackThatNamesNoStreamBecomesAllTracks)
{
    clip->setAudioTreamTag(7);
    EXPECT_TRUE(values.mendAudioTrackTag());
    EXPECT_EQ(clip->audioTreamTag(), VideoEditTrimRules::mendedAudioTrackTag(7, 1));
    EXPECT_FALSE(values.mendAudioTrackTag()) << "mended once";
    EXPECT_FALSE(values.selectAudioTrack(int(clip->audioTreamTag()))) << "the track it plays";
    EXPECT_TRUE(values.selectAudioTrack(0));
    EXPECT_EQ(clip->audioTreamTag(), 0);
}

TEST_F(VideoEditClipValuesTest, ASubtitleFileThatDoesNotOpenKeepsTheEarlierOne)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("Words.srt");
    const QString bad = dir.filePath("Noise.srt");
    for (const auto &[path, text] :
         {std::pair{good, QByteArray("1\n00:00:00,000 --> 00:00:00,800\nHello\n\n")},
          std::pair{bad, QByteArray("\x01\x02 not subtitles at all")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    EXPECT_EQ(values.openSubtitlePath(QString()), VideoEditClipValues::SubtitleOpening::NoClip);
    // The check alone reads the file and writes nothing.
    const QString earlier = values.subtitlePath();
    QString text;
    ASSERT_EQ(values.checkSubtitlePath(good, &text), VideoEditClipValues::SubtitleOpening::Opened);
    EXPECT_TRUE(text.contains("Hello"));
    EXPECT_EQ(values.subtitlePath(), earlier);
    ASSERT_EQ(values.openSubtitlePath(good), VideoEditClipValues::SubtitleOpening::Opened);
    EXPECT_EQ(values.subtitlePath(), good);
    EXPECT_EQ(values.openSubtitlePath(bad), VideoEditClipValues::SubtitleOpening::Refused);
    EXPECT_EQ(values.subtitlePath(), good);
    EXPECT_TRUE(clip->movie()->subtitleContent().contains("Hello"));
}

} // namespace
