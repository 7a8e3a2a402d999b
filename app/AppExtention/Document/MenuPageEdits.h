#pragma once

// The edits of the menu editor that change a page as a whole rather than one item's geometry:
// deleting selected items (a title item takes every sub-menu page hanging on it along), removing
// one item for the title list, the sub-menu page of a title item made and deleted, and the shift
// of the items when the disc changes between 4:3 and 16:9. Free functions over the project, whose
// methods make every change and tell the views; the deletes are the project's page helpers, which
// the windows ask for through its requests (EditingProject::requestDeleteItems and the like).
// Main thread (the project's).

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/DVDTitleData.h"

#include <QRectF>

class EditingProject;

namespace MenuPageEdits {

// --- Deletion --------------------------------------------------------------------------------------
// Whether Delete may act on the selection: some item that is not a button (buttons alone are
// never deleted).
bool deleteShapeSelectionEnable(const DVDMenuItemList &selection);
// Static texts of the selection lose their style record and leave page; then
// deleteSelectedTitles. Nothing when deleteShapeSelectionEnable says no.
void deleteShapeViewSelections(EditingProject &project,
                               const DVDMenuRef &page,
                               const DVDMenuItemList &selection);
// Every selected item but the buttons leaves page; a title item first loses its sub-menu pages
// (all of them, with the pages below them) and its jump. Title items keep their style records
// until the project drops those of items on no page.
void deleteSelectedTitles(EditingProject &project,
                          const DVDMenuRef &page,
                          const DVDMenuItemList &selection);
// item leaves the page that holds it, with its sub-menu pages, its jump and its style record.
// Nothing when no page holds it.
void deleteDVDMenuItem(EditingProject &project, const DVDMenuItemRef &item);
// Every sub-menu page of item leaves the disc, with the pages below them.
void deleteSubMenusOfItem(EditingProject &project, const DVDMenuItemRef &item);

// --- Sub-menus -------------------------------------------------------------------------------------
// The title item plays: its jump when that is a title; null otherwise (a sub-menu page, nothing).
DVDTitleDataRef titleOfItem(const DVDMenuItem &item);
// The first title an item of page leads to; null when none does.
DVDTitleDataRef firstTitleOnPage(const DVDMenu &page);
// Deletes the sub-menu page shown (with the pages below it); its parent item plays the page's
// first title again. Answers the page that holds the parent item (null when none does).
DVDMenuRef deleteCurrentSubMenu(EditingProject &project, const DVDMenuRef &page);

// --- Aspect ----------------------------------------------------------------------------------------
// Where an item goes when every page changes from aspect from to aspect to (0 4:3, 1 16:9): half
// the change of page width (107 points) to the right or left, so that it keeps its distance from
// the centre, then held inside the new page. Unchanged when the aspects are equal.
QRectF frameForAspectChange(const QRectF &frame, qint64 from, qint64 to);

} // namespace MenuPageEdits
