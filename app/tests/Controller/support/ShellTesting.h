#pragma once

// What the shell's widget tests share: the one QApplication (offscreen under ctest) with the
// program's name and the library operations installed, the scripted open panel and workspace,
// answering alerts and sheets as a person would, and the screenshots a person looks at.

#include "app/Controller/Panels/OpenPanel.h"
#include "app/Controller/Panels/Workspace.h"

#include <QApplication>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class LMMoviePlayer;
class MainWindowController;
class QAbstractItemView;
class QMessageBox;
class QPersistentModelIndex;
class QWidget;

namespace shell_testing {

// Made on the first call, with a private temporary root (TMPDIR) and runtime folder for the
// program's own use. Main thread.
QApplication &application();

// Runs the event loop until done() holds; false when limitMs passed first.
bool runUntil(const std::function<bool()> &done, int limitMs = 20000);

// Runs the event loop until every call posted to the main thread before this one has run (the
// queue keeps the order of posting: a marker posted last runs after them); false when the marker
// did not run within limitMs. What a check that something did not happen waits for when the
// thing would have been posted by what the test just did.
bool runUntilPostedCallsHaveRun(int limitMs = 20000);

// Runs the event loop until player shows the frame at its playhead as it is now (after a seek, a
// pause, an edit of the picture): the frame is asked for afresh, and its delegate has been told
// of a frame asked for after this call. False when that did not come within limitMs. For a clip
// the engine decodes, with video.
bool runUntilFrameShown(LMMoviePlayer &player, int limitMs = 20000);

// Runs the event loop until the layouts of window's widgets have come to rest: rounds of the calls
// posted to the main thread (runUntilPostedCallsHaveRun) until one of them moved, resized, showed,
// hid and laid out nothing in the window. A layout posts its next step (a scroll area's bar that
// comes and narrows the view, the cells laid out again), so one round is not enough. False when
// that did not come within limitMs.
bool runUntilLayoutSettled(QWidget &window, int limitMs = 20000);

// As runUntilLayoutSettled for the controller's main window, and until it has drawn what it was
// asked to: the background work whose end redraws it is done (the clip stills and the project's
// missing title stills being made, unless a hold keeps them waiting; the canvas's lower layer),
// and a round of the posted calls laid out and painted nothing in it. (The job runner's count
// cannot tell: the video editor's picture composer is a job for the window's whole life.) False
// when that did not come within limitMs.
bool runUntilWindowSettled(MainWindowController &controller, int limitMs = 20000);

// Runs the event loop until the controller's production run (if one was started) has ended.
bool waitForProductionEnd(MainWindowController &controller, int limitMs = 540000);

// An open panel that answers from its queues (empty once they run out) and records the titles.
class ScriptedOpenPanel : public OpenPanel
{
public:
    QStringList chooseFiles(QWidget *parent, Kind kind, const QString &title) override;
    QStringList chooseFilesWithPrompt(QWidget *parent,
                                      Kind kind,
                                      const QString &title,
                                      const QString &prompt) override;
    // The first file of the next answer, or empty when its name has none of the suffixes: the
    // dialog would not have let it be chosen.
    QString chooseFile(QWidget *parent,
                       Kind kind,
                       const QString &title,
                       const QStringList &suffixes) override;
    QString chooseDirectory(QWidget *parent,
                            const QString &title,
                            const QString &prompt,
                            const QString &startFolder) override;

    QList<QStringList> files;
    // The suffixes each one-file panel was limited to, in order.
    QList<QStringList> suffixes;
    QStringList directories;
    QStringList titles;
    // The kind of file each file panel was asked for, in order.
    QList<Kind> kinds;
    // The accepting button's text of each panel that has one, in order.
    QStringList prompts;
};

// A workspace that records what it was asked to open or show.
class ScriptedWorkspace : public Workspace
{
public:
    bool openURL(const QUrl &url) override;
    bool openFile(const QString &path) override;
    bool selectFile(const QString &path) override;

    // What openFile and selectFile answer, as a desktop without any launcher would.
    bool opens = true;
    QList<QUrl> urls;
    QStringList openedFiles;
    QStringList selectedFiles;
};

// Installs both for the test's life.
struct ScopedPanels
{
    ScopedPanels();
    ~ScopedPanels();
    std::shared_ptr<ScriptedOpenPanel> panel;
    std::shared_ptr<ScriptedWorkspace> workspace;
};

// Answers the newest alert of the alert presenter (the program's message boxes, or a test's
// ScriptedAlerts) that is open within limitMs with the button titled button, through the
// presenter; seen receives its text and informative text ("text\ninformative"). Runs from the
// event loop, so an alert asked modally is answered while it waits.
// With grabName, the alert's window (when it has one) is saved as a screenshot first.
void answerNextAlert(const QString &button,
                     QString *seen = nullptr,
                     int limitMs = 20000,
                     const QString &grabName = QString());
// The message box of the presenter's newest open alert, or null.
QMessageBox *visibleAlert();

// The names a view shows under its root, in the order of its rows (a file panel's list).
QStringList listedNames(const QAbstractItemView &view);
// The row of name under the view's root; invalid when it is not listed.
QPersistentModelIndex listedRow(const QAbstractItemView &view, const QString &name);

// Saves widget.grab() as <build>/screenshots/<name>.png; answers the path.
QString saveGrab(QWidget &widget, const QString &name);

// Lets the event loop finish its turn: the posted work (the coalesced gauge and list, the
// repaints asked for) runs.
void finishTurn();

// Counts the paint events that redraw the whole of a widget, through an event filter of the
// test's own: what a person sees redrawn (a child's small repaint that shows through is not
// counted). Main thread.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget &widget);
    // The repaints asked for so far happen now, and nothing else that is posted runs (a redraw
    // that some record posts for later is left for later); answers the paints since the last
    // call.
    int paintsAskedFor();
    // Finishes the turn (the repaints asked for happen) and answers the paints since the last
    // call.
    int paintsSinceLast();
    // Runs the event loop until no whole repaint came for quietMs (a redraw that work on another
    // thread posted has landed), then starts counting afresh.
    void settle(int quietMs = 300);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_widget;
    int m_paints = 0;
};

} // namespace shell_testing
