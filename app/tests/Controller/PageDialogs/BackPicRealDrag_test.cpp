// A real drag in the background sheet's picture list, by the pointer of an X server: the pointer
// presses on the first row, moves down the list and lets go on the gap after the second row, and
// the picture moves there. Offscreen has no drag loop, so this runs under Xvfb with xdotool (its
// own ctest entry); elsewhere it is skipped.

#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/View/MenuEditView/BackPicTableView.h"
#include "support/PageDialogSheet.h"

#include <QAction>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace page_dialog_testing;
using namespace shell_testing;

namespace {

using BackPicRealDrag = PageDialogTest;

TEST_F(BackPicRealDrag, ARowDraggedByThePointerMovesInTheList)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server: runs under Xvfb";
    BackgroundPictureWindowController &sheet = *editor().pictureEditController();
    QAction *command
        = controller->menuAction(QStringLiteral("openBackgroundPictrueButtonMAction:"));
    ASSERT_TRUE(runUntil([&] { return command->isEnabled(); }));
    command->trigger();
    ASSERT_TRUE(sheet.isOpen());
    sheet.pictureModeChanged(1);
    QStringList paths;
    for (const QString colour : {"red", "green", "blue"})
        paths << make(colour + ".png",
                      {"-f", "lavfi", "-i", "color=c=" + colour + ":s=320x240", "-frames:v", "1"});
    panels.panel->files << paths;
    QTest::mouseClick(sheet.button("addPictureButton"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !sheet.isImporting(); }));
    ASSERT_EQ(sheet.multiSourceArray().size(), 3);
    const auto order = [&] {
        QStringList names;
        for (const auto &item : sheet.multiSourceArray())
            names << QFileInfo(item->path()).completeBaseName();
        return names;
    };
    BackPicTableView *list = sheet.listTableView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    const QPoint from = list->mapToGlobal(QPoint(60, 40));
    const QPoint to = list->mapToGlobal(QPoint(60, 200));
    const auto xy = [](QPoint p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    QStringList script{"mousemove"};
    script << xy(from) << "mousedown"
           << "1"
           << "sleep"
           << "0.3"
           << "mousemove" << xy(from + QPoint(0, 12)) << "sleep"
           << "0.3"
           << "mousemove" << xy(to - QPoint(0, 20)) << "sleep"
           << "0.3"
           << "mousemove" << xy(to) << "sleep"
           << "0.3"
           << "mouseup"
           << "1";
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("xdotool"), script));
    // The first picture lands in the gap after the second.
    EXPECT_TRUE(runUntil(
        [&] {
            return order() == QStringList({"green", "red", "blue"});
        },
        15000))
        << order().join(',').toStdString();
    shot(*sheet.window(), "background-real-drag");
}

} // namespace
