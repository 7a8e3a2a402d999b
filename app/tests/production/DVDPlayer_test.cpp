// The simulated DVD player playing a production copy built from pages of the shipped templates, on
// the Qt event loop with SDL's silent audio driver: the warning, the first-play target, clicks,
// chapter steps, the return to the page a title was started from, the placeholder of a target
// with nothing to play, the end of a disc without menus, a page's music, and the production copy
// of an editing project.

#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDLibraryResourceExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/production/DVDMenuVideoClip.h"
#include "app/production/DVDPlayer.h"
#include "app/production/ProductionDiscModel.h"
#include "app/tests/support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/MenuFixtures.h"
#include "support/PlayerDisc.h"
#include "testsupport/MediaFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace player_testing;

// Microseconds in one second. Durations, trims, seeks and player times in these tests are all in
// microseconds, so a one-second clip has a duration of 1 * kSecond.
constexpr int64_t kSecond = 1000000;
// Generous: the sanitizers and a busy machine slow decoding and the event loop down.
constexpr int kTimeoutMs = 30000;

class Environment : public ::testing::Environment
{
public:
    // Runs once, before any test of the binary. The audio driver variable is set before the shared
    // application is made and before any test plays, so SDL audio opened afterwards finds the
    // dummy driver.
    void SetUp() override
    {
        qputenv("SDL_AUDIODRIVER", "dummy");
        app_testing::application();
        // The tests that take a shipped page, such as defaultMenuForAspectType, depend on this
        // install having run first.
        DVDLibraryExtention::install(QStringLiteral(DW_BINARY_DIR "/resources"));
    }
};
// gtest owns the registered environment. The pointer is kept only so that the registration runs at
// static initialisation.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Chapters of real clips: the first seconds of 4 s of testsrc2 with a tone, each a new movie.
VCMovieList testsrcClips(double seconds)
{
    const QString path = fixtures::MediaFixtures::shared().testsrc2SineMp4(4);
    VCMovieRef clip = VCMovie::movieWithSource(LMMediaSource::mediaWithPath(path));
    // EXPECT rather than ASSERT, because ASSERT cannot return a value from a function that isn't
    // void. A missing source fails the test and yields an empty list.
    EXPECT_TRUE(clip && clip->movie()) << path.toStdString();
    if (!clip)
        return {};
    clip->setTrimStart(0);
    // With seconds of 1.0 the stop is 1000000, which is the duration the tests below expect of a
    // one-second title.
    clip->setTrimStop(int64_t(seconds * kSecond));
    return {clip};
}

// Each test gets a new DVDPlayer. TearDown pauses and clears it, then drains the posted events, so
// that nothing from one test's playback reaches the next.
class DVDPlayerTest : public ::testing::Test
{
protected:
    void start(const PlayerDisc &disc)
    {
        player.setIsPreview(true);
        // clearPlayer also forgets that the warning was played (the first test checks this), so
        // each start plays a disc's warning again.
        player.clearPlayer();
        player.setDvd(disc.dvd);
        // A null item asks for the disc's first-play target: the warning when the disc has one,
        // otherwise its first page.
        player.playDVDItem(nullptr);
    }
    void TearDown() override
    {
        player.pause();
        player.clearPlayer();
        app_testing::drainEvents();
    }
    bool playsUntil(const std::function<bool()> &done)
    {
        // Waits at most kTimeoutMs for done and returns false on timeout, which the tests turn
        // into a failed ASSERT with their message.
        return app_testing::runUntil(done, kTimeoutMs);
    }
    // The page video the player plays now, or null.
    DVDMenuRef pageOnScreen() const
    {
        // Only a DVDMenuVideoClip that has a menu video counts as a page. A title chapter or a
        // placeholder gives null.
        const auto clip = std::dynamic_pointer_cast<Discwright::DVDMenuVideoClip>(player.vcMovie());
        return clip && clip->menuVideo() ? clip->menuVideo()->menu() : nullptr;
    }

    DVDPlayer player;
};

