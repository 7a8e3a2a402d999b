/*
 * Helpers shared by the window benches. They wait on the event loop until a condition holds,
 * redirect the program's home, temporary and runtime folders through environment variables, set up
 * the program's start from the build's resources, click the default button of visible message
 * boxes, and install a workspace that opens nothing. keepHomeIn and keepHomeBeside change the
 * environment, so they must run before the application starts.
 */
#include "bench/WindowProcess.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppTheme/FontSubstitutes.h"
#include "app/Controller/Panels/Workspace.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace bench {

namespace {

const QString kResourcesFolder = QStringLiteral(DW_BINARY_DIR "/resources");

// Every request reports success but does nothing, so the end of a run opens no viewer and does not
// see a failure.
class QuietWorkspace : public Workspace
{
public:
    bool openURL(const QUrl &) override { return true; }
    bool openFile(const QString &) override { return true; }
    bool selectFile(const QString &) override { return true; }
};

} // namespace

bool processEventsUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop to look at done() when no event of the run does.
    QTimer wake;
    // The timer makes WaitForMoreEvents return at least about every 20 ms, so done() and the limit
    // are still checked when the run posts nothing. The limit can be overshot by about one
    // interval plus the handling of the events.
    wake.setInterval(20);
    wake.start();
    while (!done()) {
        // done() is checked before the limit, so a condition that already holds returns true even
        // with limitMs 0.
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void processEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The extra 1000 ms gives the condition slack to be reached; the result is ignored.
    processEventsUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

void keepHomeIn(const QString &home)
{
    QDir().mkpath(home + QStringLiteral("/tmp"));
    QDir().mkpath(home + QStringLiteral("/run"));
    // Owner-only permissions, as a runtime folder is expected to have.
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("TMPDIR", QFile::encodeName(home + QStringLiteral("/tmp")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/run")));
    qputenv("HOME", QFile::encodeName(home));
}

void keepHomeBeside(const QString &path)
{
    const QString home = QFileInfo(path).absolutePath() + QStringLiteral("/window-home");
    // Clears the previous run's folder, so each run starts from an empty home.
    QDir(home).removeRecursively();
    keepHomeIn(home);
}

void startAsTheProgram()
{
    QApplication::setApplicationName(QStringLiteral("Discwright"));
    QApplication::setOrganizationName(QStringLiteral("Discwright"));
    LMFFMovie::initialize();
    DVDLibraryExtention::install(kResourcesFolder);
    FontSubstitutes::install();
    platform::StringTable::install(platform::StringTable::fromFile(
        kResourcesFolder + u'/' + platform::StringTable::fileName()));
}

void answerAlerts(QStringList &alerts)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        // Only visible boxes that have a default button are answered; others stay up. The text is
        // collected before the click.
        if (box && box->isVisible() && box->defaultButton()) {
            alerts << box->text() + u' ' + box->informativeText();
            box->defaultButton()->click();
        }
    }
}

void installQuietWorkspace()
{
    Workspace::install(std::make_shared<QuietWorkspace>());
}

} // namespace bench
