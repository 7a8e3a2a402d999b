// Which thread may write a record: the project's records belong to the main thread once it takes
// them over; a record of no project (one being loaded) and production's copy belong to whoever
// holds them.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/production/ProductionInput.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/AppFakes.h"
#include "testsupport/MediaFixtures.h"

#include <QByteArray>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace app_testing;

// The test run's switch that makes a failed assertion fatal, on for the scope.
class FatalAsserts
{
public:
    FatalAsserts()
        : m_saved(qgetenv("DISCWRIGHT_FATAL_ASSERTS"))
    {
        qputenv("DISCWRIGHT_FATAL_ASSERTS", "1");
    }
    ~FatalAsserts()
    {
        if (m_saved.isNull())
            qunsetenv("DISCWRIGHT_FATAL_ASSERTS");
        else
            qputenv("DISCWRIGHT_FATAL_ASSERTS", m_saved);
    }

private:
    QByteArray m_saved;
};

void onAnotherThread(const std::function<void()> &work)
{
    std::thread(work).join();
}

TEST(RecordThreads, ATitleAndARecordOfNoProjectAreTheirHoldersAndJoiningGivesThemToTheMainThread)
{
    application();
    auto title = std::make_shared<DVDTitleData>();
    auto record = std::make_shared<TempEditData>();
    auto slot = makeTitleSlot();
    // A loader fills them on its own thread.
    onAnotherThread([&] {
        title->setName(QStringLiteral("Loaded"));
        record->setCurrentMedia(slot);
        record->setTitleRoundValue(0.2);
    });
    EXPECT_FALSE(title->affinity().isBound());
    EXPECT_FALSE(record->affinity().isBound());

    ProjectOwner owner;
    owner.joinTitles({title});
    owner.addTempEditData(record);
    EXPECT_TRUE(title->affinity().isBound());
    EXPECT_TRUE(title->affinity().allowsCurrentThread());
    EXPECT_TRUE(record->affinity().allowsCurrentThread());
    EXPECT_EQ(title->context(), owner.project()->recordContext());
    EXPECT_EQ(record->context(), owner.project()->recordContext());
    title->setName(QStringLiteral("Edited"));
    record->setTitleRoundValue(0.3);
    EXPECT_EQ(title->name(), QStringLiteral("Edited"));
}

TEST(RecordThreads, ProductionsCopyIsTheProductionThreadsToWrite)
{
    application();
    ProjectOwner owner;
    auto title = std::make_shared<DVDTitleData>();
    title->setName(QStringLiteral("Title 1"));
    auto slot = makeTitleSlot();
    auto record = std::make_shared<TempEditData>();
    record->setCurrentMedia(slot);
    owner.joinTitles({title});
    owner.addTempEditData(record);

    QString error;
    const auto input = ProductionInput::copyOf(
        owner.dvd(), owner.tempDataArray(), owner.tempDvdData(), QString(), &error);
    ASSERT_TRUE(input) << qPrintable(error);
    ASSERT_EQ(input->dvd->titles().size(), 1);
    const auto copy = std::dynamic_pointer_cast<DVDTitleData>(input->dvd->titles().first());
    ASSERT_TRUE(copy);
    ASSERT_EQ(input->records.size(), 1);
    const TempEditDataRef recordCopy = input->records.first();
    EXPECT_FALSE(copy->context()) << "a copy belongs to no project";
    EXPECT_FALSE(RecordContext::of(*input->dvd)) << "nor does its disc";
    onAnotherThread([&] {
        copy->setName(QStringLiteral("Production's"));
        recordCopy->setTitleRoundValue(0.4);
    });
    EXPECT_EQ(copy->name(), QStringLiteral("Production's"));
    EXPECT_EQ(title->name(), QStringLiteral("Title 1"));
}

