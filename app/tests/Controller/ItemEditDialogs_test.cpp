// The button dialog and the title and text dialog in the real main window, offscreen: opened on
// the menu editor's current item as the item bar's Edit does, their controls write into the live
// page through the project, each real edit marks the project edited, undo stays with the item of
// the opening, unreadable files keep the picture in use, and the windows are grabbed for a person
// to look at.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDLibraryButtonResource.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/ItemControlRules.h"
#include "app/Controller/EditControllers/ButtonEditWindowController.h"
#include "app/Controller/EditControllers/TitleTextEditWindowController.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/ColorWell.h"
#include "app/View/MenuEditView/FontPopUpButton.h"
#include "app/View/MenuEditView/ImageWell.h"
#include "app/View/MenuEditView/ItemChooserHost.h"
#include "app/View/MenuEditView/SingleButtonView.h"
#include "app/View/MenuEditView/SingleFrameView.h"
#include "app/View/MenuEditView/TitleTextWndBgView.h"
#include "support/ShellTesting.h"
#include "testsupport/FifoTrap.h"
#include "testsupport/MediaFixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// All grabbed windows go into this one fixed folder, so a person can look at them after a run.
QString shotsDir()
{
    return QStringLiteral("/tmp/shots-itemdlg");
}

// Grabs the widget after the pending layouts have run, writes it as name.png into the shots
// folder, and also hands it to saveGrab.
void shoot(QWidget &widget, const QString &name)
{
    // Layouts settle in the event loop, as they do before a person sees the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QDir().mkpath(shotsDir());
    widget.grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    saveGrab(widget, name);
}

// The default tolerance of 0.01 allows for frames that are restored through float arithmetic
// rather than copied.
void expectNearRect(const QRectF &got, const QRectF &expected, double tolerance = 0.01)
{
    EXPECT_NEAR(got.x(), expected.x(), tolerance);
    EXPECT_NEAR(got.y(), expected.y(), tolerance);
    EXPECT_NEAR(got.width(), expected.width(), tolerance);
    EXPECT_NEAR(got.height(), expected.height(), tolerance);
}

// Counts the project's change signals and edited turns.
struct ProjectSignals
{
    // The connections hang on a context object owned by this struct. When the struct is destroyed
    // the context goes with it, Qt drops the connections, and the lambdas that capture this can
    // never run afterwards.
    explicit ProjectSignals(EditingProject &project)
    {
        context = std::make_unique<QObject>();
        QObject::connect(
            &project, &EditingProject::pageItemsChanged, context.get(), [this] { ++pageItems; });
        QObject::connect(&project, &EditingProject::styleRecordChanged, context.get(), [this] {
            ++styleRecords;
        });
    }
    // Page-item and style-record signals are added together, so a test can check that an edit sent
    // exactly one signal, whichever of the two kinds it was.
    int total() const { return pageItems + styleRecords; }
    int pageItems = 0;
    int styleRecords = 0;
    std::unique_ptr<QObject> context;
};

// Each test gets a fresh main window with a new project that has a package path and is not marked
// edited. The dialogs are reached through the menu editor's controllers.
class ItemDialogs : public ::testing::Test
{
protected:
    // application() must run before any widget is made. The controller is registered globally,
    // because code reached through ControllerFunction looks it up there.
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        // An untitled project without titles never counts as edited; a saved one does.
        project().setPackagePath(folder.filePath(QStringLiteral("Menu Test.dwproj")));
        project().setEdited(false);
    }
    // Any dialog left open is rejected before the global controller is cleared and the controller
    // is released, so no window outlives the test's project.
    void TearDown() override
    {
        for (QDialog *window : {buttons().window(), titles().window(), titles().textEditWindow()})
            if (window->isVisible())
                window->reject();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    EditingProject &project() const { return *controller->project(); }
    MenuEditViewController &editor() const { return *controller->menuEditController(); }
    ButtonEditWindowController &buttons() const { return *editor().buttonEditController(); }
    TitleTextEditWindowController &titles() const { return *editor().titleTextEditController(); }
    DVDMenuRef page() const { return editor().menuPage(); }
    // Searches the project's temporary edit records for the one whose current media is this item,
    // and returns null when the item has none.
    TempEditDataRef recordOf(const DVDMenuItemRef &item) const
    {
        for (const TempEditDataRef &record : project().tempDataArray())
            if (record->currentMedia() == item)
                return record;
        return nullptr;
    }
    // Takes one of the DVDMenuItemExtention predicates and returns the page's first item it
    // accepts, skipping null entries, or null if no item matches.
    DVDMenuItemRef buttonWhere(bool (*kind)(const DVDMenuItem &)) const
    {
        for (const DVDMenuItemRef &item : page()->items())
            if (item && kind(*item))
                return item;
        return nullptr;
    }
    void select(const DVDMenuItemRef &item) { editor().setSelectedItemArray({item}); }
    // Opens the button dialog on item as the item bar's Edit does, without the modal run.
    void openButton(const DVDMenuItemRef &item)
    {
        // Selecting first matters, because updateButtonAttributes reads the editor's selection.
        // The layout step runs after show, once the window has a size.
        select(item);
        buttons().updateButtonAttributes(MessageBoxAlerts::presenter());
        buttons().window()->show();
        buttons().layoutButtonView();
    }
    void openTitle(const DVDMenuItemRef &item)
    {
        // The same order as for buttons: select, load the dialog from the item, show it, then lay
        // out the frame chooser.
        select(item);
        titles().updateWndSettingWhenEditTitleMedia(MessageBoxAlerts::presenter());
        titles().window()->show();
        titles().layoutFrameView();
    }
    // Gives null when the item has no text source or when its source is not an EffectTextImage.
    std::shared_ptr<EffectTextImage> faceOf(const DVDMenuItemRef &item) const
    {
        return std::dynamic_pointer_cast<EffectTextImage>(item->textSource());
    }
    // Two titles with a clip each, placed on the page.
    void importTwoTitles()
    {
        // One six-second fixture clip is copied under two names, so the import sees two files and
        // places two title items. The helper waits in the event loop until importing ends.
        const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
        ASSERT_FALSE(made.isEmpty());
        QStringList paths;
        for (const char *name : {"Beach.mp4", "Harbour.mp4"}) {
            paths << folder.filePath(QString::fromUtf8(name));
            ASSERT_TRUE(QFile::copy(made, paths.last()));
        }
        ASSERT_TRUE(controller->sourceController()->importFiles(paths));
        ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
        ASSERT_EQ(DVDMenuExtention::titleItems(*page()).size(), 2);
    }
    DVDMenuItemRef firstTitleItem() const { return DVDMenuExtention::titleItems(*page()).first(); }

    // Tests push file or folder lists into panels.panel before an action that asks for one. The
    // folder holds the package path, clips and test files for the whole test.
    ScopedPanels panels;
    QTemporaryDir folder;
    std::shared_ptr<MainWindowController> controller;
};

