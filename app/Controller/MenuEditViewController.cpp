/*
 * Backs the menu page editor. It holds the page shown on the canvas, the selection and the single
 * current item, and it owns the dialogs that edit items, background, music, warning video and disc
 * settings. Every edit goes through the owner's EditingProject, and this controller then asks the
 * canvas to repaint through requestCanvasPaint. RedrawBatch holds those requests back so that
 * nested calls paint once at the end. Add-frame mode grabs the mouse on the shape view and filters
 * application events, so that a floating preview follows the pointer until a press places a frame
 * or leaves the page. Questions are asynchronous sheets, and their callbacks check the project
 * again before they edit anything.
 */
#include "app/Controller/MenuEditViewController.h"

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenuTextResource.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/MenuPageEdits.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ArrayExtention.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/ItemControlRules.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/SubMenuDepth.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/Controller/EditControllers/BackgroundMusicWindowController.h"
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/Controller/EditControllers/ButtonEditWindowController.h"
#include "app/Controller/EditControllers/SettingWindowController.h"
#include "app/Controller/EditControllers/TitleTextEditWindowController.h"
#include "app/Controller/EditControllers/WarningViewWindowController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/ItemControlView.h"
#include "app/View/MenuEditView/NoMenuView.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// Scope guard for nested repaint requests. While any batch is open, requestCanvasPaint only sets
// m_redrawWanted, and the outermost destructor paints once. For example, setSelectedItemArray
// opens a batch and calls displayCanvasView, then shapeViewSelectionUpdate opens a second batch
// whose updateCurrentItem calls displayCanvasView again. The canvas is painted once, when the
// first batch closes.
class MenuEditViewController::RedrawBatch
{
public:
    explicit RedrawBatch(MenuEditViewController &editor)
        : m_editor(editor)
    {
        ++m_editor.m_redrawBatchDepth;
    }
    ~RedrawBatch()
    {
        // Only the outermost batch paints, and only if a request arrived. paintCanvas reads
        // m_redrawAllWanted, so a full-redraw request from any nested call still wins over a later
        // changed-items request.
        if (--m_editor.m_redrawBatchDepth == 0 && m_editor.m_redrawWanted)
            m_editor.paintCanvas();
    }
    // A copy would decrement the depth twice and could paint while the original batch is still
    // open.
    RedrawBatch(const RedrawBatch &) = delete;
    RedrawBatch &operator=(const RedrawBatch &) = delete;

private:
    MenuEditViewController &m_editor;
};

namespace {

// The text object learns which item it styles before the canvas draws or edits it.
void linkTextToItem(const DVDMenuItemRef &item)
{
    // Items with no text resource are passed over.
    if (DVDMenuTextResource *text = item->textResource())
        text->setMenuItem(item);
}

} // namespace

// Must run on the main thread. The six dialog controllers are made once here and live exactly as
// long as this controller. The button and title-text controllers are handed the project the owner
// has at construction.
MenuEditViewController::MenuEditViewController(MainWindowControllerInterface &owner)
    : m_owner(owner)
{
    DW_ASSERT_MAIN_THREAD();
    // Before the canvas sets up its items, button dialog first.
    m_buttonEditController
        = std::make_unique<ButtonEditWindowController>(*this, owner, owner.project());
    m_titleTextEditController
        = std::make_unique<TitleTextEditWindowController>(*this, owner, owner.project());
    m_musicEditController = std::make_unique<BackgroundMusicWindowController>(m_owner, *this);
    m_pictureEditController = std::make_unique<BackgroundPictureWindowController>(m_owner, *this);
    m_settingController = std::make_unique<SettingWindowController>(m_owner, *this);
    m_warningVideoController = std::make_unique<WarningViewWindowController>(m_owner, *this);
}

// Releases the mouse grab and removes the application event filter if add-frame mode is still on.
// Both calls return at once when their monitor is already off.
MenuEditViewController::~MenuEditViewController()
{
    deleteGMonitor();
    deleteLMonitor();
}

// A null view is stored and nothing else happens. Otherwise the canvas gets this controller as its
// host and the current selection, and the item control bar is created as the canvas's child, so Qt
// deletes the bar with the canvas. The bar's two buttons lead to editButtonAction and
// addSubmenuAction.
void MenuEditViewController::setCanvasView(CanvasBgView *view)
{
    m_canvasView = view;
    if (!m_canvasView)
        return;
    m_canvasView->setHost(this);
    m_canvasView->shapeView()->setSelectedItemArray(m_selectedItems);
    m_itemControlView = new ItemControlView(m_canvasView);
    connect(m_itemControlView, &ItemControlView::editClicked, this, [this] { editButtonAction(); });
    connect(
        m_itemControlView, &ItemControlView::subMenuClicked, this, [this] { addSubmenuAction(); });
}

ShapeView *MenuEditViewController::shapeView() const
{
    // Null whenever no canvas is set, and every caller here checks for that.
    return m_canvasView ? m_canvasView->shapeView() : nullptr;
}

void MenuEditViewController::setNoMenuView(NoMenuView *view)
{
    // The view takes the remembered flag, so a view set after updateShowNoMenuView has run still
    // starts in the right state.
    m_noMenuView = view;
    if (m_noMenuView)
        m_noMenuView->setVisible(m_noMenuViewShown);
}

bool MenuEditViewController::isNoMenuViewShown() const
{
    // Before a view exists, this answers from the flag that updateShowNoMenuView keeps.
    return m_noMenuView ? !m_noMenuView->isHidden() : m_noMenuViewShown;
}

std::shared_ptr<DVDLibrary> MenuEditViewController::dvd() const
{
    return m_owner.dvd();
}

