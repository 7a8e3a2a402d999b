/*
 * Gives the shell's widget tests a single application with private temporary, runtime and home
 * folders, and helpers that run the event loop until a condition, a fresh frame, a settled layout
 * or a settled window is reached. Each wait is built on runUntil and runUntilPostedCallsHaveRun.
 * The frame and layout waits put a delegate or an application event filter in place for the length
 * of the wait and take it away again on return, on a timeout too. The scripted panel and workspace
 * answer from queues the test fills and record every request; ScopedPanels installs them for a
 * scope. Alerts are answered from a timer through the presenter, so a modal alert waiting in its
 * own loop is still reached.
 */
#include "ShellTesting.h"

#include "Reelsmith/player/LMMoviePlayer.h"
#include "Reelsmith/player/LMMoviePlayerDelegate.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "app/AppTheme/FontSubstitutes.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace shell_testing {

QApplication &application()
{
    // The lambda runs only on the first call; every later call returns the same application, which
    // is never deleted. The environment is set before the QApplication is made, so the platform
    // plugin and the program read the private folders from the start.
    static QApplication *app = [] {
        // The program empties its temporary root and takes a lock in its runtime folder: in
        // tests both belong to this process alone.
        static QTemporaryDir temp(QDir::tempPath() + "/dw-shell-test-XXXXXX");
        // Both folders must exist before TMPDIR and XDG_RUNTIME_DIR name them.
        QDir(temp.path()).mkpath("tmp");
        QDir(temp.path()).mkpath("run");
        // Owner-only access on the runtime folder, the mode a runtime folder is expected to have.
        QFile::setPermissions(temp.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        qputenv("TMPDIR", (temp.path() + "/tmp").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (temp.path() + "/run").toUtf8());
        // HOME points into the temporary root as well, so whatever the program writes under the
        // home folder stays there.
        qputenv("HOME", temp.path().toUtf8());
        // A platform already named in the environment is kept; offscreen is chosen only when none
        // is set.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps referring to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "Discwright";
        static char *argv[] = {name, nullptr};
        auto *made = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Discwright"));
        // The library, font substitutes and string table are installed only once the application
        // exists.
        DVDLibraryExtention::install(QStringLiteral(DW_BINARY_DIR "/resources"));
        FontSubstitutes::install();
        platform::StringTable::install(platform::StringTable::fromFile(
            QStringLiteral(DW_BINARY_DIR "/resources/") + platform::StringTable::fileName()));
        return made;
    }();
    return *app;
}

// done is checked before each round, so a condition that already holds answers true without
// running any events. The limit is checked only between rounds of up to 20 ms of events plus a 5
// ms sleep, so a wait can pass limitMs by about one round.
bool runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool runUntilPostedCallsHaveRun(int limitMs)
{
    // Shared with the marker, which may outlive this call when the limit passes first.
    const auto marked = std::make_shared<bool>(false);
    // Queued to qApp behind everything already posted, so the marker runs only after those calls
    // have run.
    QMetaObject::invokeMethod(
        qApp, [marked] { *marked = true; }, Qt::QueuedConnection);
    return runUntil([&] { return *marked; }, limitMs);
}

namespace {

// Stands between a player and its delegate for a while, passing every notice on: it notes the
// first notice of a frame asked for after it came. The player asks for one frame at a time and
// lets go of the request before it posts the notice, so a notice that finds a later request
// ended and none running tells of that request's frame (or of a later one).
class FrameNotices : public LMMoviePlayerDelegate
{
public:
    // Takes the player's current delegate and its count of frame requests before putting itself in
    // place; only requests counted after this moment can mark a frame shown.
    explicit FrameNotices(LMMoviePlayer &player)
        : m_player(player)
        , m_delegate(player.delegate())
        , m_asked(player.frameRequestCount())
    {
        m_player.setDelegate(this);
    }
    // Puts the earlier delegate back, so this object must not outlive the player it wraps.
    ~FrameNotices() override { m_player.setDelegate(m_delegate); }
    FrameNotices(const FrameNotices &) = delete;
    FrameNotices &operator=(const FrameNotices &) = delete;

    // With m_asked at 7, a notice that arrives while the count is still 7 belongs to an earlier
    // request and is ignored; one that arrives at 8 with no request in flight sets m_shown. Every
    // notice is passed on either way, so the program's delegate sees all of them.
    void imageDidFlushInPlayer(LMMoviePlayer *player) override
    {
        if (m_player.frameRequestCount() > m_asked && !m_player.isFrameRequestInFlight())
            m_shown = true;
        // The player may have had no delegate before.
        if (m_delegate)
            m_delegate->imageDidFlushInPlayer(player);
    }
    bool shown() const { return m_shown; }

private:
    LMMoviePlayer &m_player;
    LMMoviePlayerDelegate *m_delegate;
    int64_t m_asked;
    bool m_shown = false;
};

// Counts what lays out a window's widgets (and, with paints, what draws them), through an event
// filter on the application. The window's own widgets alone: a sheet or a pop-up is a window of
// its own.
class LayoutEvents : public QObject
{
public:
    LayoutEvents(QWidget &window, bool paints)
        : m_window(window)
        , m_paints(paints)
    {
        // Filtering at the application sees the events of every widget; eventFilter always returns
        // false, so nothing is swallowed.
        qApp->installEventFilter(this);
    }
    ~LayoutEvents() override { qApp->removeEventFilter(this); }
    // Answers the count and starts again from zero, so each call counts only what came since the
    // previous one.
    int take() { return std::exchange(m_count, 0); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        bool counts = false;
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            counts = true;
            break;
        case QEvent::Paint:
            counts = m_paints;
            break;
        default:
            break;
        }
        // widget->window() is the window itself for the window and for any widget inside it, so
        // sheets and pop-ups, which are windows of their own, are left out.
        if (const auto *widget = qobject_cast<QWidget *>(watched);
            counts && widget && widget->window() == &m_window)
            ++m_count;
        return false;
    }

private:
    QWidget &m_window;
    bool m_paints;
    int m_count = 0;
};

} // namespace

