// A person's whole journey through the program, run by hand (scripts/person_journey.sh), never by
// ctest: four kinds of clips made with the ffmpeg program (a phone clip turned 90 degrees by its
// display matrix, a long 16:9 clip with a subtitles file, an interlaced 4:3 PAL MPEG-2 clip and an
// MKV with an English and a German track) go through the main window (offscreen, or on the
// display QT_QPA_PLATFORM names) as a person takes them: Add Video, chapters in the chapter editor,
// the German track and the subtitles in the video editor, a background from the template library,
// Save As; then a second process opens the package with File > Open, shows the preview on the
// menu and produces a DVD folder and an ISO image from the Burn sheet; a third reads both back
// with lsdvd, libdvdread, libdvdnav and the ffmpeg program. Each check prints one PASS or FAIL
// line; any FAIL ends the program with status 1. Screenshots go to <work>/shots.
//
//     discwright-person-journey <work folder> prepare|produce|check
//
// Main thread only (the program's own work; the window's jobs run where the window runs them).

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MarkerItem.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MainWindowDocumentHost.h"
#include "app/Controller/Panels/DocumentPanels.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/Controller/Panels/Workspace.h"
#include "app/Controller/SourceViewController.h"
#include "app/PreviewWindow/PreviewDisplayView.h"
#include "app/PreviewWindow/PreviewViewController.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/ConvertProgressWindow.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/SingleBackgroundView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/chaptereditor/Controller/ChapterEditorWindowController.h"
#include "app/chaptereditor/View/ChapterPlayerProgressView.h"
#include "app/production/DVDPlayer.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "bench/JourneyDisc.h"
#include "bench/WindowProcess.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/ProbeFixtures.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>

namespace {

using bench::processEventsFor;

// Times on the model's side are counted in millionths of a second: a mark at 4.0 s is 4000000, and
// a marker's time divided by this gives seconds again.
constexpr qint64 kSecond = 1000000;
// One PAL frame: a chapter starts on the picture that was marked.
constexpr double kFrameSeconds = 0.04;

// The clips, in the order they are added and their titles stand on the disc.
const QStringList kClipNames = {QStringLiteral("Phone.mp4"),
                                QStringLiteral("Harbour Wide.mp4"),
                                QStringLiteral("Camcorder 4x3.mpg"),
                                QStringLiteral("Holiday Two Languages.mkv")};
// Indexes into kClipNames and kClipSeconds; the disc's title number is the index plus one, so the
// wide clip is title 2 and the two-language clip title 4.
constexpr int kPhone = 0;
constexpr int kWide = 1;
constexpr int kFourThree = 2;
constexpr int kLanguages = 3;
// Each length matches the duration given to the ffmpeg program for that clip, and checkListing
// allows a title half a second either way of it.
const double kClipSeconds[] = {6.0, 12.0, 6.0, 8.0};
// The chapter marks set on the wide clip, and its subtitle's time.
const double kMarks[] = {4.0, 8.0};
// These match the times written into the subtitles file by makeClips, 00:00:01,000 to
// 00:00:05,000.
constexpr double kSubtitleFrom = 1.0;
constexpr double kSubtitleTo = 5.0;
// The two sine tones of the MKV: input 1 becomes the English track and input 2 the German one, and
// checkPictureAndSound listens for each on the disc.
constexpr double kEnglishHz = 440.0;
constexpr double kGermanHz = 880.0;

// Counts every FAIL line across the whole step; each step returns 1 when it is not zero, and main
// prints it in the closing summary line.
int failures = 0;

// A passing check prints its detail only when one is given; a failing one always prints it
// (possibly empty) after a colon, and counts toward the exit status.
void report(const QString &check, bool ok, const QString &detail = QString())
{
    if (ok && detail.isEmpty())
        std::printf("PASS %s\n", qPrintable(check));
    else if (ok)
        std::printf("PASS %s (%s)\n", qPrintable(check), qPrintable(detail));
    else {
        ++failures;
        std::printf("FAIL %s: %s\n", qPrintable(check), qPrintable(detail));
    }
    // Flushed at once so that each line reaches the script's log in order even if a later step
    // hangs or the process is killed.
    std::fflush(stdout);
}

// Every path of the journey derives from root, which main makes absolute. With root /w,
// clip(kWide) is /w/clips/Harbour Wide.mp4, folder() is /w/out/Journey, and its VIDEO_TS lies
// under that.
struct Work
{
    QString root;
    QString clips() const { return root + QStringLiteral("/clips"); }
    QString clip(int i) const { return clips() + u'/' + kClipNames[i]; }
    QString subtitles() const { return clips() + QStringLiteral("/Harbour Wide.srt"); }
    QString package() const { return root + QStringLiteral("/Journey.dwproj"); }
    QString expected() const { return root + QStringLiteral("/expected.json"); }
    QString output() const { return root + QStringLiteral("/out"); }
    QString folder() const { return output() + QStringLiteral("/Journey"); }
    QString image() const { return output() + QStringLiteral("/Journey.iso"); }
    QString shots() const { return root + QStringLiteral("/shots"); }
    QString scratch() const { return root + QStringLiteral("/scratch"); }
};

// Runs a program to its end and hands back everything it printed, standard error merged in so that
// error text lands in the report detail.
bool runProgram(const QString &program, const QStringList &args, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Waits at most ten minutes; a program that cannot start or does not finish in time yields
    // false, as does a crash or a nonzero exit code.
    const bool finished = process.waitForFinished(600000);
    *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Overwrites existing outputs and prints only errors, so on success output is usually empty and on
// failure it holds just the reason.
bool ffmpeg(const QStringList &args, QString *output)
{
    return runProgram(QStringLiteral("ffmpeg"),
                      QStringList{QStringLiteral("-y"),
                                  QStringLiteral("-hide_banner"),
                                  QStringLiteral("-loglevel"),
                                  QStringLiteral("error")}
                          + args,
                      output);
}

// A person waits a minute for a step unless the step says otherwise.
bool runUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    // Turns the event loop until done returns true or the limit passes; the result says which, and
    // callers that ignore it go on regardless.
    return bench::processEventsUntil(done, limitMs);
}

// ---- the clips ------------------------------------------------------------------------------

bool makeClips(const Work &work)
{
    // The same string out is reused by every run below, so each report's detail shows only the
    // text of the last ffmpeg run made for that clip.
    QDir().mkpath(work.clips());
    QString out;
    // A phone holds its clip upright by the display matrix (a rotate tag copied into it).
    const QString landscape = work.clips() + QStringLiteral("/landscape.mp4");
    // The second run copies the streams without encoding them again and only adds the rotate tag;
    // if the first run fails the second is never made.
    const bool phone
        = ffmpeg({"-f",
                  "lavfi",
                  "-i",
                  "testsrc2=size=320x180:rate=30:duration=6",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=frequency=660:sample_rate=48000:duration=6",
                  "-c:v",
                  "libx264",
                  "-preset",
                  "veryfast",
                  "-pix_fmt",
                  "yuv420p",
                  "-c:a",
                  "aac",
                  landscape},
                 &out)
          && ffmpeg(
              {"-i", landscape, "-c", "copy", "-metadata:s:v:0", "rotate=90", work.clip(kPhone)},
              &out);
    // A pass here says only that ffmpeg exited cleanly; whether the tag turns the picture is seen
    // later, when checkWidth finds the phone title 228 columns wide.
    report(QStringLiteral("clip: phone clip turned 90 degrees by its display matrix"), phone, out);

    // The long 16:9 clip: a dark harbour-blue picture with a small moving pattern in its top left,
    // so that a subtitle drawn into the lower part shows plainly.
    const bool wide = ffmpeg({"-f",
                              "lavfi",
                              "-i",
                              "color=c=0x203050:size=640x360:rate=25:duration=12[bg];"
                              "testsrc2=size=160x90:rate=25:duration=12[fg];"
                              "[bg][fg]overlay=16:16",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=frequency=550:sample_rate=48000:duration=12",
                              "-c:v",
                              "libx264",
                              "-preset",
                              "veryfast",
                              "-pix_fmt",
                              "yuv420p",
                              "-c:a",
                              "aac",
                              "-shortest",
                              work.clip(kWide)},
                             &out);
    // The overlay puts the 160x90 pattern at 16,16 of the 640x360 picture; checkPictureAndSound
    // compares exactly that corner on the disc.
    report(QStringLiteral("clip: long 16:9 H.264 clip"), wide, out);
    // One cue, written as plain bytes; a failed open or write leaves subtitles false and reports
    // the file's error string.
    QFile srt(work.subtitles());
    const bool subtitles
        = srt.open(QIODevice::WriteOnly)
          && srt.write("1\n00:00:01,000 --> 00:00:05,000\nWELCOME TO THE HARBOUR\n\n") > 0;
    // Closed before the video editor reads the file in chooseGermanAndSubtitles.
    srt.close();
    report(QStringLiteral("clip: subtitles file beside it"),
           subtitles,
           subtitles ? QString() : srt.errorString());

    // An interlaced PAL tape transfer, 4:3.
    const bool fourThree = ffmpeg({"-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=720x576:rate=25:duration=6",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=330:sample_rate=48000:duration=6",
                                   "-vf",
                                   "setdar=4/3",
                                   "-c:v",
                                   "mpeg2video",
                                   "-b:v",
                                   "4M",
                                   "-flags",
                                   "+ilme+ildct",
                                   "-top",
                                   "1",
                                   "-c:a",
                                   "mp2",
                                   "-f",
                                   "mpeg",
                                   work.clip(kFourThree)},
                                  &out);
    // The encoder flags make interlaced MPEG-2 with the top field first; the last check of
    // checkPictureAndSound expects every picture of title 3 to keep both flags.
    report(QStringLiteral("clip: interlaced 4:3 PAL MPEG-2"), fourThree, out);

    // English (440 Hz, the default track) and German (880 Hz).
    const bool languages = ffmpeg({"-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=320x240:rate=25:duration=8",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=48000:duration=8",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=880:sample_rate=48000:duration=8",
                                   "-map",
                                   "0:v",
                                   "-map",
                                   "1:a",
                                   "-map",
                                   "2:a",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "veryfast",
                                   "-pix_fmt",
                                   "yuv420p",
                                   "-c:a",
                                   "aac",
                                   "-metadata:s:a:0",
                                   "language=eng",
                                   "-metadata:s:a:1",
                                   "language=ger",
                                   "-disposition:a:0",
                                   "default",
                                   "-disposition:a:1",
                                   "0",
                                   work.clip(kLanguages)},
                                  &out);
    // The language tags and dispositions make English the default; choosing the second track in
    // the video editor is what puts the German tone on the disc.
    report(QStringLiteral("clip: MKV with an English and a German track"), languages, out);
    // Every clip is attempted and reported even after an earlier one fails, and only then does the
    // result decide whether prepare goes on.
    return phone && wide && subtitles && fourThree && languages;
}

// ---- the person's hand ----------------------------------------------------------------------

bool realPointer()
{
    // True only on an X display with xdotool on the path; offscreen or on other platforms every
    // press is a synthetic event sent straight to the widget.
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// A press of the widget's middle as a person's hand makes it: on an X display the real pointer
// moves there and clicks (whatever lies on top there takes it), elsewhere the press is sent to
// the widget.
void press(QWidget *widget)
{
    // A missing widget is ignored, so a press on a button the window never made does nothing and
    // the check after it reports the outcome.
    if (!widget)
        return;
    if (!realPointer()) {
        // Clicks the widget's centre with the left button without moving any real pointer,
        // whatever may cover it on screen.
        QTest::mouseClick(widget, Qt::LeftButton);
        return;
    }
    // The widget may still be appearing: up to five seconds for it to show, then a short pause so
    // that its geometry and stacking settle before the point is taken.
    runUntil([&] { return widget->isVisible(); }, 5000);
    processEventsFor(200);
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    // What the pointer will find there, when it is not the widget: the press goes elsewhere.
    QWidget *under = QApplication::widgetAt(at);
    // Printed only as a clue in the log; the click is made anyway, because a person's click would
    // land on whatever is on top.
    if (under != widget && !widget->isAncestorOf(under))
        std::printf("the press on %s (%s) at %d,%d finds %s (%s) on top\n",
                    widget->metaObject()->className(),
                    qPrintable(widget->objectName()),
                    at.x(),
                    at.y(),
                    under ? under->metaObject()->className() : "nothing",
                    under ? qPrintable(under->objectName()) : "");
    // --sync makes xdotool wait until the pointer has really moved before it clicks with button 1.
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"),
                   QStringLiteral("--sync"),
                   QString::number(at.x()),
                   QString::number(at.y()),
                   QStringLiteral("click"),
                   QStringLiteral("1")});
    // The event loop turns while the pointer moves: the press may open a window that runs its
    // own loop.
    if (!runUntil([&] { return pointer.state() == QProcess::NotRunning; }, 20000))
        pointer.kill();
    // Leaves time for the click's effects, such as a sheet opening, to reach the window before the
    // caller looks.
    processEventsFor(300);
}

