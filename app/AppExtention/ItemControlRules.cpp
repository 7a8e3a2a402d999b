/*
 * Pure geometry and string choices for the item control bar; only the frame placement calls
 * another helper, CanvasClamp, for its last step.
 */
#include "app/AppExtention/ItemControlRules.h"

#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Function/CanvasClamp.h"

#include <algorithm>

namespace ItemControlRules {

QRectF itemControlViewFrame(const QRectF &itemFrame, const QRectF &pageRect, bool withSubMenu)
{
    const double width = withSubMenu ? kBarWidth : kBarWidthEditOnly;
    const QPointF centre = itemFrame.center();
    const auto barAt = [&](double cy) {
        return QRectF(centre.x() - width / 2, cy - kBarHeight / 2, width, kBarHeight);
    };
    // With y up, below is the lower candidate: an item centred at (200, 230) and 60 high puts it
    // centred at y 175 (230 − 30 − 20 − 5), spanning 155 to 195, and above at 285.
    const QRectF below = barAt(centre.y() - itemFrame.height() / 2 - kBarHeight / 2 - kBarGap);
    const QRectF above = barAt(centre.y() + itemFrame.height() / 2 + kBarHeight / 2 + kBarGap);
    // Only the sides are widened, so whether the bar fits depends on the page's top and bottom,
    // and on its sides only beyond the 200 points.
    const QRectF allowed = pageRect.adjusted(-kSideTolerance, 0, kSideTolerance, 0);
    QRectF bar = below;
    if (!allowed.contains(below) && allowed.contains(above))
        bar = above;
    return CanvasClamp::boundInCanvasLimit(bar, pageRect);
}

bool controlAddSubMenuEnable(const DVDMenuItem *item, bool mainPage)
{
    return item && mainPage && DVDMenuItemExtention::isTitle(*item);
}

QString controlEditTitle(const DVDMenuItem *item)
{
    if (!item)
        return QStringLiteral("Edit");
    if (DVDMenuItemExtention::isTitle(*item))
        return QStringLiteral("Edit Frame");
    if (DVDMenuItemExtention::isStaticText(*item))
        return QStringLiteral("Edit Text");
    if (item->isButtonItem())
        return QStringLiteral("Edit Button");
    return QStringLiteral("Edit");
}

QString controlAddSubMenuTitle(bool subMenuPage, bool itemHasSubMenus)
{
    if (subMenuPage)
        return QStringLiteral("Delete Submenu");
    return itemHasSubMenus ? QStringLiteral("Edit Submenu") : QStringLiteral("Create Submenu");
}

double dialogX(double itemRightX, double screenWidth, double windowWidth)
{
    // Example: right edge 900, screen 1920 and window 600 give min(950, 1320) = 950; a right edge
    // at 1800 gives 1320.
    return std::min(float(itemRightX + kDialogDistance), float(screenWidth - windowWidth));
}

} // namespace ItemControlRules
