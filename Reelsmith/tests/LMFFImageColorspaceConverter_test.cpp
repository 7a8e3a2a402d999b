/*
 * Tests a converter that scales and converts Qt images, bitmaps, raw bytes and FFmpeg frames into
 * one output frame, whose pixel format and size are set with setOutputFormat and read back through
 * outputFrame and outputImage. Nothing is converted until an output size is set, and the first
 * conversion fixes the buffer's size. A frame the scaler cannot read leaves the last picture in
 * place. While another reference holds the output buffer, the next picture goes to a different
 * buffer; once that reference is freed, the same buffer is written over. YUV output is compared
 * byte for byte across paths and thread counts.
 */
#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMFFImageColorspaceConverter.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Red on the left half, blue on the right.
QImage halves(QImage::Format format, int width = 4, int height = 2)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? QColor(Qt::red) : QColor(Qt::blue));
    return image;
}

void expectHalves(const QImage &image)
{
    // ASSERT_FALSE in a void helper returns only from the helper; the calling test still
    // continues.
    ASSERT_FALSE(image.isNull());
    // Samples the middle row at the two outer columns, away from the seam that scaling blurs; the
    // 240/15 margins absorb rounding from the colour conversion.
    const QColor left = image.pixelColor(0, image.height() / 2);
    const QColor right = image.pixelColor(image.width() - 1, image.height() / 2);
    EXPECT_GT(left.red(), 240);
    EXPECT_LT(left.blue(), 15);
    EXPECT_GT(right.blue(), 240);
    EXPECT_LT(right.red(), 15);
}

TEST(ColorspaceConverter, WithoutAnOutputSizeEverythingIsIgnored)
{
    LMFFImageColorspaceConverter converter;
    // Before any output size is set, the format is already RGBA, yet conversion produces nothing
    // and createCGContext gives a null surface.
    EXPECT_EQ(converter.outputFormat().pix_fmt, AV_PIX_FMT_RGBA);
    converter.convertContext(halves(QImage::Format_RGBA8888));
    EXPECT_TRUE(converter.isOutputEmpty());
    EXPECT_TRUE(converter.outputImage().isNull());
    EXPECT_TRUE(converter.createCGContext().isNull());
}

TEST(ColorspaceConverter, SurfacesAreReadInTheirOwnByteOrderAndScaled)
{
    struct Case
    {
        const char *name;
        QImage::Format format;
    };
    // The same picture laid out in four byte orders; each is scaled by 4 in both directions, from
    // 4 x 2 to 16 x 8.
    const Case cases[] = {
        {"RGBA bytes", QImage::Format_RGBA8888},
        {"RGBX bytes", QImage::Format_RGBX8888},
        {"native ARGB words", QImage::Format_ARGB32},
        {"24-bit", QImage::Format_RGB888},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        LMFFImageColorspaceConverter converter;
        converter.setOutputFormat({AV_PIX_FMT_RGBA, 16, 8});
        converter.convertContext(halves(row.format));
        EXPECT_FALSE(converter.isOutputEmpty());
        EXPECT_EQ(converter.outputImage().size(), QSize(16, 8));
        expectHalves(converter.outputImage());
    }
}

TEST(ColorspaceConverter, UnreadableFrameLeavesThePreviousPicture)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat({AV_PIX_FMT_RGBA, 8, 4});
    converter.convertContext(halves(QImage::Format_RGBA8888));
    const QImage before = converter.outputImage();

    // 64 zeroed bytes give four rows of linesize 16. The frame holds no buffer reference for them,
    // and its pointer is cleared before freeing.
    uint8_t bytes[64] = {};
    AVFrame *frame = av_frame_alloc();
    frame->width = 4;
    frame->height = 4;
    frame->format = AV_PIX_FMT_VDPAU; // a hardware surface: no pixels the scaler can read
    frame->data[0] = bytes;
    frame->linesize[0] = 16;
    converter.convertFrame(frame);
    frame->data[0] = nullptr;
    av_frame_free(&frame);
    // QImage equality compares pixels, so the earlier 8 x 4 picture must survive untouched.
    EXPECT_EQ(converter.outputImage(), before);
}

