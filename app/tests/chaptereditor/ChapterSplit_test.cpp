// The split of a clip into titles at its chapter markers, without a window: the pieces of the kept
// segments between the markers, and the clip and its copies rewritten to one piece each, every
// copy made before anything changes.

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/chaptereditor/Controller/ChapterSplit.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// LeakSanitizer calls this hook, when it is defined, to read its suppressions; each line is one
// pattern, and this one hides leaks whose stack passes through libfontconfig.so.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;
// Marker and trim times are microseconds, and trim items take seconds as doubles, so this converts
// between the two.
constexpr qint64 s = 1000000;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    // application() runs once before any test, so the clip tests below have it ready.
    void SetUp() override { application(); }
};
// Registering through a static initialiser runs before main; gtest owns the environment, and the
// pointer is kept only to hold the call.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

using Bounds = QList<std::pair<double, double>>;

// Every segment gets fades of 0.5, so a rewritten segment, whose fades are cleared to 0, can be
// told apart from one left alone.
MovieTrimItemList trims(const Bounds &bounds)
{
    MovieTrimItemList list;
    for (const auto &[start, stop] : bounds)
        list.append(MovieTrimItem::item(start, stop - start, 0.5, 0.5));
    return list;
}

Bounds boundsOf(const MovieTrimItemList &items)
{
    Bounds bounds;
    for (const auto &item : items)
        bounds.append({item->start(), item->stop()});
    return bounds;
}

MarkerItemList markersAt(const QList<double> &origins)
{
    MarkerItemList list;
    for (const double origin : origins) {
        auto marker = std::make_shared<MarkerItem>();
        // Seconds become microseconds here, so 10.005 becomes 10005000.
        marker->setMarkOriginTime(qint64(origin * double(s)));
        list.append(marker);
    }
    return list;
}

// Pieces over segment movies without an engine movie: only their bounds count.
VCMovieList segmentMovies(const Bounds &bounds)
{
    VCMovieList list;
    // Only the trim start and stop are set, in microseconds; the pieces read nothing else.
    for (const auto &[start, stop] : bounds) {
        auto piece = std::make_shared<VCMovie>();
        piece->setTrimStart(qint64(start * double(s)));
        piece->setTrimStop(qint64(stop * double(s)));
        list.append(piece);
    }
    return list;
}

void expectBounds(const Bounds &actual, const Bounds &expected)
{
    // A sizes mismatch stops the check; each edge may be off by 1e-6 s, one microsecond, to absorb
    // the double conversion.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-6) << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-6) << i;
    }
}

