#include "app/Controller/MainWindowController.h"

#include "Platterkit/burn/DVDBurn.h"
#include "Platterkit/burn/DVDBurnNotification.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDLibraryResourceExtention.h"
#include "app/AppExtention/Document/NewProjectBuilder.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppTheme/DialogStacking.h"
#include "app/AppTheme/WindowThemeExtention.h"
#include "app/Controller/CommandEnabling.h"
#include "app/Controller/EditControllers/SettingWindowController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/Controller/ProductionStartController.h"
#include "app/Controller/SourceViewController.h"
#include "app/Controller/TipViewController.h"
#include "app/PreviewWindow/PreviewWindowController.h"
#include "app/Transition/TransitionManager.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/ConvertProgressWindow.h"
#include "app/View/MainView/CustomCapacityView.h"
#include "app/View/MainView/CustomQualityWindow.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/NoMenuView.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/chaptereditor/Controller/ChapterEditorWindowController.h"
#include "app/production/MakeDVDVideoConversion.h"
#include "app/production/ProductionDiscModel.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace Discwright;

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

} // namespace

MainWindowController::MainWindowController()
{
    DW_ASSERT_MAIN_THREAD();
    DVDLibraryResourceExtention::setupResourceForCustom();
    m_project = std::make_unique<EditingProject>();
    m_menuEditor = std::make_unique<MenuEditViewController>(*this);

    m_view = new MainWindowView([this] { emit windowWillClose(); },
                                [this] {
                                    // The modal window is on or off the modal stack only once
                                    // its show or hide is done.
                                    QTimer::singleShot(0, this, [this] { validateMenuItems(); });
                                });
    m_sourceController = new SourceViewController(*m_project, m_view->central());
    m_view->setSourceView(m_sourceController->view());
    m_menuEditor->setCanvasView(m_view->canvasBgView());
    m_menuEditor->setNoMenuView(m_view->noMenuView());
    connectMenuEditor();
    m_menuEditor->initMenuEditItems();
    p_initMenuDrawerInDvd();

    m_quality = std::make_unique<QualityCapacityController>(*m_project, *m_view);
    connect(m_quality.get(), &QualityCapacityController::capacityValueChanged, this, [this] {
        emit hasDVDTitlesChanged();
        emit hasTitleUsedChanged();
        emit previewButtonImageChanged();
    });
    // Burn follows the titles with clips, as the command rule says.
    connect(
        this, &MainWindowController::hasDVDTitlesChanged, this, [this] { validateMenuItems(); });
    m_burner = std::make_shared<DVDBurn>();
    m_burnSettings = std::make_unique<BurnSettingsController>(
        *m_project, *m_view->burnSettingWindow(), m_burner, [this] { return totalUsedSpace(); });

    m_progressController = new ConvertProgressWindowController(this);
    m_progressWindow = std::make_shared<ConvertProgressWindow>(m_view);
    m_progressWindow->setCancelHandler([this] { m_progressController->cancel(); });
    m_progressController->setPresenter(m_progressWindow);
    m_progressController->setConversionFactory(
        [] { return std::make_shared<MakeDVDVideoConversion>(); });
    m_productionStart = std::make_unique<ProductionStartController>(
        ProductionStartController::Parts{*this,
                                         *m_project,
                                         *m_burnSettings,
                                         *m_view->burnSettingWindow(),
                                         *m_progressController,
                                         m_burner,
                                         [this] { return totalUsedSpace(); },
                                         [this] { return isWindowBusy(); }});
    connect(m_productionStart.get(), &ProductionStartController::commandsChanged, this, [this] {
        validateMenuItems();
    });
    // The commands come back once a run has ended.
    connect(m_progressController, &ConvertProgressWindowController::finished, this, [this] {
        validateMenuItems();
    });
    m_burnNotification = std::make_unique<DVDBurnNotification>();
    m_burnNotification->setDelegate(this);

    m_chapterEditor = std::make_unique<ChapterEditorWindowController>(*this, m_view);
    connect(m_chapterEditor->window(), &QDialog::finished, this, [this] { validateMenuItems(); });

    connectCommands();
    connectProject();
    m_burnSettings->awakeDVDBurnSettingWindow();
    initDVD();
    m_tipPopover = new QWidget(m_view, Qt::Popup);
    m_tipPopover->setObjectName(QStringLiteral("tipPopover"));
    m_tipController = std::make_unique<TipViewController>(m_tipPopover);
    auto *tipLayout = new QVBoxLayout(m_tipPopover);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    tipLayout->addWidget(m_tipController->view());
    // The video editor lives as long as the window; its subtitle files and watermark pictures
    // come through the panel.
    m_videoEditController = new COMVideoEditorWindowController(*this, m_view);
    m_videoEditController->setSubtitleFileChooser([](QWidget *parent) {
        return OpenPanel::shared().chooseFile(
            parent,
            OpenPanel::Kind::Subtitles,
            platform::localizedString("Load Subtitle"),
            COMVideoEditorWindowController::subtitleFileSuffixes());
    });
    m_videoEditController->setWatermarkFileChooser([](QWidget *parent) {
        return OpenPanel::shared().chooseFile(parent,
                                              OpenPanel::Kind::Pictures,
                                              platform::localizedString("Choose..."),
                                              OpenPanel::imageSuffixes());
    });
    m_view->burnSettingWindow()->burnDVDNumberTextField()->setText(QStringLiteral("1"));
    setUpPreview();
    // The window manager draws the title bar; the window asks for its dark variant.
    WindowThemeExtention::changeTitleBarTheme(m_view);
    // Without a window manager nothing else keeps the window's sheets and alerts above it.
    DialogStacking::install();
    validateMenuItems();
}

