/*
 * Builds the editor window's whole widget tree in the constructor: a dark palette for the window,
 * then one horizontal row of the player panel, a 2-pixel divider and the right-hand panel, where a
 * tab bar sits above a stack holding the picture page and the watermark-and-subtitle page. Each
 * build method creates its widgets, stores them in the public outlet members and returns the
 * container it laid out, so the constructor only has to place them. Controls get object names and
 * localised texts here. No signal is connected and the tab bar is not linked to the stack here;
 * those links and all values are left to the window's owner.
 */
#include "app/videoeditor/View/VideoEditorWindow.h"

#include "Reelsmith/effects/EffectManager.h"
#include "app/videoeditor/View/COMVEBackdropViews.h"
#include "app/videoeditor/View/COMVEPlayerDisplayView.h"
#include "app/videoeditor/View/COMVEProgressBarView.h"
#include "app/videoeditor/View/COMVEWatermarkTextView.h"
#include "app/videoeditor/View/LimitedNumberField.h"
#include "app/videoeditor/View/MenuPictureShowView.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

// Indexed in step with colourTitles in buildPicturePage: entry i names slider i, so reordering one
// array without the other gives a slider the wrong key.
const char *const VideoEditorWindow::kColourKeys[5]
    = {"saturation", "brightness", "contrast", "hue", "sharpness"};

VideoEditorWindow::VideoEditorWindow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("videoEditorWindow");
    // The sheet is dark like the player around it; fields and lists keep a lighter well.
    QPalette dark = palette();
    // grey(g) makes an opaque grey with all three channels at g, from 0 (black) to 1 (white); 0.13
    // is the window ground and the text roles sit near 0.9 on it.
    const auto grey = [](double g) { return QColor::fromRgbF(float(g), float(g), float(g)); };
    dark.setColor(QPalette::Window, grey(0.13));
    dark.setColor(QPalette::WindowText, grey(0.88));
    dark.setColor(QPalette::Text, grey(0.9));
    dark.setColor(QPalette::Base, grey(0.2));
    dark.setColor(QPalette::AlternateBase, grey(0.24));
    dark.setColor(QPalette::Button, grey(0.25));
    dark.setColor(QPalette::ButtonText, grey(0.9));
    // The Disabled roles are set after the others because the two-argument setColor calls above
    // set a role in every colour group, Disabled included; without these lines disabled text would
    // stay at the bright 0.88 to 0.9.
    dark.setColor(QPalette::Disabled, QPalette::WindowText, grey(0.45));
    dark.setColor(QPalette::Disabled, QPalette::Text, grey(0.45));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, grey(0.45));
    setPalette(dark);
    // Without auto-fill the Window colour is not painted behind the layouts, and the parent's
    // ground would show through the sheet.
    setAutoFillBackground(true);

    // Zero margins and zero spacing let the player panel, the divider and the right panel touch
    // edge to edge.
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildPlayerPanel(), 1);

    // A fixed 2-pixel divider between the two halves; it takes no stretch.
    auto *gap = new VideoEditLineGapView(this);
    gap->setFixedWidth(2);
    root->addWidget(gap);

    auto *rightBack = new COMVERightControlBackView(this);
    auto *right = new QVBoxLayout(rightBack);
    right->setContentsMargins(10, 8, 8, 8);
    // The panel keeps the width its controls ask for; the preview takes the rest.
    root->addWidget(rightBack, 0);
    // The tab bar lives in its own backdrop row above the stack; tab 0 is Picture and tab 1
    // Watermark and Subtitle, the same order in which the two pages are added to the stack below,
    // so a tab index maps one-to-one to a page index.
    auto *tabBack = new COMVETabViewBackView(rightBack);
    auto *tabRow = new QHBoxLayout(tabBack);
    tabRow->setContentsMargins(0, 4, 0, 4);
    rightEditSegment = new QTabBar(tabBack);
    rightEditSegment->setObjectName("rightEditSegment");
    rightEditSegment->addTab(platform::localizedString("Picture"));
    rightEditSegment->addTab(platform::localizedString("Watermark and Subtitle"));
    tabRow->addWidget(rightEditSegment);
    rightTabView = new QStackedWidget(rightBack);
    rightTabView->setObjectName("rightTabView");
    rightTabView->addWidget(buildPicturePage());
    rightTabView->addWidget(buildSubtitlePage());
    right->addWidget(tabBack);
    // Stretch 1 gives the page stack all the leftover height, while the tab row keeps its own.
    right->addWidget(rightTabView, 1);
}

