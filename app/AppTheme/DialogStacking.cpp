#include "app/AppTheme/DialogStacking.h"

#include "platform/MainThread.h"

#include <QGuiApplication>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

xcb_connection_t *xConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A dialog hangs over the window it is transient for; popups and tool tips look after themselves.
bool isOpenDialog(const QWindow *window)
{
    return window->isVisible() && (window->type() == Qt::Dialog || window->type() == Qt::Sheet)
           && window->transientParent() && window->transientParent()->isVisible();
}

int dialogDepth(const QWindow *window)
{
    int depth = 0;
    for (const QWindow *up = window->transientParent(); up; up = up->transientParent())
        ++depth;
    return depth;
}

// Where each child of the root window stands, 0 at the bottom. A window a window manager has
// framed is not among them: the manager keeps its dialogs above it.
QHash<xcb_window_t, int> stackingPlaces(xcb_connection_t *connection)
{
    QHash<xcb_window_t, int> places;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return places;
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    if (!tree)
        return places;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i)
        places.insert(children[i], i);
    std::free(tree);
    return places;
}

// Raises the open dialogs when one lies below its window: parents before their own dialogs,
// dialogs of one window in the order they stood. Nothing is raised when the order is right, so
// the restacking this causes ends the next time round.
void restackDialogs()
{
    xcb_connection_t *connection = xConnection();
    if (!connection)
        return;
    QList<QWindow *> dialogs;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows)
        if (isOpenDialog(window))
            dialogs.append(window);
    if (dialogs.isEmpty())
        return;
    const QHash<xcb_window_t, int> places = stackingPlaces(connection);
    const auto place
        = [&](const QWindow *window) { return places.value(xcb_window_t(window->winId()), -1); };
    bool below = false;
    for (qsizetype i = dialogs.size() - 1; i >= 0; --i) {
        const int own = place(dialogs[i]);
        const int owner = place(dialogs[i]->transientParent());
        if (own < 0 || owner < 0)
            dialogs.removeAt(i);
        else if (own < owner)
            below = true;
    }
    if (!below)
        return;
    std::stable_sort(dialogs.begin(), dialogs.end(), [&](const QWindow *a, const QWindow *b) {
        const int depthA = dialogDepth(a);
        const int depthB = dialogDepth(b);
        return depthA != depthB ? depthA < depthB : place(a) < place(b);
    });
    for (QWindow *dialog : std::as_const(dialogs))
        dialog->raise();
    xcb_flush(connection);
}

} // namespace

DialogStacking::DialogStacking(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dialogStacking"));
}

void DialogStacking::install()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!qGuiApp || qGuiApp->findChild<DialogStacking *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *watch = new DialogStacking(qGuiApp);
    qGuiApp->installNativeEventFilter(watch);
}

void DialogStacking::raiseWithDialogs(QWidget *window)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!window)
        return;
    window->raise();
    // The server takes the raise before it answers the question of the order.
    restackDialogs();
}

bool DialogStacking::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_pending || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY) {
        // One look at the order per turn of the event loop, after the platform has seen the
        // event too.
        m_pending = true;
        QTimer::singleShot(0, this, [this] { restack(); });
    }
    return false;
}

void DialogStacking::restack()
{
    m_pending = false;
    restackDialogs();
}
