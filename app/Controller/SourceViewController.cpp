/*
 * Builds and drives the source list: a backdrop widget holding a scroll area whose content is the
 * table of title and clip rows, kept in step with the EditingProject through its signals. Changes
 * are not laid out at once; they are queued as either a whole-list reload or a set of changed
 * titles, run by a zero-delay timer or earlier when the table needs its rows, with m_reloadPending
 * and m_changedTitles shared by both paths. One selection is kept (mode 0 none, 1 a title, 2 a
 * clip) and is what the context menu, Delete and row drags act on. Imports run through TitleImport
 * behind a window-modal progress dialog, and a row drag ends in a SourceListMoves::applyDrop call
 * chosen from where the release landed.
 */
#include "app/Controller/SourceViewController.h"

#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AlertMessage.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/Controller/Panels/Workspace.h"
#include "app/Controller/SourceListMoves.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/MediaDataView.h"
#include "app/View/SourceView/SourceBgView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/View/ViewExtention.h"
#include "platform/KeyedArchiver.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <utility>

using namespace SourceListGeometry;

namespace {

// The picture of a dragged item about to vanish: the cursor off the areas that take the row, and
// the puff left where such a drag ends.
QPixmap puffPixmap()
{
    // A 32 by 32 transparent picture with four overlapping, slightly translucent light circles of
    // radius 7 clustered around its centre.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 235, 220));
    for (const QPointF &c : {QPointF(11, 16), QPointF(21, 14), QPointF(16, 21), QPointF(16, 10)})
        painter.drawEllipse(c, 7, 7);
    return pixmap;
}

// The label is a child of the window, centred on the point by the 16-pixel offset that is half the
// picture, and lets mouse events through so it never blocks a click.
void showPuff(QWidget *window, QPoint globalPoint)
{
    auto *puff = new QLabel(window);
    puff->setPixmap(puffPixmap());
    puff->setAttribute(Qt::WA_TransparentForMouseEvents);
    puff->resize(32, 32);
    puff->move(window->mapFromGlobal(globalPoint) - QPoint(16, 16));
    auto *effect = new QGraphicsOpacityEffect(puff);
    puff->setGraphicsEffect(effect);
    puff->show();
    // Fades from full to no opacity over 400 ms; the label deletes itself when the fade finishes,
    // and the animation deletes itself once stopped, so nothing outlives the puff.
    auto *fade = new QPropertyAnimation(effect, "opacity", puff);
    fade->setDuration(400);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, puff, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// While a row is dragged: every widget of the window outside the list takes the row as a removal
// (the menu page, for a title, as "stays"), so that a release there is told apart from Escape or
// a release outside the window, which QDrag::exec answers alike. A title over the page is left to
// the page's own drop targets (the canvas gives it an item there); only where none answers does
// the filter take it.
class RowDropAreas : public QObject
{
public:
    // menuTarget may be null; it is held as a QPointer so a page widget destroyed during the drag
    // reads as null rather than dangling.
    RowDropAreas(QWidget *window, QWidget *list, QWidget *menuTarget, bool draggingTitle)
        : m_window(window)
        , m_list(list)
        , m_menuTarget(menuTarget)
        , m_title(draggingTitle)
    {}
    // Set only when a Drop event passes through the filter; stays empty for Escape or a release
    // outside the window, which startRowDrag reads as Abandoned.
    std::optional<DragEnd> end;

protected:
    // Only drag enter, move and drop events for widgets of this window carrying the row drag type
    // are looked at; everything else passes through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *drop = static_cast<QDropEvent *>(event);
        if (!widget || widget->window() != m_window
            || !drop->mimeData()->hasFormat(SourceTableView::kDragType)) {
            return false;
        }
        // Positions are compared in global coordinates because the watched widget may be any
        // descendant of the window.
        const QPoint global = widget->mapToGlobal(drop->position().toPoint());
        // The list's scroll area, 2 points wider on the right.
        const QRect listArea(m_list->mapToGlobal(QPoint(0, 0)), m_list->size() + QSize(2, 0));
        // Over the list the event is not consumed, so the list's own drag handling still shows its
        // insertion line and takes the drop.
        if (listArea.contains(global)) {
            if (type == QEvent::Drop)
                end = DragEnd::InList;
            return false;
        }
        const bool overPage
            = m_menuTarget
              && QRect(m_menuTarget->mapToGlobal(QPoint(0, 0)), m_menuTarget->size())
                     .contains(global);
        // Only a title over the page counts as staying; a clip over the page falls through to the
        // removal case below.
        const bool keeps = overPage && m_title;
        // A drop-accepting widget inside the page (not the window itself) is given the title;
        // overPage being true guarantees m_menuTarget is non-null here.
        if (keeps && widget != m_window && widget->acceptDrops()
            && (widget == m_menuTarget || m_menuTarget->isAncestorOf(widget))) {
            if (type == QEvent::Drop)
                end = DragEnd::OverMenuPage;
            return false;
        }
        // Here the filter answers itself and returns true so the widget never sees the event: Copy
        // for a title over a part of the page with no drop target, Move for every other place,
        // which is a removal.
        drop->setDropAction(keeps ? Qt::CopyAction : Qt::MoveAction);
        drop->accept();
        if (type == QEvent::Drop)
            end = keeps ? DragEnd::OverMenuPage : DragEnd::RemovalArea;
        return true;
    }

private:
    QWidget *m_window;
    QWidget *m_list;
    QPointer<QWidget> m_menuTarget;
    bool m_title;
};

} // namespace

