// Interlaced tapes in DVD titles. A tape whose fields the title can keep (the disc's field rate,
// nothing scaled down the height, no flip or turn) is written interlaced, each picture flagged
// with its field order, so that a player that trusts the flags shows it field by field; any other
// interlaced clip is deinterlaced before it is scaled. Every title here is made from an edited
// clip (an unedited one could be copied as it is), read back with the ffmpeg program as such a
// player shows it (flagged pictures deinterlaced, the others as they are), and the comb on its
// moving edges is measured against the tape deinterlaced by the ffmpeg program.

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/convert/LMVideoConverter.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "Reelsmith/segment/LMSegmentMovie.h"
#include "testsupport/ProbeFixtures.h"
#include "testsupport/WaitUntil.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

struct Tape
{
    QSize size;
    // Fields a second (the pictures of the lavfi source, two to a frame), or pictures a second
    // for a progressive clip.
    QString rate;
    enum class Fields { TopFirst, BottomFirst, Progressive } fields;
    const char *aspect;
    // A DV tape (whose file does not name its field order) rather than MPEG-2.
    bool dv = false;
};

// Two seconds of a test card with moving text scrolling sideways, filmed field by field and
// woven into interlaced MPEG-2 (or DV) frames as a tape capture writes them: every moving edge combs
// wherever the two fields are shown as one picture.
QString makeTape(const QString &path, const Tape &tape, QString *log)
{
    QString source = QStringLiteral("testsrc=size=%1x%2:rate=%3,scroll=h=0.01")
                         .arg(tape.size.width())
                         .arg(tape.size.height())
                         .arg(tape.rate);
    QStringList flags;
    if (tape.fields == Tape::Fields::TopFirst) {
        source += QStringLiteral(",tinterlace=mode=interleave_top");
        flags = {"-flags", "+ildct+ilme", "-top", "1"};
    } else if (tape.fields == Tape::Fields::BottomFirst) {
        source += QStringLiteral(",tinterlace=mode=interleave_bottom");
        flags = {"-flags", "+ildct+ilme", "-top", "0"};
    }
    const QStringList input{"-y",
                            "-hide_banner",
                            "-loglevel",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            source,
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:sample_rate=48000",
                            "-t",
                            "2"};
    const QStringList coding = tape.dv
                                   ? QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-an"}
                                   : QStringList{"-c:v",
                                                 "mpeg2video",
                                                 "-b:v",
                                                 "15000k",
                                                 "-maxrate",
                                                 "15000k",
                                                 "-bufsize",
                                                 "4000k"};
    const QStringList output
        = tape.dv ? QStringList{"-f", "dv", path} : QStringList{"-c:a", "ac3", "-f", "vob", path};
    const QStringList args = input + coding + flags + QStringList{"-aspect", tape.aspect} + output;
    return runTool(QStringLiteral("ffmpeg"), args, log) == 0 ? path : QString();
}

LMFFMovieFileOutputFormat discTitle(bool pal, bool wide)
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.width = 720;
    format.height = pal ? 576 : 480;
    format.video_codec = lm_get_codec_id_by_name("mpeg2");
    format.video_bitrate = 8000000;
    format.framerate = pal ? 25 : 30000;
    format.frameTime = pal ? 1 : 1001;
    format.aspect = wide ? float(16.0 / 9.0) : float(4.0 / 3.0);
    format.sample_rate = 48000;
    format.audio_codec = lm_get_codec_id_by_name("ac3");
    format.audio_bitrate = 448000;
    return format;
}

// The field flags of every picture of the title, as ffprobe reads them.
struct FieldFlags
{
    int pictures = 0;
    int interlaced = 0;
    int topFirst = 0;
};

FieldFlags fieldFlagsOf(const QString &title)
{
    const QJsonObject probe = ffprobeJson(
        title,
        {"-select_streams", "v:0", "-show_entries", "frame=interlaced_frame,top_field_first"});
    FieldFlags flags;
    for (const auto &value : probe.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        ++flags.pictures;
        flags.interlaced += frame.value(QStringLiteral("interlaced_frame")).toInt();
        flags.topFirst += frame.value(QStringLiteral("top_field_first")).toInt();
    }
    return flags;
}

