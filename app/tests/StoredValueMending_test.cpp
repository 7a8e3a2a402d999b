// Damaged values in a project package: NaN, infinity, overflowing and out-of-range numbers written
// through the archiver into a real package over a real 8 s clip, then opened. Each comes back in
// the range the editors allow, with a log line saying what was mended; a clip whose media is gone
// keeps what it stored (only values that are no number are dropped) until its file is back.

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/ClipValueMending.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MovieAttributeKeyTable.h"
#include "app/AppExtention/Document/OfflineClips.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Document/ProjectValueMending.h"
#include "app/AppExtention/EffectTextImage.h"
#include "platform/GeometryText.h"
#include "platform/Object.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/DocumentHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>

// LeakSanitizer reads this hook for its suppression list; leaks whose stack passes through
// libfontconfig.so are not reported, so a leak-checked run of these tests fails only on leaks
// elsewhere.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// One second in the integer time units of trimStart, trimStop, fades, markers and the engine's
// duration(); trim items instead carry seconds as doubles, which is why expected stops below
// divide by kSecond.
constexpr qint64 kSecond = 1000000;

// Held only so that installLibraryEnvironment() runs while this file's globals are initialised,
// before any test opens a clip.
const bool libraryEnvironment = installLibraryEnvironment();

// Collects the log while alive.
class LogCapture
{
public:
    // Clears the shared list and then installs the handler, so a capture sees only messages logged
    // after it was made; messages of every type are kept.
    LogCapture()
    {
        std::lock_guard guard(s_lock);
        s_messages.clear();
        // The lambda captures nothing so that it converts to the plain QtMessageHandler function
        // pointer; that is why the list and its mutex are static, not members.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) {
                // Locked because logging may come from a thread other than the test's own while
                // matching() reads the list.
                std::lock_guard guard(s_lock);
                s_messages.append(message);
            });
    }
    // Puts back whatever handler was there before; the collected list is left until the next
    // capture clears it.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList matching(const QString &text) const
    {
        std::lock_guard guard(s_lock);
        // QStringList::filter keeps every message that contains the text as a case-sensitive
        // substring, so tests match on a fragment and count the hits.
        return s_messages.filter(text);
    }

private:
    QtMessageHandler m_previous;
    static inline std::mutex s_lock;
    static inline QStringList s_messages;
};

// A title that is not a DVDTitleData is appended as a null pointer rather than skipped, so
// positions in the result match those in project.dvd->titles().
QList<DVDTitleDataRef> titlesOf(const ProjectContents &project)
{
    QList<DVDTitleDataRef> titles;
    for (const auto &object : project.dvd->titles())
        titles.append(std::dynamic_pointer_cast<DVDTitleData>(object));
    return titles;
}

MediaDataRef firstClip(const ProjectContents &project)
{
    const auto titles = titlesOf(project);
    // Covers no titles, a first title that failed the cast, and a first title with no clips;
    // callers then stop on their own ASSERT.
    if (titles.isEmpty() || !titles.first() || titles.first()->mediaArray().isEmpty())
        return nullptr;
    return titles.first()->mediaArray().first();
}

// A failed snapshot or write records a non-fatal failure carrying the error text and returns
// false, so each caller wraps the call in ASSERT_TRUE to end the test there.
bool save(ProjectContents &project, const QString &path)
{
    QString error;
    auto snapshot = ProjectPackage::takeSnapshot(project, QString(), &error);
    EXPECT_TRUE(snapshot) << qPrintable(error);
    if (!snapshot)
        return false;
    // Replace lets one package path be written again within a test, as the offline-path test does
    // once per row.
    const bool ok = ProjectPackage::writePackage(
        *snapshot, path, ProjectPackage::WriteMode::Replace, nullptr, &error);
    EXPECT_TRUE(ok) << qPrintable(error);
    return ok;
}

ProjectContents open(const QString &path)
{
    QString error;
    auto read = ProjectPackage::readPackage(path, &error);
    EXPECT_TRUE(read) << qPrintable(error);
    // On a failed read this returns a default ProjectContents, so the test goes on only as far as
    // its checks on the result allow.
    return read ? *read : ProjectContents();
}

// One stored trim: start and duration in seconds, then the two fade lengths, the same order that
// MovieTrimItem::item takes.
struct TrimCase
{
    double start;
    double duration;
    double fadeIn;
    double fadeOut;
};

// The hostile trims, in stored order; on the 8 s clip they become kExpectedTrims.
const TrimCase kStoredTrims[] = {
    {kNaN, 1.0, 0, 0},      // no start: dropped
    {2.0, kInf, 0, 0},      // no length: dropped
    {6.0, 100.0, 0, 0},     // past the end: 6 to 8
    {-3.0, 4.0, 0, 0},      // before the start: 0 to 1
    {0.5, 2.0, 0, 0},       // over the one before: 1 to 2.5
    {3.0, 1.0, kNaN, 10.0}, // fades: 0, and the longest fade offered
    {20.0, 5.0, 0, 0},      // wholly past the end: dropped
};
// Sorted by start, as the trims read back are: {-3, 4} gives 0 to 1; {0.5, 2} starts inside that,
// so it moves to 1 and keeps its stop of 2.5; {3, 1} keeps its place; {6, 100} is cut at the file
// end. The last stop here reads 8 s, but the test compares it against the real length.
const TrimCase kExpectedTrims[] = {
    {0.0, 1.0, 0, 0},
    {1.0, 1.5, 0, 0},
    {3.0, 1.0, 0, 5.0},
    {6.0, 2.0, 0, 0},
};