void MainWindowController::setUpPreview()
{
    m_previewController = new PreviewWindowController(
        m_view,
        // The copy's clips open again off the main thread: a project of many titles would hold
        // the window for seconds. The walk of the project that comes first takes a slice of each
        // turn of the event loop.
        PreviewViewController::DiscPreparation{
            [this] { return ProductionDiscModel::prepareDVDObj(*this); },
            [this] {
                EditingProject *edited = project();
                ProductionDiscModel::ProjectEditWatch edits;
                if (edited) {
                    edits.changeGeneration = [edited] { return edited->changeGeneration(); };
                    edits.onAboutToChange = [edited](std::function<void()> call) {
                        return QObject::connect(
                            edited, &EditingProject::aboutToChange, edited, std::move(call));
                    };
                }
                return ProductionDiscModel::prepareDVDObjInSteps(*this, std::move(edits));
            }},
        [this] {
            m_isOpenPreviewWnd = false;
            validateMenuItems();
        });
    // The Preview button sits beside Burn, in the same row.
    m_previewButton = new QPushButton(burnButton()->parentWidget());
    m_previewButton->setObjectName(QStringLiteral("previewButton"));
    m_previewButton->setToolTip(text("Preview"));
    m_previewButton->setIconSize(QSize(32, 32));
    const auto showPicture
        = [this] { m_previewButton->setIcon(QIcon(QPixmap::fromImage(previewButtonImage()))); };
    showPicture();
    connect(this, &MainWindowController::previewButtonImageChanged, m_previewButton, showPicture);
    m_previewButton->setFlat(true);
    const std::function<bool(QLayout *)> insertBeside = [&](QLayout *layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() == burnButton()) {
                if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
                    box->insertWidget(i, m_previewButton);
                    return true;
                }
            }
            if (item->layout() && insertBeside(item->layout()))
                return true;
        }
        return false;
    };
    if (!insertBeside(burnButton()->parentWidget()->layout()))
        m_previewButton->move(burnButton()->pos() - QPoint(40, 0));
    connect(m_previewButton, &QPushButton::clicked, this, &MainWindowController::openPreviewWindow);
}

void MainWindowController::openPreviewWindow()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (isWindowBusy())
        return;
    m_isOpenPreviewWnd = true;
    m_previewController->showPreviewWindowWithAnimator();
    validateMenuItems();
}

MainWindowController::~MainWindowController()
{
    m_chapterEditor.reset();
    m_burnNotification.reset();
    delete m_progressController;
    m_progressController = nullptr;
    delete m_view;
    m_progressWindow.reset();
}