// The table is created without a parent; setWidget below gives it to the scroll area. The backdrop
// is parented to the given widget, not to this controller.
SourceViewController::SourceViewController(EditingProject &project, QWidget *parent)
    : QObject(parent)
    , m_project(project)
    , m_background(new SourceBgView(parent))
    , m_scroll(new QScrollArea(m_background))
    , m_table(new SourceTableView)
    , m_import(new TitleImport(this))
{
    m_background->setObjectName(QStringLiteral("sourceBgView"));
    auto *layout = new QVBoxLayout(m_background);
    // The 2-pixel right margin is the strip RowDropAreas adds to the list's area, so a release
    // there still counts as in the list.
    layout->setContentsMargins(0, 0, 2, 0);
    layout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table is not resized by the scroll area; reload sets its width to the viewport's each
    // time.
    m_scroll->setWidgetResizable(false);
    // The backdrop shows through the list: nothing between them fills its background. (A style
    // sheet that said so once made every row's widgets carry the sheet's rules and caches, some
    // 30 KB a row.)
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_table);
    m_table->setAutoFillBackground(false);
    // Watched so that a change of the viewport's width lays the rows out again (see eventFilter).
    m_scroll->viewport()->installEventFilter(this);
    // Files dropped on the backdrop join the list alone; only Add Video and drops on the list
    // itself place the new titles on the page.
    m_background->setFilesDropped(
        [this](const QStringList &paths) { importFiles(paths, {}, /*toMenu=*/false); });
    ViewExtention::install();
    makeRightMouseMenu();
    // The table asks for a menu per right-click; menuForRow selects that row first and may return
    // null to show none.
    m_table->setRowMenuProvider([this](const DVDTitleDataRef &title, const MediaDataRef &media) {
        return menuForRow(title, media);
    });
    m_table->setTitleStateProvider(
        [this](const DVDTitleDataRef &title) { return titleState(title); });

    connect(
        m_table, &SourceTableView::titlePressed, this, &SourceViewController::selectedSingleTitle);
    connect(
        m_table, &SourceTableView::mediaPressed, this, &SourceViewController::selectedSingleMedia);
    connect(m_table, &SourceTableView::marginPressed, this, &SourceViewController::clearSelection);
    connect(
        m_table, &SourceTableView::expandClicked, this, &SourceViewController::editExpandAction);
    connect(
        m_table, &SourceTableView::editMediaClicked, this, &SourceViewController::editMediaAction);
    connect(
        m_table, &SourceTableView::playRequested, this, &SourceViewController::editMediaRequested);
    connect(m_table, &SourceTableView::rowDragStarted, this, &SourceViewController::startRowDrag);
    connect(
        m_table, &SourceTableView::rowDoubleClicked, this, &SourceViewController::editRequested);
    connect(m_table,
            &SourceTableView::filesDropped,
            this,
            [this](const QStringList &paths, const Insertion &at) {
                importFilesAt(paths, at, {}, /*toMenu=*/true);
            });

    // The rows follow the project, laid out once per event-loop turn however many changes the
    // turn makes; a selected object that left the list is no longer selected, at once.
    const auto changed = [this] {
        dropVanishedSelection();
        scheduleReload();
    };
    connect(&m_project, &EditingProject::titlesInserted, this, changed);
    connect(&m_project, &EditingProject::titlesRemoved, this, changed);
    connect(&m_project, &EditingProject::titleMoved, this, changed);
    // A change of one title (its name, its clips' trims and times) lays out its own rows: a
    // list of a thousand titles is not laid out again for it.
    connect(&m_project, &EditingProject::titleChanged, this, [this](qsizetype row) {
        dropVanishedSelection();
        scheduleTitleReload(row);
    });
    // A replaced project is laid out at once, not queued.
    connect(&m_project,
            &EditingProject::projectReplaced,
            this,
            &SourceViewController::sourceMediaHasReload);
    // The state dots follow the pages and the no-menu switch.
    const auto states = [this] { m_table->updateTitleStates(); };
    // Production pointing the play buttons leads no title onto or off a page (a button is no
    // title item): the dots stay, and a thousand titles are not looked up on the pages for it.
    const auto rewiring = std::make_shared<bool>(false);
    connect(&m_project, &EditingProject::pageItemsRewired, this, [rewiring] { *rewiring = true; });
    connect(&m_project, &EditingProject::pageItemsChanged, this, [states, rewiring] {
        if (!std::exchange(*rewiring, false))
            states();
    });
    connect(&m_project, &EditingProject::pageAdded, this, states);
    connect(&m_project, &EditingProject::pageRemoved, this, states);
    connect(&m_project, &EditingProject::settingsChanged, this, states);
    // First layout of whatever the project already holds.
    sourceMediaHasReload();
}

