#pragma once

// What the button dialog and the title and text dialog ask of the menu editor that made them: the
// page shown and its current item, the canvas, its redraw, and the style record of a new item.
// The menu editor implements it; main thread only.

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/TempEditData.h"

#include <memory>

class CanvasBgView;
class QWidget;

class ItemDialogHost
{
public:
    virtual ~ItemDialogHost() = default;

    // The one selected item; null when none or several are selected.
    virtual DVDMenuItemRef currentItem() const = 0;
    virtual std::shared_ptr<DVDMenu> menuPage() const = 0;
    // Null without a window.
    virtual CanvasBgView *canvasView() const = 0;
    virtual void displayCanvasView() = 0;
    virtual TempEditDataRef createTempEditDataWhenAddMenuItem(const DVDMenuItemRef &item) = 0;
    // Moves the floating item bar next to the current item after a dialog changed its size or
    // kind. Nothing while the editor has no bar; the editor's own method of this name overrides
    // it once it has one.
    virtual void updateItemControlViewFrame() {}
    // Puts a dialog beside the current item on screen, keeping its size and y.
    virtual void resetWndFrame(QWidget *dialog) const = 0;
};