TEST_F(ItemDialogs, AButtonIsOfferedOnlyItsOwnKindAndGetsItsDefaultFaceOnce)
{
    // A fresh Previous button has no face until its dialog is opened.
    const auto pre = buttonWhere(DVDMenuItemExtention::isPreButtonItem);
    ASSERT_TRUE(pre);
    ASSERT_FALSE(pre->textSource());
    openButton(pre);
    // The chooser must hold only pictures whose name ends in "-pre", with exactly one of them
    // marked.
    ASSERT_FALSE(buttons().buttonCells().isEmpty());
    for (SingleButtonView *cell : buttons().buttonCells())
        EXPECT_TRUE(cell->btnSource()->name().endsWith(QLatin1String("-pre")))
            << cell->btnSource()->name().toStdString();
    int marked = 0;
    for (SingleButtonView *cell : buttons().buttonCells())
        marked += cell->isSelectedCell() ? 1 : 0;
    EXPECT_EQ(marked, 1) << "the button's own picture is marked";

    // Opening gives the button a default face of "Previous" at 30 points. The later reopening
    // shows that this happens only while no face exists.
    const auto face = faceOf(pre);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->textString(), QStringLiteral("Previous"));
    EXPECT_EQ(face->textFont().pointSizeF(), 30.0);
    EXPECT_FALSE(project().isEdited()) << "opening edits nothing";
    face->setTextString(QStringLiteral("Back"));
    buttons().window()->reject();
    openButton(pre);
    EXPECT_EQ(faceOf(pre)->textString(), QStringLiteral("Back")) << "a face is kept on reopening";
    EXPECT_EQ(buttons().textStringField()->toPlainText(), QStringLiteral("Back"));
    // The face written here stands for an edit of the person's, which closing the dialog marked.
    project().setEdited(false);

    // The Play button gets its own default face, "Play", and is offered only "-play" pictures. Its
    // opening, like the first one, leaves the project unedited.
    const auto play = buttonWhere(DVDMenuItemExtention::isPlayButtonItem);
    ASSERT_TRUE(play);
    openButton(play);
    EXPECT_EQ(faceOf(play)->textString(), QStringLiteral("Play"));
    for (SingleButtonView *cell : buttons().buttonCells())
        EXPECT_TRUE(cell->btnSource()->name().endsWith(QLatin1String("-play")));
    EXPECT_FALSE(project().isEdited());
}

TEST_F(ItemDialogs, PickingAPictureKeepsTheWidthAndCentreAndTakesItsProportion)
{
    const auto next = buttonWhere(DVDMenuItemExtention::isNextButtonItem);
    ASSERT_TRUE(next);
    openButton(next);
    SingleButtonView *other = nullptr;
    // Ends on the last cell that is not marked, so the click below picks a picture other than the
    // one in use.
    for (SingleButtonView *cell : buttons().buttonCells())
        if (!cell->isSelectedCell())
            other = cell;
    ASSERT_TRUE(other) << "the library offers a second Next picture";
    const QRectF before = next->frame();
    ProjectSignals signalCount(project());
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(next->buttonResource(), other->btnSource());
    const QSizeF picture = other->btnSource()->image().size();
    EXPECT_NEAR(next->frame().width(), before.width(), 1e-6);
    EXPECT_NEAR(next->frame().center().x(), before.center().x(), 1e-6);
    EXPECT_NEAR(next->frame().center().y(), before.center().y(), 1e-6);
    // The frame keeps its width and centre, and the height follows the new picture. For example, a
    // width of 100 with a 200 by 50 picture gives a height of 100 * 50 / 200 = 25.
    EXPECT_NEAR(next->frame().height(), before.width() * picture.height() / picture.width(), 1e-6);
    EXPECT_TRUE(other->isSelectedCell());
    EXPECT_EQ(signalCount.total(), 1) << "one signal per edit";
    EXPECT_TRUE(project().isEdited());

    // A click on the picture already in use is no edit.
    project().setEdited(false);
    // Picking the same resource a second time changes nothing, so the project stays unedited.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(project().isEdited());
}

// A host for cells outside any dialog.
class Host : public ItemChooserHost
{
public:
    DVDMenuItemRef chooserItem() const override { return item; }
    bool chooserTakesPicks() const override { return takes; }
    bool chooserTakeButton(const std::shared_ptr<DVDLibraryButtonResource> &) override
    {
        ++applied;
        return true;
    }
    bool chooserTakeFrame(const std::shared_ptr<DVDLibraryFrameResource> &) override
    {
        ++applied;
        return true;
    }
    DVDMenuItemRef item;
    bool takes = true;
    int applied = 0;
};