// The comb on the pictures of path as the filter chain shows them at size, over the luma of some
// pictures past the first second: the mean of each line's difference from the average of the
// lines above and below it. Lines of two moments woven into one picture differ wherever
// something moves; lines of one moment only at its edges. NaN when ffmpeg fails.
double combOf(const QString &path, const QString &chain, const QSize &size, const QString &raw)
{
    const int pictures = 12;
    QString log;
    const int code = runTool(QStringLiteral("ffmpeg"),
                             {"-y",
                              "-hide_banner",
                              "-loglevel",
                              "error",
                              "-ss",
                              "1",
                              "-i",
                              path,
                              "-vf",
                              QStringLiteral("%1,scale=%2:%3:flags=bicubic,format=gray")
                                  .arg(chain)
                                  .arg(size.width())
                                  .arg(size.height()),
                              "-frames:v",
                              QString::number(pictures),
                              "-f",
                              "rawvideo",
                              raw},
                             &log);
    QFile file(raw);
    if (code != 0 || !file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << log.toStdString();
        return std::nan("");
    }
    const QByteArray bytes = file.readAll();
    const qsizetype plane = qsizetype(size.width()) * size.height();
    const qsizetype count = bytes.size() / plane;
    if (count < pictures / 2) {
        ADD_FAILURE() << "only " << count << " pictures of " << path.toStdString();
        return std::nan("");
    }
    const auto *y = reinterpret_cast<const uint8_t *>(bytes.constData());
    double comb = 0;
    int64_t samples = 0;
    for (qsizetype p = 0; p < count; ++p) {
        const uint8_t *picture = y + p * plane;
        for (int row = 1; row + 1 < size.height(); ++row) {
            const uint8_t *above = picture + qsizetype(row - 1) * size.width();
            const uint8_t *line = above + size.width();
            const uint8_t *below = line + size.width();
            for (int x = 0; x < size.width(); ++x)
                comb += std::abs(2 * int(line[x]) - int(above[x]) - int(below[x]));
            samples += size.width();
        }
    }
    return comb / double(std::max<int64_t>(samples, 1));
}

// The ffmpeg program's SSIM of the luma of the title as a player trusting its flags shows it
// against the tape through tapeChain; NaN when the program fails.
double shownSsim(const QString &title, const QString &tape, const QString &tapeChain)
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
                   QStringLiteral("[0:v]setpts=PTS-STARTPTS,bwdif=deint=interlaced[ours];"
                                  "[1:v]setpts=PTS-STARTPTS,%1[tape];[ours][tape]ssim=shortest=1")
                       .arg(tapeChain),
                   "-f",
                   "null",
                   "-"},
                  &log);
    static const QRegularExpression luma(QStringLiteral("SSIM Y:([0-9.]+)"));
    const auto match = luma.match(log);
    if (code != 0 || !match.hasMatch()) {
        ADD_FAILURE() << log.toStdString();
        return std::nan("");
    }
    return match.captured(1).toDouble();
}

// The clips, each edited by edit, joined into one title of a disc of that kind.
QString produceTitle(const QStringList &clips,
                     const QString &title,
                     bool pal,
                     bool wide,
                     const std::function<void(LMFFMovie &)> &edit,
                     QString *error)
{
    LMVideoConverter::SegmentList segments;
    for (const QString &clip : clips) {
        auto segment = LMSegmentMovie::movieWithPath(clip);
        if (!segment || !segment->ffmovie()) {
            *error = QStringLiteral("cannot open %1").arg(clip);
            return {};
        }
        // The display frame the disc gives its clips, as a DVD title's clips get it.
        segment->ffmovie()->setOutputVideoSize(wide ? QSizeF(1024, 576) : QSizeF(768, 576));
        edit(*segment->ffmovie());
        segments.append(segment);
    }
    auto converter = std::make_shared<LMVideoConverter>();
    converter->setMovies(segments);
    converter->setPath(title);
    converter->setMovieOutputFormat(discTitle(pal, wide));
    converter->startConvert();
    if (!waitUntil([&] { return converter->isEnded(); }, 180000)) {
        converter->cancel();
        converter->waitUntilFinished();
        *error = QStringLiteral("the title took too long");
        return {};
    }
    converter->waitUntilFinished();
    if (converter->isFailed()) {
        *error = converter->lastError();
        return {};
    }
    return title;
}

