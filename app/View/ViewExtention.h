#pragma once

// Context menus for every widget of the application. A widget offers its menu by being a
// ContextMenuSource; one application event filter (installed once) sends each right click up from
// the widget under the pointer to the first widget whose menuForEvent answers a menu, and pops
// that menu up there. A Control-click does the same, but, as with any press, only a widget that
// lets presses pass (one that neither takes presses itself nor sits under one that does) gets a
// menu from it: a row that selects on a press, or the menu canvas, where a Control-click toggles
// the selection, keep their Control-click as a click. Anything else passes on unchanged.
// Main thread.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>

class QDrag;
class QMenu;
class QMouseEvent;
class QObject;
class QPainter;
class QWidget;

class ContextMenuSource
{
public:
    virtual ~ContextMenuSource() = default;
    // The menu for a right click at event (in this widget's coordinates); null for none.
    virtual QMenu *menuForEvent(const QMouseEvent &event) = 0;
    // Whether the widget takes left presses itself (selection, drags); such a widget keeps a
    // Control-click as a plain click.
    virtual bool handlesPressesItself() const = 0;
};

namespace ViewExtention {

// Installs the filter on the application; later calls do nothing.
void install();

// What the filter does with a press of button (with modifiers) on widget at its local point:
// shows the menu of the first source up from it and answers true, or answers false to let the
// press pass. Tests call it directly.
bool showContextMenu(QWidget *widget, const QMouseEvent &event);

// A screen point in the coordinates of widget's window (its top-level widget); (0, 0) for a
// widget that is in no window on screen (none, or its window not shown).
QPointF convertScreenPointToBasePoint(const QWidget *widget, QPointF screenPoint);
// Where the pointer is now, in widget's own coordinates: the kit's eventMousePointInView.
QPointF currentScreenPoint(const QWidget *widget);

// A drag from source that offers item under type alone (ViewDraggingItemImp). The caller sets the
// drag's picture and hot spot and runs it; source owns the drag.
QDrag *draggingItemWithType(QWidget *source, const QString &type, const QVariant &item);

// The rounded band behind a media strip of a timeline: rect clipped to corners of radius 10 and
// filled from its bottom edge to its top with edge, middle, edge. The clip stays on painter for the
// caller's further drawing, as the band's content is drawn inside it.
void drawTimelineMediaViewGradient(QPainter &painter,
                                   const QRectF &rect,
                                   const QColor &middleColor,
                                   const QColor &edgeColor);
// The same in the timeline's own greys: middle (105, 105, 115), edges (153, 164, 175).
void drawTimelineMediaViewGradient(QPainter &painter, const QRectF &rect);

} // namespace ViewExtention
