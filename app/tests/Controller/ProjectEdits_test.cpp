// Edits through the project, in the real main window: each emits the one signal of its kind, and
// the title list, the page still, the capacity gauge and its label follow that signal alone,
// without any refresh of the whole window.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/EditControllers/BackgroundMusicWindowController.h"
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/Controller/EditControllers/ButtonEditWindowController.h"
#include "app/Controller/EditControllers/SettingWindowController.h"
#include "app/Controller/EditControllers/TitleTextEditWindowController.h"
#include "app/Controller/EditControllers/WarningViewWindowController.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/QuitAnswers.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/CustomCapacityView.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/SourceListGeometry.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/chaptereditor/Controller/ChapterEditorWindowController.h"
#include "app/chaptereditor/View/ChapterPlayerProgressView.h"
#include "app/production/DiscSizeEstimate.h"
#include "app/tests/support/ProjectConsistency.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "platform/KeyedArchiver.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace shell_testing;
using Discwright::DiscSizeEstimate::DiscType;

namespace {

// Every signal of the project, by name, in the order they came.
class SignalLog
{
public:
    explicit SignalLog(EditingProject &project)
    {
        const auto log = [this](const char *name) { return [this, name] { names << name; }; };
        m_context = std::make_unique<QObject>();
        QObject::connect(
            &project, &EditingProject::titlesInserted, m_context.get(), log("titlesInserted"));
        QObject::connect(
            &project, &EditingProject::titlesRemoved, m_context.get(), log("titlesRemoved"));
        QObject::connect(&project, &EditingProject::titleMoved, m_context.get(), log("titleMoved"));
        QObject::connect(
            &project, &EditingProject::titleChanged, m_context.get(), log("titleChanged"));
        QObject::connect(
            &project, &EditingProject::pageItemsChanged, m_context.get(), log("pageItemsChanged"));
        QObject::connect(&project,
                         &EditingProject::styleRecordChanged,
                         m_context.get(),
                         log("styleRecordChanged"));
        QObject::connect(&project, &EditingProject::pageAdded, m_context.get(), log("pageAdded"));
        QObject::connect(
            &project, &EditingProject::pageRemoved, m_context.get(), log("pageRemoved"));
        QObject::connect(
            &project, &EditingProject::settingsChanged, m_context.get(), log("settingsChanged"));
        QObject::connect(
            &project, &EditingProject::projectReplaced, m_context.get(), log("projectReplaced"));
        QObject::connect(
            &project, &EditingProject::editedChanged, m_context.get(), log("editedChanged"));
        QObject::connect(
            &project, &EditingProject::pagesRebuilt, m_context.get(), log("pagesRebuilt"));
    }
    // The change signals, without the edited mark's turns; the whole rebuild stands for the
    // pageItemsChanged of every page that follow it.
    QStringList changes() const
    {
        QStringList out;
        bool inRebuild = false;
        for (const QString &name : names) {
            if (name == QStringLiteral("editedChanged"))
                continue;
            if (inRebuild && name == QStringLiteral("pageItemsChanged"))
                continue;
            inRebuild = name == QStringLiteral("pagesRebuilt");
            out << name;
        }
        return out;
    }
    QStringList names;

private:
    // The connections end with the log.
    std::unique_ptr<QObject> m_context;
};

// An archive once the stills made in the background have landed: it no longer changes.
QByteArray settled(const std::function<QByteArray()> &archive)
{
    QByteArray last = archive();
    EXPECT_TRUE(runUntil([&] {
        QCoreApplication::processEvents();
        const QByteArray now = archive();
        return std::exchange(last, now) == now;
    }));
    return last;
}

// The project as its package would keep it, settled.
QByteArray settledArchive(const EditingProject &project)
{
    return settled([&project] {
        QVariantList objects{QVariant::fromValue(ObjectRef(project.dvd())),
                             QVariant::fromValue(ObjectRef(project.tempDvdData()))};
        for (const TempEditDataRef &record : project.tempDataArray())
            objects << QVariant::fromValue(ObjectRef(record));
        return platform::KeyedArchiver::archivedData(objects);
    });
}

// The quit a termination signal makes, in the order the program's delegate runs it: every alert
// asked from now on is answered at once, the open windows are answered with the save-changes
// question left up, then that question too. The test's program then asks again as before.
void quitAsTheSignalDoes()
{
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    alerts.answerFromNowOn(AlertPresenter::Answering::AllButSaving);
    EXPECT_GE(QuitAnswers::answerOpenWindows(false), 1) << "the quit found the open window";
    alerts.answerFromNowOn(AlertPresenter::Answering::All);
    QuitAnswers::answerOpenWindows();
    alerts.answerFromNowOn(AlertPresenter::Answering::None);
}

class ProjectEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
    }
    void TearDown() override
    {
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    QStringList rows() const
    {
        QStringList names;
        for (const DVDTitleView *row : controller->sourceController()->tableView()->titleRows())
            names << row->nameText();
        return names;
    }
    DVDMenuRef page() const { return controller->dvd()->menus().first(); }

    ScopedPanels panels;
    QTemporaryDir clips;
    std::shared_ptr<MainWindowController> controller;
};