TEST_F(DVDPlayerTest, WarningFirstThenTheFirstMenuAndNotAgainUntilCleared)
{
    DiscOptions options;
    // A one-second warning keeps the duration check at 1 * kSecond and the wait for its end short.
    options.warningSeconds = 1.0;
    const PlayerDisc disc = makePlayerDisc(options, testsrcClips);
    start(disc);
    EXPECT_EQ(player.current_play(), chapterOf(disc.warning, 0));
    EXPECT_TRUE(player.isPlay());
    ASSERT_EQ(player.movies().size(), 1);
    EXPECT_EQ(player.duration(), 1 * kSecond);

    ASSERT_TRUE(playsUntil([&] { return player.current_play() == disc.main; }))
        << "the warning's end starts the disc over at its first menu";
    // The flag stays set after the warning. The second playDVDItem(nullptr) below goes straight to
    // the page, and only clearPlayer brings the warning back.
    EXPECT_TRUE(player.play_warn_video());
    EXPECT_EQ(pageOnScreen(), disc.main);
    EXPECT_TRUE(player.isPlay());
    EXPECT_TRUE(playsUntil([&] { return !player.currentFrameImage().isNull(); }))
        << "the page's picture is shown";

    player.playMenu();
    EXPECT_EQ(player.current_play(), disc.main);
    player.playDVDItem(nullptr);
    EXPECT_EQ(player.current_play(), disc.main) << "the warning is not played again";

    // clearPlayer drops the disc as well as its movies, so setDvd must be called again before
    // anything can play.
    player.clearPlayer();
    EXPECT_EQ(player.dvd(), nullptr);
    EXPECT_TRUE(player.movies().isEmpty());
    player.setDvd(disc.dvd);
    player.playDVDItem(nullptr);
    EXPECT_EQ(player.current_play(), chapterOf(disc.warning, 0)) << "after clearPlayer it is";
}

TEST_F(DVDPlayerTest, AClickPlaysTheButtonsTitleAndItsEndReturnsToThePageItWasStartedFrom)
{
    DiscOptions options;
    options.warning = false;
    // Title 0 has three 10 s chapters, title 1 one 5 s chapter and title 2 one 1 s chapter. The
    // short title 2 keeps the wait for its end short.
    options.titleSeconds = {{10.0, 10.0, 10.0}, {5.0}, {1.0}};
    const PlayerDisc disc = makePlayerDisc(options, testsrcClips);
    start(disc);
    ASSERT_EQ(player.current_play(), disc.main);

    const QSizeF page = disc.main->menuSize();
    // clickPoint takes a point as fractions of the page, 0 to 1 on each axis. For example, a slot
    // centred at (360, 240) on a 720 by 480 page is clicked at (0.5, 0.5).
    const auto centre = [&](const DVDMenuItemRef &item) {
        const QPointF c = item->frame().center();
        return QPointF(c.x() / page.width(), c.y() / page.height());
    };
    // In the fixture disc, main slot 2 leads to the sub-page, and sub slot 0 leads to title 2.
    player.clickPoint(centre(disc.mainSlots[2]));
    ASSERT_EQ(player.current_play(), disc.sub) << "the slot leads to its sub-page";
    EXPECT_EQ(pageOnScreen(), disc.sub);

    player.clickPoint(centre(disc.subSlots[0]));
    ASSERT_EQ(player.current_play(), chapterOf(disc.titles[2], 0));
    EXPECT_EQ(player.currentPlayTitle(), disc.titles[2]);
    EXPECT_EQ(player.duration(), 1 * kSecond);
    EXPECT_TRUE(player.isPlay());

    // The wait ends on any change of chapter, not only on the page. A wrong target therefore still
    // ends the wait, and the checks below report it.
    ASSERT_TRUE(playsUntil([&] { return player.current_play() != chapterOf(disc.titles[2], 0); }));
    EXPECT_EQ(player.current_play(), disc.sub)
        << "as the disc's return command does, the title returns to the page last shown";
    EXPECT_EQ(pageOnScreen(), disc.sub);
}

