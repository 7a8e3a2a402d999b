#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/encode/LMFFMovieFileOutput.h"
#include "Reelsmith/tests/DvdOutputFormat.h"
#include "testsupport/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

using namespace fixtures;

// An output with encode stages encodes its pictures on one thread and its sound and packets on
// another while the caller makes the next picture. Moving the work must not move a byte: the file
// is the one the caller's own thread writes. And a failure met on a stage must reach the caller
// and end the output without a hang.

namespace {

// A 320x240 RGBA picture that changes from frame to frame.
AVFrame *testPicture(int index)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = 320;
    frame->height = 240;
    av_frame_get_buffer(frame, 0);
    for (int y = 0; y < frame->height; ++y) {
        uint8_t *row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            row[4 * x] = uint8_t(x * 3 + index * 5);
            row[4 * x + 1] = uint8_t(y * 2 - index);
            row[4 * x + 2] = uint8_t((x ^ y) + index);
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

// A picture in the encoder's own format and size, as the converter hands over a scaled one:
// encoded without any conversion, so its buffer is the one the stage holds.
AVFrame *rawPicture(int index)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 720;
    frame->height = 576;
    av_frame_get_buffer(frame, 0);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? 360 : 720, h = plane ? 288 : 576;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame->data[plane][y * frame->linesize[plane] + x]
                    = uint8_t(plane * 60 + ((x + 2 * index) ^ (y - index)) / 3);
    }
    return frame;
}

// Interleaved stereo float at 44100 Hz (the engine's default input): a 440 Hz tone.
std::vector<float> tone(int frames, int64_t first)
{
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v = 0.3f * float(std::sin(2 * M_PI * 440 * double(first + i) / 44100.0));
        samples[2 * i] = v;
        samples[2 * i + 1] = -v;
    }
    return samples;
}

// An output whose video encoder refuses the picture numbered failAt (from 0).
class RefusingOutput : public LMFFMovieFileOutput
{
public:
    explicit RefusingOutput(int failAt)
        : m_failAt(failAt)
    {}

protected:
    int sendVideoFrame(AVCodecContext *context, const AVFrame *frame) override
    {
        if (frame && m_sent++ == m_failAt)
            return AVERROR(EINVAL);
        return LMFFMovieFileOutput::sendVideoFrame(context, frame);
    }

private:
    const int m_failAt;
    int m_sent = 0; // the thread that encodes the pictures
};

struct Content
{
    bool pictures = true;
    bool sound = true;
};

// Opens and starts output at path (stages as asked); false when it cannot.
bool start(LMFFMovieFileOutput &output, const QString &path, bool stages, Content content)
{
    output.setPath(path);
    output.setMovieFormat(dvdOutputFormat());
    output.setEncodeStages(stages);
    if (content.pictures)
        output.openVideo();
    if (content.sound)
        output.openAudio();
    return output.startOutput();
}

// frames pictures of 25 fps of every kind the converter writes (converted, drawn in the encoder's
// format, black) and the sound beside each.
void writeFrames(LMFFMovieFileOutput &output, int frames, Content content)
{
    int64_t written = 0;
    for (int i = 0; i < frames; ++i) {
        if (content.pictures) {
            if (i % 10 == 9) {
                output.writeEmptyVideoFrame();
            } else if (i % 3 == 0) {
                AVFrame *picture = rawPicture(i);
                output.writeRawVideoFrame(picture, output.movieFrameDuration());
                // The caller reuses its buffer at once, as a pool does.
                av_frame_free(&picture);
            } else {
                AVFrame *picture = testPicture(i);
                output.writeVideoFrame(picture);
                av_frame_free(&picture);
            }
        }
        if (content.sound) {
            const int64_t target = int64_t(std::llround((i + 1) * 44100.0 / 25.0));
            auto samples = tone(int(target - written), written);
            output.writeSample(reinterpret_cast<const uint8_t *>(samples.data()),
                               int(target - written));
            // The caller's block is gone once the write returns.
            std::fill(samples.begin(), samples.end(), 1.0f);
            written = target;
        }
    }
}

