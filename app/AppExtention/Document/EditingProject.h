#pragma once

// The project the main window edits: the editing disc and its titles (the disc's own title list,
// the only one), the items' style records, the disc-wide settings, the disc type the gauge
// measures against, the package path and the edited mark. Every edit of a controller goes through
// one of its methods, which changes the model and then emits the one signal of that kind of
// change; the title list, the page still, the capacity gauge and the commands follow the signals,
// so that no edit needs a refresh of the whole window.
//
// Owned by the main window controller for the life of the window. Main thread only: every edit
// (asserted) and every read. Production and preview read a copy (ProductionInput), and a project
// being read is told its package by its reader, so no other thread looks the project up.

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/RecordContext.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/production/DiscSizeEstimate.h"

#include <QImage>
#include <QObject>
#include <QPair>
#include <QRectF>
#include <functional>

class BackgroundRenderData;
class DVDLibraryButtonResource;
class DVDLibraryFrameResource;
class DVDLibraryResource;

class EditingProject : public QObject
{
    Q_OBJECT
public:
    // Starts with a new project from NewProjectBuilder, without a file.
    explicit EditingProject(QObject *parent = nullptr);
    ~EditingProject() override;

    // --- The project's objects, main thread ------------------------------------------------------
    DVDLibraryRef dvd() const;
    TempEditDataList tempDataArray() const;
    TempDvdDataRef tempDvdData() const;
    // The open package, empty while the project has no file.
    QString packagePath() const;
    // The package path with relativePath ("/resource/...") appended; empty without a file.
    QString pathForResourcePath(const QString &relativePath) const;
    // What the project's records may ask of it: on its editing disc, and handed to each title and
    // style record that joins it, which then belongs to the main thread.
    RecordContextRef recordContext() const;

    // --- Reads, main thread ---------------------------------------------------------------------
    // The disc's titles, in list order.
    QList<DVDTitleDataRef> titles() const;
    qsizetype titleCount() const;
    qsizetype indexOfTitle(const DVDTitleDataRef &title) const;
    // Some title has a clip.
    bool hasTitleWithClips() const;
    Discwright::DiscSizeEstimate::DiscType discType() const { return m_discType; }
    // What the disc will take at its rate: the titles on pages (all of them without menus), the
    // warning clip and the pages' own time.
    qint64 estimatedBytes() const;
    // The template library the new pages and title items are copied from.
    DVDLibraryResource &templateLibrary() const;
    // An untitled project without titles never counts as edited.
    bool isEdited() const { return m_changeCount > 0; }
    // Grows with every change of the project's objects that anyone is told of: each edit, each
    // change signal (production's page updates included), each record's redraw request (a record
    // that pushed a new look onto its element), a new project. A reader that walks the project
    // over several turns of the event loop compares it to know that what it read still holds.
    quint64 changeGeneration() const;
    // True while the titleChanged of noteTitleChanged is told: an editor changed the title's
    // clips in place (trims, volume, picture), which shows on the elements leading to the title
    // alone. A rename or a clip added or taken may show elsewhere too.
    bool isTitleChangeInPlace() const { return m_titleChangeInPlace; }

    // --- Edits, main thread -----------------------------------------------------------------------
    // A project opened or made new replaces everything; projectReplaced. The edited mark is the
    // caller's (an opened project is clean, a reverted one too).
    void setContents(const ProjectContents &contents);
    void setPackagePath(const QString &path);
    // A new project from the one builder at bitrateKbps, without a file; projectReplaced, then the
    // mark is cleared.
    void newProject(qint64 bitrateKbps);