// ---- the window -----------------------------------------------------------------------------

// The file dialogs as a person answers them.
class JourneyOpenPanel : public OpenPanel
{
public:
    // Each call takes the oldest queued answer, so answers must be pushed in the order the window
    // asks; with none left the window is given no files.
    QStringList chooseFiles(QWidget *, Kind, const QString &) override
    {
        if (files.empty())
            return {};
        QStringList chosen = files.front();
        files.pop_front();
        return chosen;
    }
    // Every folder question gets the same answer, whatever the title or starting folder; produce
    // sets it before pressing Choose.
    QString chooseDirectory(QWidget *, const QString &, const QString &, const QString &) override
    {
        return directory;
    }
    // Answers for chooseFiles, first in first out.
    std::deque<QStringList> files;
    QString directory;
};

// The desktop's file manager is not asked to show the results.
class JourneyWorkspace : public Workspace
{
public:
    // Nothing is opened; claiming success keeps the window from raising an alert about it.
    bool openURL(const QUrl &) override { return true; }
    bool openFile(const QString &) override { return true; }
    bool selectFile(const QString &path) override
    {
        // Paths the window asked to reveal, kept for inspection instead of shown.
        selected << path;
        return true;
    }
    QStringList selected;
};

// The document's questions: the save and open panels answered with the journey's package, every
// alert recorded (and shown, so that its screenshot could be taken).
class JourneyPanels : public DocumentPanels
{
public:
    using DocumentPanels::DocumentPanels;
    // Closing or replacing a document never stops to ask, and its unsaved changes are dropped.
    SaveChanges askSaveChanges() override { return SaveChanges::DontSave; }
    // Both paths are empty until the step sets them: prepare sets savePath before Save As, and
    // reopen sets openPath before File > Open.
    QString chooseOpenPath(const QString &) override { return openPath; }
    QString chooseSavePath(const QString &, const QString &) override { return savePath; }
    bool confirmReplace(const QString &) override { return true; }
    // Alerts are collected instead of blocking the loop; Save As and File > Open put them into
    // their report's detail, and Save As fails if any came.
    void showAlert(const QString &message, const QString &informative) override
    {
        alerts << message + u' ' + informative;
    }
    void showAlertMessage(const AlertMessage &alert) override
    {
        alerts << alert.key + u' ' + alert.names.join(u", ") + u' ' + alert.reason;
    }
    QString openPath;
    QString savePath;
    QStringList alerts;
};