// Left half, top to bottom: the preview in its backdrop with stretch 1, then the control column
// (timeline, player buttons with the time label, a 2-pixel rule, the trim row) and the audio row,
// which keep their preferred heights. The play and preview buttons and the time label get no text
// here.
QWidget *VideoEditorWindow::buildPlayerPanel()
{
    auto *leftPanel = new QWidget(this);
    auto *left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);

    auto *playerBack = new COMVEPlayerBackView(leftPanel);
    auto *playerLayout = new QVBoxLayout(playerBack);
    display = new COMVEPlayerDisplayView(playerBack);
    playerLayout->addWidget(display);
    left->addWidget(playerBack, 1);

    auto *controlBack = new COMVEControlBackView(leftPanel);
    auto *controlColumn = new QVBoxLayout(controlBack);
    progressBar = new COMVEProgressBarView(controlBack);
    controlColumn->addWidget(progressBar);

    // The trailing stretch keeps the buttons and the time label packed to the left as the panel
    // widens.
    auto *controls = new QHBoxLayout;
    playButton = new QPushButton(controlBack);
    playButton->setObjectName("playPauseButton");
    previewButton = new QPushButton(controlBack);
    previewButton->setObjectName("playTrimButton");
    timeLabel = new QLabel(controlBack);
    timeLabel->setObjectName("currentPlayTimeLabel");
    controls->addWidget(playButton);
    controls->addWidget(previewButton);
    controls->addWidget(timeLabel);
    controls->addStretch(1);
    controlColumn->addLayout(controls);

    auto *ctrLine = new VideoEditCtrLineView(controlBack);
    ctrLine->setFixedHeight(2);
    controlColumn->addWidget(ctrLine);

    auto *trimRow = new QHBoxLayout;
    addButton = new QPushButton(platform::localizedString("Add"), controlBack);
    addButton->setObjectName("addTrimButton");
    deleteButton = new QPushButton(platform::localizedString("Delete"), controlBack);
    deleteButton->setObjectName("deleteTrimButton");
    resetButton = new QPushButton(platform::localizedString("Reset"), controlBack);
    resetButton->setObjectName("resetTrimButton");
    trimStartField = new QLineEdit(controlBack);
    trimStartField->setObjectName("trimStartField");
    trimEndFiled = new QLineEdit(controlBack);
    trimEndFiled->setObjectName("trimEndFiled");
    // Room for a whole time; a narrow sheet otherwise cuts its hours.
    for (QLineEdit *field : {trimStartField, trimEndFiled})
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance("00:00:00.000") + 30);
    // The element type is spelled out because the list mixes QPushButton and QLineEdit pointers,
    // and a plain braced list could not deduce a single element type.
    for (QWidget *w : std::initializer_list<QWidget *>{
             addButton, deleteButton, resetButton, trimStartField, trimEndFiled})
        trimRow->addWidget(w);
    controlColumn->addLayout(trimRow);
    left->addWidget(controlBack);

    auto *bottomBack = new COMVEBottomBackView(leftPanel);
    auto *audioRow = new QHBoxLayout(bottomBack);
    audioTrackPopBtn = new QComboBox(bottomBack);
    audioTrackPopBtn->setObjectName("audioTrackPopBtn");
    volumeSlider = new QSlider(Qt::Horizontal, bottomBack);
    volumeSlider->setObjectName("volumeSlider");
    // The range runs to 300, so the slider can go past 100; what one step means is left to the
    // owner.
    volumeSlider->setRange(0, 300);
    volumeField = new QLineEdit(bottomBack);
    volumeField->setObjectName("volumeField");
    doneButton = new QPushButton(platform::localizedString("Done"), bottomBack);
    doneButton->setObjectName("doneButton");
    audioRow->addWidget(audioTrackPopBtn);
    // Only the slider stretches, so the pop-up, the field and the Done button keep their preferred
    // widths.
    audioRow->addWidget(volumeSlider, 1);
    audioRow->addWidget(volumeField);
    audioRow->addWidget(doneButton);
    left->addWidget(bottomBack);
    return leftPanel;
}

