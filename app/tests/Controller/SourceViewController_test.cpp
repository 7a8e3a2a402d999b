// The title list as a person uses it, under the offscreen platform: rows slide to their frames,
// a click selects, a drag of a row (its steps called directly, as offscreen cannot run
// QDrag::exec) reorders or leaves the list alone, and each state is grabbed for a look.

#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/InsertLineView.h"
#include "app/View/SourceView/MediaDataView.h"
#include "app/View/SourceView/PlayMediaView.h"
#include "app/View/SourceView/SourceBgView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/View/SourceView/TitleStateView.h"
#include "app/View/ViewExtention.h"
#include "support/ClipFixtures.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace shell_testing;
using app_testing::ClipFixtures;
using namespace SourceListGeometry;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        application();
        DVDLibraryExtention::install(QStringLiteral(DW_BINARY_DIR "/resources"));
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

void shot(QWidget &widget, const QString &name)
{
    QDir().mkpath("/tmp/shots-list");
    widget.grab().save("/tmp/shots-list/" + name + ".png");
}

DVDTitleDataRef title(const QString &name, int clips, int seconds = 6)
{
    auto made = std::make_shared<DVDTitleData>();
    made->setName(name);
    MediaDataList medias;
    for (int i = 0; i < clips; ++i) {
        medias << MediaData::mediaDataWithPath(ClipFixtures::shared().colour("blue", seconds));
        medias.last()->setSuperData(made);
    }
    made->setMediaArray(medias);
    return made;
}

struct TitleList : ::testing::Test
{
    TitleList()
    {
        host.resize(302, 400);
        list = new SourceViewController(project, &host);
        list->view()->setGeometry(0, 0, 302, 400);
        host.show();
        project.setEdited(false);
    }
    SourceTableView *table() const { return list->tableView(); }
    // Whether the list has a batch of rows planned for a later turn: its one timer of its own,
    // which makes the next batch, is running. (The pending rows alone do not tell: those far out
    // of sight wait without one.)
    bool makesRows() const
    {
        const QList<QTimer *> timers
            = table()->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(timers.size(), 1) << "the list's batches come from one timer";
        return !timers.isEmpty() && timers.first()->isActive();
    }
    QStringList names() const
    {
        QStringList out;
        for (const DVDTitleView *row : table()->titleRows())
            out << row->nameText();
        return out;
    }
    QWidget host;
    EditingProject project;
    SourceViewController *list = nullptr;
};

TEST_F(TitleList, AnEmptyListShowsThePromptAndRowsSlideToTheirFrames)
{
    shot(host, "empty-prompt");
    EXPECT_TRUE(table()->titleRows().isEmpty());
    const auto a = title("A", 3);
    a->setIsExpand(true);
    project.insertTitles(0, {a, title("B", 1), title("C", 1)});
    ASSERT_EQ(table()->width(), 300);
    const auto rows = table()->titleRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(table()->targetFrame(rows[0]), QRect(0, 4, 300, 70));
    QList<int> clipYs;
    for (const MediaDataRef &clip : a->mediaArray()) {
        const QRect frame = table()->targetFrame(table()->mediaDataView(clip.get()));
        EXPECT_EQ(frame.x(), 40);
        EXPECT_EQ(frame.width(), 260);
        clipYs << frame.y();
    }
    EXPECT_EQ(clipYs, QList<int>({78, 152, 226}));
    EXPECT_EQ(table()->targetFrame(rows[1]).y(), 300);
    EXPECT_EQ(table()->targetFrame(rows[2]).y(), 374);
    EXPECT_EQ(table()->height(), 448);
    EXPECT_TRUE(runUntil([&] { return rows[2]->geometry().y() == 374; }));
    shot(host, "expanded-title");

    // Collapsed, the clips slide under their title.
    QTest::mouseClick(rows[0]->expandButton(), Qt::LeftButton);
    EXPECT_FALSE(a->isExpand());
    EXPECT_EQ(table()->targetFrame(table()->mediaDataView(a->mediaArray()[1].get())).y(), 4);
    EXPECT_EQ(table()->targetFrame(rows[1]).y(), 78);
    EXPECT_EQ(table()->height(), 400);
}

