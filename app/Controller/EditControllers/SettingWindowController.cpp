/*
 * Drives the menu settings sheet, which has a Playback segment (play options and page length) and
 * a Highlight segment (outline and fill colours with their opacities, the outline width, and a
 * preview). The controller keeps its own copy of every value in members. loadControls pushes those
 * copies into the widgets with their signals blocked, and each user change updates the copy and
 * then writes to the project's settings or disc record through writeSettings, only when the stored
 * value differs. showWindowInModelSheet must run first with a project. It reloads the copies,
 * starts a single edit and opens the window. The dialog's finished signal ends that edit with
 * apply. Before any opening, values are read from the owner instead.
 */
#include "app/Controller/EditControllers/SettingWindowController.h"

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/Function/MenuEditControllerInterface.h"
#include "app/Controller/EditControllers/PageDialogRules.h"
#include "app/View/MenuEditView/BorderPreviewView.h"
#include "app/View/MenuEditView/SettingBackdropViews.h"
#include "app/View/ReturnKeyGuard.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Discwright;

namespace {

QString text(const char *key)
{
    // Every visible caption goes through the string table, so keys are the untranslated texts.
    return platform::localizedString(QString::fromUtf8(key));
}

QString musicItemTitle()
{
    // The pop-up's last item, whose text is also how a choice of music length is recognised.
    return text("Background Music Length");
}

// The model keeps a colour with its opacity; the sheet shows them apart.
QColor opaque(const QColor &color)
{
    // An invalid colour becomes opaque black, so the wells and the preview always have something
    // to show.
    QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    rgb.setAlphaF(1.0f);
    return rgb;
}

double alphaOf(const QColor &color)
{
    // An invalid colour counts as fully opaque.
    return color.isValid() ? double(color.toRgb().alphaF()) : 1.0;
}

QColor joined(const QColor &color, double alpha)
{
    // Any opacity already in the colour is dropped first: red with 0.2 joined with 0.4 gives red
    // at 0.4.
    QColor result = opaque(color);
    result.setAlphaF(float(alpha));
    return result;
}

void paintWell(QPushButton *well, const QColor &color)
{
    // The well shows the colour's #rrggbb name only, so its opacity is never painted.
    well->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #111;").arg(opaque(color).name()));
}

} // namespace

SettingWindowController::SettingWindowController(MainWindowControllerInterface &owner,
                                                 MenuEditControllerInterface &editor)
    : m_owner(owner)
    , m_editor(editor)
{
    // The steps must run in this order: the widgets must exist before loadControls and the pop-up
    // selection fill them. No project is set yet, so currentTempData reads the owner's values.
    DW_ASSERT_MAIN_THREAD();
    // The values a freshly loaded sheet holds; every opening replaces them from the project.
    m_borderColor = QColor(Qt::blue);
    m_fillColor = QColor(Qt::yellow);
    buildWindow();
    loadControls();
    updateSecPopBtnSelect();
    // Starts on Playback, and checks that segment because a programmatic selection does not check
    // it.
    segmentSelectChanged(0);
}

SettingWindowController::~SettingWindowController()
{
    // The controller created the window, so it deletes it along with every widget built inside it.
    delete m_window;
}

// --- The sheet's widgets --------------------------------------------------------------------------