SourceViewController::~SourceViewController() = default;

bool SourceViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Any viewport resize runs a full, immediate reload; the event still goes on to normal
    // handling.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        reload();
    return QObject::eventFilter(watched, event);
}

QWidget *SourceViewController::view() const
{
    return m_background;
}

QList<DVDTitleDataRef> SourceViewController::titleArray() const
{
    return m_project.titles();
}

// Clears both queues and the table's pending-layout hook, so any timer still posted finds nothing
// to do. The table keeps its height; only its width is set from the viewport.
void SourceViewController::reload()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_reloadPending = false;
    m_changedTitles.clear();
    m_table->setPendingLayout({});
    m_table->resize(m_scroll->viewport()->width(), m_table->height());
    m_table->reloadView(titleArray());
    dropVanishedSelection();
    showSelection();
}

// Only the first call in a turn arms the flag, the table's hook and one zero-delay timer; later
// calls return. If the hook or a resize runs reload first, the flag is already false and the timer
// does nothing.
void SourceViewController::scheduleReload()
{
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    // A read of the rows before the turn ends lays them out at once.
    m_table->setPendingLayout([this] { reload(); });
    QTimer::singleShot(0, this, [this] {
        if (m_reloadPending)
            reload();
    });
}

// An unknown row falls back to a full reload, and a title already queued is not added twice.
// Example: changes to rows 2, 5 and 2 in one turn queue two titles and post a single timer, since
// the timer is posted only when the list grows to one.
void SourceViewController::scheduleTitleReload(qsizetype row)
{
    // The whole list is laid out this turn anyway.
    if (m_reloadPending)
        return;
    const DVDTitleDataRef title = titleArray().value(row);
    if (!title) {
        scheduleReload();
        return;
    }
    if (m_changedTitles.contains(title))
        return;
    m_changedTitles.append(title);
    m_table->setPendingLayout([this] { reloadChangedTitles(); });
    if (m_changedTitles.size() == 1)
        QTimer::singleShot(0, this, [this] { reloadChangedTitles(); });
}