    // titles enter the list at row (clamped to the list); when placeOn is given and the disc has
    // menus, each gets an item on that page (an empty slot first, else a new one at the default
    // place) with its style record. One titlesInserted(row, count).
    void insertTitles(qsizetype row,
                      const QList<DVDTitleDataRef> &titles,
                      const DVDMenuRef &placeOn = nullptr);
    // count titles from row leave the list (and the pages' jumps to them); one titlesRemoved.
    void removeTitles(qsizetype row, qsizetype count = 1);
    // The title at from moves to index to of the list; one titleMoved. Nothing for a no-op.
    void moveTitle(qsizetype from, qsizetype to);
    void renameTitle(qsizetype row, const QString &name);
    // An editor changed a title or one of its clips in place (a trim, a chapter, a clip's
    // settings); titleChanged of its row.
    void noteTitleChanged(const DVDTitleDataRef &title);
    // Every clip of titles (the project's) whose file was removed, is no regular file any more or
    // is another file than the one it read goes offline (OfflineClips::clipsWhoseFilesWentOffline,
    // MediaData::setFileLost): titleChanged of each title where a clip went offline now, so that
    // the title list and the pages show the clip's stand-in still. No edit: the edited mark stays
    // as it was. Answers those titles; none, and no signal, when every file is as it was read.
    QList<DVDTitleDataRef> takeClipsWhoseFilesWentOffline(const QList<DVDTitleDataRef> &titles);

    // The item moves to frame (menu space, y up); its style record remembers the frame.
    // pageItemsChanged of its page.
    void setItemFrame(const DVDMenuRef &page, const DVDMenuItemRef &item, const QRectF &frame);
    // The page's items are these now; pageItemsChanged.
    void setPageItems(const DVDMenuRef &page, const DVDMenuItemList &items);
    // An editor changed the items of page in place; pageItemsChanged.
    void notePageItemsChanged(const DVDMenuRef &page);
    // A new style record joins the project; styleRecordChanged naming its item.
    void appendStyleRecord(const TempEditDataRef &record);
    // The first style record of item; without one a new record made for the item's frame joins
    // the project (styleRecordChanged naming item).
    TempEditDataRef styleRecordFor(const DVDMenuItemRef &item);
    // An editor changed the style record of item in place; styleRecordChanged.
    void noteStyleRecordChanged(const DVDMenuItemRef &item);
    // title gets an item on page: the first empty slot, else a new one at the default slot, with
    // its style record; one pageItemsChanged. Null (and no signal) without a prototype.
    DVDMenuItemRef importTitleOnPage(const DVDMenuRef &page, const DVDTitleDataRef &title);
    // A new title item at frame leading to title (an empty slot for null), with its style record;
    // one pageItemsChanged. Null (and no signal) without a prototype.
    DVDMenuItemRef
    addTitleItemOnPage(const DVDMenuRef &page, const DVDTitleDataRef &title, const QRectF &frame);
    // One new title per clip of clips, named like title and placed after it in the list, each on
    // the page of title's element when it has one, with its style record (the title's own clips
    // split into titles). titlesInserted, then styleRecordChanged for each new record, then
    // pageItemsChanged of that page. The number of titles made; 0 (and no signal) for none.
    qsizetype addTitlesForClips(const MediaDataList &clips, const DVDTitleDataRef &title);
    // The style records of items remember the items' frames, where a move or a zoom of the
    // selection starts from. Nothing that shows changes: no signal, and no edit is marked.
    void rememberItemFrames(const DVDMenuItemList &items);
    // The first style record of item leaves the project; styleRecordChanged. Nothing without one.
    void removeStyleRecord(const DVDMenuItemRef &item);
    // The style records of the title items leading to clip's title, clip being its first, take
    // their still's time inside the clip's kept pieces (TitlePageEdits::
    // updateMenuItemTitleImageWithMedia), as after an editor's trim. Each record shows its new
    // time on its element itself: no signal, and no edit is marked.
    void fitTitleStillTimes(const MediaData &clip);
    // A still made behind the window for record, a style record of the project (a title element's
    // frame of its clip, TitleStillRefresh): the record takes it and shows it on its element,
    // which it asks to redraw (recordItemsRedrawRequested). No edit of the person's: no signal of
    // its own, and the edited mark stays. False, and nothing is written, for a record that is not
    // the project's.
    bool takeTitleStill(const TempEditDataRef &record, const QImage &still);
    // A blank page from the template library of the disc's aspect, prepared as a new project's
    // page is, joins the pages; pageAdded. Null (and no signal) without a blank template page.
    DVDMenuRef addBlankPage();
    // page (and every jump into it) leaves the disc; pageRemoved.
    void removePage(const DVDMenuRef &page);
    // The canvas's Delete (MenuPageEdits::deleteShapeViewSelections): the selected items but the
    // buttons leave page, the static texts with their style records (styleRecordChanged), the
    // title items with their sub-menu pages (pageRemoved each) and their jumps; pageItemsChanged.
    // False, and nothing changes, for a page not on the disc or a selection of buttons alone.
    bool requestDeleteItems(const DVDMenuRef &page, const DVDMenuItemList &selection);
    // As requestDeleteItems, the static texts keeping their style records
    // (MenuPageEdits::deleteSelectedTitles). False for a page not on the disc.
    bool requestDeleteTitleItems(const DVDMenuRef &page, const DVDMenuItemList &selection);
    // item leaves its page with its sub-menu pages (pageRemoved each), its jump and its style
    // record (styleRecordChanged); pageItemsChanged (MenuPageEdits::deleteDVDMenuItem). False,
    // and nothing changes, for an item on no page.
    bool requestDeleteItem(const DVDMenuItemRef &item);
    // The sub-menu page (with the pages below it) leaves the disc, and its parent item plays the
    // page's first title again (MenuPageEdits::deleteCurrentSubMenu): pageRemoved. Answers the
    // page that holds the parent item; null, and nothing changes, for a page not on the disc or
    // one that hangs on no item.
    DVDMenuRef requestDeleteSubMenuPage(const DVDMenuRef &page);
    // A sub-menu page for item from the blank template page of the disc's aspect, holding one
    // frame title leading to title (none without one), joins the pages; pageAdded. Null (and no
    // signal) without a blank template page, and null before anything changes (no aboutToChange)
    // when the page would lie deeper than SubMenuDepth::kMaxPageDepth.
    DVDMenuRef addSubMenuPage(const DVDMenuItemRef &item, const DVDTitleDataRef &title);
    // The disc changes from aspect from to aspect to (0 4:3, 1 16:9): every page takes the page
    // size of the new aspect and every item keeps its distance from the page centre, held inside
    // the page; the slideshows renew for the new size. Also for equal aspects: the disc takes to,
    // the pages are rebuilt and the project counts as edited. settingsChanged.
    void changeAspect(qint64 from, qint64 to);
    // Readies the pages' slideshows: every page without a drawer gets one from makeDrawer, not in
    // use (a page read from an older package, a page just added); with renew, the drawers in use
    // renew for their page's name and size as well. No edit of the person's: no signal, and the
    // edited mark stays. Nothing when no page is to be readied.
    void
    preparePageDrawers(const std::function<std::shared_ptr<BackgroundRenderData>()> &makeDrawer,
                       bool renew);