// Turns a stored trimArray list back into items; entries that do not cast to MovieTrimItem are
// left out, so a count taken from the result counts only real trims.
MovieTrimItemList trimsOf(const QVariant &stored)
{
    MovieTrimItemList trims;
    for (const QVariant &value : stored.toList()) {
        if (auto trim = platform::objectCast<MovieTrimItem>(platform::objectFromVariant(value)))
            trims.append(trim);
    }
    return trims;
}

class StoredValueMendingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The package, the copied clip and every file a test makes live inside this temporary
        // folder, which QTemporaryDir removes when the fixture ends.
        ASSERT_TRUE(work.isValid());
        QDir().mkpath(work.filePath("src"));
        clip = work.filePath("src/eight.mp4");
        // A private copy, so that the offline tests can delete it and put it back without touching
        // the shared fixture.
        ASSERT_TRUE(QFile::copy(ClipFixtures::shared().colour("red", 8), clip));
        package = work.filePath("hostile.dwproj");
    }

    // A project over the 8 s clip whose values are all out of range, written as a package.
    void writeHostilePackage()
    {
        // Each setter below stores a value that is NaN, infinite, or outside what the editors
        // allow; the values are set on the live objects, then written through the normal snapshot
        // path.
        ProjectContents project = makeProject({clip});
        const MediaDataRef media = firstClip(project);
        ASSERT_TRUE(media && media->movie());
        const VCMovieRef movie = media->movie();
        const auto engine = media->ffmovie();
        // With the 8 s clip these become trimStart 0, trimStop the file length, fade in 0 and fade
        // out 5 s once read with the media present.
        movie->setTrimStart(std::numeric_limits<qint64>::min());
        movie->setTrimStop(110 * kSecond);
        movie->setFadeIn(-5 * kSecond);
        movie->setFadeOut(std::numeric_limits<qint64>::max());
        MovieTrimItemList trims;
        for (const TrimCase &trim : kStoredTrims)
            trims.append(MovieTrimItem::item(trim.start, trim.duration, trim.fadeIn, trim.fadeOut));
        movie->setTrimArray(trims);
        engine->setVolume(kNaN);
        engine->setRotate(-90.0f);
        engine->setSaturation(float(kNaN));
        engine->setBrightness(5.0f);
        engine->setContrast(-1.0f);
        engine->setHue(float(kInf));
        engine->setZoomType(77);
        // On a 160 by 120 picture this crop is read back as x 0, width 160, y 100, and a height of
        // 120 minus 100, so 20.
        engine->setCropRectString(QStringLiteral("{{-20, 100}, {500, 500}}"));
        movie->setWatermarkOpacity(float(kNaN));
        auto before = std::make_shared<MarkerItem>();
        before->setMarkOriginTime(-5 * kSecond);
        before->setMarkShowTime(-5 * kSecond);
        auto after = std::make_shared<MarkerItem>();
        after->setMarkOriginTime(std::numeric_limits<qint64>::max());
        after->setMarkShowTime(std::numeric_limits<qint64>::max());
        // One marker before the clip's start and one at the largest time; with the media present
        // they read back as 0 and the file length.
        media->setMarkerArray({before, after});
        project.dvd->setDvdBitrate(-2147483647);
        project.dvd->menus().first()->setDuration(kNaN);
        // These three are project-level values, mended on reading to a bitrate of 1000, a page
        // length of 15 s and a border width of 40.
        project.tempDvdData->setBorderWidth(1e30);
        ASSERT_TRUE(save(project, package));
    }

    QTemporaryDir work;
    QString clip;
    QString package;
};

