// Whole production runs as the main window starts them: titles of real clips placed on a shipped
// 16:9 template page with music, converted by the application's conversion, authored, imaged and
// burned by the real tools, then read back like a player reads a disc (lsdvd, libdvdread).

#include "Platterkit/burn/DVDBurn.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDLibraryResourceExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/production/ConvertProgressWindowController.h"
#include "app/production/DVDTitleVideo.h"
#include "app/production/MakeDVDVideo.h"
#include "app/production/ProductionDiscModel.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/MenuFixtures.h"
#include "support/ProductionFixtures.h"
#include "testsupport/DiscFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace app_testing;
using State = ProductionResult::State;

namespace {

// Trim points are set in whole microseconds, so 0.5 s becomes 500000.
constexpr int64_t kSecond = 1000000;

// This registers the environment while statics are initialised, so gtest sets it up before any
// test here runs and owns it from then on. The variable only holds the result of the registration.
const auto *const environment
    = ::testing::AddGlobalTestEnvironment(new production_fixtures::ShippedApplication(true));

// This builds a title of one clip kept from start to stop seconds. A clip that fails to open is
// reported as a test failure, and the title is still returned, with no clips.
DVDTitleDataRef titleOf(const QString &clip, double start, double stop)
{
    auto title = std::make_shared<DVDTitleData>();
    auto media = MediaData::mediaDataWithPath(clip);
    EXPECT_TRUE(media->movie()) << qPrintable(clip);
    if (media->movie()) {
        // For titleOf(red, 0.5, 2.5) the trims are 500000 and 2500000, a 2 s title. That is the
        // 2.0 that expectDiscTitles looks for on the disc.
        media->movie()->setTrimStart(int64_t(start * kSecond));
        media->movie()->setTrimStop(int64_t(stop * kSecond));
        title->setMediaArray({media});
    }
    return title;
}

// Two titles on the shipped 16:9 page with 20 s of music, PAL at 4000 kbit/s, as the production
// start builds its disc from the main window.
struct Project
{
    Project()
    {
        // The aspect type is the same 1 the disc is given below, so the shipped page matches the
        // disc's shape.
        const DVDMenuRef shipped = DVDLibraryResourceExtention::defaultMenuForAspectType(1);
        EXPECT_TRUE(shipped);
        const QString red = ClipFixtures::shared().colour(QStringLiteral("red"), 3);
        // On this early return, or on the one below, disc stays null and SetUp's
        // ASSERT_TRUE(m_project.disc) fails the test.
        if (!shipped || red.isEmpty())
            return;
        const QList<DVDTitleDataRef> titles = {titleOf(red, 0.0, 3.0), titleOf(red, 0.5, 2.5)};
        auto editing = std::make_shared<DVDLibrary>();
        editing->setFormat(1);
        editing->setAspectType(1);
        editing->setDvdBitrate(4000);
        editing->setCurrentMenu(shipped->copyMenu());
        editing->setMenus({std::make_shared<DVDMenu>()});
        ObjectList records;
        for (const auto &title : titles)
            records.append(title);
        DVDLibraryExtention::updateDVDTitles(*editing, records);
        // The first page is read back after updateDVDTitles has run; it then gets the title jumps
        // and the music.
        const DVDMenuRef page = editing->menus().value(0);
        EXPECT_TRUE(page);
        if (!page)
            return;
        const auto titleSlots = DVDMenuExtention::titleItems(*page);
        // The loop stops at whichever list runs out first, so slots beyond the two titles keep no
        // jump.
        for (qsizetype i = 0; i < titles.size() && i < titleSlots.size(); ++i)
            titleSlots[i]->setJump(titles[i]);
        // The music is 20 s long.
        music = MediaData::mediaDataWithPath(sineMusic(20.0));
        page->setMusic(music);
        // The page is updated only after its jumps and music are set. The disc is then built from
        // the window that owns the project, as a production start does.
        editing->updateDVDMenu();
        window.setDvd(editing);
        disc = Discwright::ProductionDiscModel::getDVDObj(window);
    }