TEST_F(DVDPlayerTest, ChapterStepsPlayTheWholeTitleFromTheChapter)
{
    // The default title 0 has three chapters, which the times below show start at 0, 10 and 20 s.
    PlayerDisc disc = makePlayerDisc(DiscOptions{.warning = false});
    start(disc);
    player.playDVDItem(disc.mainSlots[0]);
    ASSERT_EQ(player.current_play(), chapterOf(disc.titles[0], 0));
    // Playing one chapter loads the clips of its whole title, so seeks across chapter bounds stay
    // within the loaded movies.
    EXPECT_EQ(player.movies().size(), 3);
    EXPECT_FALSE(player.canPlayPrevious());
    player.playPrevious();
    EXPECT_EQ(player.current_play(), chapterOf(disc.titles[0], 0))
        << "nothing before the first chapter";
    EXPECT_LT(player.currentTime(), 10 * kSecond);

    // At 12 s the player is in chapter 1 (10 to 20 s). playNext moves to chapter 2 and starts it
    // at its beginning, 20 s.
    player.seek(12 * kSecond);
    EXPECT_TRUE(player.canPlayNext());
    player.playNext();
    EXPECT_EQ(player.current_play(), chapterOf(disc.titles[0], 2));
    EXPECT_EQ(player.movies().size(), 3) << "the clips of the whole title";
    EXPECT_GE(player.currentTime(), 20 * kSecond);
    EXPECT_LT(player.currentTime(), 21 * kSecond);
    EXPECT_FALSE(player.canPlayNext());

    // From chapter 2, playPrevious steps back one chapter and starts at the beginning of chapter
    // 1, 10 s.
    player.playPrevious();
    EXPECT_EQ(player.current_play(), chapterOf(disc.titles[0], 1));
    EXPECT_GE(player.currentTime(), 10 * kSecond);
    EXPECT_LT(player.currentTime(), 11 * kSecond);
    EXPECT_EQ(player.lastMenu(), disc.main) << "chapter steps keep the page to return to";
}

TEST_F(DVDPlayerTest, ATargetWithNothingToPlayIsAOneSecondPlaceholderThenTheFirstPlayTarget)
{
    const PlayerDisc disc = makePlayerDisc(DiscOptions{.warning = false});
    start(disc);
    // Slot 3 of the main page has no jump, which is the case under test.
    ASSERT_EQ(disc.mainSlots[3]->jump(), nullptr);
    player.playDVDItem(disc.mainSlots[3]);
    // While the placeholder plays there is no current item. Its single clip lasts kPlaceholderUs,
    // and its end leads on to the first-play target, here the main page.
    EXPECT_EQ(player.current_play(), nullptr);
    ASSERT_EQ(player.movies().size(), 1);
    EXPECT_EQ(player.duration(), DVDPlayer::kPlaceholderUs);
    EXPECT_TRUE(playsUntil([&] { return player.current_play() == disc.main; }));
}

TEST_F(DVDPlayerTest, WithoutMenusTheWarningPlaysOnceThenTheFirstTitle)
{
    DiscOptions options;
    options.noMenu = true;
    options.warningSeconds = 1.0;
    // Title 0 lasts only 1 s, so the step from title 0 to title 1 is seen well within the timeout.
    options.titleSeconds = {{1.0}, {5.0}, {8.0}};
    const PlayerDisc disc = makePlayerDisc(options, testsrcClips);
    start(disc);
    EXPECT_FALSE(player.canPlayMenu());
    EXPECT_EQ(player.current_play(), chapterOf(disc.warning, 0));
    ASSERT_TRUE(playsUntil([&] { return player.current_play() != chapterOf(disc.warning, 0); }));
    EXPECT_EQ(player.current_play(), chapterOf(disc.titles[0], 0));
    EXPECT_TRUE(player.play_warn_video());

    ASSERT_TRUE(playsUntil([&] { return player.current_play() != chapterOf(disc.titles[0], 0); }));
    EXPECT_EQ(player.current_play(), chapterOf(disc.titles[1], 0)) << "the titles follow";

    player.playMenu();
    EXPECT_EQ(player.current_play(), chapterOf(disc.titles[0], 0))
        << "the menu button of a disc without menus plays the first title";
}

