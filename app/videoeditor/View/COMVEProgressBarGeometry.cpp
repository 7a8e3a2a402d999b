/*
 * Pure geometry and editing rules behind the trim progress bar. Everything is measured y up inside
 * a Layout built from the widget's bounds, the clip duration and the sizes of the strip and handle
 * art. Times in microseconds map linearly onto the content strip and back. Hit testing decides
 * whether a press seeks on the strip or grabs a trim handle, and actionForType, addTrim and
 * deleteSelectedTrim each return a new trim list for the caller to hand to the editor.
 */
#include "app/videoeditor/View/COMVEProgressBarGeometry.h"

#include <algorithm>
#include <cmath>

namespace COMVEProgressBarGeometry {

namespace {

// Half-open test: a point on the right or bottom edge is outside, so two touching rectangles never
// both claim it.
bool holds(const QRectF &r, QPointF p)
{
    return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

} // namespace

QRectF Layout::contentRect() const
{
    // Insets of 10 points left and right and 5 top and bottom; every time-to-x mapping uses this
    // rectangle.
    return bounds.adjusted(10.0, 5.0, -10.0, -5.0);
}

float Layout::timeToPoint(int64_t t) const
{
    const QRectF c = contentRect();
    // Only times past the end are clamped; a negative time maps left of the strip.
    const double shown = double(std::min(t, durationUs));
    // The max with 1 avoids dividing by zero for an empty clip. Example: left 10, width 200,
    // duration 10,000,000 and t 2,500,000 give 10 + 0.25 * 200 = 60.
    return float(c.left() + shown / double(std::max<int64_t>(durationUs, 1)) * c.width());
}

int64_t Layout::pointToTime(float x) const
{
    const QRectF c = contentRect();
    // A view laid out narrower than its insets has no strip to measure against.
    if (c.width() <= 0.0)
        return 0;
    // Truncates toward zero, so a point left of the strip yields a negative time; seekTimeForPoint
    // clamps that.
    return int64_t(std::trunc((double(x) - c.left()) / c.width() * double(durationUs)));
}

float Layout::minTrimWidth() const
{
    const double seconds = double(durationUs) / 1000000.0;
    // Width of one second of clip, or the whole strip when the clip is under a second. Example:
    // width 300 and 60 s give 5 points.
    return float(contentRect().width() * 1.0 / std::max(seconds, 1.0));
}

QRectF Layout::leftTrimButtonRect(float xs) const
{
    const double stripBottom = middleY() - stripHeight / 2.0;
    // The left handle hangs below the strip with its right edge on the trim's start.
    return QRectF(xs - leftHandleSize.width(),
                  stripBottom - leftHandleSize.height(),
                  leftHandleSize.width(),
                  leftHandleSize.height());
}

QRectF Layout::rightTrimButtonRect(float xe) const
{
    const double stripBottom = middleY() - stripHeight / 2.0;
    // The right handle hangs below the strip with its left edge on the trim's end.
    return QRectF(xe,
                  stripBottom - rightHandleSize.height(),
                  rightHandleSize.width(),
                  rightHandleSize.height());
}

QRectF Layout::centerTrimRect(float xs, float xe) const
{
    return QRectF(xs, middleY() - stripHeight / 2.0, xe - xs, stripHeight);
}

QRectF Layout::stripZone() const
{
    const QRectF c = contentRect();
    const double m = middleY();
    // Clickable band around the strip: 5 points wider on each side and 1.4 strip heights above and
    // below the centre line.
    return QRectF(c.left() - 5.0, m - 1.4 * stripHeight, c.width() + 10.0, 2.8 * stripHeight);
}

HitResult
drayTypeAtPoint(const Layout &layout, const MovieTrimItemList &trims, int selected, QPointF p)
{
    const QRectF zone = layout.stripZone();
    // The strip zone is tested before any handle, so a handle's part inside the zone seeks instead
    // of dragging.
    if (holds(zone, p)) {
        HitResult result{DragStrip, selected};
        for (qsizetype i = 0; i < trims.size(); ++i) {
            const float xs = layout.timeToPoint(trims[i]->startTime());
            const float xe = layout.timeToPoint(trims[i]->stopTime());
            const QRectF body(xs, zone.top(), xe - xs, zone.height());
            if (holds(body, p)) {
                result.selectedTrimIndex = int(i);
                break;
            }
            // Reached only on a miss, so after the loop a press inside the zone but off every trim
            // clears the selection; with no trims the old selection stays.
            result.selectedTrimIndex = kNoSelection;
        }
        return result;
    }
    for (qsizetype i = 0; i < trims.size(); ++i) {
        const float xs = layout.timeToPoint(trims[i]->startTime());
        const float xe = layout.timeToPoint(trims[i]->stopTime());
        if (holds(layout.leftTrimButtonRect(xs), p))
            return {DragLeftHandle, int(i)};
        if (holds(layout.rightTrimButtonRect(xe), p))
            return {DragRightHandle, int(i)};
    }
    return {DragNothing, selected};
}

int64_t seekTimeForPoint(const Layout &layout, float x)
{
    return std::clamp<int64_t>(layout.pointToTime(x), 0, std::max<int64_t>(layout.durationUs, 0));
}

std::optional<DragStep> actionForType(const Layout &layout,
                                      const MovieTrimItemList &trims,
                                      int selected,
                                      DragType type,
                                      QPointF down,
                                      QPointF now,
                                      float xs,
                                      float xe)
{
    if (type != DragLeftHandle && type != DragRightHandle)
        return std::nullopt;
    if (selected < 0 || selected >= trims.size())
        return std::nullopt;
    // dx is measured from the press point and applied to the trim's edges as they were at the
    // press, so moves never accumulate rounding.
    const float dx = float(now.x() - down.x());
    const float w1 = layout.minTrimWidth();
    const MovieTrimItem &trim = *trims[selected];
    float x = 0.0f;
    double start = trim.start();
    double duration = trim.duration();
    if (type == DragLeftHandle) {
        const float lower
            = selected > 0 ? layout.timeToPoint(int64_t(trims[selected - 1]->stop() * 1000000.0))
                           : layout.timeToPoint(0);
        // The max is applied last, so the previous trim's end (or time 0) wins over the minimum
        // width. Example: xs 60, dx 15, xe 100, minimum width 5 give x 75.
        x = std::max(std::min(xs + dx, xe - w1), lower);
        start = double(layout.pointToTime(x)) / 1000000.0;
        // The stop is kept, so the duration shrinks or grows by what the start moved.
        duration = double(layout.pointToTime(xe)) / 1000000.0 - start;
    } else {
        const float upper = selected + 1 < trims.size()
                                ? layout.timeToPoint(trims[selected + 1]->startTime())
                                : float(layout.contentRect().right());
        // Kept at least one minimum width after the start and never past the next trim's start or
        // the strip's end.
        x = std::min(std::max(xe + dx, xs + w1), upper);
        duration = double(layout.pointToTime(x)) / 1000000.0 - start;
    }
    // The dragged trim is a new item: the clip changes only when the editor is handed the list.
    DragStep step;
    step.trims = trims;
    step.trims[selected] = MovieTrimItem::item(start, duration, trim.fadeIn(), trim.fadeOut());
    // The playhead follows the dragged edge.
    step.currentTimeUs = layout.pointToTime(x);
    return step;
}

std::optional<AddResult> addTrim(const MovieTrimItemList &trims, int64_t currentTimeUs)
{
    // Refused at the count limit, and also when the playhead falls inside an existing trim,
    // endpoints included.
    if (trims.size() >= kMaxTrimCount)
        return std::nullopt;
    const double start = double(currentTimeUs) / 1000000.0;
    for (const MovieTrimItemRef &trim : trims) {
        if (trim->start() <= start && start <= trim->start() + trim->duration())
            return std::nullopt;
    }
    // The editor makes no fades.
    MovieTrimItemRef added = MovieTrimItem::item(start, 1.0, 0.0, 0.0);
    AddResult result;
    result.trims = trims;
    qsizetype at = trims.size();
    // Inserted before the first trim that starts later, which keeps a start-ordered list ordered;
    // the new trim becomes the selection.
    for (qsizetype i = 0; i < trims.size(); ++i) {
        if (trims[i]->start() > start) {
            at = i;
            break;
        }
    }
    result.trims.insert(at, added);
    result.selectedTrimIndex = int(at);
    return result;
}

std::optional<MovieTrimItemList> deleteSelectedTrim(const MovieTrimItemList &trims, int selected)
{
    // Returns nullopt for no selection or an index out of range; otherwise a copy without that
    // trim.
    if (isNoSelection(selected) || selected < 0 || selected >= trims.size())
        return std::nullopt;
    MovieTrimItemList list = trims;
    list.removeAt(selected);
    return list;
}

} // namespace COMVEProgressBarGeometry