bool MenuEditViewController::showPlayBtn() const
{
    const auto settings = m_owner.tempDvdData();
    // With no temporary disc settings, the play button counts as shown.
    return settings ? settings->dvdShowPlayButton() : true;
}

// --- Page and flags -------------------------------------------------------------------------------

std::shared_ptr<DVDMenu> MenuEditViewController::pageInDisc() const
{
    const auto disc = dvd();
    if (!disc)
        return nullptr;
    const auto menus = disc->menus();
    if (m_menuPage && menus.contains(m_menuPage))
        return m_menuPage;
    const auto current = disc->currentMenu();
    if (current && menus.contains(current))
        return current;
    return ArrayExtention::firstObject(menus);
}

// Reads the aspect and the no-menu flag from the disc. m_lastTimeAspect starts equal to
// m_aspectIndex, so the next aspectChangedAction converts from the disc's stored aspect.
void MenuEditViewController::initMenuEditItems()
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto disc = dvd();
    DW_ASSERT(disc, return );
    m_aspectIndex = int(disc->aspectType());
    m_lastTimeAspect = m_aspectIndex;
    m_noMenu = disc->noMenu();
    updateShowNoMenuView();
}

// Selection is cleared because the selected items belong to the old page. The batch makes the
// bounds update, the paging signal and the selection clear end in a single paint.
void MenuEditViewController::updateMenuPage(const std::shared_ptr<DVDMenu> &page)
{
    DW_ASSERT_MAIN_THREAD(return );
    RedrawBatch batch(*this);
    m_menuPage = page;
    if (m_canvasView)
        m_canvasView->updateViewBoundsWhenMenuChange();
    updateLastNextPageButton();
    clearShapeViewSelection();
}

void MenuEditViewController::updateShowNoMenuView()
{
    DW_ASSERT_MAIN_THREAD(return );
    // An unchanged flag returns before any focus change or repaint.
    if (m_noMenuViewShown == m_noMenu)
        return;
    m_noMenuViewShown = m_noMenu;
    if (m_noMenuView) {
        m_noMenuView->setVisible(m_noMenuViewShown);
        if (m_noMenuViewShown)
            m_noMenuView->raise();
    }
    // The cover takes the keyboard from the canvas, and gives it back when it goes.
    if (ShapeView *shape = shapeView()) {
        if (m_noMenuViewShown)
            shape->clearFocus();
        else if (shape->window()->isActiveWindow())
            shape->setFocus(Qt::OtherFocusReason);
    }
    displayCanvasView();
}

// The order of steps matters. The cover is shown or hidden first, then the project is told, then
// paging, focus and selection listeners are updated, and only then is the project marked edited.
void MenuEditViewController::noMenuChangedAction(bool noMenu)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_noMenu = noMenu;
    updateShowNoMenuView();
    // The gauge and the list's state dots follow the project's settingsChanged.
    if (EditingProject *project = m_owner.project())
        project->setNoMenu(noMenu);
    updateLastNextPageButton();
    // Commands such as Delete then act on the title list.
    if (noMenu && m_sourceFocusSet)
        m_sourceFocusSet(true);
    emit selectionUpdated();
    canvasDidEdit();
}

// --- Canvas -----------------------------------------------------------------------------------------

void MenuEditViewController::displayCanvasView()
{
    DW_ASSERT_MAIN_THREAD(return );
    // A full redraw that also refreshes pictures, unlike the changed-items path.
    requestCanvasPaint(true);
}

// The expected list is taken and cleared in one step, so an expectation applies to one call only.
// The quick redraw of just those items runs only with no batch open and the held page still the
// one pageInDisc gives. Any other case falls back to a changed-items paint.
void MenuEditViewController::displayCanvasItemsChanged()
{
    DW_ASSERT_MAIN_THREAD(return );
    const std::optional<DVDMenuItemList> rewired = std::exchange(m_rewiredItems, std::nullopt);
    if (rewired && m_canvasView && m_redrawBatchDepth == 0 && m_menuPage
        && pageInDisc() == m_menuPage) {
        m_canvasView->redrawItems(*rewired);
        return;
    }
    requestCanvasPaint(false);
}

// The next displayCanvasItemsChanged redraws only these items. Any requestCanvasPaint in between
// drops the list.
void MenuEditViewController::expectItemsRewired(const DVDMenuItemList &items)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_rewiredItems = items;
}

// If the held page has left the disc, the call switches to the page pageInDisc gives and returns.
// updateMenuPage then clears the selection, and that requests a full paint inside its own batch,
// so nothing is lost. With no page held this check is skipped, which keeps a null page from
// looping. allPictures is OR-ed, so within a batch a false request after a true one still gets a
// full redraw.
void MenuEditViewController::requestCanvasPaint(bool allPictures)
{
    m_rewiredItems.reset();
    if (m_menuPage) {
        const auto shown = pageInDisc();
        if (shown != m_menuPage) {
            updateMenuPage(shown);
            return;
        }
    }
    m_redrawAllWanted = m_redrawAllWanted || allPictures;
    if (m_redrawBatchDepth > 0) {
        m_redrawWanted = true;
        return;
    }
    paintCanvas();
}

void MenuEditViewController::paintCanvas()
{
    // The flags are cleared before the canvas check, so a request made while no canvas is set is
    // dropped, not kept for later.
    const bool all = m_redrawAllWanted;
    m_redrawWanted = false;
    m_redrawAllWanted = false;
    if (!m_canvasView)
        return;
    if (all)
        m_canvasView->redraw();
    else
        m_canvasView->redrawChangedItems();
}

// --- Item lists -------------------------------------------------------------------------------------

QList<std::shared_ptr<DVDMenu>> MenuEditViewController::dvdMenuArray() const
{
    const auto disc = dvd();
    return disc ? disc->menus() : QList<std::shared_ptr<DVDMenu>>();
}

