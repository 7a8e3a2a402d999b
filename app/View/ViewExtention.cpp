#include "app/View/ViewExtention.h"

#include "platform/MainThread.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The menu of the first widget from widget upwards that answers one.
QMenu *menuUpFrom(QWidget *widget, const QMouseEvent &event)
{
    for (QWidget *up = widget; up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        auto *source = dynamic_cast<ContextMenuSource *>(up);
        if (!source)
            continue;
        const QPointF local = up->mapFromGlobal(event.globalPosition());
        QMouseEvent there(event.type(),
                          local,
                          event.globalPosition(),
                          event.button(),
                          event.buttons(),
                          event.modifiers());
        if (QMenu *menu = source->menuForEvent(there))
            return menu;
    }
    return nullptr;
}

class ContextMenuFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        return ViewExtention::showContextMenu(widget, *static_cast<QMouseEvent *>(event));
    }
};

QPointer<ContextMenuFilter> installed;

} // namespace

namespace ViewExtention {

void install()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (installed || !qApp)
        return;
    installed = new ContextMenuFilter(qApp);
    qApp->installEventFilter(installed);
}

bool showContextMenu(QWidget *widget, const QMouseEvent &event)
{
    if (!widget)
        return false;
    const bool right = event.button() == Qt::RightButton;
    const bool controlClick
        = event.button() == Qt::LeftButton && (event.modifiers() & Qt::ControlModifier);
    if (!right && !controlClick)
        return false;
    if (controlClick) {
        // A press goes to the widget under the pointer and, while each widget lets it pass, to
        // its parent: the filter sees it once per widget on the way. Only the widget it sees now
        // may answer, and only when it lets presses pass.
        auto *source = dynamic_cast<ContextMenuSource *>(widget);
        if (!source || source->handlesPressesItself())
            return false;
        QMenu *menu = source->menuForEvent(event);
        if (!menu)
            return false;
        menu->popup(event.globalPosition().toPoint());
        return true;
    }
    QMenu *menu = menuUpFrom(widget, event);
    if (!menu)
        return false;
    menu->popup(event.globalPosition().toPoint());
    return true;
}

} // namespace ViewExtention