void SettingWindowController::buildWindow()
{
    // The dialog has no parent until an opening places it under the owner's sheet parent.
    m_window = new QDialog();
    ReturnKeyGuard::install(m_window);
    // Done, Escape and the quit path all end the sheet's edit of the project.
    connect(m_window, &QDialog::finished, this, [this] { endEdit(); });
    m_window->setObjectName(QStringLiteral("SettingWindowController"));
    m_window->setWindowTitle(text("Menu Settings"));
    // Window-modal: only the window it sits over is blocked.
    m_window->setWindowModality(Qt::WindowModal);
    m_window->resize(700, 520);
    auto *back = new SettingBackgroundView(m_window);
    auto *outer = new QVBoxLayout(m_window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(back);
    auto *layout = new QVBoxLayout(back);

    auto *segmentsRow = new QHBoxLayout();
    // Buttons get ids 0 and 1 in the order that the pages are added to m_tabView, so an id is also
    // a page index.
    m_segments = new QButtonGroup(m_window);
    m_segments->setExclusive(true);
    segmentsRow->addStretch(1);
    int index = 0;
    for (const char *title : {"Playback", "Highlight"}) {
        auto *segment = new QPushButton(text(title), back);
        segment->setObjectName(QStringLiteral("segment%1").arg(index));
        segment->setCheckable(true);
        // Only Done reacts to Return, because the segment buttons are kept from becoming the
        // default.
        segment->setAutoDefault(false);
        m_segments->addButton(segment, index++);
        segmentsRow->addWidget(segment);
    }
    segmentsRow->addStretch(1);
    connect(
        m_segments, &QButtonGroup::idClicked, this, [this](int id) { segmentSelectChanged(id); });
    layout->addLayout(segmentsRow);

    m_tabView = new QStackedWidget(back);
    m_tabView->addWidget(buildPlaybackPage());
    m_tabView->addWidget(buildHighlightPage());
    layout->addWidget(m_tabView, 1);

    auto *bar = new SettingControlBackView(back);
    auto *barRow = new QHBoxLayout(bar);
    barRow->addStretch(1);
    m_doneButton = new QPushButton(text("Done"), bar);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &SettingWindowController::doneAction);
    barRow->addWidget(m_doneButton);
    layout->addWidget(bar);
}

QWidget *SettingWindowController::buildPlaybackPage()
{
    auto *page = new PlayModeBgView();
    auto *form = new QVBoxLayout(page);
    // Each box is stored in m_checkBoxes under its object name, and loadControls and
    // setShowPlayBtn look it up by that same name. The boxes use clicked, which setChecked does
    // not emit, so only the user's clicks reach the handlers.
    const auto addBox = [&](const char *name, const char *title, auto action) {
        auto *box = new QCheckBox(text(title), page);
        box->setObjectName(QString::fromUtf8(name));
        box->setStyleSheet(QStringLiteral("color: white;"));
        connect(box, &QCheckBox::clicked, this, action);
        m_checkBoxes.insert(QString::fromUtf8(name), box);
        form->addWidget(box);
    };
    // This switch only reaches the editor's play buttons; it writes nothing into the project here.
    addBox("showPlayBtn", "Show the Play button on menus", [this](bool on) {
        m_showPlayBtn = on;
        b_updateShowPlayBtn();
    });
    addBox("autoPlayWhenInsert", "Play the first title when the disc is inserted", [this](bool on) {
        setAutoPlayWhenInsert(on);
    });
    addBox(
        "playByTurn", "Play the titles one after another", [this](bool on) { setPlayByTurn(on); });
    addBox("loopPlayAllMovie", "Loop: the first title follows the last", [this](bool on) {
        setLoopPlayAllMovie(on);
    });
    auto *lengthRow = new QHBoxLayout();
    auto *label = new QLabel(text("Menu length (seconds)"), page);
    label->setStyleSheet(QStringLiteral("color: white;"));
    lengthRow->addWidget(label);
    m_loopSecPopButton = new QComboBox(page);
    m_loopSecPopButton->setObjectName(QStringLiteral("loopSecPopButton"));
    m_loopSecPopButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only for the user's pick, not for setCurrentIndex. The item's text decides
    // between a length in seconds and the music item.
    connect(m_loopSecPopButton, &QComboBox::activated, this, [this](int index) {
        const QString title = m_loopSecPopButton->itemText(index);
        if (title == musicItemTitle())
            secChooseBackMusicAction();
        else
            secChangedAction(title);
    });
    lengthRow->addWidget(m_loopSecPopButton);
    lengthRow->addStretch(1);
    form->addLayout(lengthRow);
    form->addStretch(1);
    return page;
}

