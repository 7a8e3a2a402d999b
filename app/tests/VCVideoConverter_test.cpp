/*
 * Exercises VCVideoConverter, which turns a list of VCMovie pieces into one output file. Static
 * rules come first: when a stream may be copied rather than decoded, which clip changes count as
 * edits, and how fades scale the sound. Real conversions follow into DVD streams (MPEG-2 and AC-3)
 * and MP4, including subtitles, watermarks, menu pages and concurrent use of one clip; ffprobe,
 * ffmpeg and the authoring tool check the written files. The last group covers failed opens, a
 * full disk, damaged input, cancel and pause. Converters get movies, path and format before
 * updateConverterContent, and runToEnd then drives each run while checking that progress never
 * falls.
 */
#include "Platterkit/model/DVDMenu.h"
#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/BackPictureItem.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Convert/VCVideoConverter.h"
#include "app/AppExtention/Convert/VCVideoConverterDelegate.h"
#include "app/Transition/TransitionManager.h"
#include "app/production/DVDMenuVideo.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/MenuFixtures.h"
#include "testsupport/EventLoop.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/JobDeadline.h"
#include "testsupport/MediaFixtures.h"
#include "testsupport/ProbeFixtures.h"
#include "testsupport/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
}

using namespace fixtures;
using namespace std::chrono_literals;

namespace {

// Engine time is in microseconds: a 3 s clip reports 3 * kSecond, and pieces are cut in these
// units.
constexpr int64_t kSecond = 1000000;

// PAL-size MPEG-2 at 25 pictures a second, 16:9, with 48 kHz AC-3 sound. Most tests pass 352x288
// for speed; the authoring test keeps the default 720x576.
LMFFMovieFileOutputFormat dvdFormat(int width = 720, int height = 576)
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.width = width;
    format.height = height;
    format.video_codec = lm_get_codec_id_by_name("mpeg2");
    format.video_bitrate = 4000000;
    format.framerate = 25;
    format.frameTime = 1;
    format.aspect = float(16.0 / 9.0);
    format.sample_rate = 48000;
    format.audio_codec = lm_get_codec_id_by_name("ac3");
    format.audio_bitrate = 448000;
    return format;
}

// H.264 and AAC at 320x240 and 25 fps, the fixture clip's own codecs, so an unedited clip can be
// copied into it packet by packet.
LMFFMovieFileOutputFormat mp4Format()
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.width = 320;
    format.height = 240;
    format.framerate = 25;
    format.frameTime = 1;
    format.video_codec = lm_get_codec_id_by_name("h264");
    format.video_bitrate = 1000000;
    format.audio_codec = lm_get_codec_id_by_name("aac");
    return format;
}

VCMovieRef clipOf(const QString &path)
{
    // May return null, which the tests check wherever the clip must exist.
    return VCMovie::movieWithSource(LMMediaSource::mediaWithPath(path));
}

// A piece of the clip's movie from start for length (engine time), as the title list cuts them.
VCMovieRef pieceOf(const VCMovieRef &clip, int64_t start, int64_t length)
{
    // The piece shares the clip's movie object and differs only in its trim. So pieceOf(clip,
    // kSecond, 0) gives a piece whose stop equals its start, a piece of no length.
    auto piece = std::make_shared<VCMovie>(clip->movie());
    piece->setTrimStart(start);
    piece->setTrimStop(start + length);
    return piece;
}

VCVideoConverterRef converterFor(const VCMovieList &movies,
                                 const QString &path,
                                 const LMFFMovieFileOutputFormat &format)
{
    // Movies, path and format are set before updateConverterContent, so that duration(),
    // hasVideo() and hasAudio() are ready to read before startConvert.
    auto converter = std::make_shared<VCVideoConverter>();
    converter->setMovies(movies);
    converter->setPath(path);
    converter->setMovieOutputFormat(format);
    converter->updateConverterContent();
    return converter;
}

// Starts the run, samples progress from this thread while it runs, and waits for the end.
double runToEnd(VCVideoConverter &converter)
{
    converter.startConvert();
    double highest = 0;
    // waitUntilFinished returns false while the run lasts, so progress is sampled about every 20
    // ms until it ends.
    while (!converter.waitUntilFinished(20ms)) {
        const double progress = converter.progress();
        // The run may end between the wait and the sample; a finished run reads 1.
        if (!converter.isFinished()) {
            EXPECT_LE(progress, 0.99);
        }
        // Progress must never drop between samples. The highest value seen is returned, so a test
        // can check that progress moved during the run, as one clip's run must pass 0.5.
        EXPECT_GE(progress, highest) << "progress fell";
        highest = std::max(highest, progress);
    }
    return highest;
}