TEST_F(ProjectEdits, EachEditEmitsItsOneSignalAndTheViewsFollowWithoutAWholeRefresh)
{
    EditingProject &project = *controller->project();
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    QStringList paths;
    for (const char *name : {"Beach.mp4", "City Lights.mp4"}) {
        paths << clips.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(made, paths.last()));
    }
    const double clipSeconds = 6.0;

    struct Row
    {
        const char *name;
        std::function<void()> edit;
        const char *signal;
        QStringList list;
        bool pageRedrawn;
        // The titles counted on the disc, in clip seconds, and the pages.
        double titleSeconds;
        int pages;
        qint64 bitrateKbps;
        DiscType type;
    };
    const auto itemOf = [&](qsizetype title) { return project.titles()[title]->usedMenuItem(); };
    const Row table[] = {
        {"import two titles",
         [&] {
             // As Add Video starts it: the new titles get their items.
             ASSERT_TRUE(controller->sourceController()->importFiles(paths));
             ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
         },
         // The titles join the list; then each gets its item on the page.
         "titlesInserted,pageItemsChanged,pageItemsChanged",
         {"Beach", "City Lights"},
         true,
         2 * clipSeconds,
         1,
         4000,
         DiscType::SingleLayer},
        {"move one",
         [&] { project.moveTitle(0, 1); },
         "titleMoved",
         {"City Lights", "Beach"},
         true,
         2 * clipSeconds,
         1,
         4000,
         DiscType::SingleLayer},
        {"rename a clip's title",
         [&] { project.renameTitle(1, QStringLiteral("Harbour")); },
         "titleChanged",
         {"City Lights", "Harbour"},
         true,
         2 * clipSeconds,
         1,
         4000,
         DiscType::SingleLayer},
        {"move an item's frame",
         [&] {
             const auto item = itemOf(0);
             ASSERT_TRUE(item);
             project.setItemFrame(page(), item, item->frame().translated(20, -10));
         },
         "pageItemsChanged",
         {"City Lights", "Harbour"},
         true,
         2 * clipSeconds,
         1,
         4000,
         DiscType::SingleLayer},
        {"remove one",
         [&] { project.removeTitles(0); },
         "titlesRemoved",
         {"Harbour"},
         true,
         clipSeconds,
         1,
         4000,
         DiscType::SingleLayer},
        {"add a page",
         [&] { ASSERT_TRUE(project.addBlankPage()); },
         "pageAdded",
         {"Harbour"},
         false,
         clipSeconds,
         2,
         4000,
         DiscType::SingleLayer},
        {"change quality",
         [&] { controller->qualityMenu()->actions()[0]->trigger(); },
         "settingsChanged",
         {"Harbour"},
         false,
         clipSeconds,
         2,
         7000,
         DiscType::SingleLayer},
        {"change disc type",
         [&] {
             controller->dvdModelPopButton()->setCurrentIndex(1);
             controller->dvdModelChangedAction();
         },
         "settingsChanged",
         {"Harbour"},
         false,
         clipSeconds,
         2,
         7000,
         DiscType::DualLayer},
    };

    PaintCounter stills(*controller->canvasBgView());
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        stills.settle();
        SignalLog log(project);
        QSignalSpy rebuilds(&project, &EditingProject::pagesRebuilt);
        row.edit();
        const bool redrawn = stills.paintsAskedFor() > 0;
        // The list and the gauge follow at the end of the turn, once.
        finishTurn();

        EXPECT_EQ(log.changes().join(","), QString::fromUtf8(row.signal));
        EXPECT_EQ(rebuilds.count(), 0) << "no whole refresh";
        EXPECT_EQ(rows(), row.list);
        EXPECT_EQ(redrawn, row.pageRedrawn);
        EXPECT_EQ(controller->dvd()->menus().size(), row.pages);
        EXPECT_EQ(controller->dvd()->dvdBitrate(), row.bitrateKbps);

        // The canvas shows the page as it is now.
        EXPECT_EQ(controller->canvasBgView()->host()->canvasPage(), page());

        // The gauge and its label: the titles on the page and every page's own time.
        double pageSeconds = 0;
        for (const auto &menu : controller->dvd()->menus())
            pageSeconds += menu->duration();
        const double expected = double(Discwright::DiscSizeEstimate::estimatedBytes(
            pageSeconds + row.titleSeconds, row.bitrateKbps));
        EXPECT_NEAR(double(controller->totalUsedSpace()), expected, expected * 0.01);
        EXPECT_EQ(
            controller->capacityLabel()->text(),
            Discwright::DiscSizeEstimate::capacityLabel(controller->totalUsedSpace(), row.type));
        EXPECT_FLOAT_EQ(
            controller->capacityView()->capacityValue(),
            Discwright::DiscSizeEstimate::capacityFraction(controller->totalUsedSpace(), row.type));
        EXPECT_TRUE(controller->burnButton()->isEnabled());
    }
    // The two titles listed before the edits went on.
    saveGrab(*controller->window(), "main-window-after-project-edits");
}

// The edited mark turns once, on the first kept change, and the window shows it; the disc type is
// no part of the package and marks nothing; the last title of an untitled project going clears it.
TEST_F(ProjectEdits, TheEditedMarkFollowsTheEditsThatThePackageKeeps)
{
    EditingProject &project = *controller->project();
    SignalLog log(project);
    project.setDiscType(DiscType::DualLayer);
    EXPECT_FALSE(project.isEdited());
    project.setDvdBitrate(5000);
    // An untitled project without titles is never edited.
    EXPECT_FALSE(project.isEdited());
    project.setPackagePath(clips.filePath("one.dwproj"));
    project.setDvdBitrate(6000);
    EXPECT_TRUE(project.isEdited());
    EXPECT_TRUE(controller->window()->isWindowModified());
    project.setDvdBitrate(6500);
    EXPECT_EQ(log.names.count("editedChanged"), 1);
    EXPECT_TRUE(controller->window()->windowTitle().startsWith("one - "));
    project.setEdited(false);
    EXPECT_FALSE(controller->window()->isWindowModified());
}

// The old whole-window refresh is a forward to the project, which rebuilds the pages and names
// each; the views follow those signals.
TEST_F(ProjectEdits, TheOldRefreshForwardsToTheProject)
{
    EditingProject &project = *controller->project();
    SignalLog log(project);
    QSignalSpy rebuilds(&project, &EditingProject::pagesRebuilt);
    ControllerFunction::updateDvdMenu();
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(log.names.count("pageItemsChanged"), controller->dvd()->menus().size());
    EXPECT_EQ(log.changes().join(","), "pagesRebuilt");
}