TEST_F(StoredValueMendingTest, EveryDamagedValueOfAClipWithMediaComesBackInRangeAndIsLogged)
{
    writeHostilePackage();
    // Made only after the package is written, so the only mends it counts are those made while
    // opening.
    LogCapture log;
    const ProjectContents read = open(package);
    ASSERT_TRUE(read.dvd);
    const MediaDataRef media = firstClip(read);
    ASSERT_TRUE(media && media->movie()) << "the clip must open with its media";
    const VCMovieRef movie = media->movie();
    const auto engine = media->ffmovie();
    const qint64 length = engine->duration();
    // The decoded length of the 8 s fixture is not exactly 8 s, so checks below use length and not
    // 8 * kSecond.
    ASSERT_GT(length, 7 * kSecond);
    ASSERT_LT(length, 9 * kSecond);

    // The window: inside the file, start before stop; the fades 0 to 5 s.
    EXPECT_EQ(movie->trimStart(), 0);
    EXPECT_EQ(movie->trimStop(), length);
    EXPECT_EQ(movie->fadeInTime(), 0);
    EXPECT_EQ(movie->fadeOutTime(), 5 * kSecond);

    const MovieTrimItemList trims = movie->trimArray();
    ASSERT_EQ(trims.size(), qsizetype(std::size(kExpectedTrims)));
    for (qsizetype i = 0; i < trims.size(); ++i) {
        const TrimCase &expected = kExpectedTrims[i];
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(trims[i]->start(), expected.start);
        // The last one ends where the file does, which is not a whole number of seconds.
        const double stop
            = i + 1 == trims.size() ? double(length) / kSecond : expected.start + expected.duration;
        EXPECT_NEAR(trims[i]->stop(), stop, 1e-9);
        EXPECT_DOUBLE_EQ(trims[i]->fadeIn(), expected.fadeIn);
        EXPECT_DOUBLE_EQ(trims[i]->fadeOut(), expected.fadeOut);
    }

    EXPECT_DOUBLE_EQ(engine->volume(), 1.0);
    EXPECT_FLOAT_EQ(engine->rotate(), 270.0f);
    EXPECT_FLOAT_EQ(engine->saturation(), 0.5f);
    EXPECT_FLOAT_EQ(engine->brightness(), 1.0f);
    EXPECT_FLOAT_EQ(engine->contrast(), 0.0f);
    EXPECT_FLOAT_EQ(engine->hue(), 0.5f);
    EXPECT_EQ(engine->zoomType(), 2);
    EXPECT_EQ(engine->cropRect(), QRectF(0, 100, 160, 20));
    EXPECT_FLOAT_EQ(movie->watermarkOpacity(), 1.0f);

    const MarkerItemList markers = media->markerArray();
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0]->markOriginTime(), 0);
    EXPECT_EQ(markers[0]->markShowTime(), 0);
    EXPECT_EQ(markers[1]->markOriginTime(), length);
    EXPECT_EQ(markers[1]->markShowTime(), length);

    EXPECT_EQ(read.dvd->dvdBitrate(), 1000);
    EXPECT_DOUBLE_EQ(read.dvd->menus().first()->duration(), 15.0);
    EXPECT_DOUBLE_EQ(read.tempDvdData->borderWidth(), 40.0);

    // What production cuts of the title is no longer than the file: the trims past its end made a
    // 110 s title of an 8 s clip.
    qint64 produced = 0;
    // Sums every piece production cuts; the three trims before the last give 1 + 1.5 + 1 = 3.5 s,
    // hence 7 * kSecond / 2, and the last one adds length minus 6 s.
    for (const auto &chapter : media->chapterMovies()) {
        for (const auto &piece : chapter)
            produced += piece->trimDuration();
    }
    // Seconds to ticks truncate: a tick off at each of the two inexact ends.
    EXPECT_NEAR(double(produced), double(7 * kSecond / 2 + (length - 6 * kSecond)), 2.0);

    // A clip's mend line reads "mended a stored value of the clip <path>: <key>: <old> -> <new>";
    // each line below must appear exactly once.
    const QString clipLine = QStringLiteral("mended a stored value of the clip ") + clip + ": ";
    for (const QString &said : {QStringLiteral("trimStart: -9223372036854775808 -> 0"),
                                QStringLiteral("volume: nan -> 1"),
                                QStringLiteral("rotate: -90 -> 270"),
                                QStringLiteral("trimArray[1].start: nan -> dropped")}) {
        EXPECT_EQ(log.matching(clipLine + said).size(), 1) << qPrintable(said);
    }
    // Project mends name the package path, not a clip path, in the same form.
    EXPECT_EQ(log.matching(QStringLiteral("mended a stored value of the project ") + package
                           + QStringLiteral(": dvdBitrate: -2147483647 -> 1000"))
                  .size(),
              1);
    EXPECT_EQ(log.matching(QStringLiteral("page 1 duration: nan -> 15")).size(), 1);
    // Either printed form of 1e30 is accepted, as long as exactly one such line appears.
    EXPECT_EQ(log.matching(QStringLiteral("borderWidth: 1.0000000000000000e+30 -> 40")).size()
                  + log.matching(QStringLiteral("borderWidth: 1e+30 -> 40")).size(),
              1);
}

