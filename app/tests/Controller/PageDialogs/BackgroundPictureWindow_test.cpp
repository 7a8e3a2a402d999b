// The background sheet through its window: the library grid (a press chooses, nothing is written
// or marked before Apply), the own picture (an unreadable file refused when chosen), the slideshow
// imported behind its progress sheet (files that are no pictures skipped, drops refused while the
// sheet is up), its length and duration fields, reordering and removal by drag and drop events
// sent to the list, the preview that plays once, and Apply, Apply to all (each page its own list)
// and Cancel.

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/View/MenuEditView/BackPicLineView.h"
#include "app/View/MenuEditView/BackPicTableView.h"
#include "app/View/MenuEditView/MultiBackPicturePreviewView.h"
#include "app/View/MenuEditView/MultiListImageItemView.h"
#include "app/View/MenuEditView/SingleBackgroundView.h"
#include "support/PageDialogSheet.h"
#include "testsupport/FifoTrap.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

using namespace page_dialog_testing;
using namespace shell_testing;

namespace {

class BackgroundPictureWindow : public PageDialogTest
{
protected:
    BackgroundPictureWindowController &sheet() { return *editor().pictureEditController(); }
    void open()
    {
        QAction *command
            = controller->menuAction(QStringLiteral("openBackgroundPictrueButtonMAction:"));
        ASSERT_TRUE(runUntil([&] { return command->isEnabled(); }));
        command->trigger();
        ASSERT_TRUE(sheet().isOpen());
    }
    QString picture(const QString &colour, const QString &size = QStringLiteral("320x240"))
    {
        return make(QStringLiteral("%1-%2.png").arg(colour, size),
                    {"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size, "-frames:v", "1"});
    }
    QString notAPicture()
    {
        const QString path = QDir(media.path()).filePath("notes.png");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("not a picture");
        return path;
    }
    // Imports paths at the list's end and waits for the import sheet to go.
    void importPictures(const QStringList &paths)
    {
        panels.panel->files << paths;
        QTest::mouseClick(sheet().button("addPictureButton"), Qt::LeftButton);
        EXPECT_TRUE(!panels.panel->kinds.isEmpty()
                    && panels.panel->kinds.last() == OpenPanel::Kind::Pictures);
        ASSERT_TRUE(runUntil([&] { return !sheet().isImporting(); }));
    }
    QStringList order()
    {
        QStringList names;
        for (const auto &item : sheet().multiSourceArray())
            names << QFileInfo(item->path()).completeBaseName().section('-', 0, 0);
        return names;
    }
    // A drag of the list's own kind dropped at y of the list, sent as the window would.
    void dropOwn(const QList<int> &indexes, int y)
    {
        BackPicTableView *list = sheet().listTableView();
        QMimeData mime;
        mime.setData(BackPicTableView::indexMimeType(), BackPicTableView::archiveIndexes(indexes));
        const QPointF at(40, y);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &drop);
    }
};

TEST_F(BackgroundPictureWindow, ALibraryPictureIsWrittenOnlyByApply)
{
    ASSERT_TRUE(importClip(6));
    controller->setDocumentEdited(false);
    const auto before = page()->backgroundResource();
    open();
    EXPECT_EQ(sheet().pictureMode(), 0);
    ASSERT_GE(sheet().backgroundCells().size(), 2);
    EXPECT_FALSE(sheet().useLocalPicBox()->isChecked());
    // The window keeps the sheet for its lifetime: the cells keep pictures at the size they
    // show them, not whole page backgrounds.
    for (const SingleBackgroundView *cell : sheet().backgroundCells()) {
        const QSizeF room = cell->imageRect().size() * 2;
        EXPECT_FALSE(cell->image().isNull());
        EXPECT_LE(cell->image().width(), room.width());
        EXPECT_LE(cell->image().height(), room.height());
    }
    shot(*sheet().window(), "background-library");
    SingleBackgroundView *other = sheet().backgroundCells().last();
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(sheet().selectedSource(), other->backSource());
    QTest::mouseClick(sheet().button("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(page()->backgroundResource(), before) << "Cancel writes nothing";
    EXPECT_FALSE(controller->isDocumentEdited());

    open();
    QTest::mouseClick(other, Qt::LeftButton);
    QTest::mouseClick(sheet().button("applyButton"), Qt::LeftButton);
    EXPECT_EQ(page()->backgroundResource()->fullPath(), other->backSource()->fullPath());
    EXPECT_TRUE(controller->isDocumentEdited());
}

// A scroll view shows its bar only with something below its view; with the bar, nothing lies
// under it.
void expectScrollBar(QScrollArea *area, bool scrolls)
{
    ASSERT_TRUE(area);
    EXPECT_EQ(area->verticalScrollBar()->isVisible(), scrolls);
    EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, scrolls)
        << "content " << area->widget()->height() << " in a view of " << area->viewport()->height();
    EXPECT_LE(area->widget()->width(), area->viewport()->width());
}

TEST_F(BackgroundPictureWindow, TheGridAndTheListShowAScrollBarOnlyWithSomethingToScroll)
{
    ASSERT_TRUE(importClip(6));
    open();
    auto *grid = sheet().window()->findChild<QScrollArea *>(QStringLiteral("backgroundScrollView"));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(runUntilLayoutSettled(*sheet().window()));
    // The shipped library fits the sheet as it opens.
    SCOPED_TRACE("the library at the sheet's size");
    expectScrollBar(grid, false);
    shot(*sheet().window(), "background-library-scroll-bar");

    {
        // A shorter sheet: the rows pass the view, and the columns make room for the bar.
        SCOPED_TRACE("the library in a shorter sheet");
        sheet().window()->resize(sheet().window()->width(), 380);
        ASSERT_TRUE(runUntil([&] { return grid->verticalScrollBar()->isVisible(); }));
        ASSERT_TRUE(runUntilLayoutSettled(*sheet().window()));
        expectScrollBar(grid, true);
        for (const SingleBackgroundView *cell : sheet().backgroundCells())
            EXPECT_LE(cell->geometry().right(), grid->viewport()->width() - 1);
        shot(*sheet().window(), "background-library-shorter-sheet");
    }

    SCOPED_TRACE("a slideshow of two pictures");
    sheet().pictureModeChanged(1);
    importPictures({picture("red"), picture("green")});
    ASSERT_EQ(sheet().multiSourceArray().size(), 2);
    ASSERT_TRUE(runUntilLayoutSettled(*sheet().window()));
    expectScrollBar(sheet().window()->findChild<QScrollArea *>(QStringLiteral("listScrollView")),
                    false);
    shot(*sheet().window(), "background-slideshow-scroll-bar");
}

TEST_F(BackgroundPictureWindow, AnOwnPictureThatCannotBeReadIsRefusedWhenChosen)
{
    open();
    panels.panel->files << QStringList{notAPicture()};
    QTest::mouseClick(sheet().button("chooseBackgroundPictureButton"), Qt::LeftButton);
    auto *box = sheet().window()->findChild<QMessageBox *>("pictureRefusal");
    ASSERT_TRUE(box);
    box->done(QMessageBox::Ok);
    EXPECT_EQ(sheet().lastRefusal(), QStringLiteral("The file is not a picture that can be read."));
    EXPECT_TRUE(sheet().loclPicPath().isEmpty());
    // The switch stays off without a file.
    sheet().useLocalPicBox()->click();
    EXPECT_FALSE(sheet().useLocalPic());

    const QString green = picture("green");
    panels.panel->files << QStringList{green};
    QTest::mouseClick(sheet().button("chooseBackgroundPictureButton"), Qt::LeftButton);
    EXPECT_EQ(sheet().loclPicPath(), green);
    sheet().useLocalPicBox()->click();
    EXPECT_TRUE(sheet().useLocalPic());
    QTest::mouseClick(sheet().button("applyButton"), Qt::LeftButton);
    ASSERT_TRUE(page()->backgroundResource());
    EXPECT_EQ(page()->backgroundResource()->fullPath(), green);
    EXPECT_FALSE(page()->backgroundImage().isNull());
    // Opened again: the own picture with its path.
    open();
    EXPECT_TRUE(sheet().useLocalPicBox()->isChecked());
    EXPECT_EQ(sheet().loclPicPath(), green);
}

// A FIFO has no writer: a reader that opens it waits for ever. As the own picture it is refused at
// once; in a slideshow it is skipped, and the import, the next one and the sheet's close go on.
TEST_F(BackgroundPictureWindow, AFifoIsRefusedAsTheOwnPictureAndSkippedInASlideshow)
{
    fixtures::FifoTrap fifo(QDir(media.path()).filePath("fifo.png"));
    ASSERT_TRUE(fifo.isValid());
    open();
    panels.panel->files << QStringList{fifo.path()};
    QTest::mouseClick(sheet().button("chooseBackgroundPictureButton"), Qt::LeftButton);
    auto *box = sheet().window()->findChild<QMessageBox *>("pictureRefusal");
    ASSERT_TRUE(box);
    box->done(QMessageBox::Ok);
    EXPECT_EQ(sheet().lastRefusal(), QStringLiteral("The file is not a picture that can be read."));
    EXPECT_TRUE(sheet().loclPicPath().isEmpty());

    sheet().pictureModeChanged(1);
    const QString green = picture("green");
    importPictures({fifo.path(), green});
    importPictures({green, fifo.path()});
    EXPECT_EQ(order(), QStringList({"green", "green"}));
    QTest::mouseClick(sheet().button("cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(fifo.sprung()) << "a reader waited on the FIFO";
}

TEST_F(BackgroundPictureWindow, ASlideshowImportedReorderedRemovedAndApplied)
{
    ASSERT_TRUE(controller->project()->addBlankPage());
    open();
    sheet().pictureModeChanged(1);
    // Files that are no pictures are skipped; the rest keep the panel's order.
    importPictures({picture("red"), notAPicture(), picture("green"), picture("blue")});
    EXPECT_EQ(order(), QStringList({"red", "green", "blue"}));
    EXPECT_EQ(sheet().selectedImageItem(), sheet().multiSourceArray().first());
    // 3 pictures of 4 s with 1 s transitions.
    EXPECT_DOUBLE_EQ(sheet().totalPreviewTime(), 14.0);
    EXPECT_EQ(sheet().timeLabel()->text(), QStringLiteral("00:00:00/00:00:14"));
    struct Row
    {
        const char *field;
        const char *typed;
        const char *shown;
    };
    for (const Row &row : {Row{"imageDuration", "0.5", "1"},
                           Row{"imageDuration", "12", "8"},
                           Row{"renderDuration", "-1", "0"},
                           Row{"renderDuration", "6", "4"}}) {
        SCOPED_TRACE(row.typed);
        sheet().field(row.field)->setText(QString::fromUtf8(row.typed));
        emit sheet().field(row.field)->editingFinished();
        EXPECT_EQ(sheet().field(row.field)->text(), QString::fromUtf8(row.shown));
    }
    sheet().imageDurationFieldAction("4");
    sheet().renderDurationFieldAction("1");

    // Dropped files land at the drop's gap: a fourth picture between the first two.
    {
        BackPicTableView *list = sheet().listTableView();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(picture("yellow"))});
        QDragEnterEvent enter(
            QPoint(40, 79), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QDragMoveEvent move(QPoint(40, 79), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        EXPECT_EQ(list->insertIndex(), 1);
        EXPECT_TRUE(list->lineView()->isVisible());
        QDropEvent drop(QPointF(40, 79), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &drop);
        // While the import sheet is up, another drop is refused.
        EXPECT_TRUE(sheet().importPhotoWindow()->isVisible() || !sheet().isImporting());
        if (sheet().isImporting()) {
            QDragMoveEvent again(
                QPoint(40, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list, &again);
            EXPECT_FALSE(again.isAccepted());
            EXPECT_EQ(list->insertIndex(), -1);
        }
        ASSERT_TRUE(runUntil([&] { return !sheet().isImporting(); }));
    }
    EXPECT_EQ(order(), QStringList({"red", "yellow", "green", "blue"}));
    shot(*sheet().window(), "background-slideshow");

    // A, B, C, D with A dropped at y 250: B, C, A, D.
    dropOwn({0}, 250);
    EXPECT_EQ(order(), QStringList({"yellow", "green", "red", "blue"}));
    // The last dragged past the end stays where it is.
    dropOwn({3}, 290);
    EXPECT_EQ(order(), QStringList({"yellow", "green", "red", "blue"}));
    // A drag let go outside the list's scroll view removes the picture; the selection moves on.
    sheet().b_selectBackImageItem(sheet().multiSourceArray().at(3));
    sheet().listTableView()->doOwnDragEndedAt(QPointF(-500, 10), {3});
    EXPECT_EQ(order(), QStringList({"yellow", "green", "red"}));
    EXPECT_EQ(sheet().selectedImageItem(), sheet().multiSourceArray().at(2));

    // The preview plays once and stops at the end.
    sheet().imageDurationFieldAction("1");
    sheet().renderDurationFieldAction("0");
    QTest::mouseClick(sheet().button("playButton"), Qt::LeftButton);
    EXPECT_TRUE(sheet().isPlay());
    ASSERT_TRUE(runUntil([&] { return !sheet().isPlay(); }, 10000));
    EXPECT_EQ(sheet().playTime(), 0.0);

    sheet().imageDurationFieldAction("4");
    sheet().renderDurationFieldAction("1");
    QTest::mouseClick(sheet().button("applyToAllButton"), Qt::LeftButton);
    const auto pages = controller->dvd()->menus();
    // The page the menu video is made of shows another picture at 6 s than at 1 s.
    const QImage at1 = pages.first()->imageAtTime(1000000);
    const QImage at6 = pages.first()->imageAtTime(6000000);
    ASSERT_FALSE(at1.isNull());
    EXPECT_NE(at1, at6);
    EXPECT_DOUBLE_EQ(pages.first()->duration(), 14.0) << "the slideshow sets the page's length";
    ASSERT_GE(pages.size(), 2);
    for (const auto &each : pages) {
        EXPECT_TRUE(each->use_menu_drawer());
        const auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(each->menu_drawer());
        ASSERT_TRUE(drawer);
        EXPECT_EQ(drawer->imageItemArray().size(), 3);
    }
    // Each page its own list: a removal on one leaves the other.
    controller->menuEditController()->updateMenuPage(pages.first());
    open();
    EXPECT_EQ(sheet().pictureMode(), 1);
    sheet().listTableView()->deleteItemsWithIndexSet({0});
    QTest::mouseClick(sheet().button("applyButton"), Qt::LeftButton);
    EXPECT_EQ(std::dynamic_pointer_cast<BackgroundRenderData>(pages.first()->menu_drawer())
                  ->imageItemArray()
                  .size(),
              2);
    EXPECT_EQ(std::dynamic_pointer_cast<BackgroundRenderData>(pages.last()->menu_drawer())
                  ->imageItemArray()
                  .size(),
              3);
}

TEST_F(BackgroundPictureWindow, ClosingWhilePlayingStopsThePreview)
{
    open();
    sheet().pictureModeChanged(1);
    importPictures({picture("red"), picture("blue")});
    sheet().play();
    ASSERT_TRUE(runUntil([&] { return sheet().playTime() > 0.1; }));
    QTest::keyClick(sheet().window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet().isOpen());
    EXPECT_FALSE(sheet().isPlay());
    EXPECT_EQ(sheet().playTime(), 0.0);
    EXPECT_TRUE(sheet().multiSourceArray().isEmpty());
}

TEST(BackgroundPicturePreviews, AWidePictureIsCutFromItsCentre)
{
    shell_testing::application();
    QTemporaryDir folder;
    const QString path = folder.filePath("wide.png");
    QImage wide(4000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::black);
    // A white band in the middle third: the previews show only the centre.
    for (int x = 1500; x < 2500; ++x)
        for (int y = 0; y < 1000; ++y)
            wide.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_TRUE(wide.save(path));
    const QImage narrow
        = BackgroundPictureWindowController::imageWithPath(path, QSizeF(640.5, 480));
    ASSERT_FALSE(narrow.isNull());
    // 1334.375 source pixels across: the band covers the middle 1000 of them.
    const double band = 1000.0 / 1334.375 * narrow.width();
    EXPECT_EQ(QColor(narrow.pixel(narrow.width() / 2, 240)), QColor(Qt::white));
    EXPECT_EQ(QColor(narrow.pixel(int(narrow.width() / 2 - band / 2) - 3, 240)), QColor(Qt::black));
    const QImage broad = BackgroundPictureWindowController::imageWithPath(path, QSizeF(854, 480));
    EXPECT_EQ(broad.size(), QSize(854, 480));
    EXPECT_TRUE(BackgroundPictureWindowController::imageWithPath(folder.filePath("none.png"),
                                                                 QSizeF(854, 480))
                    .isNull());
}

} // namespace
