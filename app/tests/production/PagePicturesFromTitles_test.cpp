// A page's moving title pictures taken from the pictures the title jobs decode anyway, rather
// than decoded from the clips a second time: the page must show what it shows when it decodes
// them itself, and a page that loops over a strip shorter than itself still shows every picture.

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDLibraryResourceExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/production/MakeDVDVideo.h"
#include "app/production/ProductionDiscModel.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/MenuFixtures.h"
#include "support/ProductionFixtures.h"
#include "support/TrimmedTitle.h"
#include "testsupport/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace app_testing;

const auto *const environment
    = ::testing::AddGlobalTestEnvironment(new production_fixtures::ShippedApplication);

// Titles on a shipped 16:9 template page with musicSeconds of music, PAL (format 1) or NTSC
// (format 0); the production disc is built from it as the shell builds it.
struct PageProject
{
    // With twice, the slot after the titles' leads to the first title too: the page shows it twice.
    PageProject(const QList<DVDTitleDataRef> &titles,
                double musicSeconds,
                bool twice = false,
                int format = 1)
    {
        const DVDMenuRef shipped = DVDLibraryResourceExtention::defaultMenuForAspectType(1);
        EXPECT_TRUE(shipped);
        if (!shipped)
            return;
        auto editing = std::make_shared<DVDLibrary>();
        editing->setFormat(format);
        editing->setAspectType(1);
        editing->setDvdBitrate(6000);
        editing->setCurrentMenu(shipped->copyMenu());
        editing->setMenus({std::make_shared<DVDMenu>()});
        ObjectList records;
        for (const auto &title : titles)
            records.append(title);
        DVDLibraryExtention::updateDVDTitles(*editing, records);
        page = editing->menus().value(0);
        EXPECT_TRUE(page);
        if (!page)
            return;
        const auto titleSlots = DVDMenuExtention::titleItems(*page);
        EXPECT_GE(titleSlots.size(), titles.size());
        for (qsizetype i = 0; i < titles.size() && i < titleSlots.size(); ++i)
            titleSlots[i]->setJump(titles[i]);
        if (twice && titleSlots.size() > titles.size() && !titles.isEmpty())
            titleSlots[titles.size()]->setJump(titles.first());
        music = MediaData::mediaDataWithPath(sineMusic(musicSeconds));
        EXPECT_TRUE(music->movie());
        page->setMusic(music);
        editing->updateDVDMenu();
        window.setDvd(editing);
        disc = Discwright::ProductionDiscModel::getDVDObj(window);
    }

    ProjectOwner window;
    DVDMenuRef page;
    MediaDataRef music;
    DVDLibraryRef disc;
};

// Runs the conversion on a thread of its own, as the production thread does, while this (main)
// thread keeps its event loop going.
bool runConversion(MakeDVDVideo &make, const DVDLibraryRef &dvd, const QString &work)
{
    std::atomic<bool> done{false};
    bool succeeded = false;
    std::thread production([&] {
        succeeded = make.makeDVDVideoTo(dvd, work);
        done.store(true);
    });
    if (!runUntil([&] { return done.load(); }, 600000))
        make.cancel();
    production.join();
    return succeeded;
}

struct PageRun
{
    QString menu;
    int taken = 0;
    int decoded = 0;
    bool succeeded = false;
    QString error;
    // What stayed in the work folder of the pictures kept for the page.
    QStringList keptFiles;
};

// Kept pictures' bytes in memory as the run keeps them, or none: every picture the page takes from
// a title went through the work folder.
constexpr int64_t kKeptInMemory = -1;

class PagePicturesFromTitles : public ::testing::Test
{
protected:
    void SetUp() override { application(); }

    // The page of titles made with the titles' pictures kept for it or decoded by it.
    // With inMemory at 0 every kept picture goes through the work folder; before makes the
    // work folder ready.
    PageRun makePage(const std::function<QList<DVDTitleDataRef>()> &titles,
                     double musicSeconds,
                     bool keep,
                     bool twice = false,
                     int64_t inMemory = kKeptInMemory,
                     const std::function<void(const QString &)> &before = {})
    {
        PageProject project(titles(), musicSeconds, twice, format);
        EXPECT_TRUE(project.disc);
        if (!project.disc)
            return {};
        const QString folder
            = work.filePath((keep ? QStringLiteral("kept%1").arg(inMemory) : QStringLiteral("own"))
                            + QStringLiteral("-format%1").arg(format));
        QDir().mkpath(folder);
        if (before)
            before(folder);
        MakeDVDVideo make;
        make.setPagesTakeTitlePictures(keep);
        if (jobsAtOnce > 0)
            make.setMaxConcurrentJobs(jobsAtOnce);
        if (inMemory != kKeptInMemory)
            make.setKeptPictureBytes(inMemory);
        PageRun run;
        run.succeeded = runConversion(make, project.disc, folder);
        run.error = make.lastError();
        run.menu = QDir(folder).filePath(MakeDVDVideo::menuFileName(0));
        run.taken = make.pagePicturesTaken();
        run.decoded = make.pagePicturesDecoded();
        run.keptFiles = QDir(folder).entryList({QStringLiteral("kept-pictures-*")},
                                               QDir::Files | QDir::System | QDir::Hidden);
        return run;
    }