TEST(ColorspaceConverter, DrawnImagesArriveUpright)
{
    // The top row is red and the bottom row blue; output rows 1 and 18 of 20 lie well inside each
    // half after scaling.
    QImage picture(2, 2, QImage::Format_RGBA8888);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::red);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::blue);

    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat({AV_PIX_FMT_RGBA, 20, 20});
    converter.convertImage(picture);
    const QImage out = converter.outputImage();
    EXPECT_GT(out.pixelColor(10, 1).red(), 240);
    EXPECT_GT(out.pixelColor(10, 18).blue(), 240);

    auto bitmap = LMBitmapImage::imageWithSize(QSizeF(4, 4));
    // The fill covers painter rows 0 to 2, yet the checks find green in the output's lower half,
    // so the bitmap's drawing origin comes out at the bottom.
    bitmap->drawInImage([](QPainter &painter) { painter.fillRect(QRectF(0, 0, 4, 2), Qt::green); });
    converter.convertBitmapImage(*bitmap);
    const QImage fromBitmap = converter.outputImage();
    EXPECT_GT(fromBitmap.pixelColor(10, 18).green(), 240) << "the bitmap's lower half";
    EXPECT_LT(fromBitmap.pixelColor(10, 1).green(), 15);
}

TEST(ColorspaceConverter, OutputBufferIsAllocatedOnce)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat({AV_PIX_FMT_RGBA, 8, 4});
    converter.convertContext(halves(QImage::Format_RGBA8888));
    // The larger size set here has no effect: the output stays 8 x 4, the size of the first
    // conversion's buffer.
    converter.setOutputFormat({AV_PIX_FMT_RGBA, 32, 32});
    converter.convertContext(halves(QImage::Format_RGBA8888));
    EXPECT_EQ(converter.outputImage().size(), QSize(8, 4));
}

TEST(ColorspaceConverter, APictureStillHeldKeepsItsBytesWhenTheNextIsConverted)
{
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat({AV_PIX_FMT_RGBA, 8, 4});
    converter.convertContext(halves(QImage::Format_RGBA8888));
    // What an encoder keeping the picture for later holds.
    AVFrame *held = av_frame_alloc();
    // An extra reference to the output buffer, as an encoder keeps; 0 means the reference was
    // taken.
    ASSERT_EQ(av_frame_ref(held, converter.outputFrame()), 0);
    // Copies four rows of the first plane, padding included, at the full linesize.
    const std::vector<uint8_t> before(held->data[0], held->data[0] + held->linesize[0] * 4);
    QImage green(8, 4, QImage::Format_RGBA8888);
    green.fill(Qt::green);
    converter.convertContext(green);
    // The held bytes are unchanged, so the green picture was written to another buffer while the
    // reference was outstanding.
    EXPECT_EQ(std::vector<uint8_t>(held->data[0], held->data[0] + held->linesize[0] * 4), before);
    EXPECT_EQ(converter.outputImage().pixelColor(0, 0), QColor(Qt::green));
    av_frame_free(&held);
    // Once let go, the buffer is written over again: no new one for every picture.
    const uint8_t *buffer = converter.outputFrame()->data[0];
    converter.convertContext(halves(QImage::Format_RGBA8888));
    // With the reference freed, the next conversion writes into the same buffer as before.
    EXPECT_EQ(converter.outputFrame()->data[0], buffer);
    expectHalves(converter.outputImage());
}