// Taking the list empties it, so whichever of the table's hook or the timer comes second finds
// nothing. A title no longer in the project, or one the table cannot lay out alone, turns the
// whole batch into a full reload.
void SourceViewController::reloadChangedTitles()
{
    DW_ASSERT_MAIN_THREAD(return );
    const QList<DVDTitleDataRef> titles = std::exchange(m_changedTitles, {});
    if (m_reloadPending || titles.isEmpty())
        return;
    m_table->setPendingLayout({});
    const QList<DVDTitleDataRef> shown = titleArray();
    for (const DVDTitleDataRef &title : titles) {
        if (!shown.contains(title) || !m_table->reloadTitle(title)) {
            reload();
            return;
        }
    }
    showSelection();
}

// The selection survives if the selected title is still listed or any listed title still holds the
// selected clip; an empty list clears it.
void SourceViewController::dropVanishedSelection()
{
    if (m_selectionMode == 0)
        return;
    bool stillThere = false;
    for (const DVDTitleDataRef &title : titleArray()) {
        stillThere = stillThere || title == m_selectedTitle
                     || (m_selectedMedia && title->mediaArray().contains(m_selectedMedia));
    }
    if (!stillThere)
        clearSelection();
}

void SourceViewController::showSelection()
{
    m_table->showSelection(m_selectedTitle, m_selectedMedia);
}

// selectionChanged is emitted only when something was selected; the table is told either way.
void SourceViewController::clearSelection()
{
    DW_ASSERT_MAIN_THREAD(return );
    const bool had = m_selectionMode != 0;
    m_selectionMode = 0;
    m_selectedTitle.reset();
    m_selectedMedia.reset();
    showSelection();
    if (had)
        emit selectionChanged();
}

// A null title clears the mode; the signal is emitted even when the same title is chosen again.
void SourceViewController::selectedSingleTitle(const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_selectionMode = title ? 1 : 0;
    m_selectedTitle = title;
    m_selectedMedia.reset();
    showSelection();
    emit selectionChanged();
}

void SourceViewController::selectedSingleMedia(const MediaDataRef &media)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_selectionMode = media ? 2 : 0;
    m_selectedTitle.reset();
    m_selectedMedia = media;
    showSelection();
    emit selectionChanged();
}

// Only a title of exactly one clip skips the toggle: its chevron acts as an edit of that clip,
// with the title selected and the table focused.
void SourceViewController::editExpandAction(const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!title)
        return;
    const MediaDataList clips = title->mediaArray();
    if (clips.size() != 1) {
        // A title of one clip or none never shows expanded; the layout drops the flag again.
        title->setIsExpand(!title->isExpand());
        reload();
        return;
    }
    m_table->setFocus(Qt::OtherFocusReason);
    selectedSingleTitle(title);
    emit editMediaRequested(clips.first());
}

void SourceViewController::editMediaAction(const MediaDataRef &media)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!media)
        return;
    m_table->setFocus(Qt::OtherFocusReason);
    selectedSingleMedia(media);
    emit editMediaRequested(media);
}

// Busy if the optional callback says so, or while the table refuses file drops.
bool SourceViewController::isWindowBusy() const
{
    return (m_isBusy && m_isBusy()) || !m_table->acceptsFileDrops();
}

// Dots are hidden when there is no disc or it has no menu; otherwise a title is on the menu when
// some page item leads to it.
TitleStateView::State SourceViewController::titleState(const DVDTitleDataRef &title) const
{
    const auto dvd = m_project.dvd();
    if (!dvd || dvd->noMenu())
        return TitleStateView::State::Hidden;
    return TitlePageEdits::itemLeadingTo(*dvd, title).first ? TitleStateView::State::OnMenu
                                                            : TitleStateView::State::NotOnMenu;
}

// --- Context menu ----------------------------------------------------------------------------------

