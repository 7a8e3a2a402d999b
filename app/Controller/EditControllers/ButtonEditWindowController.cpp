/*
 * A dialog that edits a menu page's button item in one of three modes: a library button picture
 * chosen from a grid, a text face, or a picture of the person's own. The two check boxes switch
 * the mode, write it and the item's frame into the item's edit record, and move the stacked page
 * and the zoom control to match. Opening runs updateButtonAttributes between beginOpening and
 * endOpening, which loads the mode from the record, builds a face if the item has none and refills
 * the grid, and then runModalForCurrentItem blocks in exec until the dialog closes. The text
 * editor, shadow controls, zoom control, project and record edits come from the
 * MenuTextStyleEditor base, whose panels this class places inside its own layout.
 */
#include "app/Controller/EditControllers/ButtonEditWindowController.h"

#include "Platterkit/model/DVDLibraryButtonResource.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/Controller/EditControllers/ButtonEditRules.h"
#include "app/Controller/EditControllers/ItemDialogHost.h"
#include "app/View/MenuEditView/ImageWell.h"
#include "app/View/MenuEditView/SingleButtonView.h"
#include "app/View/ReturnKeyGuard.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Every visible string goes through the platform string table by its key.
QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

void moveInto(QWidget *panel, QWidget *container)
{
    // Returning early keeps a panel that is already in place from being added to the container's
    // layout a second time.
    if (panel->parentWidget() == container)
        return;
    panel->setParent(container);
    container->layout()->addWidget(panel);
    // Qt hides a widget whose parent changes, so the panel has to be shown again after the move.
    panel->show();
}

} // namespace

ButtonEditWindowController::ButtonEditWindowController(ItemDialogHost &menuEditor,
                                                       MainWindowControllerInterface &owner,
                                                       EditingProject *project,
                                                       QObject *parent)
    : MenuTextStyleEditor(menuEditor, owner, project, parent)
{
    // The widgets must exist first, because the steps below set check boxes, the current page and
    // the grid.
    buildWindow();
    // What a freshly loaded window shows, before any opening.
    m_useText = false;
    m_uselocalImage = false;
    m_buttonUseType = ButtonEditRules::kModeLibrary;
    m_tabView->setCurrentIndex(0);
    // Kind 0 fills the grid with every library button until an opening narrows it to the item's
    // kind.
    loadButtonVieWithType(0);
    setUpTextFaceDefaults();
    updateButtonMediaTextAttributes();
}

ButtonEditWindowController::~ButtonEditWindowController() = default;

void ButtonEditWindowController::buildWindow()
{
    m_window = std::make_unique<QDialog>();
    ReturnKeyGuard::install(m_window.get());
    m_window->setObjectName(QStringLiteral("ButtonEditWindowController"));
    m_window->setWindowTitle(text("Button Edit"));
    // The caller of the opening waits for the answer (the item bar rebuilds the pages after it).
    m_window->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(m_window.get());
    // The panels move between tabs: the window never shrinks below what the current tab needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    auto *boxes = new QHBoxLayout;
    m_useTextCheckBox = new QCheckBox(text("Use Text"));
    m_localImageCheckBox = new QCheckBox(text("Use Local Image"));
    boxes->addWidget(m_useTextCheckBox);
    boxes->addWidget(m_localImageCheckBox);
    boxes->addStretch();
    layout->addLayout(boxes);
    // clicked fires only for the person's clicks, not for setChecked, so the setters called from
    // code never start a mode change.
    connect(m_useTextCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        setUseText(on);
        useTextCheckBtnChanged();
    });
    connect(m_localImageCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        setUselocalImage(on);
        useLocalImageCheckBtnChanged();
    });

    // Pages are added in the order library, text, local picture, so that a kMode value doubles as
    // the page index that showMode and the check-box handlers select.
    m_tabView = new QStackedWidget;
    layout->addWidget(m_tabView, 1);

    auto *libraryTab = new QWidget;
    auto *libraryLayout = new QVBoxLayout(libraryTab);
    m_buttonScrollView = new QScrollArea;
    m_buttonScrollView->setMinimumSize(480, 200);
    m_buttonScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_buttonTabLeView = new QWidget;
    m_buttonTabLeView->setObjectName(QStringLiteral("buttonTabLeView"));
    m_buttonScrollView->setWidget(m_buttonTabLeView);
    libraryLayout->addWidget(m_buttonScrollView, 1);
    // The zoom control sits here in library mode and in the local picture page's container in
    // local mode.
    m_tempZoomContainerView = new QWidget;
    new QVBoxLayout(m_tempZoomContainerView);
    m_tempZoomContainerView->layout()->setContentsMargins(0, 0, 0, 0);
    libraryLayout->addWidget(m_tempZoomContainerView);
    keepGridLaidOut(*m_buttonScrollView, *m_buttonTabLeView);
    m_tabView->addWidget(libraryTab);

    m_textContainerView = new QWidget;
    new QVBoxLayout(m_textContainerView);
    // The base's text editor becomes the text page; moveInto leaves it alone when it is already
    // there.
    moveInto(textEditView(), m_textContainerView);
    m_tabView->addWidget(m_textContainerView);

    auto *localTab = new QWidget;
    auto *localLayout = new QVBoxLayout(localTab);
    m_localImageView = new ImageWell;
    m_localImageView->setMinimumSize(240, 160);
    localLayout->addWidget(m_localImageView, 1);
    auto *choose = new QPushButton(text("Choose..."));
    localLayout->addWidget(choose, 0, Qt::AlignLeft);
    m_localZoomContainerView = new QWidget;
    new QVBoxLayout(m_localZoomContainerView);
    m_localZoomContainerView->layout()->setContentsMargins(0, 0, 0, 0);
    localLayout->addWidget(m_localZoomContainerView);
    m_tabView->addWidget(localTab);
    connect(choose, &QPushButton::clicked, this, [this] { chooseButtonLocalImageAction(); });
    connect(m_localImageView,
            &ImageWell::imageDropped,
            this,
            &ButtonEditWindowController::setLocalImage);
    connect(m_localImageView, &ImageWell::unreadableFileDropped, this, [this](const QString &path) {
        reportUnreadableFile(m_window.get(), path);
    });

    layout->addWidget(shadowControlView());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(text("Close"));
    connect(buttons, &QDialogButtonBox::rejected, m_window.get(), &QDialog::reject);
    layout->addWidget(buttons);
    adoptWindow(*m_window);
    flushZoomControlViewSuperview();
}

