/*
 * Turns mouse, keyboard and drag-and-drop events on the menu canvas into selection changes and
 * item frame edits, mapping each widget point to menu space with the inverse of the canvas's
 * menuTransform. A left press picks one of three tracking states: none, a drag of the selection
 * (moving it, or resizing by a corner), or a rubber band. Moves then go to dragTo or bandTo, and
 * the release ends the state and reports an edit to the host. Before a drag or nudge,
 * snapshotSelection stores every selected frame, so each new frame is computed from the press-time
 * frames rather than built up move by move. Geometry decisions come from CanvasGeometry; the host
 * applies frames, hears of selection changes and places dropped titles.
 */
#include "app/View/MenuEditView/ShapeView.h"

#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CanvasClamp.h"
#include "app/AppExtention/Function/RectGeometry.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "platform/GeometryText.h"
#include "platform/MainThread.h"

#include <QDateTime>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace CanvasGeometry;

namespace {

// Keys of each snapshot entry in m_oldSelectedItemRects: the frame as a platform string, and the
// item it belongs to.
const QString kOldFrame = QStringLiteral("OldFrame");
const QString kMenuItem = QStringLiteral("MenuItem");
// What a drag of a title row carries.
const QString kTitleDragType = QStringLiteral("MediaDataIndexType");
// Size of the add frame in menu points; showAddFrameRectWithPoint centres it on the pointer, then
// clamps it into the page.
constexpr double kAddFrameWidth = 240.0;
constexpr double kAddFrameHeight = 180.0;
// Each further title of a file drop lands this far right and down from the one before.
constexpr QPointF kDropStep(20.0, -20.0);

// Null counts as not static, so selectedNoTextArray keeps a null entry and isSelectedItemAllText
// returns false for it.
bool isStatic(const DVDMenuItemRef &item)
{
    return item && DVDMenuItemExtention::isStaticText(*item);
}

// Null when the entry has no item under kMenuItem, since value<T>() of an invalid QVariant is a
// default-constructed pointer.
DVDMenuItemRef itemOf(const QVariantMap &entry)
{
    return entry.value(kMenuItem).value<DVDMenuItemRef>();
}

} // namespace

ShapeView::ShapeView(CanvasBgView *canvas)
    : QWidget(canvas)
    , m_canvas(canvas)
    , m_dragD(ApplicationImage::imageNamed(QStringLiteral("CropDrag2")))
{
    // Only the overlay is drawn here, so the canvas under this view stays visible through it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    setObjectName(QStringLiteral("shapeView"));
    // paintEvent starts this timer while keyboard guides are up; clearKeyForDrawLine then either
    // clears them or restarts it.
    m_guideTimer.setSingleShot(true);
    m_guideTimer.setInterval(100);
    connect(&m_guideTimer, &QTimer::timeout, this, &ShapeView::clearKeyForDrawLine);
    // Seconds since the platform's reference date, 1 January 2001.
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0 - 978307200.0; };
}

// Reads m_clock, so a test that calls setClock controls the keyboard guides' timeout.
double ShapeView::now() const
{
    return m_clock();
}

QPointF ShapeView::menuPoint(QPointF widgetPoint) const
{
    // The canvas maps menu space to widget space, so the inverse takes a widget point back; Qt
    // returns the identity for a non-invertible transform.
    return m_canvas->menuTransform().inverted().map(widgetPoint);
}

QRectF ShapeView::menuBgRect() const
{
    return m_canvas->menuBgRect();
}

// --- Selection -------------------------------------------------------------------------------------

void ShapeView::setSelectedItemArray(const DVDMenuItemList &items)
{
    // Off the main thread the call returns without touching the selection.
    DW_ASSERT_MAIN_THREAD(return );
    m_selectedItemArray = items;
    update();
}

