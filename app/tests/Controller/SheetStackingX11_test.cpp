// A window's sheet and alerts stay above it on a private X display without a window manager,
// whatever raises the window: the preview closing (it hides the main window, then shows and
// raises it again) before the Burn sheet opens, and a raise of the window while the sheet and an
// alert on it are open. The order is the server's own (the root window's children, bottom to
// top), and a press at the sheet's button must find the sheet. Without Xvfb or xdotool the tests
// skip themselves.

#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/SourceViewController.h"
#include "app/PreviewWindow/PreviewViewController.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/production/DVDPlayer.h"
#include "support/PrivateXDisplay.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QButtonGroup>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using namespace shell_testing;

const bool xDisplay = installPrivateXDisplay();

// Until the server has done everything asked of it so far (by the program, and by the tools that
// ended before this) and the program has handled what the server told it back: a round trip, then
// the calls the events posted.
void serverCaughtUp()
{
    QGuiApplication::sync();
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
}

xcb_connection_t *xConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Sends what the program asked of the server so far, as its next turn of drawing would.
void flushX()
{
    if (xcb_connection_t *connection = xConnection())
        xcb_flush(connection);
}

// The top-level windows as the server stacks them, bottom first.
QList<xcb_window_t> stackingBottomToTop()
{
    xcb_connection_t *connection = xConnection();
    if (!connection)
        return {};
    xcb_flush(connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    QList<xcb_window_t> windows;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            windows.append(children[i]);
    }
    std::free(tree);
    return windows;
}

// Where window stands in the server's stacking, 0 at the bottom; -1 when it has no X window.
qsizetype stackPlace(QWidget *window)
{
    return stackingBottomToTop().indexOf(xcb_window_t(window->winId()));
}

// Whether a press at widget's middle lands on it (or inside it) rather than on what covers it.
bool pressFinds(QWidget *widget)
{
    QWidget *under = QApplication::widgetAt(widget->mapToGlobal(widget->rect().center()));
    return under == widget || widget->isAncestorOf(under);
}

class SheetStackingUnderX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!havePrivateXDisplay())
            GTEST_SKIP() << "no Xvfb or xdotool";
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        const QString clip = fixtures::MediaFixtures::shared().h264AacMp4(6);
        ASSERT_FALSE(clip.isEmpty());
        bool done = false;
        controller->sourceController()->importFiles({clip}, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }, 60000));
        ASSERT_TRUE(runUntil([&] { return controller->burnButton()->isEnabled(); }));
        sheet = controller->burnSettingWindow();
    }
    void TearDown() override
    {
        if (!controller)
            return;
        if (sheet && sheet->isVisible())
            sheet->reject();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
        ApplicationImage::setResourcesFolder(QString());
    }

    void openSheet()
    {
        QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return sheet->isVisible(); }));
        serverCaughtUp();
    }

    void shot(const QString &name)
    {
        // The screen as the server composes it: what a person sees, covered parts and all.
        QDir().mkpath(QStringLiteral(DW_BINARY_DIR "/shots/stacking"));
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QStringLiteral(DW_BINARY_DIR "/shots/stacking/") + name
                                       + QStringLiteral(".png"));
    }

    ScopedPanels panels;
    std::shared_ptr<MainWindowController> controller;
    BurnSettingWindow *sheet = nullptr;
};

TEST_F(SheetStackingUnderX11, TheBurnSheetOpenedAfterThePreviewClosedLiesAboveTheWindow)
{
    QMainWindow *window = controller->window();
    QTest::mouseClick(controller->previewButton(), Qt::LeftButton);
    PreviewWindowController *preview = controller->previewController();
    ASSERT_TRUE(preview->isVisible());
    // The preview hides the main window a moment after it opened.
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }));
    serverCaughtUp();
    preview->reject();
    ASSERT_TRUE(runUntil([&] { return window->isVisible(); }));
    serverCaughtUp();

    openSheet();
    // A DVD folder: the sheet shows the folder's button.
    sheet->burnType()->button(1)->click();
    serverCaughtUp();
    // The server's order settles once the program has seen the sheet mapped.
    runUntil([&] { return stackPlace(sheet) > stackPlace(window); }, 3000);
    shot(QStringLiteral("burn-sheet-after-preview"));
    EXPECT_GT(stackPlace(sheet), stackPlace(window));
    EXPECT_TRUE(pressFinds(sheet->startButton()));
    EXPECT_TRUE(pressFinds(sheet->chooseFolderButton()));
}

TEST_F(SheetStackingUnderX11, ASheetAndItsAlertStayAboveTheWindowWhateverRaisesIt)
{
    QMainWindow *window = controller->window();
    openSheet();
    // Through the program's presenter, as every alert of the program is shown.
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    const int id = alerts.beginSheet(
        Alert::ok(Alert::Style::Warning, QStringLiteral("Discwright"), "An alert on the sheet"),
        sheet);
    auto *box = qobject_cast<QMessageBox *>(alerts.window(id));
    ASSERT_TRUE(box);
    QMessageBox &alert = *box;
    ASSERT_TRUE(runUntil([&] { return alert.isVisible(); }));
    serverCaughtUp();

    // The program's own raise, then another client's (the real pointer's tool).
    const auto raisers
        = {std::pair<const char *, std::function<void()>>{"the window's raise()",
                                                          [&] {
                                                              window->raise();
                                                              flushX();
                                                          }},
           std::pair<const char *, std::function<void()>>{
               "xdotool windowraise", [&] {
                   runXdotool({QStringLiteral("windowraise"), QString::number(window->winId())});
               }}};
    for (const auto &[name, raise] : raisers) {
        SCOPED_TRACE(name);
        raise();
        // The raise has taken effect before the order is read: read earlier, the order from
        // before it would pass.
        serverCaughtUp();
        runUntil(
            [&] {
                return stackPlace(sheet) > stackPlace(window)
                       && stackPlace(&alert) > stackPlace(sheet);
            },
            3000);
        EXPECT_GT(stackPlace(sheet), stackPlace(window));
        EXPECT_GT(stackPlace(&alert), stackPlace(sheet));
        EXPECT_TRUE(pressFinds(alert.buttons().value(0)));
    }
    shot(QStringLiteral("sheet-and-alert-after-raise"));
    alerts.answer(id, Alert::noButton);
}

} // namespace