TEST_F(TitleList, ManyTitlesAtOnceGetTheirRowsAFewPerTurnInListOrder)
{
    QList<DVDTitleDataRef> titles;
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        expected << QStringLiteral("T%1").arg(i, 3, 10, QChar('0'));
        titles << title(expected.last(), 0);
    }
    project.insertTitles(0, titles);
    // The rows in sight are there at once; the others wait for later turns. (The scroll bar
    // takes its width from the list.)
    const auto madeRows = [&] { return table()->findChildren<DVDTitleView *>().size(); };
    EXPECT_EQ(table()->pendingRowCount(), 100 - SourceTableView::kRowsMadePerTurn);
    EXPECT_EQ(madeRows(), SourceTableView::kRowsMadePerTurn);
    EXPECT_EQ(table()->height(), 4 + 100 * 74);

    // A reload while rows wait (a title removed) starts over from the list as it is now.
    project.removeTitles(0);
    expected.removeFirst();
    QCoreApplication::processEvents();
    EXPECT_GT(table()->pendingRowCount(), 0);
    EXPECT_LT(madeRows(), 99);

    // A row asked for is made on the spot.
    EXPECT_NE(table()->titleView(titles[90].get()), nullptr);
    ASSERT_TRUE(runUntil([&] { return table()->pendingRowCount() == 0; }));
    EXPECT_EQ(madeRows(), 99);
    EXPECT_EQ(names(), expected);
    const auto rows = table()->titleRows();
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(table()->targetFrame(rows[i]), QRect(0, 4 + 74 * i, table()->width(), 70)) << i;
    // The end of the list, scrolled to: the last rows made in their turn, in place.
    list->scrollView()->verticalScrollBar()->setValue(
        list->scrollView()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    shot(host, "many-titles-end");
}

// Regression: a list of a thousand titles made a row widget for every one of them over the turns
// after its reload, some 8 KB each, though a person sees a few and scrolls to some.
TEST_F(TitleList, RowsFarOutOfSightAreMadeOnlyWhenTheListIsScrolledNearThem)
{
    QList<DVDTitleDataRef> titles;
    for (int i = 0; i < 300; ++i)
        titles << title(QStringLiteral("T%1").arg(i, 3, 10, QChar('0')), 0);
    project.insertTitles(0, titles);
    const auto rowCount = [&] { return table()->findChildren<DVDTitleView *>().size(); };
    // The rows in sight and a viewport's height past it are made over the next turns; the
    // others wait. By the time the list plans no further batch, it could have made them all.
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    ASSERT_TRUE(runUntil([&] { return !makesRows(); }));
    const qsizetype atTop = rowCount();
    EXPECT_GE(atTop, SourceTableView::kRowsMadePerTurn);
    EXPECT_LT(atTop, 60);
    EXPECT_EQ(table()->pendingRowCount(), 300 - atTop);

    // Scrolled to the end: the last rows come, the middle ones still wait.
    QScrollBar *bar = list->scrollView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    ASSERT_TRUE(runUntil([&] { return !makesRows(); }));
    const qsizetype atEnd = rowCount();
    EXPECT_GT(atEnd, atTop);
    EXPECT_LT(atEnd, 2 * atTop + 20);
    qsizetype lastMade = 0;
    for (const DVDTitleView *row : table()->findChildren<DVDTitleView *>())
        lastMade += row->data() == titles.last() || row->data() == titles[290] ? 1 : 0;
    EXPECT_EQ(lastMade, 2);
    shot(host, "far-rows-end");
    EXPECT_EQ(names().last(), QStringLiteral("T299"));
    // Every row there is once asked for (titleRows makes all).
    EXPECT_EQ(table()->pendingRowCount(), 0);
}

