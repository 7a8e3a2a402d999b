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

#include <QObject>
#include <QRectF>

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
    // A clip of title went offline because its file went (MediaData::setFileLost): titleChanged
    // of its row, so that the title list and the pages show the clip's stand-in still. No edit:
    // the edited mark stays as it was.
    void noteClipsWentOffline(const DVDTitleDataRef &title);

    // The item moves to frame (menu space, y up); its style record remembers the frame.
    // pageItemsChanged of its page.
    void setItemFrame(const DVDMenuRef &page, const DVDMenuItemRef &item, const QRectF &frame);
    // The page's items are these now; pageItemsChanged.
    void setPageItems(const DVDMenuRef &page, const DVDMenuItemList &items);
    // An editor changed the items of page in place; pageItemsChanged.
    void notePageItemsChanged(const DVDMenuRef &page);
    // A new style record joins the project; styleRecordChanged naming its item.
    void appendStyleRecord(const TempEditDataRef &record);
    // An editor changed the style record of item in place; styleRecordChanged.
    void noteStyleRecordChanged(const DVDMenuItemRef &item);
    // title gets an item on page: the first empty slot, else a new one at the default slot, with
    // its style record; one pageItemsChanged. Null (and no signal) without a prototype.
    DVDMenuItemRef importTitleOnPage(const DVDMenuRef &page, const DVDTitleDataRef &title);
    // A new title item at frame leading to title (an empty slot for null), with its style record;
    // one pageItemsChanged. Null (and no signal) without a prototype.
    DVDMenuItemRef
    addTitleItemOnPage(const DVDMenuRef &page, const DVDTitleDataRef &title, const QRectF &frame);
    // The first style record of item leaves the project; styleRecordChanged. Nothing without one.
    void removeStyleRecord(const DVDMenuItemRef &item);
    // A blank page from the template library of the disc's aspect, prepared as a new project's
    // page is, joins the pages; pageAdded. Null (and no signal) without a blank template page.
    DVDMenuRef addBlankPage();
    // page (and every jump into it) leaves the disc; pageRemoved.
    void removePage(const DVDMenuRef &page);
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

signals:
    // An edit of the project's own (not a note of an editor's change) is about to be made: a reader
    // that walks the project over several turns ends its walk now, with the project as it was.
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
    void updateProductionPages(bool playJumps);

private:
    void setDiscTitles(const QList<DVDTitleDataRef> &titles);
    void setStyleRecords(const TempEditDataList &records);
    // Every edit that the package keeps counts as a change.
    void changed() { setEdited(true); }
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
};