QWidget *ButtonEditWindowController::activeWindow() const
{
    return m_window.get();
}

QList<SingleButtonView *> ButtonEditWindowController::buttonCells() const
{
    // Only widgets placed directly on the grid view count, so widgets nested inside a cell are not
    // counted or deleted as cells.
    return m_buttonTabLeView->findChildren<SingleButtonView *>(QString(),
                                                               Qt::FindDirectChildrenOnly);
}

// --- Opening -----------------------------------------------------------------------------------------

void ButtonEditWindowController::updateButtonAttributes(AlertPresenter &alerts)
{
    DW_ASSERT_MAIN_THREAD(return );
    beginOpening(alerts);
    // The face is made before the mode is read, so an item whose record says text mode already has
    // text to show.
    initDefaultButtonMediaTextSource();
    const TempEditDataRef record = tempDvdData();
    // An item without an edit record opens in library mode.
    m_buttonUseType = record ? record->buttonUseType() : ButtonEditRules::kModeLibrary;
    showMode();
    flushLocalImage();
    flushZoomControlViewSuperview();
    updateSelfZoomSlider();
    const DVDMenuItemRef item = currentMedia();
    if (item && item->isButtonItem()) {
        m_isButtonType = true;
        // The previous opening's cells are deleted before the grid is filled again, otherwise each
        // opening would add a second set.
        qDeleteAll(buttonCells());
        const auto resource = item->buttonResource();
        // The grid offers only pictures of the current button's kind; for a resource named
        // "x-next" that is kind 3, and with no resource at all it is kind 0, every picture.
        loadButtonVieWithType(resource ? ButtonEditRules::buttonType(resource->name()) : 0);
        if (textView())
            updateButtonMediaTextAttributes();
        loadShadowFromRecord();
    } else {
        m_isButtonType = false;
        // For an item that is not a button the grid keeps whatever cells it had and is only
        // repainted.
        m_buttonTabLeView->update();
    }
    endOpening();
}

void ButtonEditWindowController::showMode()
{
    // Blocking the boxes keeps any toggled listener from reacting while the loaded mode is being
    // shown.
    const QSignalBlocker textBlock(m_useTextCheckBox);
    const QSignalBlocker localBlock(m_localImageCheckBox);
    switch (m_buttonUseType) {
    case ButtonEditRules::kModeLibrary:
    case ButtonEditRules::kModeText:
    case ButtonEditRules::kModeLocalImage:
        m_useText = m_buttonUseType == ButtonEditRules::kModeText;
        m_uselocalImage = m_buttonUseType == ButtonEditRules::kModeLocalImage;
        m_tabView->setCurrentIndex(int(m_buttonUseType));
        break;
    // An unknown mode leaves the flags and the page unchanged, and the boxes show the flags as
    // they were.
    default:
        break;
    }
    m_useTextCheckBox->setChecked(m_useText);
    m_localImageCheckBox->setChecked(m_uselocalImage);
}