void ShapeView::removeSelectedItemsNotShown()
{
    const DVDMenuItemList shown = itemsArray();
    const qsizetype before = m_selectedItemArray.size();
    // Compares shared pointers, so an item counts as shown only when the same object is in
    // itemsArray.
    m_selectedItemArray.removeIf([&](const DVDMenuItemRef &item) { return !shown.contains(item); });
    // Only an actual removal reaches the host and emits selectionChanged.
    if (m_selectedItemArray.size() != before)
        selectionDidChange();
}

DVDMenuItemList ShapeView::itemsArray() const
{
    // Without a host there are no items, so hit tests and band selection find nothing.
    return m_host ? m_host->sourceArray() : DVDMenuItemList();
}

DVDMenuItemRef ShapeView::textItem() const
{
    for (const DVDMenuItemRef &item : m_selectedItemArray)
        if (item && item->isTextItem())
            return m_selectedItemArray.first();
    return nullptr;
}

bool ShapeView::isSelectedItemAllText() const
{
    // True for an empty selection, as std::all_of is on an empty range.
    return std::all_of(m_selectedItemArray.begin(), m_selectedItemArray.end(), isStatic);
}

DVDMenuItemList ShapeView::selectedNoTextArray() const
{
    DVDMenuItemList list;
    for (const DVDMenuItemRef &item : m_selectedItemArray)
        if (!isStatic(item))
            list << item;
    return list;
}

DVDMenuItemList ShapeView::motionLessItemArray() const
{
    // The items that stay put while the selection moves: every shown item outside the selection
    // that is not static text.
    DVDMenuItemList list;
    for (const DVDMenuItemRef &item : itemsArray())
        if (!m_selectedItemArray.contains(item) && !isStatic(item))
            list << item;
    return list;
}

TempEditDataRef ShapeView::tempDvdDataWithItem(const DVDMenuItemRef &item) const
{
    if (!m_host || !item)
        return nullptr;
    // Linear search of the host's style records; the first whose current media is this item wins.
    for (const TempEditDataRef &record : m_host->canvasStyleRecords())
        if (record && record->currentMedia() == item)
            return record;
    return nullptr;
}

void ShapeView::selectionDidChange()
{
    // The host is told before selectionChanged is emitted, so listeners of the signal see the host
    // already updated.
    if (m_host)
        m_host->shapeViewSelectionUpdate();
    emit selectionChanged();
    update();
}

// --- Hit tests -------------------------------------------------------------------------------------

unsigned ShapeView::pointHitDragType(QPointF point)
{
    // Each selected frame goes in with its static flag; CanvasGeometry decides which handle, if
    // any, is under the point and on which frame.
    QList<SelectedFrame> frames;
    for (const DVDMenuItemRef &item : m_selectedItemArray)
        frames << SelectedFrame{item ? item->frame() : QRectF(), isStatic(item)};
    const HandleHit hit = CanvasGeometry::pointHitDragType(point, frames);
    if (hit.index < 0)
        return DragNone;
    // A corner hit narrows the selection to that one item, so a resize sets a single frame.
    if (isCorner(hit.type)) {
        const DVDMenuItemRef item = m_selectedItemArray.at(hit.index);
        m_selectedItemArray = {item};
        // The resize mode follows the item whose corner was pressed, not an earlier hit.
        m_mouseHitItem = item;
    }
    return hit.type;
}

bool ShapeView::isMouseHitMedia(QPointF point)
{
    // Text items are tested first and the first hit among them wins; other items are tested only
    // when no text item is hit, and there the last hit in itemsArray order wins.
    DVDMenuItemRef hit;
    const DVDMenuItemList texts = m_host ? m_host->textItemArray() : DVDMenuItemList();
    QList<QRectF> frames;
    for (const DVDMenuItemRef &item : texts)
        frames << (item ? item->frame() : QRectF());
    int index = firstHitIndex(point, frames);
    if (index >= 0) {
        hit = texts.at(index);
    } else {
        const DVDMenuItemList items = itemsArray();
        frames.clear();
        for (const DVDMenuItemRef &item : items)
            frames << (item ? item->frame() : QRectF());
        index = lastHitIndex(point, frames);
        if (index >= 0)
            hit = items.at(index);
    }
    if (hit) {
        m_mouseHitItem = hit;
        // Pressing an item that is already selected keeps the whole selection, so a group can be
        // dragged together.
        if (!m_selectedItemArray.contains(hit))
            m_selectedItemArray = {hit};
    } else {
        // A miss clears the selection and gives the keyboard to this view.
        m_selectedItemArray.clear();
        setFocus(Qt::MouseFocusReason);
    }
    selectionDidChange();
    return bool(hit);
}