// One form: four crop rows, the zoom and effect pop-ups, five colour sliders, then a row of
// rotate/flip buttons and a row of reset buttons. The button arrays are filled by index in the
// order of the Turn and PictureReset enums, so turnButtons[RotateLeft] is the Rotate Left button.
QWidget *VideoEditorWindow::buildPicturePage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    // cropNames and cropTitles are parallel by index. Each field's limit label takes the field's
    // name plus "Limit", e.g. cropRectWidthLimit, and is handed to the LimitedNumberField
    // constructor as well as placed beside it.
    const char *cropNames[4] = {"cropRectX", "cropRectY", "cropRectWidth", "cropRectHeight"};
    const char *cropTitles[4] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        auto *limit = new QLabel(page);
        limit->setObjectName(QString::fromUtf8(cropNames[i]) + "Limit");
        cropFields[i] = new LimitedNumberField(page, limit);
        cropFields[i]->setObjectName(cropNames[i]);
        auto *row = new QHBoxLayout;
        // The field stretches; the limit label keeps its own width.
        row->addWidget(cropFields[i], 1);
        row->addWidget(limit);
        form->addRow(platform::localizedString(cropTitles[i]), row);
    }
    zoomPopBtn = new QComboBox(page);
    zoomPopBtn->setObjectName("zoomTypePopBtn");
    // Each entry stores an integer as its item data. The order shown is not the numeric order of
    // that data, so an owner has to look entries up by itemData and not by row index.
    const std::pair<const char *, int> zooms[] = {
        {"Keep Aspect Ratio", 2}, {"Full Screen", 1}, {"16:9", 3}, {"4:3", 4}, {"Fill Width", 6}};
    for (const auto &[title, type] : zooms)
        zoomPopBtn->addItem(platform::localizedString(title), type);
    form->addRow(platform::localizedString("Zoom"), zoomPopBtn);
    effectPopBtn = new QComboBox(page);
    effectPopBtn->setObjectName("effectPopBtn");
    // The None entry carries an empty QString as data, while each filter entry carries its own
    // name, so an owner can tell no effect from a named filter. The list is read once, when the
    // page is built.
    effectPopBtn->addItem(platform::localizedString("None"), QString());
    for (const QString &name : EffectManager::sharedAllFilterNames())
        effectPopBtn->addItem(name, name);
    form->addRow(platform::localizedString("Effect"), effectPopBtn);
    const char *colourTitles[5] = {"Saturation", "Brightness", "Contrast", "Hue", "Sharpness"};
    for (int i = 0; i < 5; ++i) {
        colourSliders[i] = new QSlider(Qt::Horizontal, page);
        colourSliders[i]->setObjectName(kColourKeys[i]);
        // Every colour slider works in integer steps from 0 to 1000; turning a step into a clip
        // value is left to the owner.
        colourSliders[i]->setRange(0, 1000);
        form->addRow(platform::localizedString(colourTitles[i]), colourSliders[i]);
    }
    auto *turns = new QHBoxLayout;
    const char *turnTitles[4] = {"Rotate Left", "Rotate Right", "Flip Horizontal", "Flip Vertical"};
    for (int i = 0; i < 4; ++i) {
        turnButtons[i] = new QPushButton(platform::localizedString(turnTitles[i]), page);
        // The untranslated title doubles as the object name, so the name stays the same in every
        // language while the button text is localised.
        turnButtons[i]->setObjectName(turnTitles[i]);
        turns->addWidget(turnButtons[i]);
    }
    form->addRow(turns);
    auto *resets = new QHBoxLayout;
    const char *resetTitles[3] = {"Reset Crop", "Reset Effect", "Reset Rotate"};
    for (int i = 0; i < 3; ++i) {
        pictureResetButtons[i] = new QPushButton(platform::localizedString(resetTitles[i]), page);
        pictureResetButtons[i]->setObjectName(resetTitles[i]);
        resets->addWidget(pictureResetButtons[i]);
    }
    form->addRow(resets);
    return page;
}

