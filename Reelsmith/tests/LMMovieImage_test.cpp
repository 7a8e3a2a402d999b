#include "Reelsmith/frames/LMFFImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/imaging/Renderer.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

QImage rendered(const QColor &colour)
{
    QImage image(40, 10, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// What the text subtitle step does on a cache miss: the key first, then the picture.
void renderInto(LMMovieImage &image, const QString &text, const QImage &picture)
{
    image.setSubtitleImageString(text);
    image.setSubtitleImage(picture);
}

} // namespace

// Frames leave the movie as referenced images. The rendered subtitle must travel with the text it
// was rendered from, or every frame would miss the cache and render the same text again.
TEST(MovieImage, ReferencedImageCarriesTheSubtitlePictureWithItsKey)
{
    LMMovieImage movieImage;
    renderInto(movieImage, QStringLiteral("Hello"), rendered(Qt::white));

    std::shared_ptr<LMMovieImage> frame = movieImage.getReferencedMovieImage();
    EXPECT_EQ(frame->subtitleImageString(), QStringLiteral("Hello"));
    EXPECT_EQ(frame->subtitleImage(), rendered(Qt::white));

    LMMovieImage player;
    player.loadReferencedMovieImage(*frame);
    EXPECT_EQ(player.subtitleImageString(), QStringLiteral("Hello"));
    EXPECT_EQ(player.subtitleImage(), rendered(Qt::white));
}

// The picture is rendered where the frame is used (a referenced image), yet the next frame taken
// from the movie must find it.
TEST(MovieImage, SubtitleRenderedForOneFrameIsFoundByTheNext)
{
    LMMovieImage movieImage;
    movieImage.setSubtitleCurrentString(QStringLiteral("Hello"));

    std::shared_ptr<LMMovieImage> first = movieImage.getReferencedMovieImage();
    EXPECT_TRUE(first->subtitleImageString().isNull());
    renderInto(*first, first->subtitleCurrentString(), rendered(Qt::yellow));

    std::shared_ptr<LMMovieImage> second = movieImage.getReferencedMovieImage();
    EXPECT_EQ(second->subtitleImageString(), QStringLiteral("Hello"));
    EXPECT_EQ(second->subtitleImage(), rendered(Qt::yellow));

    // A player keeps one image and loads each new frame into it: same cache.
    LMMovieImage player;
    player.loadReferencedMovieImage(*second);
    renderInto(player, QStringLiteral("world"), rendered(Qt::cyan));
    std::shared_ptr<LMMovieImage> third = movieImage.getReferencedMovieImage();
    EXPECT_EQ(third->subtitleImageString(), QStringLiteral("world"));
    EXPECT_EQ(third->subtitleImage(), rendered(Qt::cyan));
}

// A style or size change clears the cache. Frames already handed out keep what they show; the
// frames after the change start empty and render anew.
TEST(MovieImage, ClearingTheCacheAffectsOnlyFramesTakenAfterwards)
{
    LMMovieImage movieImage;
    renderInto(movieImage, QStringLiteral("Hello"), rendered(Qt::white));
    std::shared_ptr<LMMovieImage> before = movieImage.getReferencedMovieImage();

    movieImage.clearSubtitleCache();
    EXPECT_TRUE(movieImage.subtitleImageString().isNull());
    EXPECT_TRUE(movieImage.subtitleImage().isNull());

    std::shared_ptr<LMMovieImage> after = movieImage.getReferencedMovieImage();
    EXPECT_TRUE(after->subtitleImageString().isNull());
    EXPECT_TRUE(after->subtitleImage().isNull());
    EXPECT_EQ(before->subtitleImageString(), QStringLiteral("Hello"));
    EXPECT_EQ(before->subtitleImage(), rendered(Qt::white));

    // A thumbnail clears its own copy; the movie's cache stays.
    renderInto(movieImage, QStringLiteral("again"), rendered(Qt::red));
    std::shared_ptr<LMMovieImage> thumbnail = movieImage.getReferencedMovieImage();
    thumbnail->clearSubtitleCache();
    EXPECT_EQ(movieImage.subtitleImageString(), QStringLiteral("again"));
    EXPECT_EQ(movieImage.getReferencedMovieImage()->subtitleImage(), rendered(Qt::red));
}

namespace {

// A decoded frame of w x h: four flat quarters (white, red, green, blue as YUV).
std::shared_ptr<AVFrame> quarterFrame(int w, int h)
{
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = w;
    frame->height = h;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
        return nullptr;
    const int yuv[4][3] = {{235, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane ? w / 2 : w, ph = plane ? h / 2 : h;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                frame->data[plane][y * frame->linesize[plane] + x]
                    = uint8_t(yuv[(y >= ph / 2) * 2 + (x >= pw / 2)][plane]);
    }
    return frame;
}

QImage shownAt(const LMMovieImage &image, QSize size)
{
    const Reelsmith::imaging::Image frame = image.frameImage();
    const Reelsmith::imaging::Extent e = frame.extent();
    return Reelsmith::imaging::renderToImage(
        frame.scaled(size.width() / e.width(), size.height() / e.height()),
        QRect(QPoint(0, 0), size));
}

} // namespace

// A picture shown far smaller than its frame (a title picture on a menu page) is converted smaller
// as it is decoded, yet still covers the frame's own pixels: crops and sizes apply unchanged and
// it looks as the whole conversion does.
TEST(MovieImage, AFrameShownSmallIsConvertedSmallAndStillCoversItsPixels)
{
    const auto decoded = quarterFrame(1280, 720);
    ASSERT_TRUE(decoded);
    const auto source = LMFFImage::imageWithFrame(decoded.get());
    LMMovieImage whole;
    whole.cache_frame_image_from_ffimage(*source);
    LMMovieImage small;
    small.cache_frame_image_from_ffimage(*source, QSize(320, 180));
    ASSERT_TRUE(small.originFFImage() && small.originFFImage()->getFrame());
    EXPECT_LE(small.originFFImage()->getFrame()->width, 640);
    EXPECT_EQ(whole.originFFImage()->getFrame()->width, 1280);
    const std::shared_ptr<LMMovieImage> referenced = small.getReferencedMovieImage();
    for (const LMMovieImage *image : {&small, referenced.get()}) {
        const Reelsmith::imaging::Extent e = image->frameImage().extent();
        EXPECT_EQ(QRectF(e.x0, e.y0, e.width(), e.height()), QRectF(0, 0, 1280, 720));
    }
    const QImage expected = shownAt(whole, {320, 180});
    const QImage got = shownAt(small, {320, 180});
    ASSERT_FALSE(got.isNull());
    // Inside each quarter (away from the edges between them) the colours are the same.
    for (const QPoint at : {QPoint(40, 40), QPoint(280, 40), QPoint(40, 140), QPoint(280, 140)}) {
        const QColor a = expected.pixelColor(at), b = got.pixelColor(at);
        EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                      + std::abs(a.blue() - b.blue()),
                  6)
            << at.x() << "," << at.y();
    }

    // A limit near the frame's size, or a small crop of it, keeps every pixel.
    LMMovieImage near;
    near.cache_frame_image_from_ffimage(*source, QSize(1000, 560));
    EXPECT_EQ(near.originFFImage()->getFrame()->width, 1280);
    LMMovieImage cropped;
    cropped.setCropRect(QRectF(0, 0, 400, 225));
    cropped.cache_frame_image_from_ffimage(*source, QSize(320, 180));
    EXPECT_EQ(cropped.originFFImage()->getFrame()->width, 1280);
    // The next frame without a limit is whole again.
    small.cache_frame_image_from_ffimage(*source);
    EXPECT_EQ(small.originFFImage()->getFrame()->width, 1280);
    const Reelsmith::imaging::Extent e = small.frameImage().extent();
    EXPECT_EQ(e.width(), 1280);
}

// An interlaced frame's chroma lines alternate between its fields (4:2:0 sampled field by field):
// here the top field is red and the bottom field blue, grey luma throughout. Converted as an
// interlaced frame each line keeps its own field's colour; the same planes taken as a progressive
// frame give one field's colour to the other's lines, which is the colour bleed a title keeping
// the fields must not show.
TEST(MovieImage, AnInterlacedFrameKeepsEachFieldsColour)
{
    const int w = 64;
    const int h = 32;
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = w;
    frame->height = h;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 32), 0);
    for (int y = 0; y < h; ++y)
        std::fill_n(frame->data[0] + y * frame->linesize[0], w, uint8_t(100));
    for (int y = 0; y < h / 2; ++y) {
        const bool top = y % 2 == 0;
        std::fill_n(frame->data[1] + y * frame->linesize[1], w / 2, uint8_t(top ? 90 : 220));
        std::fill_n(frame->data[2] + y * frame->linesize[2], w / 2, uint8_t(top ? 220 : 90));
    }
    for (const bool interlaced : {true, false}) {
        SCOPED_TRACE(interlaced);
        frame->interlaced_frame = interlaced;
        frame->top_field_first = 1;
        LMMovieImage image;
        image.cache_frame_image_from_ffimage(*LMFFImage::imageWithFrame(frame.get()));
        const auto converted = image.originFFImage();
        ASSERT_TRUE(converted && converted->getFrame());
        const AVFrame *rgba = converted->getFrame();
        ASSERT_EQ(rgba->height, h);
        // Away from the picture's edges, a line of each field: red less blue on each.
        const auto redness = [&](int line) {
            const uint8_t *p = rgba->data[0] + line * rgba->linesize[0] + (w / 2) * 4;
            return int(p[0]) - int(p[2]);
        };
        if (interlaced) {
            EXPECT_GT(redness(12), 120);
            EXPECT_LT(redness(13), -120);
        } else {
            // Both lines take one field's colour.
            EXPECT_LT(std::abs(redness(12) - redness(13)), 40);
        }
    }
}
