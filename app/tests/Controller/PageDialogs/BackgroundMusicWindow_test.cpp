// The background music sheet through its window: a page without music, the files it refuses (and
// says why) or takes, the trim by its fields, its setters and its bar's handles, the volume field,
// Apply, Apply to all with one shared music object, Cancel (and Escape), which drops only a newly
// chosen file and the switch, and the edited mark only for real changes.

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/MoviePlayer.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/Controller/EditControllers/BackgroundMusicWindowController.h"
#include "app/View/MenuEditView/BgMusicProgressView.h"
#include "support/PageDialogSheet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace page_dialog_testing;
using namespace shell_testing;
using Discwright::TrimBarCore::DragType;

namespace {

// Trims, fades and player times are counted in millionths of a second, and this is one second of
// them.
constexpr qint64 s = 1000000;

// Each test opens the sheet through its menu command and works it as a person would, through
// fields, buttons and the fake open panel.
class BackgroundMusicWindow : public PageDialogTest
{
protected:
    BackgroundMusicWindowController &sheet() { return *editor().musicEditController(); }
    void open()
    {
        QAction *command = controller->menuAction(QStringLiteral("openBackgroundMusicMAction:"));
        // The command comes back once an earlier sheet has gone.
        ASSERT_TRUE(runUntil([&] { return command->isEnabled(); }));
        command->trigger();
        ASSERT_TRUE(sheet().isOpen());
    }
    void type(const char *field, const QString &text)
    {
        QLineEdit *edit = sheet().field(QString::fromUtf8(field));
        // setText alone does not emit editingFinished, so the signal is sent by hand for the sheet
        // to take the text as if typed and left.
        edit->setText(text);
        emit edit->editingFinished();
    }
    // Chooses path through the open panel; a refusal's box is closed after its text is read.
    bool choose(const QString &path)
    {
        // The path is queued before the click so the fake panel hands it back when the sheet asks.
        // The check after the click proves the sheet asked for music.
        panels.panel->files << QStringList{path};
        QTest::mouseClick(sheet().button("chooseMusicButton"), Qt::LeftButton);
        EXPECT_TRUE(!panels.panel->kinds.isEmpty()
                    && panels.panel->kinds.last() == OpenPanel::Kind::Music);
        // A refusal shows as a box named musicRefusal, so finding one means the file was refused.
        // done closes the box so the test can go on.
        if (auto *box = sheet().window()->findChild<QMessageBox *>("musicRefusal")) {
            box->done(QMessageBox::Ok);
            return false;
        }
        return true;
    }
    MediaDataRef pageMusic() { return platform::objectCast<MediaData>(page()->music()); }
};

TEST_F(BackgroundMusicWindow, APageWithoutMusicOpensEmpty)
{
    ASSERT_TRUE(page());
    open();
    EXPECT_FALSE(sheet().useBox()->isChecked());
    EXPECT_TRUE(sheet().musicPath().isEmpty());
    // Before any file, the sheet shows full volume, 3 s fades, zeroed gray times and a bar of
    // length 100.
    EXPECT_EQ(sheet().currentMediaVolume(), 1.0f);
    EXPECT_EQ(sheet().fadeInButton()->currentText(), QStringLiteral("3 s"));
    EXPECT_EQ(sheet().fadeOutButton()->currentText(), QStringLiteral("3 s"));
    EXPECT_EQ(sheet().label("playTimeStr")->text(), QStringLiteral("00:00:00/00:00:00"));
    EXPECT_TRUE(sheet().label("playTimeStr")->styleSheet().contains("gray"));
    EXPECT_EQ(sheet().label("selectedLengthString")->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(sheet().progressView()->duration(), 100);
    // Nothing to play, and a press on the bar changes nothing.
    QTest::mouseClick(sheet().button("playMusicButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet().player()->isPlay());
    // A press at the bar's middle with no file chooses nothing and leaves the document unedited.
    QTest::mouseClick(sheet().progressView(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      sheet().progressView()->barPoint(50));
    EXPECT_EQ(sheet().bgMusicData(), nullptr);
    EXPECT_FALSE(controller->isDocumentEdited());
    shot(*sheet().window(), "music-empty");
}

TEST_F(BackgroundMusicWindow, RefusedFilesSayWhyAndKeepTheMusicShown)
{
    ASSERT_TRUE(importClip(6));
    open();
    // Half a second is the shortest music taken, so 0.5 s passes where the 0.4 s file below is too
    // short.
    ASSERT_TRUE(choose(tone(0.5))) << "half a second of sound is taken";
    const MediaDataRef taken = sheet().bgMusicData();
    ASSERT_TRUE(taken);
    // The mark is cleared so each refusal can be seen to leave it unset.
    controller->setDocumentEdited(false);
    struct Row
    {
        const char *name;
        QString path;
        const char *reason;
    };
    const QString unreadable = QDir(media.path()).filePath("notes.txt");
    {
        QFile file(unreadable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a sound");
    }
    const Row rows[] = {{"0.4 s of sound", tone(0.4), "The file is too short."},
                        {"a video without sound", silentVideo(2), "The file has no sound."},
                        {"a file that is no media", unreadable, "The file cannot be read."}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(choose(row.path));
        EXPECT_EQ(sheet().lastRefusal(), QString::fromUtf8(row.reason));
        // A refused file leaves the earlier one in place.
        EXPECT_EQ(sheet().bgMusicData(), taken);
        EXPECT_FALSE(controller->isDocumentEdited());
    }
}

TEST_F(BackgroundMusicWindow, ANewFileTakesThePopUpsFadesAndCancelDropsIt)
{
    open();
    sheet().fadeInButton()->setCurrentIndex(1);
    sheet().fadeOutButton()->setCurrentIndex(5);
    ASSERT_TRUE(choose(tone(15)));
    const VCMovieRef clip = sheet().bgMusicData()->movie();
    // Fade indexes 1 and 5 give 1 s and 5 s, and a new file is trimmed to its whole length.
    EXPECT_EQ(clip->fadeInTime(), 1 * s);
    EXPECT_EQ(clip->fadeOutTime(), 5 * s);
    EXPECT_EQ(clip->trimStart(), 0);
    EXPECT_EQ(clip->trimStop(), sheet().bgMusicData()->ffmovie()->duration());
    // The switch is the person's: choosing a file leaves it off.
    EXPECT_FALSE(sheet().useBox()->isChecked());
    sheet().useBox()->click();
    // The time label turns from gray to white once the switch is on.
    EXPECT_TRUE(sheet().label("playTimeStr")->styleSheet().contains("white"));
    shot(*sheet().window(), "music-chosen");
    // Escape is Cancel: the page keeps having no music.
    QTest::keyClick(sheet().window(), Qt::Key_Escape);
    EXPECT_FALSE(sheet().isOpen());
    EXPECT_EQ(page()->music(), nullptr);
}

TEST_F(BackgroundMusicWindow, ApplyGivesThePageItsTrimmedMusicAndItsLength)
{
    // A project with a title counts its edits.
    ASSERT_TRUE(importClip(6));
    ASSERT_TRUE(controller->tempDvdData()->useBackMusicLengthDuration());
    open();
    ASSERT_TRUE(choose(tone(15)));
    sheet().useBox()->click();
    // Fields take hh:mm:ss.mmm. From 2 s to 12.5 s is 10.5 s, shown as 00:00:10 in whole seconds.
    type("trimStart", "00:00:02.000");
    type("trimStop", "00:00:12.500");
    EXPECT_EQ(sheet().trimStart(), 2 * s);
    EXPECT_EQ(sheet().trimStop(), 12500000);
    EXPECT_EQ(sheet().label("selectedLengthString")->text(), QStringLiteral("00:00:10"));
    QTest::mouseClick(sheet().button("applyButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet().isOpen());
    ASSERT_EQ(pageMusic(), sheet().bgMusicData());
    // With the music-length switch on, Apply sets the page to the trimmed length, 12.5 − 2 = 10.5
    // s.
    EXPECT_DOUBLE_EQ(page()->duration(), 10.5);
    EXPECT_TRUE(controller->isDocumentEdited());

    // Opened again: the page's own music, its fades and the position at the trim start.
    controller->setDocumentEdited(false);
    open();
    EXPECT_TRUE(sheet().useBox()->isChecked());
    EXPECT_EQ(sheet().bgMusicData(), pageMusic());
    // Index 3 is the 3 s fade the music was made with. The test waits for the player position
    // because it reaches 2 s only after the sheet opens.
    EXPECT_EQ(sheet().fadeInButton()->currentIndex(), 3);
    ASSERT_TRUE(runUntil([&] { return sheet().progressView()->currentTime() == 2 * s; }));
    EXPECT_FALSE(controller->isDocumentEdited());
    shot(*sheet().window(), "music-page-music");

    // The page's own music changes at once, and Cancel keeps the change.
    sheet().fadeOutButton()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal is sent by hand for the sheet to act
    // on the choice.
    emit sheet().fadeOutButton()->activated(2);
    EXPECT_EQ(pageMusic()->movie()->fadeOutTime(), 2 * s);
    EXPECT_TRUE(controller->isDocumentEdited());
    controller->setDocumentEdited(false);
    type("volumeField", "3.5");
    // 3.5 is held to the top volume of 3, and −1 below is held to 0. Both go to the page's music
    // at once.
    EXPECT_EQ(sheet().currentMediaVolume(), 3.0f);
    EXPECT_DOUBLE_EQ(pageMusic()->ffmovie()->volume(), 3.0);
    EXPECT_TRUE(controller->isDocumentEdited());
    type("volumeField", "-1");
    EXPECT_DOUBLE_EQ(pageMusic()->ffmovie()->volume(), 0.0);
    type("volumeField", "1");
    // Cancel does not undo changes already made to the page's own music, so the 2 s fade-out
    // stays.
    QTest::mouseClick(sheet().button("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(pageMusic()->movie()->fadeOutTime(), 2 * s);

    // Switched off and applied: no music, and the page lasts 15 s.
    open();
    sheet().useBox()->click();
    QTest::mouseClick(sheet().button("applyButton"), Qt::LeftButton);
    EXPECT_EQ(page()->music(), nullptr);
    // With the music gone, the page falls back to 15 s.
    EXPECT_DOUBLE_EQ(page()->duration(), 15.0);
}

TEST_F(BackgroundMusicWindow, TheTrimKeepsASecondAndTheFile)
{
    open();
    ASSERT_TRUE(choose(tone(15)));
    const qint64 length = sheet().fileDuration();
    struct Row
    {
        const char *name;
        qint64 start, stop;
        bool setStart;
        qint64 asked, stored;
    };
    // Each row asks one value beside the other and expects the one-second gap or the file's ends:
    // 9.5 s before a 10 s stop becomes 9 s, and 40 s becomes the file length.
    const Row rows[] = {
        {"start near the stop", 0, 10 * s, true, 9500000, 9 * s},
        {"start before 0", 0, 10 * s, true, -2 * s, 0},
        {"stop near the start", 4 * s, length, false, 4200000, 5 * s},
        {"stop past the file", 4 * s, length, false, 40 * s, length},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The stop is reset to the file's end first so the row's start is not clamped by the stop
        // left by the row before.
        sheet().setTrimStop(length);
        sheet().setTrimStart(row.start);
        sheet().setTrimStop(row.stop);
        if (row.setStart)
            sheet().setTrimStart(row.asked);
        else
            sheet().setTrimStop(row.asked);
        EXPECT_EQ(row.setStart ? sheet().trimStart() : sheet().trimStop(), row.stored);
    }
}

TEST_F(BackgroundMusicWindow, TheBarsHandlesTrimThePagesMusic)
{
    ASSERT_TRUE(importClip(6));
    open();
    ASSERT_TRUE(choose(tone(15)));
    sheet().useBox()->click();
    QTest::mouseClick(sheet().button("applyButton"), Qt::LeftButton);
    ASSERT_TRUE(pageMusic());
    controller->setDocumentEdited(false);
    open();
    BgMusicProgressView *bar = sheet().progressView();
    // At 560 wide, the content spans 540 points between 10-point margins. A 100-point drag moves
    // the start by 100 / 540 of the file, about 2.8 s of the 15 s tone.
    bar->resize(560, 34);
    // The start handle dragged 100 points right by press, move and release.
    const QPoint handle = bar->handleCentre(DragType::LeftTrim);
    ASSERT_EQ(bar->dragTypeAt(handle), DragType::LeftTrim);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(bar, handle + QPoint(50, 0));
    QTest::mouseMove(bar, handle + QPoint(100, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, handle + QPoint(100, 0));
    const double width = bar->width() - 20.0;
    EXPECT_NEAR(double(pageMusic()->movie()->trimStart()),
                100.0 / width * double(sheet().fileDuration()),
                0.01 * s);
    EXPECT_TRUE(controller->isDocumentEdited());
    // The player went to the stored start.
    EXPECT_EQ(sheet().player()->currentTime(), pageMusic()->movie()->trimStart());
    // A press on the trimmed-off part is ignored.
    const qint64 before = sheet().player()->currentTime();
    // Half a second lies in the trimmed-off part before the new start, so the player stays put.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->barPoint(s / 2));
    EXPECT_EQ(sheet().player()->currentTime(), before);
    shot(*sheet().window(), "music-trimmed");
    QTest::mouseClick(sheet().button("cancelButton"), Qt::LeftButton);
    // Cancel leaves the handle's trim on the page's music.
    EXPECT_GT(pageMusic()->movie()->trimStart(), 0);
}

TEST_F(BackgroundMusicWindow, ApplyToAllSharesOneMusic)
{
    // A second page is added so Apply to all has more than one page to share the music.
    ASSERT_TRUE(controller->project()->addBlankPage());
    open();
    ASSERT_TRUE(choose(tone(15)));
    sheet().useBox()->click();
    QTest::mouseClick(sheet().button("applyToAllButton"), Qt::LeftButton);
    const auto pages = controller->dvd()->menus();
    ASSERT_GE(pages.size(), 2);
    // Every page holds the same music object, not a copy each.
    for (const auto &each : pages)
        EXPECT_EQ(each->music(), pages.first()->music());
    // A later trim shows on every page.
    open();
    // Because the object is shared, a stop set from one page's sheet shows on every page.
    sheet().setTrimStop(5 * s);
    for (const auto &each : pages)
        EXPECT_EQ(platform::objectCast<MediaData>(each->music())->movie()->trimStop(), 5 * s);
    QTest::mouseClick(sheet().button("cancelButton"), Qt::LeftButton);
    // After Cancel, every page is 5 s long, the trimmed length.
    for (const auto &each : pages)
        EXPECT_DOUBLE_EQ(each->duration(), 5.0);
}

} // namespace
