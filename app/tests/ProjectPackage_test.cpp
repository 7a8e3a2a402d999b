// The project package over real clips and the shipped template library: what a save writes and an
// open reads back, where the media come from, and that a failed or replaced save never leaves a
// package half written.

#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MovieAttributeKeyTable.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Document/ProjectPackageJobs.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/DocumentHost.h"
#include "testsupport/HostilePropertyLists.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// LeakSanitizer reads this hook for its default suppressions, so leaks reported from inside
// libfontconfig.so do not fail a run.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

// Runs installLibraryEnvironment once when the test binary loads, before any test starts; the flag
// is kept only so that the call happens during static initialization.
const bool libraryEnvironment = installLibraryEnvironment();

// Gives the inode number of the file at the path, or 0 when stat fails, so two paths that are hard
// links to one file compare equal; callers check that the file exists first, since two missing
// paths would also both give 0.
ino_t inodeOf(const QString &path)
{
    // Zero-initialised so that no field is left indeterminate when stat fails.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Copies source into folder under name, making the folder if needed. Any existing target is
// removed first because QFile::copy refuses to overwrite. A failed copy is a non-fatal
// expectation, and the target path is still returned.
QString copyOf(const QString &source, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString target = folder + "/" + name;
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << qPrintable(source);
    return target;
}

// Saves the way the application does: a snapshot of the project is taken first and then written.
// current is the package the project was last saved to, empty for a project never saved. A failed
// snapshot fails the test and returns false with nothing written. why receives only writePackage's
// error.
bool save(ProjectContents &project,
          const QString &current,
          const QString &path,
          PackageWriteReport *report = nullptr,
          ProjectPackage::WriteMode mode = ProjectPackage::WriteMode::Update,
          QString *why = nullptr)
{
    QString error;
    auto snapshot = ProjectPackage::takeSnapshot(project, current, &error);
    EXPECT_TRUE(snapshot) << qPrintable(error);
    if (!snapshot)
        return false;
    const bool ok = ProjectPackage::writePackage(*snapshot, path, mode, report, &error);
    if (why)
        *why = error;
    return ok;
}

// Reads a package and fails the test on error; a failed read gives a default ProjectContents whose
// dvd is null, which callers assert on.
ProjectContents open(const QString &path)
{
    QString error;
    auto read = ProjectPackage::readPackage(path, &error);
    EXPECT_TRUE(read) << qPrintable(error);
    return read ? *read : ProjectContents();
}

// Casts each title object to DVDTitleData; an object of another type becomes a null entry rather
// than being skipped, so indexes still match dvd->titles().
QList<DVDTitleDataRef> titlesOf(const ProjectContents &project)
{
    QList<DVDTitleDataRef> titles;
    for (const auto &object : project.dvd->titles())
        titles.append(std::dynamic_pointer_cast<DVDTitleData>(object));
    return titles;
}

// Every test gets a fresh temporary folder with its own copies of a red and a blue clip under src,
// because tests delete them, link them into packages or put a FIFO in their place.
class ProjectPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An assertion in SetUp stops the test before any path under an invalid folder is used.
        ASSERT_TRUE(work.isValid());
        red = copyOf(ClipFixtures::shared().colour("red", 2), work.filePath("src"), "red.mp4");
        blue = copyOf(ClipFixtures::shared().colour("blue", 2), work.filePath("src"), "blue.mp4");
    }

    QTemporaryDir work;
    QString red;
    QString blue;
};

TEST_F(ProjectPackageTest, ANewProjectHasOneBlankWidePageAt4000)
{
    const ProjectContents project = ProjectPackage::newProject();
    ASSERT_TRUE(project.dvd && project.tempDvdData);
    EXPECT_EQ(project.dvd->dvdBitrate(), 4000);
    EXPECT_EQ(project.dvd->format(), 1);
    EXPECT_EQ(project.dvd->aspectType(), 1);
    EXPECT_TRUE(project.dvd->playTitleSequence());
    EXPECT_TRUE(project.dvd->menuLoop());
    ASSERT_EQ(project.dvd->menus().size(), 1);
    const auto page = project.dvd->menus().first();
    // A new project has one 854 by 480 page.
    EXPECT_EQ(page->menuSize(), QSizeF(854, 480));
    // The page has buttons but no title items, so every style record of a new project belongs to a
    // button.
    EXPECT_TRUE(DVDMenuExtention::titleItems(*page).isEmpty());
    EXPECT_FALSE(DVDMenuExtention::buttonItems(*page).isEmpty());
    // Each button has its style record.
    EXPECT_EQ(project.tempDataArray.size(), DVDMenuExtention::buttonItems(*page).size());
}

