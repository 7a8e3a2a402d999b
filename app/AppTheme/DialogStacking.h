#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

// Keeps every open dialog (a sheet, an alert, a window-modal panel) above the window it belongs
// to on an X display, whatever raised that window. A window manager stacks a dialog over the
// window it is transient for; with none (a bare X server) a newly mapped dialog keeps the place
// its X window was created at, and raising the window covers its dialogs, so a sheet can sit
// under its own window where the pointer cannot reach it. The watch follows the server: when a
// window is mapped or restacked it reads the server's order once and raises the dialogs it finds
// below their window, parents before their own dialogs. Without an X connection (offscreen) it
// does nothing.
//
// One per application, made by install() and owned by the application. Main thread only.
class DialogStacking : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Starts the watch for the running application; later calls do nothing.
    static void install();
    // Raises window, then its open dialogs above it, as a person expects after the window came
    // back to the front.
    static void raiseWithDialogs(QWidget *window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    explicit DialogStacking(QObject *parent);
    // Reads the server's order and raises the dialogs found below their window.
    void restack();

    bool m_pending = false;
};