void ShapeView::mouseDownWithCommand(QPointF point)
{
    const DVDMenuItemList items = itemsArray();
    QList<QRectF> frames;
    for (const DVDMenuItemRef &item : items)
        frames << (item ? item->frame() : QRectF());
    // Ctrl-click toggles the first item under the point; a miss leaves the selection as it was but
    // still notifies.
    const int index = firstHitIndex(point, frames);
    if (index >= 0) {
        const DVDMenuItemRef item = items.at(index);
        if (m_selectedItemArray.contains(item))
            m_selectedItemArray.removeAll(item);
        else
            m_selectedItemArray << item;
    }
    selectionDidChange();
}

// --- Resizing and clamping ---------------------------------------------------------------------------

bool ShapeView::p_isKeepProportion() const
{
    // With no remembered hit item, proportions are kept.
    const DVDMenuItemRef item = m_mouseHitItem.lock();
    if (!item)
        return true;
    const TempEditDataRef record = tempDvdDataWithItem(item);
    // A free resize happens only for an item whose style record has title use type 0 and frame
    // proportion off; every other case, including no record, keeps proportions.
    return !(record && record->titleUseType() == 0 && !record->titleFrameProportion());
}

QRectF ShapeView::doDragAction(unsigned type, QPointF from, QPointF to, const QRectF &rect) const
{
    // A non-corner type moves the rect by the pointer's travel: pressed at (10, 10) and now at
    // (25, 5), it shifts by (15, -5).
    if (!isCorner(type))
        return rect.translated(to - from);
    // A corner resize starts from the last snapshot entry, which is the only item once
    // pointHitDragType has narrowed the selection; with no snapshot it starts from a null rect.
    const QRectF old
        = m_oldSelectedItemRects.isEmpty()
              ? QRectF()
              : platform::rectFromString(m_oldSelectedItemRects.last().value(kOldFrame).toString());
    // The zoom limits were read from that item's frame at press time and hold for the whole drag.
    return resizeKeepProportion(type, to - from, old, m_oldMinScale, m_oldMaxScale);
}

QRectF
ShapeView::doDragActionNotKeep(unsigned type, QPointF from, QPointF to, const QRectF &rect) const
{
    if (!isCorner(type))
        return rect.translated(to - from);
    const QRectF old
        = m_oldSelectedItemRects.isEmpty()
              ? QRectF()
              : platform::rectFromString(m_oldSelectedItemRects.last().value(kOldFrame).toString());
    // Unlike the proportional path, the free resize is bounded by the page rect instead of zoom
    // limits.
    return resizeFree(type, to - from, old, menuBgRect());
}

QRectF ShapeView::getValidSelectedNoTextItemRect() const
{
    QList<QRectF> frames;
    for (const DVDMenuItemRef &item : m_selectedItemArray)
        frames << (item ? item->frame() : QRectF());
    // Bounding box of every selected frame, static text items included.
    return boundingRect(frames);
}

QRectF ShapeView::boundInCanvasLimit(const QRectF &rect) const
{
    // Keeps a rect inside the page as CanvasClamp decides; used on drag results, add frames and
    // each drop step.
    return CanvasClamp::boundInCanvasLimit(rect, menuBgRect());
}

QList<QRectF> ShapeView::otherFrames() const
{
    QList<QRectF> frames;
    // The snap targets: every shown item outside the selection.
    for (const DVDMenuItemRef &item : itemsArray())
        if (item && !m_selectedItemArray.contains(item))
            frames << item->frame();
    return frames;
}