// A style sheet on the list made each row and each of its buttons carry the sheet's rules and
// caches, some 30 KB a row: a thousand titles held 30 MB for it. Every widget of a row draws with
// the application's own style.
TEST_F(TitleList, RowsCarryNoStyleSheet)
{
    const auto two = title("Two", 2);
    two->setIsExpand(true);
    project.insertTitles(0, {title("One", 1), two});
    QList<QWidget *> widgets;
    for (DVDTitleView *row : table()->titleRows()) {
        widgets << row << row->findChildren<QWidget *>();
        for (const MediaDataRef &clip : row->data()->mediaArray())
            if (MediaDataView *clipRow = table()->mediaDataView(clip.get()))
                widgets << clipRow << clipRow->findChildren<QWidget *>();
    }
    EXPECT_GT(widgets.size(), 6);
    for (const QWidget *widget : widgets)
        EXPECT_EQ(widget->style(), QApplication::style()) << widget->metaObject()->className();
}

TEST_F(TitleList, RowsReadTheirTitleAndTheButtonFollowsTheClipCount)
{
    project.insertTitles(0, {title("Empty", 0), title("One", 1), title("Two", 2)});
    const auto rows = table()->titleRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->timeText(), "00:00:00");
    EXPECT_EQ(rows[0]->expandImageName(), "expand_off");
    EXPECT_EQ(rows[0]->expandButton()->toolTip(), "Expand");
    EXPECT_EQ(rows[1]->expandButton()->toolTip(), "Edit");
    EXPECT_FALSE(rows[0]->expandButton()->icon().isNull());
    EXPECT_FALSE(rows[0]->expandButton()->icon().pixmap(24, 24).isNull());
    EXPECT_EQ(rows[2]->timeText(), "00:00:12");
}

TEST_F(TitleList, AClickSelectsTheRowAndAPressInTheMarginSelectsNothing)
{
    project.insertTitles(0, {title("T1", 1), title("T2", 1)});
    ASSERT_TRUE(runUntil([&] { return table()->titleRows()[1]->geometry().y() == 78; }));
    QTest::mouseClick(table()->titleRows()[1], Qt::LeftButton, {}, QPoint(150, 35));
    EXPECT_EQ(list->selectionMode(), 1);
    EXPECT_EQ(list->selectedTitle(), project.titles()[1]);
    EXPECT_TRUE(table()->titleRows()[1]->isSelected());
    EXPECT_DOUBLE_EQ(table()->titleRows()[1]->fillAlpha(), 0.2);
    shot(host, "focus-on");
    table()->clearFocus();
    EXPECT_DOUBLE_EQ(table()->titleRows()[1]->fillAlpha(), 0.1);
    shot(host, "focus-off");
    // The 5 points beside a row's tile take the press and do nothing with it.
    QTest::mouseClick(table()->titleRows()[0], Qt::LeftButton, {}, QPoint(2, 35));
    EXPECT_EQ(list->selectedTitle(), project.titles()[1]);
    QTest::mouseClick(table(), Qt::LeftButton, {}, QPoint(150, 300));
    EXPECT_EQ(list->selectionMode(), 0);
    EXPECT_FALSE(table()->titleRows()[1]->isSelected());
    // A double click selects and asks for the editor; it starts no drag.
    QSignalSpy edits(list, &SourceViewController::editRequested);
    QTest::mouseDClick(table()->titleRows()[0], Qt::LeftButton, {}, QPoint(150, 35));
    QTest::mouseMove(table(), QPoint(150, 80));
    EXPECT_EQ(edits.size(), 1);
    EXPECT_EQ(list->selectedTitle(), project.titles()[0]);
    EXPECT_EQ(names(), QStringList({"T1", "T2"}));
}