void SourceViewController::makeRightMouseMenu()
{
    // Built once and reused for every row; Delete is never disabled, the other three are set per
    // showing by flushRightMouseMenuEnable.
    m_rightMouseMenu = new QMenu(m_background);
    m_rightMouseMenu->setObjectName(QStringLiteral("rightMouseMenu"));
    m_showInFinderItem
        = m_rightMouseMenu->addAction(platform::localizedString("Show in File Manager"));
    m_showInMenuItem = m_rightMouseMenu->addAction(platform::localizedString("Show in Menu"));
    m_editMenuItem = m_rightMouseMenu->addAction(platform::localizedString("Edit"));
    m_deleteMenuItem = m_rightMouseMenu->addAction(platform::localizedString("Delete"));
    connect(m_showInFinderItem, &QAction::triggered, this, [this] { showInFinderAction(); });
    connect(m_showInMenuItem, &QAction::triggered, this, [this] { showInMenuAction(); });
    connect(m_editMenuItem, &QAction::triggered, this, [this] { editAction(); });
    connect(m_deleteMenuItem, &QAction::triggered, this, [this] { deleteAction(); });
}

// Disabled only for a title selection whose clip count is not exactly one; no selection or a clip
// selection leaves it enabled. Example: a title of three clips disables it.
bool SourceViewController::showInFinderEnable() const
{
    return !(m_selectionMode == 1
             && (!m_selectedTitle || m_selectedTitle->mediaArray().size() != 1));
}

bool SourceViewController::showInMenuEnable() const
{
    const auto dvd = m_project.dvd();
    return m_selectionMode == 1 && m_selectedTitle && dvd
           && TitlePageEdits::itemLeadingTo(*dvd, m_selectedTitle).first;
}

void SourceViewController::flushRightMouseMenuEnable()
{
    m_showInFinderItem->setEnabled(showInFinderEnable());
    m_showInMenuItem->setEnabled(showInMenuEnable());
    m_editMenuItem->setEnabled(editMenuEnable());
}

// The row is selected before the menu shows, so its actions act on it; a title wins when both are
// given.
QMenu *SourceViewController::menuForRow(const DVDTitleDataRef &title, const MediaDataRef &media)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    if (isWindowBusy() || (!title && !media))
        return nullptr;
    if (title)
        selectedSingleTitle(title);
    else
        selectedSingleMedia(media);
    flushRightMouseMenuEnable();
    return m_rightMouseMenu;
}

// An empty path does nothing. When the file manager cannot show the file, the failure is logged
// and shown as a sheet; any earlier sheet of this kind is answered first so at most one is open.
void SourceViewController::showInFinderAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    QString path;
    if (m_selectionMode == 1 && m_selectedTitle && !m_selectedTitle->mediaArray().isEmpty())
        path = m_selectedTitle->mediaArray().first()->path();
    else if (m_selectionMode == 2 && m_selectedMedia)
        path = m_selectedMedia->path();
    if (path.isEmpty() || Workspace::shared().selectFile(path))
        return;
    AlertMessage alert{
        QStringLiteral("The file could not be shown in a file manager."),
        {},
        QStringLiteral("No file manager answered, and no program could open the file's folder."),
        {},
        path,
        {QFileInfo(path).fileName()}};
    alert.log();
    Alert shown = Alert::fromMessage(alert);
    shown.name = QStringLiteral("showInFileManagerAlert");
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    alerts.answer(m_showInFileManagerAlert, Alert::noButton);
    m_showInFileManagerAlert = alerts.beginSheet(shown, m_background->window());
}

QWidget *SourceViewController::showInFileManagerAlert() const
{
    return MessageBoxAlerts::presenter().window(m_showInFileManagerAlert);
}

// Emits only when some item and page lead to the selected title.
void SourceViewController::showInMenuAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto dvd = m_project.dvd();
    if (m_selectionMode != 1 || !m_selectedTitle || !dvd)
        return;
    const auto [item, page] = TitlePageEdits::itemLeadingTo(*dvd, m_selectedTitle);
    if (item && page)
        emit showInMenuRequested(item, page);
}

