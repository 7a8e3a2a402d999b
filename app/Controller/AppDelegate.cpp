#include "app/Controller/AppDelegate.h"

#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/ApplicationInstanceLock.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "app/AppExtention/Function/QuitWatchdog.h"
#include "app/AppExtention/Function/TerminationSignals.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/Panels/Workspace.h"
#include "app/Controller/QuitAnswers.h"
#include "app/production/ConvertProgressWindowController.h"
#include "app/production/WorkFolderRecord.h"
#include "platform/MainThread.h"
#include "platform/ResourceFolder.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

AppDelegate *g_delegate = nullptr;

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

} // namespace

AppDelegate::AppDelegate()
    : m_resourcesFolder(platform::bundleResourcesPath())
{
    DW_ASSERT_MAIN_THREAD();
    g_delegate = this;
    ControllerFunction::setAppDelegate(this);
}

AppDelegate::~AppDelegate()
{
    // The quit's answers end with the program's delegate: a presenter outliving it (a test's)
    // asks again.
    if (m_quitRequested)
        if (AlertPresenter *alerts = AlertPresenter::installed())
            alerts->answerFromNowOn(AlertPresenter::Answering::None);
    ControllerFunction::setMainWndController(nullptr);
    m_mainWndController.reset();
    if (g_delegate == this)
        g_delegate = nullptr;
    if (ControllerFunction::appDelegate() == this)
        ControllerFunction::setAppDelegate(nullptr);
}

AppDelegate *AppDelegate::share()
{
    return g_delegate;
}

QString AppDelegate::alreadyRunningMessage()
{
    return text("Discwright is already running. Use the open window, or quit it first.");
}

bool AppDelegate::applicationWillFinishLaunching()
{
    DW_ASSERT_MAIN_THREAD(return false);
    // Before anything is made that a signal should not leave behind; they are read once the
    // event loop runs. The watchdog hears of them at once, from the handler.
    m_watchdog = std::make_unique<QuitWatchdog>(quitDeadlineMs);
    m_signals = std::make_unique<TerminationSignals>(
        [this](int signalNumber) { terminateFromSignal(signalNumber); });
    // The temporary root is shared by every process of the user: it is emptied only by the one
    // process that holds the lock.
    m_lock = std::make_unique<ApplicationInstanceLock>();
    if (!m_lock->tryLock()) {
        qCWarning(Discwright::lcShell).noquote()
            << alreadyRunningMessage() << "(process" << m_lock->holderProcessId() << "holds"
            << m_lock->lockPath() << ")";
        m_lock.reset();
        m_signals.reset();
        m_watchdog.reset();
        return false;
    }
    qCInfo(Discwright::lcShell).noquote() << "Home" << QDir::homePath();
    FileManagerExtention::removeTempFiles();
    // What runs killed before their end left in the person's folders.
    Discwright::WorkFolderRecord::removeRecordedLeftovers();
    m_mainWndController = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(m_mainWndController);
    QMainWindow *window = m_mainWndController->window();
    connect(m_mainWndController.get(),
            &MainWindowController::windowWillClose,
            qApp,
            &QCoreApplication::quit,
            Qt::QueuedConnection);
    // The session's end is a quit like any other.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
        requestQuit();
    });
    if (const QScreen *screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return true;
}

void AppDelegate::requestQuit()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_mainWndController) {
        QCoreApplication::quit();
        return;
    }
    const QPointer<QMainWindow> window = m_mainWndController->window();
    m_mainWndController->convertProgressWindowController()->cancelThen([window] {
        if (window)
            window->close();
        else
            QCoreApplication::quit();
    });
}

void AppDelegate::terminateFromSignal(int signalNumber)
{
    DW_ASSERT_MAIN_THREAD(return );
    // The watchdog's thread ends the process at a second signal and at the deadline: a main
    // thread stuck in a wait would never get here for either.
    const bool watched = m_watchdog && m_watchdog->isRunning();
    if (m_quitRequested) {
        qCWarning(Discwright::lcShell) << "signal" << signalNumber << "again: leaving at once";
        if (!watched)
            QCoreApplication::exit(128 + signalNumber);
        return;
    }
    m_quitRequested = true;
    qCInfo(Discwright::lcShell) << "signal" << signalNumber << ": quitting";
    // Nothing that comes up may hold the quit up (an alert that a cancelled step shows, the
    // question a close asks): the presenter answers the alerts as they are asked, and a dialog
    // ends as it shows.
    MessageBoxAlerts::presenter().answerFromNowOn(AlertPresenter::Answering::AllButSaving);
    qApp->installEventFilter(this);
    if (!watched) {
        QTimer::singleShot(quitDeadlineMs, this, [signalNumber] {
            qCWarning(Discwright::lcShell) << "still not closed" << quitDeadlineMs
                                           << "ms after signal" << signalNumber << ": leaving";
            QCoreApplication::exit(128 + signalNumber);
        });
    }
    if (m_launched)
        quitFromSignal();
}