// The two resources share one path but have different names. Only the one set on the item is
// marked, so a cell's choice is told apart by more than its file path.
TEST(ItemChooserCells, SamePathUnderAnotherNameIsAnotherChoiceAndCellsOfTheWrongKindDoNothing)
{
    application();
    Host host;
    host.item = std::make_shared<DVDMenuItem>();
    auto first = std::make_shared<DVDLibraryButtonResource>();
    first->setPath(QStringLiteral("buttons/blue.png"));
    first->setName(QStringLiteral("Blue-play"));
    auto second = std::make_shared<DVDLibraryButtonResource>();
    second->setPath(QStringLiteral("buttons/blue.png"));
    second->setName(QStringLiteral("Azure-play"));
    host.item->setButtonResource(first);
    SingleButtonView a(host), b(host);
    a.setBtnSource(first);
    b.setBtnSource(second);
    EXPECT_TRUE(a.isSelectedCell());
    EXPECT_FALSE(b.isSelectedCell());

    // Picks are refused from here to the end of the test, so neither click below may reach the
    // host.
    host.takes = false;
    // The cell is given a size, so that QTest's click at its centre falls inside it.
    b.resize(90, 90);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(host.item->buttonResource(), first)
        << "not opened on a button: the click does nothing";
    EXPECT_EQ(host.applied, 0);

    // A frame cell on a host whose item has a button resource: the count must stay 0.
    SingleFrameView frameCell(host);
    frameCell.resize(90, 90);
    QTest::mouseClick(&frameCell, Qt::LeftButton);
    EXPECT_EQ(host.applied, 0);
}

TEST_F(ItemDialogs, ButtonModesRestoreTheFrameAndMoveTheZoomSlider)
{
    const auto play = buttonWhere(DVDMenuItemExtention::isPlayButtonItem);
    ASSERT_TRUE(play);
    openButton(play);
    const QRectF before = play->frame();
    // The one zoom control moves between containers as the mode changes: the library's temporary
    // container here, no parent in text mode, and the local-image container in mode 2.
    EXPECT_EQ(buttons().zoomControlView()->parentWidget(), buttons().tempZoomContainerView());
    EXPECT_TRUE(buttons().zoomControlView()->isVisible());
    EXPECT_TRUE(buttons().tempZoomContainerView()->isVisible());
    shoot(*buttons().window(), QStringLiteral("button-library-tab"));

    // Text mode switches the tab and turns the item into a text item. The frame takes the face's
    // width about the old centre, and the height is allowed one unit of slack.
    buttons().useTextCheckBox()->click();
    EXPECT_EQ(buttons().buttonUseType(), 1);
    EXPECT_EQ(recordOf(play)->buttonUseType(), 1);
    EXPECT_TRUE(play->isTextItem());
    EXPECT_EQ(buttons().tabView()->currentIndex(), 1);
    EXPECT_EQ(buttons().zoomControlView()->parentWidget(), nullptr) << "mode 1 shows no zoom";
    EXPECT_NEAR(play->frame().center().x(), before.center().x(), 1e-6);
    EXPECT_NEAR(play->frame().width(), faceOf(play)->size().width(), 1e-6)
        << "a text button is as wide as its text";
    EXPECT_NEAR(play->frame().height(), faceOf(play)->size().height(), 1.0)
        << "and takes the proportion of its picture";
    shoot(*buttons().window(), QStringLiteral("button-text-tab"));

    // Unticking text brings back the frame remembered when text was ticked.
    buttons().useTextCheckBox()->click();
    EXPECT_EQ(buttons().buttonUseType(), 0);
    expectNearRect(play->frame(), before);
    EXPECT_FALSE(play->isTextItem());

    // Text is ticked again before the local image, to show that the local-image box clears text.
    // The frame still returns to the one first seen.
    buttons().useTextCheckBox()->click();
    buttons().localImageCheckBox()->click();
    EXPECT_FALSE(buttons().useText()) << "the local image box turns text off";
    EXPECT_FALSE(buttons().useTextCheckBox()->isChecked());
    EXPECT_EQ(buttons().buttonUseType(), 2);
    EXPECT_EQ(buttons().tabView()->currentIndex(), 2);
    EXPECT_EQ(buttons().zoomControlView()->parentWidget(), buttons().localZoomContainerView());
    expectNearRect(play->frame(), before);
    shoot(*buttons().window(), QStringLiteral("button-local-image-tab"));
    EXPECT_TRUE(project().isEdited());
}

