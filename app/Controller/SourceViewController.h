#pragma once

// The title list of the main window: the project's titles as painted rows (a title's clips
// under it when it is expanded), its selection (nothing, one title or one clip), imports of files
// as new titles or as clips of a title, and the drags of rows that reorder, merge, split off and
// remove titles and clips.
//
// The titles are the project's (the disc's own list); the rows follow the project's signals and
// every change the list makes goes through the project. Owned by the main window controller. Main
// thread; each import opens its files on a thread of its own and hands the results back to the
// main thread.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/TitleImport.h"
#include "app/View/SourceView/SourceListGeometry.h"
#include "app/View/SourceView/TitleStateView.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class DVDMenu;
class DVDMenuItem;
class EditingProject;
class QAction;
class QMenu;
class QDialog;
class QLabel;
class QProgressBar;
class QScrollArea;
class QWidget;
class SourceBgView;
class SourceTableView;

class SourceViewController : public QObject
{
    Q_OBJECT
public:
    SourceViewController(EditingProject &project, QWidget *parent);
    ~SourceViewController() override;

    // The title area: the backdrop with the list's scroll area on it.
    QWidget *view() const;
    SourceTableView *tableView() const { return m_table; }
    QScrollArea *scrollView() const { return m_scroll; }

    // Called on the main thread with the new titles of each import, the list row they go to and
    // whether the import came from Add Video or a drop of files on the list (only those give the
    // new titles items on the page shown): the main window hands them to the project. Without one
    // they join the project's list alone.
    using ImportHandler
        = std::function<void(const QList<DVDTitleDataRef> &, qsizetype row, bool toMenu)>;
    void setImportHandler(ImportHandler handler) { m_imported = std::move(handler); }
    // Answers whether the main window is busy (a sheet, a modal window, the preview); no context
    // menu then. Without one, a sheet or modal window over the list's window counts.
    void setBusyQuery(std::function<bool()> query) { m_isBusy = std::move(query); }
    bool isWindowBusy() const;
    // The widget standing for the menu page while a title is dragged: a title let go over it
    // stays in the list.
    void setMenuDropTarget(QWidget *target) { m_menuTarget = target; }

    // The project's titles, in list order.
    QList<DVDTitleDataRef> titleArray() const;

    // --- Selection ---------------------------------------------------------------------------
    // 0 nothing selected, 1 a title, 2 a clip.
    int selectionMode() const { return m_selectionMode; }
    DVDTitleDataRef selectedTitle() const { return m_selectedTitle; }
    MediaDataRef selectedMedia() const { return m_selectedMedia; }
    void clearSelection();
    // The title alone (nothing for null).
    void selectedSingleTitle(const DVDTitleDataRef &title);
    void selectedSingleMedia(const MediaDataRef &media);

    // --- Imports -------------------------------------------------------------------------------
    // Asks the open panel for files and imports them, one title per file, at the end of the list,
    // each with an item on the page shown.
    void addFilesToSourceButtonAction();
    // Imports paths on a worker as new titles at the end of the list (TitleImport: video files of
    // at least five seconds, others skipped); done, when given, runs on the main thread once the
    // titles are in the list. toMenu: the new titles get items on the page shown (Add Video and
    // drops on the list; not the backdrop). False while an import runs.
    bool importFiles(const QStringList &paths, std::function<void()> done = {}, bool toMenu = true);
    // The same at an insertion of the list: lineMode 1 new titles at titleIndex, 2 clips into
    // that title at mediaIndex, 3 clips appended to it. The target title and toMenu are fixed
    // now: edits made while the files are read do not move the insertion, and only new titles
    // (lineMode 1) are ever placed on the page.
    bool importFilesAt(const QStringList &paths,
                       const SourceListGeometry::Insertion &insertion,
                       std::function<void()> done = {},
                       bool toMenu = true);
    bool isImporting() const;
    // Whether the running import places its new titles on the page (false when none runs): the
    // flag belongs to the import that carries it, so a cancelled panel or a later backdrop drop
    // never inherits it.
    bool isImportFileToSource() const { return isImporting() && m_importToMenu; }
    // The alert that named the refused files of the last import, while it is up.
    QWidget *refusedFilesAlert() const;
    // The window-modal sheet up while an import runs: its counter "done / total" and Cancel.
    QDialog *importWindow() const { return m_importWindow; }
    QLabel *importRateField() const { return m_importRateField; }

