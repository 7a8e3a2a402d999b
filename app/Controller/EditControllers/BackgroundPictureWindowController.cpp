/*
 * Edits a page's background in a sheet, either as one picture (a library background or the
 * person's own file) or as a slideshow of imported pictures with a transition, two durations and a
 * switch that lets the slideshow set the page length. The constructor builds the widgets once and
 * fills the library grid. showWindowInModel loads the current page into the sheet's fields, starts
 * an edit of the project over all pages, and opens the window. Changes stay in those fields and in
 * a preview record that is made again on every change. Apply or Apply to All writes them through
 * the project and closes; Cancel closes without writing, and each close applies the project edit
 * once. Imports decode and crop on a worker, and the results are inserted on the main thread.
 */
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/Function/MenuEditControllerInterface.h"
#include "app/Controller/EditControllers/PageDialogRules.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/Transition/TransitionManager.h"
#include "app/View/MenuEditView/BackPicListLayout.h"
#include "app/View/MenuEditView/BackPicTableView.h"
#include "app/View/MenuEditView/BackgroundPictureBackViews.h"
#include "app/View/MenuEditView/MultiBackPicturePreviewView.h"
#include "app/View/MenuEditView/MultiListImageItemView.h"
#include "app/View/MenuEditView/SingleBackgroundView.h"
#include "app/View/ReturnKeyGuard.h"
#include "platform/ChosenPicture.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

using namespace Discwright;

namespace {

// Looks a user-visible string up in the string table by its key.
QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

// The preview timer's period, in milliseconds here and in seconds below; each timeout adds
// kPreviewTick to the play time, so the two must stay equal.
constexpr int kPreviewTickMs = 50;
constexpr double kPreviewTick = 0.05;
// A library cell's picture is kept at this many pixels per point of its picture area.
constexpr double kCellPictureScale = 2.0;

} // namespace

// What the worker hands back for one file: only images it made itself.
struct BackgroundPictureWindowController::Decoded
{
    QString path;
    // Both crops are needed: a file whose 4:3 or 16:9 crop comes out null is left out of the
    // import.
    QImage preview4_3;
    QImage preview16_9;
};

// Reads the file as it is shown and crops it to size through croppedPreview, so a null picture or
// an empty size gives a null image.
QImage BackgroundPictureWindowController::imageWithPath(const QString &path, QSizeF size)
{
    return croppedPreview(platform::readChosenPicture(path, platform::PictureOrientation::AsShown),
                          size);
}