void ShapeView::applyGuides(const Guides &guides)
{
    // An untouched result leaves the previous guides as they were; a touched one switches each
    // line on or off, and a line switched off keeps its old end points.
    if (!guides.touched)
        return;
    m_drawMediaLine = guides.vertical.on;
    if (guides.vertical.on) {
        m_mediaPoint1 = guides.vertical.point1;
        m_mediaPoint2 = guides.vertical.point2;
    }
    m_drawMediaHLine = guides.horizontal.on;
    if (guides.horizontal.on) {
        m_mediaHPoint1 = guides.horizontal.point1;
        m_mediaHPoint2 = guides.horizontal.point2;
    }
}

QRectF ShapeView::checkForDrawAuxiliaryLine(const QRectF &candidate)
{
    // The returned frame may differ from the candidate; the guides say which lines to draw.
    const SnapResult snap
        = CanvasGeometry::checkForDrawAuxiliaryLine(candidate, otherFrames(), menuBgRect());
    applyGuides(snap.guides);
    return snap.frame;
}

void ShapeView::checkForDrawAuxiliaryLineForKeyEvent(const QRectF &frame)
{
    applyGuides(CanvasGeometry::checkForDrawAuxiliaryLineForKeyEvent(frame, otherFrames()));
    // Only a keyboard move that produced a guide stamps the time; paintEvent then starts the timer
    // that expires it.
    if (m_drawMediaLine || m_drawMediaHLine) {
        m_keyForDrawLine = true;
        m_jiangeTime = now();
    }
}

void ShapeView::clearKeyForDrawLine()
{
    // Guides last about a second after the last nudge: stamped at 10.0, a check at 10.6 restarts
    // the 100 ms timer and a check at 11.05 clears them.
    if (now() - m_jiangeTime > 1.0) {
        m_keyForDrawLine = false;
        m_drawMediaHLine = false;
        m_drawMediaLine = false;
    } else {
        m_guideTimer.start();
    }
    update();
}

// --- Mouse -----------------------------------------------------------------------------------------

void ShapeView::snapshotSelection()
{
    // Frames are kept as strings and read back with rectFromString; each entry also holds its item
    // so oldFrameOf can find it.
    m_oldSelectedItemRects.clear();
    for (const DVDMenuItemRef &item : m_selectedItemArray)
        m_oldSelectedItemRects << QVariantMap{
            {kOldFrame, platform::stringFromRect(item ? item->frame() : QRectF())},
            {kMenuItem, QVariant::fromValue(item)}};
}

QRectF ShapeView::oldFrameOf(const DVDMenuItemRef &item) const
{
    for (const QVariantMap &entry : m_oldSelectedItemRects)
        if (itemOf(entry) == item)
            return platform::rectFromString(entry.value(kOldFrame).toString());
    // An item missing from the snapshot falls back to its current frame.
    return item ? item->frame() : QRectF();
}

void ShapeView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, and any press without a host, go to QWidget untouched.
    if (event->button() != Qt::LeftButton || !m_host) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_host->canvasPressed();
    // A drag whose release never came (the window lost the mouse) keeps no pictures past it.
    m_canvas->setReusesItemPictures(false);
    setFocus(Qt::MouseFocusReason);
    // All hit testing below uses menu points.
    const QPointF point = menuPoint(event->position());
    if (event->modifiers() & Qt::ControlModifier)
        mouseDownWithCommand(point);
    else
        mouseDownWithNoCommand(point);
}