    // Each picture of the two pages at times, as the ffmpeg program decodes them, beside each
    // other.
    void expectSamePictures(const PageRun &kept, const PageRun &own, const QList<double> &times)
    {
        ASSERT_TRUE(kept.succeeded) << qPrintable(kept.error);
        ASSERT_TRUE(own.succeeded) << qPrintable(own.error);
        for (const double t : times) {
            SCOPED_TRACE(t);
            QImage fromKept;
            QImage fromOwn;
            ASSERT_TRUE(fixtures::ffmpegFrameAt(kept.menu, t, &fromKept));
            ASSERT_TRUE(fixtures::ffmpegFrameAt(own.menu, t, &fromOwn));
            // The kept picture is made from the title's frame, converted at the title's size; the
            // page's own from a frame decoded at about the element's size: the resamples differ
            // by a little, a wrong or a late picture by much more (about 15 dB on this clip).
            EXPECT_GE(fixtures::psnr(fromKept, fromOwn), 34.0);
        }
    }

    QTemporaryDir work;
    // How many jobs run at once; 0: as the run chooses.
    int jobsAtOnce = 0;
    // The disc's standard: 1 PAL, 0 NTSC.
    int format = 1;
};

TEST_F(PagePicturesFromTitles, APageOfKeptPicturesShowsWhatAPageThatDecodesShows)
{
    const QString moving = fixtures::MediaFixtures::shared().testsrc2SineMp4(8);
    const QString slow = ClipFixtures::shared().fullHd10s();
    ASSERT_FALSE(moving.isEmpty());
    ASSERT_FALSE(slow.isEmpty());
    // A 25 fps clip and a 5 fps one (each of its pictures shown five times).
    const auto titles = [&] {
        return QList<DVDTitleDataRef>{makeTitleOf({{moving, 0.0, 8.0}}),
                                      makeTitleOf({{slow, 0.0, 10.0}})};
    };
    const PageRun own = makePage(titles, 4.0, false);
    const PageRun kept = makePage(titles, 4.0, true);
    EXPECT_EQ(own.taken, 0);
    // The titles run beside the page, which waits for their pictures.
    EXPECT_GT(kept.taken, 100) << kept.decoded << " decoded";
    expectSamePictures(kept, own, {0.52, 1.48, 2.24, 3.56});
}

// The strip of the title's clip is shorter than the page, which loops over it: the pictures after
// each loop are those the page took before it, not the clip decoded a second time (a 4K clip's
// decoder opened by the page cost as much as its title's), and it shows them all. On an NTSC
// disc too, whose frame times step by 33366 or 33367 us: the loop does not fall on a frame.
TEST_F(PagePicturesFromTitles, APageLongerThanItsStripTakesItsPicturesAgainAfterALoop)
{
    const QString moving = fixtures::MediaFixtures::shared().testsrc2SineMp4(2);
    ASSERT_FALSE(moving.isEmpty());
    struct Standard
    {
        const char *name;
        int format;
        // Two and a half passes over the strip, a picture each frame.
        int pictures;
    };
    for (const Standard &standard : {Standard{"PAL", 1, 120}, Standard{"NTSC", 0, 145}}) {
        SCOPED_TRACE(standard.name);
        format = standard.format;
        const auto titles = [&] {
            return QList<DVDTitleDataRef>{makeTitleOf({{moving, 0.0, 2.0}})};
        };
        const PageRun own = makePage(titles, 5.0, false);
        const PageRun kept = makePage(titles, 5.0, true);
        EXPECT_EQ(kept.decoded, 0) << kept.taken << " taken";
        EXPECT_GE(kept.taken, standard.pictures);
        expectSamePictures(kept, own, {0.4, 1.6, 2.4, 4.4});
    }
}

// The page's video runs a few pictures past its length (to its sound's last frame): those
// pictures came from the page's own decoder, which opened the clip for them alone.
TEST_F(PagePicturesFromTitles, APagesLastPicturesPastItsLengthAreTakenFromTheTitle)
{
    const QString moving = fixtures::MediaFixtures::shared().testsrc2SineMp4(8);
    ASSERT_FALSE(moving.isEmpty());
    const auto titles = [&] { return QList<DVDTitleDataRef>{makeTitleOf({{moving, 0.0, 8.0}})}; };
    const PageRun own = makePage(titles, 4.0, false);
    const PageRun kept = makePage(titles, 4.0, true);
    EXPECT_EQ(kept.decoded, 0) << kept.taken << " taken";
    expectSamePictures(kept, own, {0.2, 3.96});
}

// Both of the page's pictures of one title ask for it in the run's first look at the page, before
// any title job runs: the second question must not wait for a title that cannot start yet.
TEST_F(PagePicturesFromTitles, APageShowingOneTitleTwiceIsMadeWithoutWaitingForItself)
{
    const QString moving = fixtures::MediaFixtures::shared().testsrc2SineMp4(4);
    ASSERT_FALSE(moving.isEmpty());
    const auto titles = [&] { return QList<DVDTitleDataRef>{makeTitleOf({{moving, 0.0, 4.0}})}; };
    const PageRun own = makePage(titles, 3.0, false, true);
    const PageRun kept = makePage(titles, 3.0, true, true);
    expectSamePictures(kept, own, {0.4, 1.6, 2.4});
}