bool runUntilFrameShown(LMMoviePlayer &player, int limitMs)
{
    // Lives only for the wait; its destructor gives the player back its own delegate on success
    // and on timeout alike.
    FrameNotices notices(player);
    // Asked for at the next tick, whatever the player was doing.
    player.need_update_image();
    return runUntil([&] { return notices.shown(); }, limitMs);
}

bool runUntilLayoutSettled(QWidget &window, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    LayoutEvents events(window, false);
    // One budget shared by every round, clamped at zero: with limitMs 20000 and 15000 already
    // spent, the next round gets 5000.
    const auto left = [&] { return int(std::max<qint64>(0, limitMs - clock.elapsed())); };
    // A round that counted any move, resize, show, hide or layout request is followed by another;
    // the first round that counted none ends the wait.
    do {
        if (!runUntilPostedCallsHaveRun(left()))
            return false;
    } while (events.take() > 0);
    return true;
}

bool runUntilWindowSettled(MainWindowController &controller, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QWidget &window = *controller.window();
    LayoutEvents events(window, true);
    const auto left = [&] { return int(std::max<qint64>(0, limitMs - clock.elapsed())); };
    // Work is pending while clip previews are being made; while unmade previews wait and no hold
    // is on; while the project's missing title stills are being made and no hold is on; or while
    // the canvas draws its lower layer. Under a hold the waiting work would never start, so it is
    // not waited for.
    const auto working = [&] {
        const ClipPreviewMaker &clips = ClipPreviewMaker::shared();
        const bool held = clips.isHeld();
        // Without a project there is no record context, and the title stills are not checked at
        // all.
        const RecordContextRef records
            = controller.project() ? controller.project()->recordContext() : nullptr;
        const CanvasBgView *canvas = controller.canvasBgView();
        return clips.isMaking() || (!held && clips.pendingCount() > 0)
               || (!held && records && TitleStillRefresh::isMakingMissingStills(*records))
               || (canvas && canvas->lowerLayerIsDrawing());
    };
    bool quiet = false;
    while (!quiet) {
        if (!runUntil([&] { return !working(); }, left()))
            return false;
        // Discards whatever was counted while the work ran, so only what follows its end is
        // judged.
        events.take();
        // What the work's end handed over runs in the first round, the repaints it asked for in
        // the second.
        if (!runUntilPostedCallsHaveRun(left()) || !runUntilPostedCallsHaveRun(left()))
            return false;
        // Quiet needs a round that laid out and painted nothing and no work started anew; work
        // begun by the posted calls sends the loop round again.
        quiet = events.take() == 0 && !working();
    }
    return true;
}