// Static text items only, each linked to its text object. Empty when no page is held.
DVDMenuItemList MenuEditViewController::textItemArray() const
{
    DVDMenuItemList list;
    if (!m_menuPage)
        return list;
    for (const DVDMenuItemRef &item : m_menuPage->items()) {
        if (!item || !DVDMenuItemExtention::isStaticText(*item))
            continue;
        linkTextToItem(item);
        list << item;
    }
    return list;
}

// Every item that is neither static text nor a button. Text titles are linked to their text
// objects on the way.
DVDMenuItemList MenuEditViewController::menuItemArray() const
{
    DVDMenuItemList list;
    if (!m_menuPage)
        return list;
    for (const DVDMenuItemRef &item : m_menuPage->items()) {
        if (!item || DVDMenuItemExtention::isStaticText(*item) || item->isButtonItem())
            continue;
        if (DVDMenuItemExtention::isTextTitle(*item))
            linkTextToItem(item);
        list << item;
    }
    return list;
}

// The play button follows showPlayBtn. Any other button is listed only while it has a jump, so a
// button with no jump is left out of both the editor and drawing.
DVDMenuItemList MenuEditViewController::menuItemButtonArray() const
{
    DVDMenuItemList list;
    if (!m_menuPage)
        return list;
    const bool showPlay = showPlayBtn();
    for (const DVDMenuItemRef &item : m_menuPage->items()) {
        if (!item || !item->isButtonItem())
            continue;
        const bool shown
            = DVDMenuItemExtention::isPlayButtonItem(*item) ? showPlay : bool(item->jump());
        if (shown)
            list << item;
    }
    return list;
}

DVDMenuItemList MenuEditViewController::sourceArray() const
{
    // For editing, static texts come first, then the other items, then the shown buttons.
    return textItemArray() + menuItemArray() + menuItemButtonArray();
}

DVDMenuItemList MenuEditViewController::sourceArrayForDraw() const
{
    // The same items as sourceArray, but title and other items come before the static texts.
    return menuItemArray() + textItemArray() + menuItemButtonArray();
}

// --- Selection --------------------------------------------------------------------------------------

DVDMenuItemList MenuEditViewController::selectedItemArray() const
{
    if (const ShapeView *shape = shapeView())
        return shape->selectedItemArray();
    return m_selectedItems;
}

// A copy is kept so that a selection made before setCanvasView reaches the canvas when it is set.
void MenuEditViewController::setSelectedItemArray(const DVDMenuItemList &items)
{
    DW_ASSERT_MAIN_THREAD(return );
    RedrawBatch batch(*this);
    m_selectedItems = items;
    if (ShapeView *shape = shapeView())
        shape->setSelectedItemArray(items);
    displayCanvasView();
    shapeViewSelectionUpdate();
}

// The project records the frames of the selected items. There is a current item only when exactly
// one item is selected, so zero or several selected items hide the control bar.
void MenuEditViewController::shapeViewSelectionUpdate()
{
    DW_ASSERT_MAIN_THREAD(return );
    RedrawBatch batch(*this);
    const DVDMenuItemList selected = selectedItemArray();
    if (EditingProject *project = m_owner.project())
        project->rememberItemFrames(selected);
    updateCurrentItem(selected.size() == 1 ? selected.first() : nullptr);
    emit selectionUpdated();
}

// Button titles and enabling are refreshed before the bar is placed. The bar is raised so that it
// sits above the shape view, and the frame is set before show(), so it does not appear at its old
// place first.
void MenuEditViewController::updateCurrentItem(const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_currentItem = item;
    flushControlViewButtonEnable();
    if (m_itemControlView) {
        if (item) {
            m_itemControlView->raise();
            updateItemControlViewFrame();
            m_itemControlView->show();
        } else {
            m_itemControlView->hide();
        }
    }
    displayCanvasView();
    emit hasSelectedItemChanged(bool(item));
}

void MenuEditViewController::clearShapeViewSelection()
{
    DW_ASSERT_MAIN_THREAD(return );
    RedrawBatch batch(*this);
    m_selectedItems.clear();
    if (ShapeView *shape = shapeView())
        shape->setSelectedItemArray({});
    displayCanvasView();
    shapeViewSelectionUpdate();
}

// --- Paging -----------------------------------------------------------------------------------------

bool MenuEditViewController::isCurrentMenuPageMainMenu() const
{
    // A page with no parent item is a main page. No page at all also counts as main, which makes
    // subMenusArray empty.
    return !m_menuPage || !m_menuPage->parent();
}

QList<std::shared_ptr<DVDMenu>> MenuEditViewController::mainMenusArray() const
{
    QList<std::shared_ptr<DVDMenu>> list;
    for (const auto &page : dvdMenuArray())
        if (page && !page->parent())
            list << page;
    return list;
}

// Empty on a main page. On a sub-menu page, the list puts the page that holds the parent title
// item first, then that item's sub-menus. Going back from the first sub-menu therefore reaches the
// holding page.
QList<std::shared_ptr<DVDMenu>> MenuEditViewController::subMenusArray() const
{
    QList<std::shared_ptr<DVDMenu>> list;
    const auto disc = dvd();
    if (!disc || isCurrentMenuPageMainMenu())
        return list;
    const ObjectRef parentItem = m_menuPage->parent();
    // A title item that has left every page leaves its sub-menus without a page to go back to.
    if (const auto holder = disc->menuForItem(parentItem))
        list << holder;
    list << disc->submenusForMenuItem(parentItem);
    return list;
}

