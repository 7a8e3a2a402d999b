// The first SIGTERM, SIGINT or SIGHUP ends the program within 10 s whatever is open: a sheet, an
// alert, the save-changes question, an editor, the preview. Unsaved edits are not lost: they are
// kept as a package of the project document alone in the program's data folder, named on stderr,
// and that package opens.
//
// The program is this test program started again as a child, put together as main does it (the
// delegate, its signal handlers, the document host with the process's own message boxes), with
// the open windows made through the program's own commands; the parent sends the real signal.
// The built program itself gets the signal with an alert up that a package it could not read
// left.

#include "Reelsmith/media/LMMediaSource.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "app/Controller/AppDelegate.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MainWindowDocumentHost.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/CustomQualityWindow.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"
#include "testsupport/PrivateXServer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell_testing;

namespace {

const char *const scenarioVariable = "DW_SIGNAL_TEST_SCENARIO";
const char *const packageVariable = "DW_SIGNAL_TEST_PACKAGE";
const QString keptTitleName = QStringLiteral("Renamed, not saved");

// What is open when the signal comes, and whether the project has unsaved edits then. A scenario
// with an exit code leaves the main thread stuck: the process ends with that code, from the quit's
// last resort, without the event loop's end.
struct Scenario
{
    const char *name;
    bool edited;
    int exitCode = 0;
};

const Scenario scenarios[] = {
    {"burn sheet", false},
    {"alert over unsaved edits", true},
    {"save-changes question", true},
    {"open panel", false},
    {"quality sheet", false},
    {"video editor with unsaved edits", true},
    {"preview", false},
    // Regression: the video editor's seek opened the idle clip's file again, now a FIFO, and
    // waited in open(2) for a writer; the main thread waited for the clip's queue, and the
    // program ran on 30 s after the signal. The editor now finds the clip's file gone and says
    // so; the clip is offline.
    {"video editor on a clip turned into a FIFO", false},
    {"main thread stuck in a read", false, 128 + SIGTERM},
};

// The package's own copy of the scenario: one whose clip's file is changed gets a package of its
// own, so that the others read theirs intact.
bool changesThePackage(const Scenario &scenario)
{
    return QString::fromUtf8(scenario.name).contains("FIFO");
}

// Whether a window titled as title (a regular expression) is mapped on display.
bool isMapped(const QString &display, const QString &title)
{
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", title});
    return search.waitForFinished(10000) && search.exitStatus() == QProcess::NormalExit
           && search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

void PrintTo(const Scenario &scenario, std::ostream *out)
{
    *out << scenario.name;
}

// Makes the scenario's windows in the running program; answers whether they are up.
std::function<bool()> openScenario(const QString &scenario,
                                   AppDelegate &delegate,
                                   MainWindowController &main,
                                   ScopedPanels &panels)
{
    EditingProject &project = *main.project();
    if (scenario.contains("unsaved edits") || scenario == "save-changes question")
        project.renameTitle(0, keptTitleName);
    if (scenario == "burn sheet") {
        QTest::mouseClick(main.burnButton(), Qt::LeftButton);
        return [&main] { return main.burnSettingWindow()->isVisible(); };
    }
    if (scenario == "alert over unsaved edits") {
        // The help document cannot be shown: its alert stays up.
        panels.workspace->opens = false;
        delegate.discwrightHelp();
        return [] { return visibleAlert() != nullptr; };
    }
    if (scenario == "save-changes question") {
        // As the window manager's close button does; the question waits in its own loop.
        QTimer::singleShot(0, main.window(), [&main] { main.window()->close(); });
        return [] {
            QMessageBox *box = visibleAlert();
            return box && box->objectName() == "saveAlert";
        };
    }
    if (scenario == "open panel") {
        QTimer::singleShot(0, main.window(), [&main] {
            main.menuAction(QStringLiteral("openDocument:"))->trigger();
        });
        return [] {
            const QWidget *modal = QApplication::activeModalWidget();
            return modal && modal->isVisible() && modal != visibleAlert();
        };
    }
    if (scenario == "quality sheet") {
        main.qualityMenu()->actions().last()->trigger();
        return [&main] { return main.customQualityWnd()->isVisible(); };
    }
    if (scenario == "video editor with unsaved edits") {
        main.editMedia(project.titles().first()->mediaArray().first());
        return [&main] { return main.com_videoEditController()->isVisible(); };
    }
    if (scenario == "video editor on a clip turned into a FIFO") {
        const MediaDataRef clip = project.titles().first()->mediaArray().first();
        const QString file = clip->openedPath();
        auto changed = std::make_shared<bool>(false);
        // Once the clip has let go of its file, a FIFO takes its place; the editor then opens on
        // the clip.
        return [&main, clip, file, changed] {
            if (!*changed) {
                if (!clip->source() || clip->source()->holdsOpenFile())
                    return false;
                const QByteArray native = QFile::encodeName(file);
                if (::unlink(native.constData()) != 0 || ::mkfifo(native.constData(), 0600) != 0) {
                    ADD_FAILURE() << "cannot make the FIFO at " << file.toStdString();
                    return false;
                }
                *changed = true;
                main.editMedia(clip);
                return false;
            }
            const QMessageBox *box = visibleAlert();
            return clip->isOffline() && box && box->text().contains("its file is missing");
        };
    }
    if (scenario == "main thread stuck in a read") {
        // The main thread opens a FIFO that no one writes to, as a read of a file turned into
        // one would, and never comes back to the event loop; it says so first.
        static QTemporaryDir fifoFolder;
        const QByteArray fifo = QFile::encodeName(fifoFolder.filePath("stuck"));
        QTimer::singleShot(0, main.window(), [fifo] {
            if (::mkfifo(fifo.constData(), 0600) != 0)
                return;
            std::printf("ready\n");
            std::fflush(stdout);
            [[maybe_unused]] const int fd = ::open(fifo.constData(), O_RDONLY);
        });
        return [] { return false; };
    }
    if (scenario == "preview") {
        QTest::mouseClick(main.previewButton(), Qt::LeftButton);
        return [&main] { return main.isWindowBusy() && !main.window()->isVisible(); };
    }
    ADD_FAILURE() << "no such scenario " << scenario.toStdString();
    return [] { return false; };
}

} // namespace

// The child: the program with the package open and the scenario's windows up. It says "ready"
// on its standard output once they are, and "exited <code>" when its event loop has ended.
TEST(QuitFromSignalChild, RunsUntilTheSignal)
{
    const QString scenario = qEnvironmentVariable(scenarioVariable);
    if (scenario.isEmpty())
        GTEST_SKIP() << "started by QuitFromSignal only";
    application();
    ScopedPanels panels;
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationWillFinishLaunching());
    std::shared_ptr<MainWindowController> main = delegate.mainWndController();
    int exitCode = -1;
    {
        MainWindowDocumentHost documents(*main);
        documents.install();
        delegate.setDocumentHooks([&documents] { return documents.hasDocument(); },
                                  [&documents] { documents.openFirstDocument(); });
        delegate.setQuitWithoutAskingHook([&documents] { documents.quitWithoutAsking(); });
        documents.setStartupPackage(qEnvironmentVariable(packageVariable));
        QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);

