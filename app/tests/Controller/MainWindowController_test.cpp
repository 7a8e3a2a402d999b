// The main window through its widgets: the new project it shows, titles added and removed through
// the open panel, the quality menu and its custom sheet, the disc type and the capacity gauge.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/NewProjectBuilder.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppTheme/ThemeArt.h"
#include "app/AppTheme/TransparentControlStyle.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/QualityCapacityController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/CustomCapacityView.h"
#include "app/View/MainView/CustomQualityWindow.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/production/DiscSizeEstimate.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace shell_testing;

namespace {

class MainWindow : public ::testing::Test
{
protected:
    // The resources folder is set before the controller is made, so the pictures it loads are
    // found. The controller is registered with ControllerFunction before newDocumentProject builds
    // the project.
    void SetUp() override
    {
        application();
        // The application's pictures (the Preview button's among them) as the program finds them.
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
    }
    // Teardown runs in reverse order: the registration is cleared, the fixture's pointer is
    // released, and the resources folder is emptied so later tests start without it.
    void TearDown() override
    {
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
        ApplicationImage::setResourcesFolder(QString());
    }

    // Two 6 s clips named as a person would name them.
    QStringList twoClips()
    {
        // One generated 6 s clip is copied under two names. Together they give the 12 s the gauge
        // test adds to the page's time.
        const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
        EXPECT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
        QStringList paths;
        for (const char *name : {"Beach.mp4", "City Lights.mp4"}) {
            const QString path = clips.filePath(QString::fromUtf8(name));
            // The copy's result is not checked. The file names, without the extension, become the
            // titles' shown names.
            QFile::copy(made, path);
            paths << path;
        }
        return paths;
    }

    // The paths are queued for the scripted panel and then Add Video is clicked. The helper waits
    // until the import ends, so every check after it sees both titles. A failed ASSERT here only
    // returns from the helper.
    void addTitles(const QStringList &paths)
    {
        panels.panel->files << paths;
        QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    }