bool MenuEditViewController::hasLastMenu() const
{
    if (!m_menuPage)
        return false;
    const auto pages = isCurrentMenuPageMainMenu() ? mainMenusArray() : subMenusArray();
    // False on the first page of its list, and also when the held page is not in that list.
    return bool(ArrayExtention::previousObject(pages, m_menuPage));
}

QString MenuEditViewController::previousMenuImageName() const
{
    // The "Previous 2" image is used whenever there is no earlier page, and always in no-menu
    // mode.
    return hasLastMenu() && !m_noMenu ? QStringLiteral("Previous") : QStringLiteral("Previous 2");
}

QImage MenuEditViewController::previousMenuImage() const
{
    return ApplicationImage::imageNamed(previousMenuImageName());
}

void MenuEditViewController::updateLastNextPageButton()
{
    // The counter lets listeners see that the paging state changed even when the page pointer did
    // not.
    ++m_pagingStateChanges;
    emit pagingStateChanged();
}

// Steps to the page before the held one within the same list: main pages among main pages, or the
// holder and sibling sub-menus. On the first page it does nothing.
void MenuEditViewController::previousPageAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_menuPage)
        return;
    const auto pages = isCurrentMenuPageMainMenu() ? mainMenusArray() : subMenusArray();
    if (const auto previous = ArrayExtention::previousObject(pages, m_menuPage))
        updateMenuPage(previous);
}

// --- Element dialogs -------------------------------------------------------------------------------

ButtonEditWindowController *MenuEditViewController::buttonEditController() const
{
    return m_buttonEditController.get();
}

TitleTextEditWindowController *MenuEditViewController::titleTextEditController() const
{
    return m_titleTextEditController.get();
}

TempEditDataRef
MenuEditViewController::createTempEditDataWhenAddMenuItem(const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    EditingProject *project = m_owner.project();
    // Null when the owner has no project.
    return project ? project->styleRecordFor(item) : nullptr;
}

void MenuEditViewController::addTextButtonAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The title-text dialog does the adding, and the project is marked edited whether or not an
    // item was added.
    m_titleTextEditController->addTextMediaAction();
    canvasDidEdit();
}

// Title items, framed or text, are tested first, then static text, then buttons. An item of any
// other kind opens nothing.
void MenuEditViewController::editCurrentItemAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    const DVDMenuItemRef item = m_currentItem;
    if (!item)
        return;
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    if (DVDMenuItemExtention::isFrameTitle(*item) || DVDMenuItemExtention::isTextTitle(*item))
        m_titleTextEditController->runModalForCurrentItem(alerts);
    else if (DVDMenuItemExtention::isStaticText(*item))
        m_titleTextEditController->showStaticTextEditWindow(alerts);
    else if (item->isButtonItem())
        m_buttonEditController->runModalForCurrentItem(alerts);
}

// --- Canvas host -------------------------------------------------------------------------------------

TempEditDataList MenuEditViewController::canvasStyleRecords() const
{
    return m_owner.tempDataArray();
}

// The frame is written through the project so that the change is recorded there, not set on the
// item directly.
void MenuEditViewController::setCanvasItemFrame(const DVDMenuItemRef &item, const QRectF &frame)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(item, return );
    // An item on no page of the project stays where it is.
    EditingProject *project = m_owner.project();
    if (project && m_menuPage && m_menuPage->items().contains(item))
        project->setItemFrame(m_menuPage, item, frame);
}

void MenuEditViewController::canvasDidEdit()
{
    // Does nothing when the owner has no project.
    if (EditingProject *project = m_owner.project())
        project->setEdited(true);
}

bool MenuEditViewController::firstResponderInSource() const
{
    // False when no query callback has been given.
    return m_sourceFocusQuery ? m_sourceFocusQuery() : false;
}

void MenuEditViewController::canvasPressed()
{
    // A press on the canvas tells the source list it no longer has focus, so commands act on the
    // canvas.
    if (m_sourceFocusSet)
        m_sourceFocusSet(false);
}

// --- New title items -----------------------------------------------------------------------------

namespace {

// Aspect 0 gives prototype variant 0, and any other aspect gives variant 1. Null with no disc.
DVDMenuItemRef prototypeFor(const std::shared_ptr<DVDLibrary> &disc)
{
    return disc ? TitlePageEdits::aNewMenuTitleItem(disc->aspectType() == 0 ? 0 : 1) : nullptr;
}

} // namespace

// Empty image when there is no disc or the prototype has no frame resource.
QImage MenuEditViewController::aNewTitleFrameImage() const
{
    const DVDMenuItemRef prototype = prototypeFor(dvd());
    return prototype && prototype->frameResource() ? prototype->frameResource()->frameImage()
                                                   : QImage();
}

// The focus hand-off happens even when the later checks return early. The import goes ahead only
// while the shape view shows the add-frame rectangle and there are a project, a title and a page.
void MenuEditViewController::importFileCreateMenuItemWithDVDTitleData(const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Commands such as Delete act on the canvas from now on.
    if (m_sourceFocusSet)
        m_sourceFocusSet(false);
    const ShapeView *shape = shapeView();
    EditingProject *project = m_owner.project();
    if (!shape || !shape->showAddFrameRect() || !project || !title)
        return;
    const auto page = pageInDisc();
    if (!page)
        return;
    project->importTitleOnPage(page, title);
    displayCanvasView();
}

// Adds to the page pageInDisc gives, not necessarily to m_menuPage. Null without a project or a
// page.
DVDMenuItemRef MenuEditViewController::addNewTitleItemWithDVDTitleData(const DVDTitleDataRef &title,
                                                                       const QRectF &frame)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    EditingProject *project = m_owner.project();
    const auto page = pageInDisc();
    if (!project || !page)
        return nullptr;
    return project->addTitleItemOnPage(page, title, frame);
}