// The video packets of a written file, read in this process (a test run under the thread
// sanitizer starts no child process).
int videoPacketsOf(const QString &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return -1;
    int count = -1;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket *packet = av_packet_alloc();
        count = video >= 0 && packet ? 0 : -1;
        while (count >= 0 && av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == video)
                ++count;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&context);
    return count;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EncodeStages : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file(const QString &name) const { return dir.filePath(name); }
};

TEST_F(EncodeStages, StagedTitleHasTheBytesOfTheUnstagedOne)
{
    struct Row
    {
        const char *name;
        Content content;
        bool staged; // the stages are taken for this content
    };
    const Row rows[] = {
        {"pictures and sound", {true, true}, true},
        {"pictures only", {true, false}, true},
        {"sound only", {false, true}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString plain = file(QStringLiteral("plain-%1.dvd").arg(row.name));
        const QString staged = file(QStringLiteral("staged-%1.dvd").arg(row.name));
        for (const bool stages : {false, true}) {
            LMFFMovieFileOutput output;
            ASSERT_TRUE(start(output, stages ? staged : plain, stages, row.content));
            EXPECT_EQ(output.hasEncodeStages(), stages && row.staged);
            writeFrames(output, 60, row.content);
            EXPECT_FALSE(output.hasWriteError());
            ASSERT_TRUE(output.stopOutput()) << output.lastError().toStdString();
            EXPECT_FALSE(output.hasEncodeStages());
        }
        const QByteArray expected = bytesOf(plain);
        ASSERT_GT(expected.size(), 0);
        EXPECT_TRUE(bytesOf(staged) == expected) << "the staged file differs";
        if (row.content.pictures) {
            EXPECT_EQ(videoPacketsOf(staged), 60);
        }
    }
}

// An encoder that refuses a picture makes the output a failure: the writes after it return, the
// failure is seen (on the stage's side too, before the end), and the output ends.
TEST_F(EncodeStages, EncoderFailureReachesTheCallerWithoutAHang)
{
    for (const bool stages : {false, true}) {
        SCOPED_TRACE(stages ? "staged" : "plain");
        RefusingOutput output(12);
        ASSERT_TRUE(start(output, file(stages ? "refused-staged.dvd" : "refused.dvd"), stages, {}));
        writeFrames(output, 12, {});
        EXPECT_TRUE(output.hasEncodeStages() == stages);
        writeFrames(output, 30, {});
        EXPECT_TRUE(waitUntil([&] { return output.hasWriteError(); }, 20000));
        EXPECT_TRUE(output.lastError().contains("cannot encode a picture"))
            << output.lastError().toStdString();
        EXPECT_FALSE(output.stopOutput());
        EXPECT_TRUE(output.lastError().contains("cannot encode a picture"));
    }
}

TEST_F(EncodeStages, FullDiskIsAFailureWithoutAHang)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const QString path = file("full.dvd");
    ASSERT_TRUE(QFile::link("/dev/full", path));
    LMFFMovieFileOutput output;
    // The header may already fail; when it does not, the packets do.
    if (!start(output, path, true, {})) {
        EXPECT_FALSE(output.lastError().isEmpty());
        return;
    }
    EXPECT_TRUE(output.hasEncodeStages());
    writeFrames(output, 100, {});
    EXPECT_FALSE(output.stopOutput());
    EXPECT_FALSE(output.lastError().isEmpty());
}

// An output let go without stopOutput (its job cancelled) ends its stages first: the pictures and
// packets they held are freed (the address sanitizer's leak check sees any that are not) and
// nothing runs on after the codecs are gone.
TEST_F(EncodeStages, ReleasedWithoutStopEndsItsStages)
{
    for (const int frames : {0, 1, 25}) {
        SCOPED_TRACE(frames);
        LMFFMovieFileOutput output;
        ASSERT_TRUE(start(output, file(QStringLiteral("released-%1.dvd").arg(frames)), true, {}));
        writeFrames(output, frames, {});
    }
}

} // namespace
