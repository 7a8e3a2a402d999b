// The moving menu of a person's disc made through the window on a real X display, beside the
// production bench's headless run of the same project.
//
// Seven clips of the kinds people bring (a turned HEVC phone clip, an interlaced NTSC MPEG-2
// tape, a long clip, a 1080p50 camera MPEG-TS, a 4K HEVC clip, a VP9 web clip and a 4:3 AVI; made
// once with the ffmpeg program and kept), a slideshow of a 6000x4000 JPEG, a portrait JPEG and a
// transparent PNG on the page (14 s: three pictures of 4 s, two transitions of 1 s) and music,
// on an NTSC 16:9 disc. The project is made in the main window (offscreen: Add Video, the
// background sheet's slideshow) and saved as a package. Then, back to back on the same machine:
//
// - the reference: discwright-bench-production --run produces a DVD folder of the package
//   headless; its page's time is the figure;
// - ours: the person's path on a private X server (Xvfb): the window opens the package with
//   File > Open, the preview plays the menu, a run is started and cancelled, and the next run
//   produces the folder from the Burn sheet with the progress window up; its page's time is the
//   figure, and the progress window's status line is read all along.
//
// Both sides run beside DISCWRIGHT_BENCH_BUSY busy processes (default 8; 0 for none), as on a
// loaded machine. The summary line holds the page against the reference's, and the jobs' times
// of each side are printed above it.
//
//     discwright-bench-menu-window
//
// Main thread only, except the message handler that collects the jobs' lines (any thread).

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MainWindowDocumentHost.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/Panels/DocumentPanels.h"
#include "app/Controller/SourceViewController.h"
#include "app/PreviewWindow/PreviewDisplayView.h"
#include "app/PreviewWindow/PreviewViewController.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/ConvertProgressWindow.h"
#include "app/production/ConvertProgressWindowController.h"
#include "app/production/DVDPlayer.h"
#include "bench/BenchClip.h"
#include "bench/WindowProcess.h"
#include "testsupport/PrivateXServer.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::answerAlerts;
using bench::benchDir;
using bench::keepHomeBeside;
using bench::processEventsFor;
using bench::processEventsUntil;
using bench::runProgram;
using bench::startAsTheProgram;

// The page: three pictures standing 4 s each with 1 s transitions between them.
constexpr int kPictureSeconds = 4;
// prepare hands these to the background sheet; with three pictures they make 3 × 4 + 2 × 1 = 14 s.
constexpr int kTransitionSeconds = 1;

// --- The material ------------------------------------------------------------------------------

struct Recipe
{
    // The file's name inside the material folder and the last part of its path.
    const char *name;
    // The ffmpeg arguments passed to bench::makeOnce together with the file's path.
    QStringList args;
    // The display matrix's turn, in degrees (put on by a stream copy after the encode).
    int turn = 0;
};

// Makes each recipe's file in dir once; the paths, or empty with *why.
QStringList makeOnce(const QString &dir, const std::vector<Recipe> &recipes, QString *why)
{
    // The folder is made first so a first run has somewhere to put the files.
    QDir().mkpath(dir);
    QStringList paths;
    // The first recipe that cannot be made ends the loop: the paths gathered so far are dropped
    // and an empty list is returned, with why passed on to bench::makeOnce.
    for (const Recipe &recipe : recipes) {
        // The path depends only on the recipe's name, so a later run looks for the same file.
        const QString path = dir + u'/' + QString::fromLatin1(recipe.name);
        if (!bench::makeOnce(path, recipe.args, recipe.turn, why))
            return {};
        paths << path;
    }
    return paths;
}

QStringList withTone(const char *source, const char *seconds, const QStringList &codecs)
{
    // Two lavfi inputs, the picture source and an endless 440 Hz tone at 48 kHz; -t comes after
    // both inputs, so it applies to the output and is what ends the tone. The codec arguments
    // follow.
    return QStringList{"-f",
                       "lavfi",
                       "-i",
                       QString::fromLatin1(source),
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=440:sample_rate=48000",
                       "-t",
                       QString::fromLatin1(seconds)}
           + codecs;
}