// Each command of the menu bar and each drag on the canvas and the title list, in the real window:
// the signals it makes the project emit, in order, and whether the whole rebuild of the pages ran,
// which only the delete commands and the closing of the element dialogs ask for.
TEST_F(ProjectEdits, EachCommandAndDragEmitsItsSignalsAndOnlyTheNamedOnesRebuildThePages)
{
    EditingProject &project = *controller->project();
    MenuEditViewController *editor = controller->menuEditController();
    ShapeView *shape = editor->shapeView();
    SourceViewController *list = controller->sourceController();
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    const auto copyClip = [&](const char *name) {
        const QString path = clips.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(QFile::copy(made, path));
        return path;
    };
    const QStringList three{copyClip("Beach.mp4"), copyClip("City.mp4"), copyClip("Harbour.mp4")};
    ASSERT_TRUE(list->importFiles(three));
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
    finishTurn();
    ASSERT_EQ(rows(), QStringList({"Beach", "City", "Harbour"}));

    const auto pixel = [&](QPointF menu) {
        return controller->canvasBgView()->menuTransform().map(menu).toPoint();
    };
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type,
                          QPointF(at),
                          QPointF(shape->mapToGlobal(at)),
                          Qt::LeftButton,
                          held,
                          Qt::NoModifier);
        QApplication::sendEvent(shape, &event);
    };
    const auto titleDrop = [&](QPointF menu) {
        QMimeData mime;
        mime.setData("MediaDataIndexType", "x");
        const QPoint at = pixel(menu);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(shape, &enter);
        QDragMoveEvent over(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(shape, &over);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(shape, &drop);
    };
    const auto titleRow
        = [&](qsizetype row) { return list->tableView()->layout().titleRows[row].center(); };
    const auto belowTheRows
        = [&] { return QPointF(100, list->tableView()->layout().titleRows.last().bottom() + 40); };
    const auto itemOf = [&](qsizetype title) { return project.titles()[title]->usedMenuItem(); };
    // The sheet or window-modal dialog a command opened, closed as its Cancel or close box.
    const auto closeSheet = [&] {
        ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        QApplication::activeModalWidget()->close();
        ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    };
    const auto command = [&](const char *name) {
        QAction *action = controller->menuAction(QString::fromUtf8(name));
        ASSERT_TRUE(action);
        controller->validateMenuItems();
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    };

    struct Row
    {
        const char *name;
        std::function<void()> act;
        const char *signal;
        bool rebuilds;
    };
    DVDMenuItemRef slot;
    const Row table[] = {
        // --- Drags on the title list ------------------------------------------------------------
        {"drag a title below the last row",
         [&] {
             list->selectedSingleTitle(project.titles()[0]);
             list->rowDragMovedTo(belowTheRows());
             list->endRowDrag(SourceListGeometry::DragEnd::InList);
             EXPECT_EQ(rows(), QStringList({"City", "Harbour", "Beach"}));
         },
         "titleMoved",
         false},
        {"drag a title onto another, which takes its clip",
         [&] {
             list->selectedSingleTitle(project.titles()[2]);
             list->rowDragMovedTo(titleRow(0));
             list->endRowDrag(SourceListGeometry::DragEnd::InList);
             EXPECT_EQ(rows(), QStringList({"City", "Harbour"}));
             EXPECT_EQ(project.titles()[0]->mediaArray().size(), 2);
         },
         // The clips join City; Beach leaves with its item and the item's style record.
         "titleChanged,styleRecordChanged,pageItemsChanged,titlesRemoved",
         false},
        {"drag a clip onto another title",
         [&] {
             list->selectedSingleMedia(project.titles()[0]->mediaArray()[1]);
             list->rowDragMovedTo(titleRow(1));
             list->endRowDrag(SourceListGeometry::DragEnd::InList);
             EXPECT_EQ(project.titles()[0]->mediaArray().size(), 1);
             EXPECT_EQ(project.titles()[1]->mediaArray().size(), 2);
         },
         // The title it left, then the title it joined.
         "titleChanged,titleChanged",
         false},
        {"drag a clip below the last row, where it becomes a title",
         [&] {
             list->selectedSingleMedia(project.titles()[1]->mediaArray()[1]);
             list->rowDragMovedTo(belowTheRows());
             list->endRowDrag(SourceListGeometry::DragEnd::InList);
             EXPECT_EQ(rows(), QStringList({"City", "Harbour", "Beach"}));
         },
         "titleChanged,titlesInserted",
         false},
        {"drag a clip out of the list",
         [&] {
             list->selectedSingleMedia(project.titles()[2]->mediaArray()[0]);
             list->endRowDrag(SourceListGeometry::DragEnd::RemovalArea);
             EXPECT_TRUE(project.titles()[2]->mediaArray().isEmpty());
         },
         "titleChanged",
         false},
        {"drag a title out of the list",
         [&] {
             list->selectedSingleTitle(project.titles()[2]);
             list->endRowDrag(SourceListGeometry::DragEnd::RemovalArea);
             EXPECT_EQ(rows(), QStringList({"City", "Harbour"}));
         },
         "titlesRemoved",
         false},

        // --- Drags on the canvas ----------------------------------------------------------------
        {"drag an item on the canvas",
         [&] {
             const auto item = itemOf(0);
             ASSERT_TRUE(item);
             const QRectF before = item->frame();
             const QPoint from = pixel(before.center());
             mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
             mouse(QEvent::MouseMove, from + QPoint(30, 20), Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, from + QPoint(30, 20), Qt::NoButton);
             EXPECT_NE(item->frame(), before);
         },
         "pageItemsChanged",
         false},
        {"nudge the selected item with an arrow key",
         [&] {
             const auto item = itemOf(0);
             const QRectF before = item->frame();
             QTest::keyClick(shape, Qt::Key_Right);
             EXPECT_EQ(item->frame(), before.translated(1, 0));
         },
         "pageItemsChanged",
         false},
        {"add an empty title slot with the add-frame button",
         [&] {
             const DVDMenuItemList before = page()->items();
             QTest::mouseClick(controller->view()->addFrameButton(), Qt::LeftButton);
             ASSERT_TRUE(editor->isAddFrameModeOn());
             const QPoint at = shape->mapToGlobal(pixel({200, 120}));
             editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::MouseMoved,
                                                 at);
             editor->doMonitorInCreartFrameTitle(
                 MenuEditViewController::MonitorEvent::LeftMouseDown, at);
             for (const DVDMenuItemRef &item : page()->items())
                 if (!before.contains(item))
                     slot = item;
             ASSERT_TRUE(slot);
             EXPECT_EQ(slot->jump(), nullptr);
         },
         "pageItemsChanged",
         false},
        {"drop a title from the list on the empty slot",
         [&] {
             list->selectedSingleTitle(project.titles()[1]);
             titleDrop(slot->frame().center());
             EXPECT_EQ(slot->jump(), project.titles()[1]);
         },
         "pageItemsChanged",
         false},
        {"drop a title from the list outside any slot",
         [&] {
             list->selectedSingleTitle(project.titles()[0]);
             titleDrop({600, 60});
         },
         "pageItemsChanged",
         false},

        // --- Commands of the menu bar -----------------------------------------------------------
        {"Add Video",
         [&] {
             panels.panel->files << QStringList({copyClip("Dunes.mp4")});
             command("addVideoAction:");
             ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
         },
         "titlesInserted,pageItemsChanged",
         false},
        {"Add Text",
         [&] { command("AddTextButtonMAction:"); },
         // The text's style record joins, then the text joins the page.
         "styleRecordChanged,pageItemsChanged",
         false},
        {"Add Submenu, answered YES",
         [&] {
             editor->canvasPressed();
             editor->setSelectedItemArray({itemOf(0)});
             editor->updateCurrentItem(itemOf(0));
             answerNextAlert("YES");
             command("createSubmenuButtonMAction:");
             ASSERT_TRUE(runUntil([&] { return project.dvd()->menus().size() == 2; }));
         },
         "pageAdded",
         false},
        {"Back to Main Menu", [&] { command("backToMainMenuAction:"); }, "", false},
        {"Menu Settings, closed",
         [&] {
             command("openSettingWindowMAction:");
             closeSheet();
         },
         "",
         false},
        {"Warning Video, closed",
         [&] {
             command("showWarningVideoWindow:");
             closeSheet();
         },
         "",
         false},
        {"Background Music, closed",
         [&] {
             command("openBackgroundMusicMAction:");
             closeSheet();
         },
         "pagesRebuilt",
         true},
        {"Background Picture, closed",
         [&] {
             command("openBackgroundPictrueButtonMAction:");
             closeSheet();
         },
         "pagesRebuilt",
         true},
        {"Edit Button on a title item, closed",
         [&] {
             editor->canvasPressed();
             editor->setSelectedItemArray({itemOf(0)});
             editor->updateCurrentItem(itemOf(0));
             QTimer::singleShot(0, [] {
                 if (QWidget *modal = QApplication::activeModalWidget())
                     modal->close();
             });
             command("editButtonMAction:");
         },
         // The dialog's closing applies its edit, which rebuilds the pages once; the item bar's
         // edit adds no rebuild of its own once the modal run has ended.
         "pagesRebuilt",
         true},
        {"Edit Video on the selected title, closed",
         [&] {
             list->selectedSingleTitle(project.titles()[0]);
             controller->setFirstResponderInSource(true);
             command("editAction:");
             closeSheet();
         },
         "titleChanged",
         false},
        {"Delete on the canvas",
         [&] {
             editor->canvasPressed();
             editor->setSelectedItemArray({itemOf(1)});
             command("delete:");
         },
         // A title item keeps its style record for the title.
         "pageItemsChanged,pagesRebuilt",
         true},
        {"Delete in the title list",
         [&] {
             list->selectedSingleTitle(project.titles()[0]);
             controller->setFirstResponderInSource(true);
             command("delete:");
         },
         // Each of the title's two items leaves with its record, then the title.
         "styleRecordChanged,pageItemsChanged,styleRecordChanged,pageItemsChanged,titlesRemoved,"
         "pagesRebuilt",
         true},
    };

    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        finishTurn();
        SignalLog log(project);
        QSignalSpy rebuilds(&project, &EditingProject::pagesRebuilt);
        row.act();
        finishTurn();
        const QStringList changes = log.changes();
        EXPECT_EQ(changes.join(",").toStdString(), row.signal);
        EXPECT_EQ(!rebuilds.isEmpty(), row.rebuilds);
        // The gauge reads the project as it is now.
        EXPECT_EQ(controller->capacityLabel()->text(),
                  Discwright::DiscSizeEstimate::capacityLabel(project.estimatedBytes(),
                                                              project.discType()));
        EXPECT_EQ(project_consistency::faults(project, controller->capacityLabel()->text()),
                  QStringList());
    }
    // The rows have slid to their places: every row's slide has stopped.
    SourceTableView *rows = controller->sourceController()->tableView();
    ASSERT_TRUE(runUntil([&] {
        const QList<QPropertyAnimation *> slides = rows->findChildren<QPropertyAnimation *>();
        return std::all_of(slides.begin(), slides.end(), [](const QPropertyAnimation *slide) {
            return slide->state() == QAbstractAnimation::Stopped;
        });
    }));
    saveGrab(*controller->window(), "main-window-after-commands-and-drags");
}