void SourceViewController::editAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_selectionMode == 1 && m_selectedTitle && !m_selectedTitle->mediaArray().isEmpty())
        emit editMediaRequested(m_selectedTitle->mediaArray().first());
    else if (m_selectionMode == 2 && m_selectedMedia)
        emit editMediaRequested(m_selectedMedia);
}

// Files chosen here are placed on the page as well as in the list.
void SourceViewController::addFilesToSourceButtonAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    const QStringList paths
        = OpenPanel::shared().chooseFilesWithPrompt(m_background->window(),
                                                    OpenPanel::Kind::Clips,
                                                    platform::localizedString("Open Video"),
                                                    platform::localizedString("Add"));
    if (!paths.isEmpty())
        importFiles(paths, {}, /*toMenu=*/true);
}

bool SourceViewController::isImporting() const
{
    return m_import->isRunning();
}

// Asks for line mode 1 at the row after the last title, so the files become new titles at the end.
bool SourceViewController::importFiles(const QStringList &paths,
                                       std::function<void()> done,
                                       bool toMenu)
{
    return importFilesAt(paths, {1, int(m_project.titleCount()), 0, {}}, std::move(done), toMenu);
}

// Line mode 1 makes new titles at titleIndex; modes 2 and 3 add the clips to the title at
// titleIndex, mode 2 at mediaIndex and mode 3 with index -1 and the last flag set. Any other mode
// is refused.
bool SourceViewController::importFilesAt(const QStringList &paths,
                                         const Insertion &at,
                                         std::function<void()> done,
                                         bool toMenu)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (at.lineMode < 1 || at.lineMode > 3)
        return false;
    const auto titles = titleArray();
    // The clips' title is fixed when the import starts.
    std::weak_ptr<DVDTitleData> target;
    if (at.lineMode != 1) {
        DW_ASSERT(at.titleIndex >= 0 && at.titleIndex < titles.size(), return false);
        target = titles[at.titleIndex];
    }
    const qsizetype row = at.titleIndex;
    const int mode = at.lineMode;
    const int mediaIndex = at.mediaIndex;
    const int total = int(paths.size());
    // Only new titles are ever placed on the page.
    const bool placeOnPage = toMenu && mode == 1;
    const bool started = m_import->start(
        paths,
        [this](int doneCount, int count) { showImportRate(doneCount, count); },
        [this, done, target, row, mode, mediaIndex, placeOnPage](
            QList<DVDTitleDataRef> made, QStringList refused, bool) {
            // The sheet goes before the rows are laid out and before anyone is told.
            if (m_importWindow)
                m_importWindow->hide();
            if (!made.isEmpty()) {
                const DVDTitleDataRef into = target.lock();
                if (mode == 1 || !into || m_project.indexOfTitle(into) < 0) {
                    // The row is clamped to the list as it is at the end of the import: row 7 with
                    // only 4 titles left inserts at 4.
                    const qsizetype at = std::clamp<qsizetype>(row, 0, m_project.titleCount());
                    // When the owner supplied a handler, it inserts the titles (and may place them
                    // on the page); otherwise they only join the list.
                    if (m_imported)
                        m_imported(made, at, placeOnPage);
                    else
                        m_project.insertTitles(at, made);
                } else {
                    // Every clip of every made title is collected into one list for the target
                    // title.
                    MediaDataList clips;
                    for (const DVDTitleDataRef &title : made)
                        clips << title->mediaArray();
                    m_project.requestInsertClips(m_project.indexOfTitle(into),
                                                 mode == 2 ? mediaIndex : -1,
                                                 clips,
                                                 mode == 3);
                }
            }
            if (!refused.isEmpty())
                showRefusedFiles(refused);
            if (done)
                done();
        });
    // The flag and dialog are set up only when an import actually started.
    if (started) {
        m_importToMenu = placeOnPage;
        openImportWindow(total);
    }
    return started;
}