void MenuEditViewController::addNewTitleItemWithFrame(const DVDTitleDataRef &title,
                                                      const QRectF &frame)
{
    // The created item is not used here.
    addNewTitleItemWithDVDTitleData(title, frame);
}

// --- Deletion and aspect ---------------------------------------------------------------------------

bool MenuEditViewController::deleteShapeSelectionEnable() const
{
    return MenuPageEdits::deleteShapeSelectionEnable(selectedItemArray());
}

// The selection is read for the request before it is cleared. The batch makes the deletion and the
// clearing end in one paint.
void MenuEditViewController::deleteShapeViewSelections()
{
    DW_ASSERT_MAIN_THREAD(return );
    EditingProject *project = m_owner.project();
    if (!project || !deleteShapeSelectionEnable())
        return;
    RedrawBatch batch(*this);
    project->requestDeleteItems(m_menuPage, selectedItemArray());
    clearShapeViewSelection();
}

// Unlike deleteShapeViewSelections, this neither clears the selection nor asks for a repaint.
void MenuEditViewController::deleteSelectedTitles()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (EditingProject *project = m_owner.project())
        project->requestDeleteTitleItems(m_menuPage, selectedItemArray());
}

void MenuEditViewController::deleteDVDMenuItem(const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (EditingProject *project = m_owner.project())
        project->requestDeleteItem(item);
    displayCanvasView();
}

// A conversion counts as a change only when it crosses between index 0 and a nonzero index. For
// example, 0 to 2 gives true != false, which is a change, while 1 to 2 gives true == true, so only
// the project conversion runs. Selection is cleared before converting and the bounds are updated
// after. m_lastTimeAspect then moves on, so the next call converts from the new aspect.
void MenuEditViewController::aspectChangedAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    EditingProject *project = m_owner.project();
    if (!project)
        return;
    RedrawBatch batch(*this);
    const int from = m_lastTimeAspect;
    const bool changes = (m_aspectIndex != 0) != (from != 0);
    if (changes)
        clearShapeViewSelection();
    project->changeAspect(from, m_aspectIndex);
    m_lastTimeAspect = m_aspectIndex;
    if (changes && m_canvasView)
        m_canvasView->updateViewBoundsWhenMenuChange();
    updateHasSubMenuItemImage();
    displayCanvasView();
}

// --- Item control bar and sub-menus ------------------------------------------------------------------

bool MenuEditViewController::controlAddSubMenuEnable() const
{
    return ItemControlRules::controlAddSubMenuEnable(m_currentItem.get(),
                                                     isCurrentMenuPageMainMenu());
}

QString MenuEditViewController::controlEditTitle() const
{
    return platform::localizedString(ItemControlRules::controlEditTitle(m_currentItem.get()));
}

// The sub-menu button's title depends on whether the page is a sub-menu page and whether the
// current item already has sub-menus.
QString MenuEditViewController::controlAddSubMenuTitle() const
{
    const auto disc = dvd();
    const bool hasSubMenus
        = m_currentItem && disc && !disc->submenusForMenuItem(m_currentItem).isEmpty();
    return platform::localizedString(
        ItemControlRules::controlAddSubMenuTitle(!isCurrentMenuPageMainMenu(), hasSubMenus));
}

// Pushes both titles and the enable state to the control bar. Callers use it after the current
// item or its sub-menus change.
void MenuEditViewController::flushControlViewButtonEnable()
{
    if (m_itemControlView)
        m_itemControlView->setTitles(
            controlEditTitle(), controlAddSubMenuTitle(), controlAddSubMenuEnable());
}

// Always off in no-menu mode. On while deleteSubMenuEnable holds. Otherwise adding must be allowed
// and exactly one item must be selected.
bool MenuEditViewController::addRemoveMenuBtnEnable() const
{
    if (m_noMenu)
        return false;
    if (deleteSubMenuEnable())
        return true;
    return controlAddSubMenuEnable() && hasSelectedOneItem();
}

// The bar's frame is worked out from the item's frame and the page background rectangle. Whether
// the sub-menu button is enabled also feeds in, so the bar is placed again when that changes.
void MenuEditViewController::updateItemControlViewFrame()
{
    if (!m_itemControlView || !m_canvasView || !m_currentItem)
        return;
    m_itemControlView->setMenuFrame(ItemControlRules::itemControlViewFrame(
        m_currentItem->frame(), m_canvasView->menuBgRect(), controlAddSubMenuEnable()));
}

void MenuEditViewController::editButtonAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_currentItem)
        return;
    editCurrentItemAction();
}

// Places a dialog horizontally from the screen point at the middle of the current item's right
// edge, and keeps its vertical position. ItemControlRules::dialogX chooses x from that point, the
// primary screen's width and the dialog's frame width. With no primary screen, a width of 0 is
// passed.
void MenuEditViewController::resetWndFrame(QWidget *dialog) const
{
    if (!dialog || !m_currentItem || !m_canvasView)
        return;
    const QPointF right = m_canvasView->menuTransform().map(
        QPointF(m_currentItem->frame().right(), m_currentItem->frame().center().y()));
    const QPoint onScreen = m_canvasView->mapToGlobal(right.toPoint());
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double screenWidth = screen ? screen->geometry().width() : 0;
    if (dialog->isWindow()) {
        // A window never sized by hand takes its layout's size each time it is shown: size it so
        // now, so the width placed is the width shown, and leave it to be sized again at its
        // next showing as any window would.
        if (!dialog->testAttribute(Qt::WA_Resized)) {
            dialog->ensurePolished();
            if (QLayout *layout = dialog->layout())
                layout->activate();
            dialog->adjustSize();
            dialog->setAttribute(Qt::WA_Resized, false);
        }
        // The frame's margins are the platform window's: made now, a dialog not yet shown
        // measures the width it will show with. The place is the frame's, as move() takes it.
        dialog->winId();
    }
    // frameGeometry includes the window frame, which matches how move() positions a window.
    const QRect frame = dialog->frameGeometry();
    dialog->move(int(ItemControlRules::dialogX(onScreen.x(), screenWidth, frame.width())),
                 frame.y());
}