TEST_F(TitleList, DraggingATitleReordersOnlyWhereTheLineShows)
{
    project.insertTitles(0, {title("T1", 1), title("T2", 1), title("T3", 1)});
    project.setEdited(false);
    ASSERT_TRUE(runUntil([&] { return table()->titleRows()[2]->geometry().y() == 152; }));
    list->selectedSingleTitle(project.titles()[0]);

    // On its own line: nothing changes, the document stays clean.
    list->rowDragMovedTo({100, 76});
    list->endRowDrag(DragEnd::InList);
    EXPECT_EQ(names(), QStringList({"T1", "T2", "T3"}));
    EXPECT_FALSE(project.isEdited());

    // Escape over a good place changes nothing either.
    list->rowDragMovedTo({100, 300});
    EXPECT_TRUE(table()->lineView()->isVisible());
    shot(host, "insertion-line");
    list->endRowDrag(DragEnd::Abandoned);
    EXPECT_EQ(names(), QStringList({"T1", "T2", "T3"}));
    EXPECT_FALSE(table()->lineView()->isVisible());

    list->rowDragMovedTo({100, 300});
    list->endRowDrag(DragEnd::InList);
    EXPECT_EQ(names(), QStringList({"T2", "T3", "T1"}));
    EXPECT_TRUE(project.isEdited());

    // Let go on the window outside the list: the title goes.
    list->selectedSingleTitle(project.titles()[0]);
    list->endRowDrag(DragEnd::RemovalArea);
    EXPECT_EQ(names(), QStringList({"T3", "T1"}));
    EXPECT_EQ(list->selectionMode(), 0);
}

TEST_F(TitleList, AClipDraggedIntoAGapBecomesItsOwnTitle)
{
    const auto two = title("Two", 2);
    two->setIsExpand(true);
    project.insertTitles(0, {two, title("One", 1)});
    const MediaDataRef second = two->mediaArray()[1];
    list->selectedSingleMedia(second);
    EXPECT_EQ(list->selectionMode(), 2);
    EXPECT_EQ(list->draggedPaths(), QStringList({second->path()}));
    // The left strip of the gap under the last clip: a new title after "Two".
    list->rowDragMovedTo({20, 224});
    list->endRowDrag(DragEnd::InList);
    ASSERT_EQ(project.titleCount(), 3);
    EXPECT_EQ(project.titles()[1]->mediaArray(), MediaDataList({second}));
    EXPECT_EQ(two->mediaArray().size(), 1);
    EXPECT_FALSE(two->isExpand());
    EXPECT_EQ(table()->titleRows().size(), 3);
}

// The sheet counts every file, refused ones too, and the clips land where the line showed.
TEST_F(TitleList, AnImportShowsItsCounterAndDropsBetweenClipsKeepFileOrder)
{
    const auto b = title("B", 2);
    b->setIsExpand(true);
    project.insertTitles(0, {title("A", 1), b});
    const MediaDataList before = b->mediaArray();
    const QString f1 = ClipFixtures::shared().colour("red", 6);
    const QString f2 = ClipFixtures::shared().colour("green", 6);
    const QString shortClip = ClipFixtures::shared().colour("red", 2);
    std::vector<QString> counts;
    bool done = false;
    ASSERT_TRUE(list->importFilesAt({f1, shortClip, f2}, {2, 1, 1, {}}, [&] { done = true; }));
    ASSERT_TRUE(list->importWindow()->isVisible());
    EXPECT_TRUE(list->importWindow()->windowModality() == Qt::WindowModal);
    EXPECT_EQ(list->importRateField()->text(), "0 / 3");
    shot(*list->importWindow(), "import-sheet");
    ASSERT_TRUE(runUntil([&] { return done; }, 60000));
    EXPECT_FALSE(list->importWindow()->isVisible());
    EXPECT_EQ(list->importRateField()->text(), "3 / 3");
    const MediaDataList after = b->mediaArray();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1]->path(), f1);
    EXPECT_EQ(after[2]->path(), f2);
    EXPECT_EQ(after[3], before[1]);
    EXPECT_EQ(after[1]->superData(), b);
    EXPECT_EQ(project.titleCount(), 2);
}