void ButtonEditWindowController::initDefaultButtonMediaTextSource()
{
    qCInfo(Discwright::lcShell) << "add a text view ";
    const DVDMenuItemRef item = currentMedia();
    // An item that already has a face keeps it; only a missing one is made, sized 30 points with
    // the text of the button's kind.
    if (item && !item->textSource()) {
        auto face = std::make_shared<EffectTextImage>();
        face->setTextString(ButtonEditRules::defaultFaceText(*item));
        QFont font = face->textFont();
        font.setPointSizeF(30);
        face->setTextFont(font);
        face->setMenuItem(item);
        face->setBackgroundType(EffectTextImage::BackgroundNone);
        face->setBackgroundColor(QColor(128, 0, 128));
        // The face the text mode starts from: the page follows, but the person edited nothing.
        prepareItem([&] { item->setTextSource(face); });
    }
    // The canvas is redrawn whether or not a face was added.
    menuEditor().displayCanvasView();
}

void ButtonEditWindowController::runModalForCurrentItem(AlertPresenter &alerts)
{
    updateButtonAttributes(alerts);
    resetWndFrame(*m_window);
    // A nested run: the item bar's Edit goes on only once the person has closed the dialog,
    // whose closing applied its edit and rebuilt the pages once.
    m_window->exec();
}

// --- Chooser -----------------------------------------------------------------------------------------

void ButtonEditWindowController::loadButtonVieWithType(int kind)
{
    // Without a project the grid stays empty but is still laid out.
    if (EditingProject *project = this->project()) {
        for (const auto &resource : project->templateLibrary().buttons()) {
            if (!resource)
                continue;
            // Kind 0 keeps every resource; kind 2, for example, keeps only names ending in
            // "-play".
            if (kind != 0 && ButtonEditRules::buttonType(resource->name()) != kind)
                continue;
            auto *cell = new SingleButtonView(*this, m_buttonTabLeView);
            cell->setBtnSource(resource);
            // Cells are made 90 by 90 at the origin; layoutButtonView then places them in rows.
            cell->setGeometry(0, 0, 90, 90);
            cell->setImage(resource->image());
            cell->show();
        }
    }
    layoutButtonView();
}

void ButtonEditWindowController::layoutButtonView()
{
    layoutGrid(*m_buttonScrollView, *m_buttonTabLeView);
}

bool ButtonEditWindowController::chooserTakeButton(
    const std::shared_ptr<DVDLibraryButtonResource> &source)
{
    // The project changes the item and tells the canvas.
    EditingProject *project = this->project();
    // When there is no project or the project refuses the resource, the grid and the item's
    // placement are left as they were.
    if (!project || !project->requestItemButtonResource(currentMedia(), source))
        return false;
    m_buttonTabLeView->update();
    refreshItemPlacement();
    return true;
}

bool ButtonEditWindowController::chooserTakeFrame(const std::shared_ptr<DVDLibraryFrameResource> &)
{
    // The dialog's grid holds buttons only.
    return false;
}

// --- Zoom --------------------------------------------------------------------------------------------

float ButtonEditWindowController::getMaxZoomFunction() const
{
    return maxZoom();
}

bool ButtonEditWindowController::zoomResetTakesFrame() const
{
    // The zoom reset uses the frame in library and local picture modes; in text mode the size
    // comes from the font.
    return m_buttonUseType != ButtonEditRules::kModeText;
}

void ButtonEditWindowController::zoomedFrameChanged(const QRectF &frame)
{
    // The project's move of an item on its page has the record remember the frame already; a
    // record that still differs (the item on no page, or a step that left the frame as it was)
    // is written here.
    const TempEditDataRef record = tempDvdData();
    if (record && record->titleOldFrame() != frame)
        editCurrentRecord([&] { record->setTitleOldFrame(frame); });
}

void ButtonEditWindowController::flushZoomControlViewSuperview()
{
    QWidget *zoom = zoomControlView();
    // The zoom control follows the mode: under the grid for library pictures, under the image well
    // for a local picture.
    if (m_buttonUseType == ButtonEditRules::kModeLibrary) {
        moveInto(zoom, m_tempZoomContainerView);
    } else if (m_buttonUseType == ButtonEditRules::kModeLocalImage) {
        moveInto(zoom, m_localZoomContainerView);
    } else {
        // A text button's size follows its font.
        zoom->hide();
        // Detached rather than kept in a container, so the next moveInto sees a different parent
        // and adds it again.
        zoom->setParent(nullptr);
    }
}

// --- Modes -------------------------------------------------------------------------------------------

