// The menu settings sheet through its window: the project's values at opening (and no edited mark
// for opening), the playback switches, the page length for every page, the play button on every
// page, the outline width field, the colour and opacity joined into the project, the border
// preview's picture, and Escape as Done.

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/Controller/EditControllers/SettingWindowController.h"
#include "app/View/MenuEditView/BorderPreviewView.h"
#include "support/PageDialogSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSlider>
#include <QTest>

using namespace page_dialog_testing;
using namespace shell_testing;

namespace {

using SettingWindow = PageDialogTest;

// Collects every item on every menu page of the disc that DVDMenuItemExtention counts as a play
// button, skipping null items. The tests call it again after a page rebuild rather than reusing an
// earlier list.
DVDMenuItemList playButtons(const DVDLibrary &disc)
{
    DVDMenuItemList list;
    for (const auto &page : disc.menus())
        for (const auto &item : page->items())
            if (item && DVDMenuItemExtention::isPlayButtonItem(*item))
                list << item;
    return list;
}

// A new project's sheet should show the default look: width 0, a red fill at about a quarter
// opacity, an opaque blue border, and the length popup on the music's length. Opening and closing
// it must leave the edited flag false.
TEST_F(SettingWindow, OpensOnTheProjectsValuesWithoutMarkingIt)
{
    ASSERT_FALSE(controller->isDocumentEdited());
    SettingWindowController &sheet = *editor().settingController();
    editor().showSettingWindowAction();
    ASSERT_TRUE(sheet.isOpen());
    EXPECT_TRUE(sheet.window()->isModal());
    EXPECT_EQ(sheet.window()->windowModality(), Qt::WindowModal);
    // The sheet is window-modal and parented to the main window, so it blocks only that window.
    EXPECT_EQ(sheet.window()->parentWidget(), static_cast<QWidget *>(controller->window()));
    // A new project's look, not the sheet's load-time values.
    EXPECT_EQ(sheet.borderWidth(), 0.0f);
    EXPECT_TRUE(sheet.useFillColor());
    EXPECT_EQ(sheet.fillColor(), QColor(Qt::red));
    // Opacities are compared within 0.01 rather than exactly.
    EXPECT_NEAR(sheet.fillColorAlpha(), 0.25, 0.01);
    EXPECT_EQ(sheet.borderColor(), QColor(Qt::blue));
    EXPECT_NEAR(sheet.borderColorAlpha(), 1.0, 0.01);
    EXPECT_EQ(sheet.borderWidthField()->text(), QStringLiteral("0"));
    EXPECT_TRUE(sheet.checkBox("showPlayBtn")->isChecked());
    EXPECT_TRUE(sheet.checkBox("useFillColor")->isChecked());
    EXPECT_EQ(sheet.loopSecPopButton()->currentText(), QStringLiteral("Background Music Length"));
    EXPECT_FALSE(controller->isDocumentEdited());
    shot(*sheet.window(), "settings-playback");
    // A click on the child named "segment1" selects the second segment, index 1. The two
    // screenshots record the sheet before and after the switch.
    QTest::mouseClick(sheet.window()->findChild<QWidget *>("segment1"), Qt::LeftButton);
    EXPECT_EQ(sheet.segmentIndex(), 1);
    shot(*sheet.window(), "settings-highlight");
    // Escape is Done: the sheet closes and keeps what was set.
    QTest::keyClick(sheet.window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_FALSE(controller->isDocumentEdited());
}

TEST_F(SettingWindow, PlaybackSwitchesReachTheDiscAndMarkTheProject)
{
    // A 6 s clip is imported through the add-video button first, so the switches act on a disc
    // with content.
    ASSERT_TRUE(importClip(6));
    // The import marks the project, so the flag is cleared before any switch is tried.
    controller->setDocumentEdited(false);
    SettingWindowController &sheet = *editor().settingController();
    editor().showSettingWindowAction();
    const auto disc = controller->dvd();
    // Each row pairs a checkbox's object name with a lambda that reads the disc property it should
    // flip. The lambdas capture the disc by reference, so every call reads the current value.
    struct Row
    {
        const char *box;
        std::function<bool()> value;
    };
    const Row rows[] = {{"autoPlayWhenInsert", [&] { return disc->playFirstTitle(); }},
                        {"playByTurn", [&] { return disc->playTitleSequence(); }},
                        {"loopPlayAllMovie", [&] { return disc->loopVideo(); }}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.box);
        // The flag is cleared for each row, so every switch has to mark the project on its own.
        controller->setDocumentEdited(false);
        // The property is read before the click and expected negated after it, so the row holds
        // whatever the starting value is.
        const bool before = row.value();
        sheet.checkBox(row.box)->click();
        EXPECT_EQ(row.value(), !before);
        EXPECT_TRUE(controller->isDocumentEdited());
    }
}

TEST_F(SettingWindow, PageLengthReachesEveryPageButSlideshowLengthOnes)
{
    ASSERT_TRUE(importClip(6));
    const auto disc = controller->dvd();
    // The two blank pages give at least three pages. All but the last take the popup's length, and
    // the last takes its slideshow's length.
    ASSERT_TRUE(controller->project()->addBlankPage());
    ASSERT_TRUE(controller->project()->addBlankPage());
    const auto pages = disc->menus();
    ASSERT_GE(pages.size(), 3);
    // The last page takes its slideshow's length: 2 pictures of 4 s with a 1 s transition.
    const auto slideshow
        = std::dynamic_pointer_cast<BackgroundRenderData>(pages.last()->menu_drawer());
    ASSERT_TRUE(slideshow);
    slideshow->setImageItemArray(
        {std::make_shared<BackPictureItem>(), std::make_shared<BackPictureItem>()});
    slideshow->setEveryImageDuration(4.0);
    slideshow->setEveryRenderDuration(1.0);
    // With the render length used as the menu length and the drawer switched on, the last page's
    // duration comes from the slideshow.
    slideshow->setUseRenderDurAsMenuDur(true);
    pages.last()->setUse_menu_drawer(true);
    controller->setDocumentEdited(false);

    SettingWindowController &sheet = *editor().settingController();
    editor().showSettingWindowAction();
    QComboBox *popUp = sheet.loopSecPopButton();
    const int thirty = popUp->findText(QStringLiteral("30"));
    ASSERT_GE(thirty, 0);
    // setCurrentIndex alone does not emit activated, which QComboBox emits only on a user's
    // choice. The test emits it to run the sheet's handler.
    popUp->setCurrentIndex(thirty);
    emit popUp->activated(thirty);
    // The bound i + 1 < size leaves out the last page.
    for (int i = 0; i + 1 < pages.size(); ++i)
        EXPECT_DOUBLE_EQ(pages[i]->duration(), 30.0) << i;
    // 9.0 is the 2 pictures × 4 s plus the single 1 s transition between them, unchanged by the
    // popup's 30.
    EXPECT_DOUBLE_EQ(pages.last()->duration(), 9.0);
    // Picking a fixed number of seconds turns music-length mode off.
    EXPECT_FALSE(controller->tempDvdData()->useBackMusicLengthDuration());
    EXPECT_TRUE(controller->isDocumentEdited());

    // Back to the music's length: no page has music, so 15 s.
    const int music = popUp->findText(QStringLiteral("Background Music Length"));
    popUp->setCurrentIndex(music);
    emit popUp->activated(music);
    EXPECT_TRUE(controller->tempDvdData()->useBackMusicLengthDuration());
    // With no music on any page, the first page falls back to 15 s, while the slideshow page keeps
    // its 9 s.
    EXPECT_DOUBLE_EQ(pages.first()->duration(), 15.0);
    EXPECT_DOUBLE_EQ(pages.last()->duration(), 9.0);

    // A first page of 7.5 s matches no item.
    controller->tempDvdData()->setUseBackMusicLengthDuration(false);
    pages.first()->setDuration(7.5);
    // updateSecPopBtnSelect chooses the popup item from the first page's duration, with
    // music-length mode off. 7.5 leaves no selection (index -1), and 1.0 shows the item "15".
    sheet.updateSecPopBtnSelect();
    EXPECT_EQ(popUp->currentIndex(), -1);
    pages.first()->setDuration(1.0);
    sheet.updateSecPopBtnSelect();
    EXPECT_EQ(popUp->currentText(), QStringLiteral("15"));
}

TEST_F(SettingWindow, ThePlayButtonSwitchReachesEveryPage)
{
    ASSERT_TRUE(importClip(6));
    const auto disc = controller->dvd();
    const DVDMenuItemList buttons = playButtons(*disc);
    ASSERT_FALSE(buttons.isEmpty()) << "the template page has a play button";
    // The play button selected on the canvas.
    editor().setSelectedItemArray({buttons.first()});
    ASSERT_EQ(editor().currentItem(), buttons.first());
    controller->setDocumentEdited(false);

    SettingWindowController &sheet = *editor().settingController();
    editor().showSettingWindowAction();
    // The box starts checked, so this click hides the buttons. Every play button becomes disabled
    // and the setting is stored in the project's temp data.
    sheet.checkBox("showPlayBtn")->click();
    EXPECT_FALSE(controller->tempDvdData()->dvdShowPlayButton());
    for (const auto &button : buttons)
        EXPECT_TRUE(button->disabled());
    EXPECT_TRUE(editor().selectedItemArray().isEmpty());
    EXPECT_EQ(editor().currentItem(), nullptr);
    EXPECT_TRUE(controller->isDocumentEdited());

    // A page rebuild applies the switch again without marking the project.
    controller->setDocumentEdited(false);
    // A rebuild may bring new item objects, so the buttons are collected again. They must still be
    // disabled, and the rebuild alone must not mark the project.
    controller->updateDVDEditInterface();
    for (const auto &button : playButtons(*disc))
        EXPECT_TRUE(button->disabled());
    EXPECT_FALSE(controller->isDocumentEdited());

    // A second click turns the switch back on and enables every button again.
    sheet.checkBox("showPlayBtn")->click();
    for (const auto &button : playButtons(*disc))
        EXPECT_FALSE(button->disabled());
    EXPECT_TRUE(controller->isDocumentEdited());
}

TEST_F(SettingWindow, TheOutlineWidthFieldClampsAndTheColoursJoinTheirOpacity)
{
    ASSERT_TRUE(importClip(6));
    controller->setDocumentEdited(false);
    SettingWindowController &sheet = *editor().settingController();
    editor().showSettingWindowAction();
    const auto settings = controller->tempDvdData();
    struct Row
    {
        const char *typed;
        double stored;
    };
    // Typed values are stored clamped: 55 becomes 40, -3 becomes 0, and 4 stays 4. The field text
    // and the slider (as an int) then follow the stored value.
    for (const Row &row : {Row{"55", 40.0}, Row{"-3", 0.0}, Row{"4", 4.0}}) {
        SCOPED_TRACE(row.typed);
        sheet.borderWidthField()->setText(QString::fromUtf8(row.typed));
        // setText does not emit editingFinished, so it is emitted here to run the sheet's handler.
        emit sheet.borderWidthField()->editingFinished();
        EXPECT_DOUBLE_EQ(settings->dvdBorderWidth(), row.stored);
        EXPECT_EQ(sheet.borderWidthField()->text(), QString::number(row.stored));
        EXPECT_EQ(sheet.borderWidthSlider()->value(), int(row.stored));
    }
    EXPECT_TRUE(controller->isDocumentEdited());

    sheet.borderColorChangedAction(QColor(Qt::green));
    // An alpha slider value of 50 gives an alphaF of about 0.5. The colour and its opacity are
    // joined into the one stored QColor, and rgb() compares the colour without its alpha.
    sheet.window()->findChild<QSlider *>("borderColorAlpha")->setValue(50);
    EXPECT_EQ(settings->dvdBorderColor().rgb(), QColor(Qt::green).rgb());
    EXPECT_NEAR(settings->dvdBorderColor().alphaF(), 0.5, 0.01);
    sheet.fillColorChangedAction(QColor(Qt::yellow));
    EXPECT_EQ(settings->dvdBorderFillColor().rgb(), QColor(Qt::yellow).rgb());
    // Changing only the fill colour keeps the fill's earlier opacity of about 0.25.
    EXPECT_NEAR(settings->dvdBorderFillColor().alphaF(), 0.25, 0.01);
    sheet.checkBox("useFillColor")->click();
    EXPECT_FALSE(settings->dvdBorderUseFill());
}

TEST_F(SettingWindow, ThePreviewDrawsTheRingOnTheLeftSampleOnly)
{
    SettingWindowController &sheet = *editor().settingController();
    editor().showSettingWindowAction();
    // Opaque red, 10 wide and without fill, so only the ring is red in the grab.
    sheet.borderColorChangedAction(QColor(Qt::red));
    sheet.borderColorAlphaChanged(1.0);
    sheet.borderWidthSliderChangedAction(10.0f);
    sheet.useFillColorChangedAction(false);
    // A preview of its own at the size the layout is given for; the sheet's one follows its window.
    BorderPreviewView preview;
    preview.setDelegate(&sheet);
    preview.resize(640, 300);
    // The image is converted to RGB32 so pixel() yields opaque colours to compare. grab gives
    // device pixels, so its width is 640 times the ratio.
    const QImage picture = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.width(), 640 * int(picture.devicePixelRatio()));
    // Samples at x 80 and 360, bottom 75 (y up): in widget rows 75 to 225.
    const auto at = [&](int x, int yUp) { return QColor(picture.pixel(x, 300 - 1 - yUp)); };
    // x 85 lies 5 into the left sample at x 80, within the 10-wide ring. y 80 lies 5 above the
    // bottom at 75.
    EXPECT_EQ(at(85, 150), QColor(Qt::red)) << "inside the left ring";
    EXPECT_EQ(at(180, 80), QColor(Qt::red)) << "the ring's bottom edge";
    EXPECT_NE(at(180, 150), QColor(Qt::red)) << "inside the ring, no fill";
    EXPECT_NE(at(365, 150), QColor(Qt::red)) << "the right sample has no ring";
    // With the fill on, opaque and blue, the ring's inside that was not red before is now blue.
    sheet.useFillColorChangedAction(true);
    sheet.fillColorChangedAction(QColor(Qt::blue));
    sheet.fillColorAlphaChanged(1.0);
    const QImage filled = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(filled.pixel(180, 150)), QColor(Qt::blue));
    shot(preview, "border-preview-640x300");
    // The highlight segment is selected before the last screenshot, so it shows the blue fill
    // there.
    sheet.segmentSelectChanged(1);
    shot(*sheet.window(), "settings-highlight-blue-fill");
}

} // namespace