TEST_F(DVDPlayerTest, NothingAfterTheLastTitlePausesAtTheEnd)
{
    DiscOptions options;
    options.warning = false;
    options.titleSeconds = {{5.0}, {5.0}, {1.0}};
    PlayerDisc disc = makePlayerDisc(options, testsrcClips);
    // With the menus removed, the end of the last title has no page to return to.
    disc.dvd->setMenus({});
    start(disc);
    player.playDVDItem(chapterOf(disc.titles[2], 0));
    ASSERT_TRUE(player.isPlay());
    ASSERT_TRUE(playsUntil([&] { return player.isStoppedAtEnd(); }));
    EXPECT_FALSE(player.isPlay());

    // Playing any item clears the stopped-at-end state and starts playback again.
    player.playDVDItem(chapterOf(disc.titles[0], 0));
    EXPECT_FALSE(player.isStoppedAtEnd());
    EXPECT_TRUE(player.isPlay());
}

TEST_F(DVDPlayerTest, TheHighlightFollowsTheMouseOverThePlayingPage)
{
    const PlayerDisc disc = makePlayerDisc(DiscOptions{.warning = false});
    start(disc);
    EXPECT_TRUE(player.getDVDHighlightImage().isNull());
    const QRectF frame = disc.mainSlots[0]->frame();
    const QSizeF page = disc.main->menuSize();
    // Points are page fractions, as for clickPoint. dvd_highlight_rect is given in page units and
    // equals the slot's frame.
    player.moveAtPoint(
        QPointF(frame.center().x() / page.width(), frame.center().y() / page.height()));
    EXPECT_EQ(player.dvd_highlight_rect(), frame);
    EXPECT_FALSE(player.getDVDHighlightImage().isNull());
    // The check below expects the rectangle of slot 0 to stay after the mouse moves to a spot near
    // the bottom-left corner.
    player.moveAtPoint(QPointF(0.01, 0.99));
    EXPECT_EQ(player.dvd_highlight_rect(), frame);

    player.playDVDItem(disc.mainSlots[0]);
    EXPECT_TRUE(player.getDVDHighlightImage().isNull()) << "a title shows no highlight";
}

// The player passes its ticks to the page, which keeps its looping music under the page clock.
// SDL's silent driver opens one output at a time, so the music cannot sound beside the page clock
// here; its position still follows the page, which is what the ticks keep in step.
TEST_F(DVDPlayerTest, APlayingPageKeepsItsMusicInStep)
{
    const PlayerDisc disc = makePlayerDisc(DiscOptions{.warning = false});
    // A one-second sine serves as the page music. length is its trimmed duration in microseconds,
    // asserted above 0.9 s so that the 300 ms tolerance stays well under one loop.
    const auto music = MediaData::mediaDataWithPath(app_testing::sineMusic(1.0));
    ASSERT_TRUE(music && music->movie() && music->movie()->movie());
    disc.main->setMusic(music);
    const auto sound = music->movie()->movie();
    const int64_t length = music->movie()->trimDuration();
    ASSERT_GT(length, 900000);

    start(disc);
    ASSERT_EQ(player.current_play(), disc.main);
    // Two and a half loops, so the music has wrapped at least twice by the time of the check.
    ASSERT_TRUE(playsUntil([&] { return player.currentTime() > length * 5 / 2; }))
        << "the page clock runs";
    const int64_t page = player.currentTime();
    // The expected music position is trimStart plus the page time modulo length. For example, with
    // length 1000000 and page 2600000, the music should be 600000 past trimStart.
    const int64_t drift
        = std::abs(sound->currentTime() - music->movie()->trimStart() - page % length);
    // Taking the minimum of drift and length - drift accepts a position just across the loop
    // point. A drift of 950000 counts as 50000.
    EXPECT_LT(std::min(drift, length - drift), 300000)
        << "the music has looped with the page: page " << page << ", music "
        << sound->currentTime();
}

