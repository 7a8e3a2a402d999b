// The warning video sheet through its window: a disc without a warning video, the import on its
// worker (a 1.0 s video taken, 0.9 s and a sound-only file refused with the reason, the clip shown
// kept), the trim setters and the bar's handles (the player goes to the stored time), a dragged
// position that the player's refresh leaves alone, the preview mode, and Done (or Escape), which
// stores the switch and the clip and marks the project only after a real change.

#include "app/AppExtention/Convert/MoviePlayer.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/Controller/EditControllers/WarningViewWindowController.h"
#include "app/View/MenuEditView/WarningProgressView.h"
#include "support/PageDialogSheet.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace page_dialog_testing;
using namespace shell_testing;
using Discwright::TrimBarCore::DragType;

namespace {

constexpr qint64 s = 1000000;

class WarningViewWindow : public PageDialogTest
{
protected:
    WarningViewWindowController &sheet() { return *editor().warningVideoController(); }
    void open()
    {
        QAction *command = controller->menuAction(QStringLiteral("showWarningVideoWindow:"));
        // The command comes back once an earlier sheet has gone.
        ASSERT_TRUE(runUntil([&] { return command->isEnabled(); }));
        command->trigger();
        ASSERT_TRUE(sheet().isOpen());
    }
    // Imports path through the open panel and waits for the worker; a refusal's box is closed
    // after its text is read. Answers whether the file was taken.
    bool import(const QString &path)
    {
        panels.panel->files << QStringList{path};
        QTest::mouseClick(sheet().button("importButton"), Qt::LeftButton);
        EXPECT_TRUE(!panels.panel->kinds.isEmpty()
                    && panels.panel->kinds.last() == OpenPanel::Kind::Clips);
        EXPECT_TRUE(runUntil([&] { return !sheet().isImporting(); }));
        if (auto *box = sheet().window()->findChild<QMessageBox *>("warningRefusal")) {
            box->done(QMessageBox::Ok);
            return false;
        }
        return true;
    }
    QString video(double seconds)
    {
        const QString length = QString::number(seconds);
        return make(QStringLiteral("warning%1.mp4").arg(length),
                    {"-f",
                     "lavfi",
                     "-i",
                     "testsrc=size=160x120:rate=25:duration=" + length,
                     "-c:v",
                     "libx264",
                     "-g",
                     "25",
                     "-preset",
                     "ultrafast"});
    }
};

TEST_F(WarningViewWindow, ADiscWithoutAWarningOpensEmpty)
{
    open();
    EXPECT_FALSE(sheet().useBox()->isChecked());
    EXPECT_EQ(sheet().warningData(), nullptr);
    EXPECT_EQ(sheet().progressView()->duration(), 0);
    EXPECT_EQ(sheet().progressView()->currentTime(), 0);
    EXPECT_EQ(sheet().timeLabel()->text(), QStringLiteral("00:00:00/00:00:00"));
    EXPECT_FALSE(sheet().button("playPauseButton")->isEnabled());
    shot(*sheet().window(), "warning-empty");
    // Escape is Done: nothing changed, nothing marked.
    QTest::keyClick(sheet().window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet().isOpen());
    EXPECT_FALSE(controller->isDocumentEdited());
}

TEST_F(WarningViewWindow, ImportTakesAVideoOfASecondAndKeepsItOverARefusedFile)
{
    ASSERT_TRUE(importClip(6));
    controller->setDocumentEdited(false);
    open();
    ASSERT_TRUE(import(video(1.0)));
    const MediaDataRef taken = sheet().warningData();
    ASSERT_TRUE(taken);
    // The switch is the person's; the player waits at 0 outside preview mode.
    EXPECT_FALSE(sheet().useBox()->isChecked());
    EXPECT_EQ(sheet().player()->currentTime(), 0);
    EXPECT_FALSE(sheet().player()->isPreview());
    struct Row
    {
        const char *name;
        QString path;
        const char *reason;
    };
    const Row rows[] = {{"0.9 s of video", video(0.9), "The file is too short."},
                        {"a sound-only file", tone(2), "The file has no picture."}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(import(row.path));
        EXPECT_EQ(sheet().lastRefusal(), QString::fromUtf8(row.reason));
        EXPECT_EQ(sheet().warningData(), taken) << "the clip shown stays";
    }
    sheet().useBox()->click();
    ASSERT_TRUE(runUntil([&] { return sheet().progressView()->duration() > 0; }));
    shot(*sheet().window(), "warning-clip");
    QTest::mouseClick(sheet().button("doneButton"), Qt::LeftButton);
    EXPECT_TRUE(controller->tempDvdData()->dvdHasWarningMedia());
    EXPECT_EQ(controller->tempDvdData()->dvdWarningMedia(), ObjectRef(taken));
    EXPECT_TRUE(controller->isDocumentEdited());
    EXPECT_EQ(sheet().player()->vcMovie(), nullptr);

    // Opened again and closed without a change: nothing marked.
    controller->setDocumentEdited(false);
    open();
    EXPECT_TRUE(sheet().useBox()->isChecked());
    EXPECT_EQ(sheet().warningData(), taken);
    QTest::keyClick(sheet().window(), Qt::Key_Escape);
    EXPECT_FALSE(controller->isDocumentEdited());
}

// Done waits while a file is read; a sheet closed anyway (Escape) keeps what Done stored before and
// drops the clip that comes back late, and the player holds no clip after the sheet.
TEST_F(WarningViewWindow, AClipReadAfterTheSheetClosedIsDropped)
{
    ASSERT_TRUE(importClip(6));
    open();
    ASSERT_TRUE(import(video(2)));
    const MediaDataRef stored = sheet().warningData();
    ASSERT_TRUE(stored);
    sheet().useBox()->click();
    QTest::mouseClick(sheet().button("doneButton"), Qt::LeftButton);
    ASSERT_EQ(controller->tempDvdData()->dvdWarningMedia(), ObjectRef(stored));

    open();
    panels.panel->files << QStringList{video(3)};
    QTest::mouseClick(sheet().button("importButton"), Qt::LeftButton);
    ASSERT_TRUE(sheet().isImporting());
    EXPECT_FALSE(sheet().button("importButton")->isEnabled());
    EXPECT_FALSE(sheet().button("doneButton")->isEnabled());
    shot(*sheet().window(), "warning-importing");
    QTest::mouseClick(sheet().button("doneButton"), Qt::LeftButton);
    QTest::keyClick(sheet().window(), Qt::Key_Return);
    EXPECT_TRUE(sheet().isOpen()) << "Done closed the sheet while the file was read";
    QTest::keyClick(sheet().window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet().isOpen());
    ASSERT_TRUE(runUntil([&] { return !sheet().isImporting(); }));
    EXPECT_EQ(sheet().warningData(), stored);
    EXPECT_EQ(controller->tempDvdData()->dvdWarningMedia(), ObjectRef(stored));
    EXPECT_EQ(sheet().player()->vcMovie(), nullptr);

    // The next opening shows the stored clip, and a file read while it stays open is taken.
    open();
    EXPECT_EQ(sheet().warningData(), stored);
    EXPECT_TRUE(sheet().button("doneButton")->isEnabled());
    ASSERT_TRUE(import(video(3)));
    const MediaDataRef taken = sheet().warningData();
    EXPECT_NE(taken, stored);
    EXPECT_TRUE(sheet().button("doneButton")->isEnabled());
    QTest::mouseClick(sheet().button("doneButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet().isOpen());
    EXPECT_EQ(controller->tempDvdData()->dvdWarningMedia(), ObjectRef(taken));
}

TEST_F(WarningViewWindow, TheTrimSettersAndTheBarsHandles)
{
    ASSERT_TRUE(importClip(6));
    open();
    ASSERT_TRUE(import(video(25)));
    sheet().useBox()->click();
    struct Row
    {
        const char *name;
        qint64 start, stop;
        int setter; // 0 start, 1 stop, 2 duration
        qint64 asked, expectStart, expectStop;
    };
    const Row rows[] = {
        {"start near the stop", 0, 20 * s, 0, 19500000, 19 * s, 20 * s},
        {"stop near the start", 3 * s, 20 * s, 1, 3500000, 3 * s, 4 * s},
        {"a short length", 3 * s, 20 * s, 2, 200000, 3 * s, 4 * s},
        {"a length past the file", 3 * s, 20 * s, 2, 40 * s, 3 * s, 25 * s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sheet().setTrimStop(25 * s);
        sheet().setTrimStart(row.start);
        sheet().setTrimStop(row.stop);
        if (row.setter == 0)
            sheet().setTrimStart(row.asked);
        else if (row.setter == 1)
            sheet().setTrimStop(row.asked);
        else
            sheet().setTrimDuration(row.asked);
        EXPECT_EQ(sheet().trimStart(), row.expectStart);
        EXPECT_EQ(sheet().trimStop(), row.expectStop);
    }
    // Typed into the length field: a second at least.
    sheet().field("trimDuration")->setText("0.2");
    emit sheet().field("trimDuration")->editingFinished();
    EXPECT_EQ(sheet().trimStop(), sheet().trimStart() + s);

    // The start handle dragged past the stop: stored a second before it, and the player goes
    // where it was stored.
    sheet().setTrimStart(0);
    sheet().setTrimStop(10 * s);
    WarningProgressView *bar = sheet().progressView();
    bar->resize(600, 34);
    const QPoint handle = bar->handleCentre(DragType::LeftTrim);
    ASSERT_EQ(bar->dragTypeAt(handle), DragType::LeftTrim);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(bar, handle + QPoint(400, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, handle + QPoint(400, 0));
    EXPECT_EQ(sheet().trimStart(), 9 * s);
    EXPECT_EQ(sheet().player()->currentTime(), 9 * s);

    // A press 5 points left of the bar seeks to 0; while the position is held, the player's
    // refresh leaves the mark alone.
    const QPoint left = bar->barPoint(0) - QPoint(5, 0);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, left);
    EXPECT_TRUE(bar->isInSeek());
    EXPECT_EQ(bar->currentTime(), 0);
    QTest::mouseMove(bar, bar->barPoint(12 * s));
    const qint64 held = bar->currentTime();
    EXPECT_NEAR(double(held), 12.0 * s, 0.1 * s);
    sheet().player()->seek(2 * s);
    sheet().imageDidFlushInPlayer(sheet().player());
    EXPECT_EQ(bar->currentTime(), held);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->barPoint(12 * s));
    EXPECT_FALSE(bar->isInSeek());
    shot(*sheet().window(), "warning-trimmed");

    // Preview mode plays the kept part.
    QTest::mouseClick(sheet().button("previewButton"), Qt::LeftButton);
    EXPECT_TRUE(sheet().player()->isPreview());
    EXPECT_TRUE(sheet().player()->isPlay());
    QTest::mouseClick(sheet().button("playPauseButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet().player()->isPlay());
}

} // namespace