TEST(ColorspaceConverter, OddSizedYuvBytesKeepChromaInTheLastColumnAndRow)
{
    // 5 x 3 packed 4:2:0: chroma planes of 3 x 2. Grey, except red chroma in the last chroma
    // column (pixel column 4) and the last chroma row (pixel row 2).
    const int w = 5, h = 3, cw = 3, ch = 2;
    // 15 luma bytes plus two 6-byte chroma planes make 27 bytes, all 128, which is mid grey.
    std::vector<uint8_t> bytes(size_t(w * h + 2 * cw * ch), 128);
    uint8_t *u = bytes.data() + w * h;
    uint8_t *v = u + cw * ch;
    for (int row = 0; row < ch; ++row) {
        // Low U (90) with high V (240) gives a red tint.
        u[row * cw + cw - 1] = 90;
        v[row * cw + cw - 1] = 240;
    }
    for (int col = 0; col < cw; ++col) {
        u[(ch - 1) * cw + col] = 90;
        v[(ch - 1) * cw + col] = 240;
    }
    LMFFImageColorspaceConverter converter;
    converter.setOutputFormat({AV_PIX_FMT_RGBA, w, h});
    converter.convertBytesFormat(bytes.data(), AV_PIX_FMT_YUV420P);
    const QImage out = converter.outputImage();
    ASSERT_EQ(out.size(), QSize(w, h));
    // Pixel column 4 takes its chroma from column 4 / 2 = 2, the odd last column; a converter that
    // dropped it would show grey here.
    EXPECT_GT(out.pixelColor(4, 0).red(), 200) << "last column";
    EXPECT_LT(out.pixelColor(4, 0).blue(), 60);
    EXPECT_GT(out.pixelColor(0, 2).red(), 200) << "last row";
    EXPECT_LT(out.pixelColor(0, 0).red(), 150) << "grey elsewhere";
}

} // namespace

namespace {

// The planes of a converter's 4:2:0 picture, row after row.
std::vector<uint8_t> planes(const LMFFImageColorspaceConverter &converter)
{
    const AVFrame *frame = converter.outputFrame();
    std::vector<uint8_t> bytes;
    for (int plane = 0; plane < 3; ++plane) {
        // Plane 0 is full size, and planes 1 and 2 are half size rounded up. Only w bytes of each
        // row are copied, so linesize padding never affects a comparison.
        const int w = plane ? (frame->width + 1) / 2 : frame->width;
        const int h = plane ? (frame->height + 1) / 2 : frame->height;
        for (int y = 0; y < h; ++y) {
            const uint8_t *row = frame->data[plane] + y * frame->linesize[plane];
            bytes.insert(bytes.end(), row, row + w);
        }
    }
    return bytes;
}

} // namespace

// A bitmap of the output's size that covers every pixel goes to the scaler as it stands; the
// picture is the one painted onto the surface first, frame after frame. A bitmap with a see-through
// pixel is still painted.
TEST(ColorspaceConverter, CoveringBitmapsConvertAsIfPaintedOnTheSurface)
{
    // The bitmap is exactly the output's size, so the direct converter hands it to the scaler
    // without painting.
    constexpr int w = 64, h = 48;
    struct Case
    {
        const char *name;
        bool hasAlpha;
        int seeThroughAlpha; // one pixel's alpha; 255 for none
    };
    const Case cases[] = {
        {"no alpha, alpha bytes of a composed picture", false, 255},
        {"premultiplied, opaque", true, 255},
        {"premultiplied, one pixel half covered", true, 128},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        LMFFImageColorspaceConverter direct;
        direct.setOutputFormat({AV_PIX_FMT_YUV420P, w, h});
        LMFFImageColorspaceConverter painted;
        painted.setOutputFormat({AV_PIX_FMT_YUV420P, w, h});
        // One surface is kept for both frames, so the second frame is painted over the first.
        QImage surface = painted.createCGContext();
        for (int frame = 0; frame < 2; ++frame) {
            auto bitmap = LMBitmapImage::imageWithSize(QSizeF(w, h));
            bitmap->setHasAlpha(row.hasAlpha);
            bitmap->create_cg_context_ref();
            QImage *pixels = bitmap->get_cg_context_ref();
            ASSERT_TRUE(pixels);
            for (int y = 0; y < h; ++y) {
                uint8_t *p = pixels->scanLine(y);
                for (int x = 0; x < w; ++x) {
                    // Colours never above their alpha; without alpha the fourth byte is what a
                    // composition writes there, not 255.
                    const int a = row.hasAlpha ? 255 : 100 + (x * 7 + y) % 156;
                    p[x * 4] = uint8_t((x * 4 + frame * 50) % a);
                    p[x * 4 + 1] = uint8_t((y * 5 + x) % a);
                    p[x * 4 + 2] = uint8_t((x * y + frame * 90) % a);
                    p[x * 4 + 3] = uint8_t(a);
                }
            }
            if (row.seeThroughAlpha != 255) {
                // The centre pixel (32, 24) becomes premultiplied half cover: colour 64 under
                // alpha 128.
                uint8_t *p = pixels->scanLine(h / 2) + (w / 2) * 4;
                p[0] = p[1] = p[2] = uint8_t(row.seeThroughAlpha / 2);
                p[3] = uint8_t(row.seeThroughAlpha);
            }
            direct.convertBitmapImage(*bitmap);
            {
                QPainter painter(&surface);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                // The bitmap is drawn at the surface's own size, so only its compositing can
                // differ from the direct path.
                painter.drawImage(QRectF(surface.rect()), *pixels);
            }
            painted.convertContext(surface);
            // Both the direct and the painted conversion must give the same Y, U and V bytes on
            // every frame.
            EXPECT_EQ(planes(direct), planes(painted)) << "frame " << frame;
        }
    }
}

