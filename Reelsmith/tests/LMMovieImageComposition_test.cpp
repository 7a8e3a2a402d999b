/*
 * Tests how LMMovieImage turns a cached frame into output pixels, and how LMFFMovie hands its
 * settings and thumbnails down to those images. Most cases build a synthetic four-colour frame
 * with quadrantImage, change one group of settings, render at the output size with renderToImage,
 * and probe single pixels or whole rows with rgb and rowIs. The groups covered are zoom type,
 * crop, rotation, flips, colour controls, named effects, watermark and subtitle look. Tests that
 * render subtitle text first call ensureGuiApplication. Tests that decode the shared H.264 fixture
 * exercise decoding, drawing into LMBitmapImage from eight threads at once, and thumbnails.
 */
#include "Reelsmith/effects/FilterKeys.h"
#include "Reelsmith/frames/FrameComposition.h"
#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMFFImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/imaging/Renderer.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/MediaFixtures.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using Reelsmith::imaging::Image;
using Reelsmith::imaging::renderToImage;
namespace keys = Reelsmith::effects::keys;

namespace {

// An opaque premultiplied picture read as straight RGBA: the same bytes, no conversion (Qt would
// convert a large image on its own threads, which the thread checker cannot follow).
QImage opaqueRgba(QImage image)
{
    // Only the format tag changes, with no per-pixel work. This is correct only while every pixel
    // is opaque, because premultiplied and straight values are then equal.
    image.reinterpretAsFormat(QImage::Format_RGBA8888);
    return image;
}

// All channels are 0 or 255, so a sampled pixel either equals a quadrant colour or black exactly,
// and the tests can compare with equality instead of a tolerance.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);

// A 720x576 RGBA frame of four quadrants: red top left, green top right, blue bottom left,
// yellow bottom right.
std::shared_ptr<LMMovieImage> quadrantImage(int w = 720, int h = 576)
{
    AVFrame *frame = av_frame_alloc();
    frame->width = w;
    frame->height = h;
    frame->format = AV_PIX_FMT_RGBA;
    // The buffer may be padded per row for the 32-byte alignment, so linesize[0] can exceed w * 4;
    // that is why the pixel address below steps rows by linesize.
    av_frame_get_buffer(frame, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c
                = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow);
            uint8_t *p = frame->data[0] + y * frame->linesize[0] + x * 4;
            p[0] = uint8_t(c.red());
            p[1] = uint8_t(c.green());
            p[2] = uint8_t(c.blue());
            p[3] = 255;
        }
    auto owner = LMFFImage::imageWithFrameOwned(frame, true);
    auto image = std::make_shared<LMMovieImage>();
    image->cache_frame_image_from_ffimage(*owner);
    // Origin, crop and output are all the full frame, so a test that changes nothing else gets the
    // picture at one-to-one scale.
    image->setOriginSize(QSizeF(w, h));
    image->setCropRect(QRectF(0, 0, w, h));
    image->setOutputSize(QSizeF(w, h));
    return image;
}

QImage rendered(const LMMovieImage &image)
{
    // The render rectangle is the output size truncated to whole pixels, for example 854x480 in
    // the pan and scan test.
    const QSizeF size = image.outputSize();
    return opaqueRgba(renderToImage(image.currentEffectImage(),
                                    QRect(0, 0, int(size.width()), int(size.height()))));
}

QColor rgb(const QImage &image, int x, int row)
{
    // Alpha is forced to 255 so comparisons look at colour only, whatever alpha the renderer left.
    QColor c = image.pixelColor(x, row);
    c.setAlpha(255);
    return c;
}

bool rowIs(const QImage &image, int row, const QColor &colour)
{
    // Scans the full width and stops at the first pixel of another colour; a row that is partly
    // bar and partly picture therefore fails.
    for (int x = 0; x < image.width(); ++x)
        if (rgb(image, x, row) != colour)
            return false;
    return true;
}

} // namespace

