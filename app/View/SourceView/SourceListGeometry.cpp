/*
 * Does the title list's geometry as plain arithmetic. layoutRows stacks the title rows and, for
 * expanded titles, their indented clip rows. insertionAt walks a Layout made by layoutRows to find
 * which insertion a pointer means. titleDrop and clipDrop turn how a drag ended, plus that
 * insertion, into a DropAction whose destination indexes are already adjusted. thumbnailSource
 * crops a picture to 4:3. The functions share no state.
 */
#include "app/View/SourceView/SourceListGeometry.h"

#include <algorithm>

namespace SourceListGeometry {

Layout layoutRows(const QList<TitleShape> &titles, double width, double viewportHeight)
{
    Layout layout;
    // A single-precision running value, as the rows' frames are kept.
    float y = kFirstRowTop;
    for (const TitleShape &title : titles) {
        const QRectF titleRow(0, y, width, kRowHeight);
        layout.titleRows.append(titleRow);
        y += kRowStep;
        // A title of fewer than two clips is laid out collapsed whatever its isExpand says.
        const bool expanded = showsExpanded(title);
        layout.expanded.append(expanded);
        QList<QRectF> clips;
        for (int j = 0; j < title.clipCount; ++j) {
            if (expanded) {
                clips.append(QRectF(kClipIndent, y, width - kClipIndent, kRowHeight));
                y += kRowStep;
            } else {
                // Slides under its title's row.
                clips.append(QRectF(kClipIndent, titleRow.y(), width - kClipIndent, kRowHeight));
            }
        }
        layout.clipRows.append(clips);
    }
    // Example: one collapsed title leaves y at 78, so in a 500-high viewport the list height
    // becomes 500.
    layout.height = std::max<double>(y, viewportHeight);
    return layout;
}

namespace {

// NSPointInRect's rule: the lower and right edges belong to the next row.
bool inside(const QRectF &rect, QPointF p)
{
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top()
           && p.y() < rect.bottom();
}

} // namespace

std::optional<Insertion> insertionAt(const Layout &layout, QPointF p, double width)
{
    // Returning nullopt lets the caller keep the insertion already in force.
    if (p.x() >= width)
        return std::nullopt;
    constexpr double h = 3;
    Insertion at;
    const qsizetype titleCount = layout.titleRows.size();
    // An empty list, or a point above y 4, means new titles at index 0 with the line along the
    // top.
    if (titleCount == 0 || p.y() < kFirstRowTop) {
        at.lineMode = 1;
        at.line = QRectF(5, 0, width, h);
        return at;
    }
    // The loop stops at the first title that sets a mode, so a later title never overrides an
    // earlier one. Mode 3 sets a nonzero mode before its continue and so ends the loop too.
    for (int i = 0; i < titleCount && at.lineMode == 0; ++i) {
        const QRectF t = layout.titleRows[i];
        const bool lastTitle = i == titleCount - 1;
        if (inside(t, p)) {
            at.lineMode = 3;
            at.titleIndex = i;
            continue;
        }
        // Worked example for a collapsed title at 4..74: y 76 lies in its gap and gives mode 1 at
        // title index 1 with the line at 74. Below the last title, any greater y does the same.
        if (!layout.expanded.value(i)) {
            if ((t.bottom() < p.y() && p.y() < t.bottom() + kRowGap)
                || (lastTitle && p.y() > t.bottom())) {
                at = {1, i + 1, 0, QRectF(5, t.bottom(), width, h)};
            }
            continue;
        }
        const double belowTitle = p.y() - t.bottom();
        // The gap right under an expanded title's row inserts clips at index 0 of that title.
        if (0 < belowTitle && belowTitle < kRowGap) {
            at = {2, i, 0, QRectF(kClipIndent, t.bottom(), width - kClipIndent, 4)};
            continue;
        }
        const QList<QRectF> &clips = layout.clipRows[i];
        for (int j = 0; j < clips.size() && at.lineMode == 0; ++j) {
            const QRectF c = clips[j];
            // A clip's upper half inserts before it, and its lower half down through the gap
            // inserts after it. For a clip at 78..148 the mid is 113: y 100 gives mediaIndex j
            // with the line at 74, and y 120 gives j + 1 with the line at 148.
            const double mid = c.y() + c.height() * 0.5;
            if (p.y() < mid) {
                at = {2, i, j, QRectF(kClipIndent, c.y() - kRowGap, width - kClipIndent, h)};
            } else if (mid < p.y() && p.y() < c.bottom() + kRowGap) {
                at = {2, i, j + 1, QRectF(kClipIndent, c.bottom(), width - kClipIndent, h)};
            }
            // The left strip of the gap under a clip, outside the clips' indent, means "after the
            // whole title".
            if (c.bottom() < p.y() && p.y() < c.bottom() + kRowGap) {
                if (p.x() >= kClipIndent)
                    at = {2, i, j + 1, QRectF(kClipIndent, c.bottom(), width - kClipIndent, 4)};
                else
                    at = {1, i + 1, 0, QRectF(5, c.bottom(), width, 4)};
            }
            // Past the last clip of the last title, up to 5 below it and right of the indent, a
            // clip is still appended. Farther down, or left of the indent, a new title goes at the
            // end.
            if (j == clips.size() - 1 && lastTitle && p.y() > c.bottom()) {
                if (p.y() <= c.bottom() + 5 && p.x() >= kClipIndent)
                    at = {2, i, j + 1, QRectF(kClipIndent, c.bottom(), width - kClipIndent, h)};
                else
                    at = {1, i + 1, 0, QRectF(5, c.bottom(), width, h)};
            }
        }
    }
    // Modes 0 and 3 carry an empty line, so insertions that differ only in an unshown line compare
    // equal.
    if (!at.lineVisible())
        at.line = QRectF();
    return at;
}

DropAction titleDrop(int title, DragEnd end, const Insertion &at)
{
    using Kind = DropAction::Kind;
    // A title let go outside the window, or over the menu page, changes nothing here.
    switch (end) {
    case DragEnd::Abandoned:
    case DragEnd::OverMenuPage:
        return {};
    case DragEnd::RemovalArea:
        return {Kind::RemoveTitle, title, 0, 0, 0};
    case DragEnd::InList:
        break;
    }
    switch (at.lineMode) {
    case 1:
        // Index title or title + 1 leaves the order as it is. Otherwise, for example, title 2
        // dropped at index 5 gives toTitle 4, while at index 0 it gives 0.
        if (at.titleIndex == title || at.titleIndex == title + 1)
            return {};
        // Counted in the list without the title, which leaves before it is inserted again.
        return {Kind::MoveTitle,
                title,
                0,
                at.titleIndex > title ? at.titleIndex - 1 : at.titleIndex,
                0};
    case 2:
    case 3:
        if (at.titleIndex == title)
            return {};
        // On the row itself (mode 3) the clips are appended with -1; on a line (mode 2) they go at
        // that clip index.
        return {Kind::MergeTitle, title, 0, at.titleIndex, at.lineMode == 2 ? at.mediaIndex : -1};
    default:
        return {};
    }
}

DropAction clipDrop(int title, int clip, DragEnd end, const Insertion &at)
{
    using Kind = DropAction::Kind;
    switch (end) {
    case DragEnd::Abandoned:
        return {};
    case DragEnd::RemovalArea:
    case DragEnd::OverMenuPage:
        // The page takes titles only; a clip let go over it leaves the list.
        return {Kind::RemoveClip, title, clip, 0, 0};
    case DragEnd::InList:
        break;
    }
    switch (at.lineMode) {
    case 1:
        // The insertion's title index is used as it stands.
        return {Kind::ClipToNewTitle, title, clip, at.titleIndex, 0};
    case 2:
        if (at.titleIndex == title) {
            // Index clip or clip + 1 is no move. For example, clip 1 dropped at mediaIndex 4 gives
            // toClip 3.
            if (at.mediaIndex == clip || at.mediaIndex == clip + 1)
                return {};
            return {Kind::MoveClip,
                    title,
                    clip,
                    title,
                    at.mediaIndex > clip ? at.mediaIndex - 1 : at.mediaIndex};
        }
        // In another title the index needs no adjustment, since the dragged clip leaves a
        // different title.
        return {Kind::MoveClip, title, clip, at.titleIndex, at.mediaIndex};
    case 3:
        if (at.titleIndex == title)
            return {};
        return {Kind::MoveClip, title, clip, at.titleIndex, -1};
    default:
        return {};
    }
}

// Worked example: 1920×1080 gives a = 480 and b = 360, so the crop is 1440 wide at x 240 with full
// height. 640×640 gives a = 160 and b ≈ 213.3, so the crop is 480 high at y 80 with full width.
QRectF thumbnailSource(QSizeF size)
{
    // Single precision, as the rows always measured it.
    const float w = float(size.width());
    const float h = float(size.height());
    const float a = w / 4;
    const float b = h / 3;
    if (a >= b)
        return QRectF((w - 4 * b) / 2, 0, 4 * b, h);
    return QRectF(0, (h - 3 * a) / 2, w, 3 * a);
}

} // namespace SourceListGeometry