// A clip's still made on threads of its own while the main thread reads what the clip keeps: one
// decode at a time, every picture the same pixels, and the compact form the clip's from when it is
// kept on the main thread on.
TEST(RecordThreads, AStillMadeOnThreadsIsTheSamePicturesAndKeptCompactOnlyWhereItIsHandedIn)
{
    application();
    const QString path = fixtures::MediaFixtures::shared().testsrc2SineMp4(6);
    ASSERT_FALSE(path.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    auto clip = std::make_shared<MediaData>();
    clip->loadWithPath(path, QImage(), MediaData::PreviewTiming::WhenAsked);
    ASSERT_TRUE(clip->movie());
    const quint64 generation = clip->previewGeneration();

    constexpr int kMakers = 3;
    std::vector<QImage> made(kMakers);
    std::vector<CompactThumbnail> compact(kMakers);
    std::vector<std::thread> makers;
    for (int t = 0; t < kMakers; ++t)
        makers.emplace_back([&, t] { made[t] = clip->previewImageNotKept(&compact[t]); });
    int seenWhileMaking = 0;
    for (int i = 0; i < 200; ++i) {
        seenWhileMaking += clip->preparedPreviewImage().isNull() ? 0 : 1;
        seenWhileMaking += clip->compactPreviewBytes() > 0 ? 1 : 0;
    }
    for (std::thread &maker : makers)
        maker.join();
    EXPECT_EQ(seenWhileMaking, 0) << "nothing is kept until it is handed in";
    EXPECT_TRUE(clip->isPreviewPending());
    for (int t = 0; t < kMakers; ++t) {
        ASSERT_FALSE(made[t].isNull());
        EXPECT_EQ(made[t], made[0]);
        EXPECT_EQ(compact[t].picture(), made[0]);
    }

    clip->keepCompactPreview(compact[0], generation);
    EXPECT_GT(clip->compactPreviewBytes(), 0);
    std::vector<QImage> read(kMakers);
    std::vector<std::thread> readers;
    for (int t = 0; t < kMakers; ++t)
        readers.emplace_back([&, t] { read[t] = clip->preparedPreviewImage(); });
    const QImage whole = clip->previewImage();
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(whole, made[0]);
    for (const QImage &picture : read)
        EXPECT_EQ(picture, made[0]);
    EXPECT_EQ(clip->compactPreviewBytes(), 0) << "kept whole, the picture is kept once";

    // One made before the clip's file was loaded again is not taken.
    clip->loadWithPath(path, QImage(), MediaData::PreviewTiming::WhenAsked);
    ASSERT_TRUE(clip->isPreviewPending());
    clip->keepCompactPreview(compact[1], generation);
    EXPECT_EQ(clip->compactPreviewBytes(), 0);
}

// The project's records are the main thread's: a write from another thread is the race it would
// be, caught where it is made.
// Records ask for their elements' redraws from the threads that make their pictures: the main
// thread hears of each element once a turn, and of the whole page when one request named none.
TEST(RecordThreads, RedrawsAskedForFromThreadsReachTheMainThreadAsTheirElements)
{
    application();
    EditingProject project;
    const RecordContextRef context = project.recordContext();
    const DVDMenuItemList elements{std::make_shared<DVDMenuItem>(),
                                   std::make_shared<DVDMenuItem>(),
                                   std::make_shared<DVDMenuItem>()};
    QList<DVDMenuItemList> heard;
    int wholePages = 0;
    QObject::connect(&project,
                     &EditingProject::recordItemsRedrawRequested,
                     [&](const DVDMenuItemList &items) { heard << items; });
    QObject::connect(&project, &EditingProject::recordsRedrawRequested, [&] { ++wholePages; });
    const quint64 before = project.changeGeneration();

    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t) {
        askers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                context->redrawItemLater(elements[(t + i) % 3]);
        });
    }
    for (std::thread &asker : askers)
        asker.join();
    EXPECT_EQ(project.changeGeneration() - before, 200u) << "each request counts when asked";
    QCoreApplication::processEvents();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].size(), 3);
    for (const DVDMenuItemRef &element : elements)
        EXPECT_TRUE(heard[0].contains(element));
    EXPECT_EQ(wholePages, 0);

    context->redrawItemLater(elements[0]);
    context->redrawLater();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 1);
    EXPECT_EQ(wholePages, 1);
}

TEST(RecordThreadsDeathTest, AWriteToTheProjectsRecordsFromAnotherThreadIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    application();
    const FatalAsserts fatal;
    ProjectOwner owner;
    auto title = std::make_shared<DVDTitleData>();
    auto record = std::make_shared<TempEditData>();
    record->setCurrentMedia(makeTitleSlot());
    owner.joinTitles({title});
    owner.addTempEditData(record);

    struct Row
    {
        const char *name;
        std::function<void()> write;
    };
    const Row rows[] = {
        {"a title's name", [&] { title->setName(QStringLiteral("Elsewhere")); }},
        {"a title's clips", [&] { title->setMediaArray({}); }},
        {"a style record's push onto its element", [&] { record->setTitleRoundValue(0.5); }},
        {"a style record's element", [&] { record->setCurrentMedia(makeTitleSlot()); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(onAnotherThread(row.write), "");
    }
}

} // namespace