// Keeps the program's temporary root, runtime folder and settings inside the work folder.
void keepHomeIn(const Work &work)
{
    // Must run before QApplication is made, since Qt takes the platform at that moment; a platform
    // the caller already named, such as xcb, is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::keepHomeIn(work.root + QStringLiteral("/home"));
}

// The main window with its document, as the program's start makes them.
struct Window
{
    // The order matters: the file and workspace answers are installed before the controller
    // exists, the controller is made known to ControllerFunction before the host uses it, and the
    // panels take the main window as their parent.
    explicit Window(const Work &work)
        : work(work)
    {
        openPanel = std::make_shared<JourneyOpenPanel>();
        workspace = std::make_shared<JourneyWorkspace>();
        OpenPanel::install(openPanel);
        Workspace::install(workspace);
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        panels = std::make_shared<JourneyPanels>(controller->window());
        host = std::make_unique<MainWindowDocumentHost>(*controller, panels, [] {});
        host->install();
        // The untitled document is what a fresh start of the program shows; idle then waits for
        // any work it begins before the window is shown.
        host->documentController().openUntitledDocumentAndDisplay();
        idle();
        controller->window()->show();
        processEventsFor(300);
    }
    // The host goes first, the reverse of the order it was made in, and the global controller is
    // cleared before the last reference here is dropped.
    ~Window()
    {
        host.reset();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    // Settled means both that the document host runs no job and that the source list imports
    // nothing; two minutes by default, as imports and saves can be slow.
    bool idle(int limitMs = 120000)
    {
        return runUntil(
            [&] { return !host->isJobRunning() && !controller->sourceController()->isImporting(); },
            limitMs);
    }

    // Name is the menu action's key as the controller knows it, such as "saveDocumentAs:"; an
    // unknown key gives no action and fails at once like a disabled one.
    bool command(const char *name)
    {
        QAction *action = controller->menuAction(QString::fromUtf8(name));
        // A person waits for a command that is greyed out while the window finishes a step.
        if (!action || !runUntil([&] { return action->isEnabled(); }, 10000)) {
            std::printf("the command %s stays disabled\n", name);
            return false;
        }
        // Three turns of the loop let the action's immediate effects happen; anything longer is
        // waited for by the caller.
        action->trigger();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return true;
    }

    // Grabs the widget as it is drawn now and saves it as <shots>/<name>.png; an empty result
    // means no widget or a failed save, and nothing is printed then.
    QString shot(QWidget *widget, const QString &name)
    {
        QDir().mkpath(work.shots());
        const QString path = work.shots() + u'/' + name + QStringLiteral(".png");
        if (!widget || !widget->grab().save(path))
            return QString();
        std::printf("shot %s\n", qPrintable(path));
        return path;
    }

    // The window with a sheet drawn where it hangs over it, as a person sees the two.
    QString shotWithSheet(QWidget *sheet, const QString &name)
    {
        QDir().mkpath(work.shots());
        QPixmap picture = controller->window()->grab();
        QPainter painter(&picture);
        // Both geometries are in screen coordinates for top-level windows, so the difference
        // places the sheet: a window at 100,50 and a sheet at 340,80 put the sheet's picture at
        // 240,30.
        const QPoint at = sheet->geometry().topLeft() - controller->window()->geometry().topLeft();
        painter.drawPixmap(at, sheet->grab());
        painter.end();
        const QString path = work.shots() + u'/' + name + QStringLiteral(".png");
        picture.save(path);
        std::printf("shot %s\n", qPrintable(path));
        return path;
    }

    // A fresh copy of the source list each call, so counts taken before and after an import
    // differ.
    QList<DVDTitleDataRef> titles() const { return controller->sourceController()->titleArray(); }
    // A title belongs to a clip when its first media file has the clip's file name; the first such
    // title wins, and null means none matched.
    DVDTitleDataRef titleOf(int clip) const
    {
        for (const DVDTitleDataRef &title : titles())
            if (!title->mediaArray().isEmpty()
                && QFileInfo(title->mediaArray().first()->path()).fileName() == kClipNames[clip])
                return title;
        return nullptr;
    }
    MediaDataRef clipOf(int clip) const
    {
        const DVDTitleDataRef title = titleOf(clip);
        return title ? title->mediaArray().first() : nullptr;
    }
    // Selecting the title is what makes commands such as the chapter and video editors act on it;
    // returns false when the clip has no title.
    bool select(int clip)
    {
        const DVDTitleDataRef title = titleOf(clip);
        if (!title)
            return false;
        controller->sourceController()->selectedSingleTitle(title);
        QCoreApplication::processEvents();
        return true;
    }
    // Null when the disc has no menu yet; callers test it before use.
    DVDMenuRef firstPage() const { return controller->dvd()->menus().value(0); }

    // A reference: the Work given to the constructor must outlive the window, which it does in
    // each step where both live on the stack.
    const Work &work;
    std::shared_ptr<JourneyOpenPanel> openPanel;
    std::shared_ptr<JourneyWorkspace> workspace;
    std::shared_ptr<MainWindowController> controller;
    std::shared_ptr<JourneyPanels> panels;
    std::unique_ptr<MainWindowDocumentHost> host;
};

// Each marker's time becomes seconds with three decimals: 8000000 gives "8.000", so marks at 4 s
// and 8 s read "4.000, 8.000". A null clip gives the empty string.
QString markTimes(const MediaDataRef &clip)
{
    QStringList times;
    if (clip)
        for (const MarkerItemRef &marker : clip->markerArray())
            times << QString::number(double(marker->markOriginTime()) / kSecond, 'f', 3);
    return times.join(u", ");
}

bool addClips(Window &window)
{
    QStringList paths;
    for (int i = 0; i < kClipNames.size(); ++i)
        paths << window.work.clip(i);
    // All four paths go in as one answer, as a person selecting four files in one dialog, in
    // kClipNames order.
    window.openPanel->files.push_back(paths);
    press(window.controller->addVideoButton());
    const bool ended = window.idle();
    report(QStringLiteral("Add Video imports the four clips"),
           ended && window.titles().size() == 4,
           QStringLiteral("%1 titles").arg(window.titles().size()));
    const DVDMenuRef page = window.firstPage();
    // A missing page counts as zero title items and fails the check.
    const qsizetype items = page ? DVDMenuExtention::titleItems(*page).size() : 0;
    report(QStringLiteral("the four titles stand on the menu page"),
           items == 4,
           QStringLiteral("%1 title items").arg(items));
    // A short pause so that the title list's thumbnails have time to be drawn before the
    // screenshots.
    processEventsFor(500);
    window.shot(window.controller->sourceController()->tableView(), QStringLiteral("1-title-list"));
    window.shot(window.controller->window(), QStringLiteral("1-main-window-four-clips"));
    // Only the title count decides whether prepare goes on; a wrong menu item count is reported
    // but does not stop the journey.
    return window.titles().size() == 4;
}

void addChapters(Window &window)
{
    ChapterEditorWindowController *editor = window.controller->chapterEditController();
    // Short-circuits: without the wide title selected the command is not tried, and without the
    // command no wait for the editor.
    const bool opened = window.select(kWide) && window.command("openVideoChapterWindowMAction:")
                        && runUntil([&] { return editor->isOpen(); }, 20000);
    report(QStringLiteral("the chapter editor opens on the 16:9 clip"), opened);
    if (!opened)
        return;
    // The first frame request shows the player has started; pausing before that point could be
    // undone when playback begins.
    runUntil([&] { return editor->player()->frameRequestCount() > 0; }, 20000);
    editor->pause();
    for (const double mark : kMarks) {
        // Marks are seconds and the editor's times are millionths: 4.0 becomes 4000000, and the
        // play head must come within 20000 of it, half a 0.04 s PAL frame.
        const qint64 t = qint64(std::llround(mark * kSecond));
        editor->seek(t);
        const bool reached = runUntil(
            [&] { return std::llabs(editor->playerProgressView()->currentTime() - t) <= 20000; },
            20000);
        QPushButton *add = editor->button(QStringLiteral("addMarkButton"));
        const bool enabled = runUntil([&] { return add->isEnabled(); }, 10000);
        report(QStringLiteral("the chapter editor's play head goes to %1 s and Add is enabled")
                   .arg(mark),
               reached && enabled);
        // The press happens even when the play head or button check failed, so the marks that
        // result are still read and reported below.
        press(add);
    }
    // The tiles' stills are made behind the sheet.
    processEventsFor(1500);
    window.shot(editor->window(), QStringLiteral("2-chapter-editor"));
    // Done closes the editor and is when the marks reach the clip; they are read only after the
    // editor is gone.
    press(editor->button(QStringLiteral("doneButton")));
    runUntil([&] { return !editor->isOpen(); }, 20000);
    const QString marks = markTimes(window.clipOf(kWide));
    report(QStringLiteral("the clip keeps chapter marks at 4 s and 8 s"),
           marks == QStringLiteral("4.000, 8.000"),
           marks);
}

// Opens the video editor on the clip, runs work and presses Done.
bool editClip(Window &window,
              int clip,
              const std::function<void(COMVideoEditorWindowController &)> &work)
{
    // One video editor serves all clips: which clip it edits follows the title selected just
    // before the command.
    COMVideoEditorWindowController *editor = window.controller->com_videoEditController();
    if (!window.select(clip) || !window.command("editAction:")
        || !runUntil([&] { return editor->isVisible(); }, 20000))
        return false;
    // Half a second for the editor to fill its controls before it is paused and worked on.
    processEventsFor(500);
    editor->pause();
    work(*editor);
    press(editor->doneButton());
    // Whatever work did, true means only that the editor closed after Done.
    return runUntil([&] { return !editor->isVisible(); }, 20000);
}

void chooseGermanAndSubtitles(Window &window, QJsonObject &expected)
{
    QStringList tracks;
    const bool german = editClip(window, kLanguages, [&](COMVideoEditorWindowController &editor) {
        // The track names are gathered for the report so that a missing track shows which ones
        // were offered.
        QComboBox *popup = editor.audioTrackPopBtn();
        for (int i = 0; i < popup->count(); ++i)
            tracks << popup->itemText(i);
        // findText gives -1 when no track has that name, and then the editor is left on its
        // current track.
        const int second = popup->findText(QStringLiteral("Audio Track 2"));
        if (second >= 0) {
            popup->setCurrentIndex(second);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is
            // emitted here as the popup would when a person picks the entry.
            emit popup->activated(second);
        }
        window.shot(&editor, QStringLiteral("3-video-editor-audio-track"));
    });
    report(QStringLiteral("the video editor offers both tracks of the MKV"),
           tracks.contains(QStringLiteral("Audio Track 2")),
           tracks.join(u", "));
    const MediaDataRef languages = window.clipOf(kLanguages);
    report(QStringLiteral("\"Audio Track 2\" is kept for the MKV"),
           german && languages,
           languages ? QStringLiteral("audio track tag %1").arg(languages->audioTreamTag())
                     : QString());
    // The tag is written to expected.json so that the produce step can compare it with what the
    // reopened package holds.
    if (languages)
        expected[QStringLiteral("audioTrackTag")] = double(languages->audioTreamTag());

    const bool subtitled = editClip(window, kWide, [&](COMVideoEditorWindowController &editor) {
        // Sets the file as the editor's own chooser would after a person picked it; the tab change
        // that follows is only for the screenshot.
        editor.openSubtitlePath(window.work.subtitles());
        // The subtitle page, as a person has it in front of them after choosing the file.
        for (int i = 0; i < editor.rightEditSegment()->count(); ++i)
            if (editor.rightEditSegment()->tabText(i).contains(QStringLiteral("Subtitle")))
                editor.rightEditSegment()->setCurrentIndex(i);
        processEventsFor(800);
        window.shot(&editor, QStringLiteral("4-video-editor-subtitle"));
    });
    const MediaDataRef wide = window.clipOf(kWide);
    // Empty when the clip or its movie is missing, and an empty path still goes into
    // expected.json, where reopen's non-empty test catches it.
    const QString path = wide && wide->movie() ? wide->movie()->subtitlePath() : QString();
    report(QStringLiteral("the subtitles file is set on the 16:9 clip"),
           subtitled && path == window.work.subtitles(),
           path);
    expected[QStringLiteral("subtitlePath")] = path;
}

void pickTemplateBackground(Window &window, QJsonObject &expected)
{
    BackgroundPictureWindowController *sheet
        = window.controller->menuEditController()->pictureEditController();
    // The sheet's library must hold at least two pictures, so that one differs from the page's
    // current background.
    const bool opened = window.command("openBackgroundPictrueButtonMAction:")
                        && runUntil([&] { return sheet->isOpen(); }, 20000);
    report(QStringLiteral("the background sheet opens with the template library"),
           opened && sheet->backgroundCells().size() >= 2,
           QStringLiteral("%1 library pictures").arg(sheet->backgroundCells().size()));
    if (!opened || sheet->backgroundCells().size() < 2)
        return;
    const DVDMenuRef page = window.firstPage();
    // Empty when the page has no background yet; then any library picture counts as different.
    const QString before
        = page && page->backgroundResource() ? page->backgroundResource()->fullPath() : QString();
    // A library picture other than the page's own.
    SingleBackgroundView *chosen = nullptr;
    // The last cell with a picture that differs from the page's own is taken.
    for (SingleBackgroundView *cell : sheet->backgroundCells())
        if (cell->backSource() && cell->backSource()->fullPath() != before)
            chosen = cell;
    if (!chosen)
        return;
    press(chosen);
    processEventsFor(300);
    window.shot(sheet->window(), QStringLiteral("5-template-backgrounds"));
    // Apply closes the sheet; the background is read after it is gone.
    press(sheet->button(QStringLiteral("applyButton")));
    runUntil([&] { return !sheet->isOpen(); }, 20000);
    const QString after
        = page && page->backgroundResource() ? page->backgroundResource()->fullPath() : QString();
    // The check wants a non-empty path equal to the chosen picture's and different from the one
    // before.
    report(QStringLiteral("the page takes the chosen template background"),
           !after.isEmpty() && after == chosen->backSource()->fullPath() && after != before,
           QFileInfo(after).fileName());
    expected[QStringLiteral("background")] = after;
}

// Makes the clips, builds the project through the window and saves it; expected.json holds what
// the other steps compare against.
int prepare(const Work &work, int argc, char **argv)
{
    // Only a folder of an earlier journey is emptied: never one the person keeps other things in.
    const QStringList inside
        = QDir(work.root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // A new or empty folder, or one that holds a clips folder, passes; a folder with anything else
    // and no clips stops here with status 1, before anything is deleted.
    if (!inside.isEmpty() && !inside.contains(QStringLiteral("clips"))) {
        std::fprintf(
            stderr, "%s holds other files; name an empty or new folder\n", qPrintable(work.root));
        return 1;
    }
    // Everything in the work folder goes, an earlier package, discs and shots included, so each
    // journey starts from nothing.
    QDir(work.root).removeRecursively();
    QDir().mkpath(work.root);
    keepHomeIn(work);
    QApplication app(argc, argv);
    // Must follow the QApplication, since it sets up the application object the window then uses.
    bench::startAsTheProgram();
    if (!makeClips(work))
        return 1;
    Window window(work);
    QJsonObject expected;
    if (!addClips(window))
        return 1;
    // These three steps report their own failures but never stop the journey, so the save and the
    // later steps still run.
    addChapters(window);
    chooseGermanAndSubtitles(window, expected);
    pickTemplateBackground(window, expected);
    processEventsFor(1000);
    window.shot(window.controller->canvasBgView(), QStringLiteral("6-menu-page"));
    window.shot(window.controller->window(), QStringLiteral("6-main-window-edited"));

    // Save As writes a package folder; its project file is what the check below looks for.
    window.panels->savePath = work.package();
    const bool saved = window.command("saveDocumentAs:") && window.idle();
    report(QStringLiteral("Save As writes the package"),
           saved && QFileInfo(work.package() + QStringLiteral("/project")).isFile()
               && window.panels->alerts.isEmpty(),
           window.panels->alerts.join(u"; "));
    QFile file(work.expected());
    // Written even after failures, holding whatever values the steps could record; a value never
    // recorded is simply absent.
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(expected).toJson());
    return failures == 0 ? 0 : 1;
}

// ---- reopen, preview, Burn ------------------------------------------------------------------

bool reopen(Window &window, const QJsonObject &expected)
{
    // Opened over the untitled document the window started with; askSaveChanges answers DontSave
    // should the window ask about it.
    window.panels->openPath = window.work.package();
    const bool opened = window.command("openDocument:") && window.idle()
                        && runUntil([&] { return window.titles().size() == 4; }, 60000);
    report(QStringLiteral("File > Open reopens the package with its four titles"),
           opened,
           QStringLiteral("%1 titles; %2")
               .arg(window.titles().size())
               .arg(window.panels->alerts.join(u"; ")));
    if (!opened)
        return false;
    const QString marks = markTimes(window.clipOf(kWide));
    report(QStringLiteral("reopened: the chapter marks came back"),
           marks == QStringLiteral("4.000, 8.000"),
           marks);
    const MediaDataRef languages = window.clipOf(kLanguages);
    // A missing audioTrackTag key reads as -1 and so fails the comparison.
    report(QStringLiteral("reopened: the MKV's chosen track came back"),
           languages
               && double(languages->audioTreamTag())
                      == expected.value(QStringLiteral("audioTrackTag")).toDouble(-1),
           languages ? QString::number(languages->audioTreamTag()) : QString());
    const MediaDataRef wide = window.clipOf(kWide);
    const QString subtitles = wide && wide->movie() ? wide->movie()->subtitlePath() : QString();
    report(QStringLiteral("reopened: the subtitles came back"),
           !subtitles.isEmpty()
               && subtitles == expected.value(QStringLiteral("subtitlePath")).toString(),
           subtitles);
    const DVDMenuRef page = window.firstPage();
    const QString background
        = page && page->backgroundResource() ? page->backgroundResource()->fullPath() : QString();
    report(QStringLiteral("reopened: the template background came back"),
           !background.isEmpty()
               && background == expected.value(QStringLiteral("background")).toString(),
           QFileInfo(background).fileName());
    processEventsFor(1000);
    window.shot(window.controller->window(), QStringLiteral("7-main-window-reopened"));
    return true;
}

// The preview window is looked for right after the press, so it must be showing by the time press
// returns.
void preview(Window &window)
{
    press(window.controller->previewButton());
    PreviewWindowController *preview = window.controller->previewController();
    if (!preview || !preview->isVisible()) {
        report(QStringLiteral("the preview opens"), false, QStringLiteral("no preview window"));
        return;
    }
    PreviewViewController *view = preview->previewController();
    // Up to three minutes: the menu must be loaded, a menu chosen to play and a first frame drawn.
    const bool onMenu = runUntil(
        [&] {
            return view->player()->dvd() && view->player()->currentPlayMenu()
                   && !view->displayView()->currentFrame().isNull();
        },
        180000);
    report(QStringLiteral("the preview plays the menu"), onMenu);
    // The menu's moving pictures get under way before the person looks.
    processEventsFor(2500);
    window.shot(preview, QStringLiteral("8-preview-menu"));
    // Closes the preview as a dialog; the main window is then waited for before Burn is pressed.
    preview->reject();
    runUntil([&] { return window.controller->window()->isVisible(); }, 20000);
    processEventsFor(500);
}

// Burn, the kind (1 folder, 3 image), PAL, the name and the folder, then Start; true once the run
// ended with the result.
bool produce(Window &window, int kind, const QString &label)
{
    press(window.controller->burnButton());
    BurnSettingWindow *sheet = window.controller->burnSettingWindow();
    if (!runUntil([&] { return sheet->isVisible(); }, 10000)) {
        report(QStringLiteral("the Burn sheet opens"), false, window.panels->alerts.join(u"; "));
        return false;
    }
    // The button ids of the kind group are 1 for a DVD folder and 3 for an ISO image, as
    // produceDiscs passes them.
    sheet->burnType()->button(kind)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText(QStringLiteral("Journey"));
    QDir().mkpath(window.work.output());
    // The folder chooser's answer; the output folder is made first so that it exists when chosen.
    window.openPanel->directory = window.work.output();
    press(sheet->chooseFolderButton());
    processEventsFor(300);
    window.shotWithSheet(sheet, QStringLiteral("9-burn-sheet-") + label);
    window.shot(sheet, QStringLiteral("9-burn-sheet-alone-") + label);
    // A disabled Start means the sheet is missing something, and the window's status text goes
    // into the report.
    if (!sheet->startButton()->isEnabled()) {
        report(QStringLiteral("the Burn sheet can start (%1)").arg(label),
               false,
               window.controller->statusString());
        return false;
    }
    press(sheet->startButton());
    ConvertProgressWindowController *progress
        = window.controller->convertProgressWindowController();
    QStringList alerts;
    bool progressShot = false;
    QElapsedTimer clock;
    clock.start();
    // Up to an hour for the whole run: a progress screenshot once after four seconds, and every
    // alert answered and recorded on each turn so that none blocks the run.
    runUntil(
        [&] {
            if (!progressShot && clock.elapsed() > 4000
                && window.controller->progressWindow()->window()->isVisible()) {
                window.shot(window.controller->progressWindow()->window(),
                            QStringLiteral("10-progress-") + label);
                progressShot = true;
            }
            bench::answerAlerts(alerts);
            return !progress->isRunning();
        },
        3600 * 1000);
    // The run's own result decides the check; the alerts answered during it are added to the
    // detail.
    const ProductionResult result = window.controller->lastProductionRequest().result;
    report(QStringLiteral("Burn produces the %1").arg(label),
           result.state == ProductionResult::State::Done,
           (result.reason + u' ' + alerts.join(u"; ")).trimmed());
    return result.state == ProductionResult::State::Done;
}

// The second process: it reopens the package saved by prepare, shows the preview and makes both
// discs.
int produceDiscs(const Work &work, int argc, char **argv)
{
    keepHomeIn(work);
    QApplication app(argc, argv);
    bench::startAsTheProgram();
    QFile file(work.expected());
    // A missing or unreadable expected.json gives an empty object, and every comparison of reopen
    // against it then fails.
    const QJsonObject expected = file.open(QIODevice::ReadOnly)
                                     ? QJsonDocument::fromJson(file.readAll()).object()
                                     : QJsonObject();
    // Earlier discs are removed so that the two checks at the end see only what this run made.
    QDir(work.output()).removeRecursively();
    Window window(work);
    if (!reopen(window, expected))
        return 1;
    preview(window);
    // Both kinds are made even if the first fails; the two file checks below report each on its
    // own.
    produce(window, 1, QStringLiteral("DVD folder"));
    produce(window, 3, QStringLiteral("ISO image"));
    report(QStringLiteral("the DVD folder is there"),
           QFileInfo(work.folder() + QStringLiteral("/VIDEO_TS")).isDir());
    report(QStringLiteral("the ISO image is there"), QFileInfo(work.image()).isFile());
    return failures == 0 ? 0 : 1;
}

// ---- the disc read back ---------------------------------------------------------------------

// The picture of a title stream at t seconds (its picture number t x 25, counted from the
// title's first), 720x576 as stored; null when it cannot be decoded. Saved under the shots with
// a name, or in the scratch folder without one.
QImage pictureAt(const Work &work, const QString &stream, double t, const QString &name = QString())
{
    // With a name the picture is kept as a screenshot and printed; without one it goes to the
    // scratch folder, named after the stream and the time, such as picture-title2-3.png.
    const bool shown = !name.isEmpty();
    const QString path = (shown ? work.shots() + u'/' + name
                                : work.scratch()
                                      + QStringLiteral("/picture-%1-%2")
                                            .arg(QFileInfo(stream).completeBaseName())
                                            .arg(t))
                         + QStringLiteral(".png");
    QString out;
    // PAL pictures come 25 to the second: t 3.0 selects picture 75, counted from 0.
    const int number = int(std::lround(t * 25.0));
    // The comma inside eq is escaped so the filter graph does not read it as a separator; -vsync 0
    // keeps ffmpeg from repeating or dropping the picture.
    if (!ffmpeg({"-i",
                 stream,
                 "-vf",
                 QStringLiteral("select=eq(n\\,%1)").arg(number),
                 "-vsync",
                 "0",
                 "-frames:v",
                 "1",
                 path},
                &out))
        return QImage();
    if (shown)
        std::printf("shot %s\n", qPrintable(path));
    // Reads the PNG just written; a failed decode yields a null image.
    return QImage(path);
}

// The clip's own picture at t seconds as the ffmpeg program shows it (turned by its display
// matrix), scaled to size.
QImage clipPictureAt(const Work &work, const QString &clip, double t, QSize size)
{
    // Named after the clip and time, so each clip picture is made once per time and overwritten on
    // the next run.
    const QString path
        = work.scratch()
          + QStringLiteral("/clip-%1-%2.png").arg(QFileInfo(clip).completeBaseName()).arg(t);
    QString out;
    // -ss before -i seeks in the input, and the scale makes the picture exactly the size of place,
    // so its pixels line up one for one with the disc's.
    if (!ffmpeg({"-ss",
                 QString::number(t, 'f', 3),
                 "-i",
                 clip,
                 "-frames:v",
                 "1",
                 "-vf",
                 QStringLiteral("scale=%1:%2").arg(size.width()).arg(size.height()),
                 path},
                &out))
        return QImage();
    return QImage(path);
}

// The mean difference of the colours of area of the disc's picture against the clip's picture
// placed at place in it.
double difference(const QImage &disc, const QImage &clip, const QRect &place, const QRect &area)
{
    // Every second pixel in each direction is compared, a quarter of the area, which is enough to
    // tell pictures apart.
    double sum = 0.0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QRgb a = disc.pixel(x, y);
            // The clip picture starts at place's top-left in the disc picture: for the phone clip,
            // disc pixel 254,8 is compared with clip pixel 8,8. area must lie inside place for
            // this to stay in the clip picture.
            const QRgb b = clip.pixel(x - place.left(), y - place.top());
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                   + std::abs(qBlue(a) - qBlue(b));
            ++count;
        }
    // The sum over three channels is divided by 3 times the samples, giving a mean per channel
    // from 0 to 255; an empty area gives 255, the largest difference.
    return count ? sum / (3.0 * count) : 255.0;
}