// The writer converts in the scaler's slice threads; a disc must not depend on how many there are.
TEST(ColorspaceConverter, EncoderPicturesAreTheSameBytesOnOneThreadOrSeveral)
{
    constexpr int w = 720, h = 576;
    // The constructor argument is the thread count the two converters differ by: 1 against 4.
    LMFFImageColorspaceConverter one(1);
    LMFFImageColorspaceConverter several(4);
    for (LMFFImageColorspaceConverter *converter : {&one, &several})
        converter->setOutputFormat({AV_PIX_FMT_YUV420P, w, h});

    auto bitmap = LMBitmapImage::imageWithSize(QSizeF(w, h));
    bitmap->create_cg_context_ref();
    QImage *page = bitmap->get_cg_context_ref();
    ASSERT_TRUE(page);
    for (int y = 0; y < h; ++y) {
        uint8_t *p = page->scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Casting to uint8_t wraps each pattern modulo 256, filling every byte value.
            p[x * 4] = uint8_t(x * 3 + y);
            p[x * 4 + 1] = uint8_t((x * y) >> 3);
            p[x * 4 + 2] = uint8_t(y * 5 - x);
            p[x * 4 + 3] = 255;
        }
    }
    // A decoded 4:2:2 picture of another size, as a title's frames arrive.
    constexpr int dw = 639, dh = 361;
    // 4:2:2 chroma is (639 + 1) / 2 = 320 columns at full height, so the size is 639 * 361 + 2 *
    // 320 * 361 bytes.
    std::vector<uint8_t> decoded(size_t(dw * dh + 2 * ((dw + 1) / 2) * dh));
    for (size_t i = 0; i < decoded.size(); ++i)
        decoded[i] = uint8_t(i * 7 + i / 640);

    for (LMFFImageColorspaceConverter *converter : {&one, &several})
        converter->convertBitmapImage(*bitmap);
    EXPECT_EQ(planes(one), planes(several)) << "a composed page";

    const auto decodedFrame = Reelsmith::detail::makeBorrowedFrame();
    decodedFrame->width = dw;
    decodedFrame->height = dh;
    decodedFrame->format = AV_PIX_FMT_YUV422P;
    // Alignment 1 packs the planes back to back in the vector, as the size computed above assumes.
    ASSERT_GE(av_image_fill_arrays(decodedFrame->data,
                                   decodedFrame->linesize,
                                   decoded.data(),
                                   AV_PIX_FMT_YUV422P,
                                   dw,
                                   dh,
                                   1),
              0);
    for (LMFFImageColorspaceConverter *converter : {&one, &several})
        converter->convertFrame(decodedFrame.get());
    // The 639 x 361 frame is scaled to 720 x 576 on both converters, so the uneven source size is
    // part of the comparison.
    EXPECT_EQ(planes(one), planes(several)) << "a decoded picture";
}