// Where the fields can be kept, the title is interlaced with the tape's field order; where they
// cannot, it is deinterlaced and flagged progressive. Either way a player trusting the flags shows
// it without a comb (against the tape deinterlaced by the ffmpeg program; the tape shown as woven
// frames combs some thirty times more), and closer to the tape deinterlaced than to the tape
// woven, placed as the title places it (a woven picture scaled down shows each moving edge
// twice rather than combed).
TEST(InterlacedTitle, ATapeKeepsItsFieldsWhereItCanAndIsDeinterlacedWhereItCannot)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}))
        GTEST_SKIP() << "needs the ffmpeg and ffprobe programs";
    const Tape ntsc{QSize(720, 480), "60000/1001", Tape::Fields::TopFirst, "4:3"};
    const Tape palBottom{QSize(720, 576), "50", Tape::Fields::BottomFirst, "4:3"};
    const Tape palTop{QSize(720, 576), "50", Tape::Fields::TopFirst, "4:3"};
    const Tape camera{QSize(1920, 1080), "60000/1001", Tape::Fields::TopFirst, "16:9"};
    const Tape progressive{QSize(720, 480), "30000/1001", Tape::Fields::Progressive, "4:3"};
    const Tape dvTape{QSize(720, 576), "50", Tape::Fields::BottomFirst, "4:3", true};
    struct Row
    {
        const char *name;
        Tape tape;
        bool pal;
        bool wide;
        std::function<void(LMFFMovie &)> edit;
        bool interlaced;
        bool topFirst;
        // The tape placed as the title places it, after the ffmpeg program's deinterlacing.
        const char *placement;
    };
    const Row rows[] = {
        {"NTSC tape, contrast raised (drawn)",
         ntsc,
         false,
         false,
         [](LMFFMovie &m) { m.setContrast(0.3f); },
         true,
         true,
         "null"},
        {"PAL tape bottom field first, brightened (drawn)",
         palBottom,
         true,
         false,
         [](LMFFMovie &m) { m.setBrightness(0.55f); },
         true,
         false,
         "null"},
        {"NTSC tape in a 16:9 title (placed between bars)",
         ntsc,
         false,
         true,
         [](LMFFMovie &) {},
         true,
         true,
         "scale=540:480:flags=bicubic,pad=720:480:90:0"},
        {"NTSC tape in a 16:9 title, contrast raised (drawn between bars)",
         ntsc,
         false,
         true,
         [](LMFFMovie &m) { m.setContrast(0.3f); },
         true,
         true,
         "scale=540:480:flags=bicubic,pad=720:480:90:0"},
        {"DV tape, its file naming no field order, contrast raised (drawn)",
         dvTape,
         true,
         false,
         [](LMFFMovie &m) { m.setContrast(0.3f); },
         true,
         false,
         "null"},
        {"NTSC tape turned upside down",
         ntsc,
         false,
         false,
         [](LMFFMovie &m) {
             m.setVflip(true);
             m.setSaturation(0.6f);
         },
         false,
         false,
         "vflip"},
        {"1080i camera clip made small, more saturated",
         camera,
         false,
         true,
         [](LMFFMovie &m) { m.setSaturation(0.6f); },
         false,
         false,
         "scale=720:480:flags=bicubic"},
        {"PAL tape on an NTSC disc, more saturated",
         palTop,
         false,
         false,
         [](LMFFMovie &m) { m.setSaturation(0.6f); },
         false,
         false,
         "scale=720:480:flags=bicubic"},
        {"progressive clip, contrast raised",
         progressive,
         false,
         false,
         [](LMFFMovie &m) { m.setContrast(0.3f); },
         false,
         false,
         "null"},
    };
    QTemporaryDir dir;
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ++index;
        QString log;
        const QString tape = makeTape(
            dir.filePath(QStringLiteral("tape%1.%2").arg(index).arg(row.tape.dv ? "dv" : "mpg")),
            row.tape,
            &log);
        ASSERT_FALSE(tape.isEmpty()) << log.toStdString();
        QString error;
        const QString title = produceTitle({tape},
                                           dir.filePath(QStringLiteral("title%1.dvd").arg(index)),
                                           row.pal,
                                           row.wide,
                                           row.edit,
                                           &error);
        ASSERT_FALSE(title.isEmpty()) << error.toStdString();

        const FieldFlags flags = fieldFlagsOf(title);
        ASSERT_GE(flags.pictures, 50);
        EXPECT_EQ(flags.interlaced, row.interlaced ? flags.pictures : 0);
        EXPECT_EQ(flags.topFirst, row.interlaced && row.topFirst ? flags.pictures : 0);
        if (row.tape.fields == Tape::Fields::Progressive)
            continue;

        const QSize size(720, row.pal ? 576 : 480);
        const QString raw = dir.filePath(QStringLiteral("pictures%1.gray").arg(index));
        const double shown = combOf(title, QStringLiteral("bwdif=deint=interlaced"), size, raw);
        const double control = combOf(tape, QStringLiteral("bwdif=deint=all"), size, raw);
        const double woven = combOf(tape, QStringLiteral("null"), size, raw);
        EXPECT_LT(shown, control * 2) << "woven: " << woven;

        const QString placement = QString::fromLatin1(row.placement);
        const double toDeinterlaced
            = shownSsim(title, tape, QStringLiteral("bwdif=deint=all,") + placement);
        const double toWoven = shownSsim(title, tape, placement);
        EXPECT_GT(toDeinterlaced, toWoven + 0.03);
    }
}

