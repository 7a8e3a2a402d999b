/*
 * Runs two application-modal dialogs over the current menu title element: "Frame Edit", whose
 * stacked tabs are the three looks (rounded picture, frame template, text), and "Text Edit" for
 * static text. Only one copy each of the picture-source, text, zoom and shadow panels exists, and
 * moveInto reparents them into whichever holder the look or window being shown needs. Each opening
 * loads the element and its record into the controls, then runs the dialog with exec. Each control
 * action first stores its value in a member and then writes the element or the record through
 * editCurrentItem or editCurrentRecord. Code that updates sliders blocks their signals so the
 * write handlers do not run again.
 */
#include "app/Controller/EditControllers/TitleTextEditWindowController.h"

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDLibraryFrameResource.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/CanvasClamp.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "app/Controller/EditControllers/ItemDialogHost.h"
#include "app/Controller/EditControllers/TitleLookRules.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/ImageWell.h"
#include "app/View/MenuEditView/SingleFrameView.h"
#include "app/View/MenuEditView/TitleTextWndBgView.h"
#include "app/View/ReturnKeyGuard.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Looks up the key in the platform string table. Every label, title and alert text in both dialogs
// goes through it.
QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

// The time slider moves in milliseconds of engine time.
constexpr qint64 kUsPerSliderStep = 1000;
// The rounding slider holds hundredths.
constexpr int kRoundSteps = 100;

// The container must have a layout, as containerWithLayout gives. setParent takes the panel out of
// its former holder before it joins the new layout.
void moveInto(QWidget *panel, QWidget *container)
{
    // A repeated move into the same holder would add the panel to the layout a second time, so it
    // returns early.
    if (panel->parentWidget() == container)
        return;
    panel->setParent(container);
    container->layout()->addWidget(panel);
    // setParent hides a widget, so the panel has to be shown again in its new place.
    panel->show();
}

// The dialog's panels are dark (the backdrop view's grey) with light text.
void useDarkPanels(QWidget &window)
{
    QPalette palette = window.palette();
    const QColor backdrop = TitleTextWndBgView::backdropColor();
    palette.setColor(QPalette::Window, backdrop);
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Base, QColor(60, 60, 60));
    palette.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(70, 70, 70));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    // The disabled roles are grey so disabled controls look dimmed on the dark panels, for example
    // the time slider and field when the element has no movie.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    window.setPalette(palette);
}

// Holder for a moving panel. moveInto relies on its layout, and the zero margins let the panel
// fill it without a border.
QWidget *containerWithLayout()
{
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    return container;
}

} // namespace

TitleTextEditWindowController::TitleTextEditWindowController(ItemDialogHost &menuEditor,
                                                             MainWindowControllerInterface &owner,
                                                             EditingProject *project,
                                                             QObject *parent)
    : MenuTextStyleEditor(menuEditor, owner, project, parent)
{
    // Both windows must exist before the setters below, which write into their widgets.
    // buildWindow also moves the text panel into the text tab.
    buildWindow();
    buildTextEditWindow();
    // What freshly loaded windows show, before any opening.
    setUseTextTitle(false);
    setUseFrameTitle(true);
    setUseImageType(0);
    // syncRoundControls then shows 0.1 as slider position 10 and field text "0.1".
    m_titleRoundValue = 0.1;
    syncRoundControls();
    // Without a project the grid stays empty but is still laid out.
    loadFrameView();
    setUpTextFaceDefaults();
    // There is no current element yet, so this only sets whether Apply to All is enabled.
    updateTextMediaAttributes();
}

TitleTextEditWindowController::~TitleTextEditWindowController()
{
    // The panels may have moved between the windows; the windows go, and the shared editor
    // removes what neither holds.
    m_textEditWindow.reset();
    m_window.reset();
}

QWidget *TitleTextEditWindowController::activeWindow() const
{
    // Alert sheets attach to whichever dialog is up: the text edit window while it is visible,
    // otherwise the frame window.
    return m_textEditWindow->isVisible() ? m_textEditWindow.get() : m_window.get();
}

// --- Windows -----------------------------------------------------------------------------------------

