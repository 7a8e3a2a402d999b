#pragma once

// A private X server (Xvfb) for a program that must show real X windows (a test program, a bench,
// a journey through the window): it picks a free display itself, so that programs run side by side
// never meet. xdotool is asked for too, since whoever drives real windows moves the real pointer.
// Main thread.

#include <QProcess>
#include <QSize>
#include <QString>

namespace fixtures {

class PrivateXServer
{
public:
    explicit PrivateXServer(QSize screen = QSize(1024, 768));
    // Starts the server and waits until it has taken its display; false (nothing changed) without
    // Xvfb or xdotool, or when it did not come up.
    bool start();
    void stop();
    ~PrivateXServer();
    // The display to set as DISPLAY (":N"), once started.
    QString display() const { return m_display; }
    // Points this process's Qt at the server (DISPLAY, the xcb platform): call it after start()
    // succeeded and before the application object is made.
    void takeForThisProcess() const;

private:
    QSize m_screen;
    QProcess m_server;
    QString m_display;
};

} // namespace fixtures