void SourceViewController::showRefusedFiles(const QStringList &refused)
{
    QStringList names;
    for (const QString &path : refused)
        names << QFileInfo(path).fileName();
    const QString rule = platform::localizedString(
        "These files were not added: only video files that last at least 5 seconds can be added.");
    Alert alert = Alert::ok(Alert::Style::Information, QApplication::applicationName(), rule);
    alert.name = QStringLiteral("refusedFilesAlert");
    alert.informativeText = AlertMessage::namesText(names);
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    alerts.answer(m_refusedAlert, Alert::noButton);
    m_refusedAlert = alerts.beginSheet(alert, m_background->window());
}

QWidget *SourceViewController::refusedFilesAlert() const
{
    return MessageBoxAlerts::presenter().window(m_refusedAlert);
}

// The dialog is made once and reused for every import; its bar runs from 0 to 1000 so progress is
// shown in thousandths.
void SourceViewController::openImportWindow(int total)
{
    if (!m_importWindow) {
        m_importWindow = new QDialog(m_background->window());
        m_importWindow->setObjectName(QStringLiteral("importWindow"));
        m_importWindow->setWindowModality(Qt::WindowModal);
        auto *layout = new QVBoxLayout(m_importWindow);
        m_importFilesProgress = new QProgressBar(m_importWindow);
        m_importFilesProgress->setRange(0, 1000);
        m_importFilesProgress->setTextVisible(false);
        m_importRateField = new QLabel(m_importWindow);
        m_importRateField->setAlignment(Qt::AlignCenter);
        auto *buttons = new QDialogButtonBox(m_importWindow);
        QPushButton *cancel
            = buttons->addButton(platform::localizedString("Cancel"), QDialogButtonBox::RejectRole);
        // Stops after the file being read; what was read so far still joins the list.
        connect(cancel, &QPushButton::clicked, m_import, &TitleImport::cancel);
        // Closing the dialog with Escape or its close button cancels just as the button does.
        connect(m_importWindow, &QDialog::rejected, m_import, &TitleImport::cancel);
        layout->addWidget(m_importFilesProgress);
        layout->addWidget(m_importRateField);
        layout->addWidget(buttons);
        m_importWindow->resize(320, m_importWindow->sizeHint().height());
    }
    showImportRate(0, total);
    m_importWindow->open();
}

// The bar gets done*1000/total: 3 of 8 files gives 375; a total of 0 shows 0.
void SourceViewController::showImportRate(int done, int total)
{
    if (!m_importRateField)
        return;
    m_importFilesProgress->setValue(total > 0 ? done * 1000 / total : 0);
    m_importRateField->setText(QString::asprintf(
        platform::localizedString("%d / %ld").toUtf8().constData(), done, long(total)));
}

// A clip is removed from the first title found holding it; the selection is cleared afterwards in
// every case, even if nothing was removed.
void SourceViewController::deleteAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto titles = titleArray();
    if (m_selectionMode == 1 && m_selectedTitle) {
        const qsizetype row = m_project.indexOfTitle(m_selectedTitle);
        if (row >= 0)
            SourceListMoves::removeTitleWithItems(m_project, row);
    } else if (m_selectionMode == 2 && m_selectedMedia) {
        for (qsizetype row = 0; row < titles.size(); ++row) {
            const qsizetype clip = titles[row]->mediaArray().indexOf(m_selectedMedia);
            if (clip >= 0) {
                SourceListMoves::removeClip(m_project, row, clip);
                break;
            }
        }
    }
    clearSelection();
}

void SourceViewController::sourceMediaHasReload()
{
    DW_ASSERT_MAIN_THREAD(return );
    reload();
}

// The paths go into the drag data: every clip of a selected title, or the one selected clip.
QStringList SourceViewController::draggedPaths() const
{
    QStringList paths;
    if (m_selectionMode == 1 && m_selectedTitle) {
        for (const MediaDataRef &clip : m_selectedTitle->mediaArray())
            paths << clip->path();
    } else if (m_selectionMode == 2 && m_selectedMedia) {
        paths << m_selectedMedia->path();
    }
    return paths;
}

