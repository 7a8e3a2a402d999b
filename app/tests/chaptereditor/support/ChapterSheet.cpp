/*
 * Fixture helpers for the chapter sheet's window tests: a clip is made with ffmpeg, imported
 * through the main window's Add Video button and opened in the chapter editor, paused at 0. After
 * that, tests press the timeline, type into tile fields, save screenshots and burn the project to
 * a DVD folder. SetUp makes the controller and registers it globally, and TearDown closes the
 * editor before unregistering and releasing it. importClip has to come before openOn, and openOn
 * before the timeline and tile helpers.
 */
#include "support/ChapterSheet.h"

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/chaptereditor/View/ChapterPlayerProgressView.h"
#include "app/chaptereditor/View/ChapterSingleView.h"
#include "testsupport/FfmpegProgram.h"

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace shell_testing;

namespace chapter_testing {

QString makeClip(const QString &folder, int seconds, const QString &size)
{
    // The name carries both arguments, so clips of other lengths or sizes in one folder do not
    // collide. For example, 3 and "160x120" give "clip3s-160x120.mp4".
    const QString path
        = QDir(folder).filePath(QStringLiteral("clip%1s-%2.mp4").arg(seconds).arg(size));
    const QString length = QString::number(seconds);
    QString error;
    // Two lavfi inputs: a test picture and a 1000 Hz tone. With "-g 25" at rate 25 there is a key
    // frame each second, and "-shortest" ends the file with the shorter stream.
    const bool made
        = fixtures::runFfmpeg({"-f",
                               "lavfi",
                               "-i",
                               "testsrc=size=" + size + ":rate=25:duration=" + length,
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=frequency=1000:sample_rate=48000:duration=" + length,
                               "-c:v",
                               "libx264",
                               "-g",
                               "25",
                               "-preset",
                               "ultrafast",
                               "-c:a",
                               "aac",
                               "-shortest",
                               path},
                              path,
                              &error);
    // EXPECT rather than ASSERT records the failure and still returns; the empty path is then
    // turned into nullptr by importFile.
    EXPECT_TRUE(made) << error.toStdString();
    return made ? path : QString();
}

void ChapterSheetTest::SetUp()
{
    ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    controller = std::make_shared<MainWindowController>();
    // The controller is registered globally here; TearDown clears the registration before
    // releasing it, so no global points at a destroyed controller.
    ControllerFunction::setMainWndController(controller);
    controller->newDocumentProject();
    controller->window()->show();
}

void ChapterSheetTest::TearDown()
{
    // The editor is closed while the controller that owns it still exists.
    if (controller->chapterEditController()->isOpen())
        controller->chapterEditController()->doneVideoEdit();
    ControllerFunction::setMainWndController(nullptr);
    controller.reset();
    ApplicationImage::setResourcesFolder(QString());
}

MediaDataRef ChapterSheetTest::importClip(int seconds, const QString &size)
{
    return importFile(makeClip(clips.path(), seconds, size));
}

MediaDataRef ChapterSheetTest::importFile(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    // The path is handed to the test panels, so the file dialog that the click opens picks it
    // without a person.
    panels.panel->files << QStringList{path};
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    // Importing finishes asynchronously; the loop runs until the source controller reports it is
    // done.
    EXPECT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    const auto titles = controller->project()->titles();
    // The new clip is taken as the first media of the last title. Nothing imported, or an empty
    // title, answers nullptr.
    if (titles.isEmpty() || titles.last()->mediaArray().isEmpty())
        return nullptr;
    return titles.last()->mediaArray().first();
}

void ChapterSheetTest::openOn(const MediaDataRef &clip)
{
    editor().updateChapterWindowWithMedia(
        clip, controller->project(), MessageBoxAlerts::presenter());
    ASSERT_TRUE(editor().isOpen());
    // The editor starts playing on open; the test waits for that, then clicks Play/Pause so later
    // steps see a still player.
    ASSERT_TRUE(runUntil([&] { return editor().player()->isPlay(); }));
    QTest::mouseClick(editor().button("playPauseButton"), Qt::LeftButton);
    ASSERT_FALSE(editor().player()->isPlay());
    editor().seek(0);
    ASSERT_TRUE(playheadReaches(0));
    // The first frame has come.
    ASSERT_TRUE(runUntil([&] { return editor().player()->frameRequestCount() > 0; }));
    // The timeline and the player must agree on the clip's length, otherwise barPoint positions
    // would be off.
    ASSERT_EQ(editor().playerProgressView()->duration(), editor().player()->duration());
}

void ChapterSheetTest::pressBarAt(qint64 t)
{
    ChapterPlayerProgressView *timeline = editor().playerProgressView();
    QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, timeline->barPoint(t));
}

bool ChapterSheetTest::playheadReaches(qint64 t)
{
    // A tolerance of 50000 time units is the 0.05 s the header gives. For t = 1000000, a playhead
    // at 1040000 passes and one at 1060000 does not.
    return runUntil(
        [&] { return std::llabs(editor().playerProgressView()->currentTime() - t) <= 50000; },
        10000);
}

void ChapterSheetTest::typeInTile(int index, const QString &text, bool pressReturn)
{
    QLineEdit *field = editor().markerItemViewArray().at(index)->timeField();
    field->setFocus();
    // Selecting everything first makes the typed text replace the field's value rather than add to
    // it.
    field->selectAll();
    QTest::keyClicks(field, text);
    if (pressReturn)
        QTest::keyClick(field, Qt::Key_Return);
}

void ChapterSheetTest::shot(QWidget &widget, const QString &name)
{
    QDir().mkpath(QStringLiteral("/tmp/shots/chapter"));
    widget.grab().save(QStringLiteral("/tmp/shots/chapter/%1.png").arg(name));
    // Besides the fixed folder, the picture also goes through saveGrab under a "chapter-" prefixed
    // name.
    saveGrab(widget, QStringLiteral("chapter-") + name);
}

testing_support::DiscInfo ChapterSheetTest::burnToFolder()
{
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    EXPECT_TRUE(sheet->isVisible());
    // Clicks the button with id 1 in each of the two groups.
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Chapters");
    // The output folder is queued for the folder panel that the Choose Folder click opens.
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->startButton()->isEnabled());
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForProductionEnd(*controller));
    EXPECT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();
    // The disc folder is named after the text put into dvdNameField above.
    return testing_support::readDisc(output.filePath("Chapters"));
}

} // namespace chapter_testing
