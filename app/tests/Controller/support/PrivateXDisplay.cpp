#include "PrivateXDisplay.h"

#include "ShellTesting.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace shell_testing {

namespace {

PrivateXServer *server = nullptr;
bool haveDisplay = false;

class XEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        server = new PrivateXServer;
        haveDisplay = server->start();
        if (haveDisplay)
            qputenv("DISPLAY", server->display().toUtf8());
        qputenv("QT_QPA_PLATFORM", haveDisplay ? "xcb" : "offscreen");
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

bool PrivateXServer::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return false;
    // The server writes the display it took to its standard output.
    m_server.start(xvfb,
                   {QStringLiteral("-displayfd"),
                    QStringLiteral("1"),
                    QStringLiteral("-screen"),
                    QStringLiteral("0"),
                    QStringLiteral("1024x768x24"),
                    QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000))
        return false;
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (!said.contains('\n') && m_server.state() == QProcess::Running
           && clock.elapsed() < 15000) {
        m_server.waitForReadyRead(100);
        said += m_server.readAllStandardOutput();
    }
    bool isNumber = false;
    const int display = said.trimmed().toInt(&isNumber);
    if (!isNumber || m_server.state() != QProcess::Running) {
        stop();
        return false;
    }
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

void PrivateXServer::stop()
{
    m_display.clear();
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(5000);
}

PrivateXServer::~PrivateXServer()
{
    stop();
}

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
        const QPoint at = from + (to - from) * step / 8 + QPoint(0, step == 1 ? 12 : 0);
        args << "sleep"
             << "0.08"
             << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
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
    const bool ended = runUntil([&] { return pointer.state() == QProcess::NotRunning; }, limitMs);
    if (!ended) {
        pointer.kill();
        pointer.waitForFinished(2000);
        return false;
    }
    EXPECT_EQ(pointer.exitCode(), 0) << pointer.readAllStandardError().constData();
    return pointer.exitStatus() == QProcess::NormalExit && pointer.exitCode() == 0;
}

} // namespace shell_testing
