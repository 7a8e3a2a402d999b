#pragma once

// The menu editor of the main window: the page being edited, the lists of its items that the
// canvas selects and paints, the single selected item, paging back through main menus and
// sub-menus, the aspect and no-menu flags the editor shows, and the canvas redraw. It hosts the
// main window's canvas (CanvasBgView with its ShapeView, which keeps the selection) and the
// no-menu cover; its change notices are Qt signals.
//
// One instance for the life of the main window, owned by its MainWindowController (the owner
// passed in, which must outlive it) and reached by others through ControllerFunction. Every item
// list is read afresh from the page on each call; nothing is cached. It makes the element dialogs
// (button, title and text, music, background, settings, warning video) once, when it is made, and
// keeps them for its life. Main thread only.

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Function/AlertMessage.h"
#include "app/AppExtention/Function/MenuEditControllerInterface.h"
#include "app/Controller/EditControllers/ItemDialogHost.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ButtonEditWindowController;
class DVDLibrary;
class CanvasBgView;
class ItemControlView;
class QLabel;
class TitleTextEditWindowController;
class MainWindowControllerInterface;
class NoMenuView;
class BackgroundMusicWindowController;
class BackgroundPictureWindowController;
class SettingWindowController;
class ShapeView;
class WarningViewWindowController;

