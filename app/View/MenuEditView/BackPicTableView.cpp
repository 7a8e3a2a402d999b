/*
 * Runs the picture list over state held by the host: the pictures, their row views and the
 * selection. Each edit copies multiSourceArray, changes the copy, writes it back with
 * setMultiSourceArray, then calls reloadView and b_imageSourceHasChanged. Gap and row positions
 * come from BackPicListLayout. A reorder drag starts on a mouse move past the drag distance and
 * runs a blocking exec. It ends either in dropEvent, which sets m_ownDropDone, or afterwards in
 * doOwnDragEndedAt at the pointer's position. File drops hand the gap index and local paths to the
 * host's import.
 */
#include "app/View/MenuEditView/BackPicTableView.h"

#include "app/View/MenuEditView/BackPicLineView.h"
#include "app/View/MenuEditView/BackPicListLayout.h"
#include "app/View/MenuEditView/BackgroundPictureViewHost.h"
#include "app/View/MenuEditView/MultiListImageItemView.h"
#include "app/View/ViewExtention.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>

using namespace Discwright;

QByteArray BackPicTableView::archiveIndexes(const QList<int> &indexes)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // The tag string is written first, then the list, so the reader can reject foreign data.
    stream << QStringLiteral("BackPicMediaIndexSet") << indexes;
    return data;
}

QList<int> BackPicTableView::unarchiveIndexes(const QByteArray &data)
{
    QDataStream stream(data);
    QString tag;
    QList<int> indexes;
    stream >> tag >> indexes;
    // A stream error or the wrong tag both yield an empty list.
    if (stream.status() != QDataStream::Ok || tag != QStringLiteral("BackPicMediaIndexSet"))
        return {};
    return indexes;
}

BackPicTableView::BackPicTableView(BackgroundPictureViewHost &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setAcceptDrops(true);
    // ClickFocus lets the press handler take keyboard focus.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    setPalette(dark);
    m_lineView = new BackPicLineView(this);
    // Hides the line; it must come after m_lineView is created, because setInsertIndex
    // dereferences it.
    setInsertIndex(-1);
}

int BackPicTableView::getSupposedInsertIndex(QPointF point) const
{
    // Only y and the picture count are passed; BackPicListLayout maps them to a gap.
    return BackPicListLayout::getSupposedInsertIndex(point.y(),
                                                     int(m_controller.multiSourceArray().size()));
}

void BackPicTableView::setInsertIndex(int index)
{
    m_insertIndex = index;
    // A 2-pixel strip spanning the list's width, at the layout's y for the gap. raise keeps it
    // above rows created later, and a negative index hides it.
    m_lineView->setGeometry(0, int(BackPicListLayout::lineViewY(index)), width(), 2);
    m_lineView->raise();
    m_lineView->setVisible(index >= 0);
}

QWidget *BackPicTableView::scrollView() const
{
    // Walks up the parent chain to the first QScrollArea; with none found, the list stands in for
    // itself.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area;
    return const_cast<BackPicTableView *>(this);
}

void BackPicTableView::adjustSelfFrame()
{
    // The room is the scroll view's viewport, inside its frame and beside its bar: the view's own
    // size is a frame's width more each way, which scrolls by those few points.
    QWidget *scroll = scrollView();
    const auto *area = qobject_cast<QScrollArea *>(scroll);
    const QSize room = area ? area->viewport()->size() : scroll->size();
    const int rows = int(m_controller.multiSourceArray().size());
    // For example, with five pictures the height is the larger of the viewport height and 5 ×
    // kRowHeight.
    resize(room.width(), std::max(room.height(), int(BackPicListLayout::kRowHeight) * rows));
}

