// What the element dialogs set reaches the disc: a text button, a button showing the person's own
// picture, a text title, a title showing a still and a static text, edited through the dialogs
// in the real window, then produced to a DVD folder. The authored menu shows them where the page
// has them, and the authoring list has a button for every element with a target and none for the
// static text.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/EditControllers/ButtonEditWindowController.h"
#include "app/Controller/EditControllers/TitleTextEditWindowController.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/production/ProductionDiscModel.h"
#include "support/ShellTesting.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/MediaFixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The colour of the video frame at the centre of a page rectangle (menu space, y up).
QColor colourAt(const QImage &frame, const QSizeF &menuSize, const QRectF &rect)
{
    const QPointF c = rect.center();
    const int x = int(c.x() / menuSize.width() * frame.width());
    const int y = int((menuSize.height() - c.y()) / menuSize.height() * frame.height());
    return frame.pixelColor(std::clamp(x, 0, frame.width() - 1),
                            std::clamp(y, 0, frame.height() - 1));
}

TEST(ItemDialogsDisc, WhatTheDialogsSetIsOnTheAuthoredMenu)
{
    application();
    ScopedPanels panels;
    QTemporaryDir clips;
    QTemporaryDir output;
    auto controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    controller->newDocumentProject();
    controller->window()->show();
    EditingProject &project = *controller->project();
    MenuEditViewController &editor = *controller->menuEditController();
    ButtonEditWindowController &buttons = *editor.buttonEditController();
    TitleTextEditWindowController &titles = *editor.titleTextEditController();

    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty());
    QStringList paths;
    for (const char *name : {"Beach.mp4", "Harbour.mp4"}) {
        paths << clips.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(made, paths.last()));
    }
    ASSERT_TRUE(controller->sourceController()->importFiles(paths));
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    const DVDMenuRef page = editor.menuPage();
    const auto items = DVDMenuExtention::titleItems(*page);
    ASSERT_EQ(items.size(), 2);

    // Each dialog runs modally, as the item bar's Edit runs it; the person works in it and
    // closes it.
    const auto editModally
        = [&](const DVDMenuItemRef &item, QDialog *window, std::function<void()> work) {
              editor.setSelectedItemArray({item});
              QTimer::singleShot(0, window, [window, work] {
                  work();
                  window->close();
              });
              editor.editCurrentItemAction();
              EXPECT_FALSE(window->isVisible());
          };

    // A text title.
    editModally(items[0], titles.window(), [&] {
        titles.useTextTitleCheckBox()->click();
        titles.textStringField()->setPlainText(QStringLiteral("Beach"));
    });
    ASSERT_TRUE(DVDMenuItemExtention::isTextTitle(*items[0]));
    // A title showing the still at 2 s.
    editModally(items[1], titles.window(), [&] {
        titles.setUseImageType(1);
        titles.imageFromTypeChangedAction();
        titles.setVideoImageFromTime(2000000);
    });
    ASSERT_TRUE(items[1]->useStaticImage());
    // The Play button shows the person's own picture, a solid green.
    const auto play = [&] {
        for (const auto &item : page->items())
            if (DVDMenuItemExtention::isPlayButtonItem(*item))
                return item;
        return DVDMenuItemRef();
    }();
    ASSERT_TRUE(play);
    QImage green(160, 60, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    const QString greenFile = clips.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(green.save(greenFile));
    panels.panel->files << QStringList{greenFile};
    editModally(play, buttons.window(), [&] {
        buttons.localImageCheckBox()->click();
        buttons.chooseButtonLocalImageAction();
    });
    ASSERT_TRUE(play->useStaticImage());
    // A static text, in white on its own.
    controller->menuAction(QStringLiteral("AddTextButtonMAction:"))->trigger();
    const DVDMenuItemRef staticText = page->items().last();
    ASSERT_TRUE(DVDMenuItemExtention::isStaticText(*staticText));
    editModally(staticText, titles.textEditWindow(), [&] {
        titles.textStringField()->setPlainText(QStringLiteral("Holidays"));
    });
    EXPECT_TRUE(project.isEdited());

    // The page still follows each closed dialog.
    const QRectF textTitleFrame = items[0]->frame();
    const QRectF playFrame = play->frame();
    const QSizeF menuSize = page->menuSize();
    EXPECT_EQ(std::dynamic_pointer_cast<EffectTextImage>(items[0]->textSource())->textString(),
              QStringLiteral("Beach"));

    // Produce the folder, keeping the production copy to read its authoring list.
    std::shared_ptr<DVDLibrary> production;
    controller->setProductionDiscFactory([&] {
        production = Discwright::ProductionDiscModel::getDVDObj(*controller);
        return production;
    });
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(sheet->isVisible());
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText(QStringLiteral("DIALOGS"));
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    ASSERT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();
    const QString folder = output.filePath(QStringLiteral("DIALOGS"));

    // The authoring list: one button per element with a target on the page.
    ASSERT_TRUE(production);
    const QString author = production->authorContent();
    int targets = 0;
    for (const auto &item : page->items())
        if (item->jump() && !(DVDMenuItemExtention::isPlayButtonItem(*item) && item->disabled()))
            ++targets;
    const QString firstMenu = author.section(QStringLiteral("</pgc>"), 0, 0);
    EXPECT_EQ(int(firstMenu.count(QRegularExpression(QStringLiteral("<button\\b")))), targets)
        << author.toStdString();
    EXPECT_GE(targets, 3) << "two titles and the Play button";
    EXPECT_FALSE(staticText->jump()) << "a static text has no target, so no button";

    // A frame of the authored menu shows the elements in place.
    const QImage frame = testing_support::firstPictureOfStream(
        folder + QStringLiteral("/VIDEO_TS/VTS_01_0.VOB"), QSize(720, 576));
    ASSERT_FALSE(frame.isNull());
    frame.save(QStringLiteral("/tmp/shots-itemdlg/authored-menu.png"));
    saveGrab(*controller->window(), QStringLiteral("item-dialogs-page"));
    const QColor onPlay = colourAt(frame, menuSize, playFrame);
    EXPECT_GT(onPlay.green(), 140) << "the Play button shows its green picture";
    EXPECT_LT(onPlay.red(), 80);
    // The text title's purple backdrop.
    // The band above its letters, across the middle of the text.
    const QRectF backdropEdge(textTitleFrame.center().x(), textTitleFrame.bottom() - 6, 1, 1);
    const QColor onText = colourAt(frame, menuSize, backdropEdge);
    EXPECT_GT(onText.red(), onText.green() + 40) << "purple backdrop";
    EXPECT_GT(onText.blue(), onText.green() + 40);

    ControllerFunction::setMainWndController(nullptr);
}

} // namespace