TEST_F(ProjectPackageTest, SaveThenOpenKeepsTitlesPagesFramesAndStyleRecords)
{
    ProjectContents project = makeProject({red, blue});
    project.dvd->setDvdBitrate(6000);
    project.tempDvdData->setShowPlayButton(false);
    const auto page = project.dvd->menus().first();
    const auto items = DVDMenuExtention::titleItems(*page);
    ASSERT_EQ(items.size(), 2);
    // makeProject lays title items out in a row at y 276. The second one is moved and resized so
    // that the read must give back the edited frame rather than the default layout.
    EXPECT_EQ(items[0]->frame().topLeft(), QPointF(76, 276));
    EXPECT_EQ(items[1]->frame().topLeft(), QPointF(336, 276));
    items[1]->setFrame(QRectF(400, 100, 200, 150));
    project.tempDataArray.last()->setTitleRoundValue(0.25);
    const QString package = work.filePath("one.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    // A package is a folder holding a project file and a temp folder.
    EXPECT_TRUE(QFileInfo(package + "/temp").isDir());
    EXPECT_TRUE(QFileInfo(package + "/project").isFile());

    const ProjectContents read = open(package);
    ASSERT_TRUE(read.dvd);
    EXPECT_EQ(read.dvd->dvdBitrate(), 6000);
    EXPECT_FALSE(read.tempDvdData->showPlayButton());
    const auto titles = titlesOf(read);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0]->name(), "Title 1");
    EXPECT_EQ(titles[1]->name(), "Title 2");
    ASSERT_EQ(titles[1]->mediaArray().size(), 1);
    // The clip keeps its source path and opens a movie again on read.
    EXPECT_EQ(titles[1]->mediaArray()[0]->path(), blue);
    EXPECT_TRUE(titles[1]->mediaArray()[0]->movie());
    ASSERT_EQ(read.dvd->menus().size(), 1);
    const auto readItems = DVDMenuExtention::titleItems(*read.dvd->menus().first());
    ASSERT_EQ(readItems.size(), 2);
    // The untouched first item keeps its default place and its 240 by 180 size.
    EXPECT_EQ(readItems[0]->frame(), QRectF(76, 276, 240, 180));
    EXPECT_EQ(readItems[1]->frame(), QRectF(400, 100, 200, 150));
    // Jumps are compared by pointer: a read item points at the very title object the read project
    // holds, so links are rebuilt between the read objects.
    EXPECT_EQ(readItems[0]->jump(), titles[0]);
    EXPECT_EQ(readItems[1]->jump(), titles[1]);
    ASSERT_EQ(read.tempDataArray.size(), project.tempDataArray.size());
    // The last style record still refers to the second title item after the round trip, and it
    // keeps its edited round value.
    EXPECT_EQ(read.tempDataArray.last()->currentMedia(), readItems[1]);
    EXPECT_DOUBLE_EQ(read.tempDataArray.last()->titleRoundValue(), 0.25);
}

