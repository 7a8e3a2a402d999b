/*
 * Keeps one widget per shown title and, for titles of two or more clips, one per clip, keyed by
 * the data objects' addresses, and slides them to the frames that layoutRows computes. reloadView
 * drops rows whose object left, lays the list out, makes the rows in sight and the first
 * kRowsMadePerTurn missing ones, and parks the rest in m_pendingRows. m_rowTimer then makes the
 * parked rows in batches as moves, resizes and shows bring them near the sight. Reads of rows, the
 * layout or the insertion first run settleLayout, so a put-off reload happens before them. Row
 * presses set m_rowJustPressed so the list's own press handler can tell a row press from one on
 * the margin; drops leave through signals.
 */
#include "app/View/SourceView/SourceTableView.h"

#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/InsertLineView.h"
#include "app/View/SourceView/MediaDataView.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <utility>

using namespace SourceListGeometry;

SourceTableView::SourceTableView(QWidget *parent)
    : QWidget(parent)
    , m_lineView(new InsertLineView(this))
    , m_rowTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("sourceTableView"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    // A timer of its own and not a queued call: queued calls posted while the queue is served run
    // in the same pass, so the batches would follow one another with nothing between them.
    m_rowTimer->setSingleShot(true);
    m_rowTimer->setInterval(0);
    // makePendingRows starts the timer again while rows near the sight remain, so the batches go
    // on one per turn until none is left near it.
    connect(m_rowTimer, &QTimer::timeout, this, [this] { makePendingRows(kRowsMadePerTurn); });
    // Starts with no insertion and the line hidden with an empty frame.
    resetStatus();
}

// Walks up to the nearest QScrollArea ancestor. Without one the answer is 0, so the layout gets no
// minimum height and rowsWanted's margin falls back to the sight's own height.
double SourceTableView::viewportHeight() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll->viewport()->height();
    }
    return 0;
}

DVDTitleView *SourceTableView::titleView(const DVDTitleData *title)
{
    settleLayout();
    // Only a title that still waits forces the making, but makeAllRows then makes every waiting
    // row, not just this one. A title not shown answers null.
    if (title && m_pendingRows.contains(title))
        makeAllRows();
    return m_titleRows.value(title);
}

MediaDataView *SourceTableView::mediaDataView(const MediaData *media)
{
    settleLayout();
    // A clip does not tell which title waits for it, so any waiting row makes them all. A clip of
    // a one-clip title still has no row and answers null.
    if (media && !m_pendingRows.isEmpty())
        makeAllRows();
    return m_mediaRows.value(media);
}

QList<DVDTitleView *> SourceTableView::titleRows()
{
    settleLayout();
    makeAllRows();
    QList<DVDTitleView *> rows;
    // Each entry follows m_shown, and after makeAllRows every shown title has its row.
    for (const DVDTitleDataRef &title : m_shown)
        rows << m_titleRows.value(title.get());
    return rows;
}

QRect SourceTableView::targetFrame(const QWidget *row) const
{
    settleLayout();
    // A row never passed to moveRow answers its present geometry; a null row answers an empty
    // rect.
    return m_targets.value(row, row ? row->geometry() : QRect());
}

