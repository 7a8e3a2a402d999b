/*
 * Gives the page-dialog tests a main window controller with a new project, registered globally for
 * the test's length and released in TearDown once any dialog still shown has been rejected. Media
 * fixtures are made with the ffmpeg program into the media folder and reused by file name.
 * importClip feeds one through the stubbed open panel and the add-video button. shot saves
 * screenshots, and burnToFolder drives the burn sheet to write a disc folder and reads it back.
 */
#include "support/PageDialogSheet.h"

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "testsupport/FfmpegProgram.h"

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace shell_testing;

namespace page_dialog_testing {

void PageDialogTest::SetUp()
{
    // The resources folder is set before the controller is made and cleared last in TearDown, so
    // no test leaves it set for another.
    ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    controller->newDocumentProject();
    controller->window()->show();
}

void PageDialogTest::TearDown()
{
    // Any dialog a test leaves visible is rejected before the controller is unregistered and
    // released.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    ControllerFunction::setMainWndController(nullptr);
    controller.reset();
    ApplicationImage::setResourcesFolder(QString());
}

// The file goes in the media folder under the given name, and an existing one is returned without
// running ffmpeg again. The output path is appended as the last argument. On failure, the
// expectation reports ffmpeg's error and an empty path is returned.
QString PageDialogTest::make(const QString &name, const QStringList &args)
{
    const QString path = QDir(media.path()).filePath(name);
    if (QFileInfo::exists(path))
        return path;
    QString error;
    const bool made = fixtures::runFfmpeg(args + QStringList{path}, path, &error);
    EXPECT_TRUE(made) << error.toStdString();
    return made ? path : QString();
}

QString PageDialogTest::tone(double seconds)
{
    const QString length = QString::number(seconds);
    return make(QStringLiteral("tone%1.wav").arg(length),
                {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length});
}

QString PageDialogTest::silentVideo(double seconds)
{
    const QString length = QString::number(seconds);
    return make(QStringLiteral("silent%1.mp4").arg(length),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=160x120:rate=25:duration=" + length,
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast"});
}

// For 6 the file is "clip6s.mp4", with a test pattern and a 1 kHz tone. At 25 fps, "-g 25" puts a
// keyframe every second, and "-shortest" ends the file with its shorter stream. The result is the
// last title's first media, or null when the file was not made or no title has media.
MediaDataRef PageDialogTest::importClip(int seconds)
{
    const QString length = QString::number(seconds);
    const QString path = make(QStringLiteral("clip%1s.mp4").arg(seconds),
                              {"-f",
                               "lavfi",
                               "-i",
                               "testsrc=size=160x120:rate=25:duration=" + length,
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
                               "-shortest"});
    if (path.isEmpty())
        return nullptr;
    // The path is queued on the panel stub, so the add-video click takes it without a real dialog.
    panels.panel->files << QStringList{path};
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return !controller->sourceController()->isImporting(); }));
    const auto titles = controller->project()->titles();
    if (titles.isEmpty() || titles.last()->mediaArray().isEmpty())
        return nullptr;
    return titles.last()->mediaArray().first();
}

void PageDialogTest::shot(QWidget &widget, const QString &name)
{
    QDir().mkpath(QStringLiteral("/tmp/shots-pagedlg"));
    widget.grab().save(QStringLiteral("/tmp/shots-pagedlg/%1.png").arg(name));
    // The image is saved in the fixed /tmp folder and also passed to saveGrab under a "pagedlg-"
    // name.
    saveGrab(widget, QStringLiteral("pagedlg-") + name);
}

testing_support::DiscInfo PageDialogTest::burnToFolder(const QString &name)
{
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    EXPECT_TRUE(sheet->isVisible());
    // Button 1 is chosen in the burn-type and TV-standard groups. The output folder is queued for
    // the folder panel before the choose click.
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText(name);
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->startButton()->isEnabled());
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    // The production is awaited and must end Done, with its reason printed otherwise. The disc is
    // then read from the output folder's subfolder named after the disc.
    EXPECT_TRUE(waitForProductionEnd(*controller));
    EXPECT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();
    return testing_support::readDisc(output.filePath(name));
}

} // namespace page_dialog_testing