// Opening a package of a thousand titles decoded a thousand thumbnails, a tenth of a second each,
// before the window could show the project; the reader leaves them to whoever shows them.
TEST_F(ProjectPackageTest, TheReaderOpensEveryClipButDecodesNoThumbnail)
{
    ProjectContents project = makeProject({red, blue});
    const QString package = work.filePath("stills.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    const ProjectContents read = open(package);
    const auto titles = titlesOf(read);
    ASSERT_EQ(titles.size(), 2);
    for (const auto &title : titles) {
        ASSERT_EQ(title->mediaArray().size(), 1);
        const MediaDataRef clip = title->mediaArray().first();
        EXPECT_TRUE(clip->movie());
        // Right after the open each clip has a movie, but its still is only pending.
        EXPECT_TRUE(clip->isPreviewPending());
        // Asking for the still makes it on demand; its size must match the still of the clip it
        // was saved from, paired by the title's index.
        const QImage made = clip->previewImage();
        EXPECT_EQ(
            made.size(),
            titlesOf(project)[titles.indexOf(title)]->mediaArray().first()->previewImage().size());
        // Once made, the still is no longer pending.
        EXPECT_FALSE(clip->isPreviewPending());
    }
}

// A project's clips come out of the open idle: every decoder opened to learn what a clip holds is
// let go of, no demuxer is held and no frame is kept, and each clip answers and shows what the
// clip it was saved from did.
TEST_F(ProjectPackageTest, TheReaderLeavesEveryClipIdleWithTheSameAnswersAndStills)
{
    ProjectContents project = makeProject({red, blue});
    const QString package = work.filePath("idle.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    // The saved clips' own stills may still be in the making: counted before they end, their
    // decoders would look like the reader's.
    for (const auto &title : titlesOf(project))
        for (const auto &clip : title->mediaArray())
            if (clip->ffmovie())
                clip->ffmovie()->flushOperation();
    // The counts are taken after the saved clips' work has ended, so the only difference can come
    // from the reader.
    const int decodersBefore = LMFFMediaStream::openDecoderCount();
    const int demuxersBefore = LMMediaSource::openDemuxerCount();
    const int framesBefore = LMFFMediaStream::heldFrameCount();
    const ProjectContents read = open(package);
    const auto titles = titlesOf(read);
    ASSERT_EQ(titles.size(), 2);
    for (const auto &title : titles) {
        ASSERT_EQ(title->mediaArray().size(), 1);
        ASSERT_TRUE(title->mediaArray().first()->ffmovie());
        // Each read clip's own pending work is ended before counting, so that work still under way
        // is not taken for something the reader kept.
        title->mediaArray().first()->ffmovie()->flushOperation();
    }
    // Each count must be back to its value before the open.
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), decodersBefore);
    EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore);
    EXPECT_EQ(LMFFMediaStream::heldFrameCount(), framesBefore);
    for (int i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(i);
        const MediaDataRef clip = titles[i]->mediaArray().first();
        const MediaDataRef saved = titlesOf(project)[i]->mediaArray().first();
        // Each read clip is paired with the saved clip at the same index, and its duration, start
        // time, codecs and still must match.
        EXPECT_EQ(clip->ffmovie()->duration(), saved->ffmovie()->duration());
        EXPECT_EQ(clip->source()->start_time(), saved->source()->start_time());
        EXPECT_EQ(clip->source()->codecs(), saved->source()->codecs());
        EXPECT_EQ(clip->previewImage(), saved->previewImage());
    }
}

TEST_F(ProjectPackageTest, MediaShareTheSourceInodeAndASecondSaveLinksNothing)
{
    ProjectContents project = makeProject({red, blue});
    const QString package = work.filePath("linked.dwproj");
    PackageWriteReport first;
    ASSERT_TRUE(save(project, QString(), package, &first));
    // The first save hard-links both clips into the package and copies nothing.
    EXPECT_EQ(first.linked, 2);
    EXPECT_EQ(first.copied, 0);
    const auto clip = titlesOf(project)[0]->mediaArray()[0];
    // pathForResourcePath maps the clip's resource path to its place inside the package.
    const QString packaged = ProjectPackage::pathForResourcePath(clip->resourcePath(), package);
    ASSERT_TRUE(QFileInfo(packaged).isFile());
    // The packaged media and the source share one inode, so the package takes no second copy of
    // the data.
    EXPECT_EQ(inodeOf(packaged), inodeOf(red));

    PackageWriteReport second;
    // Saving again into the same package finds both media already present and neither links nor
    // copies.
    ASSERT_TRUE(save(project, package, package, &second));
    EXPECT_EQ(second.linked, 0);
    EXPECT_EQ(second.copied, 0);
    EXPECT_EQ(second.present, 2);
}