// Every file in folder, hidden ones included.
QStringList filesIn(const QString &folder)
{
    // System is added so that entries such as the link to the /dev/full device are listed, which
    // Files alone would skip.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

int64_t countOf(const QJsonObject &stream, const char *key)
{
    // ffprobe writes these counts as JSON strings, so they are read as text and converted; a
    // missing key gives 0.
    return stream.value(key).toString().toLongLong();
}

QJsonObject countedStream(const QString &path, const char *selector)
{
    // -count_frames makes ffprobe decode the selected stream and report nb_read_frames. The first
    // matching stream is returned, or an empty object when the file has none, whose counts then
    // read 0.
    const QJsonObject probe
        = ffprobeJson(path, {"-count_frames", "-select_streams", selector, "-show_streams"});
    const QJsonArray streams = probe.value("streams").toArray();
    return streams.isEmpty() ? QJsonObject() : streams.first().toObject();
}

// Records the delegate's messages on the thread of the object it lives in.
class RecordingDelegate : public QObject, public VCVideoConverterDelegate
{
public:
    // Counts finish notices and keeps the status from the latest one, so a test can tell a
    // cancelled end from a completed one.
    void converterDidFinished(VCVideoConverter *converter) override
    {
        ++finished;
        lastStatus = converter->statusType();
    }
    // Paused and resumed notices are counted, and a test expects exactly one of each for one pause
    // and one resume.
    void converterDidPaused(VCVideoConverter *) override { ++paused; }
    void converterDidResume(VCVideoConverter *) override { ++resumed; }

    int finished = 0;
    int paused = 0;
    int resumed = 0;
    // statusType() at the latest finish notice, compared against kCancelled after a cancel.
    int64_t lastStatus = 0;
};

class VCVideoConverterTest : public ::testing::Test
{
protected:
    // Runs once for the suite, before any movie is opened.
    static void SetUpTestSuite() { LMFFMovie::initialize(); }
    void SetUp() override
    {
        application();
        // Links the support's sanitizer settings: the subtitle text is laid out with fontconfig,
        // whose process-long allocations are not leaks.
        ensureGuiApplication();
        ASSERT_TRUE(m_dir.isValid());
        // A 3 s clip at 25 pictures a second decodes to 75 pictures, the count several tests
        // expect from it.
        m_clip = MediaFixtures::shared().h264AacMp4(3);
        ASSERT_FALSE(m_clip.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
    }
    QString out(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_clip;
};

// --- Stream copy and pass-through rules ----------------------------------------------------

TEST_F(VCVideoConverterTest, TheCopyTableAcceptsOnlyItsEnabledKeysExactly)
{
    struct Row
    {
        const char *key;
        bool accepted;
    };
    // Keys are "extension:kind:codec" and are matched exactly. Case counts, a key with an empty
    // codec is refused, and an entry written with a leading '#' (a refused entry) must not be
    // accepted even when asked for by that exact text.
    const Row rows[] = {
        {"mp4:video:h264", true},
        {"mp4:audio:aac", true},
        {"mkv:audio:vorbis", true},
        {"mpg:video:mpeg2video", true},
        {"MP4:video:h264", false},        // the extension as written, case counts
        {"mp4:video:mpeg2video", false},  // listed as refused
        {"#mp4:video:mpeg2video", false}, // a refused entry itself, as a "#mp4" path builds it
        {"#mov:audio:ac3", false},
        {"dvd:video:mpeg2video", false},
        {"dv:video:dvvideo", false},
        {"mp4:video:", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(VCVideoConverter::acceptCodecCopy(QString::fromLatin1(row.key)), row.accepted);
    }
}

TEST_F(VCVideoConverterTest, StreamsAreCopiedOnlyWhereTheOutputTakesThemUnchanged)
{
    // A 5 s clip, so the two-source row lasts 3 + 5 = 8 s.
    const QString other = MediaFixtures::shared().h264AacMp4(5);
    ASSERT_FALSE(other.isEmpty());
    struct Row
    {
        const char *name;
        const char *file;
        bool requestVideo;
        bool requestAudio;
        bool twoSources;
        bool surround;
        bool videoCopied;
        bool audioCopied;
    };
    // Copying needs an mp4 output in lower case and a single source. Audio is copied only when
    // video is copied too. A 5.1 output still copies the picture but encodes the sound, and with
    // nothing requested both streams are encoded.
    const Row rows[] = {
        {"a DVD title is always encoded", "t.dvd", true, true, false, false, false, false},
        {"H.264 and AAC into mp4", "t.mp4", true, true, false, false, true, true},
        {"the extension written in capitals", "t.MP4", true, true, false, false, false, false},
        {"a 5.1 output encodes the sound", "t.mp4", true, true, false, true, true, false},
        {"two source movies", "t.mp4", true, true, true, false, false, false},
        {"sound copy without picture copy", "t.mp4", false, true, false, false, false, false},
        {"nothing asked for", "t.mp4", false, false, false, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        VCMovieList movies{clipOf(m_clip)};
        if (row.twoSources)
            movies.append(clipOf(other));
        LMFFMovieFileOutputFormat format = mp4Format();
        if (row.surround)
            format.channel_layout = AV_CH_LAYOUT_5POINT1;
        auto converter = std::make_shared<VCVideoConverter>();
        converter->setMovies(movies);
        converter->setPath(out(row.file));
        converter->setMovieOutputFormat(format);
        // The copy request is recorded first; updateConverterSpeedMode then decides from the
        // content computed in between, and the skip flags are read only after it.
        converter->updateConverterSpeedFast(row.requestVideo, row.requestAudio);
        converter->updateConverterContent();
        converter->updateConverterSpeedMode();
        // A true skip flag means that stream is copied instead of decoded and re-encoded.
        EXPECT_EQ(converter->skipDecodeImage(), row.videoCopied);
        EXPECT_EQ(converter->skipDecodeAudio(), row.audioCopied);
        // Both streams exist in every row, whether they are copied or encoded.
        EXPECT_TRUE(converter->hasVideo());
        EXPECT_TRUE(converter->hasAudio());
        // The duration sums the sources: 3,000,000 µs for one clip, or 8,000,000 µs for the 3 s
        // and 5 s clips together.
        EXPECT_EQ(converter->duration(), row.twoSources ? 8 * kSecond : 3 * kSecond);
    }
}

TEST_F(VCVideoConverterTest, AnythingTheFrameImageChangesCountsAsAnEdit)
{
    struct Row
    {
        const char *name;
        std::function<void(LMFFMovie &)> edit;
        bool unedited;
    };
    // Each row moves one setting either slightly or clearly. Half a pixel of crop or 0.008 of
    // rotation still counts as unedited, while two pixels or 0.02 do not. Sharpness at 0.505
    // counts as an edit where brightness at 0.508 does not, so the tolerance differs from setting
    // to setting.
    const Row rows[] = {
        {"as opened", [](LMFFMovie &) {}, true},
        {"crop of 2 pixels",
         [](LMFFMovie &m) { m.setCropRect(QRectF(0, 0, m.videoSize().width() - 2, 240)); },
         false},
        {"crop within a pixel",
         [](LMFFMovie &m) { m.setCropRect(QRectF(0, 0, m.videoSize().width() - 0.5, 240)); },
         true},
        {"contrast within 0.001", [](LMFFMovie &m) { m.setContrast(0.2505f); }, true},
        {"contrast 0.255", [](LMFFMovie &m) { m.setContrast(0.255f); }, true},
        {"contrast 0.265", [](LMFFMovie &m) { m.setContrast(0.265f); }, false},
        {"brightness, saturation and hue within 0.01",
         [](LMFFMovie &m) {
             m.setBrightness(0.508f);
             m.setSaturation(0.492f);
             m.setHue(0.508f);
         },
         true},
        {"hue 0.52", [](LMFFMovie &m) { m.setHue(0.52f); }, false},
        {"rotation within 0.01", [](LMFFMovie &m) { m.setRotate(0.008f); }, true},
        {"rotation 0.02", [](LMFFMovie &m) { m.setRotate(0.02f); }, false},
        {"sharpness 0.505", [](LMFFMovie &m) { m.setSharpness(0.505f); }, false},
        {"brightness", [](LMFFMovie &m) { m.setBrightness(0.6f); }, false},
        {"a named effect", [](LMFFMovie &m) { m.setEffectName("Color Invert"); }, false},
        {"sharpness", [](LMFFMovie &m) { m.setSharpness(0.7f); }, false},
        {"rotation", [](LMFFMovie &m) { m.setRotate(90); }, false},
        {"horizontal flip", [](LMFFMovie &m) { m.setHflip(true); }, false},
        {"zoom type 6", [](LMFFMovie &m) { m.setZoomType(6); }, false},
        {"subtitle track selected",
         [](LMFFMovie &m) { m.setSelectSubtitleStreams(QSet<int>{0}); },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto clip = clipOf(m_clip);
        ASSERT_TRUE(clip);
        row.edit(*clip->movie());
        // Both checks must agree row by row: the picture may be copied exactly when the movie
        // counts as unedited.
        EXPECT_EQ(VCVideoConverter::isNoneEditWithMovie(*clip->movie()), row.unedited);
        EXPECT_EQ(VCVideoConverter::isCanCopyImageForMovie(*clip), row.unedited);
    }
}

TEST_F(VCVideoConverterTest, FadesMoveInWholeBlocksAndTheFadeInWinsWhereTheyOverlap)
{
    struct Row
    {
        const char *name;
        int64_t hasRead, total, fadeIn, fadeOut;
        double gain;
    };
    // All counts are in samples, and the gain is taken at the block's starting sample. In a
    // 48000-sample fade-in, a block at 24576 gets 24576 / 48000 = 0.512, and the first block gets
    // 0. At 470000 of 480000 with a 48000-sample fade-out, 10000 samples remain, so 10000 / 48000
    // ≈ 0.208. In the overlap row the fade-in gives 1000 / 2000 = 0.5. A block past the total gets
    // 0.
    const Row rows[] = {
        {"no fades", 4096, 48000, 0, 0, 1.0},
        {"first block of a 1 s fade-in", 0, 480000, 48000, 0, 0.0},
        {"block at 24576 of a 1 s fade-in", 24576, 480000, 48000, 0, 0.512},
        {"inside the fade-out", 470000, 480000, 0, 48000, 10000.0 / 48000.0},
        {"overlap: the fade-in wins", 1000, 4000, 2000, 4000, 0.5},
        {"past the end", 5000, 4000, 0, 1000, 0.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The expected gains are exact ratios, so a 1e-9 margin leaves no room for another
        // rounding.
        EXPECT_NEAR(VCVideoConverter::fadeGain(row.hasRead, row.total, row.fadeIn, row.fadeOut),
                    row.gain,
                    1e-9);
    }
}

// --- Real conversions ----------------------------------------------------------------------

// An edited interlaced PAL tape in a title of the PAL disc: its fields are kept (the disc's field
// rate, its height unscaled between the bars) and every picture is flagged interlaced, top field
// first, as the tape is; turned upside down the fields cannot stay, and the title is deinterlaced
// and flagged progressive.
TEST_F(VCVideoConverterTest, AnEditedTapeKeepsItsFieldsInItsTitleWhereTheyCanStay)
{
    QString log;
    const QString tape = out(QStringLiteral("tape.mpg"));
    // Makes a 2 s tape. tinterlace weaves 50 frames a second into 25 interlaced pictures a second,
    // top field first. It is encoded as interlaced MPEG-2 at 4:3 in a VOB, with no sound.
    ASSERT_EQ(runTool(QStringLiteral("ffmpeg"),
                      {"-y",
                       "-hide_banner",
                       "-loglevel",
                       "error",
                       "-f",
                       "lavfi",
                       "-i",
                       "testsrc=size=720x576:rate=50,scroll=h=0.01,tinterlace=mode=interleave_top",
                       "-t",
                       "2",
                       "-c:v",
                       "mpeg2video",
                       "-b:v",
                       "8000k",
                       "-flags",
                       "+ildct+ilme",
                       "-top",
                       "1",
                       "-aspect",
                       "4:3",
                       "-an",
                       "-f",
                       "vob",
                       tape},
                      &log),
              0)
        << log.toStdString();
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "turned upside down" : "upright");
        const VCMovieRef clip = clipOf(tape);
        ASSERT_TRUE(clip && clip->movie());
        // The display frame a title's clips get on a 16:9 disc.
        clip->movie()->setOutputVideoSize(QSizeF(1024, 576));
        // Contrast 0.3 counts as an edit, so the tape is redrawn with its edits instead of passed
        // through.
        clip->movie()->setContrast(0.3f);
        clip->movie()->setVflip(flipped);
        const QString path
            = out(flipped ? QStringLiteral("flipped.dvd") : QStringLiteral("upright.dvd"));
        auto converter = converterFor({clip}, path, dvdFormat());
        runToEnd(*converter);
        ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
        ASSERT_TRUE(converter->lastError().isEmpty()) << converter->lastError().toStdString();
        const QJsonObject probe = ffprobeJson(
            path,
            {"-select_streams", "v:0", "-show_entries", "frame=interlaced_frame,top_field_first"});
        int pictures = 0;
        int interlaced = 0;
        int topFirst = 0;
        for (const auto &value : probe.value("frames").toArray()) {
            ++pictures;
            interlaced += value.toObject().value("interlaced_frame").toInt();
            topFirst += value.toObject().value("top_field_first").toInt();
        }
        // 2 s at 25 pictures a second gives 50. Upright, all 50 must be interlaced and top field
        // first; flipped, none may be.
        EXPECT_EQ(pictures, 50);
        EXPECT_EQ(interlaced, flipped ? 0 : pictures);
        EXPECT_EQ(topFirst, flipped ? 0 : pictures);
    }
}

TEST_F(VCVideoConverterTest, AnUneditedClipBecomesADvdTitleBesideItsDestination)
{
    const QString path = out("title0.dvd");
    auto converter = converterFor({clipOf(m_clip)}, path, dvdFormat());
    // Progress moves while the run lasts.
    EXPECT_GT(runToEnd(*converter), 0.5);

    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    EXPECT_TRUE(converter->lastError().isEmpty());
    EXPECT_EQ(converter->progress(), 1.0);
    // An unedited clip keeps its pictures untouched on the way into the DVD stream, although that
    // stream is always encoded.
    EXPECT_EQ(converter->lastPictureMode(), VCVideoConverter::PictureMode::PassThrough);
    // Decoding ran ahead of the encoder, never further than the pool.
    EXPECT_GE(converter->maxPicturesAhead(), 2);
    EXPECT_LE(converter->maxPicturesAhead(), VCVideoConverter::kImagePoolSize);
    // Only the title remains in the folder: no temporary file is left beside it.
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{"title0.dvd"});
    // DVD streams are laid out in 2048-byte sectors, so the file size must be a whole number of
    // them.
    EXPECT_EQ(QFileInfo(path).size() % 2048, 0);

    const QJsonObject video = countedStream(path, "v:0");
    EXPECT_EQ(video.value("codec_name").toString(), "mpeg2video");
    EXPECT_EQ(video.value("width").toInt(), 720);
    EXPECT_EQ(video.value("height").toInt(), 576);
    EXPECT_EQ(video.value("display_aspect_ratio").toString(), "16:9");
    // 3 s × 25 = 75 pictures, at the full 720x576 PAL size.
    EXPECT_EQ(countOf(video, "nb_read_frames"), 75);
    const QJsonObject audio = countedStream(path, "a:0");
    EXPECT_EQ(audio.value("codec_name").toString(), "ac3");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    EXPECT_EQ(audio.value("channels").toInt(), 2);

    // The authoring tool takes it as a PAL 16:9 title of 3 s.
    const QString disc = out("disc");
    ASSERT_TRUE(QDir().mkpath(disc));
    QString log;
    // The title is authored into a disc folder, and lsdvd's report must name PAL, 16/9, ac3 and a
    // 3 s length.
    ASSERT_TRUE(authorOneTitle(path, disc, true, &log)) << log.toStdString();
    ASSERT_EQ(runTool(QStringLiteral("lsdvd"), {"-a", "-v", disc + "/dvd"}, &log), 0)
        << log.toStdString();
    EXPECT_TRUE(log.contains("PAL")) << log.toStdString();
    EXPECT_TRUE(log.contains("16/9")) << log.toStdString();
    EXPECT_TRUE(log.contains("ac3")) << log.toStdString();
    EXPECT_TRUE(log.contains("00:00:03")) << log.toStdString();
}

TEST_F(VCVideoConverterTest, ManyShortPiecesKeepSoundAndPicturesTogether)
{
    // 30 pieces of 1.02 s: counted per piece they would give 780 frames (31.2 s) of pictures.
    const auto clip = clipOf(m_clip);
    VCMovieList pieces;
    for (int i = 0; i < 30; ++i)
        pieces.append(pieceOf(clip, 0, 1020000));
    const QString path = out("pieces.dvd");
    auto converter = converterFor(pieces, path, dvdFormat(352, 288));
    // 30 × 1,020,000 µs = 30,600,000 µs, the sum of the trims.
    EXPECT_EQ(converter->duration(), 30600000);
    runToEnd(*converter);
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();

    const QJsonObject video = countedStream(path, "v:0");
    // 30.6 s × 25 = 765 pictures. Rounding each 25.5-picture piece up to 26 would give the 780
    // named above.
    EXPECT_NEAR(double(countOf(video, "nb_read_frames")), 765.0, 1.0);
    const QJsonObject audio = countedStream(path, "a:0");
    // An AC-3 frame is 1536 samples: 32 ms at 48 kHz.
    EXPECT_NEAR(double(countOf(audio, "nb_read_frames")) * 0.032, 30.6, 0.032);
}

TEST_F(VCVideoConverterTest, APieceOfNoLengthAddsNothing)
{
    const auto clip = clipOf(m_clip);
    const QString path = out("gap.dvd");
    // The pieces are 0–1 s, an empty piece at 1 s, and 2–3 s.
    auto converter = converterFor(
        {pieceOf(clip, 0, kSecond), pieceOf(clip, kSecond, 0), pieceOf(clip, 2 * kSecond, kSecond)},
        path,
        dvdFormat(352, 288));
    runToEnd(*converter);
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    // After the end the index has passed all three pieces, the empty one included.
    EXPECT_EQ(converter->currentMovieIndex(), 3);
    // 1 s + 0 + 1 s = 2 s, or 50 pictures: the empty piece adds none.
    EXPECT_EQ(countOf(countedStream(path, "v:0"), "nb_read_frames"), 50);
}

TEST_F(VCVideoConverterTest, AnEditedClipIsDrawnWithItsEdits)
{
    const auto clip = clipOf(m_clip);
    clip->movie()->setEffectName(QStringLiteral("Color Invert"));
    const QString path = out("edited.dvd");
    auto converter = converterFor({clip}, path, dvdFormat(352, 288));
    runToEnd(*converter);
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    // A named effect sends the clip through the composed path.
    EXPECT_EQ(converter->lastPictureMode(), VCVideoConverter::PictureMode::Composed);
    EXPECT_EQ(countOf(countedStream(path, "v:0"), "nb_read_frames"), 75);

    // testsrc's top-left colour bar is light; inverted it is dark.
    QImage source, written;
    ASSERT_TRUE(ffmpegFrameAt(m_clip, 1.0, &source));
    ASSERT_TRUE(ffmpegFrameAt(path, 1.0, &written));
    // Both points sample the same spot of the frame, so any difference comes from the effect.
    const QColor before = source.pixelColor(source.width() / 14, source.height() / 4);
    const QColor after = written.pixelColor(written.width() / 14, written.height() / 4);
    // The 40-step margin allows for MPEG-2 loss; the green channel is checked too because a light
    // bar is high in more than one channel.
    EXPECT_NEAR(after.red(), 255 - before.red(), 40);
    EXPECT_NEAR(after.green(), 255 - before.green(), 40);
}

// Pixels of the lower third where two pictures of the same size differ by more than 64 in some
// channel: the marks of a text drawn on one of them.
int lowerThirdMarks(const QImage &a, const QImage &b)
{
    int marks = 0;
    // Scans the rows from two thirds of the height down; for a 288-line frame that is rows 192 to
    // 287. Both images must have the same size.
    for (int y = a.height() * 2 / 3; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::max({std::abs(p.red() - q.red()),
                          std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())})
                > 64)
                ++marks;
        }
    }
    return marks;
}

TEST_F(VCVideoConverterTest, AClipsSubtitleTextReachesTheTitleFromItsOwnDecoders)
{
    // The clip's subtitle is opened from a temporary file that is gone at once, as the editor
    // does; the run's own movie still shows it.
    QFile srt(MediaFixtures::shared().srtFile());
    ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
    const auto titled = clipOf(m_clip);
    // The path is only a name, since no file exists there. The text itself comes from
    // setSubtitleContent, and openSubtitleContent opens it into the movie.
    titled->setSubtitlePath(QStringLiteral("/somewhere/clip.srt"));
    titled->setSubtitleContent(QString::fromUtf8(srt.readAll()));
    titled->openSubtitleContent();
    ASSERT_TRUE(titled->movie()->hasSubtitle());

    const QString withText = out("subtitled.dvd");
    const QString without = out("plain.dvd");
    auto a = converterFor({titled}, withText, dvdFormat(352, 288));
    auto b = converterFor({clipOf(m_clip)}, without, dvdFormat(352, 288));
    // Both drawn the same way, so that only the text tells them apart.
    b->setCopyImage(false);
    runToEnd(*a);
    runToEnd(*b);
    ASSERT_TRUE(a->isFinished()) << a->lastError().toStdString();
    ASSERT_TRUE(b->isFinished()) << b->lastError().toStdString();
    // Only the subtitled run is checked for Composed: the text can be drawn only by composing the
    // picture.
    EXPECT_EQ(a->lastPictureMode(), VCVideoConverter::PictureMode::Composed);

    QImage textFrame, plainFrame, quietFrame, plainQuietFrame;
    // 1.5 s should fall inside a cue and 2.2 s between cues. At 1.5 s more than 100 lower-third
    // pixels must differ from the plain run; at 2.2 s fewer than 10 may.
    ASSERT_TRUE(ffmpegFrameAt(withText, 1.5, &textFrame));
    ASSERT_TRUE(ffmpegFrameAt(without, 1.5, &plainFrame));
    ASSERT_TRUE(ffmpegFrameAt(withText, 2.2, &quietFrame));
    ASSERT_TRUE(ffmpegFrameAt(without, 2.2, &plainQuietFrame));
    const int shown = lowerThirdMarks(textFrame, plainFrame);
    const int quiet = lowerThirdMarks(quietFrame, plainQuietFrame);
    // Each message prints the other count, so a failure shows both measurements.
    EXPECT_GT(shown, 100) << "between events: " << quiet;
    EXPECT_LT(quiet, 10) << "with the text: " << shown;
}

// Pixels brighter than mid grey inside rect.
int brightIn(const QImage &frame, const QRect &rect)
{
    int bright = 0;
    // QRect's bottom() and right() are inclusive, so the loops use <= to cover the whole
    // rectangle.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            bright += qGray(frame.pixel(x, y)) > 160 ? 1 : 0;
    return bright;
}

TEST_F(VCVideoConverterTest, AClipCopiedForProductionDrawsBothItsWatermarkAndItsSubtitle)
{
    // A black clip with a white picture watermark in the bottom-left corner and a white text
    // half-way up, copied through its archive as production copies the project.
    const QString black = app_testing::ClipFixtures::shared().colour(QStringLiteral("black"), 4);
    ASSERT_FALSE(black.isEmpty());
    const auto edited = MediaData::mediaDataWithPath(black);
    ASSERT_TRUE(edited && edited->movie());
    const VCMovieRef clip = edited->movie();
    QImage white(64, 64, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    clip->setEnableWatermark(true);
    clip->setWatermarkImage(white);
    // Built after the image and the enable flag are set, so the movie's watermark is made from the
    // white square.
    clip->updateMovieWatermarkImageHelper();
    clip->setSubtitlePath(QStringLiteral("/somewhere/one.srt"));
    // One cue, shown from 1 s to 3 s.
    clip->setSubtitleContent(QStringLiteral("1\n00:00:01,000 --> 00:00:03,000\nWWWWWW\n"));
    clip->openSubtitleContentIfNeeded();
    QFont font;
    font.setPointSize(48);
    clip->movie()->setSubtitleFont(font);
    clip->movie()->setSubtitleColor(Qt::white);
    clip->movie()->setSubtitlePosition(0.5f);
    ASSERT_TRUE(clip->movie()->hasSubtitle());

    QString error;
    // Archiving and then unarchiving copies the clip as production copies the project. The copy's
    // engine movie must be a different object that still carries the subtitle and the watermark.
    const QByteArray archive
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(edited)), &error);
    ASSERT_FALSE(archive.isEmpty()) << error.toStdString();
    const auto copy = std::dynamic_pointer_cast<MediaData>(
        platform::objectFromVariant(platform::KeyedUnarchiver::unarchive(archive, &error)));
    ASSERT_TRUE(copy && copy->movie()) << error.toStdString();
    ASSERT_NE(copy->movie()->movie(), clip->movie());
    EXPECT_TRUE(copy->movie()->movie()->hasSubtitle());
    EXPECT_FALSE(copy->movie()->movieWatermark().isNull());

    const QString path = out("marked.dvd");
    auto converter = converterFor({copy->movie()}, path, dvdFormat(352, 288));
    runToEnd(*converter);
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    QImage frame;
    ASSERT_TRUE(ffmpegFrameAt(path, 2.0, &frame));
    // Scaled to 352x288 so the fixed pixel positions below apply whatever size the frame comes
    // back at.
    frame = frame.scaled(352, 288);
    // The watermark: the bottom-left 30 % white; the text: bright marks in the middle band.
    EXPECT_GT(qGray(frame.pixel(40, 260)), 200);
    // At 2 s the cue is due, so the band from x 110 to 351 and y 50 to 149 must hold bright text
    // pixels.
    EXPECT_GT(brightIn(frame, QRect(110, 50, 242, 100)), 50);
    QImage after;
    ASSERT_TRUE(ffmpegFrameAt(path, 3.5, &after));
    // At 3.5 s the cue is over, so on a black clip no pixel in the band may be bright.
    EXPECT_EQ(brightIn(after.scaled(352, 288), QRect(110, 50, 242, 100)), 0);
}

