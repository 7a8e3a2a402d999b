/*
 * Lays out the text-style chooser as a grid of 90-point cells and gives each cell's rectangle from
 * that grid. It also gives the zoom limits and the zoomed frame of an edited item, and clamps
 * typed shadow and rounding values. gridFor's result is the input to rectForSingleTextViewAtIndex,
 * so a cell's place depends on the width the grid was built for.
 */
#include "app/Controller/EditControllers/MenuTextStyleGeometry.h"

#include "app/AppExtention/Function/CanvasGeometry.h"
#include "app/AppExtention/Function/CommonFunction.h"

#include <algorithm>
#include <cmath>

namespace MenuTextStyleGeometry {

Grid gridFor(float visibleWidth, float visibleHeight, unsigned cellCount)
{
    Grid grid;
    // Example: width 400 leaves 395 usable, 395 / 95 fits 4 columns, and the gap is (400 - 4 * 90)
    // / 5 = 8. Ten cells then take (10 + 3) / 4 = 3 rows.
    const float usable = visibleWidth - float(kRowGap);
    const double fit = double(usable) / kCellPitch;
    grid.columns = fit >= 1.0 ? unsigned(fit) : 1u;
    grid.rows = (cellCount + grid.columns - 1) / grid.columns;
    grid.gap
        = QSizeF((double(visibleWidth) - kCellSide * grid.columns) / (grid.columns + 1), kRowGap);
    // A column wider than the area leaves no room on either side; the cell then starts at the
    // edge with the usual 5 points before it.
    if (grid.gap.width() < kRowGap)
        grid.gap.setWidth(kRowGap);
    // Three rows give 3 * 90 + 4 * 5 = 290 points, which is used unless the visible height is
    // taller.
    const float rowsHeight = float(grid.rows * kCellSide + (grid.rows + 1) * kRowGap);
    grid.documentSize = QSizeF(visibleWidth, std::max(rowsHeight, visibleHeight));
    return grid;
}

QRectF rectForSingleTextViewAtIndex(const Grid &grid, unsigned index)
{
    // With 4 columns and gaps of 8 by 5, index 5 falls in column 1 and row 1, at (1 * 98 + 8, 1 *
    // 95 + 5) = (106, 100).
    const unsigned column = index % grid.columns;
    const unsigned row = index / grid.columns;
    return QRectF(column * (grid.gap.width() + kCellSide) + grid.gap.width(),
                  row * (grid.gap.height() + kCellSide) + grid.gap.height(),
                  kCellSide,
                  kCellSide);
}

ZoomRange zoomRangeFor(const QRectF &frame, const QRectF &menuRect)
{
    ZoomRange range;
    // An empty frame gets a fixed 1-to-1 range, and the canvas limits are never computed for it.
    if (frame.width() <= 0 || frame.height() <= 0) {
        range.enabled = false;
        range.minZoom = 1;
        range.maxZoom = 1;
        return range;
    }
    range.minZoom = CanvasGeometry::getMinZoomWithMedia(frame);
    range.maxZoom = CanvasGeometry::getMaxZoomWithMedia(frame, menuRect);
    return range;
}

QRectF zoomedFrame(const QRectF &oldFrame, float zoom)
{
    // The fractions are dropped before scaling: a frame 100.7 wide at zoom 1.5 becomes 150 wide.
    const QSizeF size(float(std::trunc(oldFrame.width())) * zoom,
                      float(std::trunc(oldFrame.height())) * zoom);
    return CommonFunction::rectForCenter(oldFrame.center(), size);
}

float clampShadowBlur(float value)
{
    return std::max(std::min(value, 20.0f), 0.0f);
}

float clampShadowOffset(float value)
{
    return std::max(std::min(value, 10.0f), -10.0f);
}

double clampRounding(double value)
{
    // The value passes through single precision on its way into [0, 1].
    const float upper = std::min(float(value), 1.0f);
    return double(std::max(upper, 0.0f));
}

} // namespace MenuTextStyleGeometry