// Each dialog of the menu editor edits the project inside one edit that it opens when it shows
// and ends when it closes: its changes emit their signals at once, its close marks the project
// edited once when something really changed and runs the one rebuild of the pages the dialog asks
// for (the element dialogs), none for the sheets; a dialog closed without a change leaves the
// project's archive as it was. The quit a signal makes closes each dialog as its own close does:
// the element dialogs and the sheets without Cancel as Done, the others as Cancel.
TEST_F(ProjectEdits, EachDialogEditsInsideOneEditAndItsCloseMarksAndRebuildsOnce)
{
    EditingProject &project = *controller->project();
    MenuEditViewController *editor = controller->menuEditController();
    SourceViewController *list = controller->sourceController();
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    QStringList paths;
    for (const char *name : {"Beach.mp4", "City.mp4"}) {
        paths << clips.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(made, paths.last()));
    }
    ASSERT_TRUE(list->importFiles(paths));
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
    // A saved project, so that an edit can mark it.
    project.setPackagePath(clips.filePath(QStringLiteral("Dialogs.dwproj")));
    const auto command = [&](const char *name) {
        QAction *action = controller->menuAction(QString::fromUtf8(name));
        ASSERT_TRUE(action);
        controller->validateMenuItems();
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    };
    const auto sheet = [] {
        EXPECT_TRUE(runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        return qobject_cast<QDialog *>(QApplication::activeModalWidget());
    };
    const auto closed = [] {
        EXPECT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    };
    ButtonEditWindowController &buttons = *editor->buttonEditController();
    TitleTextEditWindowController &titles = *editor->titleTextEditController();
    const auto play = [&] {
        for (const DVDMenuItemRef &item : editor->menuPage()->items())
            if (item && DVDMenuItemExtention::isPlayButtonItem(*item))
                return item;
        return DVDMenuItemRef();
    };
    // The element dialogs run modally: what the person does runs once the dialog is up.
    const auto inElementDialog = [&](const DVDMenuItemRef &item, std::function<void()> person) {
        editor->canvasPressed();
        editor->setSelectedItemArray({item});
        editor->updateCurrentItem(item);
        QTimer::singleShot(0, [person] {
            ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
            person();
        });
        command("editButtonMAction:");
    };
    // The changes that more than one row makes, each row closing the dialog its own way.
    const auto switchLoop = [&] {
        editor->settingController()->checkBox(QStringLiteral("loopPlayAllMovie"))->click();
    };
    const auto zoom = [&](float value) {
        buttons.setZoomValue(value);
        buttons.zoomChangedAction();
    };
    const auto switchTextLook = [&] { titles.useTextTitleCheckBox()->click(); };
    // A sheet the quit closes: it ends as its Cancel (or as its Done, when it has none).
    const auto quitOverSheet = [&](const char *open, const std::function<void()> &change) {
        command(open);
        sheet();
        change();
        quitAsTheSignalDoes();
        closed();
    };
    // An element dialog the quit closes: it ends as its Done.
    const auto quitOverElementDialog
        = [&](const DVDMenuItemRef &item, const std::function<void()> &change) {
              inElementDialog(item, [change] {
                  change();
                  quitAsTheSignalDoes();
              });
          };
    const QString music = fixtures::MediaFixtures::shared().sine10s();
    ASSERT_FALSE(music.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();

    struct Row
    {
        const char *name;
        std::function<void()> act;
        const char *signal;
        int rebuilds;
        bool edited;
        // The archive is the one the row began with.
        bool archiveKept;
    };
    const Row table[] = {
        {"Menu Settings, opened and Done",
         [&] {
             command("openSettingWindowMAction:");
             QMetaObject::invokeMethod(sheet(), "accept");
             closed();
         },
         "",
         0,
         false,
         true},
        {"Menu Settings, the loop switched, Done",
         [&] {
             command("openSettingWindowMAction:");
             sheet();
             switchLoop();
             QMetaObject::invokeMethod(sheet(), "accept");
             closed();
         },
         "settingsChanged",
         0,
         true,
         false},
        // The sheet has no Cancel: the quit keeps the switch as Done does.
        {"Menu Settings, the loop switched back, the quit signal",
         [&] { quitOverSheet("openSettingWindowMAction:", switchLoop); },
         "settingsChanged",
         0,
         true,
         false},
        {"Warning Video, opened and closed",
         [&] {
             command("showWarningVideoWindow:");
             sheet()->close();
             closed();
         },
         "",
         0,
         false,
         true},
        {"Warning Video, a clip chosen, the quit signal",
         [&] {
             quitOverSheet("showWarningVideoWindow:", [&] {
                 WarningViewWindowController &warning = *editor->warningVideoController();
                 ASSERT_TRUE(warning.createMediaWithPath(paths[1]));
                 ASSERT_TRUE(runUntil([&] { return !warning.isImporting(); }));
                 ASSERT_TRUE(warning.warningDataNotNil());
             });
         },
         // The sheet's close is its Done: the clip is the disc's warning video.
         "settingsChanged",
         0,
         true,
         false},
        {"Warning Video, a clip imported and switched on, Done",
         [&] {
             command("showWarningVideoWindow:");
             sheet();
             WarningViewWindowController &warning = *editor->warningVideoController();
             ASSERT_TRUE(warning.createMediaWithPath(paths[0]));
             ASSERT_TRUE(runUntil([&] { return !warning.isImporting(); }));
             ASSERT_TRUE(warning.warningData()) << warning.lastRefusal().toStdString();
             warning.useBox()->click();
             QMetaObject::invokeMethod(sheet(), "accept");
             closed();
         },
         "settingsChanged",
         0,
         true,
         false},
        {"Warning Video, the disc's clip trimmed, Done",
         [&] {
             command("showWarningVideoWindow:");
             sheet();
             WarningViewWindowController &warning = *editor->warningVideoController();
             ASSERT_EQ(ObjectRef(warning.warningData()), project.tempDvdData()->dvdWarningMedia());
             warning.setTrimStop(4000000);
             ASSERT_EQ(warning.trimStop(), 4000000);
             QMetaObject::invokeMethod(sheet(), "accept");
             closed();
         },
         // The trim is written inside the sheet's edit; Done tells the views once.
         "settingsChanged",
         0,
         true,
         false},
        {"Background Music, opened and Cancel",
         [&] {
             command("openBackgroundMusicMAction:");
             sheet()->close();
             closed();
         },
         "pagesRebuilt",
         1,
         false,
         true},
        {"Background Music, a file chosen, the quit signal",
         [&] {
             quitOverSheet("openBackgroundMusicMAction:", [&] {
                 panels.panel->files << QStringList{music};
                 editor->musicEditController()->chooseMusicAction();
                 ASSERT_TRUE(editor->musicEditController()->hasMusicData());
             });
         },
         // The quit is the sheet's Cancel: a newly chosen file waits for Apply and goes.
         "pagesRebuilt",
         1,
         false,
         true},
        {"Background Picture, the slideshow chosen, the quit signal",
         [&] {
             quitOverSheet("openBackgroundPictrueButtonMAction:",
                           [&] { editor->pictureEditController()->pictureModeChanged(1); });
         },
         // The sheet's working copy goes with its Cancel.
         "pagesRebuilt",
         1,
         false,
         true},
        {"Background Picture, opened and Cancel",
         [&] {
             command("openBackgroundPictrueButtonMAction:");
             sheet()->close();
             closed();
         },
         "pagesRebuilt",
         1,
         false,
         true},
        {"Background Picture, opened and Apply",
         [&] {
             command("openBackgroundPictrueButtonMAction:");
             QDialog *picture = sheet();
             QPushButton *apply = nullptr;
             for (QPushButton *button : picture->findChildren<QPushButton *>())
                 if (button->text() == QStringLiteral("Apply"))
                     apply = button;
             ASSERT_TRUE(apply);
             apply->click();
             closed();
         },
         // The page takes the sheet's copy, unchanged, through the project: the views are told,
         // nothing is marked, and the close rebuilds the pages once.
         "pageItemsChanged,pagesRebuilt",
         1,
         false,
         true},
        {"Button, opened and Cancel (Escape)",
         [&] {
             // The face the dialog readies for the button is written before the row.
             inElementDialog(play(), [] { QApplication::activeModalWidget()->close(); });
         },
         "pagesRebuilt",
         1,
         false,
         true},
        {"Button, zoomed, closed",
         [&] {
             inElementDialog(play(), [&] {
                 zoom(1.2f);
                 QApplication::activeModalWidget()->close();
             });
         },
         "pageItemsChanged,pagesRebuilt",
         1,
         true,
         false},
        {"Button, zoomed out, the quit signal",
         [&] { quitOverElementDialog(play(), [&] { zoom(0.8f); }); },
         "pageItemsChanged,pagesRebuilt",
         1,
         true,
         false},
        {"Title, opened and closed",
         [&] {
             inElementDialog(project.titles()[0]->usedMenuItem(),
                             [] { QApplication::activeModalWidget()->close(); });
         },
         // Its opening makes the still of the title's time, which an imported title's record
         // lacks: the record gains it, no signal names it and no edit is marked.
         "pagesRebuilt",
         1,
         false,
         false},
        {"Title, rounding typed, closed",
         [&] {
             inElementDialog(project.titles()[0]->usedMenuItem(), [&] {
                 titles.roundField()->setText(QStringLiteral("0.5"));
                 emit titles.roundField()->editingFinished();
                 QApplication::activeModalWidget()->close();
             });
         },
         "styleRecordChanged,pagesRebuilt",
         1,
         true,
         false},
        {"Title, text look, Apply to All, closed",
         [&] {
             const DVDMenuItemRef first = project.titles()[0]->usedMenuItem();
             inElementDialog(first, [&] {
                 switchTextLook();
                 answerNextAlert(QStringLiteral("Apply to All"));
                 titles.applyTextTitleEditToAllTextTitle();
                 runUntil([] { return !visibleAlert(); });
                 QApplication::activeModalWidget()->close();
             });
         },
         nullptr,
         1,
         true,
         false},
        {"Title, text look switched back, the quit signal",
         [&] { quitOverElementDialog(project.titles()[1]->usedMenuItem(), switchTextLook); },
         "pageItemsChanged,pagesRebuilt",
         1,
         true,
         false},
    };
    // The button's face is made by its first opening, which the rows then find.
    inElementDialog(play(), [] { QApplication::activeModalWidget()->close(); });
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        finishTurn();
        project.setEdited(false);
        const QByteArray before = settledArchive(project);
        SignalLog log(project);
        QSignalSpy rebuilds(&project, &EditingProject::pagesRebuilt);
        row.act();
        finishTurn();
        if (row.signal) {
            EXPECT_EQ(log.changes().join(",").toStdString(), row.signal);
        }
        EXPECT_EQ(rebuilds.count(), row.rebuilds);
        EXPECT_EQ(project.isEdited(), row.edited);
        EXPECT_FALSE(project.isEditOpen()) << "the dialog's close ended its edit";
        EXPECT_EQ(settledArchive(project) == before, row.archiveKept);
        EXPECT_EQ(project_consistency::faults(project, controller->capacityLabel()->text()),
                  QStringList());
    }
}