void ShapeView::mouseDownWithNoCommand(QPointF point)
{
    // A press that returns early leaves tracking None, so the moves that follow do nothing.
    m_tracking = Tracking::None;
    m_pressPoint = point;
    // This first test only finds a corner of the current selection; when none is hit,
    // isMouseHitMedia picks or clears the item under the point.
    unsigned type = pointHitDragType(point);
    const bool hit = isCorner(type) || isMouseHitMedia(point);
    // Nothing hit at all: the press starts a rubber band from this point.
    if (!hit) {
        m_tracking = Tracking::Band;
        return;
    }
    // Tested again because isMouseHitMedia may have changed the selection, so the handle type
    // belongs to the new one.
    type = pointHitDragType(point);
    selectionDidChange();
    if (type == DragNone)
        return;
    // Moves and resizes compute from these press-time frames and bounds, not from frames already
    // changed by earlier moves.
    snapshotSelection();
    m_pressBounds = getValidSelectedNoTextItemRect();
    if (isCorner(type) && !m_selectedItemArray.isEmpty()) {
        const QRectF frame = m_selectedItemArray.last()->frame();
        m_oldMinScale = getMinZoomWithMedia(frame);
        m_oldMaxScale = getMaxZoomWithMedia(frame, menuBgRect());
    }
    m_dragType = type;
    m_tracking = Tracking::Drag;
    // The canvas keeps its item pictures during the drag; the release or the next press turns this
    // off.
    m_canvas->setReusesItemPictures(true);
}

void ShapeView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without the left button held are ignored.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = menuPoint(event->position());
    if (m_tracking == Tracking::Drag)
        dragTo(point);
    else if (m_tracking == Tracking::Band)
        bandTo(point);
}

void ShapeView::dragTo(QPointF point)
{
    // The new bounds come from the press-time bounds and the total pointer travel, then are
    // clamped into the page.
    QRectF next = p_isKeepProportion()
                      ? doDragAction(m_dragType, m_pressPoint, point, m_pressBounds)
                      : doDragActionNotKeep(m_dragType, m_pressPoint, point, m_pressBounds);
    next = boundInCanvasLimit(next);
    // Moving, the items leave the canvas's lower layer, which stays as it is until they stop.
    m_canvas->liftItems(m_selectedItemArray);
    const bool one = m_selectedItemArray.size() == 1;
    for (const DVDMenuItemRef &item : m_selectedItemArray) {
        if (!item)
            continue;
        // A corner drag gives the one selected item the new rect outright and calls
        // updateItemRound on its style record.
        if (isCorner(m_dragType)) {
            m_host->setCanvasItemFrame(item, next);
            if (const TempEditDataRef record = tempDvdDataWithItem(item))
                record->updateItemRound();
        } else {
            // A move shifts each item's snapshot frame by how far the clamped bounds moved, so the
            // group stops together at the page edge: bounds pressed at (100, 100) and now at (130,
            // 90) move each item by (30, -10).
            const QPointF d = next.topLeft() - m_pressBounds.topLeft();
            const QRectF moved = oldFrameOf(item).translated(d);
            // Only a single moving item snaps to guides; a group keeps the plain offset.
            m_host->setCanvasItemFrame(item, one ? checkForDrawAuxiliaryLine(moved) : moved);
        }
    }
    selectionDidChange();
}

void ShapeView::bandTo(QPointF point)
{
    // The band spans the press point and the current point.
    m_selectionRect = Discwright::RectGeometry::rectForPointOther(m_pressPoint, point);
    for (const DVDMenuItemRef &item : itemsArray()) {
        if (!item)
            continue;
        // Recomputed from all items on every move: items the band selects are added, all others
        // removed.
        if (!bandSelects(m_selectionRect, item->frame()))
            m_selectedItemArray.removeAll(item);
        else if (!m_selectedItemArray.contains(item))
            m_selectedItemArray << item;
    }
    selectionDidChange();
}

void ShapeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Tracking is reset first, so a second release or a stray move does nothing.
    const Tracking was = m_tracking;
    m_tracking = Tracking::None;
    if (was == Tracking::Drag) {
        // A drag ends by dropping the kept pictures, hiding the mouse guides and reporting an
        // edit; a band only clears its rectangle and keeps the selection it made.
        m_canvas->setReusesItemPictures(false);
        m_drawMediaLine = false;
        m_drawMediaHLine = false;
        selectionDidChange();
        m_host->canvasDidEdit();
    } else if (was == Tracking::Band) {
        m_selectionRect = QRectF();
        update();
    }
}