QWidget *SettingWindowController::buildHighlightPage()
{
    auto *page = new ChooseBorderBgView();
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout();
    const auto label = [&](const char *title) {
        auto *caption = new QLabel(text(title), page);
        caption->setStyleSheet(QStringLiteral("color: white;"));
        return caption;
    };
    // Opacity sliders run from 0 to 100, and the handlers divide the value by 100.
    const auto alphaSlider = [&](const char *name) {
        auto *slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QString::fromUtf8(name));
        slider->setRange(0, 100);
        return slider;
    };

    auto *borderRow = new QHBoxLayout();
    m_borderColorWell = new QPushButton(page);
    m_borderColorWell->setObjectName(QStringLiteral("borderColorWell"));
    m_borderColorWell->setFixedSize(44, 22);
    m_borderColorWell->setToolTip(text("Outline colour"));
    connect(m_borderColorWell, &QPushButton::clicked, this, [this] { chooseColor(true); });
    m_borderAlphaSlider = alphaSlider("borderColorAlpha");
    // valueChanged also fires on setValue, which is why loadControls blocks the sliders while
    // loading.
    connect(m_borderAlphaSlider, &QSlider::valueChanged, this, [this](int value) {
        borderColorAlphaChanged(value / 100.0);
    });
    borderRow->addWidget(m_borderColorWell);
    borderRow->addWidget(m_borderAlphaSlider, 1);
    form->addRow(label("Outline"), borderRow);

    auto *widthRow = new QHBoxLayout();
    m_borderWidthSlider = new QSlider(Qt::Horizontal, page);
    m_borderWidthSlider->setObjectName(QStringLiteral("borderWidthSlider"));
    // The range matches clampBorderWidth, so a clamped typed width always has a slider position.
    m_borderWidthSlider->setRange(0, 40);
    connect(m_borderWidthSlider, &QSlider::valueChanged, this, [this](int value) {
        borderWidthSliderChangedAction(float(value));
    });
    m_borderWidthField = new QLineEdit(page);
    m_borderWidthField->setObjectName(QStringLiteral("borderWidthField"));
    m_borderWidthField->setFixedWidth(60);
    // The field is read only when editing ends, not on every keystroke.
    connect(m_borderWidthField, &QLineEdit::editingFinished, this, [this] {
        borderWidthFieldChangedAction(m_borderWidthField->text());
    });
    widthRow->addWidget(m_borderWidthSlider, 1);
    widthRow->addWidget(m_borderWidthField);
    form->addRow(label("Outline width"), widthRow);

    auto *fillBox = new QCheckBox(text("Fill"), page);
    fillBox->setObjectName(QStringLiteral("useFillColor"));
    fillBox->setStyleSheet(QStringLiteral("color: white;"));
    connect(fillBox, &QCheckBox::clicked, this, [this](bool on) { useFillColorChangedAction(on); });
    m_checkBoxes.insert(QStringLiteral("useFillColor"), fillBox);
    auto *fillRow = new QHBoxLayout();
    m_fillColorWell = new QPushButton(page);
    m_fillColorWell->setObjectName(QStringLiteral("fillColorWell"));
    m_fillColorWell->setFixedSize(44, 22);
    m_fillColorWell->setToolTip(text("Fill colour"));
    connect(m_fillColorWell, &QPushButton::clicked, this, [this] { chooseColor(false); });
    m_fillAlphaSlider = alphaSlider("fillColorAlpha");
    connect(m_fillAlphaSlider, &QSlider::valueChanged, this, [this](int value) {
        fillColorAlphaChanged(value / 100.0);
    });
    fillRow->addWidget(fillBox);
    fillRow->addWidget(m_fillColorWell);
    fillRow->addWidget(m_fillAlphaSlider, 1);
    form->addRow(label("Fill"), fillRow);
    layout->addLayout(form);

    m_previewView = new BorderPreviewView(page);
    m_previewView->setObjectName(QStringLiteral("previewView"));
    m_previewView->setDelegate(this);
    m_previewView->setMinimumSize(640, 300);
    layout->addWidget(m_previewView, 1);
    return page;
}

void SettingWindowController::segmentSelectChanged(int index)
{
    // An out-of-range index is clamped, so 5 would show the last page, Highlight.
    m_segmentIndex = std::clamp(index, 0, m_tabView->count() - 1);
    m_tabView->setCurrentIndex(m_segmentIndex);
    // The button is checked here as well because the method is called from code and not only by
    // clicks.
    if (QAbstractButton *segment = m_segments->button(m_segmentIndex))
        segment->setChecked(true);
}

// --- Opening and closing --------------------------------------------------------------------------