        std::function<bool()> isUp;
        bool said = false;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!isUp) {
                if (!documents.hasDocument() || documents.isJobRunning()
                    || main->project()->titleCount() == 0 || !main->window()->isVisible())
                    return;
                isUp = [] { return false; };
                isUp = openScenario(scenario, delegate, *main, panels);
                return;
            }
            if (!said && isUp()) {
                said = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
        });
        watch.start();
        exitCode = QApplication::exec();
        watch.stop();
    }
    std::printf("exited %d\n", exitCode);
    std::fflush(stdout);
}

class QuitFromSignal : public ::testing::TestWithParam<Scenario>
{
protected:
    static void SetUpTestSuite()
    {
        application();
        s_work = new QTemporaryDir;
        ASSERT_TRUE(s_work->isValid());
        s_package = s_work->filePath("Signal.dwproj");
        // A saved project of one six-second title (shorter clips are refused).
        ScopedPanels panels;
        auto controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
        ASSERT_FALSE(made.isEmpty());
        s_clip = s_work->filePath("Harbour.mp4");
        ASSERT_TRUE(QFile::copy(made, s_clip));
        panels.panel->files << QStringList{s_clip};
        QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil(
            [&] {
                return controller->project()->titleCount() == 1
                       && !controller->sourceController()->isImporting();
            },
            60000));
        ProjectContents contents{
            controller->dvd(), controller->tempDataArray(), controller->tempDvdData()};
        QString error;
        const auto snapshot = ProjectPackage::takeSnapshot(contents, QString(), &error);
        ASSERT_TRUE(snapshot) << error.toStdString();
        ASSERT_TRUE(ProjectPackage::writePackage(
            *snapshot, s_package, ProjectPackage::WriteMode::Replace, nullptr, &error))
            << error.toStdString();
        ControllerFunction::setMainWndController(nullptr);
    }
    static void TearDownTestSuite()
    {
        delete s_work;
        s_work = nullptr;
    }

    static QTemporaryDir *s_work;
    static QString s_package;
    static QString s_clip;
};

QTemporaryDir *QuitFromSignal::s_work = nullptr;
QString QuitFromSignal::s_package;
QString QuitFromSignal::s_clip;