// --- Keyboard ----------------------------------------------------------------------------------------

void ShapeView::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys nudge the selection one menu point; other keys go to QWidget.
    switch (event->key()) {
    case Qt::Key_Up:
        moveUp();
        break;
    case Qt::Key_Down:
        moveDown();
        break;
    case Qt::Key_Left:
        moveLeft();
        break;
    case Qt::Key_Right:
        moveRight();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ShapeView::nudge(QPointF step)
{
    if (!m_host)
        return;
    // The snapshot makes every item move from its current frame by one shared offset.
    snapshotSelection();
    const QRectF bounds = getValidSelectedNoTextItemRect();
    m_keyMoveRects.clear();
    // The requested frames before any page limit, kept as strings for keyMoveRects; static text is
    // left out.
    for (const DVDMenuItemRef &item : m_selectedItemArray)
        if (item && !isStatic(item))
            m_keyMoveRects << platform::stringFromRect(item->frame().translated(step));
    // One offset for the whole selection, computed from its bounds, so items keep their spacing.
    const QPointF offset = nudgeOffset(bounds, step, menuBgRect());
    for (const DVDMenuItemRef &item : m_selectedItemArray) {
        if (!item)
            continue;
        const QRectF frame = oldFrameOf(item).translated(offset);
        m_host->setCanvasItemFrame(item, frame);
        // Only a single selected item shows keyboard guides.
        if (isSelectedOne())
            checkForDrawAuxiliaryLineForKeyEvent(frame);
    }
    update();
    m_host->shapeViewSelectionUpdate();
    m_canvas->update();
    // Each nudge counts as an edit of its own.
    m_host->canvasDidEdit();
}

// --- Drops and add-frame mode: their state, drawn here --------------------------------------------

void ShapeView::setDraggedInItem(const DVDMenuItemRef &item)
{
    m_draggedInItem = item;
    update();
}

void ShapeView::setAddFrame(bool show, const QRectF &rect)
{
    m_showAddFrameRect = show;
    m_addFrameRect = rect;
    update();
}

// --- Add frame ---------------------------------------------------------------------------------------

void ShapeView::showAddFrameRectWithPoint(QPoint screenPoint)
{
    m_showAddFrameRect = true;
    // The screen point goes to widget space, then to menu space, before the frame is centred on
    // it.
    const QPointF centre = menuPoint(mapFromGlobal(QPointF(screenPoint)));
    m_addFrameRect = boundInCanvasLimit(Discwright::RectGeometry::rectForCenterSize(
        centre, QSizeF(kAddFrameWidth, kAddFrameHeight)));
    update();
}

void ShapeView::closeAddFrameRect()
{
    // The host hears only of a shown-to-hidden change, so repeated closes stay quiet.
    const bool wasShown = m_showAddFrameRect;
    m_showAddFrameRect = false;
    m_addFrameRect = QRectF();
    if (wasShown && m_host)
        m_host->addFrameClosed();
    update();
}

void ShapeView::mouseDownAddFrameWithData(const DVDTitleDataRef &title)
{
    if (!m_host)
        return;
    m_host->canvasPressed();
    // With the add frame off no item is made, yet the frame still closes and the edit is reported.
    if (m_showAddFrameRect) {
        m_host->addNewTitleItemWithFrame(title, m_addFrameRect);
        m_canvas->update();
    }
    closeAddFrameRect();
    m_host->canvasDidEdit();
}

// --- Drops -------------------------------------------------------------------------------------------

bool ShapeView::isDragTitle() const
{
    return m_host && m_host->draggedTitle();
}

bool ShapeView::isPointInTitleRect(QPointF point)
{
    for (const DVDMenuItemRef &item : itemsArray()) {
        // An empty slot is a title item with no jump target and, by the host, no sub-menu.
        const bool empty = item && DVDMenuItemExtention::isTitle(*item) && !item->jump()
                           && !(m_host && m_host->itemHasSubMenu(item));
        if (!empty)
            continue;
        // The first empty slot containing the point becomes the drop target.
        if (item->frame().contains(point)) {
            m_draggedInItem = item;
            return true;
        }
        // Each empty slot the point misses clears the target, so missing every slot leaves none.
        m_draggedInItem.reset();
    }
    return false;
}

QStringList ShapeView::droppedFiles(const QMimeData *mime)
{
    QStringList paths;
    // Only local file URLs count; other URLs are skipped.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void ShapeView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    const bool title = mime->hasFormat(kTitleDragType);
    // Title rows are taken only while the host reports a dragged title; any other drag needs at
    // least one local file.
    if ((title && isDragTitle()) || (!title && !droppedFiles(mime).isEmpty())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ShapeView::dragFeedback(QPointF widgetPoint)
{
    if (isPointInTitleRect(menuPoint(widgetPoint)))
        closeAddFrameRect();
    else
        showAddFrameRectWithPoint(mapToGlobal(widgetPoint).toPoint());
}

void ShapeView::dragMoveEvent(QDragMoveEvent *event)
{
    // Nothing lands while a sheet or a modal window is up, or under the no-menu cover.
    if (!m_host || !m_host->acceptsDrops()) {
        event->ignore();
        return;
    }
    const QMimeData *mime = event->mimeData();
    bool copy = false;
    // A title row is copied only when the host has a dragged title, files whenever one is local;
    // everything else is refused.
    if (mime->hasFormat(kTitleDragType)) {
        copy = isDragTitle();
        if (copy)
            dragFeedback(event->position());
    } else if (!droppedFiles(mime).isEmpty()) {
        copy = true;
        dragFeedback(event->position());
    }
    if (copy) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Redrawn on every move so the slot highlight and the add frame follow the pointer.
    update();
}

void ShapeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    // Leaving clears both the slot highlight and the add frame.
    m_draggedInItem.reset();
    closeAddFrameRect();
    update();
    event->accept();
}

void ShapeView::dropEvent(QDropEvent *event)
{
    // The drop is accepted before any check, so the source sees a copy even when nothing is
    // placed.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!m_host)
        return;
    const QMimeData *mime = event->mimeData();
    const QPointF point = menuPoint(event->position());
    if (mime->hasFormat(kTitleDragType)) {
        // The row's paths are not read: the title is the list's selection.
        if (const DVDTitleDataRef title = m_host->draggedTitle()) {
            // Over an empty slot the title fills it; elsewhere it goes through the add frame,
            // which makes an item only while that frame is shown.
            if (isPointInTitleRect(point)) {
                m_host->fillTitleSlot(m_draggedInItem.lock(), title);
            } else {
                mouseDownAddFrameWithData(title);
            }
        }
        m_draggedInItem.reset();
        m_host->canvasDropFinished();
        m_canvas->update();
        update();
        return;
    }
    const QStringList paths = droppedFiles(mime);
    if (paths.isEmpty()) {
        update();
        return;
    }
    // The empty slot under the pointer takes the first new title, as a title drop fills it; the
    // add frame stays shown where the drag left it while the files are read.
    const std::weak_ptr<DVDMenuItem> slot
        = isPointInTitleRect(point) ? m_draggedInItem : std::weak_ptr<DVDMenuItem>();
    // The first placement reuses the add frame's last rect.
    const QRectF start = m_addFrameRect;
    // The canvas may be gone by the time the files are read.
    const QPointer<ShapeView> self(this);
    const bool started = m_host->importDroppedFiles(
        paths, [self, slot, start](const QList<DVDTitleDataRef> &titles) {
            if (self)
                self->placeDroppedFiles(titles, slot, start);
        });
    // When the import does not start, the slot highlight and the add frame are cleared here.
    if (!started) {
        m_draggedInItem.reset();
        closeAddFrameRect();
    }
    update();
}

void ShapeView::placeDroppedFiles(const QList<DVDTitleDataRef> &titles,
                                  const std::weak_ptr<DVDMenuItem> &slot,
                                  const QRectF &start)
{
    // The new titles are readable through dragOnCanvasCreatedTitleArray while their items are
    // made, and cleared afterwards.
    m_dragOnCanvasCreatedTitleArray = titles;
    QRectF place = start;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // Only the first title may fill the slot; each later title goes through the add frame.
        const DVDMenuItemRef target = i == 0 ? slot.lock() : nullptr;
        if (target && !target->jump() && m_host && m_host->fillTitleSlot(target, titles[i])) {
            // A filled slot makes its own frame the starting place for the next title.
            place = target->frame();
        } else {
            m_showAddFrameRect = true;
            m_addFrameRect = place;
            // Switching the add frame on makes mouseDownAddFrameWithData create the item at place;
            // that call closes the frame again.
            mouseDownAddFrameWithData(titles[i]);
        }
        // Clamping after each step keeps the cascade in the page: starting at (100, 100), the
        // second title goes to (120, 80) and the third to (140, 60).
        place = boundInCanvasLimit(place.translated(kDropStep));
    }
    closeAddFrameRect();
    m_dragOnCanvasCreatedTitleArray.clear();
    m_draggedInItem.reset();
    if (m_host)
        m_host->canvasDropFinished();
    m_canvas->update();
    update();
}

// --- Overlay -----------------------------------------------------------------------------------------

void ShapeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in menu space through the canvas's transform.
    painter.setTransform(m_canvas->menuTransform());
    painter.setBrush(Qt::NoBrush);

    if (!m_selectionRect.isNull()) {
        painter.setPen(QPen(Qt::red, 1.0));
        painter.drawRect(m_selectionRect);
    }
    // Outlines are grey while the host reports first responder in the source, orange otherwise.
    const bool grey = m_host && m_host->firstResponderInSource();
    const QColor outline = grey ? QColor::fromRgbF(0.5, 0.5, 0.5) : QColor::fromRgbF(1, 0.5, 0);
    for (const DVDMenuItemRef &item : m_selectedItemArray) {
        if (!item)
            continue;
        const QRectF f = item->frame();
        painter.setPen(QPen(outline, 3.0));
        // The outline sits kHandleOutset outside the frame on every side.
        painter.drawRect(f.adjusted(-kHandleOutset, -kHandleOutset, kHandleOutset, kHandleOutset));
        // Handle images are drawn for non-text items only, one per type from DragUpperLeft through
        // DragLowerRight.
        if (!item->isTextItem() && !m_dragD.isNull())
            for (unsigned type = DragUpperLeft; type <= DragLowerRight; ++type)
                painter.drawImage(makeRectForDragType(type, f), m_dragD);
    }
    if (const DVDMenuItemRef target = m_draggedInItem.lock()) {
        painter.setPen(QPen(Qt::green, 2.0));
        painter.drawRect(target->frame());
    }
    // The add frame shows the host's new-title picture stretched into its rect; with no picture
    // nothing is drawn.
    if (m_showAddFrameRect && m_host) {
        const QImage picture = m_host->aNewTitleFrameImage();
        if (!picture.isNull())
            painter.drawImage(m_addFrameRect, picture);
    }
    // The guides: yellow, dashed 6 on, 3 off.
    QPen guide(QColor::fromRgbF(1, 1, 0, 0.8), 2.0);
    // Qt measures dash lengths in pen widths, so at width 2.0 the pattern 3, 1.5 gives 6 points on
    // and 3 off.
    guide.setDashPattern({6.0 / 2.0, 3.0 / 2.0});
    painter.setPen(guide);
    if (m_drawMediaLine)
        painter.drawLine(m_mediaPoint1, m_mediaPoint2);
    if (m_drawMediaHLine)
        painter.drawLine(m_mediaHPoint1, m_mediaHPoint2);
    // Painting starts the guide timer while keyboard guides are up and no check is pending, which
    // begins their timeout.
    if (m_keyForDrawLine && !m_guideTimer.isActive())
        m_guideTimer.start();
}
