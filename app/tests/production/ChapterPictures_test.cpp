// Chapters begin on the picture that was marked: a disc without menus of one title of two clips,
// with a chapter marker in each, produced by the application's conversion and the real dvdauthor
// and read back with lsdvd and ffprobe. Every chapter lasts what the project says within one
// frame, and the title's groups of pictures begin on each chapter and are never longer than 15
// (PAL) or 18 (NTSC) pictures.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MarkerItem.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/production/ConvertProgressWindowController.h"
#include "app/production/DVDTitleVideo.h"
#include "app/production/ProductionDiscModel.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/ProductionFixtures.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/ProbeFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace app_testing;
using State = ProductionResult::State;

namespace {

constexpr int64_t kSecond = 1000000;

const auto *const environment
    = ::testing::AddGlobalTestEnvironment(new production_fixtures::ShippedApplication(true));

// A clip of the colour, trimmed to seconds, with a chapter marker at marker seconds.
MediaDataRef markedClip(const QString &colour, double seconds, double marker)
{
    const QString path = ClipFixtures::shared().colour(colour, int(std::ceil(seconds)) + 1);
    EXPECT_FALSE(path.isEmpty());
    auto media = MediaData::mediaDataWithPath(path);
    EXPECT_TRUE(media->movie()) << qPrintable(path);
    if (!media->movie())
        return media;
    media->movie()->setTrimStart(0);
    media->movie()->setTrimStop(int64_t(std::llround(seconds * kSecond)));
    auto mark = std::make_shared<MarkerItem>();
    mark->setMarkOriginTime(int64_t(std::llround(marker * kSecond)));
    mark->setMarkShowTime(mark->markOriginTime());
    media->setMarkerArray({mark});
    return media;
}

TEST(ChapterPictures, ChaptersOfAProducedDiscBeginOnTheMarkedPictures)
{
    const QString missing
        = production_fixtures::missingTool({"ffmpeg", "ffprobe", "dvdauthor", "lsdvd"});
    if (!missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing) << " is missing";
    struct Row
    {
        const char *name;
        bool pal;
        int group;
    };
    // Markers at 1.32 s in the first clip and 1.72 s in the second, joined at 2 s: chapters
    // at 1.32, 2 and 3.72 s, none on the encoder's own rhythm of 0.6 s.
    const Row rows[] = {{"PAL", true, 15}, {"NTSC", false, 18}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ProjectOwner window;
        auto title = std::make_shared<DVDTitleData>();
        const MediaDataRef first = markedClip(QStringLiteral("red"), 2.0, 1.32);
        const MediaDataRef second = markedClip(QStringLiteral("blue"), 4.0, 1.72);
        ASSERT_TRUE(first->movie() && second->movie());
        title->setMediaArray({first, second});
        first->setSuperData(title);
        second->setSuperData(title);
        auto editing = std::make_shared<DVDLibrary>();
        editing->setFormat(row.pal ? 1 : 0);
        editing->setAspectType(0);
        editing->setDvdBitrate(4000);
        editing->setNoMenu(true);
        DVDLibraryExtention::updateDVDTitles(*editing, {title});
        window.setDvd(editing);
        const DVDLibraryRef disc = Discwright::ProductionDiscModel::getDVDObj(window);
        ASSERT_TRUE(disc);
        ASSERT_EQ(disc->titles().size(), 1);
        const auto produced
            = platform::objectCast<Discwright::DVDTitleVideo>(disc->titles().first());
        ASSERT_TRUE(produced);
        QList<double> lengths;
        for (const auto &chapter : produced->chapterVideos())
            lengths.append(chapter->duration());
        ASSERT_EQ(lengths.size(), 4);
        const QList<double> marked{1.32, 0.68, 1.72, 2.28};
        for (qsizetype i = 0; i < lengths.size(); ++i)
            ASSERT_NEAR(lengths[i], marked[i], 1e-6) << "chapter " << i + 1 << " of the project";

        auto presenter = std::make_shared<production_fixtures::RecordingPresenter>();
        ConvertProgressWindowController controller;
        controller.setPresenter(presenter);
        controller.setTempWorkPath(dir.filePath(QStringLiteral("out/temp")));
        controller.setWorkflowTiming({100, 5000, 1000});
        const QString folder = dir.filePath(QStringLiteral("out/Chapters"));
        const ProductionResult result = production_fixtures::runToEnd(
            controller, [&] { return controller.burnMedia(disc, folder); });
        ASSERT_EQ(result.state, State::Done) << qPrintable(result.reason);

        const testing_support::DiscInfo read = production_fixtures::readDiscApart(folder);
        ASSERT_TRUE(read.ok) << qPrintable(read.error);
        ASSERT_EQ(read.titles.size(), 1);
        const auto &chapters = read.titles.first().chapters;
        ASSERT_EQ(chapters.size(), lengths.size());
        const double frame = row.pal ? 0.04 : 1001.0 / 30000.0;
        for (qsizetype i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(chapters[i].lengthSeconds, lengths[i], frame) << "chapter " << i + 1;

        // The title's pictures: a group begins on the picture of every chapter point.
        const QString vob = QDir(folder).filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
        const QStringList types = fixtures::ffprobePictureTypes(vob);
        ASSERT_FALSE(types.isEmpty());
        const double fps = 1.0 / frame;
        double start = 0.0;
        for (qsizetype i = 0; i + 1 < lengths.size(); ++i) {
            start += lengths[i];
            const auto picture = qsizetype(std::llround(start * fps));
            ASSERT_LT(picture, types.size());
            EXPECT_EQ(types[picture], QStringLiteral("I")) << "chapter point at " << start;
        }
        qsizetype lastKey = 0;
        for (qsizetype i = 0; i < types.size(); ++i) {
            if (types[i] != QStringLiteral("I"))
                continue;
            EXPECT_LE(i - lastKey, row.group) << "the group before picture " << i;
            lastKey = i;
        }
    }
}

} // namespace
