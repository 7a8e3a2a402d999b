#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using namespace Reelsmith;

namespace {

// 4 s of rate pictures a second with B-frames, made with the ffmpeg program; empty when it fails.
QString perSecond(const QTemporaryDir &dir, const QString &name, int rate, const QStringList &codec)
{
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-y",
                             "-hide_banner",
                             "-loglevel",
                             "error",
                             "-f",
                             "lavfi",
                             "-i",
                             QStringLiteral("testsrc2=size=320x240:rate=%1").arg(rate),
                             "-t",
                             "4"}
                     + codec + QStringList{path});
    ffmpeg.waitForFinished(120000);
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 ? path : QString();
}

struct Picture
{
    int64_t pts = 0;
    std::vector<uint8_t> luma;
};

// The luma of the picture shown at each of the times.
std::vector<Picture>
picturesAt(const QString &path, const std::vector<int64_t> &times, int64_t *unshown)
{
    auto media = LMFFMedia::mediaWithSource(LMMediaSource::mediaWithPath(path), QSet<int>{0});
    media->open();
    std::vector<Picture> pictures;
    for (const int64_t t : times) {
        const AVFrame *frame = media->videoFrameAtTime(t);
        Picture picture;
        if (frame && frame->data[0]) {
            picture.pts = frame->pts;
            for (int y = 0; y < frame->height; ++y)
                picture.luma.insert(picture.luma.end(),
                                    frame->data[0] + y * frame->linesize[0],
                                    frame->data[0] + y * frame->linesize[0] + frame->width);
        }
        pictures.push_back(std::move(picture));
    }
    *unshown = media->packetsOfUnshownPictures();
    return pictures;
}

double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double squares = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    return squares == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (squares / double(a.size())));
}

} // namespace

// A source with more pictures a second than a 25 fps output, read for it, leaves the pictures
// between the output's times undecoded (every other one of 50 fps, every sixth of 30 fps); the
// pictures the output shows are the ones a reader of every picture sees at the output's times.
TEST(ShownPictures, PicturesBetweenTheOutputsTimesAreLeftOutAndTheShownOnesAreUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *name;
        int rate;
        QStringList codec;
        // Of the output's pictures, the share at least of source pictures left out.
        double leftOut;
    } sources[] = {
        {"h264.mp4",
         50,
         {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"},
         1 / 3.0},
        {"mpeg2.mpg", 50, {"-c:v", "mpeg2video", "-bf", "2", "-q:v", "4"}, 1 / 3.0},
        {"h264-30.mp4",
         30,
         {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"},
         1 / 6.0},
    };
    for (const auto &source : sources) {
        SCOPED_TRACE(source.name);
        const QString path
            = perSecond(dir, QString::fromLatin1(source.name), source.rate, source.codec);
        ASSERT_FALSE(path.isEmpty());
        // Every source picture's time, rounded up to the microsecond, and the output's.
        std::vector<int64_t> everyPicture;
        for (int64_t j = 0; (j * 1000000 + source.rate - 1) / source.rate < 3900000; ++j)
            everyPicture.push_back((j * 1000000 + source.rate - 1) / source.rate);
        std::vector<int64_t> output;
        for (int64_t t = 0; t < 3900000; t += 40000)
            output.push_back(t);
        int64_t unshownReadingAll = -1;
        int64_t unshownReadingOutput = -1;
        const std::vector<Picture> all = picturesAt(path, everyPicture, &unshownReadingAll);
        const std::vector<Picture> shown = picturesAt(path, output, &unshownReadingOutput);
        EXPECT_EQ(unshownReadingAll, 0);
        // Those pictures are not shown; the decoder may still need some of them.
        EXPECT_GT(double(unshownReadingOutput), double(output.size()) * source.leftOut * 0.9);
        ASSERT_EQ(shown.size(), output.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            // The picture on screen at the output's time: the last to start at or before it.
            const size_t on = size_t(output[i] * source.rate / 1000000);
            ASSERT_LT(on, all.size());
            const Picture &expected = all[on];
            SCOPED_TRACE(testing::Message() << "at " << output[i] << " us");
            EXPECT_EQ(shown[i].pts, expected.pts);
            EXPECT_GE(psnr(shown[i].luma, expected.luma), 99.0);
        }
    }
}

// A reader whose times do not keep one step (a player's clock) decodes every picture.
TEST(ShownPictures, UnevenRequestsLeaveNoPictureOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = perSecond(
        dir, QStringLiteral("h264.mp4"), 50, {"-c:v", "libx264", "-preset", "veryfast"});
    ASSERT_FALSE(path.isEmpty());
    std::vector<int64_t> times;
    for (int64_t t = 0, step = 0; t < 3800000; t += 40000 + (step++ % 3) * 7000)
        times.push_back(t);
    int64_t unshown = -1;
    picturesAt(path, times, &unshown);
    EXPECT_EQ(unshown, 0);
}
