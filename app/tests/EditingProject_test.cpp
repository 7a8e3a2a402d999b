// The editing project without a window: what each edit changes in the model, the rows its signal
// names, the edits it refuses (off the main thread, or out of range) without a signal or a change
// of its archive, and the edit a dialog holds open: its signals at once, its one mark and its
// closing rebuild.

#include "Platterkit/model/DVDLibraryButtonResource.h"
#include "Platterkit/model/DVDLibraryFrameResource.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/RecordContext.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "platform/KeyedArchiver.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/ProjectConsistency.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

const bool libraryEnvironment = installLibraryEnvironment();

DVDTitleDataRef clipTitle(const QString &name)
{
    auto title = std::make_shared<DVDTitleData>();
    title->setName(name);
    auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("red", 2));
    EXPECT_TRUE(clip);
    title->setMediaArray({clip});
    return title;
}

// The project as its package would keep it, once the stills made in the background have landed.
QByteArray settledArchive(const EditingProject &project)
{
    const auto archive = [&project] {
        QVariantList objects{QVariant::fromValue(ObjectRef(project.dvd())),
                             QVariant::fromValue(ObjectRef(project.tempDvdData()))};
        for (const TempEditDataRef &record : project.tempDataArray())
            objects << QVariant::fromValue(ObjectRef(record));
        QString error;
        const QByteArray data = platform::KeyedArchiver::archivedData(objects, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return data;
    };
    QByteArray last = archive();
    EXPECT_TRUE(runUntil([&] {
        drainEvents();
        const QByteArray now = archive();
        return std::exchange(last, now) == now;
    }));
    return last;
}

QStringList names(const EditingProject &project)
{
    QStringList out;
    for (const auto &title : project.titles())
        out << title->name();
    return out;
}

TEST(EditingProject, TitleEditsChangeTheDiscsOneListAndNameTheRows)
{
    EditingProject project;
    QList<std::pair<qsizetype, qsizetype>> inserted;
    QList<std::pair<qsizetype, qsizetype>> moved;
    QObject::connect(&project, &EditingProject::titlesInserted, [&](qsizetype row, qsizetype n) {
        inserted << std::pair(row, n);
    });
    QObject::connect(&project, &EditingProject::titleMoved, [&](qsizetype from, qsizetype to) {
        moved << std::pair(from, to);
    });
    const auto page = project.dvd()->menus().first();
    const qsizetype records = project.tempDataArray().size();
    project.insertTitles(0, {clipTitle("a"), clipTitle("b")}, page);
    // A row past the end lands at the end.
    project.insertTitles(99, {clipTitle("c")});
    project.insertTitles(1, {clipTitle("d")});
    EXPECT_EQ(names(project), QStringList({"a", "d", "b", "c"}));
    EXPECT_EQ(inserted, (QList<std::pair<qsizetype, qsizetype>>{{0, 2}, {2, 1}, {1, 1}}));
    // Only the titles placed on the page got items and records.
    EXPECT_EQ(DVDMenuExtention::titleItems(*page).size(), 2);
    EXPECT_EQ(project.tempDataArray().size(), records + 2);
    EXPECT_EQ(project.dvd()->titles().size(), 4);

    project.moveTitle(3, 0);
    project.moveTitle(2, 2);
    EXPECT_EQ(names(project), QStringList({"c", "a", "d", "b"}));
    EXPECT_EQ(moved, (QList<std::pair<qsizetype, qsizetype>>{{3, 0}}));
    project.removeTitles(1, 2);
    EXPECT_EQ(names(project), QStringList({"c", "b"}));
}

// Every edit belongs to the main thread: from another thread it is refused and nothing changes.
TEST(EditingProject, AnEditFromAnotherThreadIsRefused)
{
    EditingProject project;
    project.insertTitles(0, {clipTitle("a")});
    int emitted = 0;
    QObject::connect(&project, &EditingProject::titlesRemoved, [&] { ++emitted; });
    QObject::connect(&project, &EditingProject::settingsChanged, [&] { ++emitted; });
    const QByteArray fatal = qgetenv("DISCWRIGHT_FATAL_ASSERTS");
    qunsetenv("DISCWRIGHT_FATAL_ASSERTS");
    std::thread([&] {
        project.removeTitles(0);
        project.setDvdBitrate(1234);
    }).join();
    qputenv("DISCWRIGHT_FATAL_ASSERTS", fatal);
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(project.titleCount(), 1);
    EXPECT_NE(project.dvd()->dvdBitrate(), 1234);
}

// Every request of the list and the canvas checks first: one that does not fit the project answers
// false, emits nothing, marks nothing and leaves the titles and their clips as they were.
TEST(EditingProject, ARefusedRequestChangesNothingEmitsNothingAndMarksNothing)
{
    EditingProject project;
    const auto page = project.dvd()->menus().first();
    project.insertTitles(0, {clipTitle("a"), clipTitle("b")}, page);
    const DVDTitleDataRef a = project.titles()[0];
    const MediaDataRef clipA = a->mediaArray().first();
    const DVDMenuItemRef itemA = TitlePageEdits::itemLeadingTo(*project.dvd(), a).first;
    ASSERT_TRUE(itemA);
    const auto strayItem = std::make_shared<DVDMenuItem>();
    const auto strayPage = std::make_shared<DVDMenu>();
    int signalCount = 0;
    const auto count = [&signalCount] { ++signalCount; };
    QObject::connect(&project, &EditingProject::titlesInserted, count);
    QObject::connect(&project, &EditingProject::titlesRemoved, count);
    QObject::connect(&project, &EditingProject::titleChanged, count);
    QObject::connect(&project, &EditingProject::pageItemsChanged, count);
    QObject::connect(&project, &EditingProject::settingsChanged, count);
    QObject::connect(&project, &EditingProject::styleRecordChanged, count);
    QObject::connect(&project, &EditingProject::aboutToChange, count);
    bool wrote = false;
    const auto write = [&wrote] { wrote = true; };

    struct Row
    {
        const char *name;
        std::function<bool()> request;
    };
    const Row rows[] = {
        {"remove a clip of a row past the end", [&] { return project.requestRemoveClip(5, 0); }},
        {"remove a clip past the title's clips", [&] { return project.requestRemoveClip(0, 1); }},
        {"insert no clips", [&] { return project.requestInsertClips(0, 0, {}); }},
        {"insert a clip the title has", [&] { return project.requestInsertClips(0, 0, {clipA}); }},
        {"move a clip to a row past the end", [&] { return project.requestMoveClip(0, 0, 2, 0); }},
        {"move a clip onto its own place", [&] { return project.requestMoveClip(0, 0, 0, 0); }},
        {"move the clips of a title into itself",
         [&] { return project.requestMoveClipsIntoTitle(1, 1, -1); }},
        {"make a title of a clip that is not there",
         [&] { return project.requestClipToNewTitle(0, 3, 0); }},
        {"fill an item that is on no page",
         [&] { return project.requestFillTitleSlot(page, strayItem, a); }},
        {"fill a slot of a page that is not the disc's",
         [&] { return project.requestFillTitleSlot(strayPage, itemA, a); }},
        {"fill a slot with a title that is not in the list",
         [&] { return project.requestFillTitleSlot(page, itemA, clipTitle("x")); }},
        {"a button picture for an item on no page",
         [&] {
             return project.requestItemButtonResource(strayItem,
                                                      std::make_shared<DVDLibraryButtonResource>());
         }},
        {"a frame picture for an item on no page",
         [&] {
             return project.requestItemFrameResource(strayItem,
                                                     std::make_shared<DVDLibraryFrameResource>());
         }},
        {"an edit's write of an item on no page",
         [&] { return project.editItem(strayItem, write); }},
        {"an edit's write of a page not on the disc",
         [&] { return project.editPage(strayPage, write); }},
        {"an edit's write of the style record of an item that has none",
         [&] { return project.editStyleRecord(strayItem, write); }},
        {"an edit's write of a title not in the list",
         [&] { return project.editTitle(clipTitle("x"), write); }},
        {"an edit's preparing write of an item on no page",
         [&] { return project.prepareItem(strayItem, write); }},
        {"an edit's readying write of a title not in the list",
         [&] { return project.prepareTitle(clipTitle("x"), write); }},
        {"a preparing write of the style record of an item that has none",
         [&] { return project.prepareStyleRecord(strayItem, write); }},
        {"delete the selection of a page not on the disc",
         [&] { return project.requestDeleteItems(strayPage, {itemA}); }},
        {"delete the title items of a page not on the disc",
         [&] { return project.requestDeleteTitleItems(strayPage, {itemA}); }},
        {"delete an item on no page", [&] { return project.requestDeleteItem(strayItem); }},
        {"delete a sub-menu page that is not on the disc",
         [&] { return project.requestDeleteSubMenuPage(strayPage) != nullptr; }},
        {"delete the main page as a sub-menu page",
         [&] { return project.requestDeleteSubMenuPage(page) != nullptr; }},
        {"a still for a style record that is not the project's",
         [&] {
             return project.takeTitleStill(std::make_shared<TempEditData>(),
                                           QImage(4, 4, QImage::Format_RGB32));
         }},
        {"the files of a title that is not in the list",
         [&] { return !project.takeClipsWhoseFilesWentOffline({clipTitle("x")}).isEmpty(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        project.setEdited(false);
        const QByteArray archived = settledArchive(project);
        signalCount = 0;
        wrote = false;
        QList<MediaDataList> clipsBefore;
        for (const auto &title : project.titles())
            clipsBefore << title->mediaArray();
        EXPECT_FALSE(row.request());
        EXPECT_EQ(signalCount, 0);
        EXPECT_FALSE(project.isEdited());
        EXPECT_EQ(names(project), QStringList({"a", "b"}));
        QList<MediaDataList> clipsAfter;
        for (const auto &title : project.titles())
            clipsAfter << title->mediaArray();
        EXPECT_EQ(clipsAfter, clipsBefore);
        EXPECT_EQ(itemA->jump(), a);
        EXPECT_FALSE(wrote);
        EXPECT_EQ(settledArchive(project), archived) << "the package would keep the same project";
        EXPECT_EQ(project_consistency::faults(project), QStringList());
    }
}

// The edit a dialog holds open: each write through the project emits its signal at once and the
// project is marked once, live at the first change or at the close for a write it was not told
// of; the close rebuilds the pages when the dialog asks for it, and a rollback never does.
TEST(EditingProject, AnOpenEditSignalsLiveMarksOnceAndRebuildsAtItsCloseAsAsked)
{
    EditingProject project;
    const auto page = project.dvd()->menus().first();
    project.insertTitles(0, {clipTitle("a")}, page);
    const DVDTitleDataRef a = project.titles()[0];
    const DVDMenuItemRef item = TitlePageEdits::itemLeadingTo(*project.dvd(), a).first;
    ASSERT_TRUE(item);
    int items = 0, marks = 0, rebuilds = 0, titlesChanged = 0;
    QObject::connect(&project, &EditingProject::pageItemsChanged, [&items] { ++items; });
    QObject::connect(&project, &EditingProject::editedChanged, [&marks](bool on) { marks += on; });
    QObject::connect(&project, &EditingProject::pagesRebuilt, [&rebuilds] { ++rebuilds; });
    QObject::connect(
        &project, &EditingProject::titleChanged, [&titlesChanged] { ++titlesChanged; });
    const QRectF frame = item->frame();
    const auto moved
        = [&](double dx) { return [&, dx] { item->setFrame(frame.translated(dx, 0)); }; };

    struct Row
    {
        const char *name;
        EditingProject::EditClose close;
        std::function<void()> inside;
        bool apply;
        int pageSignals;
        bool marked;
        int rebuilt;
    };
    const Row rows[] = {
        {"two writes through the project, applied",
         EditingProject::EditClose::RebuildPages,
         [&] {
             EXPECT_TRUE(project.editItem(item, moved(10)));
             EXPECT_TRUE(project.isEdited()) << "the first change marks at once";
             EXPECT_TRUE(project.editItem(item, moved(20)));
         },
         true,
         2,
         true,
         1},
        {"opened and closed", EditingProject::EditClose::RebuildPages, [] {}, true, 0, false, 1},
        {"a write the project was not told of",
         EditingProject::EditClose::Nothing,
         [&] {
             item->setFrame(frame.translated(5, 0));
             EXPECT_FALSE(project.isEdited());
         },
         true,
         0,
         true,
         0},
        {"a write of the value the item has",
         EditingProject::EditClose::Nothing,
         [&] { item->setFrame(item->frame()); },
         true,
         0,
         false,
         0},
        {"a preparing write",
         EditingProject::EditClose::Nothing,
         [&] { EXPECT_TRUE(project.prepareItem(item, moved(30))); },
         true,
         1,
         false,
         0},
        {"a write, rolled back",
         EditingProject::EditClose::RebuildPages,
         [&] { EXPECT_TRUE(project.editItem(item, moved(40))); },
         false,
         1,
         true,
         0},
        {"a write, then the mark cleared by a save",
         EditingProject::EditClose::Nothing,
         [&] {
             EXPECT_TRUE(project.editItem(item, moved(50)));
             project.setEdited(false);
             // The project as saved is what the close compares with: nothing marks it again.
             marks = 0;
         },
         true,
         1,
         false,
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        project.setEdited(false);
        items = marks = rebuilds = 0;
        project.startEdit(QString::fromUtf8(row.name), {item}, row.close);
        EXPECT_TRUE(project.isEditOpen());
        EXPECT_EQ(project.editLabel(), QString::fromUtf8(row.name));
        row.inside();
        EXPECT_EQ(items, row.pageSignals) << "each write's signal comes at once";
        if (row.apply)
            project.apply();
        else
            project.rollback();
        EXPECT_FALSE(project.isEditOpen());
        EXPECT_EQ(project.isEdited(), row.marked);
        EXPECT_EQ(marks, row.marked ? 1 : 0) << "marked once";
        EXPECT_EQ(rebuilds, row.rebuilt);
        EXPECT_EQ(project_consistency::faults(project), QStringList());
    }

    // An editor's writes of a title wait for the next turn: one titleChanged however many.
    project.setEdited(false);
    project.startEdit(QStringLiteral("trim"), {a});
    titlesChanged = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(project.editTitle(
            a, [&] { a->setName(QStringLiteral("a%1").arg(i)); }, true));
    EXPECT_EQ(titlesChanged, 0);
    EXPECT_TRUE(runUntil([&] { return titlesChanged == 1; }));
    EXPECT_TRUE(project.isEdited());
    // One waiting at the close is sent by the close.
    EXPECT_TRUE(project.editTitle(
        a, [&] { a->setName(QStringLiteral("b")); }, true));
    project.apply();
    EXPECT_EQ(titlesChanged, 2);
    drainEvents();
    EXPECT_EQ(titlesChanged, 2) << "nothing is sent twice";

    // A write that readies a title for an editor tells the readers alone, and marks nothing, at
    // once or at the close, which compares with the title as readied.
    project.setEdited(false);
    project.startEdit(QStringLiteral("chapters"), {a});
    titlesChanged = 0;
    int aboutToChange = 0;
    const auto counting = QObject::connect(
        &project, &EditingProject::aboutToChange, [&aboutToChange] { ++aboutToChange; });
    EXPECT_TRUE(project.prepareTitle(a, [&] { a->setName(QStringLiteral("readied")); }));
    EXPECT_EQ(a->name(), QStringLiteral("readied"));
    EXPECT_EQ(aboutToChange, 1);
    EXPECT_FALSE(project.isEdited());
    project.apply();
    drainEvents();
    QObject::disconnect(counting);
    EXPECT_EQ(titlesChanged, 0);
    EXPECT_FALSE(project.isEdited());

    // Without an open edit a write is an edit of its own.
    project.setEdited(false);
    EXPECT_TRUE(project.editItem(item, moved(60)));
    EXPECT_TRUE(project.isEdited());
    EXPECT_FALSE(project.isEditOpen());
}

// A dialog's loading readies an item's style record (a title's still re-made at its time): the
// project runs the write, which names no change and marks nothing, before the dialog's edit opens
// or inside it, where the close then compares the record with what the write left.
TEST(EditingProject, APreparingWriteOfAStyleRecordNamesNothingAndMarksNothing)
{
    EditingProject project;
    const auto page = project.dvd()->menus().first();
    project.insertTitles(0, {clipTitle("a")}, page);
    const DVDMenuItemRef item
        = TitlePageEdits::itemLeadingTo(*project.dvd(), project.titles()[0]).first;
    ASSERT_TRUE(item);
    const TempEditDataRef record = project.styleRecordFor(item);
    ASSERT_TRUE(record);
    project.setEdited(false);
    int changes = 0;
    QObject::connect(&project, &EditingProject::pageItemsChanged, [&changes] { ++changes; });
    QObject::connect(&project, &EditingProject::styleRecordChanged, [&changes] { ++changes; });
    QImage still(48, 32, QImage::Format_RGB32);

    still.fill(Qt::darkCyan);
    EXPECT_TRUE(project.prepareStyleRecord(item, [&] { record->setTitleVideoImage(still); }));
    EXPECT_EQ(record->titleVideoImage(), still);
    EXPECT_FALSE(project.isEdited());

    project.startEdit(QStringLiteral("Frame Edit"), {item, record});
    still.fill(Qt::darkRed);
    EXPECT_TRUE(project.prepareStyleRecord(item, [&] { record->setTitleVideoImage(still); }));
    EXPECT_EQ(record->titleVideoImage(), still);
    project.apply();
    EXPECT_FALSE(project.isEdited()) << "the close compares with the readied record";
    EXPECT_EQ(changes, 0);
    drainEvents();
    EXPECT_EQ(project_consistency::faults(project), QStringList());
}

// Production's own updates of the pages (play-button jumps, durations) name each page they change
// once, and are no edit; a second run finds nothing left to change.
TEST(EditingProject, ProductionsPageUpdatesNameThePagesTheyChangeAndAreNoEdit)
{
    EditingProject project;
    const auto page = project.dvd()->menus().first();
    project.insertTitles(0, {clipTitle("a")}, page);
    // A length no page can be encoded with.
    page->setDuration(0.2);
    project.setEdited(false);
    DVDMenuList named;
    QObject::connect(
        &project, &EditingProject::pageItemsChanged, [&named](const DVDMenuRef &p) { named << p; });
    project.updateProductionPages(true);
    EXPECT_EQ(named, DVDMenuList({page}));
    EXPECT_DOUBLE_EQ(page->duration(), 15.0);
    if (const auto play = page->buttonForButtonType(QStringLiteral("play"))) {
        EXPECT_EQ(play->jump(), project.titles()[0]);
    }
    EXPECT_FALSE(project.isEdited());

    named.clear();
    project.updateProductionPages(true);
    EXPECT_TRUE(named.isEmpty()) << "nothing left to change";
}

// A clip's file that went is no edit of the person's: the clip goes offline through the project,
// which names the clip's title once and leaves the edited mark as it was; a clip already offline
// is not told again. A still made behind the window reaches its record through the project the
// same way, and a record of no project takes it itself.
TEST(EditingProject, AFileThatWentAndAStillMadeBehindTheWindowAreNoEdits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copied = folder.filePath(QStringLiteral("going.mp4"));
    ASSERT_TRUE(QFile::copy(ClipFixtures::shared().colour("blue", 2), copied));
    auto going = std::make_shared<DVDTitleData>();
    going->setName(QStringLiteral("going"));
    const MediaDataRef clip = MediaData::mediaDataWithPath(copied);
    ASSERT_TRUE(clip);
    going->setMediaArray({clip});

    EditingProject project;
    const auto page = project.dvd()->menus().first();
    project.insertTitles(0, {clipTitle("a"), going}, page);
    project.setEdited(false);
    QList<qsizetype> changedRows;
    QStringList other;
    QObject::connect(&project, &EditingProject::titleChanged, [&](qsizetype row) {
        changedRows << row;
        EXPECT_TRUE(project.isTitleChangeInPlace());
    });
    QObject::connect(&project, &EditingProject::pageItemsChanged, [&] { other << "page"; });
    QObject::connect(&project, &EditingProject::styleRecordChanged, [&] { other << "record"; });
    QObject::connect(&project, &EditingProject::editedChanged, [&] { other << "edited"; });

    EXPECT_TRUE(project.takeClipsWhoseFilesWentOffline(project.titles()).isEmpty());
    EXPECT_TRUE(changedRows.isEmpty()) << "every file is as it was read";
    ASSERT_TRUE(QFile::remove(copied));
    EXPECT_EQ(project.takeClipsWhoseFilesWentOffline(project.titles()),
              QList<DVDTitleDataRef>({going}));
    EXPECT_TRUE(clip->isOffline());
    EXPECT_EQ(changedRows, QList<qsizetype>({1}));
    EXPECT_TRUE(project.takeClipsWhoseFilesWentOffline(project.titles()).isEmpty());
    EXPECT_EQ(changedRows, QList<qsizetype>({1})) << "an offline clip is told once";

    const DVDMenuItemRef item = TitlePageEdits::itemLeadingTo(*project.dvd(), going).first;
    ASSERT_TRUE(item);
    TempEditDataRef record;
    for (const TempEditDataRef &candidate : project.tempDataArray())
        if (candidate->currentMedia() == item)
            record = candidate;
    ASSERT_TRUE(record);
    QImage still(8, 8, QImage::Format_RGB32);
    still.fill(Qt::green);
    RecordContext::ofRecord(*record)->takeTitleStill(record, still);
    EXPECT_EQ(record->titleVideoImage(), still);
    const auto loose = std::make_shared<TempEditData>();
    RecordContext::ofRecord(*loose)->takeTitleStill(loose, still);
    EXPECT_EQ(loose->titleVideoImage(), still) << "a record of no project takes it itself";

    drainEvents();
    EXPECT_TRUE(other.isEmpty()) << other.join(",").toStdString();
    EXPECT_FALSE(project.isEdited());
    EXPECT_EQ(project_consistency::faults(project), QStringList());
}

} // namespace