// --- The menu editor's canvas, cover and bars ------------------------------------------------------
void MainWindowController::setFirstResponderInSource(bool inSource)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_firstResponderInSource = inSource;
    m_menuEditor->shapeView()->update();
    m_sourceController->tableView()->update();
    validateMenuItems();
}

void MainWindowController::connectMenuEditor()
{
    // A press on the canvas hands the keyboard from the title list to the canvas, a press on the
    // list hands it back; both sides redraw their focus look.
    m_menuEditor->setSourceFocus([this] { return m_firstResponderInSource; },
                                 [this](bool inSource) { setFirstResponderInSource(inSource); });
    connect(m_sourceController->tableView(), &SourceTableView::focusChanged, this, [this](bool in) {
        if (in)
            setFirstResponderInSource(true);
    });
    connect(m_menuEditor.get(), &MenuEditViewController::selectionUpdated, this, [this] {
        validateMenuItems();
    });
    QCheckBox *noMenuBox = m_view->noMenuCheckBox();
    connect(noMenuBox, &QCheckBox::clicked, m_menuEditor.get(), [this](bool checked) {
        m_menuEditor->noMenuChangedAction(checked);
    });
    connect(m_view->previousPageButton(), &QToolButton::clicked, m_menuEditor.get(), [this] {
        m_menuEditor->previousPageAction();
    });
    connect(menuAction(QStringLiteral("backToMainMenuAction:")), &QAction::triggered, this, [this] {
        m_menuEditor->previousPageAction();
    });
    const auto paging = [this] {
        const bool back = !m_menuEditor->noMenu() && m_menuEditor->hasLastMenu();
        m_view->previousPageButton()->setIcon(
            QIcon(QPixmap::fromImage(m_menuEditor->previousMenuImage())));
        m_view->previousPageButton()->setEnabled(back);
        menuAction(QStringLiteral("backToMainMenuAction:"))->setEnabled(back);
        m_view->noMenuCheckBox()->setChecked(m_menuEditor->noMenu());
    };
    connect(m_menuEditor.get(), &MenuEditViewController::pagingStateChanged, this, paging);
    paging();
    connect(m_view->addFrameButton(), &QToolButton::clicked, m_menuEditor.get(), [this] {
        m_menuEditor->addFrameMenuAction();
    });
    connect(
        m_view->aspectPopButton(), &QComboBox::activated, m_menuEditor.get(), [this](int index) {
            m_menuEditor->setAspectIndex(index);
            m_menuEditor->aspectChangedAction();
        });
    // The control shows the aspect the editor follows (a project opened changes it).
    connect(m_menuEditor.get(), &MenuEditViewController::pagingStateChanged, this, [this] {
        m_view->aspectPopButton()->setCurrentIndex(m_menuEditor->aspectIndex() == 0 ? 0 : 1);
    });
}
// --- end of the menu editor's canvas ---------------------------------------------------------------

void MainWindowController::AddTextButtonMAction()
{
    if (!dvd()->noMenu())
        m_menuEditor->addTextButtonAction();
}