// The title's pictures follow its clip: at each time, the disc's picture is nearer to the clip's
// own picture of that time than to the clip's pictures a second before and after. (A title once
// showed pictures of other times, held still for seconds.)
void checkPicturesFollowTheClip(
    const Work &work, const QString &title, int clip, const QRect &place, const QRect &area)
{
    QStringList seen;
    bool follows = true;
    // Times 1.5 s apart that keep a second clear of both ends: 1, 2.5 and 4 s for a 6 s clip, and
    // 1 to 10 s for the 12 s one.
    for (double t = 1.0; t < kClipSeconds[clip] - 1.0; t += 1.5) {
        const QImage disc = pictureAt(work, title, t);
        // A picture the disc does not yield fails the check and is noted, and the remaining times
        // are still tried.
        if (disc.isNull()) {
            follows = false;
            seen << QStringLiteral("%1 s: no picture").arg(t);
            continue;
        }
        double own = 0.0;
        double nearest = 1.0e9;
        double nearestTime = t;
        // t - 1 is compared first, so on an equal difference the earlier time is taken as nearest
        // and the check fails.
        for (const double other : {t - 1.0, t, t + 1.0}) {
            const QImage picture = clipPictureAt(work, work.clip(clip), other, place.size());
            if (picture.isNull())
                continue;
            const double d = difference(disc, picture, place, area);
            if (other == t)
                own = d;
            if (d < nearest) {
                nearest = d;
                nearestTime = other;
            }
        }
        // One time whose nearest picture is not its own fails the whole clip.
        follows = follows && nearestTime == t;
        seen << QStringLiteral("%1 s: like the clip at %2 s (%3 against %4)")
                    .arg(t)
                    .arg(nearestTime)
                    .arg(nearest, 0, 'f', 1)
                    .arg(own, 0, 'f', 1);
    }
    report(QStringLiteral("%1's pictures follow the clip's, time for time").arg(kClipNames[clip]),
           follows,
           seen.join(u"; "));
}