// A title joining a tape and a progressive clip: the encoder codes the whole title field by
// field where that pays. The tape's pictures are flagged interlaced, top field first, and the
// progressive clip's pictures keep that field order (two fields of one moment each), so that the
// rhythm of the fields never breaks; both show without a comb.
TEST(InterlacedTitle, ATitleJoiningATapeAndAProgressiveClipKeepsOneFieldOrder)
{
    if (!haveTools({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}))
        GTEST_SKIP() << "needs the ffmpeg and ffprobe programs";
    QTemporaryDir dir;
    QString log;
    const QString progressive
        = makeTape(dir.filePath(QStringLiteral("clip.mpg")),
                   {QSize(720, 480), "30000/1001", Tape::Fields::Progressive, "4:3"},
                   &log);
    ASSERT_FALSE(progressive.isEmpty()) << log.toStdString();
    const QString tape = makeTape(dir.filePath(QStringLiteral("tape.mpg")),
                                  {QSize(720, 480), "60000/1001", Tape::Fields::TopFirst, "4:3"},
                                  &log);
    ASSERT_FALSE(tape.isEmpty()) << log.toStdString();
    QString error;
    const QString title = produceTitle(
        {progressive, tape},
        dir.filePath(QStringLiteral("joined.dvd")),
        false,
        false,
        [](LMFFMovie &m) { m.setContrast(0.3f); },
        &error);
    ASSERT_FALSE(title.isEmpty()) << error.toStdString();
    const FieldFlags flags = fieldFlagsOf(title);
    ASSERT_GE(flags.pictures, 110);
    EXPECT_EQ(flags.interlaced, flags.pictures);
    EXPECT_EQ(flags.topFirst, flags.pictures);
    const QString raw = dir.filePath(QStringLiteral("pictures.gray"));
    const double control = combOf(tape, QStringLiteral("bwdif=deint=all"), QSize(720, 480), raw);
    // From the first second on the progressive clip; from three and a half seconds on the tape.
    EXPECT_LT(combOf(title, QStringLiteral("bwdif=deint=interlaced"), QSize(720, 480), raw),
              control * 2);
    EXPECT_LT(
        combOf(
            title, QStringLiteral("trim=start=2.5,bwdif=deint=interlaced"), QSize(720, 480), raw),
        control * 2);
}

} // namespace
