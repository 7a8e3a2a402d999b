// The progress window as the production run drives it: the sheet, its bar and status line, the
// alerts waited for and those answered later, and Cancel.

#include "app/Controller/Panels/Workspace.h"
#include "app/View/MainView/ConvertProgressWindow.h"
#include "support/ShellTesting.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The main window is shown before the progress window opens over it as a window-modal child. The
// cancel handler only counts calls, and the progress window never closes itself from them.
class ProgressWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main.resize(600, 400);
        main.show();
        window.setCancelHandler([this] { ++cancels; });
    }

    // Members are built in declaration order, so application() runs before the QMainWindow and the
    // progress window are constructed.
    QApplication &app = application();
    QMainWindow main;
    // The test panels stay installed for the fixture's life. panels.workspace is the file viewer
    // that revealFile reaches in the last two tests.
    ScopedPanels panels;
    // It is declared after main, so its parent exists when it is built.
    ConvertProgressWindow window{&main};
    int cancels = 0;
};

TEST_F(ProgressWindow, ASheetWithTheBarAndTheStatusThatCancelStops)
{
    window.openProgressWindow();
    ASSERT_TRUE(window.window()->isVisible());
    EXPECT_EQ(window.window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window.window()->parentWidget(), &main);
    window.showStatus("Convert Video ...");
    window.showProgress(0.37);
    // The fraction 0.37 reads back as 370 on the bar.
    EXPECT_EQ(window.progressIndicator()->value(), 370);
    EXPECT_EQ(window.convertVideoStatus()->text(), "Convert Video ...");
    saveGrab(*window.window(), "progress-window");

    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    // Escape asks the run to stop too; only the run closes the window.
    QTest::keyClick(window.window(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(window.window()->isVisible());
    window.closeProgressWindow();
    EXPECT_FALSE(window.window()->isVisible());
}

TEST_F(ProgressWindow, AnAlertWaitedForIsASheetThatAnswersTheButtonChosen)
{
    window.openProgressWindow();
    QString seen;
    // The answer is queued before the alert opens because openAlert returns at once. The answer is
    // given when runUntil turns the event loop, and seen receives the alert's text.
    answerNextAlert("OK", &seen);
    auto helper = std::make_shared<BurnDVDWorkflowAlertHelper>();
    // The fields are the text, the informative text, the first and second button labels and a
    // flag. The flag is true for the openAlert cases and false for the beginAlert ones.
    window.openAlert({"The DVD folder could not be made.", "dvdauthor failed", "OK", {}, true},
                     helper);
    // The sheet is up without anything waiting for it here.
    ASSERT_NE(window.currentAlert(), nullptr);
    EXPECT_EQ(window.currentAlert()->windowModality(), Qt::WindowModal);
    // runUntil turns the loop until the helper reports that a button was chosen.
    ASSERT_TRUE(runUntil([&] { return helper->alertReturn(); }));
    // The first button, "OK", answers 1. Below, "Cancel", the second button, answers 0.
    EXPECT_EQ(helper->returnCode(), 1);
    // The seen string joins the alert's text and informative text with a newline.
    EXPECT_EQ(seen, "The DVD folder could not be made.\ndvdauthor failed");
    answerNextAlert("Cancel");
    auto second = std::make_shared<BurnDVDWorkflowAlertHelper>();
    window.openAlert({"DVD Disc space is not enough.", {}, "Continue", "Cancel", true}, second);
    ASSERT_TRUE(runUntil([&] { return second->alertReturn(); }));
    EXPECT_EQ(second->returnCode(), 0);
    window.closeProgressWindow();
}

TEST_F(ProgressWindow, AnAlertAnsweredLaterFollowsItsUpdatesAndCanBeDismissed)
{
    window.openProgressWindow();
    auto helper = std::make_shared<BurnDVDWorkflowAlertHelper>();
    window.beginAlert({"Burn DVD", "Please insert other blank DVD .", "Burn", "Cancel", false},
                      helper);
    auto *box = qobject_cast<QMessageBox *>(window.currentAlert());
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // Burn is found by its label, so the test does not rely on the order of buttons().
    QAbstractButton *burn
        = box->buttons().first()->text() == "Burn" ? box->buttons().first() : box->buttons().last();
    // Burn stays disabled until updateAlert is called with true.
    EXPECT_FALSE(burn->isEnabled());
    window.updateAlert(helper, "Ready to Burn", true);
    EXPECT_EQ(box->informativeText(), "Ready to Burn");
    EXPECT_TRUE(burn->isEnabled());
    saveGrab(*box, "insert-disc-alert");
    // beginAlert does not wait, so there is no answer until a button is clicked.
    EXPECT_FALSE(helper->alertReturn());
    burn->click();
    EXPECT_TRUE(helper->alertReturn());
    EXPECT_EQ(helper->returnCode(), 1);

    auto second = std::make_shared<BurnDVDWorkflowAlertHelper>();
    window.beginAlert({"Burn DVD", "Please insert other blank DVD .", "Burn", "Cancel", false},
                      second);
    // The alert is taken down without an answer. The wait lets the close go through before the
    // late update below.
    window.dismissAlert(second);
    ASSERT_TRUE(runUntil([&] { return !visibleAlert(); }));
    // An update after the alert ended changes nothing.
    window.updateAlert(second, "Ready to Burn", true);
    window.closeProgressWindow();
}

TEST_F(ProgressWindow, TheResultIsShownInTheFileViewer)
{
    window.revealFile("/tmp/My Disc.iso");
    // The test workspace records the paths it was asked to select instead of opening a viewer.
    EXPECT_EQ(panels.workspace->selectedFiles, QStringList({"/tmp/My Disc.iso"}));
}

} // namespace

namespace {

TEST_F(ProgressWindow, WithoutAFileViewerAnAlertSaysTheRunFinishedAndWhere)
{
    struct Row
    {
        const char *name;
        bool desktop;
    };
    // The two rows make the viewer fail in two ways. The desktop row installs no workspace and
    // leaves no launcher on PATH. The other row keeps the test workspace but makes it report a
    // failure.
    const Row rows[] = {{"the viewer cannot be started", false}, {"no launcher on PATH", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // PATH is saved so it can be put back as soon as revealFile has returned.
        const QByteArray path = qgetenv("PATH");
        if (row.desktop) {
            Workspace::install(nullptr);
            qputenv("PATH", "/nonexistent");
        } else {
            panels.workspace->opens = false;
        }
        window.revealFile("/tmp/out/My Disc.iso");
        // The environment is restored before the ASSERTs below, because a failed ASSERT returns
        // from the test and would leave the next row or test with a broken PATH and no workspace.
        qputenv("PATH", path);
        Workspace::install(panels.workspace);
        panels.workspace->opens = true;

        auto *alert = qobject_cast<QMessageBox *>(window.currentAlert());
        ASSERT_TRUE(alert);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->text(), "The run has finished.");
        EXPECT_EQ(alert->informativeText(), "The result is at \"/tmp/out/My Disc.iso\".");
        alert->close();
        // The closed alert must be gone before the next row, so that row's currentAlert is its
        // own.
        ASSERT_TRUE(runUntil([&] { return !window.currentAlert(); }));
    }
}

} // namespace
