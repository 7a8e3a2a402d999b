// A source whose pixels are not square: an interlaced 4:3 PAL tape transfer (720x576 stored, each
// pixel 16/15 wide). Its title must show it at its display width, as a player shows the tape, and
// keep its two fields apart. The written title is read back with the ffmpeg program and compared
// field by field with the tape placed where the disc puts it.

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/convert/LMVideoConverter.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "Reelsmith/segment/LMSegmentMovie.h"
#include "testsupport/JobDeadline.h"
#include "testsupport/MediaFixtures.h"
#include "testsupport/ProbeFixtures.h"
#include "testsupport/WaitUntil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Two seconds of a moving pattern filmed at 50 fields a second, woven into 25 interlaced frames
// (top field first), stored 720x576 with a 4:3 display aspect, as a tape capture writes it.
QString makeTape(const QString &path, QString *log)
{
    const int code
        = runTool(QStringLiteral("ffmpeg"),
                  {"-y",        "-hide_banner",
                   "-loglevel", "error",
                   "-f",        "lavfi",
                   "-i",        "testsrc2=size=720x576:rate=50,tinterlace=mode=interleave_top",
                   "-f",        "lavfi",
                   "-i",        "sine=frequency=440:sample_rate=48000",
                   "-t",        "2",
                   "-c:v",      "mpeg2video",
                   "-b:v",      "8000k",
                   "-flags",    "+ildct+ilme",
                   "-top",      "1",
                   "-aspect",   "4:3",
                   "-c:a",      "mp2",
                   "-f",        "vob",
                   path},
                  log);
    return code == 0 ? path : QString();
}

LMFFMovieFileOutputFormat palTitle(bool wide)
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.width = 720;
    format.height = 576;
    format.video_codec = lm_get_codec_id_by_name("mpeg2");
    format.video_bitrate = 8000000;
    format.framerate = 25;
    format.frameTime = 1;
    format.aspect = wide ? float(16.0 / 9.0) : float(4.0 / 3.0);
    format.sample_rate = 48000;
    format.audio_codec = lm_get_codec_id_by_name("ac3");
    format.audio_bitrate = 448000;
    return format;
}

// The ffmpeg program's SSIM (all planes) of the title against the tape under placement, each
// split into its fields; NaN when the program fails.
double fieldSsim(const QString &title, const QString &tape, const QString &placement)
{
    QString log;
    const int code
        = runTool(QStringLiteral("ffmpeg"),
                  {"-hide_banner",
                   "-nostats",
                   "-i",
                   title,
                   "-i",
                   tape,
                   "-lavfi",
                   QStringLiteral("[0:v]setpts=PTS-STARTPTS,setfield=tff,separatefields[ours];"
                                  "[1:v]setpts=PTS-STARTPTS,%1,setfield=tff,separatefields[tape];"
                                  "[ours][tape]ssim=shortest=1")
                       .arg(placement),
                   "-f",
                   "null",
                   "-"},
                  &log);
    static const QRegularExpression all(QStringLiteral("SSIM .*All:([0-9.]+)"));
    const auto match = all.match(log);
    if (code != 0 || !match.hasMatch()) {
        ADD_FAILURE() << log.toStdString();
        return std::nan("");
    }
    return match.captured(1).toDouble();
}

TEST(NonSquarePixels, ATapeIsShownAtItsDisplayWidth)
{
    QTemporaryDir dir;
    QString log;
    const QString tape = makeTape(dir.filePath(QStringLiteral("tape.mpg")), &log);
    ASSERT_FALSE(tape.isEmpty()) << log.toStdString();
    auto segment = LMSegmentMovie::movieWithPath(tape);
    ASSERT_TRUE(segment && segment->ffmovie());
    const auto movie = segment->ffmovie();
    EXPECT_NEAR(movie->sample_aspect_ratio(), 16.0 / 15.0, 1e-6);
    EXPECT_EQ(movie->displaySize(), QSizeF(768, 576));

    // Square pixels need no step: the display size stays unset.
    const QString square = MediaFixtures::shared().h264AacMp4(1);
    ASSERT_FALSE(square.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
    auto plain = LMSegmentMovie::movieWithPath(square);
    ASSERT_TRUE(plain && plain->ffmovie());
    EXPECT_EQ(plain->ffmovie()->displaySize(), QSizeF());
}

// The fault: the stored 720x576 frame was taken for a 5:4 picture, so in a 16:9 title it was 506
// pixels wide instead of 540, and in a 4:3 title it did not fill the frame. Both titles hold the
// tape's fields apart.
TEST(NonSquarePixels, AFourByThreeTapeFillsItsPlaceInWideAndStandardTitles)
{
    struct Case
    {
        const char *name;
        bool wide;
        // The output size the disc gives its clips (the display frame of the title).
        QSizeF output;
        // Where the tape lands in the stored 720x576 frame.
        const char *placement;
    };
    const Case cases[] = {
        {"16:9 title", true, QSizeF(1024, 576), "scale=540:576:flags=lanczos,pad=720:576:90:0"},
        {"4:3 title", false, QSizeF(768, 576), "null"},
    };
    QTemporaryDir dir;
    QString log;
    const QString tape = makeTape(dir.filePath(QStringLiteral("tape.mpg")), &log);
    ASSERT_FALSE(tape.isEmpty()) << log.toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto segment = LMSegmentMovie::movieWithPath(tape);
        ASSERT_TRUE(segment && segment->ffmovie());
        segment->ffmovie()->setOutputVideoSize(c.output);
        const QString title = dir.filePath(QStringLiteral("%1.dvd").arg(c.wide ? "wide" : "std"));
        auto converter = std::make_shared<LMVideoConverter>();
        converter->setMovies({segment});
        converter->setPath(title);
        converter->setMovieOutputFormat(palTitle(c.wide));
        converter->startConvert();
        ASSERT_TRUE(waitUntil([&] { return converter->isEnded(); }, 120000));
        ASSERT_TRUE(fixtures::endsWithin(*converter));
        ASSERT_FALSE(converter->isFailed()) << converter->lastError().toStdString();
        // The shift the fault made costs far more than the encode: 0.78 against 0.99.
        EXPECT_GE(fieldSsim(title, tape, QString::fromLatin1(c.placement)), 0.96);
    }
}

} // namespace