std::shared_ptr<TempDvdData> SettingWindowController::currentTempData() const
{
    // The sheet shows the owner's values before an opening hands it the project.
    return m_project ? m_project->tempDvdData() : m_owner.tempDvdData();
}

bool SettingWindowController::isOpen() const
{
    // The sheet counts as open only while its window is visible.
    return m_window->isVisible();
}

void SettingWindowController::showWindowInModelSheet(EditingProject &project)
{
    DW_ASSERT_MAIN_THREAD(return );
    // The project is set first so that currentTempData and the pop-up read the project's values
    // instead of the owner's.
    m_project = &project;
    const auto settings = currentTempData();
    const auto disc = project.dvd();
    DW_ASSERT(settings && disc, return );
    // Re-applied without marking: the switch only reaches the play buttons again.
    m_showPlayBtn = settings->dvdShowPlayButton();
    b_updateShowPlayBtn();
    // The playback switches live on the disc record, and the page length and highlight values live
    // in the settings.
    m_autoPlayWhenInsert = disc->playFirstTitle();
    m_playByTurn = disc->playTitleSequence();
    m_loopPlayAllMovie = disc->loopVideo();
    updateSecPopBtnSelect();
    // Each stored colour is split into an opaque colour for the well and an opacity for its
    // slider.
    m_borderColor = opaque(settings->dvdBorderColor());
    m_borderColorAlpha = alphaOf(settings->dvdBorderColor());
    m_borderWidth = float(settings->dvdBorderWidth());
    m_useFillColor = settings->dvdBorderUseFill();
    m_fillColor = opaque(settings->dvdBorderFillColor());
    m_fillColorAlpha = alphaOf(settings->dvdBorderFillColor());
    // This reloads every control from the copies just taken.
    displayPreviewView();
    if (QWidget *parent = m_owner.sheetParent(); parent && m_window->parentWidget() != parent)
        m_window->setParent(parent, m_window->windowFlags() | Qt::Dialog);
    m_window->setWindowModality(Qt::WindowModal);
    // A repeated opening while an edit is still open does not start a second edit.
    if (!m_editOpen) {
        m_editOpen = true;
        project.startEdit(m_window->windowTitle(), {settings});
    }
    // open() returns at once; the edit ends later, through finished.
    m_window->open();
}

void SettingWindowController::endEdit()
{
    // Without an opened edit or a project there is nothing to apply.
    if (!m_editOpen || !m_project)
        return;
    // The flag is cleared first so that the next opening starts a fresh edit.
    m_editOpen = false;
    // The sheet's writes showed live; its close rebuilds nothing.
    m_project->apply();
}

void SettingWindowController::doneAction()
{
    // The finish ends the edit through the finished connection made in buildWindow.
    m_window->done(QDialog::Accepted);
}

void SettingWindowController::changePreviewBackgroundViewWhenCanvasBackChanged(const QImage &image)
{
    m_previewView->setBackImage(image);
}