// The rows of a black frame that hold bright marks, gathered into bands of text lines: each
// band's first and last row and its leftmost and rightmost column.
QList<QRect> textBands(const QImage &frame)
{
    QList<QRect> bands;
    // With bands empty, the first bright row always starts a band; lastRow only matters from the
    // second bright row on.
    int lastRow = -10;
    for (int y = 0; y < frame.height(); ++y) {
        // left starts past the right edge and right at -1, so a row without a bright pixel keeps
        // right below 0 and is skipped.
        int left = frame.width(), right = -1;
        for (int x = 0; x < frame.width(); ++x) {
            if (qGray(frame.pixel(x, y)) > 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (right < 0)
            continue;
        const QRect row(QPoint(left, y), QPoint(right, y));
        // A gap of a few rows parts two lines; the letters' own holes are shorter.
        if (bands.isEmpty() || y - lastRow > 3)
            bands.append(row);
        else
            bands.last() |= row;
        lastRow = y;
    }
    return bands;
}

// Two cues due at once both reach the title, the one that began later above the other, which
// stays where it was drawn alone; from a SubRip file and from an ASS file.
TEST_F(VCVideoConverterTest, OverlappingSubtitleCuesAreBothBurnedInTheLaterAbove)
{
    const QString black = app_testing::ClipFixtures::shared().colour(QStringLiteral("black"), 10);
    ASSERT_FALSE(black.isEmpty());
    struct File
    {
        const char *name;
        QString text;
    };
    // In both files cue 1 "III" runs from 1 to 6 s and cue 2 "WWWWWWW" from 4 to 9 s. So 2.5 s
    // shows only the first, 5 s both, and 7.5 s only the second.
    const File files[] = {
        {"one.srt",
         "1\n00:00:01,000 --> 00:00:06,000\nIII\n\n"
         "2\n00:00:04,000 --> 00:00:09,000\nWWWWWWW\n\n"},
        {"one.ass",
         "[Script Info]\nScriptType: v4.00+\n\n"
         "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
         "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
         "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
         "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,"
         "0,1,1,0,2,10,10,10,1\n\n"
         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
         "Text\n"
         "Dialogue: 0,0:00:01.00,0:00:06.00,Default,,0,0,0,,III\n"
         "Dialogue: 0,0:00:04.00,0:00:09.00,Default,,0,0,0,,{\\i1}WWWWWWW\n"},
    };
    for (const File &file : files) {
        SCOPED_TRACE(file.name);
        const auto clip = MediaData::mediaDataWithPath(black);
        ASSERT_TRUE(clip && clip->movie());
        const VCMovieRef movie = clip->movie();
        movie->setSubtitlePath(QStringLiteral("/somewhere/") + file.name);
        movie->setSubtitleContent(file.text);
        movie->openSubtitleContentIfNeeded();
        ASSERT_TRUE(movie->movie()->hasSubtitle());
        QFont font;
        font.setPointSize(12);
        movie->movie()->setSubtitleFont(font);
        movie->movie()->setSubtitleColor(Qt::white);
        movie->movie()->setSubtitlePosition(0.1f);

        const QString path = out(QStringLiteral("overlap-%1.dvd").arg(file.name));
        auto converter = converterFor({movie}, path, dvdFormat(352, 288));
        runToEnd(*converter);
        ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
        QImage alone, both, later;
        ASSERT_TRUE(ffmpegFrameAt(path, 2.5, &alone));
        ASSERT_TRUE(ffmpegFrameAt(path, 5.0, &both));
        ASSERT_TRUE(ffmpegFrameAt(path, 7.5, &later));
        // The frame with both cues is saved under the build folder for inspection; nothing reads
        // it back.
        QDir().mkpath(QStringLiteral(DW_BINARY_DIR "/screenshots"));
        both.save(
            QStringLiteral(DW_BINARY_DIR "/screenshots/subtitle-overlap-%1.png").arg(file.name));
        const QList<QRect> first = textBands(alone.scaled(352, 288));
        const QList<QRect> two = textBands(both.scaled(352, 288));
        const QList<QRect> second = textBands(later.scaled(352, 288));
        ASSERT_EQ(first.size(), 1);
        ASSERT_EQ(second.size(), 1);
        ASSERT_EQ(two.size(), 2) << "both cues while both are due";
        // The later, wider cue above; the earlier keeps its line at the bottom.
        EXPECT_LT(two[0].bottom(), two[1].top());
        // With both cues shown, the upper band is more than twice as wide as the lower: the seven
        // W's above and the three I's below.
        EXPECT_GT(two[0].width(), two[1].width() * 2);
        // The earlier cue must keep its bottom within 2 rows and its width within 4 pixels of how
        // it was drawn alone.
        EXPECT_LE(std::abs(two[1].bottom() - first[0].bottom()), 2);
        EXPECT_LE(std::abs(two[1].width() - first[0].width()), 4);
        // Alone again, the later cue takes the bottom line.
        EXPECT_LE(std::abs(second[0].bottom() - first[0].bottom()), 2);
        EXPECT_LE(std::abs(second[0].width() - two[0].width()), 4);
    }
}

// Fills the catalogue in its constructor and reads its render bundle from the build's resources
// folder, so the test uses the transitions built beside it.
class ShippedTransitions : public TransitionManager
{
public:
    ShippedTransitions() { init(); }
    QString quartzRenderBundleForResource() const override
    {
        return QStringLiteral(DW_BINARY_DIR "/resources");
    }
};

TEST_F(VCVideoConverterTest, AMenuPageIsDrawnByThePageAndCarriesItsMusic)
{
    // A 2 s page showing one red picture, with 5 s of music: the music is converted first and
    // becomes the page's sound, as production does it.
    static const ShippedTransitions transitions;
    const QImage red(app_testing::colourPicture(QStringLiteral("red")));
    ASSERT_FALSE(red.isNull());
    auto picture = std::make_shared<BackPictureItem>();
    // Both aspect previews are set, as the page may draw the picture at 4:3 or 16:9.
    picture->setPreviewImage4_3(red.scaled(640, 480));
    picture->setPreviewImage16_9(red.scaled(854, 480));
    auto drawer = std::make_shared<BackgroundRenderData>();
    drawer->setTransitionCatalogue(&transitions);
    drawer->setRenderName(QStringLiteral("Dissolve"));
    // Each picture stays 2 s, with 0.5 s transitions; the page itself lasts 2 s.
    drawer->setEveryImageDuration(2.0);
    drawer->setEveryRenderDuration(0.5);
    drawer->setImageItemArray({picture});
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize(QSizeF(640, 480));
    menu->setDuration(2.0);
    menu->setMenu_drawer(drawer);
    menu->setUse_menu_drawer(true);
    const auto music = MediaData::mediaDataWithPath(app_testing::sineMusic(5.0));
    ASSERT_TRUE(music && music->movie() && music->movie()->hasAudio());
    menu->setMusic(music);
    const auto page = DVDMenuVideo::menuVideoWithMenu(menu);

    // The music is converted first into a stream of its own, and setAudioMovie makes that stream
    // the page's sound.
    const QString musicPath = out("menu-music-temp-0.dvd");
    auto musicConverter = converterFor(page->musicVcMovies(), musicPath, dvdFormat(352, 288));
    runToEnd(*musicConverter);
    ASSERT_TRUE(musicConverter->isFinished()) << musicConverter->lastError().toStdString();
    page->setAudioMovie(clipOf(musicPath));

    const QString path = out("menu-temp-0.dvd");
    auto converter = converterFor({page}, path, dvdFormat(352, 288));
    runToEnd(*converter);
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    EXPECT_EQ(converter->lastPictureMode(), VCVideoConverter::PictureMode::Composed);
    // 2 s × 25 = 50 pictures: the page's length, not the music's.
    EXPECT_EQ(countOf(countedStream(path, "v:0"), "nb_read_frames"), 50);
    const QJsonObject audio = countedStream(path, "a:0");
    EXPECT_EQ(audio.value("codec_name").toString(), "ac3");
    // The sound must last the page's 2 s within two AC-3 frames (64 ms), though the music runs 5
    // s.
    EXPECT_NEAR(double(countOf(audio, "nb_read_frames")) * 0.032, 2.0, 0.064);
    QImage frame;
    ASSERT_TRUE(ffmpegFrameAt(path, 1.0, &frame));
    // At 1 s the single red picture must fill the centre: strong red, weak green and blue.
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(centre.red(), 180);
    EXPECT_LT(centre.green(), 60);
    EXPECT_LT(centre.blue(), 60);
}

TEST_F(VCVideoConverterTest, APagesMovingTitlePictureIsTheTitleAsItIsWhenConverted)
{
    // A 2 s page whose one element, over the whole page, shows its title's clip moving.
    const auto red = MediaData::mediaDataWithPath(
        app_testing::ClipFixtures::shared().colour(QStringLiteral("red"), 4));
    const auto blue = MediaData::mediaDataWithPath(
        app_testing::ClipFixtures::shared().colour(QStringLiteral("blue"), 4));
    ASSERT_TRUE(red && red->movie() && blue && blue->movie());
    auto title = std::make_shared<DVDTitleData>();
    title->setMediaArray({red});
    red->setSuperData(title);
    auto slot = app_testing::makeTitleSlot(QRectF(0, 0, 640, 480));
    slot->setJump(title);
    auto menu = std::make_shared<DVDMenu>();
    menu->setMenuSize(QSizeF(640, 480));
    menu->setDuration(2.0);
    menu->setItems({slot});
    const auto page = DVDMenuVideo::menuVideoWithMenu(menu);

    // The canvas drew the page while the title was red; then the title's clip was replaced.
    ASSERT_TRUE(page->frameImageAtTime(kSecond));
    ASSERT_TRUE(title->item_segment_movie());
    blue->setSuperData(title);
    // The title's clip becomes blue after that drawing, so the run must show blue rather than the
    // red segment it built earlier.
    title->setMediaArray({blue});

    const QString path = out("menu-temp-0.dvd");
    auto converter = converterFor({page}, path, dvdFormat(352, 288));
    runToEnd(*converter);
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    EXPECT_EQ(countOf(countedStream(path, "v:0"), "nb_read_frames"), 50);
    // Three times spread across the 2 s page must all show the blue clip in the centre.
    for (const double seconds : {0.2, 0.6, 1.8}) {
        SCOPED_TRACE(seconds);
        QImage frame;
        ASSERT_TRUE(ffmpegFrameAt(path, seconds, &frame));
        const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        EXPECT_LT(centre.red(), 60);
        EXPECT_GT(centre.blue(), 180);
    }
    // The run must leave the page's time at 0, where the editor expects it.
    EXPECT_EQ(page->currentTime(), 0) << "the page is handed back at its start";
}

TEST_F(VCVideoConverterTest, ADvdStreamAlwaysHasPicturesAndSoundForTheAuthoringTool)
{
    struct Row
    {
        const char *name;
        std::function<VCMovieRef()> clip;
        double seconds;
    };
    // One clip has no sound, one has no pictures, and the placeholder has neither; each row must
    // still yield both streams.
    const Row rows[] = {
        {"a clip without sound", [] { return clipOf(MediaFixtures::shared().wide169()); }, 1.0},
        {"a clip without pictures",
         [] { return clipOf(MediaFixtures::shared().audioOnlyWav()); },
         2.0},
        {"the placeholder of an empty title",
         [] {
             auto empty = VCMovie::movieWithEmptyFFMovie();
             // Trimmed to 1 s, so the empty title has a length to fill.
             empty->setTrimStop(kSecond);
             return empty;
         },
         1.0},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const VCMovieRef clip = row.clip();
        ASSERT_TRUE(clip);
        const QString path = out(QStringLiteral("title%1.dvd").arg(index++));
        auto converter = converterFor({clip}, path, dvdFormat(352, 288));
        // Both streams are reported before the run, even where the source lacks one, so the stream
        // handed to authoring has both.
        EXPECT_TRUE(converter->hasAudio());
        EXPECT_TRUE(converter->hasVideo());
        runToEnd(*converter);
        ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
        const QJsonObject video = countedStream(path, "v:0");
        EXPECT_EQ(video.value("codec_name").toString(), "mpeg2video");
        // seconds × 25 pictures: 25 for the 1 s rows, 50 for the 2 s sound-only clip.
        EXPECT_EQ(countOf(video, "nb_read_frames"), int64_t(row.seconds * 25));
        const QJsonObject audio = countedStream(path, "a:0");
        EXPECT_EQ(audio.value("codec_name").toString(), "ac3");
        EXPECT_NEAR(double(countOf(audio, "nb_read_frames")) * 0.032, row.seconds, 0.064);
        // index was already incremented for the title's name, so title0.dvd is authored into
        // disc1; the names only need to differ.
        const QString disc = out(QStringLiteral("disc%1").arg(index));
        ASSERT_TRUE(QDir().mkpath(disc));
        QString log;
        EXPECT_TRUE(authorOneTitle(path, disc, true, &log)) << log.toStdString();
    }
}

TEST_F(VCVideoConverterTest, AnUneditedMp4IsCopiedPacketByPacket)
{
    const QString path = out("copy.mp4");
    auto converter = std::make_shared<VCVideoConverter>();
    converter->setMovies({clipOf(m_clip)});
    converter->setPath(path);
    converter->setMovieOutputFormat(mp4Format());
    converter->updateConverterSpeedFast(true, true);
    converter->updateConverterContent();
    runToEnd(*converter);
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    // With the copy request and an mp4 of the clip's own codecs, packets are copied: h264 with all
    // 75 pictures, and aac sound.
    EXPECT_EQ(converter->lastPictureMode(), VCVideoConverter::PictureMode::CopyPackets);
    const QJsonObject video = countedStream(path, "v:0");
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(countOf(video, "nb_read_frames"), 75);
    EXPECT_EQ(countedStream(path, "a:0").value("codec_name").toString(), "aac");
}

TEST_F(VCVideoConverterTest, AClipInUseElsewhereIsConvertedFromDecodersOfItsOwn)
{
    const auto clip = clipOf(m_clip);
    ASSERT_TRUE(clip);
    const QString alone = out("alone.dvd");
    auto reference = converterFor({clip}, alone, dvdFormat(352, 288));
    runToEnd(*reference);
    ASSERT_TRUE(reference->isFinished()) << reference->lastError().toStdString();

    // Two jobs on the same clip at once, while a preview keeps seeking the clip's movie.
    std::atomic<bool> stop{false};
    // Keeps seeking the clip's shared movie and decoding a picture with no pause, in 0.7 s steps
    // wrapped at 3 s (0, 0.7, 1.4, 2.1, 2.8, 0.5, …), while both jobs run.
    std::thread preview([&] {
        int64_t t = 0;
        while (!stop.load()) {
            clip->movie()->seek(t);
            clip->movie()->decodeImageAtTimeAction(LMFFMovie::kCurrentTime,
                                                   [](const std::shared_ptr<LMMovieImage> &) {});
            t = (t + 700000) % (3 * kSecond);
        }
    });
    const QString first = out("first.dvd");
    const QString second = out("second.dvd");
    auto a = converterFor({clip}, first, dvdFormat(352, 288));
    auto b = converterFor({clip}, second, dvdFormat(352, 288));
    a->startConvert();
    b->startConvert();
    // Each job must end within endsWithin's default deadline, even with the preview running.
    ASSERT_TRUE(endsWithin(*a));
    ASSERT_TRUE(endsWithin(*b));
    stop.store(true);
    preview.join();
    ASSERT_TRUE(a->isFinished()) << a->lastError().toStdString();
    ASSERT_TRUE(b->isFinished()) << b->lastError().toStdString();

    // Every picture as the job alone made it: the worst frame's PSNR against that run.
    for (const QString &path : {first, second}) {
        SCOPED_TRACE(path.toStdString());
        QString log;
        runTool(QStringLiteral("ffmpeg"),
                {"-hide_banner", "-i", path, "-i", alone, "-lavfi", "psnr", "-f", "null", "-"},
                &log);
        // ffmpeg's psnr filter prints a summary whose min is the worst frame's PSNR; identical
        // frames give "inf", which is read as 1000.
        const QRegularExpressionMatch worst
            = QRegularExpression(QStringLiteral("PSNR .* min:([0-9.]+|inf)")).match(log);
        ASSERT_TRUE(worst.hasMatch()) << log.toStdString();
        const double min = worst.captured(1) == u"inf" ? 1000.0 : worst.captured(1).toDouble();
        // Above 45 dB even on the worst frame: the shared clip's seeking must not change what the
        // jobs decode.
        EXPECT_GT(min, 45.0);
    }
}

// A subtitled clip reaches a run as pieces cut from it (its kept segments, its chapters), as the
// disc's titles hand it over; its subtitle was opened from a temporary file that is gone. The
// pieces once lacked the clip's subtitle text, so the run could not open the subtitle in decoders
// of its own and decoded from the clip's movie, which the page's moving picture and the preview
// move: the title showed pictures of other times, held still for seconds.
TEST_F(VCVideoConverterTest, APieceOfASubtitledClipInUseElsewhereIsConvertedFromDecodersOfItsOwn)
{
    QFile srt(MediaFixtures::shared().srtFile());
    ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
    const auto titled = clipOf(m_clip);
    ASSERT_TRUE(titled);
    titled->setSubtitlePath(QStringLiteral("/somewhere/clip.srt"));
    titled->setSubtitleContent(QString::fromUtf8(srt.readAll()));
    titled->openSubtitleContent();
    ASSERT_TRUE(titled->movie()->hasSubtitle());
    // The uncut clip yields one piece, which carries the clip's subtitle text.
    const VCMovieList pieces = titled->validVCMovies();
    ASSERT_EQ(pieces.size(), 1);

    const QString alone = out("subtitled-alone.dvd");
    auto reference = converterFor({titled}, alone, dvdFormat(352, 288));
    runToEnd(*reference);
    ASSERT_TRUE(reference->isFinished()) << reference->lastError().toStdString();

    std::atomic<bool> stop{false};
    std::thread preview([&] {
        int64_t t = 0;
        while (!stop.load()) {
            titled->movie()->seek(t);
            titled->movie()->decodeImageAtTimeAction(LMFFMovie::kCurrentTime,
                                                     [](const std::shared_ptr<LMMovieImage> &) {});
            t = (t + 700000) % (3 * kSecond);
        }
    });
    const QString fromPiece = out("subtitled-piece.dvd");
    // Only the piece is converted, while the preview keeps moving the clip's own movie.
    auto converter = converterFor({pieces.first()}, fromPiece, dvdFormat(352, 288));
    runToEnd(*converter);
    stop.store(true);
    preview.join();
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();

    QString log;
    runTool(QStringLiteral("ffmpeg"),
            {"-hide_banner", "-i", fromPiece, "-i", alone, "-lavfi", "psnr", "-f", "null", "-"},
            &log);
    const QRegularExpressionMatch worst
        = QRegularExpression(QStringLiteral("PSNR .* min:([0-9.]+|inf)")).match(log);
    ASSERT_TRUE(worst.hasMatch()) << log.toStdString();
    const double min = worst.captured(1) == u"inf" ? 1000.0 : worst.captured(1).toDouble();
    EXPECT_GT(min, 45.0);
}

// --- Failures, cancel, pause -----------------------------------------------------------------

TEST_F(VCVideoConverterTest, AFailedOpenEndsFailedWithAReasonAndLeavesNoFile)
{
    QFile existing(out("taken.dvd"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    // The link sends any write at full.dvd to /dev/full, where writes fail.
    ASSERT_TRUE(QFile::link("/dev/full", out("full.dvd")));
    // A plain file named blocker, so the folder blocker/title.dvd needs cannot be created.
    QFile blocker(out("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Differs from the small DVD format only in its video codec id.
    LMFFMovieFileOutputFormat noEncoder = dvdFormat(352, 288);
    noEncoder.video_codec = 0x7fff0000;
    struct Row
    {
        const char *name;
        QString path;
        LMFFMovieFileOutputFormat format;
    };
    const Row rows[] = {
        {"a file already at the path is kept", out("taken.dvd"), dvdFormat(352, 288)},
        {"a link to /dev/full at the path", out("full.dvd"), dvdFormat(352, 288)},
        {"a folder that cannot be made", out("blocker/title.dvd"), dvdFormat(352, 288)},
        {"a video encoder that does not exist", out("nocodec.dvd"), noEncoder},
        {"a format without any stream",
         out("none.dvd"),
         [] {
             LMFFMovieFileOutputFormat f = dvdFormat(352, 288);
             // Both a zero width and a zero sample rate are set, so the format asks for no stream
             // of either kind.
             f.width = 0;
             f.sample_rate = 0;
             return f;
         }()},
    };
    // Holds taken.dvd, full.dvd and blocker. After each failed row the folder must list exactly
    // these again.
    const QStringList before = filesIn(m_dir.path());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto converter = converterFor({clipOf(m_clip)}, row.path, row.format);
        runToEnd(*converter);
        // Finished without its file: the converter has no failed state of its own.
        EXPECT_TRUE(converter->isFailed());
        EXPECT_TRUE(converter->isFinished());
        EXPECT_EQ(converter->statusType(), VCVideoConverter::kFinished);
        EXPECT_FALSE(converter->lastError().isEmpty());
        // A failed run never reports full progress.
        EXPECT_LT(converter->progress(), 1.0);
        EXPECT_EQ(filesIn(m_dir.path()), before);
    }
    // The file that was already at the path keeps its bytes, and the link still points at
    // /dev/full.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep me");
    EXPECT_EQ(QFileInfo(out("full.dvd")).symLinkTarget(), "/dev/full");
}

TEST_F(VCVideoConverterTest, AFullDiskEndsFailedAndLeavesNoPartialFile)
{
    // The file size limit makes the kernel refuse writes past 256 KiB, as a full disk would.
    const auto clip = clipOf(m_clip);
    const QString path = out("full.dvd");
    auto converter = converterFor({clip}, path, dvdFormat());
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // The soft limit drops to 256 KiB, well below what a 3 s title at full size needs, so the
    // run's writes fail partway.
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    runToEnd(*converter);
    // Restored right after the run, before any assertion can return, so later file writes are not
    // limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(converter->statusType(), VCVideoConverter::kFinished);
    EXPECT_TRUE(converter->isFailed());
    EXPECT_FALSE(converter->lastError().isEmpty());
    // The partial title is removed: the folder must be empty.
    EXPECT_TRUE(filesIn(m_dir.path()).isEmpty()) << filesIn(m_dir.path()).join(", ").toStdString();
}

// Qt may call the handler from the converter's own threads, so every access to g_warnings takes
// the lock.
std::mutex g_warningsLock;
QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only warnings are kept; debug and other messages pass by.
    if (type != QtWarningMsg)
        return;
    std::lock_guard guard(g_warningsLock);
    g_warnings.append(message);
}

TEST_F(VCVideoConverterTest, AClipCutShortFailsTheRunNamingTheClipAndWhereReadingStopped)
{
    const QString path = app_testing::ClipFixtures::shared().cutShort();
    ASSERT_FALSE(path.isEmpty());
    struct Row
    {
        const char *name;
        bool edited;
    };
    for (const Row &row : {Row{"passed through", false}, Row{"drawn with its edits", true}}) {
        SCOPED_TRACE(row.name);
        const auto clip = clipOf(path);
        ASSERT_TRUE(clip);
        // The clip claims 5 s although its data stops earlier, and the run only finds out while
        // reading.
        ASSERT_EQ(clip->trimDuration(), 5 * kSecond);
        if (row.edited)
            clip->movie()->setEffectName(QStringLiteral("Color Invert"));
        const QString title = out(QStringLiteral("cut-%1.dvd").arg(int(row.edited)));
        auto converter = converterFor({clip}, title, dvdFormat(352, 288));
        runToEnd(*converter);
        // The converter's way: finished without its file, and why.
        EXPECT_TRUE(converter->isFinished());
        EXPECT_TRUE(converter->isFailed());
        EXPECT_LT(converter->progress(), 1.0);
        EXPECT_FALSE(QFileInfo::exists(title));
        const QString why = converter->lastError();
        // The reason quotes the file name and the time at which reading stopped.
        EXPECT_TRUE(why.contains("\"cut.mp4\"")) << why.toStdString();
        // The data of 60 % of the bytes ends near 3 s (the sound takes most of them).
        EXPECT_TRUE(QRegularExpression("after 00:00:0[1-3]\\.").match(why).hasMatch())
            << why.toStdString();
        EXPECT_TRUE(filesIn(m_dir.path()).isEmpty());
    }
}

TEST_F(VCVideoConverterTest, AFewDamagedPacketsAreCountedAndTheTitleIsMade)
{
    const QString path = app_testing::ClipFixtures::shared().damaged();
    ASSERT_FALSE(path.isEmpty());

    const QString title = out("damaged.dvd");
    auto converter = converterFor({clipOf(path)}, title, dvdFormat(352, 288));
    {
        std::lock_guard guard(g_warningsLock);
        g_warnings.clear();
    }
    // The handler is installed only for the run, and the previous one is put back straight after.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    runToEnd(*converter);
    qInstallMessageHandler(previous);

    ASSERT_TRUE(converter->isFinished());
    EXPECT_FALSE(converter->isFailed()) << converter->lastError().toStdString();
    EXPECT_EQ(converter->progress(), 1.0);
    // The title keeps its full length: 5 s × 25 = 125 pictures, within one.
    EXPECT_NEAR(double(countOf(countedStream(title, "v:0"), "nb_read_frames")), 125.0, 1.0);
    std::lock_guard guard(g_warningsLock);
    const QRegularExpression counted(
        "damaged\\.mp4: ([0-9]+) damaged packets skipped, ([0-9]+) pictures repeated");
    QRegularExpressionMatch match;
    // Stops at the first warning that matches the counted-damage line, whose first number is the
    // skipped packets.
    for (const QString &warning : g_warnings) {
        if ((match = counted.match(warning)).hasMatch())
            break;
    }
    ASSERT_TRUE(match.hasMatch()) << g_warnings.join(u'|').toStdString();
    EXPECT_GT(match.captured(1).toInt(), 0);
    // More than none and fewer than 20 skipped: the skips must be limited to the damaged packets.
    EXPECT_LT(match.captured(1).toInt(), 20) << "only the damaged packets";
}

TEST_F(VCVideoConverterTest, CancelInTheSecondOfThreeSegmentsLeavesNothing)
{
    RecordingDelegate delegate;
    const auto clip = clipOf(m_clip);
    const QString path = out("cancelled.dvd");
    // Pieces of 0–1.5 s, 1.5–3 s and 0–3 s, a 6 s run.
    auto converter = converterFor(
        {pieceOf(clip, 0, 1500000), pieceOf(clip, 1500000, 1500000), pieceOf(clip, 0, 3 * kSecond)},
        path,
        dvdFormat());
    converter->setDelegate(&delegate, &delegate);
    converter->startConvert();
    // Waits, at most 60 s, until the index reaches 2 or the run ends, then cancels; afterwards the
    // index must still be 2.
    EXPECT_TRUE(waitUntil(
        [&] { return converter->currentMovieIndex() >= 2 || converter->isEnded(); }, 60000));
    converter->cancel();
    ASSERT_TRUE(endsWithin(*converter));
    EXPECT_TRUE(converter->isCanceled());
    EXPECT_EQ(converter->currentMovieIndex(), 2);
    EXPECT_LE(converter->progress(), 0.99);
    // A cancelled run removes its partial title, so the folder is empty.
    EXPECT_TRUE(filesIn(m_dir.path()).isEmpty());
    EXPECT_TRUE(spinUntil([&] { return delegate.finished > 0; }));
    // The run has ended, so any second notice is already queued: let it arrive.
    EXPECT_TRUE(spinUntilPostedCallsHaveRun());
    EXPECT_EQ(delegate.finished, 1);
    // Exactly one finish notice arrives, and it carries the cancelled status.
    EXPECT_EQ(delegate.lastStatus, VCVideoConverter::kCancelled);
    // Once ended it stays ended.
    converter->startConvert();
    converter->cancel();
    EXPECT_TRUE(converter->isCanceled());
}

TEST_F(VCVideoConverterTest, CancelBeforeTheStartEndsAtOnce)
{
    RecordingDelegate delegate;
    const QString path = out("never.dvd");
    auto converter = converterFor({clipOf(m_clip)}, path, dvdFormat());
    converter->setDelegate(&delegate, &delegate);
    // Cancelled before starting, so startConvert ends at once: within 1 s, with no file written
    // and one finish notice.
    converter->cancel();
    converter->startConvert();
    ASSERT_TRUE(converter->waitUntilFinished(1000ms));
    EXPECT_TRUE(converter->isCanceled());
    EXPECT_TRUE(filesIn(m_dir.path()).isEmpty());
    EXPECT_TRUE(spinUntil([&] { return delegate.finished == 1; }));
}

TEST_F(VCVideoConverterTest, APausedRunStandsStillAndResumesWhereItStopped)
{
    RecordingDelegate delegate;
    const QString path = out("paused.dvd");
    auto converter = converterFor({clipOf(m_clip)}, path, dvdFormat(352, 288));
    converter->setDelegate(&delegate, &delegate);
    converter->startConvert();
    EXPECT_TRUE(
        waitUntil([&] { return converter->progress() >= 0.1 || converter->isEnded(); }, 60000));
    converter->pause();
    // A paused run still counts as executing but not as running.
    EXPECT_TRUE(converter->isPaused());
    EXPECT_TRUE(converter->isExecuting());
    EXPECT_FALSE(converter->isRunning());
    // The same job unpaused, run beside it, shows how far the paused one would have gone: its
    // first tenth lets the picture in hand when the pause came be written; over the rest of it
    // the paused one stands still.
    auto unpaused = converterFor({clipOf(m_clip)}, out("unpaused.dvd"), dvdFormat(352, 288));
    unpaused->startConvert();
    EXPECT_TRUE(
        waitUntil([&] { return unpaused->progress() >= 0.1 || unpaused->isEnded(); }, 60000));
    // Read once the unpaused twin has reached a tenth, when the picture in hand at the pause has
    // been written.
    const double held = converter->progress();
    ASSERT_TRUE(endsWithin(*unpaused));
    ASSERT_TRUE(unpaused->isFinished()) << unpaused->lastError().toStdString();
    // Over the rest of the twin's run the paused progress must not move at all.
    EXPECT_EQ(converter->progress(), held);
    EXPECT_FALSE(converter->isEnded());
    converter->resume();
    ASSERT_TRUE(endsWithin(*converter));
    ASSERT_TRUE(converter->isFinished()) << converter->lastError().toStdString();
    // After resuming, the title is complete with all 75 pictures, and one pause and one resume are
    // reported.
    EXPECT_EQ(countOf(countedStream(path, "v:0"), "nb_read_frames"), 75);
    EXPECT_TRUE(spinUntil([&] { return delegate.finished == 1; }));
    EXPECT_EQ(delegate.paused, 1);
    EXPECT_EQ(delegate.resumed, 1);
}

} // namespace