// Trim segments count instead of the whole clip; an offline clip counts nothing and shows the
// stand-in picture.
TEST_F(TitleList, RowTimesSumTheTrimSegmentsAndAnOfflineClipCountsNothing)
{
    const auto t = title("Trimmed", 0);
    auto six = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("blue", 6));
    auto ten = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("red", 10));
    ASSERT_TRUE(six->movie() && ten->movie());
    ten->movie()->setTrimArray({MovieTrimItem::item(1.0, 2.0), MovieTrimItem::item(5.0, 3.0)});
    auto gone = MediaData::mediaDataWithPath(QDir::temp().filePath("no-such-clip.mp4"));
    ASSERT_TRUE(gone->isOffline());
    t->setMediaArray({six, ten, gone});
    t->setIsExpand(true);
    project.insertTitles(0, {t});
    const DVDTitleView *row = table()->titleRows().value(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->timeText(), "00:00:11");
    EXPECT_EQ(table()->mediaDataView(six.get())->timeText(), "00:00:06");
    EXPECT_EQ(table()->mediaDataView(ten.get())->timeText(), "00:00:05");
    EXPECT_EQ(table()->mediaDataView(gone.get())->timeText(), "00:00:00");
    EXPECT_EQ(table()->mediaDataView(gone.get())->thumbnail(),
              ApplicationImage::imageNamed("DefaultImage"));
    EXPECT_FALSE(row->thumbnail().isNull()) << "the first clip's still";
    ASSERT_TRUE(
        runUntil([&] { return table()->mediaDataView(gone.get())->geometry().y() == 226; }));
    shot(host, "expanded-thumbnails");
}

TEST_F(TitleList, TheButtonsAndTheOverlayFollowTheClipCount)
{
    project.insertTitles(0, {title("Empty", 0), title("One", 1), title("Two", 2)});
    const auto rows = table()->titleRows();
    ASSERT_EQ(rows.size(), 3);
    struct Row
    {
        int row;
        const char *image;
        const char *tip;
        bool overlay;
    };
    for (const Row &want : {Row{0, "expand_off", "Expand", false},
                            Row{1, "Edit", "Edit", true},
                            Row{2, "expand_off", "Expand", false}}) {
        SCOPED_TRACE(want.row);
        const DVDTitleView *row = rows[want.row];
        EXPECT_EQ(row->expandImageName(), want.image);
        EXPECT_EQ(row->expandButton()->toolTip(), want.tip);
        EXPECT_FALSE(row->expandButton()->icon().pixmap(24, 24).isNull());
        EXPECT_EQ(row->playView()->isVisibleTo(row), want.overlay);
    }
    EXPECT_TRUE(rows[0]->thumbnail().isNull());
    QTest::mouseClick(rows[2]->expandButton(), Qt::LeftButton);
    EXPECT_EQ(rows[2]->expandImageName(), "expand_on");
    EXPECT_EQ(rows[2]->expandButton()->toolTip(), "Merge");
    // A clip row's overlay always shows on hover, whatever its title.
    const MediaDataView *clipRow
        = table()->mediaDataView(project.titles()[2]->mediaArray()[0].get());
    ASSERT_TRUE(clipRow);
    EXPECT_TRUE(clipRow->playView()->isVisibleTo(clipRow));
}

// The edit buttons and the play overlays select their row and ask for the clip; the title's
// overlay asks for its first clip as it is at the click.
TEST_F(TitleList, EditButtonsAndOverlaysOpenTheirClip)
{
    const auto one = title("One", 1);
    const auto two = title("Two", 2);
    two->setIsExpand(true);
    project.insertTitles(0, {one, two});
    ASSERT_TRUE(runUntil([&] { return table()->titleRows()[1]->geometry().y() == 78; }));
    QSignalSpy opened(list, &SourceViewController::editMediaRequested);

    QTest::mouseClick(table()->titleRows()[0]->expandButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).value<MediaDataRef>(), one->mediaArray()[0]);
    EXPECT_EQ(list->selectedTitle(), one);

    const MediaDataRef second = two->mediaArray()[1];
    MediaDataView *clipRow = table()->mediaDataView(second.get());
    QTest::mouseClick(clipRow->editButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).value<MediaDataRef>(), second);
    EXPECT_EQ(list->selectionMode(), 2);
    EXPECT_EQ(list->selectedMedia(), second);

    // Hover shows the play button, leaving hides it.
    PlayMediaView *overlay = table()->titleRows()[0]->playView();
    QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), overlay->mapToGlobal(QPointF(15, 15)));
    QApplication::sendEvent(overlay, &enter);
    EXPECT_TRUE(overlay->isMouseEntered());
    shot(host, "overlay");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(overlay, &leave);
    EXPECT_FALSE(overlay->isMouseEntered());

    // A press on the overlay let go outside it opens nothing but selects the row.
    list->clearSelection();
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(list->selectedTitle(), one);

    // The clips of a title change after its row was made: the overlay opens the first one now.
    one->setMediaArray({second});
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).value<MediaDataRef>(), second);
}