// The title and kind are recorded even when no answer is queued; the answer is then an empty list.
QStringList ScriptedOpenPanel::chooseFiles(QWidget *, Kind kind, const QString &title)
{
    titles << title;
    kinds << kind;
    return files.isEmpty() ? QStringList() : files.takeFirst();
}

// Records the prompt, then goes through chooseFiles, which records the title and kind and takes
// one queued answer.
QStringList ScriptedOpenPanel::chooseFilesWithPrompt(QWidget *parent,
                                                     Kind kind,
                                                     const QString &title,
                                                     const QString &prompt)
{
    prompts << prompt;
    return chooseFiles(parent, kind, title);
}

// Takes a whole queued answer and uses only its first path. With allowed {"png"}, "a.PNG" fits
// because the match ignores case and is returned; "a.jpg" gives an empty string.
QString ScriptedOpenPanel::chooseFile(QWidget *parent,
                                      Kind kind,
                                      const QString &title,
                                      const QStringList &allowed)
{
    suffixes << allowed;
    const QString path = chooseFiles(parent, kind, title).value(0);
    const QString suffix = QFileInfo(path).suffix();
    const bool fits = allowed.isEmpty() || allowed.contains(suffix, Qt::CaseInsensitive);
    return fits ? path : QString();
}

// Does not go through chooseFiles, so no kind is recorded; the start folder is ignored.
QString ScriptedOpenPanel::chooseDirectory(QWidget *,
                                           const QString &title,
                                           const QString &prompt,
                                           const QString &)
{
    titles << title;
    prompts << prompt;
    return directories.isEmpty() ? QString() : directories.takeFirst();
}

// Every URL is taken as opened.
bool ScriptedWorkspace::openURL(const QUrl &url)
{
    urls << url;
    return true;
}

// The answer follows opens, whatever the path.
bool ScriptedWorkspace::openFile(const QString &path)
{
    openedFiles << path;
    return opens;
}

bool ScriptedWorkspace::selectFile(const QString &path)
{
    selectedFiles << path;
    return opens;
}

// The scripted objects replace the installed ones for the scope; the destructor installs nullptr
// again.
ScopedPanels::ScopedPanels()
    : panel(std::make_shared<ScriptedOpenPanel>())
    , workspace(std::make_shared<ScriptedWorkspace>())
{
    OpenPanel::install(panel);
    Workspace::install(workspace);
}

ScopedPanels::~ScopedPanels()
{
    OpenPanel::install(nullptr);
    Workspace::install(nullptr);
}

// The newest open alert is the last in the list. The window may not be a message box
// (ScriptedAlerts gives no window at all), and then the answer is null.
QMessageBox *visibleAlert()
{
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    const QList<AlertPresenter::OpenAlert> open = alerts.openAlerts();
    return open.isEmpty() ? nullptr : qobject_cast<QMessageBox *>(alerts.window(open.last().id));
}

bool waitForProductionEnd(MainWindowController &controller, int limitMs)
{
    return runUntil(
        [&controller] { return !controller.convertProgressWindowController()->isRunning(); },
        limitMs);
}

