#pragma once

// What a button or frame chooser cell asks of the dialog whose grid holds it: the item being
// edited, whether the dialog takes picks now (it was opened on an item of the cell's kind), and
// the note that the item took the cell's entry, after which the dialog redraws its grid and the
// canvas and records the edit. The dialogs implement it; main thread only.

#include "Platterkit/model/DVDMenuItem.h"

class ItemChooserHost
{
public:
    virtual ~ItemChooserHost() = default;

    virtual DVDMenuItemRef chooserItem() const = 0;
    virtual bool chooserTakesPicks() const = 0;
    virtual void chooserEntryApplied() = 0;
};