QImage BackgroundPictureWindowController::croppedPreview(const QImage &picture, QSizeF size)
{
    // A null result is how a failed file shows itself to the import, which drops it.
    if (picture.isNull() || size.isEmpty())
        return {};
    // The source rectangle from centreCropRect is scaled into the whole result, so the output
    // always has exactly the requested size.
    const QRectF source = BackPicListLayout::centreCropRect(QSizeF(picture.size()), size);
    QImage result(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so it is filled first; any area the drawing leaves
    // uncovered stays transparent.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(result.size())), picture, source);
    painter.end();
    return result;
}

BackgroundPictureWindowController::BackgroundPictureWindowController(
    MainWindowControllerInterface &owner, MenuEditControllerInterface &delegate)
    : m_owner(owner)
    , m_delegate(delegate)
{
    DW_ASSERT_MAIN_THREAD();
    // The slideshow starts on the first transition name of the resorted list, or an empty name
    // when the list is empty.
    m_slideshow.renderName = TransitionManager::manager().allCompositionNamesResort().value(0);
    m_playerTimer.setInterval(kPreviewTickMs);
    connect(&m_playerTimer, &QTimer::timeout, this, [this] { updateBackPreviewImage(); });
    // Order matters: buildWindow makes the preview view, the grid content and the stacked pages
    // that the three calls after it use.
    buildWindow();
    renewPreviewRecord();
    loadBackgroundView();
    pictureModeChanged(0);
}

BackgroundPictureWindowController::~BackgroundPictureWindowController()
{
    // Cancelling lets the worker stop at its next file rather than decode the rest for a sheet
    // that is going away.
    m_importJob.cancel();
    // The window is made without a parent, so the sheet deletes it itself.
    delete m_window;
}

// --- The sheet's widgets --------------------------------------------------------------------------

void BackgroundPictureWindowController::buildWindow()
{
    m_window = new QDialog();
    ReturnKeyGuard::install(m_window);
    m_window->setObjectName(QStringLiteral("BackgroundPictureWindowController"));
    m_window->setWindowTitle(text("Background"));
    // Window-modal: only the window it sits on is blocked, not the whole application.
    m_window->setWindowModality(Qt::WindowModal);
    m_window->setStyleSheet(
        QStringLiteral("QDialog { background: #262626; } QLabel, QCheckBox { color: #e0e0e0; }"));
    m_window->resize(760, 520);
    // Apply, Apply to All, Cancel and Escape all end in done(), which emits finished, so every
    // close passes through windowWillClose.
    connect(m_window, &QDialog::finished, this, [this] { windowWillClose(); });
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new BackgroundPictureTopBackView(m_window);
    auto *topRow = new QHBoxLayout(top);
    auto *modes = new QButtonGroup(top);
    topRow->addStretch(1);
    // The button ids 0 and 1 match the order of the stacked pages (single picture first, slideshow
    // second), and the names pictureMode0 and pictureMode1 are the ones pictureModeChanged looks
    // up.
    int index = 0;
    for (const char *title : {"Picture", "Slideshow"}) {
        auto *mode = new QPushButton(text(title), top);
        mode->setObjectName(QStringLiteral("pictureMode%1").arg(index));
        mode->setCheckable(true);
        mode->setAutoDefault(false);
        modes->addButton(mode, index++);
        m_buttons.insert(mode->objectName(), mode);
        topRow->addWidget(mode);
    }
    topRow->addStretch(1);
    connect(modes, &QButtonGroup::idClicked, this, [this](int id) { pictureModeChanged(id); });
    layout->addWidget(top);

    auto *tabs = new QStackedWidget(m_window);
    // The page order must stay single, then slideshow: m_pictureMode is used directly as the
    // stacked widget's index.
    tabs->addWidget(buildSinglePage());
    tabs->addWidget(buildSlideshowPage());
    m_tabs = tabs;
    layout->addWidget(tabs, 1);

    auto *bottom = new BackgroundPictureBottomBackView(m_window);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->addStretch(1);
    // Each button is also stored by its object name, which is how button() and the refresh code
    // find it again.
    const auto addButton = [&](const char *name, const char *title, auto action) {
        auto *button = new QPushButton(text(title), bottom);
        button->setObjectName(QString::fromUtf8(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        m_buttons.insert(QString::fromUtf8(name), button);
        bottomRow->addWidget(button);
        return button;
    };
    addButton("cancelButton", "Cancel", [this] { cancelAction(); });
    addButton("applyToAllButton", "Apply to All", [this] { applyToAllAction(); });
    // Apply is the default button, the one Return presses.
    addButton("applyButton", "Apply", [this] { applyAction(); })->setDefault(true);
    layout->addWidget(bottom);

    // A busy indicator (range 0 to 0) with no cancel button, kept open (no auto close or reset)
    // until importFinished hides it, and shown at once (minimum duration 0) when an import opens
    // it.
    m_importPhotoWindow = new QProgressDialog(m_window);
    m_importPhotoWindow->setObjectName(QStringLiteral("importPhotoWindow"));
    m_importPhotoWindow->setLabelText(text("Importing pictures..."));
    m_importPhotoWindow->setRange(0, 0);
    m_importPhotoWindow->setCancelButton(nullptr);
    m_importPhotoWindow->setWindowModality(Qt::WindowModal);
    m_importPhotoWindow->setAutoClose(false);
    m_importPhotoWindow->setAutoReset(false);
    m_importPhotoWindow->setMinimumDuration(0);
    // reset() stops the progress dialog's own show timer, so the dialog does not appear by itself
    // before any import.
    m_importPhotoWindow->reset();
    m_importPhotoWindow->hide();
}

QWidget *BackgroundPictureWindowController::buildSinglePage()
{
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout();
    m_useLocalPicBox = new QCheckBox(text("Use my own picture"), page);
    m_useLocalPicBox->setObjectName(QStringLiteral("useLocalPic"));
    // clicked comes only from the person, not from setChecked, so refreshSingleControls can set
    // the box without calling back here.
    connect(
        m_useLocalPicBox, &QCheckBox::clicked, this, [this](bool on) { useLocalPicChanged(on); });
    row->addWidget(m_useLocalPicBox);
    m_pathLabel = new QLabel(page);
    m_pathLabel->setObjectName(QStringLiteral("loclPicPath"));
    row->addWidget(m_pathLabel, 1);
    auto *choose = new QPushButton(text("Choose..."), page);
    choose->setObjectName(QStringLiteral("chooseBackgroundPictureButton"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this] { chooseBackgroundPictureAction(); });
    m_buttons.insert(choose->objectName(), choose);
    row->addWidget(choose);
    layout->addLayout(row);
    m_gridScroll = new QScrollArea(page);
    m_gridScroll->setObjectName(QStringLiteral("backgroundScrollView"));
    // Not resizable: layoutFrameView sizes the grid content itself from the viewport's width.
    m_gridScroll->setWidgetResizable(false);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar shows only with rows below the view; the columns make room for it then.
    m_gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport's resizes reach eventFilter, which lays the grid out again.
    m_gridScroll->viewport()->installEventFilter(this);
    m_gridScroll->setStyleSheet(QStringLiteral("QScrollArea { background: #1e1e1e; }"));
    // The cells are children of this widget and are placed on it by layoutFrameView.
    m_backgroundTableView = new QWidget();
    m_backgroundTableView->setObjectName(QStringLiteral("backgroundTableView"));
    m_backgroundTableView->setAutoFillBackground(true);
    QPalette dark = m_backgroundTableView->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    m_backgroundTableView->setPalette(dark);
    m_gridScroll->setWidget(m_backgroundTableView);
    layout->addWidget(m_gridScroll, 1);
    return page;
}

QWidget *BackgroundPictureWindowController::buildSlideshowPage()
{
    auto *page = new QWidget();
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout();
    m_listScroll = new QScrollArea(page);
    m_listScroll->setObjectName(QStringLiteral("listScrollView"));
    m_listScroll->setFixedWidth(220);
    m_listScroll->setWidgetResizable(false);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listTableView = new BackPicTableView(*this);
    m_listTableView->setObjectName(QStringLiteral("listTableView"));
    m_listTableView->resize(200, 400);
    m_listScroll->setWidget(m_listTableView);
    // Its resizes reach eventFilter, which reloads the list.
    m_listScroll->viewport()->installEventFilter(this);
    m_listScroll->setStyleSheet(QStringLiteral("QScrollArea { background: #1e1e1e; }"));
    left->addWidget(m_listScroll, 1);
    auto *listButtons = new QHBoxLayout();
    const auto addButton = [&](QBoxLayout *row, const char *name, const char *title, auto action) {
        auto *button = new QPushButton(text(title), page);
        button->setObjectName(QString::fromUtf8(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        m_buttons.insert(QString::fromUtf8(name), button);
        row->addWidget(button);
        return button;
    };
    // Added pictures go at the end of the list; the index is kept until the import finishes.
    addButton(listButtons, "addPictureButton", "Add...", [this] { addPictureToSouceAction(); });
    addButton(listButtons, "deletePictureButton", "Remove", [this] {
        deleteSelectPictureInSourceAction();
    });
    left->addLayout(listButtons);
    layout->addLayout(left);

    auto *right = new QVBoxLayout();
    m_previewView = new MultiBackPicturePreviewView(page);
    m_previewView->setObjectName(QStringLiteral("previewView"));
    m_previewView->setMinimumSize(400, 225);
    right->addWidget(m_previewView, 1);
    auto *playRow = new QHBoxLayout();
    addButton(playRow, "playButton", "Play", [this] { playButtonAction(); })->setFlat(true);
    m_timeLabel = new QLabel(page);
    m_timeLabel->setObjectName(QStringLiteral("playerTimeString"));
    playRow->addWidget(m_timeLabel);
    playRow->addStretch(1);
    right->addLayout(playRow);

    auto *form = new QFormLayout();
    m_renderPopUpBtn = new QComboBox(page);
    m_renderPopUpBtn->setObjectName(QStringLiteral("renderPopUpBtn"));
    m_renderPopUpBtn->addItems(TransitionManager::manager().allCompositionNamesResort());
    // activated fires only on a person's choice, so setting the index while the sheet opens does
    // not reach this handler.
    connect(m_renderPopUpBtn, &QComboBox::activated, this, [this](int i) {
        renderPopUpButtonChangedAction(m_renderPopUpBtn->itemText(i));
    });
    const auto caption = [&](const char *title) { return new QLabel(text(title), page); };
    form->addRow(caption("Transition"), m_renderPopUpBtn);
    // The slider works in tenths of a second and sends its value as seconds text through the same
    // handler as the typed field, so both go through the same clamping; for example, a slider
    // value of 25 arrives as "2.5".
    const auto durationRow = [&](const char *name, QSlider *&slider, int from, int to, auto typed) {
        auto *row = new QHBoxLayout();
        slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QString::fromUtf8(name) + QStringLiteral("Slider"));
        // Tenths of a second.
        slider->setRange(from, to);
        auto *field = new QLineEdit(page);
        field->setObjectName(QString::fromUtf8(name) + QStringLiteral("Field"));
        field->setFixedWidth(60);
        m_fields.insert(QString::fromUtf8(name), field);
        connect(field, &QLineEdit::editingFinished, this, [this, field, typed] {
            (this->*typed)(field->text());
        });
        // The handler ends in refreshSlideshowControls, which sets the slider under a signal
        // blocker, so this connection does not loop.
        connect(slider, &QSlider::valueChanged, this, [this, typed](int value) {
            (this->*typed)(QString::number(value / 10.0));
        });
        row->addWidget(slider, 1);
        row->addWidget(field);
        return row;
    };
    // The slider covers 1.0 to 8.0 seconds; a typed value is clamped by PageDialogRules instead.
    form->addRow(caption("Picture duration"),
                 durationRow("imageDuration",
                             m_imageSlider,
                             10,
                             80,
                             &BackgroundPictureWindowController::imageDurationFieldAction));
    // The slider covers 0.0 to 4.0 seconds.
    form->addRow(caption("Transition duration"),
                 durationRow("renderDuration",
                             m_renderSlider,
                             0,
                             40,
                             &BackgroundPictureWindowController::renderDurationFieldAction));
    m_lengthBox = new QCheckBox(text("The slideshow sets the menu length"), page);
    m_lengthBox->setObjectName(QStringLiteral("useRenderDurAsMenuDur"));
    // Only a person's click changes the switch; the refresh sets it under a blocker.
    connect(
        m_lengthBox, &QCheckBox::clicked, this, [this](bool on) { setUseRenderDurAsMenuDur(on); });
    form->addRow(QString(), m_lengthBox);
    right->addLayout(form);
    layout->addLayout(right, 1);
    return page;
}

QList<DVDMenuBackgroundResourceRef> BackgroundPictureWindowController::libraryBackgrounds() const
{
    // The cells are made with the sheet, before any opening hands it the project: the shared
    // library then, which is the one the project answers.
    return m_project ? m_project->templateLibrary().backgrounds()
                     : DVDLibraryResource::share()->backgrounds();
}

void BackgroundPictureWindowController::loadBackgroundView()
{
    // Runs once, from the constructor, before any project is handed over, so the grid shows the
    // library as it was when the sheet was made.
    for (const DVDMenuBackgroundResourceRef &source : libraryBackgrounds()) {
        auto *cell = new SingleBackgroundView(*this, m_backgroundTableView);
        cell->setBackSource(source);
        // A provisional size, set before imageRect() is read for the picture's scale;
        // layoutFrameView places the cells afterwards.
        cell->setGeometry(0, 0, 100, 90);
        // The main window builds this sheet at start and keeps it: a cell keeps its picture at
        // the size it shows it (twice over, for a high-density screen), not the whole page
        // background, which for the shipped library alone would hold tens of MB for the
        // application's lifetime.
        const QImage picture = source ? source->backgroundImage() : QImage();
        // For example, an image area of 80 by 60 gives 160 by 120, and a 1920 by 1080 background
        // is scaled to 160 by 90 keeping its aspect; a picture already within that size, or a null
        // one, is kept as it is.
        const QSize shown = (cell->imageRect().size() * kCellPictureScale).toSize();
        cell->setImage(picture.width() > shown.width() || picture.height() > shown.height()
                           ? picture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : picture);
        m_backgroundCells.append(cell);
    }
    layoutFrameView();
}

bool BackgroundPictureWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport that changed size (its scroll bar came or went, the sheet was resized) lays its
    // content out again to fit it.
    if (event->type() == QEvent::Resize) {
        if (m_gridScroll && watched == m_gridScroll->viewport())
            layoutFrameView();
        else if (m_listScroll && watched == m_listScroll->viewport() && m_listTableView)
            m_listTableView->reloadView();
    }
    // The event is always passed on and never consumed.
    return QObject::eventFilter(watched, event);
}

void BackgroundPictureWindowController::layoutFrameView()
{
    // The grid needs a column at least: a content width of 110 points.
    const QSizeF content(std::max(110, m_gridScroll->viewport()->width()),
                         m_gridScroll->viewport()->height());
    // The grid's document size becomes the content's size, which is what makes the vertical bar
    // appear when rows go below the view.
    const BackPicListLayout::GridLayout grid
        = BackPicListLayout::layoutFrameView(content, int(m_backgroundCells.size()));
    m_backgroundTableView->resize(grid.documentSize.toSize());
    // Bounded by both counts, so a layout with fewer rectangles than cells leaves the extra cells
    // where they were.
    for (int i = 0; i < m_backgroundCells.size() && i < grid.cells.size(); ++i)
        m_backgroundCells.at(i)->setGeometry(grid.cells.at(i).toRect());
}

// --- Opening and closing --------------------------------------------------------------------------

DVDMenuRef BackgroundPictureWindowController::currentMenu() const
{
    // The page being edited, as the menu editor reports it; null when there is none.
    return m_delegate.pageInDisc();
}

bool BackgroundPictureWindowController::isOpen() const
{
    return m_window->isVisible();
}

qint64 BackgroundPictureWindowController::aspectType() const
{
    const DVDMenuRef page = currentMenu();
    // With no page, the fallback value 1 is answered.
    return page ? page->aspectType() : 1;
}

void BackgroundPictureWindowController::showWindowInModel(EditingProject &project,
                                                          AlertPresenter &alerts)
{
    DW_ASSERT_MAIN_THREAD(return );
    // The project is kept after closing, which makes libraryBackgrounds read the project's library
    // from then on; the presenter is cleared at close.
    m_project = &project;
    m_alerts = &alerts;
    const DVDMenuRef page = currentMenu();
    m_lastRefusal.clear();
    // A page that uses its slideshow opens on the slideshow tab, and any other page, or no page,
    // on the single picture tab.
    pictureModeChanged(page && page->use_menu_drawer() ? 1 : 0);
    // The page's own background is selected, even when settingWhenMenuChangedWithMenu then counts
    // it as the person's own picture.
    m_selectedSource = page ? page->backgroundResource() : nullptr;
    settingWhenMenuChangedWithMenu(page);
    const auto drawer
        = page ? std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer()) : nullptr;
    // Without a slideshow record of this type, the slideshow settings stay as the last opening
    // left them, and the list stays empty because the last close cleared it.
    if (drawer) {
        // findText answers -1 for a name that is not in the pop-up; the pop-up then keeps its
        // previous choice while m_slideshow still takes the page's name.
        const int found = m_renderPopUpBtn->findText(drawer->renderName());
        if (found >= 0)
            m_renderPopUpBtn->setCurrentIndex(found);
        // In the aggregate's order: transition name, picture duration, transition duration, and
        // whether the slideshow sets the page length.
        m_slideshow = {drawer->renderName(),
                       drawer->everyImageDuration(),
                       drawer->everyRenderDuration(),
                       drawer->useRenderDurAsMenuDur()};
        // The page's pictures are shared records that never change; the list is the sheet's.
        m_multiSourceArray = drawer->imageItemArray();
    }
    // Made again only now, so the preview draws the slideshow just loaded.
    renewPreviewRecord();
    if (page)
        m_previewView->setPageSize(page->menuSize());
    // Done only when the parent differs; setParent replaces the flags, so Qt::Dialog is added back
    // to keep the sheet a window rather than a child widget.
    if (QWidget *parent = m_owner.sheetParent(); parent && m_window->parentWidget() != parent)
        m_window->setParent(parent, m_window->windowFlags() | Qt::Dialog);
    m_window->setWindowModality(Qt::WindowModal);
    // Re-arms windowWillClose for this opening.
    m_closing = false;
    // The sheet's edit of the project: the pages as they were (Apply to All reaches them all);
    // its close rebuilds the pages once.
    ObjectList touched;
    for (const auto &each : project.dvd()->menus())
        touched << each;
    project.startEdit(m_window->windowTitle(), touched, EditingProject::EditClose::RebuildPages);
    // Marks the edit so that exactly one close applies it.
    m_editOpen = true;
    // open() returns at once; the sheet goes on through its signals.
    m_window->open();
    // Laid out again now that the window is open, at the viewport's current width.
    layoutFrameView();
    // Selects the first picture when the loaded list has one and nothing is selected.
    reloadTableViewAndSelectionAfterImport();
    refreshSlideshowControls();
    refreshSingleControls();
}

void BackgroundPictureWindowController::settingWhenMenuChangedWithMenu(const DVDMenuRef &page)
{
    // The background counts as a library one when the page has none or its path equals a library
    // background's path; anything else is the person's own picture, whose path and resource are
    // kept so that Apply can write it back.
    const DVDMenuBackgroundResourceRef resource = page ? page->backgroundResource() : nullptr;
    bool library = !resource;
    for (const DVDMenuBackgroundResourceRef &source : libraryBackgrounds())
        if (resource && source && source->fullPath() == resource->fullPath())
            library = true;
    m_useLocalPic = !library;
    m_loclPicPath = library ? QString() : resource->fullPath();
    m_originPicResource = library ? nullptr : resource;
}

void BackgroundPictureWindowController::writeToPage(const DVDMenuRef &page)
{
    // The own picture is written only when its switch is on, a path is set and its resource is
    // held; otherwise the selected library background is written, which may be null.
    const DVDMenuBackgroundResourceRef background
        = m_useLocalPic && !m_loclPicPath.isEmpty() && m_originPicResource ? m_originPicResource
                                                                           : m_selectedSource;
    // The slideshow part is written only when the page already holds a slideshow record of this
    // type; none is made here.
    const auto drawer = std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer());
    // The sheet's values are written whole, changed or not: the close marks the project only for
    // a page that really changed.
    m_project->editPage(
        page,
        [&] {
            page->setUse_menu_drawer(m_pictureMode != 0);
            page->setBackgroundResource(background);
            // The page's image is rebuilt after its resource is set.
            page->updateBackgroundImage();
            if (!drawer)
                return;
            drawer->setRenderName(m_slideshow.renderName);
            drawer->setEveryImageDuration(m_slideshow.imageDuration);
            drawer->setEveryRenderDuration(m_slideshow.renderDuration);
            drawer->setUseRenderDurAsMenuDur(m_slideshow.setsPageLength);
            // Each page its own list; the pictures themselves are shared and never change.
            drawer->setImageItemArray(BackPictureItemList(m_multiSourceArray));
            // Rebuilds the page's render now that its name or durations may have changed.
            drawer->b_updateCurrentRenderWithNameOrSizeChanged();
        },
        true);
}

void BackgroundPictureWindowController::updatePageLengths()
{
    // The pages that last as long as their slideshow follow the one written; the project tells
    // the views, and the close marks it when a length really changed.
    m_project->updateProductionPages(false);
}

void BackgroundPictureWindowController::applyAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(m_project, return );
    // Without a page, nothing is written and the sheet only closes.
    if (const DVDMenuRef page = currentMenu()) {
        writeToPage(page);
        updatePageLengths();
    }
    // Written before done(), because done() leads through finished to windowWillClose, which
    // applies the project edit.
    m_window->done(QDialog::Accepted);
}

