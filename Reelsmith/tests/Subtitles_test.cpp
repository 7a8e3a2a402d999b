/*
 * Checks how subtitle text is found: LMAssFrame takes the dialogue text out of one ASS event line,
 * and LMFFMedia answers which subtitle text is due at a time given in microseconds. The media is
 * fed by an LMSubtitleSource for separate subtitle files and by an LMMediaSource for a Matroska
 * file with its own subtitle track. Each media test opens the media and seeks before it asks for
 * text, and it asks at rising times.
 */
#include "Reelsmith/media/LMAssFrame.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaOwner.h"
#include "Reelsmith/media/LMSubtitleSource.h"
#include "testsupport/MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::MediaFixtures;

TEST(Subtitles, DialogueTextFollowsTheEighthComma)
{
    struct Row
    {
        const char *name;
        QString line;
        QString text;
    };
    // The rows cover four cases. Brace blocks are dropped and \N becomes a newline. Commas after
    // the eighth are kept as text. A line with fewer commas gives what follows its last comma.
    // Nothing after the eighth comma gives an empty string.
    const Row rows[] = {
        {"override blocks removed, hard break kept",
         "1,0,Default,,0,0,0,,{\\i1}Hello{\\i0}, big\\Nworld",
         "Hello, big\nworld"},
        {"a comma inside the text stays", "2,0,Default,,0,0,0,,Hi, there", "Hi, there"},
        {"fewer fields: what follows the last comma", "Default,Hello", "Hello"},
        {"empty text", "3,0,Default,,0,0,0,,", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LMAssFrame frame;
        frame.ass = row.line;
        EXPECT_EQ(frame.dialogString(), row.text);
    }
    // The index counts commas: 2 gives what follows the second comma, and asking for more commas
    // than the string has gives a null QString.
    EXPECT_EQ(LMAssFrame::findAssTextStringIndex("a,b,c", 2), QStringLiteral("c"));
    EXPECT_EQ(LMAssFrame::findAssTextStringIndex("a,b,c", 5), QString());
    // A brace block with content and an empty pair are both removed, leaving only the text between
    // them.
    EXPECT_EQ(LMAssFrame::removeBraceFromTextString("{\\b1}x{}y"), QStringLiteral("xy"));
}

// Every text format reaches the same dialogue text through FFmpeg's decoders.
TEST(Subtitles, SubtitleFilesGiveTheirTextAtTheirTimes)
{
    MediaFixtures &fx = MediaFixtures::shared();
    for (const QString &path : {fx.srtFile(), fx.assFile(), fx.samiFile()}) {
        SCOPED_TRACE(path.toStdString());
        auto source = LMSubtitleSource::mediaWithPath(path);
        auto media = LMFFMedia::mediaWithSource(source);
        media->open();
        ASSERT_TRUE(media->hasSubtitle());
        // A separate subtitle file gives no further medias from its source.
        EXPECT_TRUE(source->createMedias().isEmpty());
        media->seek(0);
        // At 700000 µs (0.7 s) the first cue is due. At 2200000 µs the time falls between cues, so
        // the answer is empty.
        EXPECT_EQ(media->subtitleStringAtTime(700000), QStringLiteral("First"));
        EXPECT_EQ(media->subtitleStringAtTime(1500000), QStringLiteral("Hello, big\nworld"));
        EXPECT_TRUE(media->subtitleStringAtTime(2200000).isEmpty());
        EXPECT_EQ(media->subtitleStringAtTime(2700000), QStringLiteral("Last"));
        // Past the end nothing is shown and nothing spins.
        EXPECT_TRUE(media->subtitleStringAtTime(9000000).isEmpty());

        // The seek itself reads up to its target and so takes the first event.
        media->seek(0);
        QStringList events;
        // readNextSubtitle returns null at the end of the track, which ends the loop. Events that
        // trim to nothing are skipped. "First" is missing from the result because the seek to 0
        // already took it.
        while (std::shared_ptr<LMAssFrame> event = media->readNextSubtitle()) {
            const QString text = event->dialogString().trimmed();
            if (!text.isEmpty())
                events.append(text);
        }
        EXPECT_EQ(events, (QStringList{"Hello, big\nworld", "Last"}));
    }
}

// Cues that overlap are all shown while they are due, the one that started later above; in a
// SubRip file and in an ASS file alike, read forward and after a seek into the overlap.
TEST(Subtitles, OverlappingCuesAreAllShownTheLaterAbove)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString srt = write("overlap.srt",
                              "1\n00:00:01,000 --> 00:00:06,000\nAlpha\n\n"
                              "2\n00:00:04,000 --> 00:00:09,000\nBravo\n\n"
                              "3\n00:00:08,000 --> 00:00:10,000\nCharlie\n\n");
    const QString ass = write(
        "overlap.ass",
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
        "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
        "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,"
        "1,1,0,2,10,10,10,1\n\n"
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
        "Text\n"
        "Dialogue: 0,0:00:01.00,0:00:06.00,Default,,0,0,0,,Alpha\n"
        "Dialogue: 0,0:00:04.00,0:00:09.00,Default,,0,0,0,,{\\b1}Bravo\n"
        "Dialogue: 0,0:00:08.00,0:00:10.00,Default,,0,0,0,,Charlie\n");
    struct Row
    {
        int64_t time;
        QString text;
    };
    // Against the cues Alpha 1–6 s, Bravo 4–9 s and Charlie 8–10 s: at 4000000 µs Bravo has just
    // begun, so both show with Bravo first. At 6000000 µs Alpha's end time no longer counts, so
    // only Bravo is left. The ASS file's {\b1} block is stripped, so both files give the same
    // strings.
    const Row rows[] = {
        {500000, ""},
        {2000000, "Alpha"},
        {4000000, "Bravo\nAlpha"},
        {5900000, "Bravo\nAlpha"},
        {6000000, "Bravo"},
        {8500000, "Charlie\nBravo"},
        {9500000, "Charlie"},
        {10500000, ""},
    };
    for (const QString &path : {srt, ass}) {
        SCOPED_TRACE(path.toStdString());
        auto media = LMFFMedia::mediaWithSource(LMSubtitleSource::mediaWithPath(path));
        media->open();
        ASSERT_TRUE(media->hasSubtitle());
        media->seek(0);
        for (const Row &row : rows) {
            SCOPED_TRACE(row.time);
            EXPECT_EQ(media->subtitleStringAtTime(row.time), row.text);
        }
        // A seek into the overlap finds the cue that began before it too.
        media->seek(5000000);
        // After a seek to 5 s, Alpha is found even though it began at 1 s, before the seek target.
        EXPECT_EQ(media->subtitleStringAtTime(5000000), QStringLiteral("Bravo\nAlpha"));
        EXPECT_EQ(media->subtitleStringAtTime(7000000), QStringLiteral("Bravo"));
    }
}

// In playback, reading the subtitle track reads ahead past the video packets, which wait.
struct Playback : LMFFMediaOwner
{
    // Every flag answers false, so the media is opened for plain playback: video on, no export and
    // no stream copy.
    bool disableVideo() const override { return false; }
    bool exportMovie() const override { return false; }
    bool copy_video_stream() const override { return false; }
    bool copy_audio_stream() const override { return false; }
    bool forward_only_key() const override { return false; }
};

TEST(Subtitles, EmbeddedSubtitleTrackOfAMatroskaFile)
{
    Playback owner;
    auto media = LMFFMedia::mediaWithSource(
        LMMediaSource::mediaWithPath(MediaFixtures::shared().mkvWithChaptersAndSubtitle()));
    // The owner is set before open, so the media is opened as a playing movie rather than alone.
    media->setMovie(&owner);
    media->open();
    ASSERT_TRUE(media->hasSubtitle());
    // The fixture's Matroska file carries exactly one subtitle track.
    EXPECT_EQ(media->subtitleNames().size(), 1);
    media->seek(0);
    EXPECT_EQ(media->subtitleStringAtTime(1500000), QStringLiteral("Hello, big\nworld"));
}