TEST(MovieImageZoom, FitTypesKeepAFrameOfTheOutputsSize)
{
    // For these zoom types a frame that already has the output size must come out as the cached
    // frame itself, compared as whole images.
    for (int zoom : {1, 2, 5}) {
        SCOPED_TRACE(zoom);
        auto image = quadrantImage();
        image->setZoomType(zoom);
        const QImage out = rendered(*image);
        EXPECT_EQ(out, image->currentCIImage());
    }
}

TEST(MovieImageZoom, FrameShapesPutBarsAboveAndBelow)
{
    struct Row
    {
        const char *name;
        int zoom;
        int lastTopBar, firstPicture, lastPicture, firstBottomBar;
    };
    // 16:9 in 720x576 is 720x405, 85.5 rows of bars each side; 4:3 is 720x540 with 18.
    const Row rows[] = {{"16:9", 3, 84, 86, 489, 491}, {"4:3", 4, 17, 18, 557, 558}};
    // The bar edge falls mid-row in the 16:9 case: 576 - 405 = 171, and half is 85.5. Row 85 is
    // then half bar and half picture, and row 490 ends at 490.5, so both blended rows are skipped.
    // For 4:3, (576 - 540) / 2 = 18 lands on a row boundary, so rows 17 and 18 meet cleanly.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto image = quadrantImage();
        image->setZoomType(row.zoom);
        const QImage out = rendered(*image);
        EXPECT_TRUE(rowIs(out, 0, kBlack));
        EXPECT_TRUE(rowIs(out, row.lastTopBar, kBlack));
        // The first picture row at x = 10 lies in the red top-left quadrant and the last one at x
        // = 710 in the yellow bottom-right, which shows the picture is not shifted or flipped.
        EXPECT_EQ(rgb(out, 10, row.firstPicture), kRed);
        EXPECT_EQ(rgb(out, 710, row.lastPicture), kYellow);
        EXPECT_TRUE(rowIs(out, row.firstBottomBar, kBlack));
        EXPECT_TRUE(rowIs(out, 575, kBlack));
    }
}

TEST(MovieImageZoom, PanAndScanFillsTheWidthAndIsCut)
{
    auto image = quadrantImage();
    image->setZoomType(6);
    image->setOutputSize(QSizeF(854, 480));
    // The frame is moved to be centred on the origin and placed into 854x480. The scale is 854 /
    // 720 ≈ 1.1861, giving a height of 576 × 1.1861 = 683.2. Centred at y = 240, this cuts about
    // 101.6 rows above and below.
    const QRectF placed = Reelsmith::detail::imageZoomTypeInRect(
                              Image::fromQImage(image->currentCIImage()).translated(-360, -288),
                              6,
                              QRectF(0, 0, 854, 480))
                              .extent()
                              .rect();
    EXPECT_NEAR(placed.width(), 854, 1e-3);
    EXPECT_NEAR(placed.height(), 683.2, 1e-3);
    EXPECT_NEAR(placed.center().y(), 240, 1e-3);
    const QImage out = rendered(*image);
    ASSERT_EQ(out.size(), QSize(854, 480));
    // Each half of the scaled frame is 341.6 rows tall and only about 101.6 are cut from it, so
    // the four corners still show the four quadrant colours.
    EXPECT_EQ(rgb(out, 0, 0), kRed);
    EXPECT_EQ(rgb(out, 853, 0), kGreen);
    EXPECT_EQ(rgb(out, 0, 479), kBlue);
    EXPECT_EQ(rgb(out, 853, 479), kYellow);
}