void answerNextAlert(const QString &button, QString *seen, int limitMs, const QString &grabName)
{
    // Parented to qApp and started here, so this function returns at once and the answer comes
    // later from the event loop. The shared clock is carried in every copy of the lambda.
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, button, seen, clock, limitMs, grabName] {
        AlertPresenter &alerts = MessageBoxAlerts::presenter();
        const QList<AlertPresenter::OpenAlert> open = alerts.openAlerts();
        // When no alert opens within limitMs the timer deletes itself without failing the test.
        if (open.isEmpty()) {
            if (clock->elapsed() > limitMs)
                timer->deleteLater();
            return;
        }
        // Stopped before the alert is answered, so a later timeout cannot answer a second alert,
        // even if answering runs a loop of its own.
        timer->stop();
        timer->deleteLater();
        const AlertPresenter::OpenAlert &alert = open.last();
        if (seen)
            *seen = alert.alert.messageText + "\n" + alert.alert.informativeText;
        // Grabbed before answering, so the screenshot shows the alert while it is still open.
        if (QWidget *window = alerts.window(alert.id); window && !grabName.isEmpty())
            saveGrab(*window, grabName);
        const int index = alert.alert.buttonTitled(button);
        // A missing button fails the test, but the alert is still answered with noButton, so a
        // modal wait ends instead of hanging.
        if (index == Alert::noButton)
            ADD_FAILURE() << "no button " << button.toStdString() << " on "
                          << alert.alert.messageText.toStdString();
        alerts.answer(alert.id, index);
    });
    timer->start();
}

// Reads column 0 of each row at the display role.
QStringList listedNames(const QAbstractItemView &view)
{
    QStringList names;
    const QModelIndex root = view.rootIndex();
    for (int row = 0; row < view.model()->rowCount(root); ++row)
        names << view.model()->index(row, 0, root).data().toString();
    return names;
}

// The first row whose name matches; the persistent index follows that row if rows above it are
// added or removed.
QPersistentModelIndex listedRow(const QAbstractItemView &view, const QString &name)
{
    const QModelIndex root = view.rootIndex();
    for (int row = 0; row < view.model()->rowCount(root); ++row) {
        const QModelIndex index = view.model()->index(row, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// The file name is the given name as it stands, so a second grab with the same name replaces the
// first.
QString saveGrab(QWidget &widget, const QString &name)
{
    const QString folder = QStringLiteral(DW_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    widget.grab().save(path);
    return path;
}

void finishTurn()
{
    // Twice: work posted by the first round (a repaint after a reload) runs in the second.
    for (int round = 0; round < 2; ++round) {
        // Posted events are delivered first, then processEvents handles what is pending, timers
        // that are due included.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

PaintCounter::PaintCounter(QWidget &widget)
    : m_widget(widget)
{
    // The filter sits on the widget alone, so paints of its children are not seen.
    widget.installEventFilter(this);
}

int PaintCounter::paintsAskedFor()
{
    // Only the update requests posted to the widget's window are delivered, which is what turns
    // the repaints asked for into paint events; anything else posted stays queued.
    QCoreApplication::sendPostedEvents(m_widget.window(), QEvent::UpdateRequest);
    return std::exchange(m_paints, 0);
}

int PaintCounter::paintsSinceLast()
{
    finishTurn();
    return std::exchange(m_paints, 0);
}

// quiet restarts on every counted paint, and limit caps the whole wait at 10 seconds. With quietMs
// 300, a paint at 250 ms restarts the clock, and the wait ends 300 ms after the last paint.
void PaintCounter::settle(int quietMs)
{
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer limit;
    limit.start();
    while (quiet.elapsed() < quietMs && limit.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        if (std::exchange(m_paints, 0) > 0)
            quiet.restart();
    }
    // Paints counted in the final round are dropped too, so the next count starts from zero.
    m_paints = 0;
}

bool PaintCounter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    // Only a paint whose rectangle covers the whole widget counts: for a 100x50 widget, a rect of
    // (0,0,100,50) counts and (10,10,20,20) does not.
    if (widget && static_cast<QPaintEvent *>(event)->rect().contains(widget->rect()))
        ++m_paints;
    return false;
}

} // namespace shell_testing

// Fontconfig keeps a cache for the life of the process that it never frees; widgets that draw
// text load it.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer reads these rules when it starts; this one skips any leak whose stack passes
    // through the named library.
    return "leak:libfontconfig.so\n";
}
