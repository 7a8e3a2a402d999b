#pragma once

// What a button or frame chooser cell asks of the dialog whose grid holds it: the item being
// edited, whether the dialog takes picks now (it was opened on an item of the cell's kind), and
// the pick itself, which the dialog hands to the project (the cell never writes the item) and
// then redraws its grid. The dialogs implement it; main thread only.

#include "Platterkit/model/DVDMenuItem.h"

class ItemChooserHost
{
public:
    virtual ~ItemChooserHost() = default;

    virtual DVDMenuItemRef chooserItem() const = 0;
    virtual bool chooserTakesPicks() const = 0;
    // The item shows source from now on; false when nothing changed.
    virtual bool chooserTakeButton(const std::shared_ptr<DVDLibraryButtonResource> &source) = 0;
    virtual bool chooserTakeFrame(const std::shared_ptr<DVDLibraryFrameResource> &source) = 0;
};
