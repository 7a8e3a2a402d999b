#pragma once

// A private X server (Xvfb) for one test program, and xdotool to move the real pointer on it: what
// the offscreen platform cannot run (QDrag::exec and its drop targets, a file dialog typed into).
// The server picks a free display itself, so programs run side by side never meet. Without Xvfb
// or xdotool the program runs offscreen and its tests skip themselves. Main thread.

#include <QPoint>
#include <QProcess>
#include <QStringList>

namespace shell_testing {

// An Xvfb server on a display it picks itself, stopped when this goes. For a program started by
// a test that must show real windows while the test program itself stays offscreen.
class PrivateXServer
{
public:
    // Starts the server and waits until it has taken its display; false without Xvfb or
    // xdotool, or when it did not start.
    bool start();
    void stop();
    ~PrivateXServer();
    // The display to set as DISPLAY (":N"), once started.
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Registers a test environment that starts the server before the QApplication is made, runs the
// program on the xcb platform there (offscreen when it cannot) and stops the server last. Call it
// once, at namespace scope, in each program that wants one.
bool installPrivateXDisplay();
// Whether the server runs and xdotool is there.
bool havePrivateXDisplay();

// The xdotool arguments of a press at from, moves in steps to to and a release there, as a hand
// on a mouse would.
QStringList xdotoolDragScript(QPoint from, QPoint to);
// Runs xdotool with args while the event loop turns (a drag runs its own loop inside it); false
// when it failed or did not end within limitMs.
bool runXdotool(const QStringList &args, int limitMs = 20000);

} // namespace shell_testing