    // Disc-wide settings; each is one settingsChanged, none for the value already set.
    void setDvdBitrate(qint64 bitrateKbps);
    void setDiscType(Discwright::DiscSizeEstimate::DiscType type);
    void setNoMenu(bool noMenu);
    // An editor changed the disc-wide settings in place; settingsChanged.
    void noteSettingsChanged();

    // The whole disc's pages and jumps again (pagination, title sizes, jumps): the one rebuild the
    // old global refresh stands for, kept for the closings and actions that ask for it by name.
    // pagesRebuilt, then one pageItemsChanged per page.
    void updateDvdMenu();

    // The edited mark: true counts one more change (none while the project is untitled and has
    // no titles), false clears it. editedChanged when the mark turns.
    void setEdited(bool edited);
    // For a quit that cannot ask: the project kept in a package of its document alone
    // (UnsavedEditsPackage::write, named as name), its clips whose own files are gone naming the
    // copies of the package it was read from for as long as the snapshot takes. Nothing that
    // shows or is kept changes: no signal, and the edited mark stays. The package's path; empty
    // with *error set.
    QString keepUnsavedEdits(const QString &name, QString *error = nullptr);

    // --- One edit of a dialog or an editor, main thread ---------------------------------------------
    // A dialog or an editor opens an edit when it opens and ends it when it closes. Inside it every
    // change still goes through the project (a request, or one of the writes below) and emits its
    // signal at once, so that the canvas, the title list and the gauge follow live; the edited
    // mark and the closing rebuild wait for the end. Edits do not nest: a dialog opened from
    // another one's edit writes into it.