// Two titles run at once, so the third starts when the short second one ends: it is over long
// before the long first one (at 5 s of 8 s of work), and the page waits for it and takes its pictures rather than decoding
// its clip a second time. A third title nearly as long as the second would end after the first: the page
// decodes that one's pictures itself, as it cannot draw a frame before the title passes them.
TEST_F(PagePicturesFromTitles, APageTakesTheTitlesOfALateTitleOverWellBeforeTheRunsEnd)
{
    const QString longClip = fixtures::MediaFixtures::shared().testsrc2SineMp4(8);
    const QString shortClip = fixtures::MediaFixtures::shared().testsrc2SineMp4(2);
    const QString otherShortClip = fixtures::MediaFixtures::shared().testsrc2SineMp4(3);
    ASSERT_FALSE(longClip.isEmpty());
    ASSERT_FALSE(shortClip.isEmpty());
    ASSERT_FALSE(otherShortClip.isEmpty());
    jobsAtOnce = 2;
    const auto early = [&] {
        return QList<DVDTitleDataRef>{makeTitleOf({{longClip, 0.0, 8.0}}),
                                      makeTitleOf({{otherShortClip, 0.0, 3.0}}),
                                      makeTitleOf({{shortClip, 0.0, 2.0}})};
    };
    const PageRun own = makePage(early, 3.0, false);
    const PageRun kept = makePage(early, 3.0, true);
    EXPECT_EQ(kept.decoded, 0) << kept.taken << " taken";
    EXPECT_GT(kept.taken, 200);
    expectSamePictures(kept, own, {0.4, 1.6, 2.6});

    const QString seven = fixtures::MediaFixtures::shared().testsrc2SineMp4(7);
    const QString six = fixtures::MediaFixtures::shared().testsrc2SineMp4(6);
    ASSERT_FALSE(seven.isEmpty());
    ASSERT_FALSE(six.isEmpty());
    const auto late = [&] {
        return QList<DVDTitleDataRef>{makeTitleOf({{longClip, 0.0, 8.0}}),
                                      makeTitleOf({{seven, 0.0, 7.0}}),
                                      makeTitleOf({{six, 0.0, 6.0}})};
    };
    const PageRun decoding = makePage(late, 3.0, true);
    ASSERT_TRUE(decoding.succeeded) << qPrintable(decoding.error);
    EXPECT_GT(decoding.decoded, 0) << decoding.taken << " taken";
}

// Every picture the titles keep beyond their share of memory goes to the work folder rather than
// holding the title back: the page read back from there shows what a page that decodes shows, and
// the files are gone with the run.
TEST_F(PagePicturesFromTitles, APageOfPicturesKeptInTheWorkFolderShowsWhatAPageThatDecodesShows)
{
    const QString moving = fixtures::MediaFixtures::shared().testsrc2SineMp4(8);
    const QString slow = ClipFixtures::shared().fullHd10s();
    ASSERT_FALSE(moving.isEmpty());
    ASSERT_FALSE(slow.isEmpty());
    const auto titles = [&] {
        return QList<DVDTitleDataRef>{makeTitleOf({{moving, 0.0, 8.0}}),
                                      makeTitleOf({{slow, 0.0, 10.0}})};
    };
    const PageRun own = makePage(titles, 4.0, false);
    const PageRun kept = makePage(titles, 4.0, true, false, 0);
    EXPECT_GT(kept.taken, 100) << kept.decoded << " decoded";
    EXPECT_TRUE(kept.keptFiles.isEmpty()) << qPrintable(kept.keptFiles.join(' '));
    expectSamePictures(kept, own, {0.52, 1.48, 2.24, 3.56});
}

// The work folder's disk fills while a title writes the page's pictures there (the files stand
// for /dev/full): the run fails saying so, and leaves no menu behind.
TEST_F(PagePicturesFromTitles, AFullDiskWhileKeepingThePagesPicturesFailsTheRunWithoutAMenu)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    const QString moving = fixtures::MediaFixtures::shared().testsrc2SineMp4(8);
    ASSERT_FALSE(moving.isEmpty());
    const auto titles = [&] { return QList<DVDTitleDataRef>{makeTitleOf({{moving, 0.0, 8.0}})}; };
    const PageRun kept = makePage(titles, 4.0, true, false, 0, [](const QString &folder) {
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(
                QFile::link(QStringLiteral("/dev/full"),
                            QDir(folder).filePath(QStringLiteral("kept-pictures-%1.tmp").arg(i))));
        }
    });
    EXPECT_FALSE(kept.succeeded);
    EXPECT_TRUE(kept.error.startsWith(QStringLiteral("Title 1 could not be converted")))
        << qPrintable(kept.error);
    EXPECT_TRUE(kept.error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << qPrintable(kept.error);
    EXPECT_FALSE(QFileInfo::exists(kept.menu));
}

} // namespace