void MainWindowController::connectCommands()
{
    const auto on = [this](const char *name, std::function<void()> handler) {
        connect(menuAction(QString::fromUtf8(name)), &QAction::triggered, this, [handler] {
            handler();
        });
    };
    for (const char *name : {"newDocument:",
                             "openDocument:",
                             "saveDocument:",
                             "saveDocumentAs:",
                             "revertDocumentToSaved:"})
        on(name, [this, name] { emit documentCommand(QString::fromUtf8(name)); });
    on("addVideoAction:", [this] { addVideoAction(); });
    on("delete:", [this] { deleteAction(); });
    on("openVideoChapterWindowMAction:", [this] { openVideoChapterWindowMAction(); });
    on("editAction:", [this] { editAction(); });
    on("editButtonMAction:", [this] {
        if (!dvd()->noMenu() && m_menuEditor->hasSelectedOneItem())
            m_menuEditor->editButtonAction();
    });
    on("createSubmenuButtonMAction:", [this] {
        if (m_menuEditor->addRemoveMenuBtnEnable())
            m_menuEditor->addSubmenuAction();
    });
    on("AddTextButtonMAction:", [this] { AddTextButtonMAction(); });
    // The page and disc dialogs; the page ones only while the disc has menus.
    on("openSettingWindowMAction:", [this] {
        if (!dvd()->noMenu())
            m_menuEditor->showSettingWindowAction();
    });
    on("openBackgroundMusicMAction:", [this] {
        if (!dvd()->noMenu())
            m_menuEditor->openBackgroundMusicWindow();
    });
    on("openBackgroundPictrueButtonMAction:", [this] {
        if (!dvd()->noMenu())
            m_menuEditor->openBackgroundPictureWindow();
    });
    on("showWarningVideoWindow:", [this] { m_menuEditor->showWarningVideoWindow(); });
    connect(addVideoButton(), &QPushButton::clicked, this, &MainWindowController::addVideoAction);
    connect(burnButton(),
            &QPushButton::clicked,
            m_productionStart.get(),
            &ProductionStartController::burnButtonAction);
    connect(tipButton(), &QToolButton::clicked, this, &MainWindowController::showTipController);
    connect(m_view->burnSettingWindow()->startButton(),
            &QPushButton::clicked,
            m_productionStart.get(),
            &ProductionStartController::startBurnAction);
    connect(m_sourceController,
            &SourceViewController::editRequested,
            this,
            &MainWindowController::editAction);
    connect(m_sourceController, &SourceViewController::selectionChanged, this, [this] {
        // A row chosen in the list gives the list the keyboard back (an import gave it to the
        // canvas), so that Delete removes the chosen title.
        if (m_sourceController->selectionMode() != 0 && !m_firstResponderInSource)
            setFirstResponderInSource(true);
        else
            b_flushSourceSelectionWhenSelectionChanged();
    });
    // New titles land at the list row of their import; those of Add Video and of drops on the
    // list each get an item on the page shown. Whether they do was fixed when the import started.
    m_sourceController->setImportHandler(
        [this](const QList<DVDTitleDataRef> &titles, qsizetype row, bool toMenu) {
            m_project->insertTitles(row, titles);
            if (toMenu)
                placeImportedTitles(titles);
        });
    m_sourceController->setBusyQuery([this] { return isWindowBusy(); });
    connect(m_sourceController,
            &SourceViewController::editMediaRequested,
            this,
            &MainWindowController::editMedia);
    connect(m_sourceController,
            &SourceViewController::showInMenuRequested,
            this,
            &MainWindowController::showInMenu);
    // The page still stands for the menu canvas as the place a dragged title is let go over.
    m_sourceController->setMenuDropTarget(canvasBgView());
    // Sheets and the progress window take the commands away while they are up.
    connect(m_quality.get(), &QualityCapacityController::sheetOpened, this, [this] {
        validateMenuItems();
    });
    for (QDialog *sheet :
         {static_cast<QDialog *>(customQualityWnd()), static_cast<QDialog *>(burnSettingWindow())})
        connect(sheet, &QDialog::finished, this, [this] { validateMenuItems(); });
    // A person back from another program may have removed or replaced a clip's file there: the
    // clip goes offline, and the title list shows it, at once rather than at the next Burn.
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive || !m_project)
                return;
            m_project->takeClipsWhoseFilesWentOffline(m_project->titles());
        });
}

