#pragma once

// The title list itself, the document widget of its scroll area: one painted row per title and,
// under an expanded title, one per clip, slid into place after every change; the prompt while the
// list is empty; the insertion line while files or rows are dragged over it. It keeps no titles
// of its own: reloadView lays out the titles it is given (the project's), making the rows that
// are missing and dropping those whose object left. Drops and presses are passed on to the
// controller through its signals. Main thread.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/View/SourceView/SourceListGeometry.h"
#include "app/View/SourceView/TitleStateView.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <utility>

class DVDTitleView;
class InsertLineView;
class MediaDataView;
class QMenu;
class QTimer;

class SourceTableView : public QWidget
{
    Q_OBJECT
public:
    // The drag type of rows dragged from the list: a keyed archive of the dragged clips' paths.
    static constexpr const char *kDragType = "MediaDataIndexType";

    explicit SourceTableView(QWidget *parent = nullptr);

    // The face of the prompt an empty list shows, and its lines as drawn in a list this wide.
    static QFont promptFont();
    static QStringList promptLines(const QFontMetrics &metrics, int width);

    // The rows of titles, in order, made or dropped as needed and animated to their frames; the
    // height follows (never below the scroll area's viewport). Clears the insertion. Missing rows
    // out of sight past the first kRowsMadePerTurn wait until they come near the sight (within a
    // viewport's height of it), and are made then over the next turns of the event loop: a list of
    // a thousand titles keeps the rows its person scrolled past, not a widget per title.
    void reloadView(const QList<DVDTitleDataRef> &titles);
    // The rows of title again after a change of that title alone (its name, its clips' times):
    // the others stay as they are. False, with nothing done, when the change needs the whole list
    // laid out again (reloadView): the title is not shown, or its clips or folding changed.
    bool reloadTitle(const DVDTitleDataRef &title);
    // How many times a title's rows were placed and filled in since the list was made: what the
    // changes cost the window.
    qsizetype titlesPlaced() const { return m_titlesPlaced; }
    // A reload its controller asked for and put off to the end of the event-loop turn: a read of
    // the rows, the layout or the insertion before then runs it first. Empty for none.
    void setPendingLayout(std::function<void()> layout) { m_pendingLayout = std::move(layout); }
    // The rows show this selection (a title, a clip, or nothing).
    void showSelection(const DVDTitleDataRef &title, const MediaDataRef &media);

    // The insertion at a point in list coordinates, and the line placed to show it.
    void showLineViewByPoint(QPointF point);
    void resetStatus();
    const SourceListGeometry::Insertion &insertion() const
    {
        settleLayout();
        return m_insertion;
    }
    InsertLineView *lineView() const { return m_lineView; }
    const SourceListGeometry::Layout &layout() const
    {
        settleLayout();
        return m_layout;
    }

    // How many rows out of sight one turn of the event loop makes; those in sight are made at
    // once.
    static constexpr int kRowsMadePerTurn = 24;

    // A row asked for is made at once if it still waits for its turn.
    DVDTitleView *titleView(const DVDTitleData *title);
    MediaDataView *mediaDataView(const MediaData *media);
    // The title rows in list order (every row made first).
    QList<DVDTitleView *> titleRows();
    // Rows of the last reload still to be made.
    qsizetype pendingRowCount() const
    {
        settleLayout();
        return m_pendingRows.size();
    }
    // The frame a row is sliding to (its frame once the animation ends).
    QRect targetFrame(const QWidget *row) const;

    // Files are refused while the window shows a sheet or the application a modal window.
    bool acceptsFileDrops() const;

    // The context menu of a right click on a row: given the row's title (or its clip), it
    // selects the row and answers the menu, or null for none.
    using RowMenu = std::function<QMenu *(const DVDTitleDataRef &, const MediaDataRef &)>;
    void setRowMenuProvider(RowMenu provider) { m_rowMenu = std::move(provider); }
    // The state dot of each title row, from the title; every row again now.
    using TitleState = std::function<TitleStateView::State(const DVDTitleDataRef &)>;
    void setTitleStateProvider(TitleState provider);
    void updateTitleStates();

signals:
    void titlePressed(const DVDTitleDataRef &title);
    void mediaPressed(const MediaDataRef &media);
    // A press on the list outside every row.
    void marginPressed();
    void expandClicked(const DVDTitleDataRef &title);
    // The edit button of a clip row.
    void editMediaClicked(const MediaDataRef &media);
    // A click on a row's play overlay.
    void playRequested(const MediaDataRef &media);
    void rowDoubleClicked();
    // Files dropped from outside at the insertion in force.
    void filesDropped(const QStringList &paths, const SourceListGeometry::Insertion &insertion);
    // A press on a row moved far enough to start a drag of the selection.
    void rowDragStarted();
    void focusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Makes (when missing) and places the rows of the title at index i of m_shown.
    void placeTitle(qsizetype i);
    // Makes up to count of the waiting rows near the sight; every one when anywhere.
    void makePendingRows(int count, bool anywhere = false);
    void makeAllRows();
    // Where rows are made now: what is in sight and a viewport's height either side of it; empty
    // while the list is not on screen.
    QRect rowsWanted() const;
    // After the sight moved: the waiting rows near it are made on the next turns.
    void rowsComeNear();
    void moveRow(QWidget *row, const QRect &frame);
    double viewportHeight() const;
    // Runs the reload put off, if any.
    void settleLayout() const
    {
        if (m_pendingLayout)
            std::exchange(m_pendingLayout, {})();
    }

    qsizetype m_titlesPlaced = 0;
    InsertLineView *m_lineView = nullptr;
    SourceListGeometry::Layout m_layout;
    SourceListGeometry::Insertion m_insertion;
    QList<DVDTitleDataRef> m_shown;
    mutable std::function<void()> m_pendingLayout;
    QHash<const DVDTitleData *, DVDTitleView *> m_titleRows;
    QHash<const MediaData *, MediaDataView *> m_mediaRows;
    QHash<const QWidget *, QRect> m_targets;
    // Titles of m_shown whose rows wait for a later turn of the event loop.
    QSet<const DVDTitleData *> m_pendingRows;
    QTimer *m_rowTimer = nullptr;
    const DVDTitleData *m_selectedTitle = nullptr;
    const MediaData *m_selectedMedia = nullptr;
    std::optional<QPoint> m_pressAt;
    RowMenu m_rowMenu;
    TitleState m_titleState;
    bool m_rowJustPressed = false;
};
