// Where the zoom types put a picture in the output frame: the shared fit rule, with the engine's
// own limit on enlargement.

#include "Reelsmith/frames/FrameComposition.h"

#include <gtest/gtest.h>

namespace {

using Reelsmith::detail::frameScaleOnOutput;
using Reelsmith::detail::pictureRectOnOutput;
using Reelsmith::detail::zoomTarget;

void expectRect(const QRectF &got, const QRectF &expected)
{
    EXPECT_NEAR(got.x(), expected.x(), 1e-2);
    EXPECT_NEAR(got.y(), expected.y(), 1e-2);
    EXPECT_NEAR(got.width(), expected.width(), 1e-2);
    EXPECT_NEAR(got.height(), expected.height(), 1e-2);
}

TEST(FrameZoomPlacement, FramesOfEverySizeAndBoxesWithNoRoom)
{
    struct Case
    {
        const char *name;
        QRectF picture;
        int zoom;
        QRectF frame;
        QRectF expected;
    };
    const QRectF sd(0, 0, 720, 576), hd(0, 0, 1920, 1080);
    const Case cases[] = {
        {"fit, wide into PAL", {0, 0, 1920, 1080}, 2, sd, {0, 85.5, 720, 405}},
        // The bare 16 by 9 and 4 by 3 shapes need more than a hundredfold on a full HD frame.
        {"a 16:9 frame fills a full HD frame", {0, 0, 720, 576}, 3, hd, hd},
        {"a 4:3 frame in a full HD frame", {0, 0, 720, 576}, 4, hd, {240, 0, 1440, 1080}},
        {"stretch", {0, 0, 100, 100}, 1, sd, sd},
        // A frame with no room takes no picture: an empty rectangle at its centre, never one
        // spread past it.
        {"fit into a frame of no width", {0, 0, 720, 576}, 2, {10, 20, 0, 576}, {10, 308, 0, 0}},
        {"16:9 into a frame of no height", {0, 0, 720, 576}, 3, {10, 20, 720, 0}, {370, 20, 0, 0}},
        {"an empty picture", {0, 0, 0, 0}, 5, sd, {360, 288, 0, 0}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        bool known = false;
        expectRect(zoomTarget(row.picture, row.zoom, row.frame, &known), row.expected);
        EXPECT_TRUE(known);
    }
}

// How far each of a frame's own axes is scaled where the picture lands: the size a frame is
// converted at when it is shown smaller, so a wrong axis or a missed turn shows as a soft or
// needlessly large picture.
TEST(FrameZoomPlacement, EachAxisOfTheFrameIsScaledAsThePictureLands)
{
    struct Case
    {
        const char *name;
        QSizeF frame;
        QRectF crop;
        QSizeF beforeTurn;
        float rotate;
        int zoom;
        QSizeF output;
        QSizeF expected; // empty: no two scales
    };
    const QSizeF hd(1920, 1080);
    const QRectF whole(0, 0, 1920, 1080);
    const Case cases[] = {
        {"fit, upright", hd, whole, {1, 1}, 0, 2, {1024, 576}, {0.5333, 0.5333}},
        // The frame's width runs down the output once turned: 1920 rows into 576.
        {"fit, a quarter turn", hd, whole, {1, 1}, 90, 2, {1024, 576}, {0.3, 0.3}},
        {"fit, three quarter turns", hd, whole, {1, 1}, -90, 2, {1024, 576}, {0.3, 0.3}},
        {"a half turn is upright", hd, whole, {1, 1}, 180, 2, {1024, 576}, {0.5333, 0.5333}},
        {"stretch, turned", hd, whole, {1, 1}, 90, 1, {720, 576}, {0.3, 0.6667}},
        // The display size widens the frame before the turn.
        {"display size", {720, 576}, {0, 0, 720, 576}, {1.4222, 1}, 0, 2, {1024, 576}, {1.4222, 1}},
        {"a crop is what fills the output",
         hd,
         {480, 270, 960, 540},
         {1, 1},
         0,
         2,
         {1920, 1080},
         {2, 2}},
        {"a crop past the frame counts only the frame",
         hd,
         {960, 0, 1920, 1080},
         {1, 1},
         0,
         1,
         {960, 1080},
         {1, 1}},
        {"a turn between quarters", hd, whole, {1, 1}, 45, 2, {1024, 576}, {}},
        {"an unknown zoom", hd, whole, {1, 1}, 0, 9, {1024, 576}, {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        LMPictureSettings settings;
        settings.rotate = row.rotate;
        settings.zoomType = row.zoom;
        const QSizeF got = frameScaleOnOutput(
            row.frame, row.crop, row.beforeTurn, QRectF(QPointF(0, 0), row.output), settings);
        if (row.expected.isEmpty()) {
            EXPECT_TRUE(got.isEmpty()) << got.width() << " x " << got.height();
            continue;
        }
        EXPECT_NEAR(got.width(), row.expected.width(), 1e-3);
        EXPECT_NEAR(got.height(), row.expected.height(), 1e-3);
    }
}

// Where the picture itself lies in the output, the rest being bars: a turned frame stands upright
// there, so an upright phone clip in a wide output has its bars beside it, not above and below.
TEST(FrameZoomPlacement, ThePictureAreaIsThePlacedPictureWithoutItsBars)
{
    struct Case
    {
        const char *name;
        QSizeF frame;
        QRectF crop;
        QSizeF beforeTurn;
        float rotate;
        int zoom;
        QSizeF output;
        QRectF expected;
    };
    const QSizeF phone(320, 180);
    const QRectF whole(0, 0, 320, 180);
    const QSizeF wide(1024, 576), standard(768, 576);
    const Case cases[] = {
        {"a wide frame fills a wide output", phone, whole, {1, 1}, 0, 2, wide, {0, 0, 1024, 576}},
        {"a wide frame in a 4:3 output", phone, whole, {1, 1}, 0, 2, standard, {0, 72, 768, 432}},
        {"a quarter turn stands upright", phone, whole, {1, 1}, 90, 2, wide, {350, 0, 324, 576}},
        {"three quarter turns too", phone, whole, {1, 1}, -90, 2, wide, {350, 0, 324, 576}},
        {"a half turn stays wide", phone, whole, {1, 1}, 180, 2, wide, {0, 0, 1024, 576}},
        {"stretch leaves no bars", phone, whole, {1, 1}, 90, 1, wide, {0, 0, 1024, 576}},
        // Pan and scan covers the output's width and runs past its height: all of it is picture.
        {"pan and scan, turned", phone, whole, {1, 1}, 90, 6, wide, {0, 0, 1024, 576}},
        // The display size widens the frame before the turn: a 4:3 frame of square samples.
        {"display size, turned",
         {720, 576},
         {0, 0, 720, 576},
         {16.0 / 15.0, 1},
         90,
         2,
         wide,
         {296, 0, 432, 576}},
        {"the crop is the picture",
         phone,
         {0, 0, 180, 180},
         {1, 1},
         0,
         2,
         wide,
         {224, 0, 576, 576}},
        {"an unknown zoom", phone, whole, {1, 1}, 90, 9, wide, {0, 0, 1024, 576}},
        {"a crop beside the frame", phone, {400, 0, 10, 10}, {1, 1}, 0, 2, wide, {0, 0, 1024, 576}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        LMPictureSettings settings;
        settings.rotate = row.rotate;
        settings.zoomType = row.zoom;
        expectRect(
            pictureRectOnOutput(
                row.frame, row.crop, row.beforeTurn, QRectF(QPointF(0, 0), row.output), settings),
            row.expected);
    }
}

} // namespace