void MainWindowController::connectProject()
{
    EditingProject *project = m_project.get();
    // The page still shows the titles' items: any change of the titles may redraw it. What a title
    // change does to an element's picture (the title it leads to, that title's first clip and
    // thumbnail, the still its record pushes) shows in what the canvas keeps its pictures by.
    const auto titles = [this] {
        m_menuEditor->displayCanvasItemsChanged();
        validateMenuItems();
    };
    connect(project, &EditingProject::titlesInserted, this, titles);
    connect(project, &EditingProject::titlesRemoved, this, titles);
    connect(project, &EditingProject::titleMoved, this, titles);
    // An editor's change of one title's clips shows on the elements that lead to it: the canvas
    // repaints where they lie, not a page of a thousand elements. Other title changes (a rename,
    // a clip added or taken), and a page without such an element, draw the page again.
    connect(project, &EditingProject::titleChanged, this, [this](qsizetype row) {
        const DVDTitleDataRef title = m_project->titles().value(row);
        const DVDMenuRef page = currentPage();
        DVDMenuItemList leading;
        if (title && page && m_project->isTitleChangeInPlace()) {
            for (const DVDMenuItemRef &item : page->items()) {
                if (item && item->jump() == title)
                    leading.append(item);
            }
        }
        if (leading.isEmpty())
            m_menuEditor->displayCanvasItemsChanged();
        else
            redrawItems(leading);
        validateMenuItems();
    });
    // A page whose play buttons only lead elsewhere now (production's updates) redraws them
    // alone: a page of a thousand elements would be drawn whole for one button.
    connect(project,
            &EditingProject::pageItemsRewired,
            this,
            [this](const std::shared_ptr<DVDMenu> &page, const DVDMenuItemList &items) {
                if (page == currentPage())
                    m_menuEditor->expectItemsRewired(items);
            });
    connect(project, &EditingProject::pageItemsChanged, this, &MainWindowController::redrawPage);
    connect(project, &EditingProject::styleRecordChanged, this, [this] { displayCanvasView(); });
    connect(project, &EditingProject::pageAdded, this, [this] { p_initMenuDrawerInDvd(); });
    connect(project, &EditingProject::pageRemoved, this, [this] { displayCanvasView(); });
    connect(project, &EditingProject::settingsChanged, this, [this] {
        // The canvas's own flag follows the disc's.
        MenuEditViewController &editor = *m_menuEditor;
        editor.setNoMenu(dvd()->noMenu());
        editor.updateShowNoMenuView();
    });
    connect(
        project, &EditingProject::projectReplaced, this, &MainWindowController::projectReplaced);
    connect(project, &EditingProject::editedChanged, m_view, &QWidget::setWindowModified);
    connect(project, &EditingProject::packagePathChanged, this, [this](const QString &path) {
        m_view->setDocumentName(path.isEmpty() ? text("Untitled")
                                               : QFileInfo(path).completeBaseName());
    });
    // A record's new look shows on the canvas; the project already collapsed the requests. What a
    // record pushes onto an element (its still, shadow, corners, frame, text or picture kind) and
    // a title's thumbnail made since show in what the canvas keeps its pictures by.
    connect(project, &EditingProject::recordsRedrawRequested, this, [this] {
        if (m_menuEditor)
            m_menuEditor->displayCanvasItemsChanged();
    });
    // Records that named their elements: the canvas repaints where those of the shown page lie.
    connect(project,
            &EditingProject::recordItemsRedrawRequested,
            this,
            [this](const DVDMenuItemList &items) { redrawItems(items); });
}

void MainWindowController::redrawItems(const DVDMenuItemList &items)
{
    if (!m_menuEditor)
        return;
    const DVDMenuRef page = currentPage();
    if (!page)
        return;
    QSet<const DVDMenuItem *> onPage;
    for (const DVDMenuItemRef &item : page->items())
        onPage.insert(item.get());
    DVDMenuItemList shown;
    for (const DVDMenuItemRef &item : items) {
        if (item && onPage.contains(item.get()))
            shown.append(item);
    }
    // An element of another page shows when that page does, drawn as it is then.
    if (shown.isEmpty())
        return;
    // Many of them: the page is drawn whole, each element's picture made again only if it
    // changed.
    if (shown.size() <= kMostItemsRedrawnApart)
        m_menuEditor->expectItemsRewired(shown);
    m_menuEditor->displayCanvasItemsChanged();
}

void MainWindowController::redrawPage(const std::shared_ptr<DVDMenu> &page)
{
    if (page == currentPage())
        m_menuEditor->displayCanvasItemsChanged();
}

// --- The project ---------------------------------------------------------------------------------

QWidget *MainWindowController::sheetParent() const
{
    return burnSettingWindow()->isVisible() ? static_cast<QWidget *>(burnSettingWindow()) : m_view;
}

void MainWindowController::setProject(const std::shared_ptr<DVDLibrary> &dvd,
                                      const QList<std::shared_ptr<TempEditData>> &tempData,
                                      const std::shared_ptr<TempDvdData> &tempDvdData)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_project->setContents(ProjectContents{dvd, tempData, tempDvdData});
}