void ButtonEditWindowController::setUseText(bool use)
{
    // Blocking the signal lets code set the box without any listener reacting.
    m_useText = use;
    const QSignalBlocker block(m_useTextCheckBox);
    m_useTextCheckBox->setChecked(use);
}

void ButtonEditWindowController::setUselocalImage(bool use)
{
    m_uselocalImage = use;
    const QSignalBlocker block(m_localImageCheckBox);
    m_localImageCheckBox->setChecked(use);
}

void ButtonEditWindowController::useTextCheckBtnChanged()
{
    const DVDMenuItemRef item = currentMedia();
    const TempEditDataRef record = tempDvdData();
    // Checking text gives mode 1 with the frame remembered; unchecking gives mode 0 and asks for
    // the remembered frame back.
    const ButtonEditRules::ModeChange change = ButtonEditRules::textBoxChanged(m_useText);
    // The modes exclude each other, so either change of the text box clears the local picture
    // flag.
    setUselocalImage(false);
    m_buttonUseType = change.mode;
    // A face is fetched only when text is being turned on for an item, and only then is the frame
    // resized and the canvas redrawn.
    const auto face = item && change.rememberFrame ? textView() : nullptr;
    // The frame and the mode the record keeps, in one write of the record.
    editCurrentRecord([&] {
        if (item) {
            if (change.rememberFrame) {
                // The frame from before text mode is kept so that leaving text mode can put the
                // button back at that size.
                if (record)
                    record->setTitleOldFrame(item->frame());
                // The item's frame is resized to fit the text face.
                if (face)
                    EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(*face);
            } else if (record && !record->titleOldFrame().isEmpty()) {
                // Without a remembered frame the button keeps the one it has.
                item->setFrame(record->titleOldFrame());
            }
        }
        if (record)
            record->setButtonUseType(m_buttonUseType);
    });
    if (face)
        redrawCanvasForResizedText();
    // The page index is the mode value, so mode 1 selects the text page.
    m_tabView->setCurrentIndex(int(m_buttonUseType));
    flushZoomControlViewSuperview();
    updateSelfZoomSlider();
    refreshItemPlacement();
}

void ButtonEditWindowController::useLocalImageCheckBtnChanged()
{
    const DVDMenuItemRef item = currentMedia();
    const TempEditDataRef record = tempDvdData();
    const ButtonEditRules::ModeChange change
        = ButtonEditRules::localImageBoxChanged(m_uselocalImage);
    // Either change of the local picture box clears the text flag, mirroring the text box handler.
    setUseText(false);
    m_buttonUseType = change.mode;
    editCurrentRecord([&] {
        // Both turning the local picture on and off restore the remembered frame when there is
        // one.
        if (item && record && !record->titleOldFrame().isEmpty())
            item->setFrame(record->titleOldFrame());
        if (record)
            record->setButtonUseType(m_buttonUseType);
    });
    m_tabView->setCurrentIndex(int(m_buttonUseType));
    flushZoomControlViewSuperview();
    // The button now shows another picture with another proportion: the slider scales the frame
    // it has now, not the one from before the change.
    updateSelfZoomSlider();
    refreshItemPlacement();
}

// --- Face --------------------------------------------------------------------------------------------

void ButtonEditWindowController::updateButtonMediaTextAttributes()
{
    if (const auto face = textView())
        loadFaceIntoControls(*face, true);
}

void ButtonEditWindowController::setTextViewString(const QString &string)
{
    const auto face = textView();
    // An unchanged string is not written, so no empty edit is recorded.
    if (face && face->textString() != string)
        textView_string(*face, string);
}

// --- Local picture -----------------------------------------------------------------------------------

QImage ButtonEditWindowController::localImage() const
{
    const TempEditDataRef record = tempDvdData();
    return record ? record->buttonLocalImage() : QImage();
}

void ButtonEditWindowController::setLocalImage(const QImage &image)
{
    const TempEditDataRef record = tempDvdData();
    // Without a record there is nowhere to keep the picture, and a null picture is ignored.
    if (!record || image.isNull())
        return;
    // What the record keeps is the image returned by ControllerFunction's conversion, not the one
    // passed in.
    const QImage stored = ControllerFunction::getNSImageFromErrNSImage(image);
    editCurrentRecord([&] { record->setButtonLocalImage(stored); });
    refreshItemPlacement();
    // The well is refreshed from the record, so it shows what was stored.
    flushLocalImage();
}

void ButtonEditWindowController::flushLocalImage()
{
    m_localImageView->setImage(localImage());
}

void ButtonEditWindowController::chooseButtonLocalImageAction()
{
    const QImage image = chooseImageFile(m_window.get());
    // A null image from the chooser leaves the record and the well unchanged.
    if (image.isNull())
        return;
    setLocalImage(image);
}