void TitleTextEditWindowController::buildWindow()
{
    // The window has no parent widget; the unique_ptr owns it.
    m_window = std::make_unique<QDialog>();
    ReturnKeyGuard::install(m_window.get());
    m_window->setObjectName(QStringLiteral("TitleTextEditWindowController"));
    m_window->setWindowTitle(text("Frame Edit"));
    // The caller of the opening waits for the answer (the item bar rebuilds the pages after it).
    m_window->setWindowModality(Qt::ApplicationModal);
    useDarkPanels(*m_window);
    auto *outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    // The backdrop view paints the grey behind all controls, which are laid out inside it.
    auto *backdrop = new TitleTextWndBgView;
    outer->addWidget(backdrop);
    auto *layout = new QVBoxLayout(backdrop);
    // The panels move between tabs: the window never shrinks below what the current tab needs.
    outer->setSizeConstraint(QLayout::SetMinimumSize);

    auto *looks = new QHBoxLayout;
    m_useTextTitleCheckBox = new QCheckBox(text("Text Title"));
    m_frameTemplateCheckBox = new QCheckBox(text("Use Frame Template"));
    looks->addWidget(m_useTextTitleCheckBox);
    looks->addWidget(m_frameTemplateCheckBox);
    looks->addStretch();
    layout->addLayout(looks);
    connect(m_useTextTitleCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        // The flag is set first because usetTextTitleAction reads it to choose which way to
        // switch.
        setUseTextTitle(on);
        usetTextTitleAction();
    });
    connect(m_frameTemplateCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        // checkAddFrameTemplateChanged and
        // p_checkIfNeedChangeMenuItemFrameWhenUseFrameTemplateChanged read this flag, so it must
        // be set first.
        setUseFrameTitle(on);
        checkAddFrameTemplateChanged();
    });

    // Pages are added in look order (0 rounded, 1 frame template, 2 text), so showLook can pass a
    // look number straight in as the page index.
    m_titleTypeTabView = new QStackedWidget;
    layout->addWidget(m_titleTypeTabView, 1);

    // Look 0: rounded picture.
    auto *roundTab = new QWidget;
    auto *roundLayout = new QVBoxLayout(roundTab);
    // Holds the picture-source panel while the rounded look is shown.
    m_roundImageContainerView = containerWithLayout();
    roundLayout->addWidget(m_roundImageContainerView);
    auto *roundRow = new QHBoxLayout;
    roundRow->addWidget(new QLabel(text("Rounding:")));
    m_roundSlider = new QSlider(Qt::Horizontal);
    // Values 0 to 100 become a rounding of 0 to 1 in hundredths.
    m_roundSlider->setRange(0, kRoundSteps);
    roundRow->addWidget(m_roundSlider, 1);
    m_roundField = new QLineEdit;
    m_roundField->setFixedWidth(48);
    roundRow->addWidget(m_roundField);
    roundLayout->addLayout(roundRow);
    m_keepProportionCheckBox = new QCheckBox(text("Keep Proportion"));
    roundLayout->addWidget(m_keepProportionCheckBox);
    roundLayout->addStretch();
    m_titleTypeTabView->addWidget(roundTab);
    connect(m_roundSlider, &QSlider::valueChanged, this, [this](int value) {
        // For example, slider value 35 gives 0.35, shown in the field as "0.35" and then written
        // to the record.
        m_titleRoundValue = double(value) / kRoundSteps;
        m_roundField->setText(QString::number(m_titleRoundValue, 'g', 3));
        roundChangeUseSlider();
    });
    connect(m_roundField, &QLineEdit::editingFinished, this, [this] {
        // Text that does not parse puts both controls back to the current value. A parsed value is
        // clamped in roundChangeUseField before anything is written.
        bool ok = false;
        const double typed = m_roundField->text().toDouble(&ok);
        if (!ok) {
            syncRoundControls();
            return;
        }
        m_titleRoundValue = typed;
        roundChangeUseField();
    });
    connect(m_keepProportionCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        // Only the user's click reaches here; setKeepPhotoProportion sets the box with its signals
        // blocked.
        m_keepPhotoProportion = on;
        checkKeepPhotoOriginProportionChanged();
    });

    // Look 1: frame template.
    auto *frameTab = new QWidget;
    auto *frameLayout = new QVBoxLayout(frameTab);
    m_frameScrollView = new QScrollArea;
    m_frameScrollView->setMinimumSize(400, 200);
    // The grid only scrolls vertically, so the frame cells have to fit the visible width.
    m_frameScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frameTableView = new QWidget;
    m_frameTableView->setObjectName(QStringLiteral("frameTableView"));
    m_frameScrollView->setWidget(m_frameTableView);
    frameLayout->addWidget(m_frameScrollView, 1);
    // Below the grid, this holds the picture-source panel while the frame-template look is shown.
    m_frameImageContainerView = containerWithLayout();
    frameLayout->addWidget(m_frameImageContainerView);
    keepGridLaidOut(*m_frameScrollView, *m_frameTableView);
    m_titleTypeTabView->addWidget(frameTab);

    // Look 2: text.
    auto *textTab = new QWidget;
    auto *textLayout = new QVBoxLayout(textTab);
    // Holds the text panel while the text look is shown in this window.
    m_textContainerView = containerWithLayout();
    textLayout->addWidget(m_textContainerView, 1);
    m_applyToAllButton = new QPushButton(text("Apply to All"));
    textLayout->addWidget(m_applyToAllButton, 0, Qt::AlignRight);
    m_titleTypeTabView->addWidget(textTab);
    connect(m_applyToAllButton, &QPushButton::clicked, this, [this] {
        applyTextTitleEditToAllTextTitle();
    });

    m_imageTypeControlView = buildImageTypeControlView();
    // Start positions only. Later openings and look changes move both panels to where they are
    // needed.
    moveInto(m_imageTypeControlView, m_frameImageContainerView);
    moveInto(textEditView(), m_textContainerView);

    // The zoom and shadow holders sit under the tabs and serve every look. The shadow panel leaves
    // for the text edit window when static text is edited.
    m_zoomContainerView = containerWithLayout();
    layout->addWidget(m_zoomContainerView);
    moveInto(zoomControlView(), m_zoomContainerView);
    m_titleShadowContainerView = containerWithLayout();
    layout->addWidget(m_titleShadowContainerView);
    moveInto(shadowControlView(), m_titleShadowContainerView);

    // The only button is Close, which rejects the dialog. Edits are written as controls change, so
    // closing undoes nothing.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(text("Close"));
    connect(buttons, &QDialogButtonBox::rejected, m_window.get(), &QDialog::reject);
    layout->addWidget(buttons);
    adoptWindow(*m_window);
}

