#pragma once

// The arithmetic that the button dialog and the title and text dialog share: the chooser grid of
// 90 x 90 cells, the zoom of the edited item about its centre, and the clamps of the typed shadow
// and rounding values. Plain functions in menu space (y up for frames; the grid's rows run
// downwards from its top, as its scroll area shows them). Any thread.

#include <QRectF>
#include <QSizeF>

namespace MenuTextStyleGeometry {

constexpr double kCellSide = 90.0;
constexpr double kCellPitch = 95.0;
constexpr double kRowGap = 5.0;

struct Grid
{
    unsigned columns = 1;
    unsigned rows = 0;
    // Horizontal gap between the cells and at both sides, and the vertical gap.
    QSizeF gap;
    // The grid's document view: as wide as the visible area, as tall as its rows or the visible
    // area, whichever is taller.
    QSizeF documentSize;
};

// The grid of cellCount cells in a visible area of visibleSize: as many columns as 95-point
// pitches fit in the width less 5 (at least one, so a narrow area still shows its cells), a row
// for every started run of columns, the horizontal slack shared equally between the gaps.
Grid gridFor(float visibleWidth, float visibleHeight, unsigned cellCount);
// Cell index's rectangle in the grid, y growing downwards from the document's top.
QRectF rectForSingleTextViewAtIndex(const Grid &grid, unsigned index);

struct ZoomRange
{
    float minZoom = 0;
    float maxZoom = 1;
    // Off for an item without width or height: its limits have no meaning.
    bool enabled = true;
};
// Zoom limits of an item frame on the menu page: never narrower than 30 points, never scaled
// about its centre out of the page.
ZoomRange zoomRangeFor(const QRectF &frame, const QRectF &menuRect);
// oldFrame's whole-point size times zoom (single precision), centred where oldFrame was: the
// scale is always relative to the frame at the last reset, never cumulative.
QRectF zoomedFrame(const QRectF &oldFrame, float zoom);

// The typed shadow values and the typed rounding: the sliders write theirs unclamped.
float clampShadowBlur(float value);
float clampShadowOffset(float value);
double clampRounding(double value);

} // namespace MenuTextStyleGeometry