void BackgroundPictureWindowController::applyToAllAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(m_project, return );
    // Every page gets the same background and a copy of the same slideshow; page lengths are
    // brought up to date once, after all pages are written.
    for (const auto &page : m_project->dvd()->menus())
        writeToPage(page);
    updatePageLengths();
    m_window->done(QDialog::Accepted);
}

void BackgroundPictureWindowController::cancelAction()
{
    // The close still applies the project edit, but the sheet has written nothing to the pages
    // then.
    m_window->done(QDialog::Rejected);
}

void BackgroundPictureWindowController::windowWillClose()
{
    DW_ASSERT_MAIN_THREAD(return );
    // finished can reach here more than once per opening; only the first call does the work until
    // the next opening clears the flag.
    if (m_closing)
        return;
    m_closing = true;
    // Brings the canvas back before the preview is stopped and the list is dropped.
    m_delegate.displayCanvasView();
    stop();
    // deleteLater rather than delete: a row may still be handling the event that led to this
    // close.
    for (MultiListImageItemView *row : std::as_const(m_multiSourceViewArray))
        row->deleteLater();
    m_multiSourceViewArray.clear();
    // Clears the list and renews the preview record; pages keep their own copies.
    setMultiSourceArray({});
    m_listTableView->reloadView();
    // A refusal after the close is still recorded in m_lastRefusal but no longer shown.
    m_alerts = nullptr;
    // std::exchange clears the flag as it tests it, so the edit is applied exactly once.
    if (m_project && std::exchange(m_editOpen, false))
        m_project->apply();
}