void SettingWindowController::loadControls()
{
    const auto setBox = [this](const char *name, bool on) {
        QCheckBox *box = m_checkBoxes.value(QString::fromUtf8(name));
        // The blocker keeps any toggle handlers quiet while a box is loaded.
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    setBox("showPlayBtn", m_showPlayBtn);
    setBox("autoPlayWhenInsert", m_autoPlayWhenInsert);
    setBox("playByTurn", m_playByTurn);
    setBox("loopPlayAllMovie", m_loopPlayAllMovie);
    setBox("useFillColor", m_useFillColor);
    for (const auto &[slider, value] : {std::pair{m_borderAlphaSlider, m_borderColorAlpha},
                                        std::pair{m_fillAlphaSlider, m_fillColorAlpha}}) {
        const QSignalBlocker block(slider);
        // Opacity 0.35 puts the slider at 35.
        slider->setValue(int(std::lround(value * 100)));
    }
    {
        const QSignalBlocker block(m_borderWidthSlider);
        // The slider holds whole points (12.6 shows as 13) while the field keeps the exact value.
        m_borderWidthSlider->setValue(int(std::lround(m_borderWidth)));
    }
    // setText does not emit editingFinished, so the field needs no blocker.
    m_borderWidthField->setText(QString::number(double(m_borderWidth)));
    paintWell(m_borderColorWell, m_borderColor);
    paintWell(m_fillColorWell, m_fillColor);
}

void SettingWindowController::displayPreviewView()
{
    // The controls follow the properties, whichever control or call changed them.
    loadControls();
    m_previewView->update();
}

void SettingWindowController::writeSettings(const std::function<bool()> &write)
{
    // Without a project the write is skipped. The callback's bool tells editSettings whether
    // anything changed.
    DW_ASSERT(m_project, return );
    m_project->editSettings([&] { return write(); });
}

// --- Play button and playback -----------------------------------------------------------------------

void SettingWindowController::setShowPlayBtn(bool show)
{
    // This only updates the copy and the box. It neither reaches the editor nor writes to the
    // project.
    m_showPlayBtn = show;
    QCheckBox *box = m_checkBoxes.value(QStringLiteral("showPlayBtn"));
    const QSignalBlocker block(box);
    box->setChecked(show);
}

void SettingWindowController::b_updateShowPlayBtn()
{
    m_editor.b_showPlayBtnOnMenu(m_showPlayBtn);
}

void SettingWindowController::setAutoPlayWhenInsert(bool on)
{
    m_autoPlayWhenInsert = on;
    // The copy follows the click even without a project, but a write happens only when the disc
    // record holds a different value.
    const auto disc = m_project ? m_project->dvd() : nullptr;
    if (disc && disc->playFirstTitle() != on)
        writeSettings([&] {
            disc->setPlayFirstTitle(on);
            return true;
        });
}

void SettingWindowController::setPlayByTurn(bool on)
{
    m_playByTurn = on;
    const auto disc = m_project ? m_project->dvd() : nullptr;
    if (disc && disc->playTitleSequence() != on)
        writeSettings([&] {
            disc->setPlayTitleSequence(on);
            return true;
        });
}

void SettingWindowController::setLoopPlayAllMovie(bool on)
{
    m_loopPlayAllMovie = on;
    const auto disc = m_project ? m_project->dvd() : nullptr;
    if (disc && disc->loopVideo() != on)
        writeSettings([&] {
            disc->setLoopVideo(on);
            return true;
        });
}

// --- Page length -----------------------------------------------------------------------------------

void SettingWindowController::initSecPopBtn()
{
    // The pop-up is rebuilt with signals blocked, so clearing and refilling trigger no length
    // change.
    const QSignalBlocker block(m_loopSecPopButton);
    m_loopSecPopButton->clear();
    m_loopSecPopButton->addItems(PageDialogRules::durationItemTitles());
    // The separator goes after the last number, which puts the music item on its own at the end.
    m_loopSecPopButton->insertSeparator(m_loopSecPopButton->count());
    m_loopSecPopButton->addItem(musicItemTitle());
}

void SettingWindowController::updateSecPopBtnSelect()
{
    initSecPopBtn();
    const auto settings = currentTempData();
    const auto disc = m_project ? m_project->dvd() : m_owner.dvd();
    QString title;
    // The music-length flag wins over any page duration.
    if (settings && settings->useBackMusicLengthDuration())
        title = musicItemTitle();
    else if (disc)
        title = QString::asprintf("%.0f", PageDialogRules::getCurrentDVDMenuDuration(*disc));
    const QSignalBlocker block(m_loopSecPopButton);
    m_loopSecPopButton->setCurrentIndex(m_loopSecPopButton->findText(title));
}

void SettingWindowController::saveMenuDurationToPages(const QString &title, bool musicLength)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(m_project, return );
    // The project's settings and every page's length, through the project.
    PageDialogRules::saveMenuDurationToPages(*m_project, title, musicLength);
    const QSignalBlocker block(m_loopSecPopButton);
    // After the save the chosen title is selected again without firing activated.
    m_loopSecPopButton->setCurrentIndex(m_loopSecPopButton->findText(title));
}

void SettingWindowController::secChangedAction(const QString &title)
{
    saveMenuDurationToPages(title, false);
}

void SettingWindowController::secChooseBackMusicAction()
{
    saveMenuDurationToPages(musicItemTitle(), true);
}

// --- Highlight look ---------------------------------------------------------------------------------

