#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "testsupport/FfmpegProgram.h"

#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int64_t kGop = 100; // pictures between key frames in the fixture

// 6 s of 50 pictures a second with B-frames and sound in an MPEG transport stream, as a camera
// writes it, a key frame every 2 s: the demuxer finds its place by a search over timestamps and
// lands, for the start, a few packets after the first key frame.
QString cameraStream(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("camera.ts"));
    QString error;
    const bool made = fixtures::runFfmpeg(
        QStringList{"-f",       "lavfi",    "-i",   "testsrc2=size=320x240:rate=50",
                    "-f",       "lavfi",    "-i",   "sine=frequency=440:sample_rate=48000",
                    "-t",       "6",        "-c:v", "libx264",
                    "-preset",  "veryfast", "-g",   QString::number(kGop),
                    "-pix_fmt", "yuv420p",  "-c:a", "ac3",
                    "-f",       "mpegts",   path},
        path,
        &error);
    EXPECT_TRUE(made) << error.toStdString();
    return made ? path : QString();
}

std::shared_ptr<LMFFMedia> openVideo(const QString &path)
{
    auto media = LMFFMedia::mediaWithSource(LMMediaSource::mediaWithPath(path), QSet<int>{0});
    media->open();
    return media;
}

std::vector<uint8_t> lumaOf(const AVFrame *frame)
{
    std::vector<uint8_t> luma;
    if (!frame || !frame->data[0])
        return luma;
    for (int y = 0; y < frame->height; ++y)
        luma.insert(luma.end(),
                    frame->data[0] + y * frame->linesize[0],
                    frame->data[0] + y * frame->linesize[0] + frame->width);
    return luma;
}

// A seek whose landing lies after its target steps back; the packets read from the landing
// until its first key frame were decoded only for the decoder to be flushed, a whole group of
// pictures for every clip a title starts at its beginning.
TEST(SeekLanding, ALandingAfterTheTargetIsSteppedBackFromWithoutDecodingItsPackets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = cameraStream(dir);
    ASSERT_FALSE(path.isEmpty());
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " decoding threads");
        LMFFMediaStream::setVideoDecodeThreads(threads);
        // The pictures at these times read in order from the start, without a seek of ours
        // (then at most one picture apart, each of them on the steady path).
        const std::vector<int64_t> times{0, 20000, 1000000, 2000000, 3500000};
        std::vector<std::vector<uint8_t>> inOrder;
        {
            auto media = openVideo(path);
            // Every picture asked for: a reader steps through its input, it does not jump.
            for (int64_t t = 0; t <= times.back(); t += 20000) {
                const AVFrame *frame = media->videoFrameAtTime(t);
                if (std::find(times.begin(), times.end(), t) != times.end())
                    inOrder.push_back(lumaOf(frame));
            }
            ASSERT_EQ(inOrder.size(), times.size());
        }
        struct Row
        {
            int64_t target;
            int64_t mostPackets; // from the key frame at or before it, and the decoder's delay
        } rows[] = {{0, 1 + threads + 8}, {1000000, 51 + threads + 8}};
        for (const Row &row : rows) {
            SCOPED_TRACE(testing::Message() << "a seek to " << row.target << " us");
            auto media = openVideo(path);
            media->seek(row.target);
            EXPECT_LE(media->videoPacketsDecoded(), row.mostPackets);
            // The pictures from the seek on are those of the reading in order.
            for (int64_t t = row.target; t <= times.back(); t += 20000) {
                const AVFrame *frame = media->videoFrameAtTime(t);
                const auto at = std::find(times.begin(), times.end(), t);
                if (at == times.end())
                    continue;
                SCOPED_TRACE(testing::Message() << "the picture at " << t << " us");
                const std::vector<uint8_t> luma = lumaOf(frame);
                ASSERT_FALSE(luma.empty());
                EXPECT_TRUE(luma == inOrder[size_t(at - times.begin())]);
            }
        }
    }
    LMFFMediaStream::setVideoDecodeThreads(0);
}

} // namespace