// Stacks the watermark box over the subtitle box with no margins. The trailing stretch takes the
// spare height, so both boxes stay at their preferred heights at the top of the page.
QWidget *VideoEditorWindow::buildSubtitlePage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildWatermarkBox(page));
    column->addWidget(buildSubtitleLookBox(page));
    column->addStretch(1);
    return page;
}

// Rows: the enable check with the Picture/Text choice, the text view with its font and colour
// buttons, the picture well with its Choose button, the opacity slider, and the four placement
// fields with Reset. The type pop-up stores 0 for Picture and 1 for Text as item data.
QWidget *VideoEditorWindow::buildWatermarkBox(QWidget *page)
{
    auto *box = new QGroupBox(platform::localizedString("Watermark"), page);
    auto *form = new QFormLayout(box);
    watermarkEnable = new QCheckBox(platform::localizedString("Show Watermark"), box);
    watermarkEnable->setObjectName("enableWatermark");
    watermarkTypePopBtn = new QComboBox(box);
    watermarkTypePopBtn->setObjectName("watermarkTypePopBtn");
    watermarkTypePopBtn->addItem(platform::localizedString("Picture"), 0);
    watermarkTypePopBtn->addItem(platform::localizedString("Text"), 1);
    auto *top = new QHBoxLayout;
    top->addWidget(watermarkEnable);
    top->addWidget(watermarkTypePopBtn);
    form->addRow(top);

    watermarkTextField = new COMVEWatermarkTextView(box);
    watermarkTextField->setObjectName("watermarkText");
    watermarkFontButton = new QPushButton(platform::localizedString("Font..."), box);
    watermarkFontButton->setObjectName("watermarkFontButton");
    watermarkColorButton = new QPushButton(platform::localizedString("Color..."), box);
    watermarkColorButton->setObjectName("watermarkColorButton");
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(watermarkTextField, 1);
    textRow->addWidget(watermarkFontButton);
    textRow->addWidget(watermarkColorButton);
    form->addRow(platform::localizedString("Text"), textRow);

    watermarkWell = new MenuPictureShowView(box);
    // The well stretches across its row but its height is fixed at 56 px; MenuPictureShowView fits
    // the picture inside that box.
    watermarkWell->setFixedHeight(56);
    watermarkChooseButton = new QPushButton(platform::localizedString("Choose..."), box);
    watermarkChooseButton->setObjectName("watermarkChooseButton");
    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(watermarkWell, 1);
    pictureRow->addWidget(watermarkChooseButton);
    form->addRow(platform::localizedString("Picture"), pictureRow);

    watermarkOpacitySlider = new QSlider(Qt::Horizontal, box);
    watermarkOpacitySlider->setObjectName("watermarkOpacity");
    // Opacity runs in whole steps from 0 to 100.
    watermarkOpacitySlider->setRange(0, 100);
    form->addRow(platform::localizedString("Opacity"), watermarkOpacitySlider);

    // names and titles are parallel by index: 0 X, 1 Y, 2 Width, 3 Height. The titles become
    // tooltips, not row labels, because all four fields share a single form row.
    const char *names[4] = {"watermarkPointX",
                            "watermarkPointY",
                            "watermarkImageDisplayWidth",
                            "watermarkImageDisplayHeight"};
    const char *titles[4] = {"X", "Y", "Width", "Height"};
    auto *place = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto *limit = new QLabel(box);
        limit->setObjectName(QString::fromUtf8(names[i]) + "Limit");
        // The limit label is passed to the field and also laid out under it.
        watermarkFields[i] = new LimitedNumberField(box, limit);
        watermarkFields[i]->setObjectName(names[i]);
        watermarkFields[i]->setToolTip(platform::localizedString(titles[i]));
        // A size past its maximum is stored as the maximum, as the clip's setters keep it.
        watermarkFields[i]->setClampsToLimit(i >= 2);
        // Each column stacks its field over its limit label with no spacing; the four columns and
        // the Reset button share the Place row.
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(watermarkFields[i]);
        cell->addWidget(limit);
        place->addLayout(cell);
    }
    resetWatermarkButton = new QPushButton(platform::localizedString("Reset"), box);
    resetWatermarkButton->setObjectName("resetWatermarkButton");
    place->addWidget(resetWatermarkButton);
    form->addRow(platform::localizedString("Place"), place);
    return box;
}

