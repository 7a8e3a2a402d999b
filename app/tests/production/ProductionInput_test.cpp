// Burn's copy of the project is made on the main thread while the window waits: its clips take
// the stills the project's clips already show instead of decoding each clip again, and a clip
// whose still says nothing of its file (one that was offline) still gets a picture of its own.
// The copy opens the very file each clip of the project read, or nothing: a clip whose file was
// replaced, rewritten, cut, turned into a FIFO or removed since is offline in the copy, which is
// then refused, naming the title and the clip, and offline in the project once its file is checked.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/production/ProductionInput.h"
#include "support/AppFakes.h"
#include "support/HostileFiles.h"
#include "testsupport/MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace app_testing;

class ProductionInputStills : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        LMFFMovie::initialize();
        ASSERT_TRUE(folder.isValid());
        made = fixtures::MediaFixtures::shared().h264AacMp4(3);
        ASSERT_FALSE(made.isEmpty()) << qPrintable(fixtures::MediaFixtures::shared().lastError());
    }

    static DVDTitleDataRef titleOf(const MediaDataRef &clip)
    {
        auto title = std::make_shared<DVDTitleData>();
        title->setMediaArray({clip});
        return title;
    }

    // The copy's clip of the copy's only title.
    static MediaDataRef copiedClip(const ProductionInput &input)
    {
        const auto title = std::dynamic_pointer_cast<DVDTitleData>(input.dvd->titles().value(0));
        return title ? title->mediaArray().value(0) : nullptr;
    }

    QTemporaryDir folder;
    QString made;
};

TEST_F(ProductionInputStills, TheCopyTakesTheStillsTheProjectShows)
{
    const QString warningPath = folder.filePath(QStringLiteral("Warning.mp4"));
    ASSERT_TRUE(QFile::copy(made, warningPath));
    const MediaDataRef clip = MediaData::mediaDataWithPath(made);
    const MediaDataRef warning = MediaData::mediaDataWithPath(warningPath);
    ASSERT_TRUE(clip->movie() && warning->movie());
    auto editing = std::make_shared<DVDLibrary>();
    editing->setTitles({titleOf(clip)});
    auto settings = std::make_shared<TempDvdData>();
    settings->setWarningMedia(warning);

    QString error;
    const auto input = ProductionInput::copyOf(editing, {}, settings, QString(), &error);
    ASSERT_TRUE(input) << qPrintable(error);
    const MediaDataRef copied = copiedClip(*input);
    ASSERT_TRUE(copied && copied != clip);
    ASSERT_TRUE(copied->movie());
    EXPECT_NE(copied->movie(), clip->movie());
    // The same picture data, shared: nothing was decoded for it.
    EXPECT_EQ(copied->previewImage().cacheKey(), clip->previewImage().cacheKey());
    const auto copiedWarning
        = std::dynamic_pointer_cast<MediaData>(input->settings->warningMedia());
    ASSERT_TRUE(copiedWarning && copiedWarning != warning);
    EXPECT_EQ(copiedWarning->previewImage().cacheKey(), warning->previewImage().cacheKey());
}

TEST_F(ProductionInputStills, AClipOfflineInTheProjectGetsAStillOfItsFileInTheCopy)
{
    // The file is put back after the import left the clip offline, before Burn is pressed.
    const QString path = folder.filePath(QStringLiteral("Returned.mp4"));
    const MediaDataRef clip = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(clip->isOffline());
    ASSERT_TRUE(QFile::copy(made, path));
    auto editing = std::make_shared<DVDLibrary>();
    editing->setTitles({titleOf(clip)});

    QString error;
    const auto input
        = ProductionInput::copyOf(editing, {}, std::make_shared<TempDvdData>(), QString(), &error);
    ASSERT_TRUE(input) << qPrintable(error);
    const MediaDataRef copied = copiedClip(*input);
    ASSERT_TRUE(copied && copied->movie());
    const QImage still = copied->previewImage();
    EXPECT_NE(still.cacheKey(), clip->previewImage().cacheKey());
    EXPECT_EQ(still.size(), MediaData::thumbnailForMovie(*copied->ffmovie()).size());
}