void BackPicTableView::reloadView()
{
    // The frame is set first, so the width() used for the rows below is already the viewport's.
    adjustSelfFrame();
    const BackPictureItemList pictures = m_controller.multiSourceArray();
    QList<MultiListImageItemView *> &rows = m_controller.multiSourceViewArray();
    for (int i = 0; i < pictures.size(); ++i) {
        // Reuses the host's row for this picture, or creates one and appends it to the host's row
        // list. Rows whose pictures are gone are not removed here.
        MultiListImageItemView *row = m_controller.b_findImageDataViewWithData(pictures.at(i));
        if (!row) {
            row = new MultiListImageItemView(*this, this);
            row->setData(pictures.at(i));
            rows.append(row);
        }
        // Row i sits at kRowHeight × i with a fixed height of 80.
        row->setGeometry(0, int(BackPicListLayout::kRowHeight) * i, width(), 80);
        row->show();
        // The selected picture's row is raised to the top of its siblings' stacking order.
        if (pictures.at(i) == m_controller.selectedImageItem())
            row->raise();
    }
    setInsertIndex(-1);
    update();
}

QList<int> BackPicTableView::getSelectedIndexset() const
{
    QList<int> indexes;
    const BackPictureItemList pictures = m_controller.multiSourceArray();
    // Null entries are skipped. If the same picture appears more than once, every match is
    // returned.
    for (int i = 0; i < pictures.size(); ++i)
        if (pictures.at(i) && pictures.at(i) == m_controller.selectedImageItem())
            indexes.append(i);
    return indexes;
}

void BackPicTableView::deleteSelectedItems()
{
    deleteItemsWithIndexSet(getSelectedIndexset());
}

void BackPicTableView::deleteItemsWithIndexSet(QList<int> indexes)
{
    // Sorting, removing duplicates and dropping out-of-range values turns [3,1,3,9] with four
    // pictures into [1,3].
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    BackPictureItemList pictures = m_controller.multiSourceArray();
    indexes.erase(std::remove_if(indexes.begin(),
                                 indexes.end(),
                                 [&](int i) { return i < 0 || i >= pictures.size(); }),
                  indexes.end());
    if (indexes.isEmpty())
        return;
    BackPictureItemList gone;
    for (int i : indexes)
        gone.append(pictures.at(i));
    // The selection is moved off the doomed pictures before they are removed; the host picks the
    // next one.
    if (gone.contains(m_controller.selectedImageItem()))
        m_controller.b_selectNextImageDataWhenDelete();
    QList<MultiListImageItemView *> &rows = m_controller.multiSourceViewArray();
    for (const BackPictureItemRef &picture : gone) {
        if (MultiListImageItemView *row = m_controller.b_findImageDataViewWithData(picture)) {
            rows.removeAll(row);
            // The row is hidden now and freed once control returns to the event loop.
            row->deleteLater();
            row->hide();
        }
    }
    // Removing from the highest index down keeps the lower indexes valid: [1,3] removes 3, then 1.
    for (auto it = indexes.crbegin(); it != indexes.crend(); ++it)
        pictures.removeAt(*it);
    m_controller.setMultiSourceArray(pictures);
    reloadView();
    m_controller.b_imageSourceHasChanged();
}

void BackPicTableView::doOwnDragEndedAt(QPointF point, const QList<int> &indexes)
{
    // The point is mapped into scroll-view coordinates. Outside that rect the pictures are
    // deleted; inside, they are moved.
    const QWidget *scroll = scrollView();
    const QPoint inScroll = mapTo(const_cast<QWidget *>(scroll), point.toPoint());
    if (!scroll->rect().contains(inScroll)) {
        deleteItemsWithIndexSet(indexes);
        return;
    }
    moveItemsTo(indexes, point);
}

void BackPicTableView::moveItemsTo(const QList<int> &indexes, QPointF point)
{
    BackPictureItemList pictures = m_controller.multiSourceArray();
    // The move happens on the copy, to the gap under the point.
    BackPicListLayout::moveItems(pictures, indexes, getSupposedInsertIndex(point));
    m_controller.setMultiSourceArray(pictures);
    reloadView();
    m_controller.b_imageSourceHasChanged();
}