    // The scripted open panel: tests queue the files it answers with and read back the titles,
    // prompts and kinds it was asked for.
    ScopedPanels panels;
    // Holds the copied clips; it is removed with the fixture.
    QTemporaryDir clips;
    std::shared_ptr<MainWindowController> controller;
};

TEST_F(MainWindow, ANewProjectIsOneWidePalPageFromTemplatePage15WithItsButtonsAndNoTitles)
{
    const auto dvd = controller->dvd();
    ASSERT_EQ(dvd->menus().size(), 1);
    const auto page = dvd->menus().first();
    EXPECT_EQ(dvd->aspectType(), 1);
    EXPECT_EQ(dvd->format(), 1);
    EXPECT_EQ(dvd->dvdBitrate(), 4000);
    EXPECT_TRUE(dvd->titles().isEmpty());
    EXPECT_TRUE(DVDMenuExtention::titleItems(*page).isEmpty());

    // The expected template is the one at index 15 among the library's menus with aspectType 1,
    // counted in library order.
    QList<std::shared_ptr<DVDMenu>> wide;
    for (const auto &candidate : DVDLibraryResource::share()->menus())
        if (candidate->aspectType() == 1)
            wide << candidate;
    // Guards the index 15 used below.
    ASSERT_GT(wide.size(), 15);
    const auto buttons = DVDMenuExtention::buttonItems(*wide[15]);
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_EQ(DVDMenuExtention::buttonItems(*page).size(), buttons.size());
    EXPECT_EQ(page->menuSize(), wide[15]->menuSize());
    // The page is a copy: editing it leaves the template alone.
    EXPECT_NE(page, wide[15]);
    // Its slideshow drawer is there but not in use.
    EXPECT_TRUE(page->menu_drawer());
    EXPECT_FALSE(page->use_menu_drawer());

    EXPECT_EQ(controller->dvdQualityPopBtn()->text(), "High Quality");
    // With no titles, only the page's own content is counted on the gauge.
    EXPECT_EQ(controller->capacityLabel()->text(), "8 MB / 4700 MB on D5");
    EXPECT_FALSE(controller->window()->isWindowModified());
    EXPECT_FALSE(controller->burnButton()->isEnabled());
    EXPECT_TRUE(controller->sourceController()->tableView()->titleRows().isEmpty());
    // The canvas shows the page itself, fitted.
    EXPECT_EQ(controller->canvasBgView()->host()->canvasPage(), page);
    EXPECT_EQ(controller->canvasBgView()->menuBgRect().size(), page->menuSize());
    // Stores a picture of the window for inspection; it checks nothing.
    saveGrab(*controller->window(), "main-window-empty");
}

// The window once made its own new project that kept the template's buttons where they stood and
// without style records, while a new document's page had them prepared: one builder now.
TEST_F(MainWindow, TheWindowsNewProjectIsTheDocumentsNewProject)
{
    // The reference contents are built once. The loop compares the window's project first at
    // start, then after the newDocumentProject call made at the end of the first pass.
    const ProjectContents document = ProjectPackage::newProject();
    for (const char *when : {"at start", "after a new document"}) {
        SCOPED_TRACE(when);
        const auto page = controller->dvd()->menus().first();
        const auto expected = document.dvd->menus().first();
        ASSERT_EQ(page->items().size(), expected->items().size());
        for (qsizetype i = 0; i < page->items().size(); ++i)
            EXPECT_EQ(page->items()[i]->frame(), expected->items()[i]->frame()) << i;
        EXPECT_EQ(controller->tempDataArray().size(), document.tempDataArray.size());
        EXPECT_EQ(controller->dvd()->dvdBitrate(), document.dvd->dvdBitrate());
        controller->newDocumentProject();
    }
}

TEST_F(MainWindow, MenusHoldTheCommandsOfTheShell)
{
    QStringList menus;
    for (QAction *menu : controller->window()->menuBar()->actions())
        menus << menu->text();
    // The menu bar's top-level entries, in order.
    EXPECT_EQ(menus, QStringList({"Discwright", "File", "Edit", "Menu", "Help"}));
    // Actions are looked up by their selector-style keys.
    for (const char *name : {"orderFrontStandardAboutPanel:",
                             "terminate:",
                             "newDocument:",
                             "openDocument:",
                             "saveDocument:",
                             "saveDocumentAs:",
                             "revertDocumentToSaved:",
                             "addVideoAction:",
                             "delete:",
                             "discwrightHelp:"})
        EXPECT_TRUE(controller->menuAction(QString::fromUtf8(name))) << name;
    // Nothing selected: nothing to delete.
    EXPECT_FALSE(controller->menuAction("delete:")->isEnabled());
    EXPECT_TRUE(controller->menuAction("addVideoAction:")->isEnabled());
}

TEST_F(MainWindow, AddVideoListsTitlesWithNameAndTimeAndDeleteRemovesThem)
{
    // Reading once first sets the baseline, so the later count covers only the paints after the
    // titles arrive.
    PaintCounter stills(*controller->canvasBgView());
    stills.paintsSinceLast();
    addTitles(twoClips());
    SourceTableView *table = controller->sourceController()->tableView();
    ASSERT_EQ(table->titleRows().size(), 2);
    EXPECT_EQ(table->titleRows()[0]->nameText(), "Beach");
    // A 6 s clip is shown as hours:minutes:seconds.
    EXPECT_EQ(table->titleRows()[0]->timeText(), "00:00:06");
    EXPECT_EQ(table->titleRows()[1]->nameText(), "City Lights");
    EXPECT_EQ(controller->dvd()->titles().size(), 2);
    EXPECT_EQ(panels.panel->titles, QStringList({"Open Video"}));
    EXPECT_EQ(panels.panel->prompts, QStringList({"Add"}));
    EXPECT_EQ(panels.panel->kinds, QList<OpenPanel::Kind>({OpenPanel::Kind::Clips}));
    // Each title lands on the page at its default slot, with a style record.
    const auto page = controller->dvd()->menus().first();
    const auto items = DVDMenuExtention::titleItems(*page);
    ASSERT_EQ(items.size(), 2);
    // The two default slots share a row and are 260 px apart.
    EXPECT_EQ(items[0]->frame().topLeft(), QPointF(76, 276));
    EXPECT_EQ(items[1]->frame().topLeft(), QPointF(336, 276));
    EXPECT_EQ(items[0]->jump(), controller->sourceController()->titleArray()[0]);
    // Beside the new project's one record per button.
    EXPECT_EQ(controller->tempDataArray().size(), DVDMenuExtention::buttonItems(*page).size() + 2);
    EXPECT_TRUE(controller->hasTitleUsed());
    // The first title of an untitled project marks it edited; the page still is redrawn.
    EXPECT_TRUE(controller->window()->isWindowModified());
    EXPECT_GT(stills.paintsSinceLast(), 0);
    EXPECT_TRUE(controller->burnButton()->isEnabled());
    saveGrab(*controller->window(), "main-window-two-titles");

    // A click on a row selects its title.
    QTest::mouseClick(table->titleRows()[0], Qt::LeftButton, {}, QPoint(150, 35));
    ASSERT_TRUE(controller->menuAction("delete:")->isEnabled());
    // Deleting removes the selected row, so the other title is left.
    controller->menuAction("delete:")->trigger();
    ASSERT_EQ(table->titleRows().size(), 1);
    EXPECT_EQ(table->titleRows()[0]->nameText(), "City Lights");
    EXPECT_TRUE(controller->window()->isWindowModified());
    QTest::mouseClick(table->titleRows()[0], Qt::LeftButton, {}, QPoint(150, 35));
    controller->menuAction("delete:")->trigger();
    EXPECT_TRUE(table->titleRows().isEmpty());
    EXPECT_TRUE(controller->dvd()->titles().isEmpty());
    // Removing the last title of an untitled project clears the mark again.
    EXPECT_FALSE(controller->window()->isWindowModified());
}

// Add Video's own panel, not the scripted one: its title and the text of its accepting button.
TEST_F(MainWindow, AddVideosPanelIsOpenVideoWithTheButtonAdd)
{
    // Removes the scripted panel so the real QFileDialog opens. The single-shot timer is queued
    // before the click and runs inside the dialog's modal loop, polling until the dialog is shown.
    OpenPanel::install(nullptr);
    QString title;
    QString accept;
    QTimer::singleShot(0, controller->window(), [&] {
        QFileDialog *panel = nullptr;
        runUntil([&] {
            panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return panel && panel->isVisible();
        });
        if (!panel)
            return;
        title = panel->windowTitle();
        if (auto *buttons = panel->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
            if (QPushButton *open = buttons->button(QDialogButtonBox::Open))
                accept = open->text();
        saveGrab(*panel, QStringLiteral("add-video-panel"));
        // Rejecting the dialog cancels it, so no title is added.
        panel->reject();
    });
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    EXPECT_EQ(title, "Open Video");
    EXPECT_EQ(accept, "Add");
    EXPECT_EQ(controller->project()->titleCount(), 0);
}

TEST_F(MainWindow, TheGaugeFollowsTheTitlesOnlyWhenTheyAreOnTheDiscAndTheDiscType)
{
    addTitles(twoClips());
    const auto dvd = controller->dvd();
    const auto page = dvd->menus().first();
    const double pages = page->duration();
    // The expected bytes come from DiscSizeEstimate at the project's 4000 rate, with 1 % allowed.
    const auto near = [&](double seconds) {
        const double expected = double(Discwright::DiscSizeEstimate::estimatedBytes(seconds, 4000));
        EXPECT_NEAR(double(controller->totalUsedSpace()), expected, expected * 0.01) << seconds;
    };
    // Both titles are on the page: their 12 s and the page's own time.
    near(pages + 12.0);
    // Titles that are on no page count nothing while the disc has menus.
    QList<std::shared_ptr<DVDMenuItem>> kept;
    for (const auto &item : page->items())
        if (!DVDMenuExtention::titleItems(*page).contains(item))
            kept << item;
    // The page keeps every item except its title items, while the titles stay in the project.
    controller->project()->setPageItems(page, kept);
    // With no title on a page, only the page's time counts, and the match is exact.
    EXPECT_EQ(controller->totalUsedSpace(),
              Discwright::DiscSizeEstimate::estimatedBytes(pages, 4000));
    // Without menus every title counts, and no page.
    controller->project()->setNoMenu(true);
    near(12.0);
    // The index is set without a signal, so the change handler is called by hand.
    controller->dvdModelPopButton()->setCurrentIndex(1);
    controller->dvdModelChangedAction();
    // The label and the gauge follow at the end of the turn.
    finishTurn();
    EXPECT_TRUE(controller->capacityLabel()->text().endsWith("/ 8300 MB on D9"))
        << controller->capacityLabel()->text().toStdString();
    // The gauge's value is the used bytes over the D9 capacity of 8.3e9 bytes.
    EXPECT_FLOAT_EQ(controller->capacityView()->capacityValue(),
                    float(double(controller->totalUsedSpace()) / 8.3e9));
}

// The Preview button shows the bright disc only while some title is on the disc: on a page, or any
// title with clips when the disc has no menus. Each recompute of the gauge announces it again.
TEST_F(MainWindow, ThePreviewButtonsPictureFollowsTheTitlesOnTheDisc)
{
    // Counts each signal so that every recompute can be matched to exactly one announcement of
    // each kind.
    int recomputes = 0, announced = 0, titlesAnnounced = 0, usedAnnounced = 0;
    QObject::connect(controller->qualityController(),
                     &QualityCapacityController::capacityValueChanged,
                     [&] { ++recomputes; });
    QObject::connect(
        controller.get(), &MainWindowController::previewButtonImageChanged, [&] { ++announced; });
    QObject::connect(
        controller.get(), &MainWindowController::hasDVDTitlesChanged, [&] { ++titlesAnnounced; });
    QObject::connect(
        controller.get(), &MainWindowController::hasTitleUsedChanged, [&] { ++usedAnnounced; });
    // The icon is rendered at 64x64 and converted so it can be compared pixel for pixel with the
    // named picture.
    const auto shown = [&] {
        const QImage image = controller->previewButton()->icon().pixmap(QSize(64, 64)).toImage();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const auto picture = [](const char *name) {
        const QImage image = ApplicationImage::imageNamed(QString::fromUtf8(name));
        EXPECT_FALSE(image.isNull()) << name;
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    // Same trimming as in the gauge test: the titles stay in the project but leave the page.
    const auto removeTitleItems = [&] {
        const auto page = controller->dvd()->menus().first();
        QList<std::shared_ptr<DVDMenuItem>> kept;
        for (const auto &item : page->items())
            if (!DVDMenuExtention::titleItems(*page).contains(item))
                kept << item;
        controller->project()->setPageItems(page, kept);
    };
    struct Row
    {
        const char *name;
        std::function<void()> step;
        bool hasDVDTitles;
        bool hasTitleUsed;
        const char *picture;
        const char *grab;
    };
    // The rows run in order and each step builds on the state left by the one before. The third
    // row removes the titles placed by the second, and the fourth turns menus off with those
    // titles still off the page.
    const QList<Row> rows = {
        {"no titles", [] {}, false, false, "preview_dvd 2", "main-window-preview-no-titles"},
        {"a title on a page",
         [&] { addTitles(twoClips()); },
         true,
         true,
         "preview_dvd",
         "main-window-preview-titles-on-the-page"},
        {"titles on no page", removeTitleItems, true, false, "preview_dvd 2", nullptr},
        {"no menu with titles",
         [&] { controller->project()->setNoMenu(true); },
         true,
         true,
         "preview_dvd",
         nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.step();
        // The pictures and flags are updated at the end of the turn.
        finishTurn();
        EXPECT_EQ(controller->hasDVDTitles(), row.hasDVDTitles);
        EXPECT_EQ(controller->hasTitleUsed(), row.hasTitleUsed);
        EXPECT_EQ(controller->previewButtonImage().convertToFormat(QImage::Format_ARGB32),
                  picture(row.picture));
        EXPECT_EQ(shown(), picture(row.picture)) << "the button shows the picture";
        EXPECT_EQ(controller->burnButton()->isEnabled(), row.hasDVDTitles);
        EXPECT_TRUE(controller->previewButton()->isEnabled());
        if (row.grab)
            saveGrab(*controller->window(), QString::fromUtf8(row.grab));
    }
    EXPECT_NE(picture("preview_dvd"), picture("preview_dvd 2"));
    // At least the three steps that change something recompute the gauge.
    EXPECT_GE(recomputes, 3);
    EXPECT_EQ(announced, recomputes) << "each recompute announces the picture once";
    EXPECT_EQ(titlesAnnounced, recomputes);
    EXPECT_EQ(usedAnnounced, recomputes);
}

// The window's controls sit on its dark bars and are drawn light on dark from the theme's art, as
// the preview window's are; the quality control, a push button with a menu, reads as a pop-up.
TEST_F(MainWindow, TheControlsOnTheDarkBarsAreDrawnLightOnDarkFromImages)
{
    MainWindowView *view = controller->view();
    const QList<QWidget *> dark = view->darkControls();
    // Each named control must be among those the view reports as dark.
    for (QWidget *named : std::initializer_list<QWidget *>{view->noMenuCheckBox(),
                                                           view->dvdModelPopButton(),
                                                           view->aspectPopButton(),
                                                           view->dvdQualityPopBtn(),
                                                           view->burnButton(),
                                                           view->addVideoButton(),
                                                           view->addFrameButton()})
        EXPECT_TRUE(dark.contains(named)) << named->objectName().toStdString();
    // Lets the controls take their style before they are grabbed.
    finishTurn();
    for (QWidget *control : dark) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(dynamic_cast<TransparentControlStyle *>(control->style()));
        // Mostly dark, with light ink (a title, a box, arrows) on it.
        const QImage drawn = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(drawn.isNull());
        qint64 grey = 0;
        int light = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const int g = qGray(drawn.pixel(x, y));
                grey += g;
                light += g > 140 ? 1 : 0;
            }
        // Mean grey below 100 means mostly dark; more than ten pixels above 140 means there is
        // light ink on it.
        EXPECT_LT(grey / (drawn.width() * drawn.height()), 100);
        EXPECT_GT(light, 10);
    }
    // The quality pop-up's right end carries the pop-up's arrows: the art's right cap.
    QPushButton *quality = view->dvdQualityPopBtn();
    // The pop-up's right-cap art is the reference for the arrows.
    const QImage cap = AppTheme::ThemeArt::imageNamed("TransparentPopUpRightN")
                           .convertToFormat(QImage::Format_RGB32);
    const QImage drawn = quality->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int brightInCap = 0, brightInArt = 0;
    for (int y = 0; y < cap.height(); ++y)
        for (int x = 0; x < cap.width(); ++x) {
            brightInArt += qGray(cap.pixel(x, y)) > 200 ? 1 : 0;
            // The drawn button's right end, the same width as the cap, is compared with the art
            // row for row from the top.
            brightInCap += qGray(drawn.pixel(drawn.width() - cap.width() + x, y)) > 200 ? 1 : 0;
        }
    EXPECT_GT(brightInArt, 4);
    // The bright pixel counts must agree within a quarter, plus one.
    EXPECT_NEAR(brightInCap, brightInArt, brightInArt / 4 + 1);
    saveGrab(*controller->window(), "main-window-dark-controls");
    saveGrab(*quality, "main-window-quality-pop-up");
}

TEST_F(MainWindow, QualityMenuSetsTheRateAndTheCustomSheetClampsWhatIsTyped)
{
    QMenu *menu = controller->qualityMenu();
    QStringList titles;
    // Separators are skipped; the last entry shows the current custom rate, 4000.
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            titles << item->text();
    EXPECT_EQ(
        titles,
        QStringList(
            {"Best Quality", "High Quality", "Standard", "General", "Custom Quality - (4000)"}));
    // The first entry, Best Quality, sets 7000.
    menu->actions()[0]->trigger();
    EXPECT_EQ(controller->dvd()->dvdBitrate(), 7000);
    EXPECT_EQ(controller->dvdQualityPopBtn()->text(), "Best Quality");

    // The last entry opens the custom sheet as a window-modal sheet and makes the window busy,
    // which disables Add Video.
    menu->actions().last()->trigger();
    CustomQualityWindow *sheet = controller->customQualityWnd();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(controller->isWindowBusy());
    EXPECT_FALSE(controller->menuAction("addVideoAction:")->isEnabled());
    // The field starts at the current rate, 7000.
    EXPECT_EQ(sheet->field()->text(), "7000");
    saveGrab(*sheet, "custom-quality-sheet");

    struct Row
    {
        const char *typed;
        const char *shown;
        qint64 stored;
    };
    // The field keeps up to four characters and drops letters. Return stores the typed rate
    // clamped to 1000–7000: 9000 gives 7000, 200 and 125 give 1000, and 1234 is kept as typed. The
    // slider follows the stored value.
    for (const Row &row : {Row{"9000", "9000", 7000},
                           Row{"200", "200", 1000},
                           Row{"12345", "1234", 1234},
                           Row{"12a5", "125", 1000}}) {
        SCOPED_TRACE(row.typed);
        sheet->field()->clear();
        sheet->field()->setFocus();
        QTest::keyClicks(sheet->field(), QString::fromUtf8(row.typed));
        EXPECT_EQ(sheet->field()->text(), QString::fromUtf8(row.shown));
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        EXPECT_EQ(controller->customDvdBitrate(), row.stored);
        EXPECT_EQ(controller->dvd()->dvdBitrate(), row.stored);
        EXPECT_EQ(sheet->slider()->value(), row.stored);
    }
    // Moving the slider sets the rate and rewrites the field at once.
    sheet->slider()->setValue(5500);
    EXPECT_EQ(controller->dvd()->dvdBitrate(), 5500);
    EXPECT_EQ(sheet->field()->text(), "5500");
    EXPECT_EQ(sheet->sizeLabel()->text(), controller->customDvdWndSizeString());
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(controller->dvdQualityPopBtn()->text(), "Custom Quality - (5500)");
    // 9999 is the tag of the custom entry.
    EXPECT_EQ(controller->selectedQualityTag(), 9999);
    EXPECT_FALSE(controller->isWindowBusy());
}

TEST_F(MainWindow, AnOpenedRateOutsideTheTableShowsThatRateNotTheLastCustomOne)
{
    // Sets the last custom rate to 6100 through the sheet's handlers.
    controller->qualityMenu()->actions().last()->trigger();
    controller->customQualitySliderAction(6100);
    controller->finishCustomQualityWindow();
    ASSERT_EQ(controller->dvdQualityPopBtn()->text(), "Custom Quality - (6100)");

    // Opened rates that match no menu entry are shown as custom with their own rate, not the 6100
    // from before.
    for (const qint64 rate : {qint64(8000), qint64(3000)}) {
        const auto opened = NewProjectBuilder::build(rate);
        controller->setProject(opened.dvd, opened.tempDataArray, opened.tempDvdData);
        EXPECT_EQ(controller->customDvdBitrate(), rate);
        EXPECT_EQ(controller->selectedQualityTag(), 9999);
        EXPECT_EQ(controller->dvdQualityPopBtn()->text(),
                  QStringLiteral("Custom Quality - (%1)").arg(rate));
    }
    // 2000 matches the Standard entry, so that entry's title is shown.
    const auto standard = NewProjectBuilder::build(2000);
    controller->setProject(standard.dvd, standard.tempDataArray, standard.tempDvdData);
    EXPECT_EQ(controller->dvdQualityPopBtn()->text(), "Standard");
}

TEST_F(MainWindow, ThePageIsRefreshedOnlyOnTheMainThread)
{
    // Waits until pending paints are done, so the count starts from none.
    PaintCounter stills(*controller->canvasBgView());
    stills.settle();
    // A refresh asked for from another thread, then joined, must ask for no paint; the same call
    // on the main thread asks for exactly one.
    std::thread([&] { controller->updateDVDEditInterface(); }).join();
    EXPECT_EQ(stills.paintsAskedFor(), 0);
    controller->updateDVDEditInterface();
    EXPECT_EQ(stills.paintsAskedFor(), 1);
}

// The gauge at the values a person reads: the colour at the tip of the fill.
TEST(CapacityGauge, FillUncoversTheGradientFromTheLeft)
{
    application();
    CustomCapacityView gauge;
    gauge.resize(410, 24);
    const QRectF track = gauge.trackRect();
    const int y = int(track.center().y());
    const auto at = [&](const QImage &image, double fraction) {
        // Samples the centre row of the track at a fraction of its width.
        return image.pixelColor(int(track.left() + fraction * track.width()), y);
    };
    const auto isDark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    struct Row
    {
        float value;
        const char *name;
    };
    // 1.3 checks a value above full.
    for (const Row &row : {Row{0.0f, "0"}, Row{0.5f, "0.5"}, Row{1.0f, "1"}, Row{1.3f, "1.3"}}) {
        SCOPED_TRACE(row.name);
        gauge.setCapacityValue(row.value);
        const QImage image = gauge.grab().toImage();
        image.save(QStringLiteral(DW_BINARY_DIR "/screenshots/gauge-%1.png").arg(row.name));
        const QColor left = at(image, 0.03);
        const QColor middle = at(image, 0.4);
        const QColor right = at(image, 0.97);
        // An empty gauge is dark along the whole track.
        if (row.value == 0.0f) {
            EXPECT_TRUE(isDark(left) && isDark(middle) && isDark(right));
            continue;
        }
        // The fill's left end is green.
        EXPECT_GT(left.green(), 150);
        EXPECT_LT(left.red(), 120);
        // Yellow-orange in the second third.
        EXPECT_GT(middle.red(), 150);
        EXPECT_GT(middle.green(), 150);
        // At half, the points past the fill (0.55 and 0.97) stay dark. At full and above, the
        // right end is red.
        if (row.value == 0.5f) {
            EXPECT_TRUE(isDark(right));
            EXPECT_TRUE(isDark(at(image, 0.55)));
        } else {
            EXPECT_GT(right.red(), 180);
            EXPECT_LT(right.green(), 90);
        }
    }
}

// Add Video places its titles on the page; a cancelled panel leaves no flag behind, so a later
// drop on the backdrop only lists its titles. Show in Menu selects the title's item alone, and
// the selection commands follow the list's and the canvas's selections.
TEST_F(MainWindow, OnlyAddVideoPlacesTitlesAndShowInMenuSelectsTheItemAlone)
{
    const QStringList paths = twoClips();
    auto *list = controller->sourceController();
    panels.panel->files << QStringList{paths[0]};
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    // The flag is set while an import started by Add Video runs and is cleared once it ends.
    EXPECT_TRUE(controller->isImportFileToSource());
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
    EXPECT_FALSE(controller->isImportFileToSource());
    const auto page = controller->dvd()->menus().first();
    ASSERT_EQ(DVDMenuExtention::titleItems(*page).size(), 1);

    // The panel is cancelled (it answers nothing); then files are dropped on the backdrop.
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    EXPECT_FALSE(list->isImporting());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(paths[1])});
    // The drag enter is sent before the drop so the view accepts it. Both events go straight to
    // the list's view.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(list->view(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(list->view(), &drop);
    ASSERT_TRUE(list->isImporting());
    // An import from a drop does not set the Add Video flag, so its title is only listed.
    EXPECT_FALSE(controller->isImportFileToSource());
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
    ASSERT_EQ(controller->dvd()->titles().size(), 2);
    EXPECT_EQ(DVDMenuExtention::titleItems(*page).size(), 1)
        << "the backdrop's title is listed only";

    // Nothing is selected yet, so nothing can be removed.
    EXPECT_FALSE(controller->canRemoveMedia());
    const auto placed = list->titleArray().first();
    // Selecting one title allows removing it but not editing a menu item, since no page item is
    // selected yet.
    list->selectedSingleTitle(placed);
    EXPECT_TRUE(controller->canRemoveMedia());
    EXPECT_FALSE(controller->canEditMenuItem());
    ASSERT_TRUE(list->showInMenuEnable());
    // Show in Menu selects that title's page item alone, which then allows editing the item.
    list->showInMenuItem()->trigger();
    const DVDMenuItemList selected = controller->menuEditController()->selectedItemArray();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), DVDMenuExtention::titleItems(*page).first());
    EXPECT_EQ(selected.first()->jump(), placed);
    EXPECT_TRUE(controller->canEditMenuItem());
    // The rows slide into place before the window is looked at.
    ASSERT_TRUE(runUntil([&] {
        for (auto *row : list->tableView()->titleRows())
            if (row->geometry() != list->tableView()->targetFrame(row))
                return false;
        return true;
    }));
    saveGrab(*controller->window(), QStringLiteral("main-window-list"));
}

} // namespace