TEST_F(TitleList, TheStateDotIsRedOnAPageGreenOffItAndGoneWithoutMenus)
{
    const DVDMenuRef page = project.dvd()->menus().value(0);
    ASSERT_TRUE(page);
    project.insertTitles(0, {title("On", 1)}, page);
    project.insertTitles(1, {title("Off", 1)});
    const auto rows = table()->titleRows();
    EXPECT_EQ(rows[0]->stateView()->state(), TitleStateView::State::OnMenu);
    EXPECT_EQ(rows[1]->stateView()->state(), TitleStateView::State::NotOnMenu);
    project.setNoMenu(true);
    EXPECT_EQ(rows[0]->stateView()->state(), TitleStateView::State::Hidden);
    EXPECT_EQ(rows[1]->stateView()->state(), TitleStateView::State::Hidden);
    project.setNoMenu(false);
    EXPECT_EQ(rows[0]->stateView()->state(), TitleStateView::State::OnMenu);

    // Show in Menu: only for the title a page plays, and it names that page's item.
    QSignalSpy shown(list, &SourceViewController::showInMenuRequested);
    list->selectedSingleTitle(project.titles()[1]);
    EXPECT_FALSE(list->showInMenuEnable());
    list->showInMenuAction();
    EXPECT_EQ(shown.size(), 0);
    list->selectedSingleTitle(project.titles()[0]);
    EXPECT_TRUE(list->showInMenuEnable());
    list->showInMenuAction();
    ASSERT_EQ(shown.size(), 1);
    const auto item = shown.first().at(0).value<std::shared_ptr<DVDMenuItem>>();
    EXPECT_EQ(shown.first().at(1).value<DVDMenuRef>(), page);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->jump(), project.titles()[0]);
}

// A right click selects the row alone and shows the list's menu with its items enabled for that
// row; a Control-click on a row stays a click; a busy window shows no menu and keeps the
// selection.
TEST_F(TitleList, RightClicksShowTheRowMenuExceptWhileBusy)
{
    const auto two = title("Two", 2);
    project.insertTitles(0, {title("One", 1), two});
    ASSERT_TRUE(runUntil([&] { return table()->titleRows()[1]->geometry().y() == 78; }));
    QMenu *menu = list->rightMouseMenu();
    ASSERT_TRUE(menu);
    // Asked for on the press itself, before any effect shows it.
    QSignalSpy popups(menu, &QMenu::aboutToShow);

    QTest::mouseClick(table()->titleRows()[1], Qt::RightButton, {}, QPoint(150, 35));
    EXPECT_TRUE(runUntil([&] { return menu->isVisible(); }, 3000));
    EXPECT_EQ(list->selectedTitle(), two);
    EXPECT_FALSE(list->showInFinderItem()->isEnabled()) << "a title of two clips";
    EXPECT_FALSE(list->editMenuItem()->isEnabled());
    EXPECT_FALSE(list->showInMenuItem()->isEnabled());
    menu->hide();

    QTest::mouseClick(table()->titleRows()[0], Qt::RightButton, {}, QPoint(150, 35));
    EXPECT_TRUE(runUntil([&] { return menu->isVisible(); }, 3000));
    EXPECT_EQ(list->selectedTitle(), project.titles()[0]);
    EXPECT_TRUE(list->showInFinderItem()->isEnabled());
    EXPECT_TRUE(list->editMenuItem()->isEnabled());
    menu->hide();

    QTest::mouseClick(
        table()->titleRows()[1], Qt::LeftButton, Qt::ControlModifier, QPoint(150, 35));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(list->selectedTitle(), two) << "a Control-click on a row selects it";

    QDialog sheet(&host);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    ASSERT_TRUE(list->isWindowBusy());
    ASSERT_EQ(popups.size(), 2) << "the two right clicks above";
    QTest::mouseClick(table()->titleRows()[0], Qt::RightButton, {}, QPoint(150, 35));
    // The press was handled within the click, as the two above were; anything it queued has run
    // once the event loop has taken what was posted before this.
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    EXPECT_EQ(popups.size(), 2) << "the busy window asked for no menu";
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(list->selectedTitle(), two);
    sheet.close();

    // The menu's Delete removes the row it was shown for.
    list->deleteMenuItem()->trigger();
    EXPECT_EQ(names(), QStringList({"One"}));
}

