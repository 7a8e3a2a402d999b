// How a video decoder spreads over its threads: slice threads for large HEVC pictures coded in
// wavefronts, frames for everything else, and the same pictures either way.

#include "Reelsmith/media/DecoderThreading.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "testsupport/FfmpegProgram.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace DT = Reelsmith::DecoderThreading;

namespace {

// Pixel count of a 3840x2160 picture, 8,294,400; the int64_t cast keeps the product 64-bit, as
// DT::choose takes a pixel count rather than width and height.
constexpr int64_t kUhd = int64_t(3840) * 2160;
// 1920x1080 gives 2,073,600 pixels; in the table, HEVC in wavefronts at this size still gets frame
// and slice threads together.
constexpr int64_t kFullHd = int64_t(1920) * 1080;
// The thread type expected wherever slice threads alone are not chosen: both flags, with the count
// left as given.
constexpr int kFrameAndSlice = FF_THREAD_FRAME | FF_THREAD_SLICE;

// An HEVC clip of size, 1 s at 25 fps, with its wavefronts on or off, in container (by extension).
bool makeHevc(const QString &path, const char *size, bool wavefronts, QString *error)
{
    // The wpp x265 parameter switches wavefront parallel processing on or off. testsrc2 at 25 fps
    // for one second yields the 25 pictures the decode test counts on.
    return fixtures::runFfmpeg(
        {"-f",
         "lavfi",
         "-i",
         QStringLiteral("testsrc2=size=%1:rate=25:duration=1").arg(QLatin1String(size)),
         "-c:v",
         "libx265",
         "-preset",
         "ultrafast",
         "-x265-params",
         QStringLiteral("log-level=error:wpp=%1").arg(wavefronts ? 1 : 0),
         "-pix_fmt",
         "yuv420p",
         path},
        path,
        error);
}

// The extradata of the file's first stream, as the demuxer gives it to the decoder.
QByteArray extradataOf(const QString &path)
{
    // avformat_open_input allocates the context itself when given a null one, and frees it on
    // failure, so the early return needs no close.
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    QByteArray data;
    // Stream info is read first so the codec parameters are filled, which for MPEG-TS includes
    // extradata taken from the stream; nb_streams is checked before index 0 is used.
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
        const AVCodecParameters *parameters = format->streams[0]->codecpar;
        // QByteArray copies the bytes, so the data stays valid after the context is closed below;
        // a stream without extradata gives an empty array, which the test asserts against.
        data = QByteArray(reinterpret_cast<const char *>(parameters->extradata),
                          parameters->extradata_size);
    }
    avformat_close_input(&format);
    return data;
}

bool wavefronts(const QByteArray &extradata)
{
    return DT::hevcWavefronts(reinterpret_cast<const uint8_t *>(extradata.constData()),
                              int(extradata.size()));
}

} // namespace