// The music sheet edits the page's own music in place: a new trim of it stays however the sheet
// closes, and its Cancel (the button, the close box, or the quit a signal makes) drops what waits
// for Apply: a newly chosen file with the fades set on it, and the switch of the check box. The
// page's archive differs in the trim alone and in the page's length, which follows the music's
// kept length; the kept trim marks the project.
TEST_F(ProjectEdits, TheMusicSheetsCancelKeepsANewTrimOfThePagesOwnMusicAndNothingElse)
{
    EditingProject &project = *controller->project();
    BackgroundMusicWindowController &sheet
        = *controller->menuEditController()->musicEditController();
    const QString own = fixtures::MediaFixtures::shared().sine10s();
    const QString other = fixtures::MediaFixtures::shared().audioOnlyWav();
    ASSERT_FALSE(own.isEmpty() || other.isEmpty())
        << fixtures::MediaFixtures::shared().lastError().toStdString();
    // A saved project, so that an edit can mark it.
    project.setPackagePath(clips.filePath(QStringLiteral("Music.dwproj")));
    ASSERT_TRUE(project.tempDvdData()->useBackMusicLengthDuration());
    const auto open = [&] {
        QAction *action = controller->menuAction(QStringLiteral("openBackgroundMusicMAction:"));
        ASSERT_TRUE(action);
        controller->validateMenuItems();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        ASSERT_TRUE(runUntil([&] { return sheet.isOpen(); }));
    };
    const auto choose = [&](const QString &path) {
        panels.panel->files << QStringList{path};
        sheet.chooseMusicAction();
        ASSERT_EQ(sheet.musicPath(), path);
    };
    const auto closed = [&] { ASSERT_TRUE(runUntil([&] { return !sheet.isOpen(); })); };
    const auto pageArchive = [&] {
        return settled([&] {
            return platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(page())));
        });
    };
    // The page's own music, given by Apply.
    open();
    choose(own);
    sheet.useBox()->click();
    sheet.button(QStringLiteral("applyButton"))->click();
    closed();
    const MediaDataRef music = platform::objectCast<MediaData>(page()->music());
    ASSERT_TRUE(music);
    const VCMovieRef clip = music->movie();
    ASSERT_TRUE(clip);
    const qint64 second = 1000000;

    struct Row
    {
        const char *name;
        std::function<void()> cancel;
    };
    const Row table[] = {
        {"Cancel", [&] { sheet.button(QStringLiteral("cancelButton"))->click(); }},
        {"the close box", [&] { sheet.window()->close(); }},
        {"the quit signal", [] { quitAsTheSignalDoes(); }},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        finishTurn();
        project.setEdited(false);
        const QByteArray before = pageArchive();
        const double length = page()->duration();
        const qint64 start = clip->trimStart();
        const qint64 stop = clip->trimStop();
        const qint64 fadeIn = clip->fadeInTime();
        const qint64 fadeOut = clip->fadeOutTime();

        open();
        const qint64 trimmed = start + second;
        sheet.setTrimStart(trimmed);
        // What waits for Apply: another file, fades set on it, the music switched off.
        choose(other);
        ASSERT_NE(sheet.bgMusicData(), music);
        for (const auto &[popUp, index] :
             {std::pair{sheet.fadeInButton(), 1}, std::pair{sheet.fadeOutButton(), 0}}) {
            popUp->setCurrentIndex(index);
            emit popUp->activated(index);
        }
        ASSERT_EQ(sheet.bgMusicData()->movie()->fadeOutTime(), 0);
        sheet.checkAddMusicAction(false);
        if (&row == &table[0])
            saveGrab(*sheet.window(), "music-sheet-other-file-before-cancel");
        row.cancel();
        closed();
        finishTurn();

        EXPECT_FALSE(project.isEditOpen());
        EXPECT_EQ(page()->music(), ObjectRef(music)) << "the chosen file waited for Apply";
        EXPECT_EQ(music->movie(), clip);
        EXPECT_EQ(clip->trimStart(), trimmed) << "the new trim stays";
        EXPECT_EQ(clip->trimStop(), stop);
        EXPECT_EQ(clip->fadeInTime(), fadeIn);
        EXPECT_EQ(clip->fadeOutTime(), fadeOut);
        EXPECT_DOUBLE_EQ(page()->duration(), double(stop - trimmed) / double(second));
        EXPECT_TRUE(project.isEdited()) << "the kept trim marks the project";
        const QStringList faults
            = project_consistency::faults(project, controller->capacityLabel()->text());
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        // The trim and the length that follows it put back, the page is the one it was.
        page()->setDuration(length);
        EXPECT_NE(pageArchive(), before) << "the page's archive holds its music's trim";
        clip->setTrimStart(start);
        EXPECT_EQ(pageArchive(), before);
        clip->setTrimStart(trimmed);
        page()->setDuration(double(stop - trimmed) / double(second));
    }
}