TEST_F(ItemDialogs, AnUnreadablePictureKeepsThePictureInUseAndSaysSo)
{
    const auto play = buttonWhere(DVDMenuItemExtention::isPlayButtonItem);
    openButton(play);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // A green local picture is put in place first, so the test can check that a failed load leaves
    // it there.
    buttons().setLocalImage(picture);
    ASSERT_FALSE(recordOf(play)->buttonLocalImage().isNull());

    const QString notAPicture = folder.filePath(QStringLiteral("notes.png"));
    QFile file(notAPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has a picture's extension but text inside, so only reading its content can reject
    // it.
    file.write("this is no picture");
    file.close();
    panels.panel->files << QStringList{notAPicture};
    QString seen;
    // The alert that follows is answered "OK" and its text is caught in seen. runUntil keeps the
    // event loop turning until the alert has shown.
    answerNextAlert(QStringLiteral("OK"), &seen, 20000, QStringLiteral("button-unreadable-file"));
    buttons().chooseButtonLocalImageAction();
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.contains(QStringLiteral("The file cannot be read."))) << seen.toStdString();
    EXPECT_EQ(recordOf(play)->buttonLocalImage().pixelColor(5, 5), QColor(Qt::green))
        << "the picture in use stays";

    // The fill picture of the face, likewise.
    QImage fill(8, 8, QImage::Format_ARGB32);
    fill.fill(Qt::red);
    // The same check for the face's fill picture, with its own chooser and the same unreadable
    // file.
    buttons().setTextImage(fill);
    panels.panel->files << QStringList{notAPicture};
    seen.clear();
    answerNextAlert(QStringLiteral("OK"), &seen);
    buttons().chooseFillImageAction();
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(faceOf(play)->textImage().pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(ItemDialogs, FaceEditsAreOneUndoableCommandEachAndMarkTheProjectEdited)
{
    const auto pre = buttonWhere(DVDMenuItemExtention::isPreButtonItem);
    openButton(pre);
    // Text mode gives the button a face to edit. The edited mark is then cleared, so only the
    // edits below count.
    buttons().useTextCheckBox()->click();
    project().setEdited(false);
    const auto face = faceOf(pre);
    const QRectF before = pre->frame();
    const QFont font = face->textFont();
    ProjectSignals signalCount(project());

    // The size goes through the slider value and then its action, as a pick in the dialog does.
    // The item is refitted about its centre and sends one page-item signal.
    buttons().setFontSizeSliderValue(60);
    buttons().sizeSelectAction();
    EXPECT_EQ(face->textFont().pointSizeF(), 60.0);
    EXPECT_EQ(pre->frame().size(), face->size()) << "the item is refitted to its text";
    EXPECT_NEAR(pre->frame().center().x(), before.center().x(), 1e-6);
    EXPECT_EQ(signalCount.pageItems, 1);
    EXPECT_TRUE(project().isEdited());

    // Undo brings back both the font and the frame from before. The height is compared within one
    // unit, because refitting goes through the face's size.
    buttons().undoAction()->trigger();
    EXPECT_EQ(face->textFont(), font);
    EXPECT_NEAR(pre->frame().width(), before.width(), 1e-6) << "undo restores the size too";
    EXPECT_NEAR(pre->frame().height(), before.height(), 1.0);
    buttons().redoAction()->trigger();
    EXPECT_EQ(face->textFont().pointSizeF(), 60.0);
    EXPECT_EQ(pre->frame().size(), face->size());

    // One drag of a slider is one command.
    const int commands = buttons().undoManager()->count();
    QSlider *outline = buttons().outlineSlider();
    buttons().outlineCheckBox()->click();
    const int afterBox = buttons().undoManager()->count();
    EXPECT_EQ(afterBox, commands + 1) << "the box's three writes are one step";
    // The press and the release bracket ten value changes. Undo returns the width of 20 that held
    // before the drag, so the ten writes form one command.
    emit outline->sliderPressed();
    for (int width = 21; width <= 30; ++width)
        outline->setValue(width);
    emit outline->sliderReleased();
    EXPECT_EQ(buttons().undoManager()->count(), afterBox + 1);
    EXPECT_EQ(face->outlineWidth(), 30.0f);
    buttons().undoAction()->trigger();
    EXPECT_EQ(face->outlineWidth(), 20.0f) << "undo takes the whole drag back";

    // The text field writes through the undoable setter.
    buttons().textStringField()->setPlainText(QStringLiteral("Back"));
    EXPECT_EQ(face->textString(), QStringLiteral("Back"));
    buttons().undoAction()->trigger();
    EXPECT_EQ(face->textString(), QStringLiteral("Previous"));
}

TEST_F(ItemDialogs, EachOpeningStartsAFreshUndoStack)
{
    const auto pre = buttonWhere(DVDMenuItemExtention::isPreButtonItem);
    const auto next = buttonWhere(DVDMenuItemExtention::isNextButtonItem);
    openButton(pre);
    // Leaves one undoable font change on the Previous button before the dialog is closed.
    buttons().setFontSizeSliderValue(44);
    buttons().sizeSelectAction();
    ASSERT_EQ(faceOf(pre)->textFont().pointSizeF(), 44.0);
    buttons().window()->reject();

    // Reopening on another item starts with an empty, disabled undo stack. Triggering undo anyway
    // leaves the earlier item's 44 points in place.
    openButton(next);
    EXPECT_EQ(buttons().undoManager()->count(), 0);
    EXPECT_FALSE(buttons().undoAction()->isEnabled());
    buttons().undoAction()->trigger();
    EXPECT_EQ(faceOf(pre)->textFont().pointSizeF(), 44.0) << "undo never reaches the earlier item";
}

TEST_F(ItemDialogs, FacesLoadIntoTheControls)
{
    const auto pre = buttonWhere(DVDMenuItemExtention::isPreButtonItem);
    // The dialog is loaded twice without being shown: once to make the face, then again after the
    // face is written directly, to see how the controls read it.
    select(pre);
    buttons().updateButtonAttributes(MessageBoxAlerts::presenter());
    const auto face = faceOf(pre);
    face->setTextFillType(EffectTextImage::FillGradient);
    face->setTextGradient({});
    face->setBackgroundType(EffectTextImage::BackgroundColor);
    face->setBackgroundColor(Qt::transparent);
    face->setHasOutline(true);
    face->setOutlineWidth(35);
    buttons().updateButtonAttributes(MessageBoxAlerts::presenter());
    // An empty gradient shows as red to blue. A transparent backdrop colour reads as no backdrop,
    // so its category and rounding controls are disabled.
    EXPECT_EQ(buttons().fillGradientStartColorWell()->color(), QColor(Qt::red));
    EXPECT_EQ(buttons().fillGradientEndColorWell()->color(), QColor(Qt::blue));
    EXPECT_FALSE(buttons().backdropCheckBox()->isChecked());
    EXPECT_FALSE(buttons().backdropCategory()->isEnabled());
    EXPECT_FALSE(buttons().backFilletSlider()->isEnabled());
    EXPECT_TRUE(buttons().outlineCheckBox()->isChecked());
    EXPECT_TRUE(buttons().outlineSlider()->isEnabled());
    EXPECT_EQ(buttons().outlineSliderValue(), 35.0f);
    EXPECT_FALSE(project().isEdited());
}

TEST_F(ItemDialogs, TheFontListShowsItsFacesWhileOpenAndDroppedPicturesAreOneStepOrSaidUnreadable)
{
    const auto pre = buttonWhere(DVDMenuItemExtention::isPreButtonItem);
    openButton(pre);
    buttons().useTextCheckBox()->click();
    FontPopUpButton *fonts = buttons().fontButton();
    ASSERT_GT(fonts->count(), 0);
    // While the list is open its entries are drawn in their own fonts. Once closed, the current
    // entry is plain, and entry 0 carries an 11-point font.
    fonts->showPopup();
    EXPECT_TRUE(fonts->isEntryStyled(fonts->count() - 1));
    EXPECT_EQ(qvariant_cast<QFont>(fonts->itemData(0, Qt::FontRole)).pointSize(), 11);
    fonts->hidePopup();
    EXPECT_FALSE(fonts->isEntryStyled(fonts->currentIndex())) << "closed, the name shows plainly";

    QImage dropped(30, 10, QImage::Format_ARGB32);
    dropped.fill(Qt::cyan);
    // A picture dropped on the well: the drag enters first, as it does under a person's hand.
    QMimeData mime;
    mime.setImageData(dropped);
    ImageWell *well = buttons().fillImageView();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(well, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(well, &drop);
    const auto face = faceOf(pre);
    EXPECT_EQ(face->textFillType(), EffectTextImage::FillPicture)
        << "a dropped fill picture is used";
    EXPECT_EQ(face->textImage().pixelColor(2, 2), QColor(Qt::cyan));
    // A dropped file that is no picture keeps the picture and says so.
    const QString notAPicture = folder.filePath(QStringLiteral("notes.txt"));
    QFile file(notAPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture");
    file.close();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(notAPicture)});
    QDragEnterEvent enterFile(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(well, &enterFile);
    QDropEvent dropFile(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QString seen;
    answerNextAlert(QStringLiteral("OK"), &seen);
    QCoreApplication::sendEvent(well, &dropFile);
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.contains(QStringLiteral("notes.txt"))) << seen.toStdString();
    EXPECT_EQ(face->textImage().pixelColor(2, 2), QColor(Qt::cyan));
    // A dropped FIFO is said unreadable at once; read as a path it would hold the window.
    fixtures::FifoTrap fifo(folder.filePath(QStringLiteral("fifo.png")));
    ASSERT_TRUE(fifo.isValid());
    QMimeData fifoFiles;
    fifoFiles.setUrls({QUrl::fromLocalFile(fifo.path())});
    QDragEnterEvent enterFifo(
        QPoint(5, 5), Qt::CopyAction, &fifoFiles, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(well, &enterFifo);
    QDropEvent dropFifo(QPointF(5, 5), Qt::CopyAction, &fifoFiles, Qt::LeftButton, Qt::NoModifier);
    QString seenFifo;
    answerNextAlert(QStringLiteral("OK"), &seenFifo);
    QCoreApplication::sendEvent(well, &dropFifo);
    ASSERT_TRUE(runUntil([&] { return !seenFifo.isEmpty(); }));
    EXPECT_TRUE(seenFifo.contains(QStringLiteral("fifo.png"))) << seenFifo.toStdString();
    EXPECT_EQ(face->textImage().pixelColor(2, 2), QColor(Qt::cyan));
    EXPECT_FALSE(fifo.sprung()) << "the window waited on a FIFO";

    // A single undo takes back the picture drop, so the rejected file and FIFO drops added no
    // steps.
    buttons().undoAction()->trigger();
    EXPECT_NE(face->textFillType(), EffectTextImage::FillPicture) << "one step undoes the drop";
}

TEST_F(ItemDialogs, ShadowFieldsClampAndSlidersDoNot)
{
    const auto play = buttonWhere(DVDMenuItemExtention::isPlayButtonItem);
    openButton(play);
    const auto record = recordOf(play);
    ProjectSignals signalCount(project());
    // Typed values go through editingFinished. 25 becomes 20 and the field is rewritten to show
    // it, and -15 becomes -10.
    QLineEdit *blur = buttons().shadowBlurField();
    blur->setText(QStringLiteral("25"));
    emit blur->editingFinished();
    EXPECT_EQ(record->buttonShadowBlursizeValue(), 20.0);
    EXPECT_EQ(blur->text(), QStringLiteral("20"));
    buttons().shadowOffsetXField()->setText(QStringLiteral("-15"));
    emit buttons().shadowOffsetXField()->editingFinished();
    EXPECT_EQ(record->buttonShadowOffsetX(), -10.0);
    // A slider value of 12 is stored as it is, beyond the typed limit of 10. The four style-record
    // signals counted below are the blur, the two offsets and the shadow box.
    buttons().setShadowOffsetY(12);
    buttons().shadowOffsetYSliderChanged();
    EXPECT_EQ(record->buttonShadowOffsetY(), 12.0) << "the sliders write as they come";
    buttons().shadowCheckBox()->click();
    EXPECT_FALSE(record->buttonHasShadow());
    EXPECT_EQ(signalCount.styleRecords, 4);
    EXPECT_TRUE(project().isEdited());
}

TEST_F(ItemDialogs, TheZoomScalesAboutTheCentreAndClosingRebuildsThePages)
{
    const auto play = buttonWhere(DVDMenuItemExtention::isPlayButtonItem);
    openButton(play);
    const QRectF before = play->frame();
    EXPECT_TRUE(buttons().zoomSlider()->isEnabled());
    EXPECT_EQ(buttons().zoomValue(), 1.0f);
    // The expected width is the whole-number part of the old width times 1.1. The zoomed frame is
    // kept in the record as its old frame.
    buttons().setZoomValue(1.1f);
    buttons().zoomChangedAction();
    EXPECT_NEAR(play->frame().width(), std::trunc(before.width()) * 1.1, 1e-3);
    EXPECT_NEAR(play->frame().center().x(), before.center().x(), 1e-3);
    EXPECT_EQ(recordOf(play)->titleOldFrame(), play->frame()) << "a button remembers its zoom";

    // Both close and Escape rebuild the pages once each. Neither opening nor closing marks the
    // project edited.
    project().setEdited(false);
    QSignalSpy rebuilds(&project(), &EditingProject::pagesRebuilt);
    buttons().window()->close();
    EXPECT_EQ(rebuilds.count(), 1) << "closing rebuilds the pages";
    openButton(play);
    QTest::keyClick(buttons().window(), Qt::Key_Escape);
    EXPECT_EQ(rebuilds.count(), 2);
    EXPECT_FALSE(project().isEdited()) << "opening and closing are no edits";

    // A zero-size element has no zoom.
    play->setFrame(QRectF(100, 100, 0, 40));
    openButton(play);
    EXPECT_FALSE(buttons().zoomSlider()->isEnabled());
}

TEST_F(ItemDialogs, TheModalRunEndsWhenTheWindowClosesAndThenThePagesAreRebuilt)
{
    const auto play = buttonWhere(DVDMenuItemExtention::isPlayButtonItem);
    select(play);
    QSignalSpy rebuilds(&project(), &EditingProject::pagesRebuilt);
    // A zero-delay timer with the window as context fires inside the modal run that
    // editCurrentItemAction starts. Rejecting there ends that run, so the call returns.
    QTimer::singleShot(0, buttons().window(), [this] {
        EXPECT_TRUE(buttons().window()->isModal());
        buttons().window()->reject();
    });
    editor().editCurrentItemAction();
    EXPECT_FALSE(buttons().window()->isVisible());
    EXPECT_EQ(rebuilds.count(), 1) << "the window's close rebuilds once; the opener adds none";
}

TEST_F(ItemDialogs, EachDialogOpensBesideItsItemAtTheWidthItIsShownWith)
{
    importTwoTitles();
    controller->menuAction(QStringLiteral("AddTextButtonMAction:"))->trigger();
    const DVDMenuItemRef text = page()->items().last();
    ASSERT_TRUE(DVDMenuItemExtention::isStaticText(*text));
    struct Row
    {
        const char *name;
        DVDMenuItemRef item;
        QDialog *window;
    };
    const Row rows[] = {
        {"title", firstTitleItem(), titles().window()},
        {"button", buttonWhere(DVDMenuItemExtention::isPlayButtonItem), buttons().window()},
        {"static text", text, titles().textEditWindow()},
    };
    // The canvas maps the menu into widget coordinates. Menu, canvas and screen together decide
    // where each dialog may appear.
    CanvasBgView *canvas = controller->canvasBgView();
    const QRectF menu = canvas->menuBgRect();
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    for (const Row &row : rows) {
        ASSERT_TRUE(row.item);
        // Each dialog's first opening is the one that has never been sized.
        for (const bool atRightEdge : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (atRightEdge ? " at the right edge" : " at left"));
            QRectF frame = row.item->frame();
            // The item is placed against the menu's right edge and then its left edge, so both
            // sides of the placement rule are exercised.
            frame.moveLeft(atRightEdge ? menu.right() - frame.width() : menu.left());
            row.item->setFrame(frame);
            select(row.item);
            // The item's right edge at its middle height is mapped from menu space to the canvas
            // and then to the screen, which gives the x that dialogX is given.
            const QPoint right
                = canvas->menuTransform().map(QPointF(frame.right(), frame.center().y())).toPoint();
            const int itemRight = canvas->mapToGlobal(right).x();
            QRect shown;
            // Runs inside the modal run. It waits until the window shows, lets layouts settle,
            // records the frame geometry, and rejects the window so editCurrentItemAction can
            // return.
            QTimer::singleShot(0, row.window, [&] {
                EXPECT_TRUE(runUntil([&] { return row.window->isVisible(); }, 5000));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                shown = row.window->frameGeometry();
                if (atRightEdge)
                    shoot(*row.window, QStringLiteral("placed-") + QString::fromUtf8(row.name));
                row.window->reject();
            });
            editor().editCurrentItemAction();
            ASSERT_FALSE(shown.isNull());
            // The shown x must equal what dialogX gives for this item, screen and width, and the
            // window's right edge must stay on the screen.
            EXPECT_EQ(shown.x(),
                      int(ItemControlRules::dialogX(itemRight, screenWidth, shown.width())))
                << "item right " << itemRight << ", shown " << shown.width() << " wide";
            EXPECT_LE(shown.right() + 1, screenWidth);
        }
    }
}

// --- Title and text dialog ----------------------------------------------------------------------------

TEST_F(ItemDialogs, TitleLooksMoveBetweenPictureFrameAndText)
{
    importTwoTitles();
    const auto title = firstTitleItem();
    const auto record = recordOf(title);
    ASSERT_TRUE(record);
    // The 160 by 90 frame and the 16/9 creation proportion give the numbers checked below.
    title->setFrame(QRectF(100, 100, 160, 90));
    record->setTitleFrameTemplateBili(16.0 / 9.0);
    openTitle(title);
    EXPECT_EQ(titles().titleTypeTabView()->currentIndex(), title->useFrame() ? 1 : 0);
    shoot(*titles().window(), QStringLiteral("title-frame-template-tab"));
    project().setEdited(false);

    // Frame template off, then on: 160 x 120, then the creation proportion.
    titles().frameTemplateCheckBox()->click();
    titles().frameTemplateCheckBox()->click();
    EXPECT_TRUE(title->useFrame());
    EXPECT_NEAR(title->frame().width(), 213.333, 0.01);
    EXPECT_NEAR(title->frame().height(), 120, 0.01);
    EXPECT_NEAR(title->frame().center().x(), 180, 0.01);
    EXPECT_EQ(titles().oldFrame(), title->frame()) << "the zoom follows the new look";
    EXPECT_TRUE(project().isEdited());

    titles().frameTemplateCheckBox()->click();
    EXPECT_FALSE(title->useFrame());
    EXPECT_EQ(record->titleUseType(), 0);
    EXPECT_EQ(titles().titleTypeTabView()->currentIndex(), 0);
    // Without the frame template the title is a rounded picture. Its rounding is the record's
    // fraction times half the frame width.
    EXPECT_NEAR(
        title->roundValue(), record->titleRoundValue() * title->frame().width() * 0.5, 1e-6);
    shoot(*titles().window(), QStringLiteral("title-rounded-picture-tab"));

    // Text on: "New Title" on purple at its text size about the old centre.
    const QRectF picture = title->frame();
    // Ticking text saves the picture frame in the record, sets use type 2 and fits the frame to
    // the face about the old centre. It also hides the frame-template box and enables Apply to
    // All.
    titles().useTextTitleCheckBox()->click();
    const auto face = faceOf(title);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->textString(), QStringLiteral("New Title"));
    EXPECT_EQ(face->backgroundType(), EffectTextImage::BackgroundColor);
    EXPECT_EQ(face->backgroundColor(), QColor(128, 0, 128));
    EXPECT_EQ(title->frame().size(), face->size());
    EXPECT_NEAR(title->frame().center().x(), picture.center().x(), 1e-6);
    EXPECT_EQ(record->titleOldFrame(), picture);
    EXPECT_EQ(record->titleUseType(), 2);
    EXPECT_TRUE(DVDMenuItemExtention::isTextTitle(*title));
    EXPECT_TRUE(titles().frameTemplateCheckBox()->isHidden());
    EXPECT_EQ(titles().oldFrame(), title->frame());
    EXPECT_TRUE(titles().applyToAllButton()->isEnabled());
    shoot(*titles().window(), QStringLiteral("title-text-tab"));

    // Text off with a saved width of 213.33: the creation proportion comes back.
    record->setTitleOldFrame(QRectF(0, 0, 200, 50));
    record->setTitleFrameTemplateBili(1.6);
    titles().useTextTitleCheckBox()->click();
    EXPECT_NEAR(title->frame().width(), 200, 1e-6);
    EXPECT_NEAR(title->frame().height(), 125, 1e-4);
    EXPECT_EQ(record->titleUseType(), 1);
    EXPECT_TRUE(title->useFrame());
}

TEST_F(ItemDialogs, RoundingAndPictureSourceWriteTheRecord)
{
    importTwoTitles();
    const auto title = firstTitleItem();
    const auto record = recordOf(title);
    openTitle(title);
    // The typed rounding is clamped to 0..1: 1.5 is stored as 1 and -0.2 as 0.
    titles().roundField()->setText(QStringLiteral("1.5"));
    emit titles().roundField()->editingFinished();
    EXPECT_EQ(record->titleRoundValue(), 1.0);
    titles().roundField()->setText(QStringLiteral("-0.2"));
    emit titles().roundField()->editingFinished();
    EXPECT_EQ(record->titleRoundValue(), 0.0);

    // Source 1 shows a still from the clip. Source 2 switches the picture tab to its second page.
    titles().setUseImageType(1);
    titles().imageFromTypeChangedAction();
    EXPECT_EQ(record->titleUseImageFrom(), 1);
    EXPECT_TRUE(title->useStaticImage());
    titles().setUseImageType(2);
    titles().imageFromTypeChangedAction();
    EXPECT_EQ(titles().imageTabView()->currentIndex(), 1);
    shoot(*titles().window(), QStringLiteral("title-picture-file-source"));
}

TEST_F(ItemDialogs, OpeningATitleRemakesItsStillAndAStillTheEngineCannotMakeKeepsTheOld)
{
    importTwoTitles();
    const auto title = firstTitleItem();
    const auto record = recordOf(title);
    // Clearing the still makes the opening below remake it at the stored time of 5.5 s.
    record->setTitleVideoImage(QImage());
    ASSERT_EQ(record->titleVideoImageTime(), 5500000);
    project().setEdited(false);
    openTitle(title);
    EXPECT_TRUE(titles().canEditVideoImage());
    EXPECT_FALSE(record->titleVideoImage().isNull()) << "opening re-makes the still";
    EXPECT_EQ(titles().videoImageFromTime(), 5500000);
    // Times are in microseconds and the slider is in milliseconds, so the six-second clip gives a
    // maximum near 6000.
    EXPECT_NEAR(titles().imageFromTimeSlider()->maximum(), 6000, 100) << "the clip's length";
    EXPECT_FALSE(project().isEdited()) << "the refresh at opening is no edit";

    const QImage still = record->titleVideoImage();
    // A new time remakes the still and marks the project edited, unlike the refresh at opening.
    titles().setVideoImageFromTime(2000000);
    EXPECT_EQ(record->titleVideoImageTime(), 2000000);
    EXPECT_TRUE(project().isEdited());
    const QImage atTwo = record->titleVideoImage();
    ASSERT_FALSE(atTwo.isNull());

    // 10000 s lies past the clip's end. No still can be made there, so both the picture and its
    // time stay as they were.
    titles().setVideoImageFromTime(qint64(10000) * 1000000);
    EXPECT_EQ(record->titleVideoImage(), atTwo) << "no picture there: the old still stays";
    EXPECT_EQ(record->titleVideoImageTime(), 2000000);

    // The refresh after a clip was edited keeps a still it cannot make, too.
    record->setTitleVideoImageTime(qint64(10000) * 1000000);
    // The refresh after a clip edit, given the same time out of reach, also keeps the still it
    // already has.
    titles().b_updateTitleUseImageWhenVideoEditChanged();
    EXPECT_EQ(record->titleVideoImage(), atTwo);
    (void)still;
}

TEST_F(ItemDialogs, ApplyToAllCopiesTheStyleButNotColoursOrStringsAndCancelChangesNothing)
{
    importTwoTitles();
    const auto items = DVDMenuExtention::titleItems(*page());
    // Both titles are made text titles first, so both have faces for Apply to All to copy between.
    for (const auto &item : items) {
        openTitle(item);
        titles().useTextTitleCheckBox()->click();
        titles().window()->reject();
    }
    const auto first = faceOf(items[0]);
    const auto second = faceOf(items[1]);
    // The second title gets its own string and colours, which Apply to All must leave alone. The
    // static text's font is kept to show that it is not touched either.
    second->setTextString(QStringLiteral("Harbour"));
    second->setTextColor(Qt::yellow);
    second->setBackgroundColor(Qt::darkGreen);
    const auto staticText = titles().addTextMediaAction();
    const auto staticFace = faceOf(staticText);
    const QFont staticFont = staticFace->textFont();

    openTitle(items[0]);
    QFont big = first->textFont();
    big.setPointSizeF(72);
    // The first title is given a 72-point font, a colour fill and an outline, the style that is to
    // be spread.
    titles().textView_font(*first, big);
    first->setTextFillType(EffectTextImage::FillColor);
    first->setHasOutline(true);

    // The answer comes later through the question's finished signal, so the test waits for that
    // signal before checking that Cancel copied nothing.
    answerNextAlert(QStringLiteral("Cancel"));
    titles().applyTextTitleEditToAllTextTitle();
    // The question's answer comes through its finished signal, on which Apply to All would run.
    QMessageBox *question = visibleAlert();
    ASSERT_TRUE(question);
    QSignalSpy answered(question, &QMessageBox::finished);
    ASSERT_TRUE(runUntil([&] { return answered.size() == 1; }));
    EXPECT_NE(second->textFont().pointSizeF(), 72.0) << "Cancel changes nothing";

    QString seen;
    answerNextAlert(
        QStringLiteral("Apply to All"), &seen, 20000, QStringLiteral("title-apply-to-all"));
    // Waits until the 72-point font reaches the second title. The checks after it show that
    // string, text colour and backdrop colour are kept and the frame is refitted.
    titles().applyTextTitleEditToAllTextTitle();
    ASSERT_TRUE(runUntil([&] { return second->textFont().pointSizeF() == 72.0; }));
    EXPECT_TRUE(second->hasOutline());
    EXPECT_EQ(second->textFillType(), EffectTextImage::FillColor);
    EXPECT_EQ(second->textString(), QStringLiteral("Harbour"));
    EXPECT_EQ(second->textColor(), QColor(Qt::yellow));
    EXPECT_EQ(second->backgroundColor(), QColor(Qt::darkGreen));
    EXPECT_EQ(items[1]->frame().size(), second->size()) << "each title refitted to its text";
    EXPECT_EQ(staticFace->textFont(), staticFont) << "static texts stay as they are";
}

TEST_F(ItemDialogs, ANewStaticTextIsTheLastItemCentredAtItsTextSizeWithARecord)
{
    // The page's item count before the menu action, so the new static text can be checked as
    // exactly one added item.
    const int before = int(page()->items().size());
    controller->menuAction(QStringLiteral("AddTextButtonMAction:"))->trigger();
    ASSERT_EQ(page()->items().size(), before + 1);
    const auto item = page()->items().last();
    EXPECT_TRUE(DVDMenuItemExtention::isStaticText(*item));
    const auto face = faceOf(item);
    ASSERT_TRUE(face);
    // The new text is as large as its face and centred on the menu background. It has its own
    // record and marks the project edited.
    EXPECT_EQ(item->frame().size(), face->size());
    const QRectF menu = controller->canvasBgView()->menuBgRect();
    EXPECT_NEAR(item->frame().center().x(), menu.center().x(), 1e-6);
    EXPECT_NEAR(item->frame().center().y(), menu.center().y(), 1e-6);
    EXPECT_TRUE(recordOf(item));
    EXPECT_TRUE(project().isEdited());

    // Its window holds only the text style and shadow panels.
    select(item);
    titles().updateStaticTextEditWindow(MessageBoxAlerts::presenter());
    titles().textEditWindow()->show();
    EXPECT_EQ(titles().textEditView()->parentWidget(), titles().textEditContainerView());
    EXPECT_EQ(titles().shadowControlView()->parentWidget(), titles().textShadowContainerView());
    EXPECT_TRUE(titles().textEditWindow()->findChild<TitleTextWndBgView *>());
    project().setEdited(false);
    // Setting the text writes the face and refits the item to its new size, and that counts as an
    // edit.
    titles().setTextViewString(QStringLiteral("Welcome home"));
    EXPECT_EQ(face->textString(), QStringLiteral("Welcome home"));
    EXPECT_EQ(item->frame().size(), face->size());
    EXPECT_TRUE(project().isEdited());
    shoot(*titles().textEditWindow(), QStringLiteral("static-text-window"));

    // The backdrop paints its grey.
    const QImage backdrop
        = titles().textEditWindow()->findChild<TitleTextWndBgView *>()->grab().toImage();
    EXPECT_EQ(backdrop.pixelColor(2, 2), QColor(40, 40, 40));
}

} // namespace