TEST_F(ProjectPackageTest, OpensFromItsCopiesOnceTheSourcesAreGoneAndSaveAsIsComplete)
{
    ProjectContents project = makeProject({red, blue});
    const QString package = work.filePath("moved.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    // The project is dropped before its sources are deleted.
    project = ProjectContents();
    ASSERT_TRUE(QFile::remove(red));
    ASSERT_TRUE(QFile::remove(blue));

    ProjectContents read = open(package);
    const auto titles = titlesOf(read);
    ASSERT_EQ(titles.size(), 2);
    for (const auto &title : titles) {
        ASSERT_EQ(title->mediaArray().size(), 1);
        const auto clip = title->mediaArray()[0];
        EXPECT_TRUE(clip->movie()) << qPrintable(clip->path());
        // With the sources gone, each clip opens from the package's copy.
        EXPECT_EQ(clip->openedPath(),
                  ProjectPackage::pathForResourcePath(clip->resourcePath(), package));
    }

    // Save As from it: the new package takes its media from the old one's copies.
    const QString copy = work.filePath("copy.dwproj");
    PackageWriteReport report;
    // Save As with Replace into a new package, passing the old package as the current one.
    ASSERT_TRUE(save(read, package, copy, &report, ProjectPackage::WriteMode::Replace));
    // Both media are linked from the old package's copies and none is missing.
    EXPECT_EQ(report.linked, 2);
    EXPECT_TRUE(report.missing.isEmpty());
    read = ProjectContents();
    // The old package is deleted before the copy is opened, so the copy must hold its media
    // itself.
    QDir(package).removeRecursively();
    const ProjectContents again = open(copy);
    for (const auto &title : titlesOf(again))
        EXPECT_TRUE(title->mediaArray()[0]->movie());
}

TEST_F(ProjectPackageTest, ASnapshotIsWhatGetsWrittenWhateverHappensAfterIt)
{
    // Regression: the live project was archived on the worker, after the user could edit again.
    ProjectContents project = makeProject({red});
    QString error;
    auto snapshot = ProjectPackage::takeSnapshot(project, QString(), &error);
    ASSERT_TRUE(snapshot) << qPrintable(error);
    // These edits reach only the live project after the snapshot; the read must show the name and
    // the 4000 bitrate from the moment of the snapshot.
    titlesOf(project)[0]->setName("Renamed later");
    project.dvd->setDvdBitrate(9000);
    const QString package = work.filePath("snap.dwproj");
    ASSERT_TRUE(ProjectPackage::writePackage(
        *snapshot, package, ProjectPackage::WriteMode::Update, nullptr, &error));
    const ProjectContents read = open(package);
    EXPECT_EQ(titlesOf(read)[0]->name(), "Title 1");
    EXPECT_EQ(read.dvd->dvdBitrate(), 4000);
}

TEST_F(ProjectPackageTest, AClipEditMadeAfterASaveReachesTheNextArchive)
{
    // A save refreshes every clip's stored edits before its walk and the walk takes them as they
    // are; an edit after it must still be refreshed by the next save and by any other archive
    // of the clip.
    ProjectContents project = makeProject({red});
    const MediaDataRef clip = titlesOf(project)[0]->mediaArray().value(0);
    ASSERT_TRUE(clip && clip->movie());
    // Unarchives a clip from its own archive and reads its stored volume; -1 stands for an archive
    // that did not give back a clip.
    const auto storedVolume = [](const QByteArray &archive) {
        const auto copy = std::dynamic_pointer_cast<MediaData>(
            platform::objectFromVariant(platform::KeyedUnarchiver::unarchive(archive)));
        return copy ? copy->movieAttributes().value("volume").toDouble() : -1.0;
    };
    const QString package = work.filePath("edits.dwproj");
    // Opens the package again and reads the stored volume of its first clip, with -1 when there is
    // none.
    const auto savedVolume = [&] {
        const ProjectContents read = open(package);
        const MediaDataRef saved = titlesOf(read)[0]->mediaArray().value(0);
        return saved ? saved->movieAttributes().value("volume").toDouble() : -1.0;
    };

    // The edit is made on the movie engine; the save must carry it into the clip's stored
    // attributes.
    ASSERT_TRUE(MovieAttributeKeyTable::setEngineValue(*clip->movie(), "volume", 0.25));
    ASSERT_TRUE(save(project, QString(), package));
    EXPECT_DOUBLE_EQ(savedVolume(), 0.25);

    ASSERT_TRUE(MovieAttributeKeyTable::setEngineValue(*clip->movie(), "volume", 0.5));
    // Archiving the clip on its own, outside any save, also refreshes its stored edits.
    EXPECT_DOUBLE_EQ(
        storedVolume(platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(clip)))),
        0.5);
    // A further edit after that archive must still reach the next save into the same package.
    ASSERT_TRUE(MovieAttributeKeyTable::setEngineValue(*clip->movie(), "volume", 0.75));
    ASSERT_TRUE(save(project, package, package));
    EXPECT_DOUBLE_EQ(savedVolume(), 0.75);
}