// A pixel counts as white only when all three channels are above 200, as white subtitle letters
// are and the dark blue picture is not.
int whitePixels(const QImage &picture, const QRect &area)
{
    int white = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            white += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200 ? 1 : 0;
        }
    return white;
}

// Each length with three decimals, comma-separated, as the chapter checks print them.
QString lengths(const QList<double> &seconds)
{
    QStringList text;
    for (const double s : seconds)
        text << QString::number(s, 'f', 3);
    return text.join(u", ");
}

void checkListing(const QString &what, const QString &disc)
{
    // Each title's format, aspect, length, chapters, audio and subpicture languages come from this
    // listing.
    const journey::DiscListing listing = journey::listDisc(disc);
    report(QStringLiteral("lsdvd reads the %1").arg(what), listing.ok, listing.error);
    if (!listing.ok)
        return;
    // Titles beyond the fourth are left out below, and fewer than four are checked as far as they
    // go.
    report(QStringLiteral("%1: four titles").arg(what),
           listing.titles.size() == 4,
           QStringLiteral("%1 titles").arg(listing.titles.size()));
    for (int i = 0; i < listing.titles.size() && i < 4; ++i) {
        const journey::DiscTitle &title = listing.titles[i];
        const QString name
            = QStringLiteral("%1: title %2 (%3)").arg(what).arg(i + 1).arg(kClipNames[i]);
        // Every title is PAL 16:9, the 4:3 and upright clips too: their pictures stand between
        // bars in the wide frame.
        report(name + QStringLiteral(" is PAL 16:9"),
               title.format == QStringLiteral("PAL") && title.aspect == QStringLiteral("16/9"),
               title.format + u' ' + title.aspect);
        report(name + QStringLiteral(" lasts as its clip"),
               std::abs(title.lengthSeconds - kClipSeconds[i]) <= 0.5,
               QStringLiteral("%1 s").arg(title.lengthSeconds, 0, 'f', 3));
        if (i == kWide) {
            // The 12 s clip cut at 4 s and 8 s gives three chapters of 4 s; each may miss by one
            // 0.04 s frame and a millisecond of rounding.
            bool where = title.chapterSeconds.size() == 3;
            for (const double length : title.chapterSeconds)
                where = where && std::abs(length - 4.0) <= kFrameSeconds + 0.001;
            report(name + QStringLiteral(" has its chapters where they were marked (4 s, 8 s)"),
                   where,
                   QStringLiteral("chapter lengths %1").arg(lengths(title.chapterSeconds)));
        } else {
            report(name + QStringLiteral(" is one chapter"),
                   title.chapterSeconds.size() == 1,
                   QStringLiteral("chapter lengths %1").arg(lengths(title.chapterSeconds)));
        }
        QStringList audio;
        for (const journey::DiscAudio &stream : title.audio)
            audio << QStringLiteral("%1 %2 %3ch")
                         .arg(stream.langcode, stream.format)
                         .arg(stream.channels);
        // Only one audio stream is expected even for the MKV: the German track chosen in the video
        // editor alone reaches the disc.
        report(name + QStringLiteral(" carries one AC-3 audio stream"),
               title.audio.size() == 1 && title.audio.first().format == QStringLiteral("ac3"),
               audio.join(u"; "));
        // Subtitles are drawn into the picture: the disc carries no subpicture stream for them.
        report(name + QStringLiteral(" has no subpicture stream (subtitles are in the picture)"),
               title.subpictureLanguages.isEmpty(),
               title.subpictureLanguages.join(u", "));
    }
}

