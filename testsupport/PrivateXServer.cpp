/*
 * Runs Xvfb as a child process on a display the server picks itself, reads that display number
 * back from its standard output, and can point this process's Qt at it. stop(), also run by the
 * destructor, ends the child and clears the display.
 */
#include "testsupport/PrivateXServer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QStandardPaths>

namespace fixtures {

PrivateXServer::PrivateXServer(QSize screen)
    : m_screen(screen)
{}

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
                    QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height()),
                    QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000))
        return false;
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    // Reads until a full line arrives, the server exits, or 15 s pass; each wait is capped at 100
    // ms so the deadline is checked often.
    while (!said.contains('\n') && m_server.state() == QProcess::Running
           && clock.elapsed() < 15000) {
        m_server.waitForReadyRead(100);
        said += m_server.readAllStandardOutput();
    }
    bool isNumber = false;
    // Output such as "7\n" trims to 7, giving ":7"; empty or non-numeric output fails.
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
    // Cleared first, so display() is empty even when no server was running.
    m_display.clear();
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    // Asks politely first and kills only after 5 s, then waits again so the child is reaped.
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(5000);
}

PrivateXServer::~PrivateXServer()
{
    stop();
}

void PrivateXServer::takeForThisProcess() const
{
    qputenv("DISPLAY", m_display.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace fixtures
