#pragma once

// The slideshow picture list of the background sheet: one 80-point row per picture of the
// sheet's working list, in play order. A press selects a row; a drag moves the selected picture
// (the drag carries "private.BackPicMediaIndexType", an archive of the dragged indexes) to the row
// gap under the pointer, shown by a green line, and a drag let go outside the list's scroll view
// deletes it. Picture files dropped on it are imported at the drop's gap; while a sheet or a
// modal window is up over the dialog, drops are refused. The list keeps no model: it shows and
// edits the sheet's lists. Owned by the sheet's window (inside a scroll area). Main thread only.

#include <QList>
#include <QWidget>

class BackgroundPictureViewHost;
class BackPicLineView;
class MultiListImageItemView;
class QMimeData;

class BackPicTableView : public QWidget
{
    Q_OBJECT
public:
    static QString indexMimeType() { return QStringLiteral("private.BackPicMediaIndexType"); }
    // The archive of dragged indexes, and back (empty for foreign data).
    static QByteArray archiveIndexes(const QList<int> &indexes);
    static QList<int> unarchiveIndexes(const QByteArray &data);

    explicit BackPicTableView(BackgroundPictureViewHost &controller, QWidget *parent = nullptr);

    BackgroundPictureViewHost &controller() const { return m_controller; }
    BackPicLineView *lineView() const { return m_lineView; }
    int insertIndex() const { return m_insertIndex; }
    // The row gap for a point of height y (list coordinates, y down).
    int getSupposedInsertIndex(QPointF point) const;
    // One row per picture, reusing the rows made so far; the line hidden.
    void reloadView();
    // The indexes of the pictures identical to the sheet's selected one.
    QList<int> getSelectedIndexset() const;
    void deleteSelectedItems();
    void deleteItemsWithIndexSet(QList<int> indexes);
    // The end of a reorder drag at a point of the list: inside the scroll view a move of the
    // dragged pictures to the gap there, outside it their deletion.
    void doOwnDragEndedAt(QPointF point, const QList<int> &indexes);
    // The list's height: its scroll view's viewport's or the rows', whichever is more; its width
    // the viewport's.
    void adjustSelfFrame();
    // Starts a reorder drag of the selected picture from the row under point.
    void startDrag(QPointF point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setInsertIndex(int index);
    // The dragged pictures, in index order, as one block at the row gap under point.
    void moveItemsTo(const QList<int> &indexes, QPointF point);
    bool dropsRefused() const;
    // The list's scroll view (the viewport's owner), or the list itself without one.
    QWidget *scrollView() const;

    BackgroundPictureViewHost &m_controller;
    BackPicLineView *m_lineView = nullptr;
    int m_insertIndex = -1;
    QPointF m_pressPoint;
    bool m_pressed = false;
    // The running reorder drag ended in a drop on the list.
    bool m_ownDropDone = false;
};