// --- Single picture -------------------------------------------------------------------------------

void BackgroundPictureWindowController::pictureModeChanged(int mode)
{
    // Any other id is clamped to 0 or 1; pictureModeChanged is also called with 0 from the
    // constructor.
    m_pictureMode = std::clamp(mode, 0, 1);
    static_cast<QStackedWidget *>(m_tabs)->setCurrentIndex(m_pictureMode);
    // The mode buttons share an exclusive QButtonGroup, so checking one unchecks the other.
    if (QPushButton *button = m_buttons.value(QStringLiteral("pictureMode%1").arg(m_pictureMode)))
        button->setChecked(true);
}

void BackgroundPictureWindowController::setSelectedSource(
    const DVDMenuBackgroundResourceRef &source)
{
    // Only stored; whoever calls this redraws.
    m_selectedSource = source;
}

void BackgroundPictureWindowController::setUseLocalPic(bool use)
{
    m_useLocalPic = use;
    refreshSingleControls();
}

void BackgroundPictureWindowController::useLocalPicChanged(bool use)
{
    // This path also puts the checkbox back to off.
    if (use && m_loclPicPath.isEmpty()) {
        // Nothing to use yet: the switch stays off until a file is chosen.
        refreshSingleControls();
        return;
    }
    m_useLocalPic = use;
    // Turning the switch off while the own file is also the selected library entry falls back to
    // the first library background, or to null when the library is empty.
    if (!use && m_selectedSource && m_selectedSource->fullPath() == m_loclPicPath)
        m_selectedSource = libraryBackgrounds().value(0);
    displayBackgroundTableView();
}