void SourceTableView::moveRow(QWidget *row, const QRect &frame)
{
    // Stored before the early return, so targetFrame answers the destination even when the row
    // already stands there.
    m_targets.insert(row, frame);
    if (row->geometry() == frame)
        return;
    // A row that is not seen where it is nor where it goes is simply put there: an import of
    // hundreds of titles slides only the few rows in sight.
    const QRect seen = visibleRegion().boundingRect();
    if (!seen.intersects(row->geometry()) && !seen.intersects(frame)) {
        row->setGeometry(frame);
        return;
    }
    // The animation is a child of the row, so deleting the row also ends its animation.
    auto *animation = new QPropertyAnimation(row, "geometry", row);
    animation->setDuration(200);
    animation->setEndValue(frame);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SourceTableView::reloadView(const QList<DVDTitleDataRef> &titles)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Rows whose object left the list go first.
    QSet<const DVDTitleData *> liveTitles;
    QSet<const MediaData *> liveMedia;
    for (const DVDTitleDataRef &title : titles) {
        liveTitles.insert(title.get());
        for (const MediaDataRef &media : title->mediaArray())
            liveMedia.insert(media.get());
    }
    for (auto it = m_titleRows.begin(); it != m_titleRows.end();) {
        // A row is kept only while it still shows the very object its key names; anything else is
        // deleted.
        if (liveTitles.contains(it.key()) && it.value()->data().get() == it.key()) {
            ++it;
            continue;
        }
        // m_targets is keyed by widget address, so the entry goes before the widget does: a later
        // widget at the same address must not inherit this frame.
        m_targets.remove(it.value());
        delete it.value();
        it = m_titleRows.erase(it);
    }
    for (auto it = m_mediaRows.begin(); it != m_mediaRows.end();) {
        if (liveMedia.contains(it.key()) && it.value()->media().get() == it.key()) {
            ++it;
            continue;
        }
        m_targets.remove(it.value());
        delete it.value();
        it = m_mediaRows.erase(it);
    }
    m_shown = titles;
    // Every waiting title is judged again below against the new list.
    m_pendingRows.clear();

    QList<TitleShape> shapes;
    for (const DVDTitleDataRef &title : titles) {
        // A title of fewer than two clips cannot stay expanded; the flag is reset in the data
        // itself, so the layout and the title agree.
        if (title->mediaArray().size() < 2)
            title->setIsExpand(false);
        shapes.append({int(title->mediaArray().size()), title->isExpand()});
    }
    // m_layout's titleRows, clipRows and expanded are indexed like titles, which the loops below
    // and placeTitle rely on.
    m_layout = layoutRows(shapes, width(), viewportHeight());
    // The resize runs resizeEvent, but m_pendingRows is empty at this point, so the timer does not
    // start there.
    resize(width(), int(m_layout.height));

    // Rows still to be made wait for later turns of the event loop, a few at a time, unless they
    // are in sight: an import of hundreds of titles must not hold the window for the time it
    // takes to make them all.
    const QRect seen = visibleRegion().boundingRect();
    int made = 0;
    bool nearSight = false;
    const QRect wanted = rowsWanted();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const bool exists = m_titleRows.contains(titles[i].get());
        // A title that already has a row is always placed and does not count. For 100 new titles
        // with 10 in sight at the top, titles 0 to 23 are made and 24 to 99 wait; a missing row in
        // sight is made even past the count.
        if (!exists && made >= kRowsMadePerTurn
            && !seen.intersects(m_layout.titleRows[i].toRect())) {
            // The timer starts only when some waiting row lies within rowsWanted; the rest wait
            // for a move of the sight.
            nearSight = nearSight || wanted.intersects(m_layout.titleRows[i].toRect());
            m_pendingRows.insert(titles[i].get());
            continue;
        }
        made += exists ? 0 : 1;
        placeTitle(i);
    }
    // Rows still waiting get their dot in makePendingRows when they are made.
    updateTitleStates();
    // Rows made above are later children and would stack over the line.
    m_lineView->raise();
    // The old insertion referred to the old layout.
    resetStatus();
    // Repaints the prompt, which shows only while m_shown is empty.
    update();
    if (nearSight)
        m_rowTimer->start();
}

QRect SourceTableView::rowsWanted() const
{
    const QRect seen = visibleRegion().boundingRect();
    if (seen.isEmpty())
        return {};
    // A sight of 0..600 in a 600-high viewport gives -600..1200.
    const int margin = std::max(seen.height(), int(viewportHeight()));
    return seen.adjusted(0, -margin, 0, margin);
}

void SourceTableView::rowsComeNear()
{
    // A timer already due is left alone.
    if (!m_pendingRows.isEmpty() && !m_rowTimer->isActive())
        m_rowTimer->start();
}

void SourceTableView::moveEvent(QMoveEvent *event)
{
    // Moves and resizes can bring waiting rows into the wanted band.
    QWidget::moveEvent(event);
    // The scroll area scrolls the list by moving it.
    rowsComeNear();
}

void SourceTableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rowsComeNear();
}

void SourceTableView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rowsComeNear();
}

// Scans m_shown in list order, skipping titles that do not wait or lie outside the wanted band.
// Finding one more candidate after count rows were made ends the batch and rearms the timer: with
// count 24 and 30 near, this turn makes 24 and the next makes 6.
void SourceTableView::makePendingRows(int count, bool anywhere)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_pendingRows.isEmpty())
        return;
    const QRect wanted = anywhere ? QRect() : rowsWanted();
    // Nothing is made while the list is off screen; showEvent asks again once it shows.
    if (!anywhere && wanted.isEmpty())
        return;
    int made = 0;
    bool more = false;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        if (!m_pendingRows.contains(m_shown[i].get()))
            continue;
        if (!anywhere && !wanted.intersects(m_layout.titleRows[i].toRect()))
            continue;
        if (made >= count) {
            more = true;
            break;
        }
        // Removed before placing, so titleView and the others no longer see it as waiting.
        m_pendingRows.remove(m_shown[i].get());
        placeTitle(i);
        // updateTitleStates ran before this row existed, so its dot is set here.
        if (DVDTitleView *row = m_titleRows.value(m_shown[i].get()))
            row->stateView()->setState(m_titleState ? m_titleState(m_shown[i])
                                                    : TitleStateView::State::Hidden);
        ++made;
    }
    m_lineView->raise();
    if (more)
        m_rowTimer->start();
}