TEST(DecoderThreading, OnlyLargeHevcPicturesInWavefrontsTakeSliceThreads)
{
    // Each case is a codec, a picture's pixel count, whether it is coded in wavefronts, the thread
    // count given, the cores, and the expected type and count. The slice counts fit max(given,
    // min(4, cores)): 2 on 8 cores gives 4, 3 on 4 gives 4, and 6 on 4 stays 6.
    const struct
    {
        const char *what;
        int codec;
        int64_t pixels;
        bool wavefronts;
        int count;
        int cores;
        DT::Choice expected;
    } cases[] = {
        {"4K HEVC in wavefronts, two threads",
         AV_CODEC_ID_HEVC,
         kUhd,
         true,
         2,
         8,
         {FF_THREAD_SLICE, 4}},
        {"at most the cores", AV_CODEC_ID_HEVC, kUhd, true, 3, 4, {FF_THREAD_SLICE, 4}},
        {"never fewer than given", AV_CODEC_ID_HEVC, kUhd, true, 6, 4, {FF_THREAD_SLICE, 6}},
        {"4K HEVC without wavefronts", AV_CODEC_ID_HEVC, kUhd, false, 2, 8, {kFrameAndSlice, 2}},
        {"full HD HEVC in wavefronts", AV_CODEC_ID_HEVC, kFullHd, true, 2, 8, {kFrameAndSlice, 2}},
        {"one thread stays one", AV_CODEC_ID_HEVC, kUhd, true, 1, 8, {kFrameAndSlice, 1}},
        {"FFmpeg's own count stays its own",
         AV_CODEC_ID_HEVC,
         kUhd,
         true,
         0,
         8,
         {kFrameAndSlice, 0}},
        {"4K H.264", AV_CODEC_ID_H264, kUhd, true, 2, 8, {kFrameAndSlice, 2}},
        {"4K VP9", AV_CODEC_ID_VP9, kUhd, true, 2, 8, {kFrameAndSlice, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DT::choose(c.codec, c.pixels, c.wavefronts, c.count, c.cores), c.expected)
            << c.what;
}

// The parameter sets as the encoder writes them: in an MP4's hvcC record, and with start codes
// from an MPEG-TS, where the demuxer takes them from the stream.
TEST(DecoderThreading, WavefrontsAreReadFromTheEncodersOwnParameterSets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *file;
        bool wavefronts;
    } cases[] = {
        {"wavefronts.mp4", true},
        {"rows.mp4", false},
        {"wavefronts.ts", true},
        {"rows.ts", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        QString error;
        ASSERT_TRUE(makeHevc(path, "320x240", c.wavefronts, &error)) << error.toStdString();
        const QByteArray extradata = extradataOf(path);
        ASSERT_FALSE(extradata.isEmpty());
        EXPECT_EQ(wavefronts(extradata), c.wavefronts);
        // Cut short anywhere, the record says nothing of wavefronts.
        for (const qsizetype keep :
             {qsizetype(0), qsizetype(3), qsizetype(23), extradata.size() / 2})
            EXPECT_FALSE(wavefronts(extradata.left(keep))) << keep << " bytes";
    }
    // 26 is the literal's length without its terminator, so every byte of the text is passed.
    EXPECT_FALSE(wavefronts(QByteArray("\x02garbage that is no record", 26)));
}

// A 2304x1296 HEVC clip in wavefronts, given two threads, decodes on four slice threads (at most
// the cores), and every picture is the one a single thread decodes.
TEST(DecoderThreading, SliceThreadsDecodeTheSamePicturesAsOneThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.mp4"));
    QString error;
    ASSERT_TRUE(makeHevc(path, "2304x1296", true, &error)) << error.toStdString();

    // The decode thread count is set through a static call, so the earlier value is kept here and
    // put back once both decodes are done.
    const int before = LMFFMediaStream::videoDecodeThreads();
    // Creates the medias anew after setting the count and returns one "pts md5" string per
    // picture. It returns an empty list, leaving type and count untouched, when there is no video
    // stream.
    const auto decode = [&](int threads, int *type, int *count) {
        LMFFMediaStream::setVideoDecodeThreads(threads);
        const auto medias = LMMediaSource::mediaWithPath(path)->createMedias();
        QStringList digests;
        if (medias.isEmpty() || !medias[0]->videoStream())
            return digests;
        LMFFMedia &media = *medias[0];
        media.seek(0);
        // Times step by 40000 from 0 to 960000, one request for each of the clip's 25 pictures. A
        // missing frame ends the loop early, which the size check below then reports.
        for (int picture = 0; picture < 25; ++picture) {
            const AVFrame *frame = media.videoFrameAtTime(int64_t(picture) * 40000);
            if (!frame || !frame->data[0])
                break;
            QCryptographicHash digest(QCryptographicHash::Md5);
            // makeHevc forces yuv420p, so there are three planes with chroma halved and rounded
            // up: 1152x648 for this clip. Only width bytes of each row are hashed, so row padding
            // cannot change the digest.
            for (int plane = 0; plane < 3; ++plane) {
                const int height = plane == 0 ? frame->height : (frame->height + 1) / 2;
                const int width = plane == 0 ? frame->width : (frame->width + 1) / 2;
                for (int y = 0; y < height; ++y)
                    digest.addData(QByteArrayView(
                        frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane], width));
            }
            // The pts is part of each entry, so a picture that matches but comes at another time
            // still makes the lists differ.
            digests << QString::number(qint64(frame->pts)) + u' ' + digest.result().toHex();
        }
        const AVCodecContext *context = media.videoStream()->codecContext();
        *type = context ? context->active_thread_type : -1;
        *count = context ? context->thread_count : -1;
        return digests;
    };
    int type = 0;
    int count = 0;
    const QStringList one = decode(1, &type, &count);
    EXPECT_EQ(count, 1);
    // 2304x1296 is 2,985,984 pixels, above full HD's 2,073,600, so with wavefronts on, two threads
    // should become slice threads.
    const QStringList sliced = decode(2, &type, &count);
    LMFFMediaStream::setVideoDecodeThreads(before);
    EXPECT_EQ(one.size(), 25);
    EXPECT_EQ(sliced, one);
    // hardware_concurrency may return 0 when unknown; below two cores the type and count checks
    // are skipped. Otherwise the count is expected to be 2 on 2 cores, 3 on 3, and 4 from 4 cores
    // up.
    const int cores = int(std::thread::hardware_concurrency());
    if (cores >= 2) {
        EXPECT_EQ(type, FF_THREAD_SLICE);
        EXPECT_EQ(count, std::max(2, std::min(4, cores)));
    }
}
