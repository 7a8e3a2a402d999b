#pragma once

// A private X server (Xvfb) for a bench or journey that drives real X windows: it picks a free
// display itself, so that runs side by side never meet, and the process's Qt takes it (DISPLAY,
// QT_QPA_PLATFORM=xcb) when start() succeeds. Started before the application, stopped at the end.
// Main thread only.

#include <QProcess>

namespace bench {

class PrivateXServer
{
public:
    // False (nothing changed) when Xvfb or xdotool is missing or the server did not come up.
    bool start();
    void stop();
    ~PrivateXServer() { stop(); }

private:
    QProcess m_server;
};

} // namespace bench