void SourceTableView::makeAllRows()
{
    // A count of every waiting row with anywhere set makes them all in one call; more never turns
    // true.
    makePendingRows(int(m_pendingRows.size()), true);
}

bool SourceTableView::reloadTitle(const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return false);
    settleLayout();
    // An index beyond the layout is refused as well, as the layout must cover the title.
    const qsizetype i = title ? m_shown.indexOf(title) : -1;
    if (i < 0 || i >= m_layout.titleRows.size())
        return false;
    const MediaDataList clips = title->mediaArray();
    // The same rule as reloadView, applied first so that a title that dropped to one clip compares
    // as collapsed.
    if (clips.size() < 2)
        title->setIsExpand(false);
    // The laid-out clip count and folding must match what the title now needs; otherwise only
    // reloadView can lay it out.
    if (m_layout.clipRows[i].size() != clips.size()
        || m_layout.expanded[i]
               != SourceListGeometry::showsExpanded({int(clips.size()), title->isExpand()}))
        return false;
    // A title still waiting for its rows is filled in when they are made.
    if (m_pendingRows.contains(title.get()))
        return true;
    // The clips' rows are those of the same clips: a clip in place of another has none.
    if (clips.size() >= 2) {
        for (const MediaDataRef &clip : clips) {
            if (!m_mediaRows.contains(clip.get()))
                return false;
        }
    }
    // Moves the rows, a no-op when their frames are unchanged, and refreshes the clip times.
    placeTitle(i);
    if (DVDTitleView *row = m_titleRows.value(title.get()))
        row->stateView()->setState(m_titleState ? m_titleState(title)
                                                : TitleStateView::State::Hidden);
    return true;
}