void AppDelegate::quitFromSignal()
{
    // An editor commits what it holds as it closes: the windows end before the edits are kept,
    // and the save-changes question, which stands for the edits, only after.
    QuitAnswers::answerOpenWindows(false);
    if (m_quitWithoutAsking)
        m_quitWithoutAsking();
    m_editsKept = true;
    MessageBoxAlerts::presenter().answerFromNowOn(AlertPresenter::Answering::All);
    QuitAnswers::answerOpenWindows();
    // A running production is cancelled once; the window closes when its jobs have ended.
    const bool running = m_mainWndController
                         && m_mainWndController->convertProgressWindowController()->isRunning();
    if (!running || !std::exchange(m_cancelRequested, true))
        requestQuit();
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && m_quitRequested && m_launched && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow()) {
        // After the show has finished: a dialog run with exec() is in its loop by then.
        const QPointer<QWidget> window(static_cast<QWidget *>(watched));
        platform::postToMainThread(this, [this, window] {
            if (window && QuitAnswers::isAnswered(*window))
                QuitAnswers::answerOpenWindows(m_editsKept);
        });
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::applicationDidFinishLaunching()
{
    setupApp();
    startApp();
    m_launched = true;
    // A signal that came before the window and its first document were up quits now.
    if (m_quitRequested)
        quitFromSignal();
}

void AppDelegate::renameApplicationMenu(QMenu &menu)
{
    const QString name = QApplication::applicationName();
    for (QAction *item : menu.actions()) {
        const QString action = item->objectName();
        if (action == QLatin1String("orderFrontStandardAboutPanel:"))
            item->setText(platform::localizedString(QStringLiteral("About %@"), {name}));
        else if (action == QLatin1String("hide:"))
            item->setText(platform::localizedString(QStringLiteral("Hide %@"), {name}));
        else if (action == QLatin1String("terminate:"))
            item->setText(platform::localizedString(QStringLiteral("Quit %@"), {name}));
    }
}

void AppDelegate::setupApp()
{
    DW_ASSERT(m_mainWndController, return );
    MainWindowController &main = *m_mainWndController;
    QMenuBar *bar = main.window()->menuBar();
    if (!bar->actions().isEmpty())
        if (QMenu *application = bar->actions().first()->menu())
            renameApplicationMenu(*application);
    connect(main.menuAction("orderFrontStandardAboutPanel:"),
            &QAction::triggered,
            this,
            &AppDelegate::about);
    connect(main.menuAction("terminate:"), &QAction::triggered, this, &AppDelegate::requestQuit);
    connect(main.menuAction("discwrightHelp:"),
            &QAction::triggered,
            this,
            &AppDelegate::discwrightHelp);
    // Support and the help video exist only where the build names their addresses.
    QMenu *help = main.window()->menuBar()->findChild<QMenu *>(QStringLiteral("helpMenu"));
    if (help && supportURL().isValid())
        connect(help->addAction(text("Support")), &QAction::triggered, this, &AppDelegate::support);
    if (help && helpVideoURL().isValid())
        connect(help->addAction(text("Help Video")),
                &QAction::triggered,
                this,
                &AppDelegate::helpVideo);
}

void AppDelegate::startApp()
{
    openMainWindowController();
}

void AppDelegate::setDocumentHooks(std::function<bool()> hasDocument,
                                   std::function<void()> newDocument)
{
    m_hasDocument = std::move(hasDocument);
    m_newDocument = std::move(newDocument);
}

void AppDelegate::openMainWindowController()
{
    DW_ASSERT(m_mainWndController, return );
    if (m_hasDocument && m_newDocument) {
        if (!m_hasDocument())
            m_newDocument();
    } else {
        m_mainWndController->newDocumentProject();
    }
    m_mainWndController->window()->show();
}

bool AppDelegate::applicationOpenFile(const QString &)
{
    return m_mainWndController && m_mainWndController->isWindowBusy();
}

QString AppDelegate::helpDocumentPath() const
{
    return QDir(m_resourcesFolder).filePath(QStringLiteral("Discwright Help.pdf"));
}

void AppDelegate::discwrightHelp()
{
    const QString path = helpDocumentPath();
    // The installed file itself: a copy in a shared folder could be stale or planted by another
    // user.
    if (QFileInfo(path).isFile() && Workspace::shared().openFile(path))
        return;
    // Missing, or no program to show it: the alert says what to do and names the installed
    // file, so the person can open it some other way. Not waited for, so nothing else is held up.
    const QString shownPath = QDir::toNativeSeparators(path);
    const bool missing = !QFileInfo(path).isFile();
    Alert alert = Alert::ok(Alert::Style::Warning,
                            QApplication::applicationName(),
                            missing ? text("The help document is missing.")
                                    : text("The help document could not be opened."));
    alert.name = QStringLiteral("helpFallbackAlert");
    // The path on a line of its own, whole, after what to do.
    alert.informativeText
        = (missing ? text("Reinstalling Discwright puts it back. It belongs here:")
                   : text("Reading it needs a PDF viewer: install one, then choose Help > "
                          "Discwright Help again, or open this file with any program that shows "
                          "PDF files:"))
          + QLatin1Char('\n') + shownPath;
    MessageBoxAlerts::presenter().beginSheet(
        alert, m_mainWndController ? m_mainWndController->window() : nullptr);
}

QUrl AppDelegate::supportURL()
{
#ifdef DW_SUPPORT_HOST
    return QUrl(QStringLiteral("http://%1/support").arg(QStringLiteral(DW_SUPPORT_HOST)));
#else
    return {};
#endif
}

QUrl AppDelegate::helpVideoURL()
{
#ifdef DW_HELP_VIDEO_URL
    return QUrl(QStringLiteral(DW_HELP_VIDEO_URL));
#else
    return {};
#endif
}

void AppDelegate::support()
{
    Workspace::shared().openURL(supportURL());
}

void AppDelegate::helpVideo()
{
    Workspace::shared().openURL(helpVideoURL());
}

void AppDelegate::about()
{
    // Nothing waits for the box: it opens over the window and goes when closed.
    Alert alert = Alert::ok(
        Alert::Style::Information,
        platform::localizedString(QStringLiteral("About %@"), {QApplication::applicationName()}),
        QStringLiteral("%1 %2").arg(QApplication::applicationName(),
                                    QApplication::applicationVersion()));
    alert.name = QStringLiteral("aboutBox");
    MessageBoxAlerts::presenter().beginSheet(
        alert, m_mainWndController ? m_mainWndController->window() : nullptr);
}