QWidget *TitleTextEditWindowController::buildImageTypeControlView()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("imageTypeControlView"));
    auto *layout = new QVBoxLayout(panel);
    auto *radios = new QHBoxLayout;
    // Parented to the panel so the group travels with it between holders.
    auto *group = new QButtonGroup(panel);
    const char *names[] = {"Video", "Still Image", "Picture File"};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(text(names[i]));
        // Ids 0, 1 and 2 match the positions in m_sourceButtons, which setUseImageType indexes by
        // type.
        group->addButton(radio, i);
        radios->addWidget(radio);
        m_sourceButtons << radio;
    }
    radios->addStretch();
    layout->addLayout(radios);
    // idClicked fires only on a user click, so loading with setUseImageType does not write
    // anything.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        m_useImageType = id;
        imageFromTypeChangedAction();
    });

    // Page 0 holds the video time controls and page 1 the picture-file well. Both
    // imageFromTypeChangedAction and updateTitleUseImage select between them.
    m_imageTabView = new QStackedWidget;
    auto *timeTab = new QWidget;
    auto *timeRow = new QHBoxLayout(timeTab);
    timeRow->addWidget(new QLabel(text("Time:")));
    m_imageFromTimeSlider = new QSlider(Qt::Horizontal);
    timeRow->addWidget(m_imageFromTimeSlider, 1);
    m_imageFromTimeField = new QLineEdit;
    m_imageFromTimeField->setFixedWidth(72);
    timeRow->addWidget(m_imageFromTimeField);
    m_imageTabView->addWidget(timeTab);
    connect(m_imageFromTimeSlider, &QSlider::valueChanged, this, [this](int value) {
        // For example, slider step 2500 becomes 2,500,000 µs. Every value change also makes a new
        // still.
        setVideoImageFromTime(qint64(value) * kUsPerSliderStep);
    });
    connect(m_imageFromTimeField, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double seconds = m_imageFromTimeField->text().toDouble(&ok);
        // Negative or unparsable text puts the controls back to the stored time without making a
        // still.
        if (!ok || seconds < 0) {
            syncTimeControls();
            return;
        }
        // Seconds become microseconds rounded to the nearest one, so "2.5" gives 2,500,000.
        setVideoImageFromTime(qint64(std::llround(seconds * 1e6)));
    });

    auto *fileTab = new QWidget;
    auto *fileRow = new QHBoxLayout(fileTab);
    m_localImageView = new ImageWell;
    m_localImageView->setFixedSize(120, 80);
    fileRow->addWidget(m_localImageView);
    auto *load = new QPushButton(text("Choose..."));
    fileRow->addWidget(load);
    fileRow->addStretch();
    m_imageTabView->addWidget(fileTab);
    connect(load, &QPushButton::clicked, this, [this] { loadLocalImageAction(); });
    connect(m_localImageView, &ImageWell::imageDropped, this, [this](const QImage &image) {
        // A dropped image passes through ControllerFunction::getNSImageFromErrNSImage before it is
        // stored.
        useLocalImage(ControllerFunction::getNSImageFromErrNSImage(image));
    });
    connect(m_localImageView, &ImageWell::unreadableFileDropped, this, [this](const QString &path) {
        // Reported against the frame window, which holds this panel when the file tab is
        // reachable.
        reportUnreadableFile(m_window.get(), path);
    });
    layout->addWidget(m_imageTabView);
    return panel;
}