void SourceTableView::placeTitle(qsizetype i)
{
    // Counted for each call, whether the row is new or kept.
    ++m_titlesPlaced;
    const int w = width();
    const DVDTitleDataRef &title = m_shown[i];
    DVDTitleView *row = m_titleRows.value(title.get());
    if (!row) {
        row = new DVDTitleView(title, this);
        // New rows start from kNewRowY and slide to their frame when either end is in sight.
        row->setGeometry(0, int(kNewRowY), w, int(kRowHeight));
        connect(row, &DVDTitleView::pressed, this, [this](DVDTitleView *pressed, QPoint) {
            // Set before the press reaches mousePressEvent, which reads it to take the press as a
            // row press and record where a drag may start.
            m_rowJustPressed = true;
            emit titlePressed(pressed->data());
        });
        connect(row, &DVDTitleView::expandClicked, this, [this](DVDTitleView *pressed) {
            emit expandClicked(pressed->data());
        });
        // A double click selects like a press (its first press may come as the double click
        // itself), then asks for the editor; it starts no drag.
        connect(row, &DVDTitleView::doubleClicked, this, [this](DVDTitleView *pressed) {
            // Clearing the press point keeps the moves after a double click from starting a drag.
            m_pressAt.reset();
            emit titlePressed(pressed->data());
            emit rowDoubleClicked();
        });
        connect(row, &DVDTitleView::overlayPressed, this, [this](DVDTitleView *pressed) {
            // Unlike pressed, it leaves m_rowJustPressed as it is.
            setFocus(Qt::MouseFocusReason);
            emit titlePressed(pressed->data());
        });
        connect(row, &DVDTitleView::playRequested, this, &SourceTableView::playRequested);
        row->setMenuProvider([this, row]() -> QMenu * {
            // Answers null while no provider is set.
            return m_rowMenu ? m_rowMenu(row->data(), nullptr) : nullptr;
        });
        m_titleRows.insert(title.get(), row);
        // Rows made late take the list's current focus and selection, since focusInEvent and
        // showSelection reach only rows that already exist.
        row->setListFocused(hasFocus());
        row->setSelected(title.get() == m_selectedTitle);
        // Children made after their parent is shown stay hidden until shown.
        row->show();
    }
    moveRow(row, m_layout.titleRows[i].toRect());
    const MediaDataList clips = title->mediaArray();
    const bool expanded = m_layout.expanded[i];
    for (qsizetype j = 0; j < clips.size(); ++j) {
        MediaDataView *clipRow = m_mediaRows.value(clips[j].get());
        // A title of one clip never shows its clip's row: none is made for it (an import of
        // hundreds of files makes only their title rows).
        if (!clipRow && clips.size() < 2)
            continue;
        if (!clipRow) {
            clipRow = new MediaDataView(clips[j], this);
            clipRow->setGeometry(
                int(kClipIndent), int(kNewRowY), w - int(kClipIndent), int(kRowHeight));
            connect(clipRow, &MediaDataView::pressed, this, [this](MediaDataView *pressed) {
                m_rowJustPressed = true;
                emit mediaPressed(pressed->media());
            });
            connect(clipRow, &MediaDataView::doubleClicked, this, [this](MediaDataView *row) {
                m_pressAt.reset();
                emit mediaPressed(row->media());
                emit rowDoubleClicked();
            });
            connect(clipRow, &MediaDataView::overlayPressed, this, [this](MediaDataView *row) {
                setFocus(Qt::MouseFocusReason);
                emit mediaPressed(row->media());
            });
            connect(clipRow, &MediaDataView::editClicked, this, [this](MediaDataView *row) {
                setFocus(Qt::MouseFocusReason);
                emit editMediaClicked(row->media());
            });
            connect(clipRow, &MediaDataView::playRequested, this, &SourceTableView::playRequested);
            clipRow->setMenuProvider([this, clipRow]() -> QMenu * {
                return m_rowMenu ? m_rowMenu(nullptr, clipRow->media()) : nullptr;
            });
            // Set on every new clip row, shown or not, as for title rows.
            clipRow->setListFocused(hasFocus());
            clipRow->setSelected(clips[j].get() == m_selectedMedia);
            m_mediaRows.insert(clips[j].get(), clipRow);
        }
        // A title of one clip shows no clip rows at all; a collapsed one slides them under.
        clipRow->setVisible(clips.size() >= 2);
        moveRow(clipRow, m_layout.clipRows[i][j].toRect());
        // Done for every clip row, new or kept, so reloadTitle picks up edited times.
        clipRow->updateMediaDataTimeAfterEdit();
    }
    // Raised after its clip rows are placed, so the title row covers the clip rows that slide
    // under it.
    if (!expanded)
        row->raise();
    // Run on every placement, for new and kept rows alike.
    row->initTitleControls();
}

void SourceTableView::setTitleStateProvider(TitleState provider)
{
    // Rows made later query the provider when they are made.
    m_titleState = std::move(provider);
    updateTitleStates();
}

void SourceTableView::updateTitleStates()
{
    for (auto it = m_titleRows.cbegin(); it != m_titleRows.cend(); ++it) {
        const DVDTitleDataRef title = it.value()->data();
        // No provider, or a row without a title, shows no dot.
        it.value()->stateView()->setState(m_titleState && title ? m_titleState(title)
                                                                : TitleStateView::State::Hidden);
    }
}

void SourceTableView::showSelection(const DVDTitleDataRef &title, const MediaDataRef &media)
{
    // The raw pointers are kept for rows made later, which compare against them in placeTitle.
    m_selectedTitle = title.get();
    m_selectedMedia = media.get();
    for (auto it = m_titleRows.cbegin(); it != m_titleRows.cend(); ++it)
        it.value()->setSelected(title && it.key() == title.get());
    for (auto it = m_mediaRows.cbegin(); it != m_mediaRows.cend(); ++it)
        it.value()->setSelected(media && it.key() == media.get());
}

void SourceTableView::resetStatus()
{
    m_insertion = Insertion{};
    m_lineView->hide();
    m_lineView->setGeometry(QRect());
}

void SourceTableView::showLineViewByPoint(QPointF point)
{
    settleLayout();
    const auto at = insertionAt(m_layout, point, width());
    // With no insertion at the point, the previous insertion and line stay as they were.
    if (!at)
        return;
    // Stored even when the line stays hidden, since the drop reads m_insertion.
    m_insertion = *at;
    m_lineView->setGeometry(at->line.toRect());
    m_lineView->setVisible(at->lineVisible());
    m_lineView->raise();
    m_lineView->update();
}