class MenuEditViewController : public QObject,
                               public MenuEditControllerInterface,
                               public MenuCanvasHost,
                               public ItemDialogHost
{
    Q_OBJECT
public:
    explicit MenuEditViewController(MainWindowControllerInterface &owner);
    ~MenuEditViewController() override;

    // The canvas; null (as in tests without a window) only counts redraws. The view belongs to the
    // main window; the editor becomes its host.
    void setCanvasView(CanvasBgView *view);
    CanvasBgView *canvasView() const override { return m_canvasView; }
    ShapeView *shapeView() const;
    // The cover shown in no-menu mode; it belongs to the main window.
    void setNoMenuView(NoMenuView *view);
    NoMenuView *noMenuView() const { return m_noMenuView; }
    // How the editor reads and sets the main window's "the title list has the keyboard".
    void setSourceFocus(std::function<bool()> query, std::function<void(bool)> set)
    {
        m_sourceFocusQuery = std::move(query);
        m_sourceFocusSet = std::move(set);
    }

    // --- Page and flags ---------------------------------------------------------------------------
    // The page shown; null until the first updateMenuPage.
    std::shared_ptr<DVDMenu> menuPage() const override { return m_menuPage; }
    // menuPage while the disc holds it; otherwise the disc's current page while the disc holds
    // that, else its first page (null without pages).
    std::shared_ptr<DVDMenu> pageInDisc() const override;
    // 0 = 4:3, 1 = 16:9: the aspect chosen in the editor.
    int aspectIndex() const { return m_aspectIndex; }
    void setAspectIndex(int index) { m_aspectIndex = index; }
    // The aspect that the item positions currently follow.
    int lastTimeAspect() const { return m_lastTimeAspect; }
    // The editor's copy of the disc's no-menu flag.
    bool noMenu() const { return m_noMenu; }
    void setNoMenu(bool noMenu) { m_noMenu = noMenu; }

    // Loads the aspect and the no-menu flag from the disc, then shows or hides the no-menu cover.
    // Called when the editor is made and after a project is opened.
    void initMenuEditItems();
    // Shows page (null shows none): the previous-page state follows it and the selection is
    // emptied, which redraws the canvas.
    void updateMenuPage(const std::shared_ptr<DVDMenu> &page);
    // The no-menu cover is shown exactly in no-menu mode; it takes the keyboard from the canvas.
    void updateShowNoMenuView();
    // The cover is up (without a window: the mode it would show).
    bool isNoMenuViewShown() const;
    // The no-menu check box changed: cover, the disc's flag, paging, the list takes the keyboard
    // when switched on, the commands are checked and the document is edited.
    void noMenuChangedAction(bool noMenu);

    // --- MenuEditControllerInterface --------------------------------------------------------------
    // Repaints the canvas: the page's still, or the backdrop alone under the no-menu cover or
    // without a page. At once, except inside an editor operation, whose redraws make one repaint
    // at its end. A page that has left the disc (the pages were rebuilt) is never painted: the
    // editor shows pageInDisc instead.
    void displayCanvasView() override;
    // The same for edits of the page's items (the project's pageItemsChanged): such an edit shows
    // in what the canvas keeps its item pictures by, so the pictures of the items it left alone
    // are drawn again as they are, not made again.
    void displayCanvasItemsChanged();
    // The project's pageItemsRewired for the shown page: its next displayCanvasItemsChanged
    // repaints where these items lie, not the whole page.
    void expectItemsRewired(const DVDMenuItemList &items);
    // The sub-menu marks are not drawn yet; nothing to refresh.
    void updateHasSubMenuItemImage() override {}
    ButtonEditWindowController *buttonEditController() const override;
    TitleTextEditWindowController *titleTextEditController() const override;

    // --- Element dialogs --------------------------------------------------------------------------
    // The style record of a new item (its frame remembered, its creation proportion, a shadow)
    // joins the project, unless the item has one already.
    TempEditDataRef createTempEditDataWhenAddMenuItem(const DVDMenuItemRef &item) override;
    // A new static text on the page shown; the project is edited.
    void addTextButtonAction();
    // The edit command for the current item: the dialog of its kind runs beside it until it is
    // closed, then the pages are rebuilt. Nothing for an item without a dialog or without one.
    void editCurrentItemAction();

    // --- The page and disc dialogs ----------------------------------------------------------------
    SettingWindowController *settingController() const override;
    BackgroundMusicWindowController *musicEditController() const override;
    BackgroundPictureWindowController *pictureEditController() const override;
    WarningViewWindowController *warningVideoController() const override;
    // Each opens its sheet on the window's project, with the installed alert presenter; nothing
    // opens without a project.
    void openBackgroundPictureWindow();
    void openBackgroundMusicWindow();
    void showWarningVideoWindow();
    // Opens the settings sheet; the page's background picture becomes its preview's backdrop.
    void showSettingWindowAction();
    // Shows or hides the play button on every page (their items are disabled, not removed); a
    // hidden play button leaves the selection. Marks the project edited only when the switch or a
    // play button really changed, so the re-application after every page rebuild marks nothing.
    void b_showPlayBtnOnMenu(bool show) override;

    // --- Item lists, in page order ----------------------------------------------------------------
    QList<std::shared_ptr<DVDMenu>> dvdMenuArray() const;
    // Static texts; each one's text object is told its item first.
    DVDMenuItemList textItemArray() const override;
    // Every item that is neither a static text nor a button: title items (a text title's text
    // object is told its item) and other decorations.
    DVDMenuItemList menuItemArray() const;
    // The buttons shown: a play button only while the play button is shown on the disc, any other
    // button only while it has a jump (a previous or next button without one is neither painted
    // nor selectable).
    DVDMenuItemList menuItemButtonArray() const;
    // What the canvas hit-tests and selects: static texts, then titles, then buttons.
    DVDMenuItemList sourceArray() const override;
    // The painting order, back to front: titles, then static texts, then buttons.
    DVDMenuItemList sourceArrayForDraw() const override;

    // --- Selection --------------------------------------------------------------------------------
    // The canvas's selection (ShapeView keeps it; without a canvas the editor does).
    DVDMenuItemList selectedItemArray() const;
    // The canvas selected items (in the order given): their style records remember their frames,
    // then currentItem follows.
    void setSelectedItemArray(const DVDMenuItemList &items);
    // The one selected item; null when none or several are selected.
    DVDMenuItemRef currentItem() const override { return m_currentItem; }
    bool hasSelectedOneItem() const { return selectedItemArray().size() == 1; }
    void shapeViewSelectionUpdate() override;
    void updateCurrentItem(const DVDMenuItemRef &item);
    // Empties the selection and redraws the canvas.
    void clearShapeViewSelection();

    // --- Paging -----------------------------------------------------------------------------------
    // A main page has no parent item.
    bool isCurrentMenuPageMainMenu() const;
    // The disc's pages without a parent item, in disc order.
    QList<std::shared_ptr<DVDMenu>> mainMenusArray() const;
    // Empty on a main page; on a sub-menu page, the page that holds its parent item followed by
    // every sub-menu page of that item, in disc order.
    QList<std::shared_ptr<DVDMenu>> subMenusArray() const;
    // A page comes before menuPage in the list that applies.
    bool hasLastMenu() const;
    // "Previous" while a previous page exists and the disc has menus, else "Previous 2".
    QString previousMenuImageName() const;
    // The picture of previousMenuImageName (null while the resources hold none).
    QImage previousMenuImage() const;
    // Tells the paging state's observers (pagingStateChanged) that hasLastMenu and the previous
    // image may have changed.
    void updateLastNextPageButton();
    // Shows the page before menuPage; nothing without one.
    void previousPageAction();
    // How often the paging state was announced, for tests.
    int pagingStateChanges() const { return m_pagingStateChanges; }

    // --- MenuCanvasHost -----------------------------------------------------------------------------
    DVDMenuRef canvasPage() const override { return m_menuPage; }
    TempEditDataList canvasStyleRecords() const override;
    void setCanvasItemFrame(const DVDMenuItemRef &item, const QRectF &frame) override;
    void canvasDidEdit() override;
    bool firstResponderInSource() const override;
    void canvasPressed() override;
    QImage aNewTitleFrameImage() const override;
    void addNewTitleItemWithFrame(const DVDTitleDataRef &title, const QRectF &frame) override;
    void addFrameClosed() override;
    DVDTitleDataRef draggedTitle() const override;
    bool acceptsDrops() const override;
    bool itemHasSubMenu(const DVDMenuItemRef &item) const override;
    bool importDroppedFiles(const QStringList &paths,
                            std::function<void(const QList<DVDTitleDataRef> &)> done) override;
    void canvasDropFinished() override;
    bool fillTitleSlot(const DVDMenuItemRef &slot, const DVDTitleDataRef &title) override;

    // --- New title items, through the project (needs one) -------------------------------------------
    // The canvas takes the keyboard; then, only while the canvas's add flag is on, the title
    // fills the page's first empty slot or gets a new item at the default slot.
    void importFileCreateMenuItemWithDVDTitleData(const DVDTitleDataRef &title);
    // A new title item at frame (an empty slot for a null title) with its style record; null
    // without a page or prototype. The caller redraws.
    DVDMenuItemRef addNewTitleItemWithDVDTitleData(const DVDTitleDataRef &title,
                                                   const QRectF &frame);

    // --- Deletion and aspect (MenuPageEdits) ---------------------------------------------------------
    // Some selected item is not a button.
    bool deleteShapeSelectionEnable() const;
    // Deletes the selection (buttons stay, a title item's sub-menu pages go), then empties it.
    void deleteShapeViewSelections();
    void deleteSelectedTitles();
    // Removes item from its page with its sub-menu pages and style record (a title left the list).
    void deleteDVDMenuItem(const DVDMenuItemRef &item);
    // The disc follows aspectIndex: pages and items change when it differs from lastTimeAspect;
    // the pages are rebuilt and the document edited in any case.
    void aspectChangedAction();

    // --- Item control bar and sub-menus --------------------------------------------------------------
    ItemControlView *itemControlView() const { return m_itemControlView; }
    // A title item on a main page.
    bool controlAddSubMenuEnable() const;
    // The page shown is a sub-menu page.
    bool deleteSubMenuEnable() const { return !isCurrentMenuPageMainMenu(); }
    // The buttons' titles, looked up in the string table.
    QString controlEditTitle() const;
    QString controlAddSubMenuTitle() const;
    void flushControlViewButtonEnable();
    // The sub-menu command may run: never in no-menu mode; on a sub-menu page; else for one
    // selected title item on a main page.
    bool addRemoveMenuBtnEnable() const;
    // Places the bar beside the current item (ItemControlRules).
    void updateItemControlViewFrame() override;
    // Opens the element dialog of the current item; closing it rebuilds the pages.
    void editButtonAction();
    // dialog keeps its size and y; its x goes 50 to the right of the current item on screen,
    // never past the screen's right edge.
    void resetWndFrame(QWidget *dialog) const override;
    // Sub-menu button: on a sub-menu page deletes it (after asking); on a title item with a
    // sub-menu shows its first page; otherwise asks and makes one, then shows it.
    void addSubmenuAction();
    void deleteCurrentMenuAction();

    // --- Add-frame mode ---------------------------------------------------------------------------------
    enum class MonitorEvent { MouseMoved, LeftMouseDown, Other };
    // Starts the mode: the follower shows the frame picture under the pointer; every pointer
    // move and left press of the application goes to doMonitorInCreartFrameTitle.
    void addFrameMenuAction();
    // One pointer event of the mode at screenPoint: over the page the canvas shows the place
    // rectangle (the follower hides), a press there makes an empty slot; leaving the page after
    // having been over it, leaving the window or pressing off the page ends the mode.
    void doMonitorInCreartFrameTitle(MonitorEvent kind, QPoint screenPoint);
    // screenPoint lies on the page (not on the grey margin).
    bool isScreenPointInCanvas(QPoint screenPoint) const;
    bool isAddFrameModeOn() const { return m_globalMonitor || m_localMonitor; }
    QWidget *addFrameMenuWnd() const { return m_addFrameMenuWnd.get(); }
    // Ends the mouse grab and the application filter of the mode.
    void deleteGMonitor();
    void deleteLMonitor();
    void showFrameTitleRectWithScreenPoint(QPoint screenPoint);
    void hiddenFrameTitleRect();

signals:
    // hasSelectedOneItem may have changed (after every change of the current item).
    void hasSelectedItemChanged(bool hasSelectedOneItem);
    // hasLastMenu and previousMenuImage may have changed.
    void pagingStateChanged();
    // The canvas selection or a selected frame changed: the main window checks its commands.
    void selectionUpdated();

protected:
    // The add-frame mode's pointer events and its Escape, while it runs.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows page after the pages were rebuilt.
    void showPage(const std::shared_ptr<DVDMenu> &page);
    // A yes/no question, window-modal over the main window; answer hears a yes.
    void ask(const QString &text,
             const QString &yes,
             const QString &no,
             std::function<void(bool)> answer);
    // The alert as a question in the same box (no is empty for a lone button); answer, when
    // given, hears whether yes was pressed.
    void askAlert(const AlertMessage &alert,
                  const QString &yes,
                  const QString &no,
                  std::function<void(bool)> answer);
    void endAddFrameMode();
    // A press of Escape, or the shortcut check that comes before it.
    static bool isEscapeKey(const QEvent *event);
    void moveFollower(QPoint screenPoint);
    // Collects the redraws of one editor operation into one repaint at its end.
    class RedrawBatch;

    std::shared_ptr<DVDLibrary> dvd() const;
    bool showPlayBtn() const;
    void paintCanvas();
    void requestCanvasPaint(bool allPictures);

    MainWindowControllerInterface &m_owner;
    CanvasBgView *m_canvasView = nullptr;
    NoMenuView *m_noMenuView = nullptr;
    std::function<bool()> m_sourceFocusQuery;
    std::function<void(bool)> m_sourceFocusSet;

    std::shared_ptr<DVDMenu> m_menuPage;
    DVDMenuItemRef m_currentItem;
    // The selection while no canvas keeps it.
    DVDMenuItemList m_selectedItems;
    int m_aspectIndex = 0;
    int m_lastTimeAspect = 0;
    bool m_noMenu = false;
    // The mode the cover shows (the cover's visibility follows it).
    bool m_noMenuViewShown = false;
    int m_redrawBatchDepth = 0;
    bool m_redrawWanted = false;
    // A redraw in the batch may change any item picture.
    bool m_redrawAllWanted = false;
    // Set by expectItemsRewired for the displayCanvasItemsChanged that follows it.
    std::optional<DVDMenuItemList> m_rewiredItems;
    int m_pagingStateChanges = 0;
    ItemControlView *m_itemControlView = nullptr;
    std::unique_ptr<QWidget> m_addFrameMenuWnd;
    // The layer that grabbed the mouse for the mode; it may go with the window first.
    QPointer<QWidget> m_grabbedView;
    QLabel *m_addFrameWndImage = nullptr;
    // The mode's two event sources: the mouse grab (moves outside the window) and the
    // application filter.
    bool m_globalMonitor = false;
    bool m_localMonitor = false;
    // One pointer event reaches the filter once per widget it passes; it is handled once.
    std::pair<quint64, QPoint> m_lastMonitored;
    std::unique_ptr<ButtonEditWindowController> m_buttonEditController;
    std::unique_ptr<TitleTextEditWindowController> m_titleTextEditController;
    std::unique_ptr<SettingWindowController> m_settingController;
    std::unique_ptr<BackgroundMusicWindowController> m_musicEditController;
    std::unique_ptr<BackgroundPictureWindowController> m_pictureEditController;
    std::unique_ptr<WarningViewWindowController> m_warningVideoController;
};