void BackgroundPictureWindowController::chooseBackgroundPictureAction()
{
    // Only the first chosen file is used; an empty answer leaves everything as it is.
    const QString path
        = OpenPanel::shared()
              .chooseFiles(m_window, OpenPanel::Kind::Pictures, text("Choose a Picture"))
              .value(0);
    if (!path.isEmpty())
        chooseLocalPicture(path);
}

bool BackgroundPictureWindowController::chooseLocalPicture(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const DVDMenuBackgroundResourceRef resource = DVDMenuBackgroundResource::resourceWithPath(path);
    if (!resource) {
        // Taken as it is, it would leave the page without a background after Apply.
        showRefusal(text("The file is not a picture that can be read."));
        return false;
    }
    // The switch is not turned on here: the person checks the box, which useLocalPicChanged now
    // allows because a path is set.
    m_lastRefusal.clear();
    m_loclPicPath = path;
    m_originPicResource = resource;
    displayBackgroundTableView();
    return true;
}

void BackgroundPictureWindowController::showRefusal(const QString &message)
{
    // Recorded even when closed, so lastRefusal answers either way.
    m_lastRefusal = message;
    Alert alert = Alert::ok(Alert::Style::Warning, text("The picture cannot be used."), message);
    alert.name = QStringLiteral("pictureRefusal");
    // Only the open sheet tells the person.
    if (m_alerts)
        m_alerts->beginSheet(alert, m_window);
}