// Regression: with the Burn sheet, an alert or any modal window up, the first signal's quit was
// refused every quarter second (the window was busy) and the program ran on until a second
// signal; unsaved edits were then lost without a word.
TEST_P(QuitFromSignal, EndsWithinTenSecondsKeepingUnsavedEdits)
{
    const Scenario &row = GetParam();
    SCOPED_TRACE(row.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.filePath("data");
    QString opened = s_package;
    if (changesThePackage(row)) {
        opened = home.filePath("Own.dwproj");
        ASSERT_EQ(QProcess::execute("cp", {"-a", s_package, opened}), 0);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(scenarioVariable, QString::fromUtf8(row.name));
    environment.insert(packageVariable, opened);
    environment.insert("XDG_DATA_HOME", data);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QuitFromSignalChild.*")});
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray said;
    QByteArray errors;
    QElapsedTimer sinceStart;
    sinceStart.start();
    while (!said.contains("ready") && child.state() == QProcess::Running
           && sinceStart.elapsed() < 120000) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        errors += child.readAllStandardError();
    }
    ASSERT_TRUE(said.contains("ready")) << said.toStdString() << errors.toStdString();

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(child.processId()), SIGTERM);
    const bool exited = child.waitForFinished(10000);
    if (!exited) {
        child.kill();
        child.waitForFinished(5000);
    }
    said += child.readAllStandardOutput();
    errors += child.readAllStandardError();
    ASSERT_TRUE(exited) << "still running 10 s after the signal\n" << errors.toStdString();
    EXPECT_LT(sinceSignal.elapsed(), 10000);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    if (row.exitCode == 0) {
        EXPECT_TRUE(said.contains("exited 0")) << said.toStdString() << errors.toStdString();
    } else {
        EXPECT_EQ(child.exitCode(), row.exitCode) << errors.toStdString();
        EXPECT_FALSE(said.contains("exited")) << said.toStdString();
        EXPECT_TRUE(errors.contains("still not closed")) << errors.toStdString();
    }

    // The saved package is as it was; the edits are in a package of their own, or nowhere when
    // there were none.
    QString error;
    const auto saved = ProjectPackage::readPackage(s_package, &error);
    ASSERT_TRUE(saved) << error.toStdString();
    const auto savedTitle = std::dynamic_pointer_cast<DVDTitleData>(saved->dvd->titles().value(0));
    ASSERT_TRUE(savedTitle);
    EXPECT_NE(savedTitle->name(), keptTitleName);
    const QString folder
        = data + "/" + FileManagerExtention::bundleIdentifier() + "/Unsaved Projects";
    const QStringList kept = QDir(folder).entryList({"*.dwproj"}, QDir::Dirs);
    if (!row.edited) {
        EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString() << errors.toStdString();
        return;
    }
    ASSERT_EQ(kept.size(), 1) << errors.toStdString();
    const QString package = folder + "/" + kept.first();
    EXPECT_TRUE(kept.first().startsWith("Signal ")) << kept.first().toStdString();
    EXPECT_TRUE(QString::fromUtf8(errors).contains(package)) << errors.toStdString();
    // The project document alone: the clips are named where they are.
    EXPECT_TRUE(QFileInfo(package + "/project").isFile());
    EXPECT_FALSE(QFileInfo::exists(package + "/resource"));
    const auto read = ProjectPackage::readPackage(package, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->dvd->titles().size(), 1);
    const auto title = std::dynamic_pointer_cast<DVDTitleData>(read->dvd->titles().value(0));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->name(), keptTitleName);
    ASSERT_EQ(title->mediaArray().size(), 1);
    EXPECT_FALSE(title->mediaArray().first()->isOffline());
}

INSTANTIATE_TEST_SUITE_P(WhatIsOpen,
                         QuitFromSignal,
                         ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.replace(QRegularExpression("[^A-Za-z]+"), "_");
                             return name.toStdString();
                         });

// Regression: the built program, with the alert up that a package it could not read left, ran on
// after SIGTERM.
TEST(Program, ASignalEndsItWithAnAlertUp)
{
    application();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath("tmp");
    // A package whose "project" is no archive.
    const QString package = home.filePath("Damaged.dwproj");
    ASSERT_TRUE(QDir().mkpath(package));
    QFile project(package + "/project");
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write("not an archive");
    project.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", home.path() + "/tmp");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    // On a display of its own, where the alert is a window that can be seen coming up.
    fixtures::PrivateXServer display;
    const bool onDisplay = display.start();
    environment.insert("QT_QPA_PLATFORM", onDisplay ? "xcb" : "offscreen");
    if (onDisplay) {
        environment.insert("DISPLAY", display.display());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DW_BINARY_DIR "/Discwright"), {package});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray errors;
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The alert writes itself to the log as it comes up.
    while (!errors.contains("could not be opened") && program.state() == QProcess::Running
           && sinceStart.elapsed() < 60000) {
        program.waitForReadyRead(100);
        errors += program.readAllStandardError();
    }
    ASSERT_TRUE(errors.contains("could not be opened")) << errors.toStdString();
    // Up on the screen: its window, titled with the program's name alone, is mapped. (Without a
    // display the line above is the last thing the program does before it shows the alert, and
    // the signal is read by no event loop before the alert's own.)
    if (onDisplay) {
        ASSERT_TRUE(runUntil([&] { return isMapped(display.display(), "^Discwright$"); }, 60000))
            << errors.toStdString();
    }
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool exited = program.waitForFinished(10000);
    if (!exited) {
        program.kill();
        program.waitForFinished(5000);
    }
    errors += program.readAllStandardError();
    ASSERT_TRUE(exited) << "still running 10 s after the signal\n" << errors.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    // Nothing was edited: nothing is kept.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/data/" + FileManagerExtention::bundleIdentifier()
                                   + "/Unsaved Projects"));
}