    ProjectOwner window;
    MediaDataRef music;
    DVDLibraryRef disc;
};

class ProductionRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A single missing tool skips the whole test instead of failing it.
        const QString missing = production_fixtures::missingTool(
            {"ffmpeg", "spumux", "dvdauthor", "mkisofs", "lsdvd", "isoinfo"});
        if (!missing.isEmpty())
            GTEST_SKIP() << qPrintable(missing) << " is missing";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_project.disc);
        m_controller.setPresenter(m_presenter);
        // The work folder sits inside out, so the checks that out holds only the result also prove
        // the work files are gone.
        m_controller.setTempWorkPath(m_dir.filePath(QStringLiteral("out/temp")));
        m_controller.setWorkflowTiming({100, 5000, 1000});
    }

    // Members are destroyed in reverse order: the controller goes first and the temporary folder
    // last, after anything that could still write into it.
    QTemporaryDir m_dir;
    Project m_project;
    std::shared_ptr<production_fixtures::RecordingPresenter> m_presenter
        = std::make_shared<production_fixtures::RecordingPresenter>();
    ConvertProgressWindowController m_controller;
};

} // namespace

TEST_F(ProductionRunTest, AnImageOfTwoTitlesAndTheirMenuPlaysLikeADisc)
{
    const QString image = m_dir.filePath(QStringLiteral("out/My DVD.iso"));
    const ProductionResult result = production_fixtures::runToEnd(
        m_controller, [&] { return m_controller.burnIsoName(m_project.disc, image, QString()); });
    ASSERT_EQ(result.state, State::Done) << qPrintable(result.reason);
    EXPECT_EQ(production_fixtures::isoVolumeName(image), QStringLiteral("My DVD"));

    // The image is read back the way a player reads a disc.
    const testing_support::DiscInfo disc = production_fixtures::readDiscApart(image);
    ASSERT_TRUE(disc.ok) << qPrintable(disc.error);
    // The titles run 3.0 s (0 to 3) and 2.0 s (0.5 to 2.5).
    ASSERT_NO_FATAL_FAILURE(production_fixtures::expectDiscTitles(disc, true, {3.0, 2.0}));
    const testing_support::MenuOnDisc menu = testing_support::readMenuOnDisc(image);
    ASSERT_TRUE(menu.opened);
    // This is the same format value the disc was given by setFormat(1).
    EXPECT_EQ(menu.menuVideoFormat, 1);
    ASSERT_FALSE(menu.buttonCounts.isEmpty());
    // The two title buttons and the play button.
    EXPECT_GE(menu.buttonCounts.first(), 3);

    // Only the finished image is revealed to the person.
    EXPECT_EQ(m_presenter->revealed, QStringList{image});
    // Only the image is left in the output folder.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("out")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("My DVD.iso")});
    // No progress sample recorded during the run goes above 0.99.
    for (const auto &sample : m_presenter->samples)
        EXPECT_LE(sample.progress, 0.99);
}