void BackgroundPictureWindowController::displayBackgroundTableView()
{
    refreshSingleControls();
    // Every cell is repainted, since which one shows as chosen may have changed.
    for (SingleBackgroundView *cell : std::as_const(m_backgroundCells))
        cell->update();
    m_backgroundTableView->update();
}

void BackgroundPictureWindowController::refreshSingleControls()
{
    // The blocker keeps toggled and stateChanged from reaching listeners while the box is set from
    // the stored value.
    const QSignalBlocker block(m_useLocalPicBox);
    m_useLocalPicBox->setChecked(m_useLocalPic);
    m_pathLabel->setText(m_loclPicPath);
}

// --- Slideshow -----------------------------------------------------------------------------------

void BackgroundPictureWindowController::setMultiSourceArray(const BackPictureItemList &pictures)
{
    // Every change to the list renews the preview record, so the preview never draws a list other
    // than the sheet's own.
    m_multiSourceArray = pictures;
    renewPreviewRecord();
}

void BackgroundPictureWindowController::renewPreviewRecord()
{
    // A record of the sheet's own, which no page holds: the preview draws it, and it is made
    // again rather than changed, so that no slideshow of the project is ever written here.
    auto record = std::make_shared<BackgroundRenderData>();
    record->setRenderName(m_slideshow.renderName);
    record->setEveryImageDuration(m_slideshow.imageDuration);
    record->setEveryRenderDuration(m_slideshow.renderDuration);
    record->setUseRenderDurAsMenuDur(m_slideshow.setsPageLength);
    record->setImageItemArray(m_multiSourceArray);
    // Kept as the current record alongside the preview's own reference.
    m_currentRenderData = record;
    m_previewView->setData(record);
}