TEST(MovieImageZoom, UnknownTypeIsBlackButWatermarkAndTextRemain)
{
    fixtures::ensureGuiApplication();
    // Zoom types 0 and 7 lie outside the handled set 1 to 6.
    for (int zoom : {0, 7}) {
        SCOPED_TRACE(zoom);
        auto image = quadrantImage();
        image->setZoomType(zoom);
        // The watermark rectangle is measured with y upward, so its 20x20 square from (10, 10)
        // covers top-down rows 546 to 565; row 560 is inside it.
        image->setWatermark(Image::constantColor(Qt::white).cropped(QRectF(10, 10, 20, 20)));
        image->setSubtitleColor(Qt::white);
        image->setSubtitleBackgroundColor(kBlue);
        image->setSubtitlePosition(0.5f);
        image->setSubtitleCurrentString(QStringLiteral("Hello"));
        const QImage out = rendered(*image);
        EXPECT_EQ(rgb(out, 15, 575 - 15), QColor(Qt::white));
        // Both the centre and a bottom corner of the picture area must be black, not a quadrant
        // colour.
        EXPECT_EQ(rgb(out, 360, 100), kBlack);
        EXPECT_EQ(rgb(out, 700, 575), kBlack);
        // The text's box sits with its bottom edge at the middle.
        EXPECT_EQ(rgb(out, 360, 287), kBlue);
        // Position 0.5 of 576 puts the box's bottom edge 288 up, which is top-down row 288. Row
        // 287 is the box's last row and row 288 is just below it.
        EXPECT_EQ(rgb(out, 360, 288), kBlack);
    }
}

TEST(MovieImageZoom, TurnedCropFitsAndFlipsBeforeTurning)
{
    // A 100x50 crop over the red and green halves: red left, green right.
    for (bool hflip : {false, true}) {
        SCOPED_TRACE(hflip);
        auto image = quadrantImage();
        // The crop's x range 310 to 410 straddles the 360 split, so its left 50 columns are one
        // colour and its right 50 the other.
        image->setCropRect(QRectF(310, 300, 100, 50));
        image->setRotate(90);
        image->setHflip(hflip);
        image->setZoomType(2);
        // Turned a quarter, the 100x50 crop stands 50x100. Fitting it into 200x200 doubles it to
        // 100x200, centred in columns 50 to 149. Columns 49 and 150 are therefore bar.
        image->setOutputSize(QSizeF(200, 200));
        const QImage out = rendered(*image);
        EXPECT_EQ(rgb(out, 49, 50), kBlack);
        EXPECT_EQ(rgb(out, 150, 50), kBlack);
        // The flip is applied before the turn, so it swaps which half of the crop ends on top
        // after rotation: green is on top unflipped, red when flipped.
        EXPECT_EQ(rgb(out, 50, 50), hflip ? kRed : kGreen);
        EXPECT_EQ(rgb(out, 149, 50), hflip ? kRed : kGreen);
        EXPECT_EQ(rgb(out, 50, 150), hflip ? kGreen : kRed);
        EXPECT_EQ(rgb(out, 149, 199), hflip ? kGreen : kRed);
    }
}

TEST(MovieImageFilters, ControlsCountOnlyWhenChanged)
{
    LMMovieImage image;
    EXPECT_TRUE(image.colorFilter().isEmpty());
    EXPECT_FALSE(image.hasEffects());
    // The neutral setting is 0.5, and a change of 0.0004 is treated as no change, so no filter is
    // built.
    image.setSaturation(0.5004f);
    EXPECT_TRUE(image.colorFilter().isEmpty());
    image.setSaturation(0.502f);
    auto filters = image.colorFilter();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters[0]->name(), QStringLiteral("ColorControls"));
    // The expected value 1.004 for 0.502 is consistent with doubling the setting. Brightness and
    // contrast sit at their neutral 0 and 1 in the same filter.
    EXPECT_NEAR(filters[0]->number(keys::saturation), 1.004f, 1e-6);
    EXPECT_FLOAT_EQ(filters[0]->number(keys::brightness), 0.0f);
    EXPECT_FLOAT_EQ(filters[0]->number(keys::contrast), 1.0f);
    // Returning saturation to 0.5 drops the ColorControls filter. The two remaining filters come
    // from hue then sharpness, in that order.
    image.setSaturation(0.5f);
    image.setHue(0.6f);
    image.setSharpness(0.4f);
    filters = image.colorFilter();
    ASSERT_EQ(filters.size(), 2);
    // 0.628 matches (0.6 - 0.5) × 2π ≈ 0.6283, and -0.2 matches (0.4 - 0.5) × 2, the default
    // sharpness scale factor.
    EXPECT_NEAR(filters[0]->number(keys::angle), 0.628f, 1e-5);
    EXPECT_NEAR(filters[1]->number(keys::sharpness), -0.2f, 1e-6);
    EXPECT_TRUE(image.hasEffects());
    image.setEffectName(QStringLiteral("Glow"));
    // A known effect name adds one filter to the two colour filters; an unknown name adds none.
    EXPECT_EQ(image.effectFilter().size(), 3);
    image.setEffectName(QStringLiteral("Unknown"));
    EXPECT_EQ(image.effectFilter().size(), 2);
}