void TitleTextEditWindowController::buildTextEditWindow()
{
    // Same structure as the frame window, but with only two holders: the text panel and the shadow
    // panel. Both are filled by updateStaticTextEditWindow and updateShadowAttributes.
    m_textEditWindow = std::make_unique<QDialog>();
    ReturnKeyGuard::install(m_textEditWindow.get());
    m_textEditWindow->setObjectName(QStringLiteral("textEditWindow"));
    m_textEditWindow->setWindowTitle(text("Text Edit"));
    m_textEditWindow->setWindowModality(Qt::ApplicationModal);
    useDarkPanels(*m_textEditWindow);
    auto *outer = new QVBoxLayout(m_textEditWindow.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *backdrop = new TitleTextWndBgView;
    outer->addWidget(backdrop);
    auto *layout = new QVBoxLayout(backdrop);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    m_textEditContainerView = containerWithLayout();
    layout->addWidget(m_textEditContainerView, 1);
    m_textShadowContainerView = containerWithLayout();
    layout->addWidget(m_textShadowContainerView);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(text("Close"));
    connect(buttons, &QDialogButtonBox::rejected, m_textEditWindow.get(), &QDialog::reject);
    layout->addWidget(buttons);
    adoptWindow(*m_textEditWindow);
}

void TitleTextEditWindowController::movePicturePanelTo(QWidget *container)
{
    moveInto(m_imageTypeControlView, container);
}

void TitleTextEditWindowController::moveTextPanelTo(QWidget *container)
{
    moveInto(textEditView(), container);
}

void TitleTextEditWindowController::showLook(int tab)
{
    m_titleTypeTabView->setCurrentIndex(tab);
    // Apply to All is enabled only when the element has a text face to copy from.
    m_applyToAllButton->setEnabled(bool(textView()));
}

// --- State -------------------------------------------------------------------------------------------

void TitleTextEditWindowController::setUseTextTitle(bool use)
{
    m_useTextTitle = use;
    // The checkbox's signals are quiet while code sets it, so loading never looks like a user
    // change.
    const QSignalBlocker block(m_useTextTitleCheckBox);
    m_useTextTitleCheckBox->setChecked(use);
}

void TitleTextEditWindowController::setUseFrameTitle(bool use)
{
    m_useFrameTitle = use;
    const QSignalBlocker block(m_frameTemplateCheckBox);
    m_frameTemplateCheckBox->setChecked(use);
}

void TitleTextEditWindowController::setKeepPhotoProportion(bool keep)
{
    m_keepPhotoProportion = keep;
    const QSignalBlocker block(m_keepProportionCheckBox);
    m_keepProportionCheckBox->setChecked(keep);
}

void TitleTextEditWindowController::setUseImageType(qint64 type)
{
    m_useImageType = type;
    // An out-of-range type is still stored, but no radio changes and the previous one stays
    // checked.
    if (type >= 0 && type < m_sourceButtons.size()) {
        const QSignalBlocker block(m_sourceButtons[type]);
        m_sourceButtons[type]->setChecked(true);
    }
}

void TitleTextEditWindowController::setTitleRoundValue(double value)
{
    m_titleRoundValue = value;
    syncRoundControls();
}

void TitleTextEditWindowController::syncRoundControls()
{
    // The block is needed because setValue emits valueChanged, whose handler would write the value
    // back to the record.
    const QSignalBlocker block(m_roundSlider);
    // For example, 0.347 puts the slider at 35, while the field keeps three significant digits,
    // "0.347".
    m_roundSlider->setValue(int(std::lround(m_titleRoundValue * kRoundSteps)));
    m_roundField->setText(QString::number(m_titleRoundValue, 'g', 3));
}

void TitleTextEditWindowController::setVideoImageFromTime(qint64 timeUs)
{
    m_videoImageFromTime = timeUs;
    syncTimeControls();
    // Every change of the time, by a control or by code, re-makes the still.
    saveCurrentItemVideoImage();
}

void TitleTextEditWindowController::syncTimeControls()
{
    // Without the block, setValue would call setVideoImageFromTime again and make a second still.
    const QSignalBlocker block(m_imageFromTimeSlider);
    // For example, 2,500,000 µs shows as slider step 2500 and field text "2.50".
    m_imageFromTimeSlider->setValue(int(m_videoImageFromTime / kUsPerSliderStep));
    m_imageFromTimeField->setText(QString::number(double(m_videoImageFromTime) / 1e6, 'f', 2));
    // Both controls are usable only when updateTitleUseImage found a movie for the element.
    m_imageFromTimeSlider->setEnabled(m_canEditVideoImage);
    m_imageFromTimeField->setEnabled(m_canEditVideoImage);
}

bool TitleTextEditWindowController::currentMediaIsFrameType() const
{
    const DVDMenuItemRef item = currentMedia();
    return item && DVDMenuItemExtention::isFrameTitle(*item);
}

// --- Openings ----------------------------------------------------------------------------------------

void TitleTextEditWindowController::updateWndSettingWhenEditTitleMedia(AlertPresenter &alerts)
{
    DW_ASSERT_MAIN_THREAD(return );
    beginOpening(alerts);
    if (const TempEditDataRef record = tempDvdData()) {
        m_window->setWindowTitle(text("Frame Edit"));
        // The record's look picks the first tab and moves the matching panel.
        switch (record->titleUseType()) {
        case TitleLookRules::kLookRounded:
            setUseFrameTitle(false);
            setUseTextTitle(false);
            movePicturePanelTo(m_roundImageContainerView);
            showLook(0);
            break;
        case TitleLookRules::kLookFrameTemplate:
            setUseFrameTitle(true);
            setUseTextTitle(false);
            movePicturePanelTo(m_frameImageContainerView);
            showLook(1);
            break;
        case TitleLookRules::kLookText:
            moveTextPanelTo(m_textContainerView);
            setUseFrameTitle(false);
            setUseTextTitle(true);
            showLook(2);
            break;
        // An unknown look leaves the tabs as they were; updateAllAttriWhenWindowOpen decides next.
        default:
            break;
        }
    }
    // This decides again from the element itself (text title or useFrame). Where the record's look
    // and the element disagree, the element's state is what the dialog shows.
    updateAllAttriWhenWindowOpen();
    endOpening();
}

void TitleTextEditWindowController::updateAllAttriWhenWindowOpen()
{
    const DVDMenuItemRef item = currentMedia();
    if (!item)
        return;
    if (DVDMenuItemExtention::isTextTitle(*item)) {
        setUseTextTitle(true);
        setUseFrameTitle(false);
        // A text title cannot take a frame template, so its checkbox is hidden.
        m_frameTemplateCheckBox->hide();
        moveTextPanelTo(m_textContainerView);
        showLook(2);
    } else {
        setUseTextTitle(false);
        m_frameTemplateCheckBox->show();
        // For picture titles, the element's useFrame chooses between the frame-template tab and
        // the rounded tab, and the picture panel follows.
        if (item->useFrame()) {
            setUseFrameTitle(true);
            movePicturePanelTo(m_frameImageContainerView);
            showLook(1);
        } else {
            setUseFrameTitle(false);
            movePicturePanelTo(m_roundImageContainerView);
            showLook(0);
        }
    }
    const TempEditDataRef record = tempDvdData();
    // Without a record the rounding shows 0.
    setTitleRoundValue(record ? record->titleRoundValue() : 0.0);
    updateFrameAttributes();
    updateTextMediaAttributes();
    updateShadowAttributes();
}

void TitleTextEditWindowController::updateFrameAttributes()
{
    updateSelfZoomSlider();
    m_frameTableView->update();
    updateTitleUseImage();
}

void TitleTextEditWindowController::updateTitleUseImage()
{
    const DVDMenuItemRef item = currentMedia();
    if (!item)
        return;
    const TempEditDataRef record = tempDvdData();
    // Without a record, keep proportion shows off and the source shows 0.
    setKeepPhotoProportion(record && record->titleFrameProportion());
    setUseImageType(record ? record->titleUseImageFrom() : 0);
    // Other source values leave the current image page.
    if (m_useImageType == TempEditData::kImageFromLocalImage)
        m_imageTabView->setCurrentIndex(1);
    else if (m_useImageType == TempEditData::kImageFromMovie
             || m_useImageType == TempEditData::kImageFromVideoImage)
        m_imageTabView->setCurrentIndex(0);
    const MediaDataRef clip = currentMediaMediaData();
    const auto movie = clip ? clip->ffmovie() : nullptr;
    if (movie) {
        // Shrinking the range can clamp the value, and that would otherwise make a still through
        // valueChanged. The duration is divided by the step, so a 90,000,000 µs movie gives 90,000
        // steps.
        const QSignalBlocker block(m_imageFromTimeSlider);
        m_imageFromTimeSlider->setRange(0, int(movie->duration() / kUsPerSliderStep));
        m_canEditVideoImage = true;
    } else {
        m_canEditVideoImage = false;
    }
    if (record)
        setVideoImageFromTime(record->titleVideoImageTime());
    else
        syncTimeControls();
    // This is read after the time was applied, so a still just written to the record is the one
    // kept here.
    m_videoImage = record ? record->titleVideoImage() : QImage();
    m_localImage = record ? record->titleLocalImage() : QImage();
    m_localImageView->setImage(m_localImage);
}

void TitleTextEditWindowController::updateTextMediaAttributes()
{
    const DVDMenuItemRef item = currentMedia();
    const auto face = textView();
    // The face's values load into the controls only for text elements. Other elements leave the
    // text controls as they were.
    if (item && item->isTextItem() && face)
        loadFaceIntoControls(*face, true);
    m_applyToAllButton->setEnabled(bool(face));
}

void TitleTextEditWindowController::updateShadowAttributes()
{
    const DVDMenuItemRef item = currentMedia();
    const bool staticText = item && DVDMenuItemExtention::isStaticText(*item);
    // For static text the shadow panel goes to the text edit window; for any other element it goes
    // to the title window's holder.
    moveInto(shadowControlView(),
             staticText ? m_textShadowContainerView : m_titleShadowContainerView);
    loadShadowFromRecord();
}

void TitleTextEditWindowController::updateStaticTextEditWindow(AlertPresenter &alerts)
{
    DW_ASSERT_MAIN_THREAD(return );
    beginOpening(alerts);
    // The title window's text tab loses this panel until a text look is shown there again, which
    // moves it back.
    moveTextPanelTo(m_textEditContainerView);
    // Without a current element the controls keep what they last showed.
    if (currentMedia()) {
        updateTextMediaAttributes();
        updateShadowAttributes();
    }
    endOpening();
}

void TitleTextEditWindowController::runModalForCurrentItem(AlertPresenter &alerts)
{
    updateWndSettingWhenEditTitleMedia(alerts);
    resetWndFrame(*m_window);
    // A nested run: the item bar's Edit goes on only once the person has closed the dialog,
    // whose closing applied its edit and rebuilt the pages once.
    m_window->exec();
}

void TitleTextEditWindowController::showStaticTextEditWindow(AlertPresenter &alerts)
{
    updateStaticTextEditWindow(alerts);
    resetWndFrame(*m_textEditWindow);
    // A nested run, for the same reason as the title window's.
    m_textEditWindow->exec();
}

// --- Looks -------------------------------------------------------------------------------------------

void TitleTextEditWindowController::usetTextTitleAction()
{
    const DVDMenuItemRef item = currentMedia();
    if (!item)
        return;
    const TempEditDataRef record = tempDvdData();
    // Captured before the write. Switching to text stores it as the frame to return to; leaving
    // text uses it as the centre.
    const QRectF before = item->frame();
    const bool text = m_useTextTitle;
    // The element's look and the record's, in one write of the element.
    editCurrentItem([&] {
        if (text) {
            if (record)
                record->setTitleOldFrame(before);
            item->setUseFrame(false);
            item->useTextSource(true);
            // Only the first switch to text creates a face, "New Title" on a purple background.
            // Later switches reuse the face already there.
            if (!item->textSource()) {
                auto face = std::make_shared<EffectTextImage>();
                face->setTextString(QStringLiteral("New Title"));
                face->setMenuItem(item);
                face->setBackgroundType(EffectTextImage::BackgroundColor);
                face->setBackgroundColor(QColor(128, 0, 128));
                item->setTextSource(face);
            }
            // The element's frame is resized to fit the face's text.
            if (const auto face = textView())
                EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(*face);
            if (record)
                record->setTitleUseType(TitleLookRules::kLookText);
            item->setUseStaticImage(true);
        } else {
            item->setUseFrame(true);
            item->useTextSource(false);
            if (record) {
                // For example, text centred at (400,300), a saved width of 300 and ratio 1.5 give
                // a 300×200 frame at (400,300). Without a record the frame stays as it is and no
                // look is recorded.
                item->setFrame(TitleLookRules::textLookOffFrame(
                    before, record->titleOldFrame(), record->titleFrameTemplateBili()));
                record->setTitleUseType(TitleLookRules::kLookFrameTemplate);
            }
            // A static image is used unless the source is the first radio, Video.
            item->setUseStaticImage(m_useImageType != 0);
        }
    });
    // The controls change only after the element's write.
    if (text) {
        m_frameTemplateCheckBox->hide();
        redrawCanvasForResizedText();
        moveTextPanelTo(m_textContainerView);
        updateTextMediaAttributes();
        setUseFrameTitle(false);
        showLook(2);
    } else {
        // Leaving the text look always lands on the frame template, never on the rounded look.
        m_frameTemplateCheckBox->show();
        setUseFrameTitle(true);
        setUseTextTitle(false);
        movePicturePanelTo(m_frameImageContainerView);
        showLook(1);
    }
    // The slider now scales the frame of the new look.
    updateSelfZoomSlider();
    refreshItemPlacement();
}

void TitleTextEditWindowController::checkAddFrameTemplateChanged()
{
    const DVDMenuItemRef item = currentMedia();
    if (!item)
        return;
    const TempEditDataRef record = tempDvdData();
    const bool frameTemplate = m_useFrameTitle;
    // The element's look, its frame and its rounding, in one write of the element.
    editCurrentItem([&] {
        if (frameTemplate) {
            item->setUseFrame(true);
            // Turning the template on drops any text face from the element.
            item->setTextSource(nullptr);
            item->useTextSource(false);
            const CanvasBgView *canvas = canvasBgView();
            // Without a canvas view, the page's menu size at the origin bounds the frame.
            const QRectF menuRect
                = canvas ? canvas->menuBgRect() : QRectF(QPointF(0, 0), menuPage()->menuSize());
            // For example, a 200×100 frame becomes 200×150 about the same centre and is then held
            // inside the menu rect.
            item->setFrame(CanvasClamp::boundInCanvasLimit(
                TitleLookRules::frameTemplateFourThree(item->frame()), menuRect));
            if (record)
                record->setTitleUseType(TitleLookRules::kLookFrameTemplate);
        } else {
            item->setUseFrame(false);
            item->useTextSource(false);
            if (record)
                record->setTitleUseType(TitleLookRules::kLookRounded);
        }
        // Second step, only when the template is on and there is a record. For example, 200×150
        // with ratio 16/9 becomes about 266.7×150.
        const QRectF fitted
            = p_checkIfNeedChangeMenuItemFrameWhenUseFrameTemplateChanged(item->frame(), record);
        // The frame is set again only if the proportion step changed it.
        if (fitted != item->frame())
            item->setFrame(fitted);
        if (record)
            record->updateItemRound();
    });
    if (frameTemplate) {
        setUseTextTitle(false);
        movePicturePanelTo(m_frameImageContainerView);
        showLook(1);
    } else {
        setUseFrameTitle(false);
        setUseTextTitle(false);
        movePicturePanelTo(m_roundImageContainerView);
        showLook(0);
    }
    updateSelfZoomSlider();
    refreshItemPlacement();
}

QRectF TitleTextEditWindowController::p_checkIfNeedChangeMenuItemFrameWhenUseFrameTemplateChanged(
    const QRectF &frame, const TempEditDataRef &record) const
{
    // Reads the flag the checkbox handler already set. With the template off, or no record, the
    // frame comes back unchanged.
    if (!m_useFrameTitle || !record)
        return frame;
    return TitleLookRules::frameTemplateProportion(frame, record->titleFrameTemplateBili());
}

// --- Picture source ----------------------------------------------------------------------------------

void TitleTextEditWindowController::imageFromTypeChangedAction()
{
    // Only the local-image source shows the file page. Every other type, the still-image one
    // included, shows the time page.
    m_imageTabView->setCurrentIndex(m_useImageType == TempEditData::kImageFromLocalImage ? 1 : 0);
    // Without a record, only the page changes.
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setTitleUseImageFrom(m_useImageType); });
}

