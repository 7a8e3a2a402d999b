/*
 * Routes right clicks and Control-clicks anywhere in the application to context menus that widgets
 * offer, and holds small view helpers. One filter object on qApp hands every mouse press on a
 * widget to showContextMenu. That function either pops a menu up and swallows the press, or
 * returns false so the press goes on as usual. The other helpers convert a screen point into
 * window coordinates, read the pointer position, build a drag that carries one typed item, and
 * paint a rounded gradient band. install must run on the main thread once the QApplication exists.
 */
#include "app/View/ViewExtention.h"

#include "app/AppExtention/Function/CommonFunction.h"
#include "app/View/ViewDraggingItemImp.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QDrag>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace {

// The menu of the first widget from widget upwards that answers one.
QMenu *menuUpFrom(QWidget *widget, const QMouseEvent &event)
{
    // The walk goes up to the top-level window and includes it, but stops there, so a click inside
    // a dialog never reaches a menu from the widget that owns the dialog.
    for (QWidget *up = widget; up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        auto *source = dynamic_cast<ContextMenuSource *>(up);
        if (!source)
            continue;
        // Each source reads the event in its own coordinates, so a copy is made with the position
        // mapped from the global point; the button, buttons and modifiers are kept as they were.
        const QPointF local = up->mapFromGlobal(event.globalPosition());
        QMouseEvent there(event.type(),
                          local,
                          event.globalPosition(),
                          event.button(),
                          event.buttons(),
                          event.modifiers());
        // A source that answers null does not end the walk: the next ancestor is asked.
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
        // Only presses are looked at; releases, moves and objects that are not widgets pass
        // through untouched.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // Returning true swallows the press, so no widget sees a click that opened a menu.
        return ViewExtention::showContextMenu(widget, *static_cast<QMouseEvent *>(event));
    }
};

// The QPointer empties itself when qApp destroys the filter, so the guard in install does not
// refer to a filter that no longer exists.
QPointer<ContextMenuFilter> installed;

} // namespace

namespace ViewExtention {

void install()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Repeated calls, and calls made before the application exists, do nothing.
    if (installed || !qApp)
        return;
    // qApp is the filter's parent and owns it.
    installed = new ContextMenuFilter(qApp);
    qApp->installEventFilter(installed);
}

bool showContextMenu(QWidget *widget, const QMouseEvent &event)
{
    if (!widget)
        return false;
    // A right click counts whatever modifiers are held.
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
    // A right click asks each widget from the one pressed upward, whether or not that widget
    // handles presses itself.
    QMenu *menu = menuUpFrom(widget, event);
    if (!menu)
        return false;
    menu->popup(event.globalPosition().toPoint());
    return true;
}

QPointF convertScreenPointToBasePoint(const QWidget *widget, QPointF screenPoint)
{
    // With no widget, or a hidden window, the result is a default QPointF, that is (0, 0).
    if (!widget || !widget->window()->isVisible())
        return {};
    return widget->window()->mapFromGlobal(screenPoint);
}

QPointF currentScreenPoint(const QWidget *widget)
{
    return CommonFunction::eventMousePointInView(widget);
}

QDrag *draggingItemWithType(QWidget *source, const QString &type, const QVariant &item)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    // source is the drag's parent, so a drag that is never run is deleted along with source.
    auto *drag = new QDrag(source);
    drag->setMimeData(ViewDraggingItemImp(type, item).makeMimeData());
    return drag;
}

void drawTimelineMediaViewGradient(QPainter &painter,
                                   const QRectF &rect,
                                   const QColor &middleColor,
                                   const QColor &edgeColor)
{
    QPainterPath rounded;
    rounded.addRoundedRect(rect, 10, 10);
    // IntersectClip narrows any clip the painter already has, and the clip is not restored
    // afterwards.
    painter.setClipPath(rounded, Qt::IntersectClip);
    // Bottom edge to top edge; in widget coordinates the bottom is the larger y.
    QLinearGradient fill(rect.bottomLeft(), rect.topLeft());
    // The stops are 0 for the bottom edge, 0.5 for the middle and 1 for the top; in a rect 40 px
    // high, the middle colour lies exactly 20 px above the bottom.
    fill.setColorAt(0.0, edgeColor);
    fill.setColorAt(0.5, middleColor);
    fill.setColorAt(1.0, edgeColor);
    painter.fillRect(rect, fill);
}

void drawTimelineMediaViewGradient(QPainter &painter, const QRectF &rect)
{
    drawTimelineMediaViewGradient(painter,
                                  rect,
                                  QColor::fromRgbF(105 / 255.0, 105 / 255.0, 115 / 255.0),
                                  QColor::fromRgbF(153 / 255.0, 164 / 255.0, 175 / 255.0));
}

} // namespace ViewExtention