void checkMenuWalk(const QString &what, const QString &disc)
{
    // Presses each menu button through libdvdnav and records which title it plays.
    const journey::MenuWalk walk = journey::walkMenuButtons(disc);
    report(QStringLiteral("%1: libdvdnav reaches the menu").arg(what), walk.ok, walk.error);
    if (!walk.ok)
        return;
    QStringList pressed;
    std::set<int> reached;
    bool everyButtonPlays = true;
    for (int i = 0; i < walk.titleOfButton.size(); ++i) {
        // A title number above zero is the title the button played; zero or less is recorded as
        // nothing.
        const int title = walk.titleOfButton[i];
        pressed << QStringLiteral("button %1 -> %2")
                       .arg(i + 1)
                       .arg(title > 0 ? QStringLiteral("title %1").arg(title)
                                      : QStringLiteral("nothing"));
        everyButtonPlays = everyButtonPlays && title > 0;
        if (title > 0)
            reached.insert(title);
    }
    // Four title buttons and Play make at least five.
    report(QStringLiteral("%1: the menu has the four titles' buttons and Play").arg(what),
           walk.buttons >= 5,
           QStringLiteral("%1 buttons").arg(walk.buttons));
    report(QStringLiteral("%1: every button of the menu plays a title").arg(what),
           everyButtonPlays,
           pressed.join(u", "));
    // The set must be exactly titles 1 to 4: a missing title, or one beyond four, fails.
    report(QStringLiteral("%1: every title is reached from the menu").arg(what),
           reached == std::set<int>{1, 2, 3, 4},
           pressed.join(u", "));
}

