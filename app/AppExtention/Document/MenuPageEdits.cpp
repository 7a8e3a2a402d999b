/*
 * Edits a menu page through the EditingProject, whose setPageItems, removePage and
 * removeStyleRecord make each change; the functions that change anything assert the main thread
 * first. Deleting a selection takes two passes: first the static texts with their style records,
 * then every non-button item, where a title item first loses its sub-menu pages and its jump. A
 * deleted sub-menu page hands its first title back to its parent item's jump. frameForAspectChange
 * recentres a frame when the aspect moves between zero and nonzero.
 */
#include "app/AppExtention/Document/MenuPageEdits.h"

#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/CanvasClamp.h"
#include "platform/MainThread.h"

#include <algorithm>

namespace MenuPageEdits {

namespace {

bool isStaticText(const DVDMenuItemRef &item)
{
    return item && DVDMenuItemExtention::isStaticText(*item);
}

bool isTitleItem(const DVDMenuItemRef &item)
{
    return item && DVDMenuItemExtention::isTitle(*item);
}

// Keeps items in their order and drops every entry found in doomed, duplicates included; an empty
// doomed gives back a copy of items.
DVDMenuItemList without(const DVDMenuItemList &items, const DVDMenuItemList &doomed)
{
    DVDMenuItemList kept;
    for (const DVDMenuItemRef &item : items)
        if (!doomed.contains(item))
            kept << item;
    return kept;
}

} // namespace

bool deleteShapeSelectionEnable(const DVDMenuItemList &selection)
{
    return std::any_of(selection.begin(), selection.end(), [](const DVDMenuItemRef &item) {
        return item && !item->isButtonItem();
    });
}

void deleteShapeViewSelections(EditingProject &project,
                               const DVDMenuRef &page,
                               const DVDMenuItemList &selection)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!page || !deleteShapeSelectionEnable(selection))
        return;
    DVDMenuItemList texts;
    for (const DVDMenuItemRef &item : selection)
        if (isStaticText(item))
            texts << item;
    // The style records go before the items leave the page, and the page is set only when some
    // text was selected. The static texts stay in selection, so deleteSelectedTitles drops them
    // again from the already shortened list, which changes nothing.
    for (const DVDMenuItemRef &text : texts)
        project.removeStyleRecord(text);
    if (!texts.isEmpty())
        project.setPageItems(page, without(page->items(), texts));
    deleteSelectedTitles(project, page, selection);
}

void deleteSelectedTitles(EditingProject &project,
                          const DVDMenuRef &page,
                          const DVDMenuItemList &selection)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!page)
        return;
    const DVDMenuItemList copy = selection;
    DVDMenuItemList doomed;
    for (const DVDMenuItemRef &item : copy) {
        // Items that are not titles, such as static texts, are deleted too; only buttons and null
        // entries stay.
        if (!item || item->isButtonItem())
            continue;
        if (isTitleItem(item)) {
            // Every page of its sub-menu goes: a page left behind would keep a parent on no page,
            // reachable by no button yet still authored.
            deleteSubMenusOfItem(project, item);
            item->setJump(nullptr);
        }
        doomed << item;
    }
    if (!doomed.isEmpty())
        project.setPageItems(page, without(page->items(), doomed));
}

void deleteDVDMenuItem(EditingProject &project, const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!item)
        return;
    const DVDMenuRef page = project.dvd()->menuForItem(item);
    if (!page)
        return;
    deleteSubMenusOfItem(project, item);
    item->setJump(nullptr);
    project.removeStyleRecord(item);
    project.setPageItems(page, without(page->items(), {item}));
}

void deleteSubMenusOfItem(EditingProject &project, const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!item)
        return;
    // One page per round: deleting one takes the pages below it along, so the list is asked again.
    for (int guard = 0; guard < 1000; ++guard) {
        const auto pages = project.dvd()->submenusForMenuItem(item);
        if (pages.isEmpty())
            return;
        project.removePage(pages.first());
    }
}

DVDTitleDataRef titleOfItem(const DVDMenuItem &item)
{
    return std::dynamic_pointer_cast<DVDTitleData>(item.jump());
}

DVDTitleDataRef firstTitleOnPage(const DVDMenu &page)
{
    for (const DVDMenuItemRef &item : page.items())
        if (item)
            if (DVDTitleDataRef title = titleOfItem(*item))
                return title;
    return nullptr;
}

DVDMenuRef deleteCurrentSubMenu(EditingProject &project, const DVDMenuRef &page)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    if (!page)
        return nullptr;
    const auto parent = std::dynamic_pointer_cast<DVDMenuItem>(page->parent());
    if (!parent)
        return nullptr;
    const DVDTitleDataRef title = firstTitleOnPage(*page);
    // The page is removed only while the disc still lists it. When no item of the page jumps to a
    // title, the parent keeps its current jump.
    if (project.dvd()->menus().contains(page))
        project.removePage(page);
    if (title)
        parent->setJump(title);
    return project.dvd()->menuForItem(parent);
}

QRectF frameForAspectChange(const QRectF &frame, qint64 from, qint64 to)
{
    // Nothing moves when both aspects are zero or both are nonzero, so only a change between zero
    // and nonzero shifts the frame. If the new page is 200 wider, the frame moves 100 right and is
    // then held inside the new page; a narrower page moves it left.
    if ((from != 0) == (to != 0))
        return frame;
    const QSizeF oldSize = DVDMenu::menuSizeForAspectType(from);
    const QSizeF newSize = DVDMenu::menuSizeForAspectType(to);
    const double shift = (newSize.width() - oldSize.width()) / 2;
    return CanvasClamp::boundInCanvasLimit(frame.translated(shift, 0),
                                           QRectF(QPointF(0, 0), newSize));
}

} // namespace MenuPageEdits