    // --- Context menu ----------------------------------------------------------------------------
    // The rows' menu: Show in File Manager, Show in Menu, Edit, Delete.
    QMenu *rightMouseMenu() const { return m_rightMouseMenu; }
    QAction *showInFinderItem() const { return m_showInFinderItem; }
    QAction *showInMenuItem() const { return m_showInMenuItem; }
    QAction *editMenuItem() const { return m_editMenuItem; }
    QAction *deleteMenuItem() const { return m_deleteMenuItem; }
    // Not for a title of other than one clip.
    bool showInFinderEnable() const;
    bool editMenuEnable() const { return showInFinderEnable(); }
    // A selected title that some page's item plays.
    bool showInMenuEnable() const;
    // The menu items follow the three answers above.
    void flushRightMouseMenuEnable();
    // The menu of a right click on a row: the row is selected alone first; null while busy.
    QMenu *menuForRow(const DVDTitleDataRef &title, const MediaDataRef &media);
    // Shows the selected clip's file (a title's only clip) in the file manager; when neither a
    // file manager nor a program for its folder answers, says so in an alert.
    void showInFinderAction();
    // That alert, while it is up.
    QWidget *showInFileManagerAlert() const;
    void showInMenuAction();
    void editAction();

    // Removes the selected title (with its menu items) or clip from the project.
    void deleteAction();
    // Every row again from the project's titles (a project opened or made new).
    void sourceMediaHasReload();

    // --- Drags of rows -----------------------------------------------------------------------
    // The steps of a drag of the selected row, which the list runs around QDrag::exec and tests
    // call directly: the pointer over the list (list coordinates), then how the drag ended.
    void rowDragMovedTo(QPointF listPoint);
    void endRowDrag(SourceListGeometry::DragEnd end);
    // The paths a drag of the selection carries: the selected title's clips, or the clip.
    QStringList draggedPaths() const;

    // "hh:mm:ss" of the title's clips' trimmed durations.
    static QString titleTimeString(const DVDTitleData &title);

signals:
    void selectionChanged();
    // A row was double-clicked: the window opens the selection in the video editor.
    void editRequested();
    // A row's play overlay or edit button: the window opens this clip in the video editor.
    void editMediaRequested(const MediaDataRef &media);
    // Show in Menu: the window shows page in the menu editor with item selected alone.
    void showInMenuRequested(const std::shared_ptr<DVDMenuItem> &item,
                             const std::shared_ptr<DVDMenu> &page);

protected:
    // The list follows the width of its scroll area.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rows again, now.
    void reload();
    // reload at the end of this event-loop turn (or at the first read of the rows before).
    void scheduleReload();
    // The rows of the title at row again at the end of this turn, the others left as they are;
    // the whole list when the change needs it.
    void scheduleTitleReload(qsizetype row);
    void reloadChangedTitles();
    void dropVanishedSelection();
    void startRowDrag();
    void editExpandAction(const DVDTitleDataRef &title);
    void editMediaAction(const MediaDataRef &media);
    void makeRightMouseMenu();
    void showRefusedFiles(const QStringList &refused);
    TitleStateView::State titleState(const DVDTitleDataRef &title) const;
    void showSelection();
    void openImportWindow(int total);
    void showImportRate(int done, int total);

    EditingProject &m_project;
    SourceBgView *m_background = nullptr;
    QScrollArea *m_scroll = nullptr;
    SourceTableView *m_table = nullptr;
    QPointer<QWidget> m_menuTarget;
    ImportHandler m_imported;
    std::function<bool()> m_isBusy;
    bool m_importToMenu = false;
    QMenu *m_rightMouseMenu = nullptr;
    QAction *m_showInFinderItem = nullptr;
    QAction *m_showInMenuItem = nullptr;
    QAction *m_editMenuItem = nullptr;
    QAction *m_deleteMenuItem = nullptr;
    // The presenter's ids of the two alerts (0: none yet); an ended alert's id finds nothing.
    int m_refusedAlert = 0;
    int m_showInFileManagerAlert = 0;
    TitleImport *m_import = nullptr;
    QDialog *m_importWindow = nullptr;
    QLabel *m_importRateField = nullptr;
    QProgressBar *m_importFilesProgress = nullptr;
    int m_selectionMode = 0;
    DVDTitleDataRef m_selectedTitle;
    MediaDataRef m_selectedMedia;
    // Where the running drag of a row ended, as its drop targets saw it.
    std::optional<SourceListGeometry::DragEnd> m_dragEnd;
    bool m_reloadPending = false;
    // Titles changed this turn whose rows alone wait to be laid out again.
    QList<DVDTitleDataRef> m_changedTitles;
};