void checkVobs(const Work &work)
{
    // Sorted by name so the VOBs are reported in their order on the disc.
    const QStringList vobs = QDir(work.folder() + QStringLiteral("/VIDEO_TS"))
                                 .entryList({QStringLiteral("*.VOB")}, QDir::Files, QDir::Name);
    report(QStringLiteral("the folder has its VOBs"), !vobs.isEmpty(), vobs.join(u", "));
    for (const QString &vob : vobs) {
        const QJsonObject probe
            = fixtures::ffprobeStreamsAndFormat(work.folder() + QStringLiteral("/VIDEO_TS/") + vob);
        const QJsonObject video = fixtures::firstStreamOfType(probe, QStringLiteral("video"));
        const QJsonObject audio = fixtures::firstStreamOfType(probe, QStringLiteral("audio"));
        // Width, height and codecs decide the check; the display aspect only goes into the detail.
        report(QStringLiteral("ffprobe: %1 is 720x576 MPEG-2 with AC-3").arg(vob),
               video.value(QStringLiteral("codec_name")).toString() == QStringLiteral("mpeg2video")
                   && video.value(QStringLiteral("width")).toInt() == 720
                   && video.value(QStringLiteral("height")).toInt() == 576
                   && audio.value(QStringLiteral("codec_name")).toString() == QStringLiteral("ac3"),
               QStringLiteral("%1 %2x%3 %4, %5")
                   .arg(video.value(QStringLiteral("codec_name")).toString())
                   .arg(video.value(QStringLiteral("width")).toInt())
                   .arg(video.value(QStringLiteral("height")).toInt())
                   .arg(video.value(QStringLiteral("display_aspect_ratio")).toString(),
                        audio.value(QStringLiteral("codec_name")).toString()));
    }
}