void BackPicTableView::startDrag(QPointF point)
{
    const BackPictureItemList pictures = m_controller.multiSourceArray();
    MultiListImageItemView *hit = nullptr;
    for (const BackPictureItemRef &picture : pictures) {
        MultiListImageItemView *row = m_controller.b_findImageDataViewWithData(picture);
        // The first row, in list order, whose content frame holds the press is the drag source. A
        // press on no row starts no drag.
        if (row && row->contentFrame().contains(point)) {
            hit = row;
            break;
        }
    }
    if (!hit)
        return;
    // The dragged indexes are the selection, not the row that was hit.
    const QList<int> indexes = getSelectedIndexset();
    QDrag *drag
        = ViewExtention::draggingItemWithType(this, indexMimeType(), archiveIndexes(indexes));
    const QImage picture = hit->data() ? hit->data()->draggedImage() : QImage();
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        // The hot spot is the press offset within the row, so the image keeps the same spot under
        // the pointer.
        drag->setHotSpot((point - QPointF(hit->pos())).toPoint());
    }
    // Reset before exec, which blocks until the drag ends; dropEvent sets it when the drop lands
    // on this list.
    m_ownDropDone = false;
    drag->exec(Qt::MoveAction);
    // Let go anywhere but on the list: where the pointer is decides, a move inside the scroll
    // view, a deletion outside.
    if (!m_ownDropDone)
        doOwnDragEndedAt(ViewExtention::currentScreenPoint(this), indexes);
}

void BackPicTableView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms a drag.
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_pressPoint = event->position();
    m_pressed = true;
    event->accept();
}

void BackPicTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Moves shorter, in Manhattan length, than the platform's start-drag distance are ignored.
    if ((event->position() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared first, so one press starts at most one drag.
    m_pressed = false;
    startDrag(m_pressPoint);
}

void BackPicTableView::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    setInsertIndex(-1);
}

bool BackPicTableView::dropsRefused() const
{
    // Refused while an import runs, or unless this list's window is the active modal widget. With
    // no modal widget at all, the null result differs from window(), so drops are refused then
    // too.
    return m_controller.isImporting() || QApplication::activeModalWidget() != window();
}

void BackPicTableView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Entry only checks the formats; refusal is checked on each move and on the drop.
    if (mime->hasUrls() || mime->hasFormat(indexMimeType())) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void BackPicTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const bool own = event->mimeData()->hasFormat(indexMimeType());
    // The list's own reorder drags are never refused.
    if (!own && dropsRefused()) {
        setInsertIndex(-1);
        event->ignore();
        return;
    }
    setInsertIndex(getSupposedInsertIndex(event->position()));
    event->acceptProposedAction();
}

void BackPicTableView::dragLeaveEvent(QDragLeaveEvent *)
{
    setInsertIndex(-1);
}

void BackPicTableView::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(indexMimeType())) {
        // Only the list's own drags carry the index set, so the indexes are this list's.
        m_ownDropDone = true;
        event->acceptProposedAction();
        // Moves the pictures to the gap at the drop point, or hands an empty list on when the data
        // is foreign.
        moveItemsTo(unarchiveIndexes(mime->data(indexMimeType())), event->position());
        return;
    }
    if (!mime->hasUrls() || dropsRefused()) {
        setInsertIndex(-1);
        event->ignore();
        return;
    }
    QStringList paths;
    // Non-local URLs are skipped; an empty path list is still passed on.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    int index = getSupposedInsertIndex(event->position());
    const int count = int(m_controller.multiSourceArray().size());
    // Out-of-range gaps go to the end: with four pictures, a gap of -1 becomes 4.
    if (index < 0 || index > count)
        index = count;
    event->acceptProposedAction();
    setInsertIndex(-1);
    // The gap is handed to the host before the import is started.
    m_controller.setInsertIndex(index);
    m_controller.importImageDataFromFileWithSheet(paths);
}