void TitleTextEditWindowController::saveCurrentItemVideoImage()
{
    const MediaDataRef clip = currentMediaMediaData();
    const TempEditDataRef record = tempDvdData();
    const auto movie = clip ? clip->ffmovie() : nullptr;
    // Stills are made at a fixed size taken from TitleStillRefresh.
    if (movie && record) {
        const QImage still = movie->pictureThumbnailAtTimeSize(
            m_videoImageFromTime,
            QSizeF(TitleStillRefresh::kStillWidth, TitleStillRefresh::kStillHeight));
        if (still.isNull()) {
            // A time the engine cannot decode must not blank the picture the title shows.
            qCWarning(Discwright::lcShell)
                << "no still at" << m_videoImageFromTime << "us; the old one stays";
        } else {
            m_videoImage = still;
            // Also while the dialog loads the element: the still re-made then readies the
            // record and is no edit.
            editCurrentRecord([&] {
                record->setTitleVideoImageTime(m_videoImageFromTime);
                record->setTitleVideoImage(m_videoImage);
            });
            // A still that was made returns here. Only the no-movie, no-record and failed-decode
            // paths reach the canvas redraw below.
            return;
        }
    }
    menuEditor().displayCanvasView();
}

void TitleTextEditWindowController::loadLocalImageAction()
{
    const QImage image = chooseImageFile(m_window.get());
    // A null image, from a cancelled or failed choice, changes nothing.
    if (!image.isNull())
        useLocalImage(image);
}