TEST_F(StoredValueMendingTest,
       AnOfflineClipKeepsItsStoredValuesButNaNAndInfinityUntilItsMediaIsBack)
{
    // Both copies of the media are removed, the source and the package's resource folder, so
    // nothing is left that the clip could open.
    writeHostilePackage();
    // The media goes: the source and the package's copy.
    ASSERT_TRUE(QFile::remove(clip));
    ASSERT_TRUE(QDir(package + "/resource").removeRecursively());
    ProjectContents offline;
    {
        // Scoped so that the handler is put back before the save and the second open below.
        LogCapture log;
        offline = open(package);
        // A value that is no number is mended and logged even with no media to judge the rest
        // against.
        EXPECT_EQ(log.matching(QStringLiteral("volume: nan -> 1")).size(), 1);
    }
    const MediaDataRef media = firstClip(offline);
    ASSERT_TRUE(media);
    ASSERT_TRUE(media->isOffline());
    // An offline clip has no movie object, so its values are checked in the raw attribute map it
    // keeps.
    const QVariantMap stored = media->movieAttributes();
    // Dropped: what is no number, for the value a new clip has.
    EXPECT_DOUBLE_EQ(stored.value("volume").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(stored.value("saturation").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(stored.value("hue").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(stored.value("watermarkOpacity").toDouble(), 1.0);
    // Kept as stored: everything else, out of range or not.
    EXPECT_EQ(stored.value("trimStart").toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(stored.value("trimStop").toLongLong(), 110 * kSecond);
    EXPECT_EQ(stored.value("fadeIn").toLongLong(), -5 * kSecond);
    EXPECT_FLOAT_EQ(stored.value("brightness").toFloat(), 5.0f);
    EXPECT_FLOAT_EQ(stored.value("rotate").toFloat(), -90.0f);
    EXPECT_EQ(stored.value("zoomType").toInt(), 77);
    const MovieTrimItemList trims = trimsOf(stored.value("trimArray"));
    // Of the seven stored trims only the NaN start and the infinite duration are dropped; the
    // other five stay in stored order, unsorted and uncut, so trims[4] is the one wholly past the
    // end.
    ASSERT_EQ(trims.size(), 5);
    EXPECT_DOUBLE_EQ(trims[0]->start(), 6.0);
    EXPECT_DOUBLE_EQ(trims[0]->duration(), 100.0);
    EXPECT_DOUBLE_EQ(trims[1]->start(), -3.0);
    // The fourth kept trim's NaN fade in became 0, while its 10 s fade out is still more than the
    // 5 s it becomes once the media is back.
    EXPECT_DOUBLE_EQ(trims[3]->fadeIn(), 0.0);
    EXPECT_DOUBLE_EQ(trims[3]->fadeOut(), 10.0);
    EXPECT_DOUBLE_EQ(trims[4]->start(), 20.0);
    ASSERT_EQ(media->markerArray().size(), 2);
    EXPECT_EQ(media->markerArray()[0]->markOriginTime(), -5 * kSecond);

    // Saved while offline, then opened with the file back: now the rest is mended.
    const QString again = work.filePath("again.dwproj");
    // Writes the kept, still out-of-range values into a new package; reopening it with the file
    // restored must give the same result as the first test.
    ASSERT_TRUE(save(offline, again));
    ASSERT_TRUE(QFile::copy(ClipFixtures::shared().colour("red", 8), clip));
    const ProjectContents found = open(again);
    const MediaDataRef back = firstClip(found);
    ASSERT_TRUE(back && back->movie());
    EXPECT_EQ(back->movie()->trimStart(), 0);
    EXPECT_EQ(back->movie()->trimArray().size(), qsizetype(std::size(kExpectedTrims)));
    EXPECT_DOUBLE_EQ(back->ffmovie()->volume(), 1.0);
    EXPECT_FLOAT_EQ(back->ffmovie()->brightness(), 1.0f);
    EXPECT_EQ(back->ffmovie()->zoomType(), 2);
    EXPECT_EQ(back->markerArray()[0]->markOriginTime(), 0);
}

TEST_F(StoredValueMendingTest, AThousandDamagedMarkersLogFortyLinesAndHowManyMore)
{
    ProjectContents project = makeProject({clip});
    const MediaDataRef media = firstClip(project);
    ASSERT_TRUE(media && media->movie());
    MarkerItemList markers;
    // Every marker is damaged, with origins from -1 to -1000 ticks, to overflow the per-clip log.
    for (int i = 0; i < 1000; ++i) {
        auto marker = std::make_shared<MarkerItem>();
        marker->setMarkOriginTime(-1 - i);
        marker->setMarkShowTime(2 * kSecond);
        markers.append(marker);
    }
    media->setMarkerArray(markers);
    ASSERT_TRUE(save(project, package));
    LogCapture log;
    const ProjectContents read = open(package);
    ASSERT_TRUE(firstClip(read));
    for (const auto &marker : firstClip(read)->markerArray())
        ASSERT_EQ(marker->markOriginTime(), 0);
    // 41 is 40 lines for single mends plus one summary line with the same prefix; its ": and 960
    // more" counts the remaining 1000 minus 40.
    EXPECT_EQ(log.matching(QStringLiteral("mended a stored value of the clip")).size(), 41);
    EXPECT_EQ(log.matching(QStringLiteral(": and 960 more")).size(), 1);
}

TEST_F(StoredValueMendingTest, AProjectAsTheEditorsLeaveItOpensWithNothingMended)
{
    // Regression guard for the mending itself: values the editors make, among them a segment
    // ended at the clip's end through seconds that do not add up exactly, stay as they are.
    ProjectContents project = makeProject({clip, clip});
    const MediaDataRef media = firstClip(project);
    ASSERT_TRUE(media && media->movie());
    // The file length in seconds, which is not a whole number, so 2.1 + (end - 2.1) need not add
    // back to end exactly.
    const double end = double(media->ffmovie()->duration()) / kSecond;
    // As the music dialog leaves a clip: a window inside the file and fades longer than it, which
    // the engine shares out between them.
    const MediaDataRef music = titlesOf(project)[1]->mediaArray().first();
    // A 1.5 s window from 1 s to 2.5 s with 3 s and 5 s fades; these must survive reading as
    // stored, not be cut to the window.
    music->movie()->setTrimStart(kSecond);
    music->movie()->setTrimStop(5 * kSecond / 2);
    music->movie()->setFadeInTime(3 * kSecond);
    music->movie()->setFadeOutTime(5 * kSecond);
    media->movie()->setTrimArray(
        {MovieTrimItem::item(0.1, 2.0), MovieTrimItem::item(2.1, end - 2.1, 0.5, 0.5)});
    // A volume above 1 and a quarter turn are both values the editors allow, so neither is mended.
    media->ffmovie()->setVolume(2.5);
    media->ffmovie()->setRotate(90.0f);
    ASSERT_TRUE(save(project, package));
    LogCapture log;
    const ProjectContents read = open(package);
    ASSERT_TRUE(firstClip(read) && firstClip(read)->movie());
    // Any mend line at all fails the test, and the failure message lists the lines that were
    // found.
    EXPECT_TRUE(log.matching(QStringLiteral("mended")).isEmpty())
        << qPrintable(log.matching(QStringLiteral("mended")).join('\n'));
    EXPECT_EQ(firstClip(read)->movie()->trimArray().size(), 2);
    EXPECT_DOUBLE_EQ(firstClip(read)->ffmovie()->volume(), 2.5);
    const VCMovieRef window = titlesOf(read)[1]->mediaArray().first()->movie();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->trimStart(), kSecond);
    EXPECT_EQ(window->trimStop(), 5 * kSecond / 2);
    EXPECT_EQ(window->fadeInTime(), 3 * kSecond);
    EXPECT_EQ(window->fadeOutTime(), 5 * kSecond);
}

// The rules over a record alone, for what a package test would need thousands of objects for.
ClipValueMending::MediaFacts eightSeconds()
{
    // The facts of the package tests' clip: 8 s long with a 160 by 120 picture, the size against
    // which the crop cases below are held.
    return {true, 8 * kSecond, QSizeF(160, 120)};
}

QVariantMap withTrims(const MovieTrimItemList &trims)
{
    QVariantList list;
    for (const auto &trim : trims)
        list.append(QVariant::fromValue(ObjectRef(trim)));
    // A window over the whole file plus the trims, stored as ObjectRef variants, in the same shape
    // that trimsOf reads back.
    return {{QStringLiteral("trimStart"), qint64(0)},
            {QStringLiteral("trimStop"), 8 * kSecond},
            {QStringLiteral("trimArray"), list}};
}

TEST(ClipValueMendingRules, AtMost9999TrimsAreKeptInOrderOfStart)
{
    MovieTrimItemList trims;
    // 12000 short segments, stored back to front.
    for (int i = 11999; i >= 0; --i)
        trims.append(MovieTrimItem::item(i * 0.0005, 0.0004));
    QVariantMap attributes = withTrims(trims);
    const auto mends = ClipValueMending::mendAttributes(attributes, eightSeconds());
    const MovieTrimItemList kept = trimsOf(attributes.value("trimArray"));
    ASSERT_EQ(kept.size(), ClipValueMending::kMaximumTrimCount);
    for (qsizetype i = 1; i < kept.size(); ++i)
        ASSERT_GE(kept[i]->start(), kept[i - 1]->stop()) << i;
    // The earliest starts are the ones kept, even though they were stored last.
    EXPECT_DOUBLE_EQ(kept.first()->start(), 0.0);
    bool capped = false;
    for (const auto &mend : mends)
        capped = capped || mend.description() == "trimArray: 12000 trims -> 9999 trims";
    EXPECT_TRUE(capped);
}

TEST(ClipValueMendingRules, RotationsBecomeQuarterTurnsAndZoomTypesKnownOnes)
{
    struct Case
    {
        QVariant stored;
        double rotate;
    };
    // Rotations are rounded to the nearest quarter turn and brought into 0 to 360: 89.95 gives 90,
    // -90 gives 270, 450 gives 90; NaN, infinities and text become 0.
    const Case cases[] = {
        {0.0, 0.0},
        {90.0, 90.0},
        {89.95, 90.0},
        {-90.0, 270.0},
        {450.0, 90.0},
        {1e30, std::fmod(std::round(1e30 / 90.0), 4.0) * 90.0},
        {kNaN, 0.0},
        {-kInf, 0.0},
        {QStringLiteral("ninety"), 0.0},
    };
    for (const Case &c : cases) {
        QVariantMap attributes{{QStringLiteral("rotate"), c.stored}};
        ClipValueMending::mendAttributes(attributes, eightSeconds());
        EXPECT_DOUBLE_EQ(attributes.value("rotate").toDouble(), c.rotate)
            << c.stored.toString().toStdString();
    }
    // Out-of-range, fractional, and NaN zoom types all become 2.
    for (const QVariant &zoom : {QVariant(0), QVariant(7), QVariant(2.5), QVariant(kNaN)}) {
        QVariantMap attributes{{QStringLiteral("zoomType"), zoom}};
        ClipValueMending::mendAttributes(attributes, eightSeconds());
        EXPECT_EQ(attributes.value("zoomType").toInt(), 2) << zoom.toString().toStdString();
    }
    // A zoom type of 6 is accepted as it stands, and no mend for zoomType is reported.
    QVariantMap six{{QStringLiteral("zoomType"), 6}};
    for (const auto &mend : ClipValueMending::mendAttributes(six, eightSeconds()))
        EXPECT_NE(mend.key, "zoomType");
    EXPECT_EQ(six.value("zoomType").toInt(), 6);
}

TEST(ClipValueMendingRules, ACropIsHeldInsideThePictureAndAnEmptyOneIsTheWholeFrame)
{
    struct Case
    {
        const char *stored;
        QRectF crop;
    };
    // Against the 160 by 120 picture: a crop inside stays; one crossing an edge is cut at that
    // edge; one starting past the right edge, one with no area, or one with a negative width
    // becomes the whole frame.
    const Case cases[] = {
        {"{{10, 10}, {100, 80}}", QRectF(10, 10, 100, 80)},
        {"{{-20, 100}, {500, 500}}", QRectF(0, 100, 160, 20)},
        {"{{200, 0}, {50, 50}}", QRectF(0, 0, 160, 120)},
        {"{{0, 0}, {0, 0}}", QRectF(0, 0, 160, 120)},
        {"{{0, 0}, {-5, 30}}", QRectF(0, 0, 160, 120)},
    };
    for (const Case &c : cases) {
        QVariantMap attributes{{QStringLiteral("cropRectString"), QString::fromLatin1(c.stored)}};
        ClipValueMending::mendAttributes(attributes, eightSeconds());
        EXPECT_EQ(platform::rectFromString(attributes.value("cropRectString").toString()), c.crop)
            << c.stored;
    }
    // A width past any picture, and one too large to read at all.
    QVariantMap huge{{QStringLiteral("cropRectString"), QStringLiteral("{{0, 0}, {1e300, 10}}")}};
    // A finite 1e300 width is cut to the picture's 160.
    ClipValueMending::mendAttributes(huge, eightSeconds());
    EXPECT_EQ(platform::rectFromString(huge.value("cropRectString").toString()),
              QRectF(0, 0, 160, 10));
    QVariantMap unreadable{
        {QStringLiteral("cropRectString"), QStringLiteral("{{0, 0}, {1e999, 10}}")}};
    // A width that cannot be read as a number at all gives the whole frame.
    ClipValueMending::mendAttributes(unreadable, eightSeconds());
    EXPECT_EQ(platform::rectFromString(unreadable.value("cropRectString").toString()),
              QRectF(0, 0, 160, 120));
}

TEST(ClipValueMendingRules, AWindowOnAFileWithoutALengthStartsAtZeroAndKeepsItsOrder)
{
    // Regression: a start of -2^63 on such a file made the window's length overflow when the
    // fades were held to it.
    const ClipValueMending::MediaFacts noLength{true, 0, QSizeF()};
    QVariantMap attributes{{QStringLiteral("trimStart"), std::numeric_limits<qint64>::min()},
                           {QStringLiteral("trimStop"), qint64(0)},
                           {QStringLiteral("fadeIn"), 5 * kSecond},
                           {QStringLiteral("fadeOut"), kInf}};
    ClipValueMending::mendAttributes(attributes, noLength);
    EXPECT_EQ(attributes.value("trimStart").toLongLong(), 0);
    EXPECT_EQ(attributes.value("trimStop").toLongLong(), 0);
    // With no length the fade in is not cut to the zero-length window; only the infinite fade out,
    // which is no number, becomes 0.
    EXPECT_EQ(attributes.value("fadeIn").toLongLong(), 5 * kSecond);
    EXPECT_EQ(attributes.value("fadeOut").toLongLong(), 0);
}

TEST(ClipValueMendingRules, TheWatermarkBoxStaysInsideThePicture)
{
    struct Case
    {
        const char *stored;
        QRectF box;
    };
    // Watermark boxes are fractions of the picture, 0 to 1 on each side: x -1 moves to 0 with its
    // width kept, and a height of 0.9 from y 0.5 is cut to 0.5; a box past both edges becomes a
    // point at (1, 1).
    const Case cases[] = {
        {"{{0.1, 0.2}, {0.3, 0.3}}", QRectF(0.1, 0.2, 0.3, 0.3)},
        {"{{-1, 0.5}, {0.3, 0.9}}", QRectF(0, 0.5, 0.3, 0.5)},
        {"{{2, 2}, {1e300, 1e300}}", QRectF(1, 1, 0, 0)},
    };
    for (const Case &c : cases) {
        QVariantMap attributes{
            {QStringLiteral("watermarkRectString"), QString::fromLatin1(c.stored)}};
        ClipValueMending::mendAttributes(attributes, eightSeconds());
        EXPECT_EQ(platform::rectFromString(attributes.value("watermarkRectString").toString()),
                  c.box)
            << c.stored;
    }
}

TEST(ProjectValueMendingRules, PageLengthsSlideshowDurationsAndTheBitRateComeIntoRange)
{
    struct PageCase
    {
        double stored;
        double now;
    };
    // Below a second is left for production's own rule (15 s); a length no dialog gives is not.
    const PageCase pages[]
        = {{kNaN, 15.0}, {-kInf, 15.0}, {-1.0, 15.0}, {0.0, 0.0}, {30.0, 30.0}, {1e9, 60.0}};
    struct ShowCase
    {
        double image;
        double render;
        double imageNow;
        double renderNow;
    };
    // Per picture and per transition: 0.2 rises to 1, -3 to 0, 100 falls to 8, 9 to 4; NaN and
    // infinity give 4 and 1.
    const ShowCase shows[] = {
        {4.0, 1.0, 4.0, 1.0},
        {0.0, 0.0, 0.0, 0.0}, // an archive without them: the first picture stands
        {0.2, -3.0, 1.0, 0.0},
        {100.0, 9.0, 8.0, 4.0},
        {kNaN, kInf, 4.0, 1.0},
    };
    struct RateCase
    {
        qint64 stored;
        qint64 now;
    };
    const RateCase rates[]
        = {{4000, 4000}, {0, 1000}, {-2147483647, 1000}, {9000, 7000}, {1000, 1000}, {7000, 7000}};

    for (const PageCase &page : pages) {
        ProjectContents project = ProjectPackage::newProject();
        project.dvd->menus().first()->setDuration(page.stored);
        ProjectValueMending::mendProject(project);
        EXPECT_DOUBLE_EQ(project.dvd->menus().first()->duration(), page.now) << page.stored;
    }
    for (const ShowCase &show : shows) {
        ProjectContents project = ProjectPackage::newProject();
        auto drawer = std::make_shared<BackgroundRenderData>();
        drawer->setEveryImageDuration(show.image);
        drawer->setEveryRenderDuration(show.render);
        // The drawer stays shared with the page, so the checks read the same object that
        // mendProject changed.
        project.dvd->menus().first()->setMenu_drawer(drawer);
        ProjectValueMending::mendProject(project);
        EXPECT_DOUBLE_EQ(drawer->everyImageDuration(), show.imageNow) << show.image;
        EXPECT_DOUBLE_EQ(drawer->everyRenderDuration(), show.renderNow) << show.render;
    }
    for (const RateCase &rate : rates) {
        ProjectContents project = ProjectPackage::newProject();
        project.dvd->setDvdBitrate(rate.stored);
        ProjectValueMending::mendProject(project);
        EXPECT_EQ(project.dvd->dvdBitrate(), rate.now) << rate.stored;
    }
}

TEST(ProjectValueMendingRules, APageWhoseMusicIsOfflineKeepsItsLongLength)
{
    // Its music's length is unknown until the file is back, and may well be over a minute.
    ProjectContents project = ProjectPackage::newProject();
    const auto page = project.dvd->menus().first();
    // A MediaData with nothing behind it counts as music whose length is unknown.
    page->setMusic(std::make_shared<MediaData>());
    page->setDuration(600.0);
    // An empty mend list and the 600 s length kept, though 600 is above the 60 s cap that a page
    // with no music gets.
    EXPECT_TRUE(ProjectValueMending::mendProject(project).isEmpty());
    EXPECT_DOUBLE_EQ(page->duration(), 600.0);
}

TEST(ProjectValueMendingRules, TextsAreCutAtACharacterBoundary)
{
    const QString twoByte = QStringLiteral("\u00e9");
    const QString threeByte = QStringLiteral("\u20ac");
    const QString fourByte = QString::fromUcs4(U"\U0001F600");
    struct Row
    {
        const char *name;
        QString text;
        qsizetype maxBytes;
        QString expected;
    };
    // Bounds are in UTF-8 bytes. For example, "ab" plus é is 4 bytes, so at 3 only "ab" fits; a,
    // then a 4-byte emoji, then b needs 5 bytes to keep the emoji, so at 4 only "a" is left.
    const Row rows[] = {
        {"a text within the bound stays whole", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"plain letters are cut at the bound", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {"a two-byte letter that would cross the bound goes",
         QStringLiteral("ab") + twoByte,
         3,
         QStringLiteral("ab")},
        {"a two-byte letter that ends at the bound stays",
         QStringLiteral("a") + twoByte + "b",
         3,
         QStringLiteral("a") + twoByte},
        {"a three-byte sign is never split", threeByte + threeByte, 5, threeByte},
        {"a surrogate pair is never split",
         QStringLiteral("a") + fourByte + "b",
         4,
         QStringLiteral("a")},
        {"a surrogate pair that fits stays whole",
         QStringLiteral("a") + fourByte + "b",
         5,
         QStringLiteral("a") + fourByte},
        {"a lone surrogate counts as the three bytes it is written as",
         QString(QChar(0xd800)) + "ab",
         4,
         QString(QChar(0xd800)) + "a"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString cut = ProjectValueMending::cutText(row.text, row.maxBytes);
        EXPECT_EQ(cut, row.expected);
        // Whatever the row, the cut text re-encoded must fit the bound.
        EXPECT_LE(cut.toUtf8().size(), row.maxBytes);
    }
}

TEST_F(StoredValueMendingTest, TenMegabyteNamesAndTextsAreCutAndLoggedWhenThePackageIsRead)
{
    constexpr qsizetype kTenMegabytes = 10 * 1024 * 1024;
    ProjectContents project = makeProject({clip});
    // Two-byte letters, so that a cut inside a character would show.
    const QString huge = QString(kTenMegabytes / 2, QChar(0x00e9));
    titlesOf(project).first()->setName(huge);
    const DVDMenuRef page = project.dvd->menus().first();
    page->setName(huge);
    auto item = std::make_shared<DVDMenuItem>();
    item->setFrame(QRectF(40, 260, 160, 30));
    auto text = std::make_shared<EffectTextImage>();
    text->setTextString(QStringLiteral("x") + huge);
    item->setTextSource(text);
    text->setMenuItem(item);
    item->setIs_text_item(true);
    // A text item is appended so that an EffectTextImage is stored with the page and cut on
    // reading like the names.
    page->setItems(page->items() + DVDMenuItemList{item});
    ASSERT_TRUE(save(project, package));

    LogCapture log;
    const ProjectContents read = open(package);
    ASSERT_TRUE(read.dvd);
    const QString name = titlesOf(read).first()->name();
    // Whole two-byte letters up to the bound, so the name is cut to exactly kMaxStoredTextBytes
    // bytes; that also shows the bound is even.
    EXPECT_EQ(name, huge.left(ProjectValueMending::kMaxStoredTextBytes / 2));
    const DVDMenuRef readPage = read.dvd->menus().first();
    EXPECT_EQ(readPage->name(), name);
    EffectTextImage *readText = nullptr;
    for (const auto &candidate : readPage->items())
        if (auto effect = platform::objectCast<EffectTextImage>(candidate->textSource()))
            readText = effect.get();
    ASSERT_TRUE(readText);
    // One byte of "x", then as many whole two-byte letters as fit.
    EXPECT_EQ(readText->textString().toUtf8().size(), ProjectValueMending::kMaxStoredTextBytes - 1);
    EXPECT_TRUE(readText->textString().startsWith(QStringLiteral("x") + QChar(0x00e9)));
    const QString logged = QStringLiteral("%1 bytes -> %2 bytes");
    EXPECT_EQ(
        log.matching(QStringLiteral("title 1 name: ")
                     + logged.arg(kTenMegabytes).arg(ProjectValueMending::kMaxStoredTextBytes))
            .size(),
        1);
    EXPECT_EQ(
        log.matching(QStringLiteral("page 1 name: ")
                     + logged.arg(kTenMegabytes).arg(ProjectValueMending::kMaxStoredTextBytes))
            .size(),
        1);
    EXPECT_EQ(
        log.matching(
               QStringLiteral("text: ")
               + logged.arg(kTenMegabytes + 1).arg(ProjectValueMending::kMaxStoredTextBytes - 1))
            .size(),
        1);
    // No log line carries the text itself.
    for (const QString &line : log.matching(QStringLiteral("mended")))
        EXPECT_LT(line.size(), 1000);
}

// A clip whose stored path names what is no media file, or no file read against anything but the
// root: offline, and the log says why.
TEST_F(StoredValueMendingTest, AClipWhosePathNamesNoMediaFileIsOfflineAndTheLogSaysWhy)
{
    // The clip's file is found from the working folder through "../../eight.mp4" and must not be.
    ASSERT_TRUE(QDir().mkpath(work.filePath("start/here")));
    ASSERT_TRUE(QFile::copy(clip, work.filePath("eight.mp4")));
    // Each file made here exists but is not one the reader may use as media: a FIFO, two links
    // naming each other, and a link to a /proc file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.filePath("fifo.mp4")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(work.filePath("loop-b.mp4"), work.filePath("loop-a.mp4")));
    ASSERT_TRUE(QFile::link(work.filePath("loop-a.mp4"), work.filePath("loop-b.mp4")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), work.filePath("proc.mp4")));
    // The file name alone is PATH_MAX characters, so the full path is longer than PATH_MAX.
    const QString tooLong = work.filePath(QString(PATH_MAX, QLatin1Char('x')) + ".mp4");
    struct Row
    {
        const char *name;
        QString path;
        QString logged;
    };
    const Row rows[] = {
        {"a relative path", QStringLiteral("../../eight.mp4"), "is relative"},
        {"a FIFO", work.filePath("fifo.mp4"), "names a FIFO"},
        {"a loop of links", work.filePath("loop-a.mp4"), "is a loop of links"},
        {"a character device", QStringLiteral("/dev/null"), "names a character device"},
        {"a link into /proc", work.filePath("proc.mp4"), "leads into /proc"},
        {"a path longer than PATH_MAX", tooLong, "is longer than PATH_MAX"},
    };
    const QString before = QDir::currentPath();
    // From start/here, "../../eight.mp4" does name the real copy, as the next line checks, so the
    // relative-path row proves such a path is refused, not merely missing.
    ASSERT_TRUE(QDir::setCurrent(work.filePath("start/here")));
    ASSERT_TRUE(QFileInfo(QStringLiteral("../../eight.mp4")).isFile());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProjectContents project = makeProject({clip});
        firstClip(project)->setPath(row.path);
        QString error;
        auto snapshot = ProjectPackage::takeSnapshot(project, QString(), &error);
        ASSERT_TRUE(snapshot) << qPrintable(error);
        // No copy in the package: only the stored path could lead to media.
        snapshot->media.clear();
        ASSERT_TRUE(ProjectPackage::writePackage(
            *snapshot, package, ProjectPackage::WriteMode::Replace, nullptr, &error))
            << qPrintable(error);

        LogCapture log;
        const ProjectContents read = open(package);
        const MediaDataRef media = firstClip(read);
        ASSERT_TRUE(media);
        EXPECT_TRUE(media->isOffline());
        // The path that was refused is kept as written, not resolved or cleared.
        EXPECT_EQ(media->path(), row.path) << "the stored path is kept as it was";
        EXPECT_EQ(OfflineClips::offlineClipNames(read).size(), 1);
        EXPECT_EQ(log.matching(QStringLiteral("the clip is offline: its stored path ") + row.logged)
                      .size(),
                  1)
            << qPrintable(log.matching(QStringLiteral("offline")).join('\n'));
    }
    // Restores the working folder that the relative-path row needed.
    ASSERT_TRUE(QDir::setCurrent(before));
}

} // namespace