// The video editor and the chapter editor each edit the project in one edit, from the menu command
// that opens them to their close (Done, or the answer a quit signal gives): a change is written
// through the edit and the title list hears of it; the close applies the edit, rebuilds no page,
// announces the title once and marks the project edited. A request the editor refuses emits
// nothing and marks nothing; a close with nothing changed leaves the title's archive as it was,
// and the project stays consistent after each close.
TEST_F(ProjectEdits, TheEditorsChangeTheProjectInOneEditThatTheirCloseApplies)
{
    EditingProject &project = *controller->project();
    SourceViewController *list = controller->sourceController();
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    const QString path = clips.filePath("Beach.mp4");
    ASSERT_TRUE(QFile::copy(made, path));
    ASSERT_TRUE(list->importFiles({path}));
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
    finishTurn();
    const DVDTitleDataRef title = project.titles().first();
    const MediaDataRef clip = title->mediaArray().first();
    COMVideoEditorWindowController *video = controller->com_videoEditController();
    ChapterEditorWindowController *chapters = controller->chapterEditController();

    const auto command = [&](const char *name) {
        list->selectedSingleTitle(title);
        controller->setFirstResponderInSource(true);
        QAction *action = controller->menuAction(QString::fromUtf8(name));
        ASSERT_TRUE(action);
        controller->validateMenuItems();
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    };
    // A press on the chapter timeline moves its playhead there.
    const auto pressTimelineAt = [&](qint64 t) {
        ChapterPlayerProgressView *timeline = chapters->playerProgressView();
        chapters->player()->pause();
        QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, timeline->barPoint(t));
    };
    const auto openVideo = [&] { command("editAction:"); };
    const auto openChapters = [&] { command("openVideoChapterWindowMAction:"); };
    const auto quit = [] { quitAsTheSignalDoes(); };
    // A subtitle file that reads as no subtitles at all.
    const QString unreadable = clips.filePath("Unreadable.srt");
    {
        QFile file(unreadable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\xff'));
    }
    const auto archive = [&] {
        QString error;
        return platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(title)), &error);
    };

    struct Row
    {
        const char *name;
        std::function<void()> open;
        std::function<void()> change;
        std::function<void()> close;
        // Whether the change writes the title; one that does not (a request the editor refuses)
        // emits nothing and marks nothing.
        bool writes;
    };
    const Row table[] = {
        // The trim keeps the clip's 5.5 s that the chapter editor's rows then show.
        {"video editor, a trim, Done",
         openVideo,
         [&] { video->setTrimArray({MovieTrimItem::item(0.5, 5.5)}); },
         [&] { video->doneVideoEdit(); },
         true},
        {"video editor, a quarter turn, the quit signal",
         openVideo,
         [&] { video->rotateLeft(); },
         quit,
         true},
        {"video editor, nothing changed, Done",
         openVideo,
         [] {},
         [&] { video->doneVideoEdit(); },
         false},
        {"video editor, a subtitle file that cannot be read, Done",
         openVideo,
         [&] {
             answerNextAlert(QStringLiteral("OK"));
             EXPECT_FALSE(video->openSubtitlePath(unreadable));
             EXPECT_TRUE(runUntil([] { return !visibleAlert(); })) << "the refusal is said";
         },
         [&] { video->doneVideoEdit(); },
         false},
        {"video editor, the audio track it plays chosen again, the quit signal",
         openVideo,
         [&] {
             QComboBox *tracks = video->audioTrackPopBtn();
             ASSERT_GE(tracks->currentIndex(), 0);
             emit tracks->activated(tracks->currentIndex());
         },
         quit,
         false},
        {"chapter editor, a marker, Done",
         openChapters,
         [&] {
             pressTimelineAt(2000000);
             ASSERT_TRUE(runUntil([&] { return chapters->addMarkButtonEnable(); }));
             chapters->addMarkButtonAction();
         },
         [&] { chapters->doneVideoEdit(); },
         true},
        {"chapter editor, a second marker, the quit signal",
         openChapters,
         [&] {
             pressTimelineAt(4000000);
             ASSERT_TRUE(runUntil([&] { return chapters->addMarkButtonEnable(); }));
             chapters->addMarkButtonAction();
         },
         quit,
         true},
        {"chapter editor, nothing changed, Done",
         openChapters,
         [] {},
         [&] { chapters->doneVideoEdit(); },
         false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        project.setEdited(false);
        finishTurn();
        const QByteArray before = archive();
        row.open();
        ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
        EXPECT_TRUE(project.isEditOpen()) << "the editor's edit is open while it is";
        finishTurn();
        EXPECT_FALSE(project.isEdited()) << "opening an editor on a sound clip is no edit";
        // From here the change alone marks the project, until the close does.
        project.setEdited(false);
        SignalLog log(project);
        QSignalSpy aboutToChange(&project, &EditingProject::aboutToChange);
        QSignalSpy rebuilds(&project, &EditingProject::pagesRebuilt);
        row.change();
        if (row.writes) {
            // The title list hears of the change while the editor is up, on the next turn.
            EXPECT_TRUE(runUntil([&] { return log.names.contains("titleChanged"); }));
        } else {
            finishTurn();
            EXPECT_EQ(aboutToChange.count(), 0);
            EXPECT_EQ(log.names.join(",").toStdString(), "");
            EXPECT_FALSE(project.isEdited());
        }
        row.close();
        ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        finishTurn();
        EXPECT_FALSE(project.isEditOpen());
        // The close announces the title once more, as its own recount, and rebuilds no page.
        ASSERT_FALSE(log.changes().isEmpty());
        EXPECT_EQ(log.changes().last().toStdString(), "titleChanged");
        EXPECT_EQ(log.changes().count("titleChanged"), row.writes ? 2 : 1);
        EXPECT_EQ(log.changes().size(), log.changes().count("titleChanged"));
        EXPECT_TRUE(rebuilds.isEmpty());
        EXPECT_TRUE(project.isEdited()) << "the close marks the project edited";
        EXPECT_EQ(archive() != before, row.writes);
        const QStringList faults
            = project_consistency::faults(project, controller->capacityLabel()->text());
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    }

    // The video editor trims the clip after its chapters were placed: the chapter editor's
    // opening moves each marker to its place on the new timeline as no edit of the person's (the
    // title list hears nothing, the project stays unmarked) until its close.
    ASSERT_EQ(clip->markerArray().size(), 2);
    const MarkerItemRef marker = clip->markerArray().first();
    // Pressed at 2 s of the timeline kept from 0.5 s.
    const qint64 origin = marker->markOriginTime();
    ASSERT_EQ(marker->markShowTime(), origin - 500000);
    ASSERT_GT(origin, 2000000);
    openVideo();
    ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    video->setTrimArray({MovieTrimItem::item(1.5, 4.0)});
    video->doneVideoEdit();
    ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    finishTurn();
    project.setEdited(false);
    SignalLog log(project);
    openChapters();
    ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    finishTurn();
    EXPECT_EQ(marker->markShowTime(), origin - 1500000) << "on the timeline kept from 1.5 s";
    EXPECT_TRUE(log.changes().isEmpty()) << log.changes().join(",").toStdString();
    EXPECT_FALSE(project.isEdited());
    chapters->doneVideoEdit();
    ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    finishTurn();
    EXPECT_EQ(log.changes(), QStringList({"titleChanged"}));
    EXPECT_TRUE(project.isEdited()) << "the close marks the project edited";
    QStringList faults = project_consistency::faults(project, controller->capacityLabel()->text());
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();

    // Split into Titles: the clip keeps its first piece through the edit, the other two pieces
    // join as titles through the project, and the close announces the clip's title once, after
    // them; no page is rebuilt.
    project.setEdited(false);
    const qsizetype titles = project.titleCount();
    openChapters();
    ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    finishTurn();
    SignalLog splitLog(project);
    QSignalSpy rebuilds(&project, &EditingProject::pagesRebuilt);
    chapters->addChapterOnMenu();
    ASSERT_TRUE(runUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    finishTurn();
    EXPECT_FALSE(project.isEditOpen());
    EXPECT_EQ(project.titleCount(), titles + 2);
    EXPECT_TRUE(clip->markerArray().isEmpty());
    const QStringList changes = splitLog.changes();
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.first().toStdString(), "titlesInserted");
    EXPECT_EQ(changes.last().toStdString(), "titleChanged");
    EXPECT_EQ(changes.count("titleChanged"), 1) << changes.join(",").toStdString();
    EXPECT_TRUE(rebuilds.isEmpty());
    EXPECT_TRUE(project.isEdited());
    faults = project_consistency::faults(project, controller->capacityLabel()->text());
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

} // namespace