TEST(MovieImageFilters, EffectsTouchThePictureNotTheBars)
{
    fixtures::ensureGuiApplication();
    auto grey = quadrantImage();
    grey->setEffectName(QStringLiteral("Black White"));
    QImage out = rendered(*grey);
    // Every seventh pixel in both directions is sampled, which covers all four quadrants.
    for (int y = 0; y < 576; y += 7)
        for (int x = 0; x < 720; x += 7) {
            const QColor c = out.pixelColor(x, y);
            ASSERT_TRUE(c.red() == c.green() && c.green() == c.blue()) << x << "," << y;
        }

    auto inverted = quadrantImage();
    inverted->setEffectName(QStringLiteral("Color Invert"));
    inverted->setZoomType(3);
    out = rendered(*inverted);
    // With zoom 3, rows 0 to 84 and 491 to 575 are bar; rows 40 and 540 stay black although
    // inversion would turn black white.
    EXPECT_TRUE(rowIs(out, 40, kBlack));
    EXPECT_TRUE(rowIs(out, 540, kBlack));
    // Red inverts to cyan in the top-left picture and yellow to blue in the bottom-right.
    EXPECT_EQ(rgb(out, 10, 100), QColor(0, 255, 255));
    EXPECT_EQ(rgb(out, 710, 480), QColor(0, 0, 255));

    // The subtitle comes after the effect: a red box stays red.
    grey->setSubtitleColor(kRed);
    grey->setSubtitleBackgroundColor(kRed);
    grey->setSubtitlePosition(0.1f);
    grey->setSubtitleCurrentString(QStringLiteral("Red"));
    out = rendered(*grey);
    // Position 0.1 of 576 is 57.6 up. Row 575 - 60 is 60 up, inside the box; it is red because the
    // grey effect was applied before the text.
    EXPECT_EQ(rgb(out, 360, 575 - 60), kRed);
}

TEST(MovieImageSubtitle, BoxSitsAtItsPositionAndTallTextIsCut)
{
    fixtures::ensureGuiApplication();
    auto image = quadrantImage(640, 480);
    const QColor magenta(255, 0, 255);
    image->setSubtitleColor(Qt::white);
    image->setSubtitleBackgroundColor(magenta);
    image->setSubtitlePosition(0.1f);
    image->setSubtitleCurrentString(QStringLiteral("  A line of text \n"));
    QImage out = rendered(*image);
    const int width = image->subtitleImage().width();
    ASSERT_GT(width, 10);
    // The box is centred horizontally, so its left edge is half its width left of x = 320.
    const int left = int(std::round(320 - width / 2.0));
    // y = 48 up is row 432 from the top: the box's last row is the one above.
    EXPECT_EQ(rgb(out, left + 1, 431), magenta);
    EXPECT_NE(rgb(out, left + 1, 432), magenta);
    // Both the row just below the box and the column just left of it are outside.
    EXPECT_NE(rgb(out, left - 1, 431), magenta);

    QString tall;
    for (int i = 0; i < 80; ++i)
        tall += QStringLiteral("line %1\n").arg(i);
    image->setSubtitleCurrentString(tall);
    out = rendered(*image);
    // 480 - 48 = 432, so the text image is limited to the room between its position and the top
    // edge, and the box then reaches row 0.
    EXPECT_EQ(image->subtitleImage().height(), 432);
    EXPECT_EQ(rgb(out, 320, 0), magenta);
}