TEST_F(ProjectPackageTest, StyleRecordsOfItemsOnNoPageAreDroppedAtSaveAndOpen)
{
    ProjectContents project = makeProject({red});
    const int onPages = project.tempDataArray.size();
    // One stray record points at a title slot that is on no page, and a second one points at
    // nothing.
    auto stray = std::make_shared<TempEditData>();
    stray->setCurrentMedia(makeTitleSlot());
    project.tempDataArray.append(stray);
    project.tempDataArray.append(std::make_shared<TempEditData>());
    const QString package = work.filePath("pruned.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    // The save prunes the live project as well: the two extra records are gone and the stray one
    // no longer points at its slot.
    EXPECT_EQ(project.tempDataArray.size(), onPages);
    EXPECT_FALSE(stray->currentMedia());
    // The reader keeps only the records of items on pages.
    EXPECT_EQ(open(package).tempDataArray.size(), onPages);
}

TEST_F(ProjectPackageTest, ABareDiscModelRebuildsItsStyleRecords)
{
    ProjectContents project = makeProject({red, blue});
    const QString package = work.filePath("old.dwproj");
    QDir().mkpath(package);
    // Only the disc model is archived into the project file, with no style records and no temp
    // folder.
    ASSERT_TRUE(platform::KeyedArchiver::archiveToFile(QVariant::fromValue(ObjectRef(project.dvd)),
                                                       package + "/project"));
    const ProjectContents read = open(package);
    ASSERT_TRUE(read.dvd && read.tempDvdData);
    const auto page = read.dvd->menus().first();
    // The reader rebuilds one style record for each page item, in item order.
    EXPECT_EQ(read.tempDataArray.size(), page->items().size());
    for (const auto &item : DVDMenuExtention::titleItems(*page))
        EXPECT_TRUE(item->useFrame());
    for (qsizetype i = 0; i < page->items().size(); ++i)
        EXPECT_EQ(read.tempDataArray[i]->currentMedia(), page->items()[i]);
}

TEST_F(ProjectPackageTest, ADamagedOrMissingProjectIsAnErrorNotAnEmptyProject)
{
    // Regression: such a package opened as an empty project bound to it, overwritten at the next
    // save.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool write;
    };
    // Every row must fail with an error message; none may open as an empty project.
    const Case cases[] = {
        {"no project file", {}, false},
        {"not an archive", "garbage, not a property list", true},
        {"an archive of something else",
         platform::KeyedArchiver::archivedData(QVariant(QStringLiteral("text"))),
         true},
        // Regression: libplist's recursive parser overflowed the stack (SIGSEGV) on this one.
        {"a property list nested 100,000 deep",
         testsupport::nestedBinaryPropertyList(100000),
         true},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Hashing the case name gives each case its own package folder.
        const QString package = work.filePath(QString("bad-%1.dwproj").arg(qHash(row.name)));
        QDir().mkpath(package);
        // The first case leaves a package folder with no project file in it.
        if (row.write) {
            QFile file(package + "/project");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
        }
        QString error;
        EXPECT_FALSE(ProjectPackage::readPackage(package, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Regression: a clip whose source had become a FIFO blocked the open in the demuxer for ever; an
// empty copy in the package made the clip offline although its source was intact.
TEST_F(ProjectPackageTest, ClipsOpenOnlyFromMediaFilesAndAnEmptyCopyGivesWayToTheSource)
{
    ProjectContents project = makeProject({red, blue});
    const QString package = work.filePath("hostile.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    project = ProjectContents();
    const auto clipsOf = [](const ProjectContents &read) {
        QList<MediaDataRef> clips;
        for (const auto &title : titlesOf(read))
            clips.append(title->mediaArray().value(0));
        return clips;
    };
    const QList<MediaDataRef> saved = clipsOf(open(package));
    ASSERT_EQ(saved.size(), 2);
    // The paths of the packaged copies are found through a first read of the package.
    const QString redCopy = ProjectPackage::pathForResourcePath(saved[0]->resourcePath(), package);
    const QString blueCopy = ProjectPackage::pathForResourcePath(saved[1]->resourcePath(), package);

    // The red copy is emptied (it is a hard link to the source, so it goes first); the blue one
    // is gone and its source is a FIFO now.
    ASSERT_TRUE(QFile::remove(redCopy));
    // A new empty file takes the copy's place, so it has its own inode and the red source keeps
    // its data.
    QFile empty(redCopy);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(QFile::remove(blueCopy));
    ASSERT_TRUE(QFile::remove(blue));
    // The blue source becomes a FIFO with owner-only read and write permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(blue).constData(), 0600), 0);

    // Should the open block on the FIFO, a writer unblocks it after the deadline so that the
    // test fails instead of hanging.
    std::atomic<bool> opened{false};
    // Polls every 20 ms for up to 30 seconds. If the open has not come back by then, opening the
    // FIFO for writing unblocks a reader stuck opening it. Without a reader, the non-blocking open
    // fails, so the descriptor is checked before it is closed.
    std::thread watchdog([&] {
        const QDeadlineTimer deadline(30000);
        while (!opened && !deadline.hasExpired())
            QThread::msleep(20);
        if (!opened) {
            const int fd = ::open(QFile::encodeName(blue).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    QString error;
    const auto read = ProjectPackage::readPackage(package, &error);
    const bool inTime = !opened.exchange(true);
    // The watchdog ends as soon as opened is set, or after it has fired.
    watchdog.join();
    ASSERT_TRUE(inTime);
    ASSERT_TRUE(read) << qPrintable(error);
    const QList<MediaDataRef> clips = clipsOf(*read);
    ASSERT_EQ(clips.size(), 2);
    EXPECT_TRUE(clips[0]->movie());
    // The empty copy gives way: the red clip opens from its source.
    EXPECT_EQ(clips[0]->openedPath(), red);
    // The blue clip stays offline but keeps its path, so a later open or save can still find it.
    EXPECT_FALSE(clips[1]->movie());
    EXPECT_EQ(clips[1]->path(), blue);

    // The next save puts the media back in place of the empty copy.
    ProjectContents again = *read;
    // The next save replaces the empty copy with the media, and makes no copy for the offline
    // clip.
    ASSERT_TRUE(save(again, package, package));
    EXPECT_EQ(QFileInfo(redCopy).size(), QFileInfo(red).size());
    EXPECT_FALSE(QFileInfo::exists(blueCopy));

    // A FIFO is refused also when a person chooses it, as are folders and character devices;
    // a block device is not (it is a disc).
    EXPECT_FALSE(MediaData::isOpenableMediaPath(blue));
    EXPECT_FALSE(MediaData::isOpenableMediaPath(work.path()));
    EXPECT_FALSE(MediaData::isOpenableMediaPath("/dev/zero"));
    EXPECT_FALSE(MediaData::isOpenableMediaPath(work.filePath("absent.mp4")));
    EXPECT_TRUE(MediaData::isOpenableMediaPath(red));
    EXPECT_FALSE(MediaData::mediaDataWithPath(blue)->movie());
}

// Gives the names in folder that start with a dot, in the order QDir lists them, which is by name
// by default.
QStringList hiddenEntries(const QString &folder)
{
    QStringList hidden;
    for (const QString &name :
         QDir(folder).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
        if (name.startsWith('.'))
            hidden.append(name);
    return hidden;
}

TEST_F(ProjectPackageTest, LeftoversOfKilledSavesGoAtTheNextOpenOrSave)
{
    ProjectContents project = makeProject({red});
    const QString package = work.filePath("kept.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    // Leftovers belonging to this package are named after it, with a dot in front and a suffix for
    // the saving or replaced stage.
    const QStringList leftovers
        = {".kept.dwproj.saving-0123456789ab", ".kept.dwproj.replaced-ba9876543210"};
    // Not ours: another package's leftover, and a hidden folder of the person's own.
    const QStringList others = {".other.dwproj.saving-0123456789ab", ".kept.dwproj.notes"};
    for (const QString &name : leftovers + others)
        ASSERT_TRUE(QDir().mkpath(work.filePath(name + "/resource")));

    EXPECT_TRUE(open(package).dvd);
    // Opening the package removes only its own two leftovers; the other package's leftover and the
    // person's hidden folder stay.
    EXPECT_EQ(hiddenEntries(work.path()),
              QStringList({".kept.dwproj.notes", ".other.dwproj.saving-0123456789ab"}));

    for (const QString &name : leftovers)
        ASSERT_TRUE(QDir().mkpath(work.filePath(name)));
    ASSERT_TRUE(save(project, package, package));
    // A save into the package also clears the leftovers made again; only the two entries that are
    // not its own remain.
    EXPECT_EQ(hiddenEntries(work.path()).size(), 2);

    // With no package at the path they may be the only copies: they stay.
    ASSERT_TRUE(QDir(package).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(work.filePath(leftovers[0])));
    // With no package at the path, nothing is removed and the count returned is 0.
    EXPECT_EQ(ProjectPackage::removeSaveLeftovers(package), 0);
    EXPECT_TRUE(QFileInfo(work.filePath(leftovers[0])).isDir());
}

// Run as a child of the crash test below (the variable names the package): saves over the
// package again and again, alternating two versions, until it is killed.
const char kSaveOverVariable[] = "DW_TEST_SAVE_OVER_PACKAGE";

TEST(ProjectPackageSaveChild, SavesOverThePackageUntilKilled)
{
    // The package path comes from the environment; without it, the test skips.
    const QString package = qEnvironmentVariable(kSaveOverVariable);
    if (package.isEmpty())
        GTEST_SKIP() << "runs only as the child of the Save As crash test";
    ProjectContents project = ProjectPackage::newProject();
    for (int round = 0;; ++round) {
        // Even rounds write 5000 and odd rounds 6000, so each save differs from the one before it.
        project.dvd->setDvdBitrate(round % 2 ? 6000 : 5000);
        QString error;
        auto snapshot = ProjectPackage::takeSnapshot(project, package, &error);
        ASSERT_TRUE(snapshot) << qPrintable(error);
        ASSERT_TRUE(ProjectPackage::writePackage(
            *snapshot, package, ProjectPackage::WriteMode::Replace, nullptr, &error))
            << qPrintable(error);
        // Printed once the first save is complete, so the parent knows a package of the child's is
        // in place before it kills.
        if (round == 0)
            fprintf(stdout, "saving\n"), fflush(stdout);
    }
}

// Regression: Save As renamed the old package aside and then the new one in; a kill between the
// two left nothing at the path.
TEST_F(ProjectPackageTest, SaveAsKilledAtRandomMomentsLeavesTheOldOrTheNewPackage)
{
    const QString package = work.filePath("precious.dwproj");
    ProjectContents old = ProjectPackage::newProject();
    ASSERT_TRUE(save(old, QString(), package));
    // A fixed seed makes the kill moments the same on every run.
    QRandomGenerator random(20261211);
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kSaveOverVariable, package);
        child.setProcessEnvironment(environment);
        // Runs this same test binary, limited to the child test above.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ProjectPackageSaveChild.*"});
        ASSERT_TRUE(child.waitForStarted());
        const QDeadlineTimer deadline(60000);
        // Reads the child's output until it reports its first save, it stops running, or 60
        // seconds pass.
        while (!child.readAllStandardOutput().contains("saving") && !deadline.hasExpired()
               && child.state() == QProcess::Running)
            child.waitForReadyRead(100);
        // A child that exited early fails the test, with its error output shown.
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().constData();
        // The kill lands at a random moment within a few saves.
        QThread::usleep(random.bounded(20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));

        QString error;
        const auto read = ProjectPackage::readPackage(package, &error);
        ASSERT_TRUE(read) << qPrintable(error);
        // The package must open, holding the original 4000 version or one of the child's two
        // versions.
        EXPECT_TRUE(QList<int>({4000, 5000, 6000}).contains(read->dvd->dvdBitrate()));
    }
    // A Replace save from this process leaves no hidden entries beside the package, and puts the
    // original back.
    ASSERT_TRUE(save(old, package, package, nullptr, ProjectPackage::WriteMode::Replace));
    EXPECT_EQ(hiddenEntries(work.path()), QStringList());
    EXPECT_EQ(open(package).dvd->dvdBitrate(), 4000);
}

TEST_F(ProjectPackageTest, AFailedMediaCopyIsReportedAndTheProjectIsNotTouched)
{
    // Regression: failed links and copies were ignored and the save reported success.
    ProjectContents project = makeProject({red});
    const QString package = work.filePath("stuck.dwproj");
    ASSERT_TRUE(save(project, QString(), package));
    // The project file's bytes are kept so that the test can later check it was not rewritten.
    QFile projectFile(package + "/project");
    ASSERT_TRUE(projectFile.open(QIODevice::ReadOnly));
    const QByteArray before = projectFile.readAll();
    projectFile.close();
    // A second clip whose place in the package cannot be made: "resource" is a plain file now.
    QDir(package + "/resource").removeRecursively();
    QFile blocker(package + "/resource");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The second title's clip has to be placed in the package, which now fails.
    addTitle(project, blue, "Title 2");
    QString why;
    // The save must fail and give a reason.
    EXPECT_FALSE(save(project, package, package, nullptr, ProjectPackage::WriteMode::Update, &why));
    EXPECT_FALSE(why.isEmpty());
    ASSERT_TRUE(projectFile.open(QIODevice::ReadOnly));
    // The project file must be exactly as it was before the failed save.
    EXPECT_EQ(projectFile.readAll(), before);
}

TEST_F(ProjectPackageTest, SavingOverAPlainFileOrAnotherPackageReplacesItWhole)
{
    ProjectContents project = makeProject({red});
    const QString plain = work.filePath("plain.dwproj");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // A plain file at the path is replaced by a package folder that opens.
    ASSERT_TRUE(save(project, QString(), plain, nullptr, ProjectPackage::WriteMode::Replace));
    EXPECT_TRUE(QFileInfo(plain).isDir());
    EXPECT_TRUE(open(plain).dvd);

    const QString other = work.filePath("other.dwproj");
    ProjectContents second = makeProject({blue});
    ASSERT_TRUE(save(second, QString(), other));
    // An extra file in the target package must not survive a Replace.
    QFile extra(other + "/resource/leftover");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    // Replaces the other package with this project, naming the first package as the current one.
    ASSERT_TRUE(save(project, plain, other, nullptr, ProjectPackage::WriteMode::Replace));
    EXPECT_FALSE(QFileInfo::exists(other + "/resource/leftover"));
    // The replaced package now holds this project's red clip.
    EXPECT_EQ(titlesOf(open(other))[0]->mediaArray()[0]->path(), red);
    // Nothing is left beside the packages.
    const QStringList hidden
        = QDir(work.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot);
    // No hidden temporaries are left in the working folder after either save.
    for (const QString &name : hidden)
        EXPECT_FALSE(name.startsWith('.')) << qPrintable(name);
}

TEST_F(ProjectPackageTest, JobsReadOnTheWorkerAndAnswerOnTheMainThread)
{
    ProjectContents project = makeProject({red});
    const QString package = work.filePath("jobs.dwproj");
    ProjectPackageJobs jobs;
    bool saved = false;
    // The save runs on the worker; its callback has to run on the application's main thread.
    ASSERT_TRUE(jobs.save(project,
                          QString(),
                          package,
                          ProjectPackage::WriteMode::Update,
                          [&](bool ok, const QString &) {
                              EXPECT_EQ(QThread::currentThread(), application().thread());
                              saved = ok;
                          }));
    EXPECT_TRUE(jobs.isBusy());
    // A second job is refused while the save is still busy.
    EXPECT_FALSE(jobs.open(package, [](std::optional<ProjectContents>, QString) {}));
    // Pumps events until the worker is idle, for up to 60 seconds, so that the queued callback can
    // run.
    ASSERT_TRUE(runUntil([&] { return !jobs.isBusy(); }, 60000));
    EXPECT_TRUE(saved);

    std::optional<ProjectContents> read;
    // The open is also read on the worker, and its contents are handed to the callback on the main
    // thread.
    ASSERT_TRUE(jobs.open(package, [&](std::optional<ProjectContents> contents, QString) {
        EXPECT_EQ(QThread::currentThread(), application().thread());
        read = std::move(contents);
    }));
    ASSERT_TRUE(runUntil([&] { return !jobs.isBusy(); }, 60000));
    ASSERT_TRUE(read && read->dvd);
    EXPECT_EQ(titlesOf(*read).size(), 1);
}

} // namespace