void MenuEditViewController::showPage(const std::shared_ptr<DVDMenu> &page)
{
    // The project wired the pages' jumps with the edit that made or removed the page.
    if (const auto disc = dvd(); disc && page)
        disc->setCurrentMenu(page);
    updateMenuPage(page);
}

// Plain text with every other alert field left empty.
void MenuEditViewController::ask(const QString &text,
                                 const QString &yes,
                                 const QString &no,
                                 std::function<void(bool)> answer)
{
    askAlert(AlertMessage{text, {}, {}, {}, {}}, yes, no, std::move(answer));
}

void MenuEditViewController::askAlert(const AlertMessage &alert,
                                      const QString &yes,
                                      const QString &no,
                                      std::function<void(bool)> answer)
{
    // Falls back to the canvas's window when the owner offers no sheet parent.
    QWidget *parent = m_owner.sheetParent();
    if (!parent && m_canvasView)
        parent = m_canvasView->window();
    // A lone button tells of something that did not happen; two ask.
    Alert question = Alert::fromMessage(alert);
    question.style = no.isEmpty() ? Alert::Style::Warning : Alert::Style::Question;
    question.buttons = {platform::localizedString(yes)};
    if (!no.isEmpty()) {
        question.buttons.append(platform::localizedString(no));
        // Button 0 is always the yes answer. The no button, when there is one, is at index 1 and
        // acts as cancel.
        question.cancelButton = 1;
    }
    question.name = QStringLiteral("menuEditAlert");
    // The edit goes on from the answer; nothing waits for it in a nested loop.
    const QPointer<MenuEditViewController> self(this);
    MessageBoxAlerts::presenter().beginSheet(
        question, parent, [self, answer = std::move(answer)](int button) {
            if (self && answer)
                answer(button == 0);
        });
}

// On a sub-menu page the same button deletes the current sub-menu. On a main page, an item that
// already has sub-menus opens its first one. Otherwise the depth limit is checked before the user
// is asked to add one.
void MenuEditViewController::addSubmenuAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!isCurrentMenuPageMainMenu()) {
        deleteCurrentMenuAction();
        return;
    }
    const DVDMenuItemRef item = m_currentItem;
    const auto disc = dvd();
    // Only a title item on a main page has a sub-menu.
    if (!item || !disc || !m_owner.project() || !controlAddSubMenuEnable())
        return;
    const DVDTitleDataRef title = MenuPageEdits::titleOfItem(*item);
    const auto subMenus = disc->submenusForMenuItem(item);
    if (!subMenus.isEmpty()) {
        showPage(subMenus.first());
        flushControlViewButtonEnable();
        return;
    }
    // Said before the question: a yes could only be refused.
    if (!SubMenuDepth::canAddSubMenuPage(*disc, item)) {
        const AlertMessage refused = SubMenuDepth::tooDeepAlert();
        refused.log();
        askAlert(refused, QStringLiteral("OK"), QString(), {});
        return;
    }
    ask(QStringLiteral("Do you want to add submenu for the DVD title ?"),
        QStringLiteral("YES"),
        QStringLiteral("Cancel"),
        [this, item, title](bool yes) {
            EditingProject *project = m_owner.project();
            // The item must still be on a page of the project that asked.
            if (!yes || !project || !project->dvd()->menuForItem(item))
                return;
            if (const auto page = project->addSubMenuPage(item, title)) {
                showPage(page);
            } else if (const QString unreadable = TitlePageEdits::unreadableBlankTemplate();
                       !unreadable.isEmpty()) {
                const AlertMessage alert = TitlePageEdits::unreadableTemplateAlert({unreadable});
                alert.log();
                askAlert(alert, QStringLiteral("OK"), QString(), {});
            }
            flushControlViewButtonEnable();
        });
}

void MenuEditViewController::deleteCurrentMenuAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    // A weak pointer, so the open question does not keep a removed page alive.
    const std::weak_ptr<DVDMenu> shown = m_menuPage;
    ask(QStringLiteral("Are you sure delete the submenu  ?"),
        QStringLiteral("YES"),
        QStringLiteral("NO"),
        [this, shown](bool yes) {
            EditingProject *project = m_owner.project();
            const auto page = shown.lock();
            // The page must still be one of the disc's menus when the answer comes. After the
            // deletion the view moves to the holding page, or to pageInDisc when the project
            // returns none.
            if (!yes || !project || !page || !project->dvd()->menus().contains(page))
                return;
            if (const auto holder = project->requestDeleteSubMenuPage(page))
                showPage(holder);
            else
                showPage(pageInDisc());
        });
}

// --- Add-frame mode ----------------------------------------------------------------------------------