MultiListImageItemView *BackgroundPictureWindowController::b_findImageDataViewWithData(
    const BackPictureItemRef &picture) const
{
    // Compares shared pointers, so it finds the row of that very record, not one with an equal
    // path.
    for (MultiListImageItemView *row : m_multiSourceViewArray)
        if (row->data() == picture)
            return row;
    return nullptr;
}

void BackgroundPictureWindowController::b_selectBackImageItem(const BackPictureItemRef &picture)
{
    m_selectedImageItem = picture;
    // Asking for null selects the first picture whenever the list has one.
    if (!picture && !m_multiSourceArray.isEmpty())
        m_selectedImageItem = m_multiSourceArray.first();
    for (MultiListImageItemView *row : std::as_const(m_multiSourceViewArray))
        row->update();
    m_listTableView->update();
}

void BackgroundPictureWindowController::b_selectNextImageDataWhenDelete()
{
    // Runs before the removal, while the selection is still in the list: [A, B, C] with B selected
    // moves to C, with C selected moves back to B, and a list of [A] alone leaves nothing
    // selected.
    const qsizetype at = m_multiSourceArray.indexOf(m_selectedImageItem);
    if (at >= 0)
        m_selectedImageItem = m_multiSourceArray.value(at + 1, m_multiSourceArray.value(at - 1));
    else
        m_selectedImageItem = nullptr;
    m_listTableView->update();
}

void BackgroundPictureWindowController::b_imageSourceHasChanged()
{
    // Drops the pending insert position, which only an import in progress needs.
    m_insertIndex = -1;
    // Any change to the list stops the preview and rewinds it to 0.
    stop();
    refreshSlideshowControls();
}

void BackgroundPictureWindowController::reloadTableViewAndSelectionAfterImport()
{
    m_listTableView->reloadView();
    b_imageSourceHasChanged();
    // A selection no longer in the list is dropped, and then the first picture is selected if
    // there is one.
    if (!m_multiSourceArray.contains(m_selectedImageItem))
        m_selectedImageItem = nullptr;
    if (!m_selectedImageItem && !m_multiSourceArray.isEmpty())
        b_selectBackImageItem(m_multiSourceArray.first());
}

void BackgroundPictureWindowController::addPictureToSouceAction()
{
    const QStringList paths = OpenPanel::shared().chooseFiles(
        m_window, OpenPanel::Kind::Pictures, text("Add Pictures"));
    if (paths.isEmpty())
        return;
    // The insert position is read by importFinished once the worker is done.
    m_insertIndex = int(m_multiSourceArray.size());
    importImageDataFromFileWithSheet(paths);
}

bool BackgroundPictureWindowController::importImageDataFromFileWithSheet(const QStringList &paths)
{
    DW_ASSERT_MAIN_THREAD(return false);
    // Only one import runs at a time; paths asked for during one are dropped, and false is
    // answered.
    if (m_importing)
        return false;
    m_importing = true;
    m_importPhotoWindow->open();
    // The paths are captured by value, and the work touches no member of the sheet.
    auto work = [paths](const Discwright::JobToken &job) -> Discwright::JobRunner::Delivery {
        QList<Decoded> decoded;
        for (const QString &path : paths) {
            // Checked between files, so cancelling stops the loop at the next file.
            if (job.isCancelled())
                return {};
            // Through the chosen-file reader: a FIFO among the paths would otherwise hold this
            // job, and with it the next import.
            const QImage picture
                = platform::readChosenPicture(path, platform::PictureOrientation::AsShown);
            // previewSize4_3 and previewSize16_9 are called off the main thread here, inside the
            // worker.
            Decoded one{path,
                        croppedPreview(picture, previewSize4_3()),
                        croppedPreview(picture, previewSize16_9())};
            if (!one.preview4_3.isNull() && !one.preview16_9.isNull())
                decoded.append(one);
        }
        // importFinished asserts the main thread, so the delivery is expected to run there.
        return [decoded, job] {
            // Only while the sheet lives: the job's receiver.
            if (auto *sheet = qobject_cast<BackgroundPictureWindowController *>(job.receiver()))
                sheet->importFinished(decoded);
        };
    };
    // The job is kept so the destructor can cancel it.
    m_importJob = Discwright::JobRunner::shared().start(this, std::move(work));
    return true;
}

void BackgroundPictureWindowController::importFinished(const QList<Decoded> &decoded)
{
    DW_ASSERT_MAIN_THREAD(return );
    BackPictureItemList pictures = m_multiSourceArray;
    int at = m_insertIndex;
    // A position of -1 or past the end appends; for example, with 3 pictures and a position of 3,
    // two new files land at 3 and 4 in the order chosen.
    if (at < 0 || at > pictures.size())
        at = int(pictures.size());
    for (const Decoded &one : decoded) {
        auto picture = std::make_shared<BackPictureItem>();
        picture->setPath(one.path);
        picture->setPreviewImage4_3(one.preview4_3);
        picture->setPreviewImage16_9(one.preview16_9);
        pictures.insert(at++, picture);
    }
    // One assignment for the whole batch, so the preview record is renewed once.
    setMultiSourceArray(pictures);
    m_importPhotoWindow->reset();
    m_importPhotoWindow->hide();
    // Cleared only here, after a delivery; from now on the next import is accepted.
    m_importing = false;
    // This also resets the insert position and stops the preview.
    reloadTableViewAndSelectionAfterImport();
}