// Regression: a look never set drew the text in the toolkit's default font (a 14-pixel line) in
// black without its shadow, unreadable on a disc's dark pictures. Unset, the line is a fourteenth
// of the output frame (two lines fit in the lower fifth), white, and the clip's shadow is drawn.
TEST(MovieImageSubtitle, ALookNeverSetIsWhiteAndAFourteenthOfTheFrame)
{
    fixtures::ensureGuiApplication();
    for (const int height : {576, 480, 288}) {
        SCOPED_TRACE(height);
        auto image = quadrantImage(720, height);
        const QImage plain = rendered(*image);
        image->setSubtitleCurrentString(QStringLiteral("Hello"));
        const QImage shown = rendered(*image);
        ASSERT_FALSE(image->subtitleImage().isNull());
        const QImage text = image->subtitleImage().convertToFormat(QImage::Format_ARGB32);
        // For the three heights the expected line is 576/14 ≈ 41.1, 480/14 ≈ 34.3 and 288/14 ≈
        // 20.6, within two pixels. Two lines must also fit in a fifth of the frame (115, 96 and 57
        // rows).
        EXPECT_NEAR(text.height(), height / 14.0, 2.0);
        EXPECT_LE(2 * text.height(), height / 5);
        int opaque = 0;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x) {
                const QColor c = text.pixelColor(x, y);
                if (c.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(c, QColor(Qt::white)) << x << "," << y;
                }
            }
        // More than two opaque pixels per text row rules out a thin hairline font.
        EXPECT_GT(opaque, text.height() * 2) << "solid strokes, not a hairline";
        EXPECT_NE(shown, plain);

        // The shadow is drawn although no colour was ever chosen.
        image->setSubtitleShadow(LMTextShadow{QPointF(3, -3), 2.0, QColor(Qt::black)});
        // The rendered text is cached, so the cache is cleared to make the new shadow part of the
        // next drawn image.
        image->clearSubtitleCache();
        rendered(*image);
        const QImage shadowed = image->subtitleImage().convertToFormat(QImage::Format_ARGB32);
        int dark = 0;
        for (int y = 0; y < shadowed.height(); ++y)
            for (int x = 0; x < shadowed.width(); ++x) {
                const QColor c = shadowed.pixelColor(x, y);
                // Opaque pixels with a grey level under 60 can only come from the black shadow,
                // since the text itself is white.
                dark += c.alpha() == 255 && qGray(c.rgb()) < 60 ? 1 : 0;
            }
        EXPECT_GT(dark, 0) << "no shadow";
    }
    // A font of its own keeps its size; the colour still defaults to white.
    auto image = quadrantImage(720, 576);
    QFont small;
    small.setPixelSize(12);
    image->setSubtitleFont(small);
    image->clearSubtitleCache();
    image->setSubtitleCurrentString(QStringLiteral("Hello"));
    rendered(*image);
    // A 12-pixel font must give a text image under 20 rows, far below the 41 rows of the default
    // at this height.
    EXPECT_LT(image->subtitleImage().height(), 20);
}

TEST(MovieImageSubtitle, WhitespaceDrawsNothingAndTheTextEnds)
{
    fixtures::ensureGuiApplication();
    auto image = quadrantImage();
    const QImage plain = rendered(*image);
    image->setSubtitleColor(Qt::white);
    image->setSubtitleBackgroundColor(Qt::black);
    image->setSubtitleCurrentString(QStringLiteral(" \n\t  \n"));
    // A string of spaces, tabs and newlines yields no subtitle image, and rendering matches the
    // plain frame.
    EXPECT_TRUE(image->currentSubtitleImage().isNull());
    EXPECT_EQ(rendered(*image), plain);
    image->setSubtitleCurrentString(QStringLiteral("Shown"));
    EXPECT_NE(rendered(*image), plain);
    // A null string removes text that was shown before.
    image->setSubtitleCurrentString(QString());
    EXPECT_EQ(rendered(*image), plain);
}

