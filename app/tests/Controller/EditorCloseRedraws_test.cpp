// Closing the video editor on one clip of a project of several titles: the title list lays out
// that title's row alone and the canvas repaints where that title's element lies. (Every row laid
// out and the whole page drawn again held the window a quarter of a second in a project of a
// thousand titles, at the next thing the person did.)

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The regions the canvas is asked to paint.
struct PaintLog : QObject
{
    QRegion asked;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            asked += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

class EditorCloseRedraws : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->resize(1100, 760);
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

TEST_F(EditorCloseRedraws, ClosingTheEditorOnOneClipLaysOutItsRowAloneAndRepaintsItsElementAlone)
{
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    ASSERT_FALSE(made.isEmpty()) << fixtures::MediaFixtures::shared().lastError().toStdString();
    QStringList paths;
    for (const char *name : {"Bay.mp4", "Cliff.mp4", "Dune.mp4", "Fjord.mp4", "Glen.mp4"}) {
        const QString path = QDir(clips.path()).filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(made, path));
        paths << path;
    }
    ASSERT_TRUE(controller->sourceController()->importFiles(paths));
    ASSERT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    EditingProject &project = *controller->project();
    ASSERT_EQ(project.titles().size(), 5);
    const DVDTitleDataRef edited = project.titles().at(2);
    const auto page = controller->dvd()->menus().value(0);
    ASSERT_TRUE(page);
    int leading = 0;
    for (const DVDMenuItemRef &item : page->items())
        leading += item && item->jump() == edited ? 1 : 0;
    ASSERT_EQ(leading, 1) << "the title has its element on the page shown";
    SourceTableView *table = controller->sourceController()->tableView();
    ASSERT_EQ(table->titleRows().size(), 5);
    CanvasBgView *canvas = controller->canvasBgView();
    ASSERT_TRUE(canvas && canvas->isVisible());
    // Everything the import asked for is laid out and painted.
    ASSERT_TRUE(runUntilWindowSettled(*controller));

    COMVideoEditorWindowController *editor = controller->com_videoEditController();
    ASSERT_TRUE(editor);
    QTimer::singleShot(
        0, controller.get(), [&] { controller->editMedia(edited->mediaArray().at(0)); });
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    // What the opening asked of the window behind the sheet is done before the count starts.
    ASSERT_TRUE(runUntilWindowSettled(*controller));
    const qsizetype placed = table->titlesPlaced();
    PaintLog log;
    canvas->installEventFilter(&log);
    editor->doneVideoEdit();
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    // Everything the close asked for (the row, the redraws, the title's still) has been done.
    ASSERT_TRUE(runUntilWindowSettled(*controller));
    canvas->removeEventFilter(&log);

    EXPECT_EQ(table->titlesPlaced() - placed, 1) << "the edited title's row alone";
    DVDTitleView *row = table->titleView(edited.get());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->data(), edited);
    if (log.paints > 0) {
        EXPECT_FALSE(QRegion(canvas->rect()).subtracted(log.asked).isEmpty())
            << "not the whole page";
        EXPECT_LT(canvas->itemsDrawnLastPaint(), int(page->items().size()));
    }
    QDir().mkpath(QStringLiteral("/tmp/shots/editor-close"));
    controller->window()->grab().save(QStringLiteral("/tmp/shots/editor-close/after-close.png"));
}

} // namespace