    // What ending the edit rebuilds: nothing, or the whole disc's pages and jumps once
    // (updateDvdMenu), for the dialogs whose closing asks for it.
    enum class EditClose { Nothing, RebuildPages };
    // Opens an edit named label. touched are the records the edit will write: each is remembered
    // as archived now, so that the end can tell a real change from a write of the same value. A
    // record written through the project that the list left out is remembered before its first
    // write. An edit already open takes the records and keeps its own label and close.
    void startEdit(const QString &label,
                   const ObjectList &touched = {},
                   EditClose close = EditClose::Nothing);
    bool isEditOpen() const { return m_editDepth > 0; }
    // The open edit's label; empty without one.
    QString editLabel() const { return m_editLabel; }
    // Inside an edit the project is marked edited once: live at its first change through the
    // project (a request or a write below), so that the window's mark follows as the views do,
    // or at its end when a touched record's archive differs from the one taken when it was first
    // remembered (a write the project was not told of). A mark cleared meanwhile (a save) makes
    // the project as it is then the one the edit compares with, and lets the next change mark
    // again.
    // Ends the edit: the mark as above, then the close's rebuild runs (pagesRebuilt and the
    // pageItemsChanged that follow). The notices that wait for the next turn are sent first.
    // Nothing without an open edit.
    void apply();
    // Ends the edit the way a Cancel that writes nothing does: no rebuild. A write the dialog made
    // live inside it (a trim the Cancel keeps) still marks the project as apply would.
    void rollback();