// The sheet counts every file, refused ones too; refused files are named once the sheet is
// gone: ten names, then how many more, with the rule.
TEST_F(TitleList, RefusedFilesAreNamedAfterTheSheet)
{
    const QStringList paths{ClipFixtures::shared().silentColour("red", 4.9),
                            ClipFixtures::shared().silentColour("red", 5.0),
                            fixtures::MediaFixtures::shared().audioOnlyWav(),
                            QStringLiteral(DW_BINARY_DIR "/resources/DefaultImage.png"),
                            ClipFixtures::shared().colour("blue", 6)};
    bool done = false;
    ASSERT_TRUE(list->importFiles(paths, [&] { done = true; }));
    EXPECT_EQ(list->importRateField()->text(), "0 / 5");
    bool sawTwo = false;
    ASSERT_TRUE(runUntil(
        [&] {
            if (!sawTwo && list->importRateField()->text() == "2 / 5") {
                sawTwo = true;
                shot(*list->importWindow(), "sheet-2-of-5");
            }
            return done;
        },
        60000));
    EXPECT_EQ(list->importRateField()->text(), "5 / 5");
    EXPECT_FALSE(list->importWindow()->isVisible());
    ASSERT_EQ(names().size(), 2);
    EXPECT_EQ(project.titles()[0]->mediaArray()[0]->path(), paths[1]);
    EXPECT_EQ(project.titles()[1]->mediaArray()[0]->path(), paths[4]);
    auto *alert = qobject_cast<QMessageBox *>(list->refusedFilesAlert());
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->windowModality() == Qt::WindowModal);
    EXPECT_TRUE(alert->text().contains("at least 5 seconds"));
    EXPECT_EQ(alert->informativeText().split('\n'),
              QStringList({QFileInfo(paths[0]).fileName(),
                           QFileInfo(paths[2]).fileName(),
                           QFileInfo(paths[3]).fileName()}));
    alert->accept();

    QStringList texts;
    for (int i = 0; i < 12; ++i) {
        texts << ClipFixtures::shared().dir()
                     + QStringLiteral("/notes-%1.txt").arg(i, 2, 10, QChar('0'));
        QFile file(texts.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a video");
    }
    done = false;
    ASSERT_TRUE(list->importFiles(texts, [&] { done = true; }));
    ASSERT_TRUE(runUntil([&] { return done; }, 60000));
    alert = qobject_cast<QMessageBox *>(list->refusedFilesAlert());
    ASSERT_TRUE(alert);
    const QStringList lines = alert->informativeText().split('\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "notes-00.txt");
    EXPECT_EQ(lines[9], "notes-09.txt");
    EXPECT_EQ(lines[10], "and 2 more");
    shot(*alert, "refused-files");
    alert->accept();
    EXPECT_EQ(names().size(), 2);
}

// Only Add Video and drops on the list place new titles on the page; the flag belongs to the
// import that carries it, so a drop on the backdrop after another import never places any.
TEST_F(TitleList, OnlyTheImportThatCarriesTheFlagPlacesItsTitles)
{
    QList<bool> placed;
    list->setImportHandler([&](const QList<DVDTitleDataRef> &titles, qsizetype row, bool toMenu) {
        placed << toMenu;
        project.insertTitles(row, titles);
    });
    const QString clip = ClipFixtures::shared().colour("blue", 6);
    EXPECT_FALSE(list->isImportFileToSource());
    ASSERT_TRUE(list->importFiles({clip}));
    EXPECT_TRUE(list->isImportFileToSource());
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }, 60000));
    EXPECT_FALSE(list->isImportFileToSource());

    // Files dropped on the backdrop.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(clip)});
    auto *backdrop = list->view();
    QDragEnterEvent enter(QPoint(150, 390), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(backdrop, &enter);
    QDropEvent drop(QPointF(150, 390), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(backdrop, &drop);
    ASSERT_TRUE(list->isImporting());
    EXPECT_FALSE(list->isImportFileToSource());
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }, 60000));
    EXPECT_EQ(placed, QList<bool>({true, false}));
    EXPECT_EQ(project.titleCount(), 2);
}

