#pragma once

// What the canvas views ask of the menu editor that hosts them: the page, its item lists, the
// style records, and the edits a drag, a nudge or a press makes. MenuEditViewController answers
// it; widget tests install a small fake. Main thread only.

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/TempEditData.h"

#include <QImage>
#include <QRectF>
#include <QStringList>
#include <functional>

class MenuCanvasHost
{
public:
    virtual ~MenuCanvasHost() = default;

    // The page shown; null shows the margin alone.
    virtual DVDMenuRef canvasPage() const = 0;
    // Hit-test order: static texts, then titles and pictures, then the shown buttons.
    virtual DVDMenuItemList sourceArray() const = 0;
    // Painting order, back to front: titles and pictures, static texts, shown buttons.
    virtual DVDMenuItemList sourceArrayForDraw() const = 0;
    virtual DVDMenuItemList textItemArray() const = 0;
    virtual TempEditDataList canvasStyleRecords() const = 0;

    // The canvas's selection or a selected frame changed.
    virtual void shapeViewSelectionUpdate() = 0;
    // A drag or nudge moves item to frame.
    virtual void setCanvasItemFrame(const DVDMenuItemRef &item, const QRectF &frame) = 0;
    // A drag ended or a nudge happened: the document counts as edited.
    virtual void canvasDidEdit() = 0;
    // The title list has the keyboard (the selection outlines turn grey).
    virtual bool firstResponderInSource() const = 0;
    // A press on the canvas: the title list no longer has the keyboard.
    virtual void canvasPressed() = 0;
    // The picture that follows the mouse in add-frame mode.
    virtual QImage aNewTitleFrameImage() const { return {}; }

    // --- New title items, add-frame mode and drops (hosts without them answer no) ---------------
    // A new title item at frame leading to title (an empty slot for null) joins the page.
    virtual void addNewTitleItemWithFrame(const DVDTitleDataRef &title, const QRectF &frame)
    {
        (void)title;
        (void)frame;
    }
    // The canvas closed its add frame while it was shown: add-frame mode, if running, ends.
    virtual void addFrameClosed() {}
    // The title a drag from the title list carries: its selection when that is one title.
    virtual DVDTitleDataRef draggedTitle() const { return nullptr; }
    // Drops are taken: no sheet or modal window is up and the disc has menus.
    virtual bool acceptsDrops() const { return false; }
    // item opens a sub-menu page.
    virtual bool itemHasSubMenu(const DVDMenuItemRef &item) const
    {
        (void)item;
        return false;
    }
    // Imports dropped files as new titles at the end of the title list; done hears the new
    // titles, in list order, on the main thread. False (and done never runs) when no import
    // could start.
    virtual bool importDroppedFiles(const QStringList &paths,
                                    std::function<void(const QList<DVDTitleDataRef> &)> done)
    {
        (void)paths;
        (void)done;
        return false;
    }
    // The empty title slot the drop landed on leads to title from now on (through the project,
    // which marks the edit and tells the views); false, and nothing changes, when the host takes
    // no such edit.
    virtual bool fillTitleSlot(const DVDMenuItemRef &slot, const DVDTitleDataRef &title)
    {
        (void)slot;
        (void)title;
        return false;
    }
    // A drop ended: the canvas redraws. Its edits went through fillTitleSlot and
    // addNewTitleItemWithFrame, which marked them.
    virtual void canvasDropFinished() {}
};