void BackgroundPictureWindowController::deleteSelectPictureInSourceAction()
{
    // The list view removes the pictures and calls back into the sheet for the selection.
    m_listTableView->deleteSelectedItems();
}

void BackgroundPictureWindowController::renderPopUpButtonChangedAction(const QString &name)
{
    m_slideshow.renderName = name;
    renewPreviewRecord();
    // The preview is stopped and rewound, so it plays again from the start with the new
    // transition.
    stop();
}

void BackgroundPictureWindowController::imageDurationFieldAction(const QString &typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    if (ok) {
        // The range is PageDialogRules', and the field then shows the clamped value.
        m_slideshow.imageDuration = PageDialogRules::clampImageDuration(value);
        renewPreviewRecord();
    }
    stop();
    refreshSlideshowControls();
}

void BackgroundPictureWindowController::renderDurationFieldAction(const QString &typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    if (ok) {
        m_slideshow.renderDuration = PageDialogRules::clampRenderDuration(value);
        renewPreviewRecord();
    }
    stop();
    refreshSlideshowControls();
}

void BackgroundPictureWindowController::setUseRenderDurAsMenuDur(bool use)
{
    m_slideshow.setsPageLength = use;
    renewPreviewRecord();
}

// Writes the stored values back into every slideshow control, the play button and the time label.
void BackgroundPictureWindowController::refreshSlideshowControls()
{
    const double image = m_slideshow.imageDuration;
    const double render = m_slideshow.renderDuration;
    {
        // Without the blockers, setting a slider would emit valueChanged and run the duration
        // handler again.
        const QSignalBlocker a(m_imageSlider), b(m_renderSlider), c(m_lengthBox);
        // The sliders round to tenths, for example 2.54 s becomes 25, while the fields show the
        // value unrounded.
        m_imageSlider->setValue(int(std::lround(image * 10)));
        m_renderSlider->setValue(int(std::lround(render * 10)));
        m_lengthBox->setChecked(m_slideshow.setsPageLength);
    }
    m_fields.value(QStringLiteral("imageDuration"))->setText(QString::number(image));
    m_fields.value(QStringLiteral("renderDuration"))->setText(QString::number(render));
    m_timeLabel->setText(playerTimeString());
    QPushButton *play = m_buttons.value(QStringLiteral("playButton"));
    // When the image is missing, the button shows its tooltip text instead of an icon.
    const QImage picture = ApplicationImage::imageNamed(m_isPlay ? QStringLiteral("EditPause")
                                                                 : QStringLiteral("EditPlay"));
    play->setToolTip(m_isPlay ? text("Pause") : text("Play"));
    play->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    play->setText(picture.isNull() ? play->toolTip() : QString());
    // Remove is enabled only while a picture is selected.
    m_buttons.value(QStringLiteral("deletePictureButton"))
        ->setEnabled(m_selectedImageItem != nullptr);
}

// --- Preview -------------------------------------------------------------------------------------

double BackgroundPictureWindowController::totalPreviewTime() const
{
    // Worked out from the number of pictures and the two durations by PageDialogRules.
    return PageDialogRules::totalPreviewTime(
        int(m_multiSourceArray.size()), m_slideshow.imageDuration, m_slideshow.renderDuration);
}

double BackgroundPictureWindowController::playTime() const
{
    return m_previewView->playTime();
}

QString BackgroundPictureWindowController::playerTimeString() const
{
    // Shown as the time played, a slash, and the total.
    return QStringLiteral("%1/%2").arg(CommonFunction::timeStrFromSecond(playTime()),
                                       CommonFunction::timeStrFromSecond(totalPreviewTime()));
}

void BackgroundPictureWindowController::playButtonAction()
{
    if (m_isPlay)
        stop();
    else
        play();
}

void BackgroundPictureWindowController::play()
{
    // Each start begins from 0; a call while already playing only refreshes the controls.
    if (!m_isPlay) {
        m_isPlay = true;
        m_playerTimer.stop();
        m_previewView->setPlayTime(0);
        m_playerTimer.start();
    }
    refreshSlideshowControls();
}

void BackgroundPictureWindowController::stop()
{
    // Stopping always rewinds to 0, so pausing does not keep the position.
    if (m_isPlay) {
        m_playerTimer.stop();
        m_isPlay = false;
        m_previewView->setPlayTime(0);
    }
    // Repaints even when it was not playing, since callers use stop after changing the slideshow.
    m_previewView->update();
    refreshSlideshowControls();
}

void BackgroundPictureWindowController::updateBackPreviewImage()
{
    // The preview plays once and stops at its end.
    m_previewView->setPlayTime(m_previewView->playTime() + kPreviewTick);
    // Strictly greater: the tick that passes the total stops and rewinds, so a 10 s total plays
    // for about 200 ticks.
    if (m_previewView->playTime() > totalPreviewTime()) {
        stop();
        return;
    }
    m_previewView->update();
    m_timeLabel->setText(playerTimeString());
}