// The preview's own way: the production copy of an editing project (pages of the shipped template,
// titles of real clips, a warning video) made by getDVDObj, played from the start.
TEST_F(DVDPlayerTest, ThePreviewPlaysTheProductionCopyOfAnEditingProject)
{
    // getDVDObj reads the project, titles and warning settings from this owner.
    app_testing::ProjectOwner window;
    auto &clips = app_testing::ClipFixtures::shared();
    const auto clipOf = [](const QString &path) {
        auto media = MediaData::mediaDataWithPath(path);
        EXPECT_TRUE(media && media->movie()) << path.toStdString();
        return media;
    };
    const auto titleOf = [](const MediaDataRef &media) {
        auto title = std::make_shared<DVDTitleData>();
        title->setMediaArray({media});
        media->setSuperData(title);
        return title;
    };
    // A: 20 s in chapters at 0, 7 and 14 s; B: 2 s; the warning: 1 s.
    const auto a = titleOf(clipOf(clips.chaptered20s()));
    const auto b = titleOf(clipOf(clips.colour(QStringLiteral("red"), 2)));
    const auto warning = clipOf(clips.colour(QStringLiteral("blue"), 1));
    ASSERT_TRUE(a->mediaArray().first()->movie() && b->mediaArray().first()->movie()
                && warning->movie());

    // The shipped page for aspect type 0. It is copied so that the jumps set below change only the
    // test's own page.
    const DVDMenuRef shipped = DVDLibraryResourceExtention::defaultMenuForAspectType(0);
    ASSERT_TRUE(shipped);
    const DVDMenuRef page = shipped->copyMenu();
    const DVDMenuItemList titleSlots = DVDMenuExtention::titleItems(*page);
    ASSERT_GE(titleSlots.size(), 2);
    titleSlots[0]->setJump(a);
    titleSlots[1]->setJump(b);
    auto editing = std::make_shared<DVDLibrary>();
    editing->setTitles({a, b});
    editing->setMenus({page});
    editing->updateDVDMenu();
    window.setDvd(editing);
    // The warning is set on the owner's temporary data, not on the library, and the production
    // copy still plays it first.
    window.tempDvdData()->setDvdHasWarningMedia(true);
    window.tempDvdData()->setDvdWarningMedia(warning);

    const DVDLibraryRef disc = Discwright::ProductionDiscModel::getDVDObj(window);
    ASSERT_TRUE(disc);
    player.setIsPreview(true);
    player.clearPlayer();
    player.setDvd(disc);
    player.playDVDItem(nullptr);
    ASSERT_TRUE(player.getWarnDVDTitle());
    EXPECT_EQ(player.currentPlayTitle(), player.getWarnDVDTitle());
    // The production disc is a copy, so its page is the copy of the editing page.
    ASSERT_EQ(disc->menus().size(), 1);
    const DVDMenuRef shown = disc->menus().first();
    // The click points below come from the editing page, so they rely on the copy keeping that
    // page's size and slot frames.
    EXPECT_NE(shown, page);
    ASSERT_TRUE(playsUntil([&] { return player.current_play() == shown; }));

    const QSizeF size = page->menuSize();
    const auto centre = [&](const DVDMenuItemRef &item) {
        const QPointF c = item->frame().center();
        return QPointF(c.x() / size.width(), c.y() / size.height());
    };
    player.clickPoint(centre(titleSlots[1]));
    const ObjectRef titleB = player.currentPlayTitle();
    ASSERT_TRUE(titleB) << "the button leads to the production chapter of its title";
    // The production title lasts exactly the trimmed length of B's only clip, 2 s.
    EXPECT_EQ(player.duration(), b->mediaArray().first()->movie()->trimDuration());
    ASSERT_TRUE(playsUntil([&] { return player.current_play() == shown; }))
        << "the title's end returns to the page";

    player.clickPoint(centre(titleSlots[0]));
    // The chaptered clip has chapters at 0, 7 and 14 s. 8 s lies in chapter 1, so playNext goes to
    // chapter 2 and starts at 14 s.
    ASSERT_EQ(chaptersOf(player.currentPlayTitle()).size(), 3);
    player.seek(8 * kSecond);
    player.playNext();
    EXPECT_EQ(player.current_play(), chapterOf(player.currentPlayTitle(), 2));
    EXPECT_GE(player.currentTime(), 14 * kSecond);
    EXPECT_LT(player.currentTime(), 15 * kSecond);

    // The authored disc follows the same rules: the buttons lead to the chapters, the titles
    // return to the page last shown.
    const QString author = disc->authorContent();
    // These checks match the exact command text, so any change in spacing or register order in the
    // written commands breaks them.
    EXPECT_TRUE(author.contains("g4=0;jump title 1 chapter 1;")) << author.toStdString();
    EXPECT_TRUE(author.contains("g4=0;jump title 2 chapter 1;"));
    EXPECT_TRUE(author.contains("<post>g4=0;g2=1;call menu entry root;</post>"));
}

} // namespace