void MainWindowController::projectReplaced()
{
    m_menuEditor->initMenuEditItems();
    p_initMenuDrawerInDvd();
    initDVD();
    validateMenuItems();
}

void MainWindowController::newDocumentProject()
{
    m_project->newProject(NewProjectBuilder::kDefaultBitrateKbps);
}

void MainWindowController::showOpeningPackage(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return );
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    m_view->setDocumentName(QFileInfo(clean).completeBaseName());
    m_view->dvdQualityPopBtn()->setText(QString());
    m_view->capacityLabel()->setText(QString());
    m_view->capacityView()->setCapacityValue(0);
    m_view->capacityView()->update();
}

void MainWindowController::showProjectValues()
{
    DW_ASSERT_MAIN_THREAD(return );
    const QString path = packagePath();
    m_view->setDocumentName(path.isEmpty() ? text("Untitled") : QFileInfo(path).completeBaseName());
    m_quality->loadFromProject();
}

void MainWindowController::placeImportedTitles(const QList<DVDTitleDataRef> &titles)
{
    DW_ASSERT_MAIN_THREAD(return );
    ShapeView *shape = m_menuEditor->shapeView();
    shape->setShowAddFrameRect(true);
    for (const DVDTitleDataRef &title : titles)
        m_menuEditor->importFileCreateMenuItemWithDVDTitleData(title);
    shape->closeAddFrameRect();
}

// --- Window -------------------------------------------------------------------------------------

QMainWindow *MainWindowController::window() const
{
    return m_view;
}

// clang-format off
CanvasBgView *MainWindowController::canvasBgView() const { return m_view->canvasBgView(); }
CustomCapacityView *MainWindowController::capacityView() const { return m_view->capacityView(); }
QLabel *MainWindowController::capacityLabel() const { return m_view->capacityLabel(); }
QComboBox *MainWindowController::dvdModelPopButton() const { return m_view->dvdModelPopButton(); }
QPushButton *MainWindowController::dvdQualityPopBtn() const { return m_view->dvdQualityPopBtn(); }
QMenu *MainWindowController::qualityMenu() const { return m_view->qualityMenu(); }
CustomQualityWindow *MainWindowController::customQualityWnd() const { return m_view->customQualityWnd(); }
BurnSettingWindow *MainWindowController::burnSettingWindow() const { return m_view->burnSettingWindow(); }
QPushButton *MainWindowController::addVideoButton() const { return m_view->addVideoButton(); }
QPushButton *MainWindowController::burnButton() const { return m_view->burnButton(); }
QToolButton *MainWindowController::tipButton() const { return m_view->tipButton(); }
QAction *MainWindowController::menuAction(const QString &name) const { return m_view->menuAction(name); }
// clang-format on

void MainWindowController::validateMenuItems()
{
    DW_ASSERT_MAIN_THREAD(return );
    CommandEnabling::State state;
    state.windowBusy = isWindowBusy();
    state.titleSelected = m_sourceController->selectionMode() != 0;
    state.sourceHasFocus = m_firstResponderInSource;
    state.hasTitlesWithClips = hasDVDTitles();
    state.documentCommandAllowed = m_documentCommandValidator;
    state.noMenu = dvd()->noMenu();
    state.canvasSelectionDeletable = m_menuEditor->deleteShapeSelectionEnable();
    state.oneItemSelected = m_menuEditor->hasSelectedOneItem();
    state.subMenuCommandAllowed = m_menuEditor->addRemoveMenuBtnEnable();
    const QHash<QString, bool> enabled = CommandEnabling::enabledCommands(state);
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
        if (QAction *action = menuAction(it.key()))
            action->setEnabled(it.value());
    // The item commands read as the bar's buttons do.
    menuAction(QStringLiteral("editButtonMAction:"))->setText(m_menuEditor->controlEditTitle());
    menuAction(QStringLiteral("createSubmenuButtonMAction:"))
        ->setText(m_menuEditor->controlAddSubMenuTitle());
    if (QAction *chapters = menuAction(QStringLiteral("openVideoChapterWindowMAction:")))
        chapters->setEnabled(!state.windowBusy && canEditChapter());
    for (const char *name : {"openBackgroundPictrueButtonMAction:",
                             "openBackgroundMusicMAction:",
                             "openSettingWindowMAction:"})
        if (QAction *action = menuAction(QString::fromUtf8(name)))
            action->setEnabled(!state.windowBusy && !dvd()->noMenu());
    if (QAction *warning = menuAction(QStringLiteral("showWarningVideoWindow:")))
        warning->setEnabled(!state.windowBusy);
    addVideoButton()->setEnabled(enabled.value(QStringLiteral("addVideoButton")));
    if (m_previewButton)
        m_previewButton->setEnabled(!state.windowBusy);
    burnButton()->setEnabled(enabled.value(QStringLiteral("burnButton")));
}

