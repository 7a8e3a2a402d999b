#pragma once

// Context menus for every widget of the application. A widget offers its menu by being a
// ContextMenuSource; one application event filter (installed once) sends each right click up from
// the widget under the pointer to the first widget whose menuForEvent answers a menu, and pops
// that menu up there. A Control-click does the same, but, as with any press, only a widget that
// lets presses pass (one that neither takes presses itself nor sits under one that does) gets a
// menu from it: a row that selects on a press, or the menu canvas, where a Control-click toggles
// the selection, keep their Control-click as a click. Anything else passes on unchanged.
// Main thread.

class QMenu;
class QMouseEvent;
class QObject;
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

} // namespace ViewExtention
