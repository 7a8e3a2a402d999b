/*
 * Depth is summed by walking parent links from a page up to a page without a parent item; the
 * other functions build on that sum.
 */
#include "app/AppExtention/SubMenuDepth.h"

#include <algorithm>

namespace SubMenuDepth {

int pageDepth(const DVDLibrary &dvd, const DVDMenuRef &page)
{
    int depth = 0;
    DVDMenuRef current = page;
    // A damaged project may link parents in a loop: no chain is longer than the pages.
    for (qsizetype steps = dvd.menus().size() + 1; current && steps > 0; --steps) {
        const ObjectRef parent = current->parent();
        const qsizetype place = dvd.submenusForMenuItem(parent).indexOf(current);
        // Each page adds its place in its parent's list plus one, a missing place counting as 0: a
        // page at place 1 whose parent's page sits at place 0 with no parent gives 2 + 1 = 3.
        depth += int(std::max<qsizetype>(place, 0)) + 1;
        if (!parent)
            break;
        current = dvd.menuForItem(parent);
    }
    return depth;
}

int newSubMenuPageDepth(const DVDLibrary &dvd, const DVDMenuItemRef &item)
{
    const int holder = pageDepth(dvd, dvd.menuForItem(item));
    // A holder page at depth 2 whose item already has 3 sub-menus gives 6.
    return holder + int(dvd.submenusForMenuItem(item).size()) + 1;
}

bool canAddSubMenuPage(const DVDLibrary &dvd, const DVDMenuItemRef &item)
{
    return newSubMenuPageDepth(dvd, item) <= kMaxPageDepth;
}

AlertMessage tooDeepAlert()
{
    AlertMessage alert;
    alert.key = QStringLiteral("The sub-menus are nested too deep to be saved.");
    alert.informativeKey = QStringLiteral(
        "A menu page can lie at most %@ pages deep. Add the sub-menu to a title on a page "
        "nearer the main menu.");
    alert.informativeArguments = {QString::number(kMaxPageDepth)};
    return alert;
}

} // namespace SubMenuDepth