TEST(MovieImageSubtitle, OneStringOverManyFramesIsDrawnOnce)
{
    fixtures::ensureGuiApplication();
    auto movieImage = quadrantImage();
    movieImage->setSubtitleColor(Qt::yellow);
    movieImage->setSubtitleCurrentString(QStringLiteral("Same words"));
    qint64 drawn = 0;
    for (int frame = 0; frame < 100; ++frame) {
        // Each loop step takes a fresh referenced image, standing for a new frame that shares the
        // same subtitle string.
        std::shared_ptr<LMMovieImage> image = movieImage->getReferencedMovieImage();
        ASSERT_FALSE(image->currentEffectImage().isNull());
        const qint64 key = image->subtitleImage().cacheKey();
        // A zero key would mean no image, so the equality check below would prove nothing.
        ASSERT_NE(key, 0);
        if (frame == 0)
            drawn = key;
        ASSERT_EQ(key, drawn) << frame;
    }
    movieImage->setSubtitleCurrentString(QStringLiteral("Other words"));
    auto next = movieImage->getReferencedMovieImage();
    // Rendering is what draws the subtitle image, so it is called before the key is read.
    next->currentEffectImage();
    EXPECT_NE(next->subtitleImage().cacheKey(), drawn);
}

// A picture subtitle reaching outside the frame must not count as the frame's size when the
// display size rescales the frame.
TEST(MovieImageRegression, SubtitleOutsideTheFrameDoesNotShrinkThePicture)
{
    auto image = quadrantImage();
    image->setDisplaySize(QSizeF(720, 576));
    image->setZoomType(1);
    const QImage plain = rendered(*image);
    QImage box(100, 100, QImage::Format_RGBA8888);
    box.fill(Qt::white);
    // Placed at (-50, -50) with y upward, the 100x100 box overlaps only the bottom-left 50x50
    // corner, which is top-down rows 526 to 575 and columns 0 to 49.
    image->setMediaSubtitleImage(LMPlacedImage{box, QPointF(-50, -50)});
    const QImage out = rendered(*image);
    // Columns from 60 on lie clear of the box and must be unchanged, which shows the frame was not
    // rescaled around the box's wider extent.
    EXPECT_EQ(out.copy(60, 0, 660, 576), plain.copy(60, 0, 660, 576));
    EXPECT_EQ(rgb(out, 10, 570), QColor(Qt::white));
}

TEST(MovieImageDrawing, DrawsIntoAnEncoderBitmapOfAnySize)
{
    auto image = quadrantImage();
    image->setEffectName(QStringLiteral("Sharpen"));
    LMBitmapImage same(QSizeF(720, 576));
    ASSERT_TRUE(image->drawToBitmapImage(same));
    // At the output's own size the bitmap must hold the same bytes as a direct render.
    EXPECT_EQ(opaqueRgba(same.getCGImageRef()), rendered(*image));

    LMBitmapImage half(QSizeF(360, 288));
    ASSERT_TRUE(image->drawToBitmapImage(half, 3));
    const QImage small = half.getCGImageRef();
    // In the 360x288 bitmap the quadrant centres are (90, 72) and (270, 216), so red and yellow
    // there show the whole picture was scaled to fit.
    EXPECT_EQ(rgb(small, 90, 72), kRed);
    EXPECT_EQ(rgb(small, 270, 216), kYellow);

    LMMovieImage empty;
    // An image with no cached frame reports failure rather than drawing.
    EXPECT_FALSE(empty.drawToBitmapImage(half));
}