    // The writes of an open edit: write runs on the live record, then the one signal that names
    // it. Without an open edit each is an edit of its own (marked at once when it changed the
    // archive). A write that names no record of the project (an item on no page, a title out of
    // the list) is refused: write does not run and nothing is emitted.
    // The item on its page (its look, its text face, its pictures): pageItemsChanged of its page.
    // A null write announces a write the dialog made on a record the edit remembered.
    bool editItem(const DVDMenuItemRef &item, const std::function<void()> &write);
    // A write that readies the item for a dialog (a button's default text face): pageItemsChanged,
    // but no edit of the person's, so it never marks the project; the open edit compares the item
    // with what it is after it.
    bool prepareItem(const DVDMenuItemRef &item, const std::function<void()> &write);
    // A write that readies the style records of item for a dialog as it loads (a title's still
    // re-made at its time): never a mark, and no change signal, as loading shows nothing new of
    // its own; the records push their look onto the item and ask for its redraw themselves
    // (recordItemsRedrawRequested). The open edit compares the records and the item with what
    // they are after it.
    bool prepareStyleRecord(const DVDMenuItemRef &item, const std::function<void()> &write);
    // The page itself (its background, its drawer, its music, its duration): pageItemsChanged.
    // With countsAtClose the write marks nothing by itself: the close marks the project when the
    // page's archive differs (a sheet that writes its whole working copy, changed or not).
    bool editPage(const DVDMenuRef &page,
                  const std::function<void()> &write,
                  bool countsAtClose = false);
    // The style record of item (record may be null: the first record of item):
    // styleRecordChanged naming item.
    bool editStyleRecord(const DVDMenuItemRef &item, const std::function<void()> &write);
    // The disc-wide settings (the disc, the project's settings record, the warning clip, the
    // pages' shared length): write answers whether it changed a value; settingsChanged then, and
    // only then. alsoTouched are further records write may change (the pages).
    bool editSettings(const std::function<bool()> &write, const ObjectList &alsoTouched = {});
    // A title or its clips in place (a trim, a chapter, a clip's settings): titleChanged, which
    // isTitleChangeInPlace says. With nextTurn the signal waits for the next turn of the event
    // loop, one per title however many writes came (an editor's handle drag writes at every
    // mouse move); apply sends the waiting ones first.
    bool editTitle(const DVDTitleDataRef &title,
                   const std::function<void()> &write,
                   bool nextTurn = false);
    // A write that readies a title's clips for an editor (its chapters' places on a clip's trimmed
    // timeline, which follow the clip's trims): nothing a view shows of the title changes, so no
    // signal but aboutToChange, and no edit of the person's, so it never marks the project; the
    // open edit compares the title with what it is after it.
    bool prepareTitle(const DVDTitleDataRef &title, const std::function<void()> &write);

signals:
    // An edit of the project's own or a write of an open edit (not a note of an editor's change)
    // is about to be made, its checks passed: a reader that walks the project over several turns
    // ends its walk now, with the project as it was. A refused request emits nothing.
    void aboutToChange();
    void titlesInserted(qsizetype row, qsizetype count);
    void titlesRemoved(qsizetype row, qsizetype count);
    void titleMoved(qsizetype from, qsizetype to);
    void titleChanged(qsizetype row);
    void pageItemsChanged(const DVDMenuRef &page);
    void styleRecordChanged(const DVDMenuItemRef &item);
    void pageAdded(const DVDMenuRef &page);
    void pageRemoved(const DVDMenuRef &page);
    void settingsChanged();
    void projectReplaced();
    void packagePathChanged(const QString &path);
    void editedChanged(bool edited);
    // The whole rebuild (updateDvdMenu) ran; its pageItemsChanged follow.
    void pagesRebuilt();
    // Comes just before a pageItemsChanged of page whose only change to its elements is that
    // these lead elsewhere (production's play-button jumps): a view that shows the elements may
    // redraw these alone.
    void pageItemsRewired(const DVDMenuRef &page, const DVDMenuItemList &items);

    // A record pushed a new look onto its element (RecordContext::redrawLater): what shows the
    // elements redraws. Not an edit; one per event-loop turn however many records asked.
    void recordsRedrawRequested();
    // The same when each record that asked named its element (RecordContext::redrawItemLater):
    // these alone show the new looks.
    void recordItemsRedrawRequested(const DVDMenuItemList &items);

public:
    // --- Requests of the title list and the canvas, main thread -----------------------------------
    // Each checks first and answers false, leaving everything as it was, for a request that does
    // not fit the project (a row or clip out of range, an item on no page); otherwise it applies
    // the change whole, emits the signal that names it and marks the project edited.

    // The clip at clip of the title at row leaves it; the title stays, even empty. titleChanged.
    bool requestRemoveClip(qsizetype row, qsizetype clip);
    // clips join the title at row before position at (clamped; the end for -1) and become its
    // clips; unfold shows the title's clips. titleChanged.
    bool requestInsertClips(qsizetype row,
                            qsizetype at,
                            const MediaDataList &clips,
                            bool unfold = false);
    // The clip at clip of the title at row moves before position toClip (clamped; the end for -1)
    // of the title at toRow, keeping its trims and markers. titleChanged of the title it left,
    // then of the title it joined when that is another.
    bool requestMoveClip(qsizetype row, qsizetype clip, qsizetype toRow, qsizetype toClip);
    // Every clip of the title at row joins the title at intoRow before toClip (the end for -1),
    // which shows its clips; the emptied title stays in the list for its caller to remove with
    // its items. titleChanged of intoRow.
    bool requestMoveClipsIntoTitle(qsizetype row, qsizetype intoRow, qsizetype toClip);
    // The clip at clip of the title at row becomes a title of its own, named as the clip and on
    // no page, at list row toRow (clamped). titleChanged of row, then titlesInserted.
    bool requestClipToNewTitle(qsizetype row, qsizetype clip, qsizetype toRow);
    // The empty title slot item of page leads to title from now on and shows the title's still
    // instead of its own picture. pageItemsChanged.
    bool requestFillTitleSlot(const DVDMenuRef &page,
                              const DVDMenuItemRef &slot,
                              const DVDTitleDataRef &title);
    // The button item shows source and its frame takes the picture's proportion; false when it
    // shows it already. pageItemsChanged of its page.
    bool requestItemButtonResource(const DVDMenuItemRef &item,
                                   const std::shared_ptr<DVDLibraryButtonResource> &source);
    // The title item takes the frame picture source; false when it has it already.
    // pageItemsChanged of its page.
    bool requestItemFrameResource(const DVDMenuItemRef &item,
                                  const std::shared_ptr<DVDLibraryFrameResource> &source);
    // The pages show their play buttons, or hide them (the buttons are disabled, not removed);
    // false when every page and the setting are so already. settingsChanged.
    bool requestShowPlayButtons(bool show);