// The filter's rules on plain widgets: a right click goes up to the first widget with a menu; a
// Control-click opens one only on a widget that lets presses pass.
class MenuWidget : public QWidget, public ContextMenuSource
{
public:
    MenuWidget(QWidget *parent, bool takesPresses)
        : QWidget(parent)
        , m_takesPresses(takesPresses)
        , menu(this)
    {
        menu.addAction(QStringLiteral("Item"));
    }
    QMenu *menuForEvent(const QMouseEvent &) override
    {
        ++asked;
        return offers ? &menu : nullptr;
    }
    bool handlesPressesItself() const override { return m_takesPresses; }

    bool m_takesPresses;
    QMenu menu;
    bool offers = true;
    int asked = 0;
};

TEST(ContextMenus, RightClicksGoUpAndControlClicksOnlyWherePressesPass)
{
    ViewExtention::install();
    QWidget window;
    window.resize(200, 200);
    MenuWidget outer(&window, false);
    outer.setGeometry(0, 0, 200, 200);
    QWidget inner(&outer);
    inner.setGeometry(10, 10, 50, 50);
    MenuWidget pressing(&window, true);
    pressing.setGeometry(100, 100, 50, 50);
    window.show();

    QTest::mouseClick(&inner, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(outer.menu.isVisible()) << "a child without a menu sends it up";
    outer.menu.hide();
    QTest::mouseClick(&inner, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_TRUE(outer.menu.isVisible()) << "a plain widget lets the press pass up";
    outer.menu.hide();

    QTest::mouseClick(&pressing, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(pressing.menu.isVisible());
    pressing.menu.hide();
    const int asked = pressing.asked;
    QTest::mouseClick(&pressing, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_FALSE(pressing.menu.isVisible());
    EXPECT_EQ(pressing.asked, asked) << "a widget that takes presses keeps its Control-click";

    outer.offers = false;
    QTest::mouseClick(&inner, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(outer.menu.isVisible()) << "no menu: the click passes unchanged";
}

} // namespace

namespace {

// The menu's Show in File Manager hands the selected clip's file to the workspace, and when the
// desktop can neither show it nor open its folder, an alert names the file; once it did nothing.
TEST_F(TitleList, ShowInFileManagerShowsTheClipOrSaysWhyNot)
{
    ScopedPanels panels;
    const auto one = title("One", 1);
    project.insertTitles(0, {one});
    ASSERT_TRUE(runUntil([&] { return table()->titleRows().size() == 1; }));
    EXPECT_EQ(list->showInFinderItem()->text(), QStringLiteral("Show in File Manager"));
    list->selectedSingleTitle(one);
    list->flushRightMouseMenuEnable();
    ASSERT_TRUE(list->showInFinderItem()->isEnabled());
    const QString path = one->mediaArray().first()->path();

    list->showInFinderItem()->trigger();
    EXPECT_EQ(panels.workspace->selectedFiles, QStringList({path}));
    EXPECT_EQ(list->showInFileManagerAlert(), nullptr) << "shown: nothing to say";

    panels.workspace->opens = false;
    list->showInFinderItem()->trigger();
    EXPECT_EQ(panels.workspace->selectedFiles, QStringList({path, path}));
    ASSERT_TRUE(runUntil([&] { return list->showInFileManagerAlert() != nullptr; }, 3000));
    auto *box = qobject_cast<QMessageBox *>(list->showInFileManagerAlert());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("The file could not be shown in a file manager."));
    EXPECT_TRUE(box->informativeText().contains(QFileInfo(path).fileName()))
        << box->informativeText().toStdString();
    shot(*box, "show-in-file-manager-alert");
    box->close();
    EXPECT_TRUE(runUntil([&] { return list->showInFileManagerAlert() == nullptr; }, 3000));
}

} // namespace