// Regression: production's copy opened every clip again by its path with no check, and a clip
// whose file was replaced while the project sat open put the other video on the disc, cut with
// this clip's trims and chapters, as a run that ended well.
TEST_F(ProductionInputStills, AClipWhoseFileChangedUnderTheProjectIsOfflineInTheCopyAndNamed)
{
    const QString other = fixtures::MediaFixtures::shared().testsrc2SineMp4(3);
    ASSERT_FALSE(other.isEmpty());
    for (const FileChangeCase &row : fileChanges()) {
        SCOPED_TRACE(row.name);
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString path = work.filePath(QStringLiteral("harbour.mp4"));
        ASSERT_TRUE(QFile::copy(made, path));
        const MediaDataRef clip = MediaData::mediaDataWithPath(path);
        ASSERT_TRUE(clip->movie());
        ASSERT_TRUE(clip->fileIdentity());
        const DVDTitleDataRef title = titleOf(clip);
        title->setName(QStringLiteral("Harbour"));
        auto editing = std::make_shared<DVDLibrary>();
        editing->setTitles({title});
        // Taken on the main thread as Burn takes it, before the file changes.
        QString error;
        const auto archived = ProductionInput::archive(
            editing, {}, std::make_shared<TempDvdData>(), QString(), &error);
        ASSERT_TRUE(archived) << qPrintable(error);

        QString why;
        ASSERT_TRUE(changeFile(path, other, row.change, &why)) << qPrintable(why);
        const bool harmless = row.harmless;
        QStringList lost;
        const auto input = archived->readBack(&error, &lost);
        if (harmless) {
            ASSERT_TRUE(input) << qPrintable(error);
            const MediaDataRef copied = copiedClip(*input);
            ASSERT_TRUE(copied && !copied->isOffline());
            EXPECT_EQ(clip->checkFileNow(), MediaData::FileState::Same);
            EXPECT_FALSE(clip->isOffline());
            continue;
        }
        EXPECT_FALSE(input);
        EXPECT_EQ(lost, QStringList{QStringLiteral("Harbour: harbour.mp4")});
        EXPECT_TRUE(error.contains(QStringLiteral("Harbour: harbour.mp4"))) << qPrintable(error);

        // The project's clip tells the same when its file is checked.
        const MediaData::FileState expected
            = row.change == FileChange::Removed          ? MediaData::FileState::Missing
              : row.change == FileChange::TurnedIntoFifo ? MediaData::FileState::NotRegular
                                                         : MediaData::FileState::Changed;
        EXPECT_EQ(clip->checkFileNow(), expected);
        ASSERT_FALSE(clip->isOffline()) << "only checked";
        clip->setFileLost(QStringLiteral("checked by the test"));
        EXPECT_TRUE(clip->isOffline());
        EXPECT_EQ(title->nameWithOfflineClips(), QStringLiteral("Harbour: harbour.mp4"));
        // A copy made now leaves it out as the project does, and is made.
        const auto later = ProductionInput::copyOf(
            editing, {}, std::make_shared<TempDvdData>(), QString(), &error);
        ASSERT_TRUE(later) << qPrintable(error);
        const MediaDataRef copied = copiedClip(*later);
        ASSERT_TRUE(copied);
        EXPECT_TRUE(copied->isOffline());
    }
}

// A page's music is opened again for the copy as the titles' clips are, checked the same way: a
// music file replaced since makes the copy none rather than a page without its music.
TEST_F(ProductionInputStills, APagesMusicOpensInTheCopyUnlessItsFileWasReplaced)
{
    const QString other = fixtures::MediaFixtures::shared().testsrc2SineMp4(3);
    ASSERT_FALSE(other.isEmpty());
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "as it was");
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString path = work.filePath(QStringLiteral("music.mp4"));
        ASSERT_TRUE(QFile::copy(made, path));
        const MediaDataRef music = MediaData::mediaDataWithPath(path);
        ASSERT_TRUE(music->movie());
        auto page = std::make_shared<DVDMenu>();
        page->setMusic(music);
        auto editing = std::make_shared<DVDLibrary>();
        editing->setMenus({page});
        QString error;
        const auto archived = ProductionInput::archive(
            editing, {}, std::make_shared<TempDvdData>(), QString(), &error);
        ASSERT_TRUE(archived) << qPrintable(error);
        if (replaced) {
            QString why;
            ASSERT_TRUE(changeFile(path, other, FileChange::RenamedOver, &why)) << qPrintable(why);
        }
        const auto input = archived->readBack(&error);
        if (replaced) {
            EXPECT_FALSE(input);
            continue;
        }
        ASSERT_TRUE(input) << qPrintable(error);
        ASSERT_EQ(input->dvd->menus().size(), 1);
        const auto copied
            = std::dynamic_pointer_cast<MediaData>(input->dvd->menus().first()->music());
        ASSERT_TRUE(copied && copied != music);
        EXPECT_FALSE(copied->isOffline());
    }
}

} // namespace