    // --- Derived state, main thread ----------------------------------------------------------------
    // Production's own updates of the editing pages before it copies them: with playJumps, every
    // page's play button leads to the first title the page plays and the last main page's to the
    // first title placed on a page; then every page's duration from its slideshow, its music or
    // the 15 s default. Nothing the person made changes, so the project is not marked edited;
    // pageItemsChanged for each page that changed, after pageItemsRewired of its play buttons.
    // The page sheets ask for the durations alone after a change that a page's length follows;
    // inside their edit, its end marks the project when a length really changed.
    void updateProductionPages(bool playJumps);

private:
    // The one bracket of every change the project makes, after the change's checks passed: the
    // readers that walk the project end their walks, change runs whole, the project counts it
    // (at the end of an open edit, or at once) unless counts is false, then announce emits the
    // signal that names it. A refused request never gets here, so it emits nothing.
    void commit(const std::function<void()> &change,
                const std::function<void()> &announce,
                bool counts = true);
    // The archive of object now, to compare with at the end of the edit.
    void rememberForEdit(const ObjectRef &object);
    // The open edit compares those of records it holds with what they are now: a write that
    // readies a record for a dialog is not the dialog's change.
    void rebaseEdit(const ObjectList &records);
    // Runs one write of an edit: opens an edit of its own when none is open.
    bool editWrite(const ObjectList &records,
                   const std::function<void()> &write,
                   const std::function<void()> &announce,
                   bool counts = true);
    void endEdit(bool rebuild);
    // The style records that style item (empty for none).
    ObjectList recordsStyling(const DVDMenuItemRef &item) const;
    void sendWaitingTitleNotices();
    void setDiscTitles(const QList<DVDTitleDataRef> &titles);
    void setStyleRecords(const TempEditDataList &records);
    // Every edit that the package keeps counts as a change: at once, or at the end of the open
    // edit.
    void changed();
    // The disc carries the project's context and every title and style record has it.
    void adoptRecords();

    DVDLibraryRef m_dvd;
    TempEditDataList m_tempDataArray;
    TempDvdDataRef m_tempDvdData;
    QString m_packagePath;
    std::shared_ptr<RecordContext> m_recordContext;

    Discwright::DiscSizeEstimate::DiscType m_discType
        = Discwright::DiscSizeEstimate::DiscType::SingleLayer;
    int m_changeCount = 0;
    quint64 m_changeGeneration = 0;
    bool m_titleChangeInPlace = false;

    // The open edit.
    int m_editDepth = 0;
    QString m_editLabel;
    EditClose m_editClose = EditClose::Nothing;
    // Each touched record, with its archive when it was first remembered.
    QList<QPair<ObjectRef, QByteArray>> m_editBefore;
    // A change inside the edit has marked the project already.
    bool m_editChanged = false;
    // The titles whose titleChanged waits for the next turn.
    QList<std::weak_ptr<DVDTitleData>> m_waitingTitles;
    bool m_titleNoticeQueued = false;
};