// The file and encoding pop-ups are left empty here. The rest is the font row, the position slider
// and the shadow row.
QWidget *VideoEditorWindow::buildSubtitleLookBox(QWidget *page)
{
    auto *box = new QGroupBox(platform::localizedString("Subtitle"), page);
    auto *form = new QFormLayout(box);
    subtitlePathButton = new QComboBox(box);
    subtitlePathButton->setObjectName("subtitlePathButton");
    // With a 16-character minimum, the combo box sizes itself to 16 characters plus room for an
    // icon, not to its longest entry, so a long subtitle path does not widen the whole panel.
    subtitlePathButton->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    subtitlePathButton->setMinimumContentsLength(16);
    form->addRow(platform::localizedString("File"), subtitlePathButton);
    encodingPopBtn = new QComboBox(box);
    encodingPopBtn->setObjectName("subtitleEncodingPopBtn");
    form->addRow(platform::localizedString("Encoding"), encodingPopBtn);

    // Each font name is shown in its own face.
    subtitleFontPopBtn = new QFontComboBox(box);
    subtitleFontPopBtn->setObjectName("subtitleFontPopBtn");
    subtitleFontSizeField = new QSpinBox(box);
    subtitleFontSizeField->setObjectName("subtitleFontSize");
    // The size field accepts only 6 to 200; typed values outside that range are held to the nearer
    // bound.
    subtitleFontSizeField->setRange(6, 200);
    subtitleFontButton = new QPushButton(platform::localizedString("Font..."), box);
    subtitleFontButton->setObjectName("subtitleFontButton");
    subtitleColorButton = new QPushButton(platform::localizedString("Color..."), box);
    subtitleColorButton->setObjectName("subtitleColorButton");
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(subtitleFontPopBtn, 1);
    fontRow->addWidget(subtitleFontSizeField);
    fontRow->addWidget(subtitleFontButton);
    fontRow->addWidget(subtitleColorButton);
    form->addRow(platform::localizedString("Font"), fontRow);

    // The lower edge's height above the frame's bottom, in hundredths of the frame height.
    subtitlePositionSlider = new QSlider(Qt::Horizontal, box);
    subtitlePositionSlider->setObjectName("subtitlePosition");
    // 0 puts the lower edge on the frame's bottom and 90 lifts it 90 hundredths of the height;
    // e.g. on a 576-line frame, 90 is about 518 lines up.
    subtitlePositionSlider->setRange(0, 90);
    form->addRow(platform::localizedString("Position"), subtitlePositionSlider);

    subtitleShadowCheck = new QCheckBox(platform::localizedString("Shadow"), box);
    subtitleShadowCheck->setObjectName("useSubtitleShadow");
    subtitleShadowColorButton = new QPushButton(platform::localizedString("Color..."), box);
    subtitleShadowColorButton->setObjectName("subtitleShadowColorButton");
    auto *shadowRow = new QHBoxLayout;
    shadowRow->addWidget(subtitleShadowCheck);
    shadowRow->addWidget(subtitleShadowColorButton);
    // The three pop-ups are indexed width, offset x, offset y, and are left empty here.
    const char *shadowNames[3] = {
        "subtitleShadowWidthPopBtn", "subtitleShadowOffsetXPopBtn", "subtitleShadowOffsetYPopBtn"};
    for (int i = 0; i < 3; ++i) {
        shadowPopBtns[i] = new QComboBox(box);
        shadowPopBtns[i]->setObjectName(shadowNames[i]);
        shadowRow->addWidget(shadowPopBtns[i]);
    }
    form->addRow(platform::localizedString("Shadow"), shadowRow);
    return box;
}
