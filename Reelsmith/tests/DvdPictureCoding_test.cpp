// How a DVD title's MPEG-2 pictures are coded, read back from the written title: the header
// fields the disc's pictures carry, and what a picture that is mostly bars makes of its rate.

#include "DvdOutputFormat.h"
#include "Reelsmith/encode/LMFFMovieFileOutput.h"
#include "testsupport/ProbeFixtures.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr int kFrameBytes = kWidth * kHeight * 3 / 2;

bool ffmpeg(const QStringList &args, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"), QStringList{"-y", "-hide_banner", "-nostats"} + args);
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return ok;
}

const QStringList kRawPictures{
    "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "720x576", "-r", "25"};

// Two seconds of a 228-pixel-wide moving picture between black bars (a turned phone clip's
// place in a 16:9 frame), as raw 4:2:0 pictures.
QString makeNarrowPictures(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("narrow.yuv"));
    if (!ffmpeg({"-loglevel",
                 "error",
                 "-f",
                 "lavfi",
                 "-i",
                 "testsrc2=size=228x576:rate=25",
                 "-t",
                 "2",
                 "-vf",
                 "pad=720:576:(ow-iw)/2:0",
                 "-pix_fmt",
                 "yuv420p",
                 "-f",
                 "rawvideo",
                 path}))
        return {};
    return path;
}

// The raw pictures at source written as a PAL 16:9 title at 4 Mbit/s, as production writes one.
bool writeTitle(const QString &source, const QString &title)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    LMFFMovieFileOutputFormat format = dvdOutputFormat();
    format.video_bitrate = 4000000;
    LMFFMovieFileOutput output;
    output.setPath(title);
    output.setMovieFormat(format);
    output.openVideo();
    if (!output.isVideoOpen() || !output.startOutput())
        return false;
    for (;;) {
        const QByteArray bytes = in.read(kFrameBytes);
        if (bytes.size() < kFrameBytes)
            break;
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = kWidth;
        frame->height = kHeight;
        av_frame_get_buffer(frame, 0);
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        const uint8_t *planes[4] = {data, data + kWidth * kHeight, data + kWidth * kHeight * 5 / 4};
        const int lines[4] = {kWidth, kWidth / 2, kWidth / 2};
        av_image_copy(
            frame->data, frame->linesize, planes, lines, AV_PIX_FMT_YUV420P, kWidth, kHeight);
        output.writeRawVideoFrame(frame, output.movieFrameDuration());
        av_frame_free(&frame);
    }
    return output.stopOutput();
}

class DvdPictureCoding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fixtures::haveTools({"ffmpeg"}))
            GTEST_SKIP() << "the ffmpeg program is missing";
        source = makeNarrowPictures(dir);
        ASSERT_FALSE(source.isEmpty());
        title = dir.filePath(QStringLiteral("title.dvd"));
        ASSERT_TRUE(writeTitle(source, title));
    }

    QTemporaryDir dir;
    QString source;
    QString title;
};

// Every picture's coding extension: 9-bit intra DC and the intra VLC table, both of which DVD
// players decode; and nothing else of the picture's coding changed from the plain form.
TEST_F(DvdPictureCoding, EveryPictureCarriesTheDiscsIntraCoding)
{
    const QString stream = dir.filePath(QStringLiteral("video.m2v"));
    ASSERT_TRUE(ffmpeg({"-loglevel",
                        "error",
                        "-i",
                        title,
                        "-map",
                        "0:v",
                        "-c",
                        "copy",
                        "-f",
                        "mpeg2video",
                        stream}));
    QFile file(stream);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int pictures = 0;
    for (qsizetype at = bytes.indexOf(QByteArray::fromHex("000001b5"));
         at >= 0 && at + 8 < bytes.size();
         at = bytes.indexOf(QByteArray::fromHex("000001b5"), at + 4)) {
        const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData() + at + 4);
        // The picture coding extension (id 8): four f_codes, then the fields below.
        if ((b[0] >> 4) != 8)
            continue;
        ++pictures;
        const int intraDcPrecision = (b[2] >> 2) & 3;
        const int pictureStructure = b[2] & 3;
        const int qScaleType = (b[3] >> 4) & 1;
        const int intraVlcFormat = (b[3] >> 3) & 1;
        const int alternateScan = (b[3] >> 2) & 1;
        const struct
        {
            const char *field;
            int value;
            int expected;
        } fields[] = {
            {"intra_dc_precision (9 bits)", intraDcPrecision, 1},
            {"picture_structure (frame)", pictureStructure, 3},
            {"q_scale_type (linear)", qScaleType, 0},
            {"intra_vlc_format", intraVlcFormat, 1},
            {"alternate_scan", alternateScan, 0},
        };
        for (const auto &field : fields)
            EXPECT_EQ(field.value, field.expected) << field.field << " of picture " << pictures;
    }
    EXPECT_EQ(pictures, 50);
}

// A picture that is mostly bars stopped at the second-finest quantiser and filled the rest of
// its constant rate with stuffing: 55 dB where its rate buys 59.
TEST_F(DvdPictureCoding, ANarrowPictureBetweenBarsUsesItsRateForDetail)
{
    QString log;
    ASSERT_TRUE(ffmpeg(QStringList{"-i", title} + kRawPictures
                           + QStringList{"-i",
                                         source,
                                         "-lavfi",
                                         "[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];"
                                         "[a][b]psnr",
                                         "-f",
                                         "null",
                                         "-"},
                       &log))
        << log.toStdString();
    const auto match = QRegularExpression(QStringLiteral("PSNR .*average:([0-9.]+)")).match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    EXPECT_GT(match.captured(1).toDouble(), 57.0) << log.toStdString();
}

} // namespace