void SettingWindowController::writeBorderColor()
{
    const auto settings = currentTempData();
    DW_ASSERT(settings, return );
    const QColor color = joined(m_borderColor, m_borderColorAlpha);
    // The well and the preview are refreshed before the comparison, so they follow even when
    // nothing is written.
    paintWell(m_borderColorWell, m_borderColor);
    displayPreviewView();
    // Blue at opacity 0.5 is compared with the stored value as one colour, and only a difference
    // is written.
    if (settings->dvdBorderColor() == color)
        return;
    writeSettings([&] {
        settings->setDvdBorderColor(color);
        return true;
    });
}

void SettingWindowController::writeFillColor()
{
    const auto settings = currentTempData();
    DW_ASSERT(settings, return );
    const QColor color = joined(m_fillColor, m_fillColorAlpha);
    paintWell(m_fillColorWell, m_fillColor);
    displayPreviewView();
    if (settings->dvdBorderFillColor() == color)
        return;
    writeSettings([&] {
        settings->setDvdBorderFillColor(color);
        return true;
    });
}

void SettingWindowController::borderColorChangedAction(const QColor &color)
{
    m_borderColor = opaque(color);
    writeBorderColor();
}

void SettingWindowController::borderColorAlphaChanged(double alpha)
{
    // A value outside [0, 1] is clamped before it reaches the stored colour.
    m_borderColorAlpha = std::clamp(alpha, 0.0, 1.0);
    writeBorderColor();
}

void SettingWindowController::fillColorChangedAction(const QColor &color)
{
    m_fillColor = opaque(color);
    writeFillColor();
}

void SettingWindowController::fillColorAlphaChanged(double alpha)
{
    m_fillColorAlpha = std::clamp(alpha, 0.0, 1.0);
    writeFillColor();
}

void SettingWindowController::borderWidthSliderChangedAction(float width)
{
    // The copy changes before the assertion, so the controls show the width even if the write is
    // skipped.
    m_borderWidth = width;
    const auto settings = currentTempData();
    DW_ASSERT(settings, return );
    displayPreviewView();
    // An unchanged width writes nothing, as happens when the field repeats the current value.
    if (settings->dvdBorderWidth() == double(width))
        return;
    writeSettings([&] {
        settings->setDvdBorderWidth(double(width));
        return true;
    });
}

void SettingWindowController::borderWidthFieldChangedAction(const QString &text)
{
    bool ok = false;
    // Text such as "55" becomes 40 after clamping. Text that is not a number keeps the current
    // width, and the field is then reloaded with it.
    const double typed = text.trimmed().toDouble(&ok);
    const float width = ok ? float(PageDialogRules::clampBorderWidth(typed)) : m_borderWidth;
    {
        const QSignalBlocker block(m_borderWidthSlider);
        // The slider moves with its signal blocked so that this width is written only once,
        // through the call below.
        m_borderWidthSlider->setValue(int(std::lround(width)));
    }
    borderWidthSliderChangedAction(width);
}

void SettingWindowController::useFillColorChangedAction(bool use)
{
    m_useFillColor = use;
    const auto settings = currentTempData();
    DW_ASSERT(settings, return );
    displayPreviewView();
    // Only a change of the fill flag is written.
    if (settings->dvdBorderUseFill() == use)
        return;
    writeSettings([&] {
        settings->setDvdBorderUseFill(use);
        return true;
    });
}

void SettingWindowController::chooseColor(bool border)
{
    // The dialog starts from the opaque colour. WA_DeleteOnClose removes it when it closes.
    auto *dialog = new QColorDialog(border ? m_borderColor : m_fillColor, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(border ? QStringLiteral("borderColorPanel")
                                 : QStringLiteral("fillColorPanel"));
    // Opacity has its own slider; the colour dialog gives the opaque colour only.
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    // Without buttons there is no accept step: each colour the user moves to is applied through
    // currentColorChanged as soon as it is picked.
    dialog->setOption(QColorDialog::NoButtons, true);
    dialog->setWindowModality(Qt::WindowModal);
    // border is captured by value, so each dialog keeps writing to the colour it was opened for.
    connect(dialog, &QColorDialog::currentColorChanged, this, [this, border](const QColor &c) {
        if (border)
            borderColorChangedAction(c);
        else
            fillColorChangedAction(c);
    });
    dialog->open();
}