void checkPictureAndSound(const Work &work)
{
    QDir().mkpath(work.scratch());
    // Title streams copied out once here serve every picture and sound check below; a failed copy
    // leaves no file, and later checks of that title fail.
    QString titles[4];
    for (int i = 0; i < 4; ++i) {
        titles[i] = work.scratch() + QStringLiteral("/title%1.mpg").arg(i + 1);
        report(QStringLiteral("libdvdread copies title %1 out of the folder").arg(i + 1),
               testing_support::extractTitleStream(work.folder(), i + 1, titles[i]));
    }
    // The second call overwrites error, so the detail shows the English-tone call's error, if any.
    QString error;
    // The German track alone: its tone, and nothing of the English one.
    const double besideGerman
        = fixtures::loudestBesideTone(titles[kLanguages], kGermanHz, 1.0, 3.0, &error);
    const double besideEnglish
        = fixtures::loudestBesideTone(titles[kLanguages], kEnglishHz, 1.0, 3.0, &error);
    // Nothing loud beside 880 Hz means the German tone is all there is; something loud beside 440
    // Hz is the 880 Hz tone itself, so the English tone is not what is playing.
    report(QStringLiteral("title 4 sounds the German track alone (880 Hz, no 440 Hz)"),
           besideGerman < -50.0 && besideEnglish > -30.0,
           QStringLiteral("loudest beside 880 Hz %1 dB, beside 440 Hz %2 dB %3")
               .arg(besideGerman, 0, 'f', 1)
               .arg(besideEnglish, 0, 'f', 1)
               .arg(error));

    // Where each clip's picture stands in the 720x576 PAL 16:9 frame: the wide clip fills it (its
    // moving corner compared), the 4:3 ones stand between bars of 90 columns, the turned phone
    // clip (180x320 upright) is 228 columns wide.
    checkPicturesFollowTheClip(
        work, titles[kPhone], kPhone, QRect(246, 0, 228, 576), QRect(254, 8, 212, 560));
    // The 640x360 clip is stretched to 720x576, so its pattern at 16,16 of size 160x90 lands at
    // about 18,25.6 with size 180x144; the area compared lies inside it.
    checkPicturesFollowTheClip(
        work, titles[kWide], kWide, QRect(0, 0, 720, 576), QRect(20, 28, 176, 136));
    // Both 4:3 clips stand at (720 - 540) / 2 = 90, and the area compared is inset 8 pixels from
    // each edge.
    checkPicturesFollowTheClip(
        work, titles[kFourThree], kFourThree, QRect(90, 0, 540, 576), QRect(98, 8, 524, 560));
    checkPicturesFollowTheClip(
        work, titles[kLanguages], kLanguages, QRect(90, 0, 540, 576), QRect(98, 8, 524, 560));

    // The subtitle, drawn into the lower part of the picture while it is on.
    const QImage during
        = pictureAt(work, titles[kWide], 3.0, QStringLiteral("11-disc-title2-subtitle-on"));
    const QImage after
        = pictureAt(work, titles[kWide], 7.0, QStringLiteral("11-disc-title2-subtitle-off"));
    // Both pictures are kept as screenshots; either missing makes the whole subtitle check one
    // failure.
    if (!during.isNull() && !after.isNull()) {
        // The lower two fifths: from row 345 (576 x 3 / 5) for 229 rows, to row 573.
        const QRect lower(0, during.height() * 3 / 5, during.width(), during.height() * 2 / 5 - 1);
        const int on = whitePixels(during, lower);
        const int off = whitePixels(after, lower);
        // At 3 s the cue is on and its letters must give more than 300 white pixels; at 7 s it is
        // off and fewer than 30 may remain.
        report(QStringLiteral("title 2 shows the subtitle from 1 s to 5 s, drawn into the picture"),
               on > 300 && off < 30,
               QStringLiteral("white pixels in the lower part: %1 at 3 s, %2 at 7 s")
                   .arg(on)
                   .arg(off));
    } else {
        report(QStringLiteral("title 2's pictures decode"), false);
    }

    // The phone clip upright (180x320 as it is shown) and the 4:3 clip, each between black bars
    // on the wide disc as wide as its shape asks: 576 x 180/320 x 720/1024 = 228 columns, and
    // 576 x 4/3 x 720/1024 = 540 columns. Measured along a row the picture crosses from edge to
    // edge (the 4:3 test picture's colour band).
    const auto checkWidth = [&](int clip, const QString &title, int row, int expected) {
        const QImage picture = pictureAt(work,
                                         title,
                                         2.0,
                                         QStringLiteral("11-disc-title%1-%2")
                                             .arg(clip + 1)
                                             .arg(QFileInfo(kClipNames[clip]).completeBaseName()));
        int first = -1;
        int last = -1;
        for (int x = 0; !picture.isNull() && x < picture.width(); ++x) {
            // Anything brighter than grey level 40 counts as picture; the bars count as black.
            if (qGray(picture.pixel(x, row)) > 40) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        // With no bright pixel on the row the width is 0 and first stays -1, and the check fails.
        const int width = first < 0 ? 0 : last - first + 1;
        // Where the picture should start if it stands centred: for the phone, (720 - 228) / 2 =
        // 246; for the 4:3 clip, 90.
        const int left = (720 - expected) / 2;
        report(QStringLiteral("title %1 shows %2 %3 columns wide, between bars")
                   .arg(clip + 1)
                   .arg(kClipNames[clip])
                   .arg(expected),
               std::abs(width - expected) <= 6 && std::abs(first - left) <= 6,
               QStringLiteral("columns %1 to %2: %3 wide").arg(first).arg(last).arg(width));
    };
    // Row 288 is the middle of the 576 rows, where the upright phone picture runs across its
    // width.
    checkWidth(kPhone, titles[kPhone], 288, 228);
    checkWidth(kFourThree, titles[kFourThree], 468, 540);

    // The tape keeps its two fields (the disc's rate, its height unscaled between the bars): every
    // picture of its title is flagged interlaced, top field first, as the tape is, so that a
    // player trusting the flags shows it field by field; the other clips' titles are progressive.
    for (int i = 0; i < 4; ++i) {
        // ffprobe gives one entry per decoded picture with the two flags as 0 or 1, so summing
        // them counts the flagged pictures.
        const QJsonObject probe = fixtures::ffprobeJson(
            titles[i],
            {"-select_streams", "v:0", "-show_entries", "frame=interlaced_frame,top_field_first"});
        int pictures = 0;
        int interlaced = 0;
        int topFirst = 0;
        for (const auto &value : probe.value(QStringLiteral("frames")).toArray()) {
            const QJsonObject frame = value.toObject();
            ++pictures;
            interlaced += frame.value(QStringLiteral("interlaced_frame")).toInt();
            topFirst += frame.value(QStringLiteral("top_field_first")).toInt();
        }
        // Only the tape's title must have every picture flagged; every other title must have none
        // flagged, and each title at least one picture.
        const bool tape = i == kFourThree;
        report((tape ? QStringLiteral("title %1's pictures are interlaced, top field first")
                     : QStringLiteral("title %1's pictures are progressive"))
                   .arg(i + 1),
               pictures > 0 && interlaced == (tape ? pictures : 0)
                   && topFirst == (tape ? pictures : 0),
               QStringLiteral("%1 pictures: interlaced_frame=1 on %2, top_field_first=1 on %3")
                   .arg(pictures)
                   .arg(interlaced)
                   .arg(topFirst));
    }
}

// The third process reads only files, so a plain core application is enough and no window or
// display is used.
int checkDiscs(const Work &work, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    checkListing(QStringLiteral("DVD folder"), work.folder());
    checkListing(QStringLiteral("ISO image"), work.image());
    checkMenuWalk(QStringLiteral("DVD folder"), work.folder());
    checkMenuWalk(QStringLiteral("ISO image"), work.image());
    const testing_support::MenuOnDisc menu = testing_support::readMenuOnDisc(work.folder());
    // The check takes 1 as PAL in the menu's video format, and the first menu must have at least
    // its five buttons.
    report(QStringLiteral("libdvdread: the menu is PAL with its buttons"),
           menu.opened && menu.menuVideoFormat == 1 && !menu.buttonCounts.isEmpty()
               && menu.buttonCounts.first() >= 5,
           QStringLiteral("%1 titles, %2 buttons")
               .arg(menu.titleCount)
               .arg(menu.buttonCounts.value(0)));
    // Compared without case, as a volume label may be stored in capitals.
    report(QStringLiteral("the image's volume is named Journey"),
           testing_support::udfVolumeLabel(work.image())
                   .compare(QStringLiteral("Journey"), Qt::CaseInsensitive)
               == 0,
           testing_support::udfVolumeLabel(work.image()));
    checkVobs(work);
    checkPictureAndSound(work);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Fewer than two arguments ends with status 2 and the usage line.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <work folder> prepare|produce|check\n", argv[0]);
        return 2;
    }
    // Made absolute, so that paths stay right should the working folder change and in the ffmpeg
    // command lines.
    Work work{QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()};
    const QByteArray step = argv[2];
    // The private X display, when DISCWRIGHT_JOURNEY_X11 is 1 and no platform is named: the
    // windows are real X windows there and the person's presses are the real pointer's (xdotool).
    fixtures::PrivateXServer server(QSize(1280, 900));
    // Never for check, which needs no display; a platform already named in the environment is kept
    // as it is.
    if (step != "check" && qEnvironmentVariable("DISCWRIGHT_JOURNEY_X11") == QLatin1String("1")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (server.start()) {
            // From here on this process and the programs it starts use the private display; the
            // server object lives to the end of main.
            server.takeForThisProcess();
            std::printf("on the private X display %s, pressed with the real pointer\n",
                        qgetenv("DISPLAY").constData());
        } else
            std::printf("no private X display (Xvfb and xdotool are needed): offscreen\n");
    }
    // An unknown step keeps status 2 and runs nothing.
    int status = 2;
    if (step == "prepare")
        status = prepare(work, argc, argv);
    else if (step == "produce")
        status = produceDiscs(work, argc, argv);
    else if (step == "check")
        status = checkDiscs(work, argc, argv);
    else
        std::fprintf(stderr, "unknown step %s\n", step.constData());
    // Printed for every step, unknown ones too, as the last line of the log.
    std::printf("%s: %d failed\n", step.constData(), failures);
    return status;
}
