/*
 * Runs a test program against a private X server when one starts and falls back to the offscreen
 * platform when it does not. A global test environment starts the server before the application is
 * made and deletes it when the environment is torn down; havePrivateXDisplay reports the outcome
 * for tests that need to skip. xdotool is started as a child process while the event loop keeps
 * turning, so a drag can run its own loop meanwhile.
 */
#include "PrivateXDisplay.h"

#include "ShellTesting.h"
#include "testsupport/PrivateXServer.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace shell_testing {

namespace {

fixtures::PrivateXServer *server = nullptr;
bool haveDisplay = false;

class XEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        server = new fixtures::PrivateXServer;
        haveDisplay = server->start();
        // QT_QPA_PLATFORM has to be set before application() at the end of SetUp makes the
        // application, or the fallback has no effect.
        if (haveDisplay)
            server->takeForThisProcess();
        else
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The private display has no session bus of its own: the platform need not look for one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        application();
    }
    void TearDown() override
    {
        // The application's windows are gone with the tests; the server goes last.
        delete server;
        server = nullptr;
    }
};

} // namespace

// Returns a value only so the call can initialise a const at namespace scope and so run before
// main.
bool installPrivateXDisplay()
{
    ::testing::AddGlobalTestEnvironment(new XEnvironment);
    return true;
}

bool havePrivateXDisplay()
{
    return haveDisplay;
}

QStringList xdotoolDragScript(QPoint from, QPoint to)
{
    QStringList args{"mousemove",
                     QString::number(from.x()),
                     QString::number(from.y()),
                     "sleep",
                     "0.2",
                     "mousedown",
                     "1"};
    for (int step = 1; step <= 8; ++step) {
        // Step k goes k/8 of the way, and the first step also goes 12 pixels lower, so the pointer
        // leaves the press point even when to is close to from; from (0,0) to (80,0) gives
        // (10,12), then (20,0) and on to (80,0).
        const QPoint at = from + (to - from) * step / 8 + QPoint(0, step == 1 ? 12 : 0);
        args << "sleep"
             << "0.08"
             << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    // The pointer rests over the target before and after a last move there, and only then is the
    // button released.
    args << "sleep"
         << "0.3"
         << "mousemove" << QString::number(to.x()) << QString::number(to.y()) << "sleep"
         << "0.3"
         << "mouseup"
         << "1";
    return args;
}

bool runXdotool(const QStringList &args, int limitMs)
{
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"), args);
    // Waiting through runUntil rather than waitForFinished keeps events handled, which the drag
    // started by xdotool's moves needs.
    const bool ended = runUntil([&] { return pointer.state() == QProcess::NotRunning; }, limitMs);
    if (!ended) {
        // When the process runs past the limit it is killed and reaped, and the call returns
        // false.
        pointer.kill();
        pointer.waitForFinished(2000);
        return false;
    }
    EXPECT_EQ(pointer.exitCode(), 0) << pointer.readAllStandardError().constData();
    return pointer.exitStatus() == QProcess::NormalExit && pointer.exitCode() == 0;
}

} // namespace shell_testing