bool MainWindowController::isWindowBusy() const
{
    if (m_isOpenPreviewWnd)
        return true;
    if (QApplication::activeModalWidget())
        return true;
    return customQualityWnd()->isVisible() || burnSettingWindow()->isVisible()
           || (m_progressWindow && m_progressWindow->window()->isVisible())
           || (m_progressController && m_progressController->isRunning());
}

std::shared_ptr<DVDMenu> MainWindowController::currentPage() const
{
    return m_menuEditor->pageInDisc();
}

void MainWindowController::updateDVDEditInterface()
{
    if (!platform::isMainThread()) {
        qCInfo(lcShell, "ignore updateDVDEditInterface in background");
        return;
    }
    updateDVDMenuInEdit(currentPage());
}

void MainWindowController::updateDVDMenuInEdit(const std::shared_ptr<DVDMenu> &page)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (page)
        dvd()->setCurrentMenu(page);
    m_project->preparePageDrawers(&MainWindowController::newMenuDrawer, /*renew=*/true);
    // Last, so that the one redraw it makes sees the drawers settled.
    m_menuEditor->updateMenuPage(page);
    // The play-button switch reaches the rebuilt pages' play buttons again.
    if (SettingWindowController *settings = m_menuEditor->settingController()) {
        settings->setShowPlayBtn(tempDvdData()->dvdShowPlayButton());
        settings->b_updateShowPlayBtn();
    }
}

void MainWindowController::p_initMenuDrawerInDvd()
{
    m_project->preparePageDrawers(&MainWindowController::newMenuDrawer, /*renew=*/false);
}

std::shared_ptr<BackgroundRenderData> MainWindowController::newMenuDrawer()
{
    const QStringList names = TransitionManager::manager().allCompositionNamesResort();
    auto drawer = std::make_shared<BackgroundRenderData>();
    drawer->setRenderName(names.isEmpty() ? QString() : names.first());
    drawer->setEveryImageDuration(4.0);
    drawer->setEveryRenderDuration(1.0);
    drawer->setUseRenderDurAsMenuDur(true);
    drawer->setImageItemArray({});
    return drawer;
}

void MainWindowController::displayCanvasView()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_menuEditor->displayCanvasView();
}

// --- Chapter editor ------------------------------------------------------------------------------

ChapterEditorWindowController *MainWindowController::chapterEditController() const
{
    return m_chapterEditor.get();
}

bool MainWindowController::canEditChapter() const
{
    // A title of one clip, or a clip selected alone.
    const DVDTitleDataRef title = m_sourceController->selectedTitle();
    if (m_sourceController->selectionMode() == 1 && (!title || title->mediaArray().size() != 1))
        return false;
    const MediaDataRef clip = selectedClipToEdit();
    return clip && !clip->isOffline();
}

void MainWindowController::openVideoChapterWindowMAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!canEditChapter() || isWindowBusy())
        return;
    m_chapterEditor->updateChapterWindowWithMedia(
        selectedClipToEdit(), project(), MessageBoxAlerts::presenter());
    validateMenuItems();
}

qsizetype MainWindowController::addNewMenuTitleWithMedias(const MediaDataList &clips,
                                                          const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return 0);
    if (clips.isEmpty() || !title)
        return 0;
    return m_project->addTitlesForClips(clips, title);
}

void MainWindowController::updateMenuItemTitleImageWithMedia(const MediaData &clip)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_project->fitTitleStillTimes(clip);
}

// --- Commands ----------------------------------------------------------------------------------

void MainWindowController::addVideoAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (isWindowBusy())
        return;
    m_sourceController->addFilesToSourceButtonAction();
}