bool SourceTableView::acceptsFileDrops() const
{
    if (QApplication::activeModalWidget())
        return false;
    // Every child widget of the window is searched for a visible window-modal window.
    for (const QWidget *child : window()->findChildren<QWidget *>()) {
        if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal)
            return false;
    }
    return true;
}

QFont SourceTableView::promptFont()
{
    QFont font(QStringLiteral("Kokonor"));
    // The list is measured in the pixels its rows are laid out in, and so is its prompt.
    font.setPixelSize(30);
    return font;
}

QStringList SourceTableView::promptLines(const QFontMetrics &metrics, int width)
{
    // Each line is cut in its middle when the list is too narrow for it.
    QStringList lines;
    for (const QString &line : platform::localizedString("Please Drag Videos \nHere").split('\n'))
        lines << metrics.elidedText(line.trimmed(), Qt::ElideMiddle, width);
    return lines;
}

void SourceTableView::paintEvent(QPaintEvent *)
{
    if (!m_shown.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(promptFont());
    const QStringList lines = promptLines(painter.fontMetrics(), width());
    const QString text = lines.join('\n');
    const int textHeight = painter.fontMetrics().lineSpacing() * int(lines.size());
    // The 0.45 puts the block a little above center: a height of 600 and a text height of 80 give
    // y = 234.
    const int y = int((height() - textHeight) * 0.45);
    const QRect box(0, y, width(), textHeight);
    // The shadow first, offset and softened by a second, wider pass.
    painter.setPen(QColor(0, 0, 0, 140));
    painter.drawText(box.translated(1, 1), Qt::AlignHCenter, text);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawText(box.translated(2, 2), Qt::AlignHCenter, text);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignHCenter, text);
}

void SourceTableView::mousePressEvent(QMouseEvent *event)
{
    settleLayout();
    setFocus(Qt::MouseFocusReason);
    // A row passes its press on after selecting; rows may still be sliding, so the row tells.
    if (!std::exchange(m_rowJustPressed, false)) {
        m_pressAt.reset();
        emit marginPressed();
        return;
    }
    m_pressAt = event->position().toPoint();
}

void SourceTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    // A move of (3, 4) has length 7 and starts nothing when the drag distance is 10.
    if ((event->position().toPoint() - *m_pressAt).manhattanLength()
        < QApplication::startDragDistance())
        return;
    // Cleared so rowDragStarted fires once per press.
    m_pressAt.reset();
    emit rowDragStarted();
}

void SourceTableView::mouseReleaseEvent(QMouseEvent *)
{
    m_pressAt.reset();
}

void SourceTableView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // The list's own rows are always accepted; outside files only while no modal window is up.
    if (mime->hasFormat(kDragType) || (mime->hasUrls() && acceptsFileDrops()))
        event->acceptProposedAction();
}

void SourceTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // A file drag over the list is stopped if a modal window appears mid-drag: the line and
    // insertion are cleared.
    if (!mime->hasFormat(kDragType) && !acceptsFileDrops()) {
        resetStatus();
        event->ignore();
        return;
    }
    showLineViewByPoint(event->position());
    event->acceptProposedAction();
}

void SourceTableView::dragLeaveEvent(QDragLeaveEvent *)
{
    // Only the line hides; m_insertion keeps its last value until resetStatus or the next move.
    m_lineView->hide();
    update();
}

void SourceTableView::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(kDragType)) {
        // A row's own drag: the controller reads the insertion when the drag ends.
        m_lineView->hide();
        // Accepted as a copy; the list itself changes nothing for this drop.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        // URLs that are not local files are dropped.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // Without local paths, or while drops are refused, the event is not accepted.
    if (paths.isEmpty() || !acceptsFileDrops())
        return;
    event->acceptProposedAction();
    // Copied because receivers get a reference, and a receiver calling reloadView would reset
    // m_insertion through resetStatus while it is in use.
    const Insertion at = m_insertion;
    m_lineView->hide();
    emit filesDropped(paths, at);
}

void SourceTableView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Rows that still wait take the list's focus when they are made.
    for (DVDTitleView *row : std::as_const(m_titleRows))
        row->setListFocused(true);
    for (MediaDataView *row : std::as_const(m_mediaRows))
        row->setListFocused(true);
    emit focusChanged(true);
}

void SourceTableView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    for (DVDTitleView *row : std::as_const(m_titleRows))
        row->setListFocused(false);
    for (MediaDataView *row : std::as_const(m_mediaRows))
        row->setListFocused(false);
    emit focusChanged(false);
}