void MenuEditViewController::addFrameMenuAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    ShapeView *shape = shapeView();
    if (!shape || isAddFrameModeOn() || m_noMenu)
        return;
    if (!m_addFrameMenuWnd) {
        m_addFrameMenuWnd = std::make_unique<QWidget>(nullptr,
                                                      Qt::Tool | Qt::FramelessWindowHint
                                                          | Qt::WindowStaysOnTopHint
                                                          | Qt::WindowTransparentForInput);
        m_addFrameMenuWnd->setObjectName(QStringLiteral("addFrameMenuWnd"));
        m_addFrameMenuWnd->setAttribute(Qt::WA_TranslucentBackground);
        m_addFrameMenuWnd->setAttribute(Qt::WA_ShowWithoutActivating);
        m_addFrameWndImage = new QLabel(m_addFrameMenuWnd.get());
        m_addFrameWndImage->setObjectName(QStringLiteral("addFrameWndImage"));
        // Black at half opacity behind the frame picture.
        m_addFrameWndImage->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 128);"));
        m_addFrameWndImage->setScaledContents(true);
        auto *layout = new QVBoxLayout(m_addFrameMenuWnd.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_addFrameWndImage);
        m_addFrameMenuWnd->setFixedSize(160, 120);
    }
    // The frame image is set again on every entry because the prototype depends on the current
    // aspect.
    m_addFrameWndImage->setPixmap(QPixmap::fromImage(aNewTitleFrameImage()));
    moveFollower(QCursor::pos());
    m_addFrameMenuWnd->show();
    m_addFrameMenuWnd->raise();
    // Moves outside the window reach the canvas through its grab; the filter sees every move
    // and left press of the application and lets them through.
    shape->grabMouse();
    m_grabbedView = shape;
    m_globalMonitor = true;
    qApp->installEventFilter(this);
    m_localMonitor = true;
    // Cleared so that the first event of this session is never taken for a repeat.
    m_lastMonitored = {};
}

// Centres the follower on the point.
void MenuEditViewController::moveFollower(QPoint screenPoint)
{
    if (m_addFrameMenuWnd)
        m_addFrameMenuWnd->move(screenPoint - m_addFrameMenuWnd->rect().center());
}

// Two tests. The point must lie inside the canvas widget, and then inside the menu background once
// it is mapped back through the inverse of the menu transform. The margins around the page
// therefore do not count.
bool MenuEditViewController::isScreenPointInCanvas(QPoint screenPoint) const
{
    if (!m_canvasView)
        return false;
    const QPointF local = m_canvasView->mapFromGlobal(QPointF(screenPoint));
    if (!m_canvasView->rect().contains(local.toPoint()))
        return false;
    const QPointF menu = m_canvasView->menuTransform().inverted().map(local);
    return m_canvasView->menuBgRect().contains(menu);
}

// A move outside the canvas window's frame ends the mode. Otherwise the follower tracks the
// pointer, and over the page it hides and the shape view draws the frame rectangle at the point
// instead. A left press on the page hands the add to the shape view with no title data, and a
// press elsewhere ends the mode.
void MenuEditViewController::doMonitorInCreartFrameTitle(MonitorEvent kind, QPoint screenPoint)
{
    DW_ASSERT_MAIN_THREAD(return );
    ShapeView *shape = shapeView();
    if (!shape)
        return;
    switch (kind) {
    case MonitorEvent::MouseMoved:
        if (!m_canvasView->window()->frameGeometry().contains(screenPoint)) {
            endAddFrameMode();
            return;
        }
        moveFollower(screenPoint);
        if (isScreenPointInCanvas(screenPoint)) {
            if (m_addFrameMenuWnd)
                m_addFrameMenuWnd->hide();
            shape->showAddFrameRectWithPoint(screenPoint);
        } else {
            // Before the pointer was over the page this changes nothing; after, the mode ends.
            shape->closeAddFrameRect();
        }
        return;
    case MonitorEvent::LeftMouseDown:
        if (isScreenPointInCanvas(screenPoint))
            shape->mouseDownAddFrameWithData(nullptr);
        else
            endAddFrameMode();
        return;
    case MonitorEvent::Other:
        return;
    }
}

// Hides the follower and closes the frame rectangle. The mouse grab and the event filter are left
// in place here, and addFrameClosed removes them.
void MenuEditViewController::endAddFrameMode()
{
    if (m_addFrameMenuWnd)
        m_addFrameMenuWnd->hide();
    if (ShapeView *shape = shapeView()) {
        // Closing a shown frame is what ends the mode.
        shape->setShowAddFrameRect(true);
        shape->closeAddFrameRect();
    }
}

// Does nothing unless the mode is on. Both monitors are torn down here.
void MenuEditViewController::addFrameClosed()
{
    if (!isAddFrameModeOn())
        return;
    if (m_addFrameMenuWnd)
        m_addFrameMenuWnd->hide();
    deleteGMonitor();
    deleteLMonitor();
}

// The grab is released on the view that took it, even if the canvas has been replaced since.
void MenuEditViewController::deleteGMonitor()
{
    if (!m_globalMonitor)
        return;
    m_globalMonitor = false;
    if (m_grabbedView)
        m_grabbedView->releaseMouse();
    m_grabbedView = nullptr;
}

void MenuEditViewController::deleteLMonitor()
{
    if (!m_localMonitor)
        return;
    m_localMonitor = false;
    qApp->removeEventFilter(this);
}

void MenuEditViewController::showFrameTitleRectWithScreenPoint(QPoint screenPoint)
{
    if (ShapeView *shape = shapeView())
        shape->showAddFrameRectWithPoint(screenPoint);
}

void MenuEditViewController::hiddenFrameTitleRect()
{
    if (ShapeView *shape = shapeView())
        shape->closeAddFrameRect();
}