// Each of eight threads renders every frame while the others do; all agree with one thread alone.
TEST(MovieImageThreads, EightThreadsRenderTheBytesOfOne)
{
    fixtures::ensureGuiApplication();
    const QString path = fixtures::MediaFixtures::shared().h264AacMp4(1);
    ASSERT_FALSE(path.isEmpty());
    LMFFMovie movie;
    movie.openMedias(LMMediaSource::mediaWithPath(path)->createMedias());
    movie.setRotate(10);
    movie.setEffectName(QStringLiteral("Blur"));
    movie.setSaturation(0.7f);
    movie.setSubtitleColor(Qt::white);
    movie.setOutputVideoSize(QSizeF(360, 288));
    std::vector<std::shared_ptr<LMMovieImage>> frames;
    // Six frames are decoded at evenly spaced times, and each gets its own subtitle string so the
    // frames differ in text as well as picture.
    for (int i = 0; i < 6; ++i)
        movie.decodeImageAtTimeAction(
            i * 120000 + 20000, [&](const std::shared_ptr<LMMovieImage> &image) {
                image->cache_data_image_from_referenced();
                image->setSubtitleCurrentString(QStringLiteral("Frame %1").arg(i));
                frames.push_back(image);
            });
    ASSERT_EQ(frames.size(), 6u);
    std::vector<QImage> alone;
    for (const auto &frame : frames) {
        LMBitmapImage bitmap(QSizeF(360, 288));
        ASSERT_TRUE(frame->drawToBitmapImage(bitmap, 1));
        alone.push_back(bitmap.getCGImageRef());
    }
    // The first and last frames must differ, or matching every thread against them would prove
    // little.
    EXPECT_NE(alone[0], alone[5]);
    std::vector<std::vector<QImage>> together(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (const auto &frame : frames) {
                LMBitmapImage bitmap(QSizeF(360, 288));
                frame->drawToBitmapImage(bitmap, 1 + t % 3);
                together[size_t(t)].push_back(bitmap.getCGImageRef());
            }
        });
    for (auto &thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        for (size_t f = 0; f < frames.size(); ++f)
            EXPECT_EQ(together[size_t(t)][f], alone[f]) << "thread " << t << " frame " << f;
}

