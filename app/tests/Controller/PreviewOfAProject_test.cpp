// The preview of a project in the real main window: opening it is no edit of the project (the play
// buttons production points stay on the pages, and a second opening changes no page), and the disc
// it plays is the project as it was when the window opened, whatever is edited while the copy's
// clips open again on another thread.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/SourceViewController.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/production/DVDPlayer.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The project a disc carries (the copy the run or the preview reads), its titles' names.
QStringList copiedTitleNames(const DVDLibraryRef &disc)
{
    QStringList names;
    const auto copied = std::dynamic_pointer_cast<DVDLibrary>(platform::objectFromVariant(
        disc->objectForKey(QStringLiteral("discwright.production.project"))));
    if (!copied)
        return names;
    for (const ObjectRef &object : copied->titles())
        if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(object))
            names << title->name();
    return names;
}

class PreviewOfAProject : public ::testing::Test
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

    ScopedPanels panels;
    QTemporaryDir clips;
    std::shared_ptr<MainWindowController> controller;
};

TEST_F(PreviewOfAProject, OpeningIsNoEditAndItsDiscIsTheProjectAsItWasWhenItOpened)
{
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    QStringList paths;
    for (const char *name : {"Harbour.mp4", "Lighthouse.mp4", "Pier.mp4"}) {
        const QString path = QDir(clips.path()).filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(made, path));
        paths << path;
    }
    ASSERT_TRUE(controller->sourceController()->importFiles(paths));
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    EditingProject &project = *controller->project();
    ASSERT_EQ(project.titles().size(), 3);
    project.setEdited(false);
    const QSignalSpy edited(&project, &EditingProject::editedChanged);

    PreviewWindowController *preview = controller->previewController();
    controller->openPreviewWindow();
    ASSERT_TRUE(preview->isVisible());
    // Edited while the copy's clips open again: the disc keeps the names of the moment it opened.
    project.renameTitle(0, QStringLiteral("Renamed later"));
    EXPECT_TRUE(project.isEdited());
    ASSERT_TRUE(runUntil([&] { return bool(preview->previewController()->player()->dvd()); }));
    EXPECT_EQ(copiedTitleNames(preview->previewController()->player()->dvd()),
              QStringList({"Harbour", "Lighthouse", "Pier"}));
    EXPECT_EQ(edited.count(), 1) << "the rename alone marked the project edited";

    // The page's play button leads to its first title, as production points it.
    const auto page = controller->dvd()->menus().value(0);
    ASSERT_TRUE(page);
    if (const auto play = page->buttonForButtonType(QStringLiteral("play"))) {
        EXPECT_EQ(play->jump(), ObjectRef(project.titles().first()));
    }
    preview->reject();
}

TEST_F(PreviewOfAProject, OpeningTwiceChangesNothingTheSecondTime)
{
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    const QString path = QDir(clips.path()).filePath(QStringLiteral("Dunes.mp4"));
    ASSERT_TRUE(QFile::copy(made, path));
    ASSERT_TRUE(controller->sourceController()->importFiles({path}));
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    ASSERT_EQ(controller->project()->titles().size(), 1);
    EditingProject &project = *controller->project();
    PreviewWindowController *preview = controller->previewController();
    controller->openPreviewWindow();
    ASSERT_TRUE(runUntil([&] { return bool(preview->previewController()->player()->dvd()); }));
    preview->reject();

    // Production's pointing of the play buttons is done: a second opening changes no page.
    project.setEdited(false);
    const QSignalSpy pages(&project, &EditingProject::pageItemsChanged);
    const QSignalSpy rewired(&project, &EditingProject::pageItemsRewired);
    controller->openPreviewWindow();
    ASSERT_TRUE(runUntil([&] { return bool(preview->previewController()->player()->dvd()); }));
    EXPECT_EQ(pages.count(), 0);
    EXPECT_EQ(rewired.count(), 0);
    EXPECT_FALSE(project.isEdited());
    preview->reject();
}

} // namespace
