// A 4:3 picture in a 16:9 PAL title, and a phone's picture turned upright: the composed frame
// beside the ffmpeg program's lanczos scale of the same picture into the same place, so that the
// resample's sharpness is held to it.

#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMFFImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/MediaFixtures.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

bool ffmpeg(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// The picture as the engine holds a decoded frame: straight RGBA at its own size.
std::shared_ptr<LMMovieImage> frameOf(const QImage &picture)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    AVFrame *frame = av_frame_alloc();
    frame->width = rgba.width();
    frame->height = rgba.height();
    frame->format = AV_PIX_FMT_RGBA;
    av_frame_get_buffer(frame, 32);
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(
            frame->data[0] + y * frame->linesize[0], rgba.constScanLine(y), rgba.width() * 4);
    auto owner = LMFFImage::imageWithFrameOwned(frame, true);
    auto image = std::make_shared<LMMovieImage>();
    image->cache_frame_image_from_ffimage(*owner);
    const QSizeF size(rgba.width(), rgba.height());
    image->setOriginSize(size);
    image->setDisplaySize(size);
    image->setCropRect(QRectF(QPointF(0, 0), size));
    return image;
}

TEST(PillarboxQuality, AFourByThreePictureInAWideTitleIsAsSharpAsLanczos)
{
    fixtures::ensureGuiApplication();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.png"));
    const QString expected = dir.filePath(QStringLiteral("expected.png"));
    // A camcorder-like 640x480 picture: fine detail, gradients, hard edges.
    ASSERT_TRUE(
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=1", "-frames:v", "1", source}));
    // In a 16:9 frame stored at 720x576 a 4:3 picture is 540 pixels wide, centred.
    ASSERT_TRUE(ffmpeg({"-i",
                        source,
                        "-vf",
                        "scale=540:576:flags=lanczos,pad=720:576:90:0:black",
                        "-frames:v",
                        "1",
                        expected}));
    const QImage picture(source);
    const QImage reference = QImage(expected).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(reference.size(), QSize(720, 576));

    const auto image = frameOf(picture);
    // The title's display frame is 1024x576; the encoder's bitmap is the stored 720x576.
    image->setOutputSize(QSizeF(1024, 576));
    image->setZoomType(2);
    LMBitmapImage bitmap(QSizeF(720, 576));
    ASSERT_TRUE(image->drawToBitmapImage(bitmap));
    const QImage composed = bitmap.getCGImageRef().convertToFormat(QImage::Format_RGBA8888);
    const double quality = fixtures::psnr(composed, reference);
    EXPECT_GE(quality, 45.0) << "PSNR " << quality << " dB against the lanczos picture";
}

// A phone frame (full HD, 4:2:0, as decoded) that its display matrix turns a quarter, drawn
// upright into a PAL frame. The frame is converted from 4:2:0 at the size it lands at, so the
// picture is resampled once by libswscale and then only placed; it must stay as sharp as the
// program's own transpose and lanczos scale.
TEST(PillarboxQuality, ATurnedPhonePictureConvertedAtItsSizeIsAsSharpAsLanczos)
{
    fixtures::ensureGuiApplication();
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("phone.yuv"));
    const QString expected = dir.filePath(QStringLiteral("expected.png"));
    ASSERT_TRUE(ffmpeg({"-f",
                        "lavfi",
                        "-i",
                        "testsrc2=size=1920x1080:rate=1",
                        "-frames:v",
                        "1",
                        "-pix_fmt",
                        "yuv420p",
                        "-f",
                        "rawvideo",
                        raw}));
    // Turned upright, 1080x1920 fits 576 rows as 324 columns, centred in 720.
    ASSERT_TRUE(ffmpeg({"-f",
                        "rawvideo",
                        "-pix_fmt",
                        "yuv420p",
                        "-s",
                        "1920x1080",
                        "-i",
                        raw,
                        "-vf",
                        "transpose=cclock,scale=324:576:flags=lanczos+accurate_rnd+full_chroma_int,"
                        "pad=720:576:198:0:black",
                        "-frames:v",
                        "1",
                        expected}));
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray planes = file.readAll();
    ASSERT_EQ(planes.size(), 1920 * 1080 * 3 / 2);
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 1920;
    frame->height = 1080;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 32), 0);
    const char *at = planes.constData();
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? 960 : 1920, h = plane ? 540 : 1080;
        for (int y = 0; y < h; ++y, at += w)
            std::memcpy(frame->data[plane] + y * frame->linesize[plane], at, size_t(w));
    }

    LMMovieImage image;
    image.setOriginSize(QSizeF(1920, 1080));
    image.setCropRect(QRectF(0, 0, 1920, 1080));
    image.setOutputSize(QSizeF(720, 576));
    image.setZoomType(2);
    image.setRotate(90);
    LMBitmapImage bitmap(QSizeF(720, 576));
    image.cache_frame_image_from_ffimage(*LMFFImage::imageWithFrame(frame.get()),
                                         bitmap.size().toSize());
    // Converted at the 576x324 it lands at (before its turn), not at full HD.
    ASSERT_TRUE(image.originFFImage() && image.originFFImage()->getFrame());
    EXPECT_EQ(image.originFFImage()->getFrame()->width, 576);
    EXPECT_EQ(image.originFFImage()->getFrame()->height, 324);
    ASSERT_TRUE(image.drawToBitmapImage(bitmap));
    const QImage composed = bitmap.getCGImageRef().convertToFormat(QImage::Format_RGBA8888);
    const QImage reference = QImage(expected).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(reference.size(), QSize(720, 576));
    const double quality = fixtures::psnr(composed, reference);
    EXPECT_GE(quality, 45.0) << "PSNR " << quality << " dB against the lanczos picture";
}

} // namespace