TEST(MovieEffectSettings, LandOnTheFrameImageAndStyleClearsTheSubtitle)
{
    LMFFMovie movie;
    auto image = movie.getvVideoEffectStream();
    // A fresh effect stream starts at zoom type 5 with a sharpness scale factor of 2.
    EXPECT_EQ(image->zoomType(), 5);
    EXPECT_FLOAT_EQ(image->sharpness_scale_factor(), 2.0f);
    movie.setHflip(true);
    movie.setVflip(true);
    movie.setRotate(-90);
    movie.setSaturation(0.1f);
    movie.setBrightness(0.2f);
    movie.setContrast(0.3f);
    movie.setHue(0.4f);
    movie.setSharpness(0.6f);
    movie.setEffectName(QStringLiteral("Bloom"));
    movie.setZoomType(3);
    const Image mark = Image::constantColor(Qt::red).cropped(QRectF(0, 0, 4, 4));
    movie.setWatermark(mark);
    EXPECT_TRUE(image->hflip() && image->vflip());
    EXPECT_FLOAT_EQ(image->rotate(), -90);
    EXPECT_FLOAT_EQ(image->saturation(), 0.1f);
    EXPECT_FLOAT_EQ(image->brightness(), 0.2f);
    EXPECT_FLOAT_EQ(image->contrast(), 0.3f);
    EXPECT_FLOAT_EQ(image->hue(), 0.4f);
    EXPECT_FLOAT_EQ(image->sharpness(), 0.6f);
    EXPECT_EQ(image->effectName(), QStringLiteral("Bloom"));
    EXPECT_EQ(image->zoomType(), 3);
    // The watermark is compared by node, so the image must hold the same node that was set, not
    // just equal pixels.
    EXPECT_EQ(image->watermark().node(), mark.node());
    // A referenced frame carries every setting.
    auto frame = image->getReferencedMovieImage();
    EXPECT_EQ(frame->effectName(), QStringLiteral("Bloom"));
    EXPECT_FLOAT_EQ(frame->rotate(), -90);
    EXPECT_EQ(frame->watermark().node(), mark.node());

    struct Row
    {
        const char *name;
        std::function<void()> set;
        bool clears;
    };
    const Row rows[] = {
        {"font", [&] { movie.setSubtitleFont(QFont()); }, true},
        {"colour", [&] { movie.setSubtitleColor(Qt::blue); }, true},
        {"background", [&] { movie.setSubtitleBackgroundColor(Qt::red); }, true},
        {"shadow", [&] { movie.setSubtitleShadow(LMTextShadow{}); }, true},
        {"radius", [&] { movie.setSubtitleBackgroundRadius(4); }, true},
        {"position", [&] { movie.setSubtitlePosition(0.2f); }, true},
        {"effect", [&] { movie.setEffectName(QStringLiteral("Blur")); }, false},
        {"rotate", [&] { movie.setRotate(0); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The cached string is set before every row, so each row's result reflects only its own
        // setter. Style setters must clear it, while effect and rotation must leave it.
        image->setSubtitleImageString(QStringLiteral("cached"));
        row.set();
        EXPECT_EQ(image->subtitleImageString().isNull(), row.clears);
    }
    // The movie keeps the last subtitle values it was given as well as passing them on.
    EXPECT_EQ(movie.subtitleColor(), QColor(Qt::blue));
    EXPECT_FLOAT_EQ(movie.subtitlePosition(), 0.2f);
    EXPECT_DOUBLE_EQ(movie.subtitleBackgroundRadius(), 4);
}

TEST(MovieThumbnail, ShowsTheEditsWithoutSubtitles)
{
    const QString path = fixtures::MediaFixtures::shared().h264AacMp4(1);
    ASSERT_FALSE(path.isEmpty());
    LMFFMovie movie;
    movie.openMedias(LMMediaSource::mediaWithPath(path)->createMedias());
    movie.setEffectName(QStringLiteral("Black White"));
    movie.setOutputVideoSize(QSizeF(320, 180));
    movie.setZoomType(2);
    const QImage thumbnail = movie.thumbnailAtTimeSize(200000, QSizeF(160, 120));
    // A 160x120 limit for a 320x180 output keeps the 16:9 shape, so the thumbnail is 160x90.
    ASSERT_EQ(thumbnail.size(), QSize(160, 90));
    int coloured = 0;
    for (int y = 0; y < 90; y += 3)
        for (int x = 0; x < 160; x += 3) {
            const QColor c = thumbnail.pixelColor(x, y);
            // Any pixel whose channels differ counts as coloured; the grey effect must leave none.
            coloured += c.red() != c.green() || c.green() != c.blue();
        }
    EXPECT_EQ(coloured, 0);
}

// A clip turned a quarter in a wide output stands upright between black bars; its picture still
// is the upright picture alone, as a menu element's moving picture cuts it, while the plain
// thumbnail keeps the output's shape. The title stills were made with the bars, and a title
// element drawn from one showed them beside the picture.
TEST(MovieThumbnail, APictureStillOfATurnedClipInAWideOutputComesWithoutTheBars)
{
    const QString path = fixtures::MediaFixtures::shared().h264AacMp4(1);
    ASSERT_FALSE(path.isEmpty());
    LMFFMovie movie;
    movie.openMedias(LMMediaSource::mediaWithPath(path)->createMedias());
    movie.setOutputVideoSize(QSizeF(320, 180));
    movie.setRotate(90);
    EXPECT_EQ(movie.thumbnailAtTimeSize(200000, QSizeF(160, 120)).size(), QSize(160, 90))
        << "the whole output, bars included";
    const QImage thumbnail = movie.pictureThumbnailAtTimeSize(200000, QSizeF(160, 120));
    ASSERT_FALSE(thumbnail.isNull());
    // 240 x 320 upright, fitted into 160 x 120.
    EXPECT_NEAR(thumbnail.width(), 90, 1);
    EXPECT_EQ(thumbnail.height(), 120);
    const auto darkColumn = [&](int x) {
        int dark = 0;
        for (int y = 0; y < thumbnail.height(); ++y) {
            const QColor c = thumbnail.pixelColor(x, y);
            dark += std::max({c.red(), c.green(), c.blue()}) < 24;
        }
        // A column counts as bar when more than three quarters of its pixels have every channel
        // under 24.
        return dark > thumbnail.height() * 3 / 4;
    };
    EXPECT_FALSE(darkColumn(0)) << "no bar on the left";
    EXPECT_FALSE(darkColumn(thumbnail.width() - 1)) << "no bar on the right";
}
