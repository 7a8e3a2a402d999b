#pragma once

// The decisions behind the bar that floats beside the one selected menu item: its size and place
// in menu space (points, y up), the titles of its two buttons and whether the sub-menu button is
// offered, and where an element dialog opens beside the item on screen. Plain functions; any
// thread.

#include "Platterkit/model/DVDMenuItem.h"

#include <QRectF>
#include <QString>

namespace ItemControlRules {

constexpr double kBarWidth = 264;
// Without the sub-menu button the bar loses 70 points on each side.
constexpr double kBarWidthEditOnly = 124;
constexpr double kBarHeight = 40;
constexpr double kBarGap = 5;
// How far the bar may reach left or right beyond the page before it goes above the item.
constexpr double kSideTolerance = 200;
constexpr double kEditButtonX = 3;
constexpr double kEditButtonXEditOnly = 4;
constexpr double kSubMenuButtonX = 116;
// A dialog opens this far to the right of the item on screen.
constexpr double kDialogDistance = 50;

// The bar's frame beside an item at itemFrame on a page of pageRect: centred below the item, 5
// points away; above it when below leaves the page widened by 200 points on each side; below after
// all when neither fits; then held inside the page.
QRectF itemControlViewFrame(const QRectF &itemFrame, const QRectF &pageRect, bool withSubMenu);

// The sub-menu button is offered for a title item on a main page.
bool controlAddSubMenuEnable(const DVDMenuItem *item, bool mainPage);
// "Edit Frame" for a title item, "Edit Text" for a static text, "Edit Button" for a button, "Edit"
// otherwise and without an item (string-table keys).
QString controlEditTitle(const DVDMenuItem *item);
// "Delete Submenu" on a sub-menu page; else "Edit Submenu" when the item has sub-menu pages; else
// "Create Submenu" (string-table keys).
QString controlAddSubMenuTitle(bool subMenuPage, bool itemHasSubMenus);

// The screen x of a dialog window windowWidth wide opened beside an item whose right edge lies at
// itemRightX on a screen screenWidth wide: 50 to the right, never past the screen's right edge
// (single precision).
double dialogX(double itemRightX, double screenWidth, double windowWidth);

} // namespace ItemControlRules