void MainWindowController::deleteAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_sourceController->selectionMode() != 0 && m_firstResponderInSource) {
        m_sourceController->deleteAction();
        m_project->updateDvdMenu();
        return;
    }
    // The canvas's selection, never the list's titles, while the canvas has the keyboard.
    if (!m_firstResponderInSource)
        m_menuEditor->deleteShapeViewSelections();
    m_project->updateDvdMenu();
}

void MainWindowController::showTipController()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_tipPopover->adjustSize();
    // The frame's margins are the platform window's: made now, the balloon measures the size it
    // will show with.
    m_tipPopover->winId();
    const QRect button(tipButton()->mapToGlobal(QPoint(0, 0)), tipButton()->size());
    // The screen that shows the button, whichever the window started on.
    const QScreen *screen = QGuiApplication::screenAt(button.center());
    if (!screen)
        screen = tipButton()->screen();
    DW_ASSERT(screen, return );
    m_tipPopover->move(TipViewController::balloonPosition(
        button, m_tipPopover->frameGeometry().size(), screen->availableGeometry()));
    m_tipPopover->show();
}

// --- Quality and gauge ---------------------------------------------------------------------------

void MainWindowController::initDVD()
{
    DW_ASSERT_MAIN_THREAD(return );
    updateDVDEditInterface();
    m_quality->loadFromProject();
}

QImage MainWindowController::previewButtonImage() const
{
    return ApplicationImage::imageNamed(hasTitleUsed() ? QStringLiteral("preview_dvd")
                                                       : QStringLiteral("preview_dvd 2"));
}

void MainWindowController::changeCapacityValue()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_quality->changeCapacityValue();
}

// --- Production start ----------------------------------------------------------------------------

bool MainWindowController::updateDvdMenuThroughProject()
{
    DW_ASSERT_MAIN_THREAD(return false);
    m_project->updateDvdMenu();
    return true;
}

bool MainWindowController::updateProductionPagesThroughProject(bool playJumps)
{
    DW_ASSERT_MAIN_THREAD(return false);
    m_project->updateProductionPages(playJumps);
    return true;
}

void MainWindowController::editAction()
{
    DW_ASSERT_MAIN_THREAD();
    if (!m_videoEditController || isWindowBusy())
        return;
    if (const MediaDataRef clip = selectedClipToEdit())
        m_videoEditController->updateWindowWithMedia(clip, project());
}

void MainWindowController::editMedia(const MediaDataRef &clip)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_videoEditController || !clip || isWindowBusy())
        return;
    // A clip whose file was removed or replaced since it was read is offline from now on: the
    // editor says so instead of reading another file, or waiting on a FIFO, as the clip.
    if (const DVDTitleDataRef title = clip->superData())
        m_project->takeClipsWhoseFilesWentOffline({title});
    m_videoEditController->updateWindowWithMedia(clip, project());
}

void MainWindowController::showInMenu(const DVDMenuItemRef &item, const DVDMenuRef &page)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!item || !page || !dvd()->menus().contains(page))
        return;
    updateDVDMenuInEdit(page);
    m_menuEditor->setSelectedItemArray({item});
    m_menuEditor->updateCurrentItem(item);
}

bool MainWindowController::isImportFileToSource() const
{
    return m_sourceController->isImportFileToSource();
}

bool MainWindowController::canRemoveMedia() const
{
    return m_sourceController->selectionMode() != 0;
}

bool MainWindowController::canEditMenuItem() const
{
    return !dvd()->noMenu() && m_menuEditor->hasSelectedOneItem();
}

void MainWindowController::b_flushSourceSelectionWhenSelectionChanged()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The commands that read canRemoveMedia, canEditChapter and canEditMenuItem.
    validateMenuItems();
}

MediaDataRef MainWindowController::selectedClipToEdit() const
{
    // A selected clip is edited itself; a selected title through its first clip.
    if (m_sourceController->selectionMode() == 2)
        return m_sourceController->selectedMedia();
    const DVDTitleDataRef title = m_sourceController->selectedTitle();
    if (m_sourceController->selectionMode() != 1 || !title || title->mediaArray().isEmpty())
        return {};
    return title->mediaArray().first();
}