TEST(ChapterSplit, PiecesBetweenTheMarkers)
{
    struct Row
    {
        const char *name;
        Bounds segments;
        QList<double> markers;
        QList<Bounds> pieces;
    };
    // Pieces follow kept time across gaps: with [0,100] + [200,300] and a marker at 250, the first
    // piece takes all of [0,100] plus [200,250]. A marker in the gap cuts at the gap, and with no
    // markers no piece is made at all.
    const Row rows[] = {
        {"kept [0,100] and [200,300], a marker at 250",
         {{0, 100}, {200, 300}},
         {250},
         {{{0, 100}, {200, 250}}, {{250, 300}}}},
        {"markers 5 ms apart give one cut", {{0, 30}}, {10, 10.005}, {{{0, 10}}, {{10.005, 30}}}},
        {"a marker before the first kept segment gives no first piece",
         {{10, 30}},
         {5, 20},
         {{{10, 20}}, {{20, 30}}}},
        {"three markers in one segment give four pieces in source order",
         {{0, 30}},
         {5, 10, 15},
         {{{0, 5}}, {{5, 10}}, {{10, 15}}, {{15, 30}}}},
        {"a marker in a cut-away stretch cuts there",
         {{0, 10}, {20, 30}},
         {15},
         {{{0, 10}}, {{20, 30}}}},
        {"end points only: no markers, no pieces", {{0, 30}}, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The source file ends where the last kept segment does.
        const qint64 source = qint64(row.segments.last().second * double(s));
        const QList<MovieTrimItemList> made
            = ChapterSplit::pieces(markersAt(row.markers), segmentMovies(row.segments), source);
        ASSERT_EQ(made.size(), row.pieces.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            expectBounds(boundsOf(made[i]), row.pieces[i]);
            // Pieces never carry fades, even though segmentMovies sets none and the clip's trims
            // use 0.5.
            for (const auto &item : made[i]) {
                EXPECT_EQ(item->fadeIn(), 0.0);
                EXPECT_EQ(item->fadeOut(), 0.0);
            }
        }
    }
    // Overlaps of 0.01 s or less are no piece.
    EXPECT_TRUE(
        ChapterSplit::getTrimedArray(segmentMovies({{0, 10}}), 5 * s, 5 * s + 10000).isEmpty());
    EXPECT_EQ(ChapterSplit::getTrimedArray(segmentMovies({{0, 10}}), 5 * s, 5 * s + 10001).size(),
              1);
}

class ChapterSplitClip : public ::testing::Test
{
protected:
    MediaDataRef clipOver(const QString &path, const Bounds &kept, const QList<double> &markers)
    {
        auto clip = MediaData::mediaDataWithPath(path);
        EXPECT_TRUE(clip && clip->movie()) << path.toStdString();
        // On failure this returns null after recording why, so the ASSERT_TRUE(clip) in each test
        // ends it there.
        if (!clip || !clip->movie())
            return nullptr;
        clip->movie()->setTrimArray(trims(kept));
        clip->setMarkerArray(markersAt(markers));
        return clip;
    }
    QString thirtySeconds() { return ClipFixtures::shared().silentColour("green", 30); }
    // The split as the chapter editor makes it: prepared, then the rewrite.
    static ChapterSplit::Result split(const MediaDataRef &clip)
    {
        // prepareSplit decides and makes the copies without touching the clip; splitClip then
        // applies that result, so it must get the result of prepareSplit for the same clip.
        const ChapterSplit::Result result = ChapterSplit::prepareSplit(clip);
        ChapterSplit::splitClip(clip, result);
        return result;
    }
};

TEST_F(ChapterSplitClip, TheClipKeepsTheFirstPieceAndCopiesTakeTheRest)
{
    // Kept as [0,10] + [20,30], a marker at origin 25 s.
    const auto clip = clipOver(thirtySeconds(), {{0, 10}, {20, 30}}, {25});
    ASSERT_TRUE(clip);
    const ChapterSplit::Result result = split(clip);
    ASSERT_EQ(result.outcome, ChapterSplit::Result::Outcome::Split);
    // The clip keeps the first piece, [0,10] + [20,25], and its markers are cleared; the copy
    // takes [25,30] over the same file.
    expectBounds(boundsOf(clip->movie()->trimArray()), {{0, 10}, {20, 25}});
    EXPECT_TRUE(clip->markerArray().isEmpty());
    ASSERT_EQ(result.newClips.size(), 1);
    const auto copy = result.newClips.first();
    ASSERT_TRUE(copy->movie());
    expectBounds(boundsOf(copy->movie()->trimArray()), {{25, 30}});
    EXPECT_TRUE(copy->markerArray().isEmpty());
    EXPECT_EQ(copy->path(), clip->path());
    EXPECT_FALSE(copy->superData()) << "the main window gives it its title";
    for (const auto &item : clip->movie()->trimArray())
        EXPECT_EQ(item->fadeIn(), 0.0);
}

TEST_F(ChapterSplitClip, PreparingTheSplitChangesNothingUntilTheRewrite)
{
    const auto clip = clipOver(thirtySeconds(), {{0, 10}, {20, 30}}, {25});
    ASSERT_TRUE(clip);
    const ChapterSplit::Result prepared = ChapterSplit::prepareSplit(clip);
    ASSERT_EQ(prepared.outcome, ChapterSplit::Result::Outcome::Split);
    ASSERT_EQ(prepared.pieces.size(), 2);
    // The prepared copies still hold the clip's untouched trims and marker; only splitClip cuts
    // them down to their pieces.
    expectBounds(boundsOf(prepared.pieces[0]), {{0, 10}, {20, 25}});
    expectBounds(boundsOf(prepared.pieces[1]), {{25, 30}});
    expectBounds(boundsOf(clip->movie()->trimArray()), {{0, 10}, {20, 30}});
    EXPECT_EQ(clip->markerArray().size(), 1);
    ASSERT_EQ(prepared.newClips.size(), 1);
    expectBounds(boundsOf(prepared.newClips.first()->movie()->trimArray()), {{0, 10}, {20, 30}});
    EXPECT_EQ(prepared.newClips.first()->markerArray().size(), 1);
}

TEST_F(ChapterSplitClip, ThreeMarkersInOneSegmentGiveThreeCopiesInSourceOrder)
{
    const auto clip = clipOver(thirtySeconds(), {{0, 30}}, {5, 10, 15});
    ASSERT_TRUE(clip);
    const ChapterSplit::Result result = split(clip);
    ASSERT_EQ(result.outcome, ChapterSplit::Result::Outcome::Split);
    ASSERT_EQ(result.newClips.size(), 3);
    // Four pieces: the clip keeps [0,5] and the three copies follow in source order.
    expectBounds(boundsOf(clip->movie()->trimArray()), {{0, 5}});
    const Bounds expected[] = {{{5, 10}}, {{10, 15}}, {{15, 30}}};
    for (int i = 0; i < 3; ++i)
        expectBounds(boundsOf(result.newClips[i]->movie()->trimArray()), expected[i]);
}

TEST_F(ChapterSplitClip, FewerThanTwoPiecesChangeNothing)
{
    struct Row
    {
        const char *name;
        QList<double> markers;
    };
    // Before the kept segment, and at its end: only one piece has any length.
    const Row rows[] = {{"no markers", {}}, {"every marker outside the kept segment", {5, 30}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto clip = clipOver(thirtySeconds(), {{10, 30}}, row.markers);
        ASSERT_TRUE(clip);
        const ChapterSplit::Result result = split(clip);
        EXPECT_EQ(result.outcome, ChapterSplit::Result::Outcome::NoChange);
        EXPECT_TRUE(result.newClips.isEmpty());
        EXPECT_EQ(clip->markerArray().size(), row.markers.size());
        const auto kept = clip->movie()->trimArray();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept.first()->fadeIn(), 0.5) << "the segment is not rewritten";
    }
}

TEST_F(ChapterSplitClip, ACopyThatCannotBeMadeLeavesTheClipAsItWas)
{
    // The source goes away after the clip opened it: the copy cannot open it again.
    QTemporaryDir folder;
    // The temporary folder and anything left in it are deleted when it goes out of scope.
    const QString path = folder.filePath("gone.mp4");
    ASSERT_TRUE(QFile::copy(thirtySeconds(), path));
    const auto clip = clipOver(path, {{0, 30}}, {10, 20});
    ASSERT_TRUE(clip);
    ASSERT_TRUE(QFile::remove(path));
    const ChapterSplit::Result result = split(clip);
    // Making a copy needs the file opened again, so the removal makes it fail: the outcome is
    // CopyFailed with a reason, and the clip keeps both markers and its full [0,30] trim.
    EXPECT_EQ(result.outcome, ChapterSplit::Result::Outcome::CopyFailed);
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_TRUE(result.newClips.isEmpty());
    EXPECT_EQ(clip->markerArray().size(), 2);
    expectBounds(boundsOf(clip->movie()->trimArray()), {{0, 30}});
}

} // namespace