void TitleTextEditWindowController::useLocalImage(const QImage &image)
{
    const TempEditDataRef record = tempDvdData();
    // Without a record the image is dropped and the well keeps its old picture.
    if (!record)
        return;
    m_localImage = image;
    m_localImageView->setImage(m_localImage);
    editCurrentRecord([&] { record->setTitleLocalImage(m_localImage); });
}

void TitleTextEditWindowController::checkKeepPhotoOriginProportionChanged()
{
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setTitleFrameProportion(m_keepPhotoProportion); });
}

void TitleTextEditWindowController::roundChangeUseSlider()
{
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setTitleRoundValue(m_titleRoundValue); });
}

void TitleTextEditWindowController::roundChangeUseField()
{
    // The clamped value shows on the slider and field before it is written.
    setTitleRoundValue(MenuTextStyleGeometry::clampRounding(m_titleRoundValue));
    roundChangeUseSlider();
}

// --- Text --------------------------------------------------------------------------------------------

void TitleTextEditWindowController::setTextViewString(const QString &string)
{
    const auto face = textView();
    // An unchanged string writes nothing, so the project is not marked edited.
    if (!face || face->textString() == string)
        return;
    // The text and the element's frame fitted to it, in one write of the element.
    editCurrentItem([&] {
        face->setTextString(string);
        // The frame is refit because the new text can change the face's size.
        EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(*face);
    });
    redrawCanvasForResizedText();
    refreshItemPlacement();
}