bool MenuEditViewController::isEscapeKey(const QEvent *event)
{
    // ShortcutOverride is counted too, so the filter can claim Escape before any shortcut handles
    // it.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    return static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

// Only widget events are handled while the mode is on, which keeps copies of the same event
// delivered to other objects out. Each move or left press is keyed by timestamp × 2 plus 1 for a
// press. For example, a move at 500 gives 1000 and a press at 500 gives 1001, so a press is never
// mistaken for the move at the same moment. Only a press off the page is swallowed.
bool MenuEditViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_localMonitor || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    if (isEscapeKey(event)) {
        // Escape gives the mode up, as it does any pointer mode: no frame, and the key goes no
        // further. Its shortcut check is claimed first, so that no shortcut takes it before the
        // press arrives here.
        if (event->type() == QEvent::KeyPress)
            endAddFrameMode();
        event->accept();
        return true;
    }
    const bool move = event->type() == QEvent::MouseMove;
    const bool press = event->type() == QEvent::MouseButtonPress
                       && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (!move && !press)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint point = mouse->globalPosition().toPoint();
    // An event passed on to a parent widget comes by again: it counts once.
    const std::pair<quint64, QPoint> key{mouse->timestamp() * 2 + (press ? 1 : 0), point};
    if (key == m_lastMonitored)
        return QObject::eventFilter(watched, event);
    m_lastMonitored = key;
    const bool onPage = isScreenPointInCanvas(point);
    doMonitorInCreartFrameTitle(press ? MonitorEvent::LeftMouseDown : MonitorEvent::MouseMoved,
                                point);
    // A press off the page only ends the mode; the widget under the grab does not take it.
    return press && !onPage;
}

// --- Drops ---------------------------------------------------------------------------------------------

DVDTitleDataRef MenuEditViewController::draggedTitle() const
{
    // A title is offered only when the source view is in selection mode 1.
    const SourceViewController *source = m_owner.sourceController();
    return source && source->selectionMode() == 1 ? source->selectedTitle() : nullptr;
}

bool MenuEditViewController::acceptsDrops() const
{
    // Drops are refused in no-menu mode and while any modal widget is open.
    return !m_noMenu && !QApplication::activeModalWidget();
}

bool MenuEditViewController::itemHasSubMenu(const DVDMenuItemRef &item) const
{
    const auto disc = dvd();
    return disc && item && !disc->submenusForMenuItem(item).isEmpty();
}

// The title list is captured before the import, and the callback passes on only titles missing
// from that snapshot, in source order. The guard means the callback does nothing if the source
// view has gone. The return value is whatever importFiles reports.
bool MenuEditViewController::importDroppedFiles(
    const QStringList &paths, std::function<void(const QList<DVDTitleDataRef> &)> done)
{
    SourceViewController *source = m_owner.sourceController();
    if (!source)
        return false;
    const QList<DVDTitleDataRef> before = source->titleArray();
    const QPointer<SourceViewController> guard(source);
    // The drop places its own items, so the import itself places none.
    return source->importFiles(
        paths,
        [guard, before, done = std::move(done)] {
            if (!guard)
                return;
            QList<DVDTitleDataRef> added;
            for (const DVDTitleDataRef &title : guard->titleArray())
                if (!before.contains(title))
                    added << title;
            done(added);
        },
        /*toMenu=*/false);
}

void MenuEditViewController::canvasDropFinished()
{
    // Each item the drop made or filled went through the project, which kept the jumps in step
    // and told the views: no page is rebuilt.
    displayCanvasView();
}

bool MenuEditViewController::fillTitleSlot(const DVDMenuItemRef &slot, const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return false);
    EditingProject *project = m_owner.project();
    const auto page = pageInDisc();
    // False without a project or a page. The slot is filled on the page pageInDisc gives.
    return project && page && project->requestFillTitleSlot(page, slot, title);
}

// --- The page and disc dialogs ---------------------------------------------------------------------

SettingWindowController *MenuEditViewController::settingController() const
{
    return m_settingController.get();
}

BackgroundMusicWindowController *MenuEditViewController::musicEditController() const
{
    return m_musicEditController.get();
}

BackgroundPictureWindowController *MenuEditViewController::pictureEditController() const
{
    return m_pictureEditController.get();
}

void MenuEditViewController::openBackgroundPictureWindow()
{
    // The dialog opens only while the owner has a project.
    if (EditingProject *project = m_owner.project())
        m_pictureEditController->showWindowInModel(*project, MessageBoxAlerts::presenter());
}

WarningViewWindowController *MenuEditViewController::warningVideoController() const
{
    return m_warningVideoController.get();
}

void MenuEditViewController::openBackgroundMusicWindow()
{
    if (EditingProject *project = m_owner.project())
        m_musicEditController->showWindowInModel(*project, MessageBoxAlerts::presenter());
}

void MenuEditViewController::showWarningVideoWindow()
{
    if (EditingProject *project = m_owner.project())
        m_warningVideoController->showWarningViewWindow(*project, MessageBoxAlerts::presenter());
}

void MenuEditViewController::showSettingWindowAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The setting sheet's background preview is updated first, and only when the page has a
    // background resource.
    const auto page = pageInDisc();
    if (page && page->backgroundResource())
        m_settingController->changePreviewBackgroundViewWhenCanvasBackChanged(
            page->backgroundImage());
    if (EditingProject *project = m_owner.project())
        m_settingController->showWindowInModelSheet(*project);
}

void MenuEditViewController::b_showPlayBtnOnMenu(bool show)
{
    DW_ASSERT_MAIN_THREAD(return );
    RedrawBatch batch(*this);
    // When hiding, a selection that includes a play button is cleared, so nothing selected
    // disappears from the canvas.
    if (!show) {
        const DVDMenuItemList selected = selectedItemArray();
        const bool playSelected
            = std::any_of(selected.cbegin(), selected.cend(), [](const auto &item) {
                  return item && DVDMenuItemExtention::isPlayButtonItem(*item);
              });
        if (playSelected)
            clearShapeViewSelection();
    }
    // The project shows or hides every page's play button and tells the views.
    EditingProject *project = m_owner.project();
    // The canvas is repainted only when the project reports that it changed something.
    if (project && project->requestShowPlayButtons(show))
        displayCanvasView();
}