// The seven clips.
QStringList sevenClips(QString *why)
{
    // Shared by the long clip and the camera clip.
    const QStringList h264{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    std::vector<Recipe> recipes;
    // The only recipe with a turn: 90 degrees, as a phone held upright records it; HEVC tagged
    // hvc1.
    recipes.push_back({"phone-hevc-turned.mp4",
                       withTone("testsrc2=size=1920x1080:rate=30",
                                "20",
                                {"-c:v",
                                 "libx265",
                                 "-preset",
                                 "ultrafast",
                                 "-tag:v",
                                 "hvc1",
                                 "-pix_fmt",
                                 "yuv420p",
                                 "-c:a",
                                 "aac"}),
                       90});
    // tinterlace interleave_top weaves the 60000/1001 progressive frames into top-field-first
    // frames at half that rate. -flags +ildct+ilme and -top 1 encode them as interlaced MPEG-2,
    // marked 4:3, with MP2 audio in a VOB container.
    recipes.push_back(
        {"tape-ntsc.mpg",
         withTone("testsrc2=size=720x480:rate=60000/1001,tinterlace=mode=interleave_top",
                  "20",
                  {"-c:v",
                   "mpeg2video",
                   "-b:v",
                   "8000k",
                   "-flags",
                   "+ildct+ilme",
                   "-top",
                   "1",
                   "-aspect",
                   "4:3",
                   "-c:a",
                   "mp2",
                   "-b:a",
                   "224k",
                   "-f",
                   "vob"})});
    // At 120 s, the longest clip by far; the others run 8 to 20 s.
    recipes.push_back(
        {"long.mp4",
         withTone("testsrc2=size=640x360:rate=25", "120", h264 + QStringList{"-c:a", "aac"})});
    // 1920x1080 at 50 frames a second with AC-3 audio in an MPEG-TS container.
    recipes.push_back(
        {"camera-1080p50.ts",
         withTone("testsrc2=size=1920x1080:rate=50",
                  "15",
                  h264 + QStringList{"-c:a", "ac3", "-b:a", "192k", "-f", "mpegts"})});
    // The only 3840x2160 clip, 8 s long.
    recipes.push_back({"uhd-hevc.mp4",
                       withTone("testsrc2=size=3840x2160:rate=25",
                                "8",
                                {"-c:v",
                                 "libx265",
                                 "-preset",
                                 "ultrafast",
                                 "-tag:v",
                                 "hvc1",
                                 "-pix_fmt",
                                 "yuv420p",
                                 "-c:a",
                                 "aac"})});
    // VP9 at the realtime deadline and cpu-used 8, with Opus audio in WebM.
    recipes.push_back({"web-vp9.webm",
                       withTone("testsrc2=size=1280x720:rate=30",
                                "20",
                                {"-c:v",
                                 "libvpx-vp9",
                                 "-deadline",
                                 "realtime",
                                 "-cpu-used",
                                 "8",
                                 "-b:v",
                                 "2000k",
                                 "-c:a",
                                 "libopus"})});
    // MPEG-4 Part 2 video at a fixed quantiser of 3, with uncompressed 16-bit PCM audio in AVI.
    recipes.push_back({"camcorder.avi",
                       withTone("testsrc2=size=640x480:rate=25",
                                "20",
                                {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le"})});
    // Kept in the same folder as the pictures and music, so both lists share
    // benchDir()/menu-window.
    return makeOnce(benchDir() + QStringLiteral("/menu-window"), recipes, why);
}

// The slideshow's pictures (a 6000x4000 JPEG, a portrait JPEG, a transparent PNG) and the music.
QStringList picturesAndMusic(QString *why)
{
    std::vector<Recipe> recipes;
    // -frames:v 1 writes a single picture; -q:v 3 sets the JPEG's quality scale.
    recipes.push_back(
        {"landscape-6000x4000.jpg",
         {"-f", "lavfi", "-i", "testsrc2=size=6000x4000", "-frames:v", "1", "-q:v", "3"}});
    recipes.push_back(
        {"portrait-3000x4000.jpg",
         {"-f", "lavfi", "-i", "smptebars=size=3000x4000", "-frames:v", "1", "-q:v", "3"}});
    // The geq keeps testsrc's colours and sets alpha to 255 inside a circle of radius 500 around
    // (800, 600), the picture's centre, and to 0 outside it.
    recipes.push_back({"transparent.png",
                       {"-f",
                        "lavfi",
                        "-i",
                        "testsrc=size=1600x1200,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
                        "a='if(lt(hypot(X-800,Y-600),500),255,0)'",
                        "-frames:v",
                        "1"}});
    // 20 s of stereo 16-bit PCM, longer than the 14 s page.
    recipes.push_back({"music.wav",
                       {"-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=330:sample_rate=44100:duration=20",
                        "-ac",
                        "2",
                        "-c:a",
                        "pcm_s16le"}});
    // The music comes last, which runBench keeps when it passes these on and prepare relies on
    // when it takes the last picture argument as the music.
    return makeOnce(benchDir() + QStringLiteral("/menu-window"), recipes, why);
}

// --- The window --------------------------------------------------------------------------------

// The document's questions answered with the bench's package; alerts remembered.
class BenchPanels : public DocumentPanels
{
public:
    using DocumentPanels::DocumentPanels;
    // Always answers Don't Save.
    SaveChanges askSaveChanges() override { return SaveChanges::DontSave; }
    // Every open dialog gets openPath, which runThroughWindow sets to the package before File >
    // Open.
    QString chooseOpenPath(const QString &) override { return openPath; }
    QString chooseSavePath(const QString &, const QString &) override { return QString(); }
    bool confirmReplace(const QString &) override { return true; }
    void showAlert(const QString &message, const QString &informative) override
    {
        // Kept rather than shown so runThroughWindow can print them when the package does not
        // open.
        alerts << message + u' ' + informative;
    }
    void showAlertMessage(const AlertMessage &alert) override
    {
        // One line per alert: its key, the names joined with commas, then the reason.
        alerts << alert.key + u' ' + alert.names.join(u", ") + u' ' + alert.reason;
    }
    QString openPath;
    QStringList alerts;
};

// The main window with its document, as the program's start makes them.
struct Window
{
    Window()
    {
        // The quiet workspace is installed before the controller is made.
        bench::installQuietWorkspace();
        controller = std::make_shared<MainWindowController>();
        // Registered before the panels and the host are made from it.
        ControllerFunction::setMainWndController(controller);
        panels = std::make_shared<BenchPanels>(controller->window());
        host = std::make_unique<MainWindowDocumentHost>(*controller, panels, [] {});
        host->install();
        // A new untitled document first, then a wait for it to settle before the window is shown.
        host->documentController().openUntitledDocumentAndDisplay();
        idle();
        controller->window()->show();
        processEventsFor(300);
    }
    ~Window()
    {
        // Torn down in reverse of construction: the host, then the registration, then the
        // controller.
        host.reset();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }
    // Waits until no job runs and no import is going, up to limitMs (5 minutes by default);
    // returns whether that state was reached.
    bool idle(int limitMs = 300000)
    {
        return processEventsUntil(
            [&] { return !host->isJobRunning() && !controller->sourceController()->isImporting(); },
            limitMs);
    }
    bool command(const char *name)
    {
        // Looks up the menu action by its selector name and waits up to 10 s for it to be enabled.
        // Returns false when there is no such action or it stays disabled, and true once
        // triggered, which is before its work is done.
        QAction *action = controller->menuAction(QString::fromUtf8(name));
        if (!action || !processEventsUntil([&] { return action->isEnabled(); }, 10000))
            return false;
        action->trigger();
        return true;
    }

    std::shared_ptr<MainWindowController> controller;
    std::shared_ptr<BenchPanels> panels;
    std::unique_ptr<MainWindowDocumentHost> host;
};

// --prepare <package> <picture>... <music> -- <clip>...: the project made in the main window
// (offscreen) and saved at package.
int prepare(int argc, char **argv)
{
    const QString package = QString::fromLocal8Bit(argv[2]);
    QStringList pictures;
    QStringList clips;
    bool afterDashes = false;
    // Arguments before -- are the pictures followed by the music, and those after it are the
    // clips; for example, "--prepare P a.jpg b.jpg c.png music.wav -- x.mp4" gives three pictures,
    // the music and one clip.
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            afterDashes = true;
        else
            (afterDashes ? clips : pictures) << QString::fromLocal8Bit(argv[i]);
    }
    // The last argument before the dashes is the music.
    const QString music = pictures.takeLast();
    // Set before QApplication is made so the window is offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    keepHomeBeside(package);
    QApplication app(argc, argv);
    startAsTheProgram();
    Window window;
    MainWindowController &controller = *window.controller;
    bool imported = false;
    // Both the callback and the end of importing are needed before the page is read.
    controller.sourceController()->importFiles(clips, [&] { imported = true; });
    if (!processEventsUntil(
            [&] { return imported && !controller.sourceController()->isImporting(); }, 300000)) {
        std::fprintf(stderr, "the import did not end\n");
        return 1;
    }
    const DVDMenuRef page = controller.dvd()->menus().value(0);
    // One title item per clip must be on the first page.
    if (!page || DVDMenuExtention::titleItems(*page).size() != clips.size()) {
        std::fprintf(stderr, "the page does not show the %lld titles\n", qint64(clips.size()));
        return 1;
    }
    // The slideshow as a person makes it in the background sheet.
    BackgroundPictureWindowController *sheet
        = controller.menuEditController()->pictureEditController();
    // The button's action name is used exactly as the window registers it.
    if (!window.command("openBackgroundPictrueButtonMAction:")
        || !processEventsUntil([&] { return sheet->isOpen(); }, 20000)) {
        std::fprintf(stderr, "the background sheet did not open\n");
        return 1;
    }
    sheet->pictureModeChanged(1);
    sheet->setInsertIndex(0);
    // Fails when the import does not start, does not end within 2 minutes, or leaves a different
    // number of sources than there are pictures.
    if (!sheet->importImageDataFromFileWithSheet(pictures)
        || !processEventsUntil([&] { return !sheet->isImporting(); }, 120000)
        || sheet->multiSourceArray().size() != pictures.size()) {
        std::fprintf(stderr, "the slideshow's pictures were not imported\n");
        return 1;
    }
    // 4 s per picture and 1 s per transition, with the menu's length taken from the rendered
    // slideshow.
    sheet->imageDurationFieldAction(QString::number(kPictureSeconds));
    sheet->renderDurationFieldAction(QString::number(kTransitionSeconds));
    sheet->setUseRenderDurAsMenuDur(true);
    sheet->applyAction();
    // The close is waited on but not checked.
    processEventsUntil([&] { return !sheet->isOpen(); }, 20000);
    page->setMusic(MediaData::mediaDataWithPath(music));
    // The project keeps the standard a new one has (PAL): the person picks NTSC on the Burn sheet,
    // as the window's run below does, while the headless run produces what the package says.
    controller.project()->setDvdBitrate(6000);
    QString why;
    ProjectContents contents{
        controller.dvd(), controller.tempDataArray(), controller.tempDvdData()};
    // The snapshot is written with Replace, so an earlier package at the path is overwritten.
    const auto snapshot = ProjectPackage::takeSnapshot(contents, QString(), &why);
    PackageWriteReport report;
    if (!snapshot
        || !ProjectPackage::writePackage(
            *snapshot, package, ProjectPackage::WriteMode::Replace, &report, &why)) {
        std::fprintf(stderr, "cannot save the project: %s\n", qPrintable(why));
        return 1;
    }
    // The drawer is a BackgroundRenderData only when the slideshow took; the picture count prints
    // 0 unless the drawer is also in use.
    const auto show = std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer());
    std::printf("the page lasts %.1f s with %lld title pictures and a slideshow of %lld pictures "
                "(%s, %s)\n",
                page->duration(),
                qint64(DVDMenuExtention::titleItems(*page).size()),
                show && page->use_menu_drawer() ? qint64(show->imageItemArray().size()) : 0,
                show ? qPrintable(show->renderName()) : "no transition",
                controller.dvd()->aspectType() == 1 ? "16:9" : "4:3");
    return 0;
}

// --- The jobs' lines ---------------------------------------------------------------------------

struct JobLog
{
    // Guards every field, because collectJobLines can run on any thread.
    std::mutex lock;
    QElapsedTimer clock;
    // -1 until a title line arrives; then the clock time of the latest title line.
    double titlesEnd = -1.0;
    // The menu job's own reported seconds from the last menu line, not a clock reading.
    double menuSeconds = -1.0;
    QStringList lines;
};
// Non-null only while the second run is watched; null makes collectJobLines treat every message as
// an ordinary one.
JobLog *jobLog = nullptr;

void collectJobLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // For example, "menu 0 succeeded in 12.34 s" captures "menu" and "12.34"; a failed job matches
    // too.
    static const QRegularExpression job(
        QStringLiteral("^(title|menu) (\\d+) (succeeded|failed) in ([0-9.]+) s"));
    if (jobLog && context.category
        && std::strcmp(context.category, "discwright.app.production") == 0) {
        std::lock_guard guard(jobLog->lock);
        const double now = double(jobLog->clock.nsecsElapsed()) / 1e9;
        const auto match = job.match(message);
        if (match.hasMatch()) {
            // std::max keeps the latest title line's time.
            if (match.captured(1) == u"title")
                jobLog->titlesEnd = std::max(jobLog->titlesEnd, now);
            else
                jobLog->menuSeconds = match.captured(4).toDouble();
        }
        // Every production line is kept with its time, matched or not, for example "3.50 s: …".
        jobLog->lines << QStringLiteral("%1 s: %2").arg(now, 0, 'f', 2).arg(message);
        return;
    }
    // Because QtInfoMsg has the highest value, info messages reach stderr along with warnings,
    // criticals and fatals; only debug messages of other categories are dropped.
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Burn, a DVD folder, NTSC, the name and the folder, then Start; false when it does not start.
bool startBurn(Window &window, const QString &destination)
{
    MainWindowController &controller = *window.controller;
    controller.burnButtonAction();
    BurnSettingWindow *sheet = controller.burnSettingWindow();
    if (!processEventsUntil([&] { return sheet->isVisible(); }, 10000))
        return false;
    // Buttons are picked by their ids in each group, so the choices follow the sheet's id order.
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(0)->click();
    // For .../out/Person, the disc is named Person and the output folder is .../out.
    sheet->dvdNameField()->setText(QFileInfo(destination).fileName());
    controller.setSelectedOutputFolder(QFileInfo(destination).absolutePath());
    // Returns without clicking when Start is disabled.
    if (!sheet->startButton()->isEnabled())
        return false;
    sheet->startButton()->click();
    // Running right after the click is what counts as a start.
    return controller.convertProgressWindowController()->isRunning();
}

// --window <destination> <package>: the person's path on a private X display (or on the platform
// QT_QPA_PLATFORM names); DISCWRIGHT_BENCH_STEPS lists the steps before the run (default
// "preview,cancel"). Prints one "result" line.
int runThroughWindow(int argc, char **argv)
{
    // main calls this only with exactly four arguments.
    const QString destination = QString::fromLocal8Bit(argv[2]);
    const QString package = QString::fromLocal8Bit(argv[3]);
    // For example, DISCWRIGHT_BENCH_STEPS=preview gives a preview without a cancelled run; an
    // empty value gives neither.
    const QStringList steps
        = qEnvironmentVariable("DISCWRIGHT_BENCH_STEPS", QStringLiteral("preview,cancel"))
              .split(u',', Qt::SkipEmptyParts);
    fixtures::PrivateXServer server(QSize(1280, 900));
    // The private server is started only when QT_QPA_PLATFORM is unset or empty; otherwise that
    // platform is used as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!server.start()) {
            std::fprintf(stderr, "no private X display (Xvfb and xdotool are needed)\n");
            return 1;
        }
        // Taken before QApplication is made, so the application connects to the private display.
        server.takeForThisProcess();
    }
    keepHomeBeside(destination);
    QDir().mkpath(QFileInfo(destination).absolutePath());
    QApplication app(argc, argv);
    startAsTheProgram();
    std::printf("on %s\n", qPrintable(QGuiApplication::platformName()));
    Window window;
    MainWindowController &controller = *window.controller;
    // Set before File > Open, which asks the panels for the path.
    window.panels->openPath = package;
    // The package counts as open once the action ran, the window went idle, and seven titles (the
    // seven clips) appeared within a minute.
    if (!window.command("openDocument:") || !window.idle()
        || !processEventsUntil([&] { return controller.dvd()->titles().size() == 7; }, 60000)) {
        std::fprintf(stderr,
                     "the package did not open: %s\n",
                     qPrintable(window.panels->alerts.join(u"; ")));
        return 1;
    }
    processEventsFor(1000);
    // DISCWRIGHT_BENCH_SHOTS names a folder for pictures of the window and of the run's progress.
    const QString shots = qEnvironmentVariable("DISCWRIGHT_BENCH_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        controller.window()->grab().save(shots + QStringLiteral("/menu-window-opened.png"));
    }
    QStringList alerts;
    // onMenu needs a playing menu and a non-null frame within 3 minutes; it is printed, not
    // required, and the preview plays another 4 s before it is closed.
    if (steps.contains(QStringLiteral("preview"))) {
        controller.previewButton()->click();
        PreviewWindowController *preview = controller.previewController();
        PreviewViewController *view = preview ? preview->previewController() : nullptr;
        const bool onMenu = view
                            && processEventsUntil(
                                [&] {
                                    return view->player()->currentPlayMenu()
                                           && !view->displayView()->currentFrame().isNull();
                                },
                                180000);
        std::printf("the preview %s\n", onMenu ? "plays the menu" : "does not play the menu");
        processEventsFor(4000);
        if (preview)
            preview->reject();
        processEventsFor(500);
    }
    ConvertProgressWindowController *progress = controller.convertProgressWindowController();
    // The first run must start; it is cancelled after 6 s, and alerts are answered for up to 2
    // minutes while it stops. That wait's outcome is not checked, and the message is printed
    // either way.
    if (steps.contains(QStringLiteral("cancel"))) {
        if (!startBurn(window, destination)) {
            std::fprintf(stderr,
                         "the Burn sheet does not start: %s\n",
                         qPrintable(controller.statusString()));
            return 1;
        }
        processEventsFor(6000);
        controller.progressWindow()->cancelButton()->click();
        processEventsUntil(
            [&] {
                answerAlerts(alerts);
                return !progress->isRunning();
            },
            120000);
        std::printf("the first run was cancelled after 6 s\n");
        processEventsFor(1000);
    }

    JobLog log;
    {
        // The clock is started under the lock and jobLog set before the handler goes in, so the
        // handler's first line already finds a running clock.
        std::lock_guard guard(log.lock);
        log.clock.start();
    }
    jobLog = &log;
    // Turns on debug output for the production category, whose lines carry the jobs' results.
    QLoggingCategory::setFilterRules(QStringLiteral("discwright.app.production.debug=true"));
    qInstallMessageHandler(collectJobLines);
    // Started right after the log's clock, so wall and the job lines' times count from nearly the
    // same moment.
    QElapsedTimer clock;
    clock.start();
    if (!startBurn(window, destination)) {
        std::fprintf(
            stderr, "the Burn sheet does not start: %s\n", qPrintable(controller.statusString()));
        return 1;
    }
    QSet<QString> statuses;
    // Starts true when there is no shots folder, so no grab is taken.
    bool progressShot = shots.isEmpty();
    processEventsUntil(
        [&] {
            QDialog *progressWindow = controller.progressWindow()->window();
            if (progressWindow->isVisible())
                statuses.insert(controller.progressWindow()->convertVideoStatus()->text());
            // Taken once, the first time the run is past 8 s with the progress window visible.
            if (!progressShot && clock.elapsed() > 8000 && progressWindow->isVisible()) {
                progressWindow->grab().save(shots + QStringLiteral("/menu-window-progress.png"));
                progressShot = true;
            }
            answerAlerts(alerts);
            return !progress->isRunning();
        },
        3600 * 1000);
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    // The handler is removed before jobLog is cleared, so no late message reads a cleared pointer.
    qInstallMessageHandler(nullptr);
    jobLog = nullptr;
    for (const QString &line : std::as_const(log.lines))
        std::printf("  %s\n", qPrintable(line));
    const ProductionResult result = controller.lastProductionRequest().result;
    // Any state but Done is a failure, printed with the reason and the answered alerts.
    if (result.state != ProductionResult::State::Done) {
        std::fprintf(stderr,
                     "the run failed: %s %s\n",
                     qPrintable(result.reason),
                     qPrintable(alerts.join(u"; ")));
        return 1;
    }
    QStringList shown = statuses.values();
    shown.sort();
    std::printf("the progress window said: %s\n", qPrintable(shown.join(u" | ")));
    // Parsed by runForResult, for example "result wall=123.456 titles=80.000 menus=30.000
    // statuses=5"; titles is when the last title job ended and menus is the menu job's own time.
    std::printf("result wall=%.3f titles=%.3f menus=%.3f statuses=%lld\n",
                wall,
                log.titlesEnd,
                log.menuSeconds,
                qint64(statuses.size()));
    return 0;
}

// --- The bench -----------------------------------------------------------------------------------

// A process that keeps one core busy until it is ended.
int spin()
{
    // volatile keeps the compiler from removing the loop.
    volatile unsigned long long sum = 0;
    for (;;)
        sum = sum + 1;
}

// Runs command to its end, its output into log; the "result" line's figures, or empty when the
// run failed.
QHash<QString, double> runForResult(const QStringList &command, const QString &log)
{
    QProcess process;
    // Both output channels go into the log file, which is read back once the process ends.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(log);
    process.start(command.first(), command.mid(1));
    // -1 waits with no time limit.
    process.waitForFinished(-1);
    QFile file(log);
    file.open(QIODevice::ReadOnly);
    QHash<QString, double> figures;
    for (const QString &line : QString::fromLocal8Bit(file.readAll()).split(u'\n')) {
        // Lines other than the result line are echoed when they look like job lines, timed lines
        // or "the …" notes.
        if (!line.startsWith(QStringLiteral("result "))) {
            if (line.contains(QStringLiteral("job ")) || line.contains(QStringLiteral(" s: "))
                || line.startsWith(QStringLiteral("the ")))
                std::printf("  %s\n", qPrintable(line.trimmed()));
            continue;
        }
        // For example, "result wall=1.5 menus=2" gives wall 1.5 and menus 2; a pair with no '=' or
        // with '=' first is skipped.
        for (const QString &pair : line.mid(7).split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(u'=');
            if (equals > 0)
                figures.insert(pair.left(equals), pair.mid(equals + 1).toDouble());
        }
    }
    // A failed run returns empty even if it printed figures, and so does a run with no result
    // line; the caller treats both as a failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return figures;
}

QString loadAverage()
{
    // Linux's load averages, returned as one trimmed line.
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    loadavg.open(QIODevice::ReadOnly);
    return QString::fromLatin1(loadavg.readAll().trimmed());
}

int runBench(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString why;
    const QStringList clips = sevenClips(&why);
    // The pictures and music are made only after the clips were made.
    const QStringList others = clips.isEmpty() ? QStringList() : picturesAndMusic(&why);
    if (others.isEmpty()) {
        std::fprintf(stderr, "cannot make the material: %s\n", qPrintable(why));
        return 1;
    }
    const QString dir = benchDir() + QStringLiteral("/menu-window-run");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString package = dir + QStringLiteral("/Person.dwproj");
    const QString self = QCoreApplication::applicationFilePath();
    // Runs this same program with --prepare, passing the pictures, the music, then -- and the
    // clips, which is the order prepare parses.
    if (!runProgram(self,
                    QStringList{QStringLiteral("--prepare"), package} + others
                        + QStringList{QStringLiteral("--")} + clips,
                    &why)) {
        std::fprintf(stderr, "cannot make the project: %s\n", qPrintable(why));
        return 1;
    }
    // why is printed as runProgram left it after the prepare run.
    std::printf("%s", qPrintable(why));

    // The default of 8 applies only when the variable is unset; a value that is not a number gives
    // 0.
    const int busy = qEnvironmentVariableIsSet("DISCWRIGHT_BENCH_BUSY")
                         ? qEnvironmentVariableIntValue("DISCWRIGHT_BENCH_BUSY")
                         : 8;
    std::vector<pid_t> spinners;
    for (int i = 0; i < busy; ++i) {
        // The child spins in spin; a failed fork (pid < 0) is not recorded, so fewer busy
        // processes run.
        const pid_t pid = fork();
        if (pid == 0) {
            spin();
            _exit(0);
        }
        if (pid > 0)
            spinners.push_back(pid);
    }
    std::printf("beside %d busy processes; load average %s\n", busy, qPrintable(loadAverage()));
    std::fflush(stdout);

    // The production bench is expected beside this program.
    const QString production
        = QCoreApplication::applicationDirPath() + QStringLiteral("/discwright-bench-production");
    // The reference runs first and the window second, back to back under the same busy processes.
    const QHash<QString, double> reference
        = runForResult({production,
                        QStringLiteral("--run"),
                        QStringLiteral("folder"),
                        dir + QStringLiteral("/reference.dvdmedia"),
                        QStringLiteral("--project"),
                        package},
                       dir + QStringLiteral("/reference.log"));
    std::printf("reference (discwright-bench-production, headless): total %.2f s, titles %.2f s, "
                "page %.2f s; load average %s\n",
                reference.value(QStringLiteral("wall")),
                reference.value(QStringLiteral("titles")),
                reference.value(QStringLiteral("menus")),
                qPrintable(loadAverage()));
    std::fflush(stdout);
    // Four arguments, as main's --window branch requires.
    const QHash<QString, double> ours = runForResult(
        {self, QStringLiteral("--window"), dir + QStringLiteral("/out/Person"), package},
        dir + QStringLiteral("/window.log"));
    std::printf("ours (the window on a private X display, after the preview and a cancelled run): "
                "total %.2f s, titles end at %.2f s, page %.2f s; load average %s\n",
                ours.value(QStringLiteral("wall")),
                ours.value(QStringLiteral("titles")),
                ours.value(QStringLiteral("menus")),
                qPrintable(loadAverage()));
    // The busy processes are killed and reaped after both runs, before the failure check, so none
    // outlives a failed bench.
    for (const pid_t pid : spinners) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (reference.isEmpty() || ours.isEmpty()) {
        std::fprintf(stderr, "a run failed (see the logs in %s)\n", qPrintable(dir));
        return 1;
    }
    const double oursPage = ours.value(QStringLiteral("menus"));
    const double referencePage = reference.value(QStringLiteral("menus"));
    // The max keeps a zero reference page from dividing by zero; for example, 30 s against 20 s
    // gives 1.50.
    std::printf("bench menu-window: ours %.2f s, reference %.2f s, ratio %.2f\n",
                oursPage,
                referencePage,
                oursPage / std::max(referencePage, 0.001));
    // Reached only on success, so the logs stay in place after a failure, as the message above
    // says.
    QDir(dir).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Reached when the program is started with --spin.
    if (argc >= 2 && std::strcmp(argv[1], "--spin") == 0)
        return spin();
    // At least five arguments: the flag, the package, and at least two more for prepare to split.
    if (argc >= 5 && std::strcmp(argv[1], "--prepare") == 0)
        return prepare(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--window") == 0)
        return runThroughWindow(argc, argv);
    // Any other arguments run the whole bench.
    return runBench(argc, argv);
}