// QDrag::exec blocks in its own event loop, so the filter and the window's drop setting are in
// force for the whole drag and restored right after; the filter lives on the stack and is removed
// before it goes out of scope.
void SourceViewController::startRowDrag()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_selectionMode == 0)
        return;
    QWidget *row = m_selectionMode == 1
                       ? static_cast<QWidget *>(m_table->titleView(m_selectedTitle.get()))
                       : static_cast<QWidget *>(m_table->mediaDataView(m_selectedMedia.get()));
    if (!row)
        return;
    // The picture is taken before the drag starts, a little faded.
    QPixmap image(row->size() * row->devicePixelRatioF());
    image.setDevicePixelRatio(row->devicePixelRatioF());
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setOpacity(0.7);
        painter.drawPixmap(0, 0, row->grab());
    }
    auto *mime = new QMimeData;
    mime->setData(SourceTableView::kDragType,
                  platform::KeyedArchiver::archivedData(QVariant(draggedPaths())));
    auto *drag = new QDrag(m_table);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    // The picture is held where the cursor grabbed the row, not at its corner.
    drag->setHotSpot(row->mapFromGlobal(QCursor::pos()));
    // The puff cursor shows for the Move action, which the filter sets over removal areas; Copy is
    // the default.
    drag->setDragCursor(puffPixmap(), Qt::MoveAction);

    // Drag events reach only widgets that take drops, or their nearest parent that does: the
    // window itself takes them while a row is dragged, so that the filter hears a release
    // anywhere over it.
    QWidget *window = m_background->window();
    const bool windowTookDrops = window->acceptDrops();
    window->setAcceptDrops(true);
    RowDropAreas areas(window, m_scroll, m_menuTarget, m_selectionMode == 1);
    qApp->installEventFilter(&areas);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    qApp->removeEventFilter(&areas);
    window->setAcceptDrops(windowTookDrops);
    // No Drop seen means Escape or a release outside the window.
    const DragEnd end = areas.end.value_or(DragEnd::Abandoned);
    if (end == DragEnd::RemovalArea || (end == DragEnd::OverMenuPage && m_selectionMode == 2))
        showPuff(m_background->window(), QCursor::pos());
    endRowDrag(end);
}

void SourceViewController::rowDragMovedTo(QPointF listPoint)
{
    m_table->showLineViewByPoint(listPoint);
}

// The insertion is read from the table's drop line before resetStatus clears it;
// SourceListGeometry turns the selected row, the end and the insertion into one action.
void SourceViewController::endRowDrag(DragEnd end)
{
    DW_ASSERT_MAIN_THREAD(return );
    const Insertion at = m_table->insertion();
    const auto titles = titleArray();
    DropAction action;
    if (m_selectionMode == 1 && m_selectedTitle) {
        const qsizetype row = m_project.indexOfTitle(m_selectedTitle);
        if (row >= 0)
            action = titleDrop(int(row), end, at);
    } else if (m_selectionMode == 2 && m_selectedMedia) {
        // The search does not stop at the first title holding the clip, so the last such title
        // sets the action.
        for (qsizetype row = 0; row < titles.size(); ++row) {
            const qsizetype clip = titles[row]->mediaArray().indexOf(m_selectedMedia);
            if (clip >= 0)
                action = clipDrop(int(row), int(clip), end, at);
        }
    }
    m_table->resetStatus();
    if (action.kind == DropAction::Kind::None)
        return;
    // Removal and merge take the selected object out of the list, so the selection is cleared
    // after the action; the list is then laid out at once.
    const bool removes = action.kind == DropAction::Kind::RemoveTitle
                         || action.kind == DropAction::Kind::RemoveClip
                         || action.kind == DropAction::Kind::MergeTitle;
    SourceListMoves::applyDrop(m_project, action);
    if (removes)
        clearSelection();
    reload();
}

// Delegates to the title row view so the list and its callers format times alike.
QString SourceViewController::titleTimeString(const DVDTitleData &title)
{
    return DVDTitleView::titleTimeString(title);
}