// The chaptered clip (chapters at 7 and 14 s) with two kept segments, 1.5 to 9.5 s and 10.5 to
// 17.5 s, as the only title of a disc without menus: three chapters of 5.5, 6 and 3.5 s.
TEST_F(ProductionRunTest, ChapterPointsOfAnEditedClipLandWithinAGroupOfPictures)
{
    const auto media = MediaData::mediaDataWithPath(ClipFixtures::shared().chaptered20s());
    ASSERT_TRUE(media && media->movie());
    // Each item is a start and a length: 1.5 + 8.0 ends at 9.5. The source chapters at 7 and 14 s
    // split the kept time into 1.5–7 (5.5 s), then 7–9.5 plus 10.5–14 (2.5 + 3.5 = 6 s), then
    // 14–17.5 (3.5 s).
    media->movie()->setTrimArray({MovieTrimItem::item(1.5, 8.0), MovieTrimItem::item(10.5, 7.0)});
    auto title = std::make_shared<DVDTitleData>();
    title->setMediaArray({media});
    media->setSuperData(title);
    auto editing = std::make_shared<DVDLibrary>();
    editing->setFormat(1);
    editing->setAspectType(1);
    editing->setDvdBitrate(4000);
    // Without menus, the disc holds just this one title.
    editing->setNoMenu(true);
    DVDLibraryExtention::updateDVDTitles(*editing, {title});
    ProjectOwner window;
    window.setDvd(editing);
    const DVDLibraryRef disc = Discwright::ProductionDiscModel::getDVDObj(window);
    ASSERT_TRUE(disc);
    ASSERT_EQ(disc->titles().size(), 1);
    // If the produced title is not a DVDTitleVideo, the cast gives null and the assert below stops
    // the test.
    const auto produced = platform::objectCast<Discwright::DVDTitleVideo>(disc->titles().first());
    ASSERT_TRUE(produced);
    // Where the project puts the chapters: each starts where the ones before it end.
    QList<double> starts;
    double end = 0.0;
    for (const auto &chapter : produced->chapterVideos()) {
        starts.append(end);
        end += chapter->duration();
    }
    // Summing 5.5, 6 and 3.5 gives starts at 0, 5.5 and 11.5, and an end at 15.
    ASSERT_EQ(starts, (QList<double>{0.0, 5.5, 11.5}));
    ASSERT_DOUBLE_EQ(end, 15.0);

    const QString folder = m_dir.filePath(QStringLiteral("out/Chapters"));
    const ProductionResult result = production_fixtures::runToEnd(
        m_controller, [&] { return m_controller.burnMedia(disc, folder); });
    ASSERT_EQ(result.state, State::Done) << qPrintable(result.reason);
    const testing_support::DiscInfo read = production_fixtures::readDiscApart(folder);
    ASSERT_TRUE(read.ok) << qPrintable(read.error);
    ASSERT_EQ(read.titles.size(), 1);
    const testing_support::DiscTitle &onDisc = read.titles.first();
    // A PAL frame is 0.04 s; a group of pictures is at most 15 frames.
    EXPECT_NEAR(onDisc.lengthSeconds, end, 0.04);
    ASSERT_EQ(onDisc.chapters.size(), starts.size());
    double start = 0.0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        // The tolerance of 0.6 s is 15 frames of 0.04 s, one group of pictures. The start on the
        // disc is the running sum of the chapter lengths read back.
        EXPECT_NEAR(start, starts[i], 0.6);
        start += onDisc.chapters[i].lengthSeconds;
    }
}

TEST_F(ProductionRunTest, ACancelDuringTheConversionLeavesNothing)
{
    QTimer canceller;
    // The timer checks every 10 ms. It cancels only once a workflow has a task and more than 5%
    // progress, so the cancel falls inside the conversion. It then stops itself, so cancel is
    // called once.
    canceller.setInterval(10);
    QObject::connect(&canceller, &QTimer::timeout, &m_controller, [this, &canceller] {
        const auto workflow = m_controller.workflow();
        if (workflow && workflow->task() && workflow->progress() > 0.05) {
            m_controller.cancel();
            canceller.stop();
        }
    });
    canceller.start();
    const QString folder = m_dir.filePath(QStringLiteral("out/Holiday"));
    const ProductionResult result = production_fixtures::runToEnd(
        m_controller, [&] { return m_controller.burnMedia(m_project.disc, folder); });
    // A cancelled run reveals nothing, raises no alert, and leaves out empty: neither the Holiday
    // folder nor the work folder remains.
    EXPECT_EQ(result.state, State::Cancelled) << qPrintable(result.reason);
    EXPECT_TRUE(m_presenter->revealed.isEmpty());
    EXPECT_TRUE(m_presenter->alerts.empty());
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("out")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
}