void TitleTextEditWindowController::applyTextTitleEditToAllTextTitle()
{
    if (!textView())
        return;
    Alert alert;
    alert.style = Alert::Style::Question;
    alert.messageText = text("Do you want to apply the text setting to all text titles ?");
    alert.buttons = {text("Apply to All"), text("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 1;
    // Answered later: the dialog's own run goes on meanwhile.
    const QPointer<TitleTextEditWindowController> self(this);
    DW_ASSERT(alerts(), return );
    alerts()->beginSheet(alert, activeWindow(), [self](int button) {
        // Button 0 is "Apply to All"; Cancel does nothing.
        if (self && button == 0)
            self->applyTextStyleToAllTextTitles();
    });
}

void TitleTextEditWindowController::applyTextStyleToAllTextTitles()
{
    const auto source = textView();
    EditingProject *project = this->project();
    if (!source || !project)
        return;
    // Covers every page's text titles that have an EffectTextImage face, the source element's own
    // included.
    for (const DVDMenuRef &page : project->dvd()->menus()) {
        if (!page)
            continue;
        for (const DVDMenuItemRef &item : page->items()) {
            if (!item || !DVDMenuItemExtention::isTextTitle(*item))
                continue;
            auto face = std::dynamic_pointer_cast<EffectTextImage>(item->textSource());
            if (!face)
                continue;
            // Each text takes the style through the project, inside the dialog's edit: its page
            // follows at once and the project is marked when a text really changed.
            project->editItem(item, [&] {
                // Ten style values are copied. The text string is not, so each title keeps its own
                // words.
                face->setTextFillType(source->textFillType());
                face->setBackgroundType(source->backgroundType());
                face->setBackgroundImage(source->backgroundImage());
                face->setTextImage(source->textImage());
                face->setTextGradient(source->textGradient());
                face->setBackgroundRadius(source->backgroundRadius());
                face->setTextFont(source->textFont());
                face->setTextOutlineColor(source->textOutlineColor());
                face->setHasOutline(source->hasOutline());
                face->setOutlineWidth(source->outlineWidth());
                face->setMenuItem(item);
                // A new font or outline can change the face's size, so each frame is refit.
                EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(*face);
            });
            redrawCanvasForResizedText();
        }
    }
    menuEditor().displayCanvasView();
}

DVDMenuItemRef TitleTextEditWindowController::addTextMediaAction()
{
    qCInfo(Discwright::lcShell) << "add a text view ";
    const auto page = menuPage();
    EditingProject *project = this->project();
    if (!page || !project)
        return nullptr;
    auto face = std::make_shared<EffectTextImage>();
    auto item = std::make_shared<DVDMenuItem>();
    // The new element carries no frame or button resource; it shows only its text face.
    item->setFrameResource(nullptr);
    item->setButtonResource(nullptr);
    face->setMenuItem(item);
    item->useTextSource(true);
    item->setTextSource(face);
    const CanvasBgView *canvas = canvasBgView();
    const QRectF bounds = canvas ? canvas->menuBgRect() : QRectF(QPointF(0, 0), page->menuSize());
    // The element starts centred in the menu area at the face's own size.
    item->setFrame(CommonFunction::rectForCenter(bounds.center(), face->size()));
    menuEditor().createTempEditDataWhenAddMenuItem(item);
    // The list is copied, extended and handed to the project, which replaces the page's items as a
    // whole.
    DVDMenuItemList items = page->items();
    items << item;
    project->setPageItems(page, items);
    menuEditor().displayCanvasView();
    return item;
}

// --- Stills ------------------------------------------------------------------------------------------

void TitleTextEditWindowController::b_updateTitleUseImageWhenVideoEditChanged()
{
    // Without a project nothing is refreshed.
    if (EditingProject *project = this->project())
        TitleStillRefresh::b_updateTitleUseImageWhenVideoEditChanged(*project->recordContext());
}

MediaDataRef TitleTextEditWindowController::currentMediaMediaData() const
{
    return TitleStillRefresh::currentMediaMediaData(currentMedia());
}

// --- Template grid -----------------------------------------------------------------------------------

void TitleTextEditWindowController::loadFrameView()
{
    if (EditingProject *project = this->project()) {
        for (const auto &resource : project->templateLibrary().frames()) {
            if (!resource)
                continue;
            // Cells must be direct children of the table view, because frameCells finds them that
            // way. Each starts at 90×90 at the origin, and layoutFrameView positions them.
            auto *cell = new SingleFrameView(*this, m_frameTableView);
            cell->setFrameSource(resource);
            cell->setGeometry(0, 0, 90, 90);
            cell->setImage(resource->frameImage());
            cell->show();
        }
    }
    layoutFrameView();
}

void TitleTextEditWindowController::layoutFrameView()
{
    layoutGrid(*m_frameScrollView, *m_frameTableView);
}

QList<SingleFrameView *> TitleTextEditWindowController::frameCells() const
{
    // Only direct SingleFrameView children count as grid cells.
    return m_frameTableView->findChildren<SingleFrameView *>(QString(), Qt::FindDirectChildrenOnly);
}

bool TitleTextEditWindowController::chooserTakeButton(
    const std::shared_ptr<DVDLibraryButtonResource> &)
{
    // The dialog's grid holds frames only.
    return false;
}

bool TitleTextEditWindowController::chooserTakeFrame(
    const std::shared_ptr<DVDLibraryFrameResource> &source)
{
    // The project changes the item and tells the canvas.
    EditingProject *project = this->project();
    // When the project refuses the frame resource, the grid is left untouched and the chooser is
    // told it was not taken.
    if (!project || !project->requestItemFrameResource(currentMedia(), source))
        return false;
    m_frameTableView->update();
    return true;
}
