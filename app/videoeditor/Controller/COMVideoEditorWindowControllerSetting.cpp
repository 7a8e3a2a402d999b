// The editor's settings pages: crop, zoom, effect, flips, turn and colours of the picture; the
// watermark; the subtitle file with its encoding and the subtitles' look. Every getter reads the live engine movie or clip, every setter
// writes it at once and redraws the preview; with no clip the getters answer zero and the setters
// do nothing.

#include "Reelsmith/effects/EffectManager.h"
#include "Reelsmith/frames/LMPictureSettings.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMSubtitleSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/MovieAttributeKeyTable.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "app/videoeditor/Controller/PictureEditRules.h"
#include "app/videoeditor/Controller/SubtitleEncodings.h"
#include "app/videoeditor/Controller/SubtitleLookRules.h"
#include "app/videoeditor/Controller/WatermarkRules.h"
#include "app/videoeditor/View/COMVEWatermarkTextView.h"
#include "app/videoeditor/View/FieldCoordinates.h"
#include "app/videoeditor/View/LimitedNumberField.h"
#include "app/videoeditor/View/MenuPictureShowView.h"
#include "platform/ChosenFile.h"
#include "platform/ChosenPicture.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>

Q_LOGGING_CATEGORY(lcVideoEditSetting, "discwright.app.videoeditor.setting")

namespace {

std::shared_ptr<LMFFMovie> engineMovie(const MediaDataRef &clip)
{
    return clip ? clip->ffmovie() : nullptr;
}

const char *const kColourNames[5] = {"saturation", "brightness", "contrast", "hue", "sharpness"};
// Text is laid out at the screen's resolution: points to pixels as the subtitle's drawing does.
double pixelsToPoints(int pixels)
{
    QFont inch;
    inch.setPointSizeF(72);
    const int dpi = QFontInfo(inch).pixelSize();
    return dpi > 0 ? pixels * 72.0 / dpi : double(pixels);
}

const char *const kShadowKeys[3]
    = {"subtitleShadowWidth", "subtitleShadowOffsetX", "subtitleShadowOffsetY"};

} // namespace

QWidget *COMVideoEditorWindowController::buildPicturePage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    const char *cropNames[4] = {"cropRectX", "cropRectY", "cropRectWidth", "cropRectHeight"};
    const char *cropTitles[4] = {"X", "Y", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        auto *limit = new QLabel(page);
        limit->setObjectName(QString::fromUtf8(cropNames[i]) + "Limit");
        m_cropFields[i] = new LimitedNumberField(page, limit);
        m_cropFields[i]->setObjectName(cropNames[i]);
        auto *row = new QHBoxLayout;
        row->addWidget(m_cropFields[i], 1);
        row->addWidget(limit);
        form->addRow(platform::localizedString(cropTitles[i]), row);
        m_cropFields[i]->setLimitSource([this, i] { return cropFieldLimit(i); });
        connect(m_cropFields[i], &LimitedNumberField::committed, this, [this, i](double value) {
            commitCropField(i, value);
        });
    }
    m_zoomPopBtn = new QComboBox(page);
    m_zoomPopBtn->setObjectName("zoomTypePopBtn");
    const std::pair<const char *, int> zooms[] = {
        {"Keep Aspect Ratio", 2}, {"Full Screen", 1}, {"16:9", 3}, {"4:3", 4}, {"Fill Width", 6}};
    for (const auto &[title, type] : zooms)
        m_zoomPopBtn->addItem(platform::localizedString(title), type);
    form->addRow(platform::localizedString("Zoom"), m_zoomPopBtn);
    connect(m_zoomPopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        setZoomType(m_zoomPopBtn->itemData(index).toInt());
    });
    m_effectPopBtn = new QComboBox(page);
    m_effectPopBtn->setObjectName("effectPopBtn");
    m_effectPopBtn->addItem(platform::localizedString("None"), QString());
    for (const QString &name : EffectManager::sharedAllFilterNames())
        m_effectPopBtn->addItem(name, name);
    form->addRow(platform::localizedString("Effect"), m_effectPopBtn);
    connect(m_effectPopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        setEffectName(m_effectPopBtn->itemData(index).toString());
    });
    const char *colourTitles[5] = {"Saturation", "Brightness", "Contrast", "Hue", "Sharpness"};
    for (int i = 0; i < 5; ++i) {
        m_colourSliders[i] = new QSlider(Qt::Horizontal, page);
        m_colourSliders[i]->setObjectName(kColourNames[i]);
        m_colourSliders[i]->setRange(0, 1000);
        form->addRow(platform::localizedString(colourTitles[i]), m_colourSliders[i]);
        connect(m_colourSliders[i], &QSlider::valueChanged, this, [this, i](int value) {
            if (m_refreshing)
                return;
            setProperty(kColourNames[i], float(value) / 1000.0f);
        });
    }
    auto *turns = new QHBoxLayout;
    const std::pair<const char *, std::function<void()>> buttons[] = {
        {"Rotate Left", [this] { rotateLeft(); }},
        {"Rotate Right", [this] { rotateRight(); }},
        {"Flip Horizontal", [this] { hvFlip(false); }},
        {"Flip Vertical", [this] { hvFlip(true); }},
    };
    for (const auto &[title, action] : buttons) {
        auto *button = new QPushButton(platform::localizedString(title), page);
        button->setObjectName(title);
        connect(button, &QPushButton::clicked, this, action);
        turns->addWidget(button);
    }
    form->addRow(turns);
    auto *resets = new QHBoxLayout;
    const std::pair<const char *, std::function<void()>> resetButtons[] = {
        {"Reset Crop", [this] { resetCrop(); }},
        {"Reset Effect", [this] { resetEffect(); }},
        {"Reset Rotate", [this] { resetRotate(); }},
    };
    for (const auto &[title, action] : resetButtons) {
        auto *button = new QPushButton(platform::localizedString(title), page);
        button->setObjectName(title);
        connect(button, &QPushButton::clicked, this, action);
        resets->addWidget(button);
    }
    form->addRow(resets);
    return page;
}

QWidget *COMVideoEditorWindowController::buildSubtitlePage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildWatermarkBox(page));
    column->addWidget(buildSubtitleLookBox(page));
    column->addStretch(1);
    return page;
}

QWidget *COMVideoEditorWindowController::buildWatermarkBox(QWidget *page)
{
    auto *box = new QGroupBox(platform::localizedString("Watermark"), page);
    auto *form = new QFormLayout(box);
    m_watermarkEnable = new QCheckBox(platform::localizedString("Show Watermark"), box);
    m_watermarkEnable->setObjectName("enableWatermark");
    connect(m_watermarkEnable, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            setEnableWatermark(on);
    });
    m_watermarkTypePopBtn = new QComboBox(box);
    m_watermarkTypePopBtn->setObjectName("watermarkTypePopBtn");
    m_watermarkTypePopBtn->addItem(platform::localizedString("Picture"), 0);
    m_watermarkTypePopBtn->addItem(platform::localizedString("Text"), 1);
    connect(m_watermarkTypePopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        setWatermarkType(m_watermarkTypePopBtn->itemData(i).toInt());
    });
    auto *top = new QHBoxLayout;
    top->addWidget(m_watermarkEnable);
    top->addWidget(m_watermarkTypePopBtn);
    form->addRow(top);

    m_watermarkTextField = new COMVEWatermarkTextView(box);
    m_watermarkTextField->setObjectName("watermarkText");
    connect(m_watermarkTextField, &COMVEWatermarkTextView::editingFinished, this, [this] {
        if (m_watermarkTextField->text() != watermarkText())
            setWatermarkText(m_watermarkTextField->text());
    });
    auto *font = new QPushButton(platform::localizedString("Font..."), box);
    font->setObjectName("watermarkFontButton");
    connect(font, &QPushButton::clicked, this, [this] { chooseFont(FontTarget::Watermark); });
    auto *colour = new QPushButton(platform::localizedString("Color..."), box);
    colour->setObjectName("watermarkColorButton");
    connect(
        colour, &QPushButton::clicked, this, [this] { chooseColor(ColorTarget::WatermarkText); });
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(m_watermarkTextField, 1);
    textRow->addWidget(font);
    textRow->addWidget(colour);
    form->addRow(platform::localizedString("Text"), textRow);

    m_watermarkWell = new MenuPictureShowView(box);
    m_watermarkWell->setFixedHeight(56);
    m_watermarkWell->setCanUse([this] { return enableWatermark() && watermarkType() == 0; });
    m_watermarkWell->setChoosePath([this](const QString &path) { choosewatermarkImagePath(path); });
    auto *choose = new QPushButton(platform::localizedString("Choose..."), box);
    choose->setObjectName("watermarkChooseButton");
    connect(choose, &QPushButton::clicked, this, [this] { watermarkChooseFile(); });
    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_watermarkWell, 1);
    pictureRow->addWidget(choose);
    form->addRow(platform::localizedString("Picture"), pictureRow);

    m_watermarkOpacitySlider = new QSlider(Qt::Horizontal, box);
    m_watermarkOpacitySlider->setObjectName("watermarkOpacity");
    m_watermarkOpacitySlider->setRange(0, 100);
    connect(m_watermarkOpacitySlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            setWatermarkOpacity(float(value) / 100.0f);
    });
    form->addRow(platform::localizedString("Opacity"), m_watermarkOpacitySlider);

    const char *names[4] = {"watermarkPointX",
                            "watermarkPointY",
                            "watermarkImageDisplayWidth",
                            "watermarkImageDisplayHeight"};
    const char *titles[4] = {"X", "Y", "Width", "Height"};
    auto *place = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto *limit = new QLabel(box);
        limit->setObjectName(QString::fromUtf8(names[i]) + "Limit");
        m_watermarkFields[i] = new LimitedNumberField(box, limit);
        m_watermarkFields[i]->setObjectName(names[i]);
        m_watermarkFields[i]->setToolTip(platform::localizedString(titles[i]));
        m_watermarkFields[i]->setLimitSource([this, i] { return watermarkFieldLimit(i); });
        // A size past its maximum is stored as the maximum, as the setters keep it.
        m_watermarkFields[i]->setClampsToLimit(i >= 2);
        connect(m_watermarkFields[i],
                &LimitedNumberField::committed,
                this,
                [this, i](double value) { commitWatermarkField(i, value); });
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(m_watermarkFields[i]);
        cell->addWidget(limit);
        place->addLayout(cell);
    }
    auto *reset = new QPushButton(platform::localizedString("Reset"), box);
    reset->setObjectName("resetWatermarkButton");
    connect(reset, &QPushButton::clicked, this, [this] { resetWatermark(); });
    place->addWidget(reset);
    form->addRow(platform::localizedString("Place"), place);
    return box;
}

QWidget *COMVideoEditorWindowController::buildSubtitleLookBox(QWidget *page)
{
    auto *box = new QGroupBox(platform::localizedString("Subtitle"), page);
    auto *form = new QFormLayout(box);
    m_subtitlePathButton = new QComboBox(box);
    m_subtitlePathButton->setObjectName("subtitlePathButton");
    m_subtitlePathButton->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_subtitlePathButton->setMinimumContentsLength(16);
    // activated, not currentIndexChanged: choosing the entry already shown opens it again.
    connect(
        m_subtitlePathButton, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
            setSubtitlePath(m_subtitlePathButton->itemData(index).toString());
        });
    form->addRow(platform::localizedString("File"), m_subtitlePathButton);
    refreshSubtitlePathButton();
    m_encodingPopBtn = new QComboBox(box);
    m_encodingPopBtn->setObjectName("subtitleEncodingPopBtn");
    for (const SubtitleEncodings::Entry &entry : SubtitleEncodings::subtitleeEncodings())
        m_encodingPopBtn->addItem(entry.name, QVariant::fromValue<qulonglong>(entry.encoding));
    form->addRow(platform::localizedString("Encoding"), m_encodingPopBtn);
    connect(m_encodingPopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        setSubtitleEncoding(m_encodingPopBtn->itemData(index).toULongLong());
        subtitleChooseEncoding();
    });

    // Each font name is shown in its own face.
    m_subtitleFontPopBtn = new QFontComboBox(box);
    m_subtitleFontPopBtn->setObjectName("subtitleFontPopBtn");
    connect(m_subtitleFontPopBtn, &QFontComboBox::activated, this, [this] {
        setSubtitleFontName(m_subtitleFontPopBtn->currentFont().family());
    });
    m_subtitleFontSizeField = new QSpinBox(box);
    m_subtitleFontSizeField->setObjectName("subtitleFontSize");
    m_subtitleFontSizeField->setRange(6, 200);
    connect(m_subtitleFontSizeField, &QSpinBox::editingFinished, this, [this] {
        setSubtitleFontSize(m_subtitleFontSizeField->value());
    });
    auto *font = new QPushButton(platform::localizedString("Font..."), box);
    font->setObjectName("subtitleFontButton");
    connect(font, &QPushButton::clicked, this, [this] { chooseFont(FontTarget::Subtitle); });
    auto *colour = new QPushButton(platform::localizedString("Color..."), box);
    colour->setObjectName("subtitleColorButton");
    connect(colour, &QPushButton::clicked, this, [this] { chooseColor(ColorTarget::Subtitle); });
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_subtitleFontPopBtn, 1);
    fontRow->addWidget(m_subtitleFontSizeField);
    fontRow->addWidget(font);
    fontRow->addWidget(colour);
    form->addRow(platform::localizedString("Font"), fontRow);

    // The lower edge's height above the frame's bottom, in hundredths of the frame height.
    m_subtitlePositionSlider = new QSlider(Qt::Horizontal, box);
    m_subtitlePositionSlider->setObjectName("subtitlePosition");
    m_subtitlePositionSlider->setRange(0, 90);
    connect(m_subtitlePositionSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            setSubtitlePosition(float(value) / 100.0f);
    });
    form->addRow(platform::localizedString("Position"), m_subtitlePositionSlider);

    m_subtitleShadowCheck = new QCheckBox(platform::localizedString("Shadow"), box);
    m_subtitleShadowCheck->setObjectName("useSubtitleShadow");
    connect(m_subtitleShadowCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            setUseSubtitleShadow(on);
    });
    auto *shadowColour = new QPushButton(platform::localizedString("Color..."), box);
    shadowColour->setObjectName("subtitleShadowColorButton");
    connect(shadowColour, &QPushButton::clicked, this, [this] {
        chooseColor(ColorTarget::SubtitleShadow);
    });
    auto *shadowRow = new QHBoxLayout;
    shadowRow->addWidget(m_subtitleShadowCheck);
    shadowRow->addWidget(shadowColour);
    const char *shadowNames[3] = {
        "subtitleShadowWidthPopBtn", "subtitleShadowOffsetXPopBtn", "subtitleShadowOffsetYPopBtn"};
    for (int i = 0; i < 3; ++i) {
        m_shadowPopBtns[i] = new QComboBox(box);
        m_shadowPopBtns[i]->setObjectName(shadowNames[i]);
        for (const QString &title : SubtitleLookRules::shadowPopTitles(i == 0))
            m_shadowPopBtns[i]->addItem(title);
        connect(m_shadowPopBtns[i], QOverload<int>::of(&QComboBox::activated), this, [this, i] {
            setProperty(kShadowKeys[i], m_shadowPopBtns[i]->currentText().toFloat());
        });
        shadowRow->addWidget(m_shadowPopBtns[i]);
    }
    form->addRow(platform::localizedString("Shadow"), shadowRow);
    return box;
}

void COMVideoEditorWindowController::refreshSettingControls()
{
    // The fields speak top-left coordinates; the keys keep the clip's upward values.
    const QRectF shown = FieldCoordinates::cropFields(cropRect(), validOriginVideoSize());
    const double values[4] = {shown.x(), shown.y(), shown.width(), shown.height()};
    for (int i = 0; i < 4; ++i) {
        m_cropFields[i]->setLimit(cropFieldLimit(i));
        m_cropFields[i]->setShownValue(values[i]);
    }
    m_zoomPopBtn->setCurrentIndex(m_zoomPopBtn->findData(zoomType()));
    const int effect = m_effectPopBtn->findData(effectName());
    m_effectPopBtn->setCurrentIndex(effect < 0 ? 0 : effect);
    for (int i = 0; i < 5; ++i)
        m_colourSliders[i]->setValue(qRound(property(kColourNames[i]).toFloat() * 1000.0f));
    refreshSubtitlePathButton();
    m_encodingPopBtn->setCurrentIndex(std::max(
        0, m_encodingPopBtn->findData(QVariant::fromValue<qulonglong>(subtitleEncoding()))));
    refreshWatermarkControls();
    refreshSubtitleLookControls();
}

void COMVideoEditorWindowController::refreshWatermarkControls()
{
    m_watermarkEnable->setChecked(enableWatermark());
    m_watermarkTypePopBtn->setCurrentIndex(watermarkType() == 1 ? 1 : 0);
    if (!m_watermarkTextField->hasFocus())
        m_watermarkTextField->setText(watermarkText());
    m_watermarkOpacitySlider->setValue(qRound(watermarkOpacity() * 100.0f));
    // Top-left coordinates in the fields. A text watermark is drawn at the size its text
    // measures, which the width and height show and nobody types.
    const auto drawn = vcMovie();
    const QRectF real = drawn ? drawn->realWatermarkRect() : QRectF();
    const double frameHeight = validVideoOutputSize().height();
    const double fieldY
        = FieldCoordinates::watermarkFieldY(watermarkPointY(), real.height(), frameHeight);
    const bool text = watermarkType() == 1;
    const double values[4] = {watermarkPointX(), fieldY, real.width(), real.height()};
    for (int i = 0; i < 4; ++i) {
        m_watermarkFields[i]->setShowOnly(text && i >= 2);
        m_watermarkFields[i]->setLimit(watermarkFieldLimit(i));
        m_watermarkFields[i]->setShownValue(values[i]);
    }
    const auto clip = vcMovie();
    m_watermarkWell->setShowImage(clip ? clip->watermarkImage() : QImage());
}

void COMVideoEditorWindowController::refreshSubtitleLookControls()
{
    m_subtitleFontPopBtn->setCurrentFont(subtitleFont());
    if (!m_subtitleFontSizeField->hasFocus())
        m_subtitleFontSizeField->setValue(subtitleFontSize());
    m_subtitlePositionSlider->setValue(qRound(subtitlePosition() * 100.0f));
    m_subtitleShadowCheck->setChecked(useSubtitleShadow());
    const float shadow[3]
        = {subtitleShadowWidth(), subtitleShadowOffsetX(), subtitleShadowOffsetY()};
    for (int i = 0; i < 3; ++i) {
        QStringList titles;
        for (int k = 0; k < m_shadowPopBtns[i]->count(); ++k)
            titles << m_shadowPopBtns[i]->itemText(k);
        m_shadowPopBtns[i]->setCurrentIndex(SubtitleLookRules::shadowPopIndex(titles, shadow[i]));
    }
}

// --- Picture --------------------------------------------------------------------------------------

QRectF COMVideoEditorWindowController::cropRect() const
{
    const auto movie = engineMovie(m_media);
    return movie ? movie->cropRect() : QRectF();
}

void COMVideoEditorWindowController::setCropRect(const QRectF &rect)
{
    if (const auto movie = engineMovie(m_media)) {
        movie->setCropRect(rect);
        flushPlayerImage();
        noteClipChanged();
        emit cropRectChanged();
    }
}

QRectF COMVideoEditorWindowController::maxCropRect() const
{
    const auto movie = engineMovie(m_media);
    return movie ? QRectF(QPointF(0, 0), movie->videoSize()) : QRectF();
}

float COMVideoEditorWindowController::cropRectX() const
{
    return float(cropRect().x());
}

float COMVideoEditorWindowController::cropRectY() const
{
    return float(cropRect().y());
}

float COMVideoEditorWindowController::cropRectWidth() const
{
    return float(cropRect().width());
}

float COMVideoEditorWindowController::cropRectHeight() const
{
    return float(cropRect().height());
}

void COMVideoEditorWindowController::setCropRectX(float x)
{
    QRectF rect = cropRect();
    rect.moveLeft(double(x));
    setCropRect(rect);
}

void COMVideoEditorWindowController::setCropRectY(float y)
{
    QRectF rect = cropRect();
    rect.moveTop(double(y));
    setCropRect(rect);
}

void COMVideoEditorWindowController::setCropRectWidth(float width)
{
    QRectF rect = cropRect();
    rect.setWidth(double(width));
    setCropRect(rect);
}

// The origin stays, so in the clip's upward measure the bottom edge stays.
void COMVideoEditorWindowController::setCropRectHeight(float height)
{
    QRectF rect = cropRect();
    rect.setHeight(double(height));
    setCropRect(rect);
}

float COMVideoEditorWindowController::maxCropRectX() const
{
    const QRectF max = maxCropRect();
    return float(max.x() + max.width() - cropRectWidth());
}

float COMVideoEditorWindowController::maxCropRectY() const
{
    const QRectF max = maxCropRect();
    return float(max.y() + max.height() - cropRectHeight());
}

float COMVideoEditorWindowController::maxCropRectWidth() const
{
    const QRectF max = maxCropRect();
    return float(max.x() + max.width() - cropRectX());
}

float COMVideoEditorWindowController::maxCropRectHeight() const
{
    const QRectF max = maxCropRect();
    return float(max.y() + max.height() - cropRectY());
}

QSizeF COMVideoEditorWindowController::validOriginVideoSize() const
{
    const auto movie = engineMovie(m_media);
    return movie ? movie->videoSize() : QSizeF();
}

QSizeF COMVideoEditorWindowController::validVideoOutputSize() const
{
    const auto movie = engineMovie(m_media);
    return movie ? movie->outputVideoSize() : QSizeF();
}

// X, Y and Width take their maxima from the keys (the same numbers both ways up); the height keeps
// its top, so its maximum runs down to the frame's bottom.
double COMVideoEditorWindowController::cropFieldLimit(int field) const
{
    switch (field) {
    case FieldCoordinates::CropX:
        return maxCropRectX();
    case FieldCoordinates::CropY:
        return maxCropRectY();
    case FieldCoordinates::CropWidth:
        return maxCropRectWidth();
    default:
        return FieldCoordinates::cropFieldMaximum(
            FieldCoordinates::CropHeight, cropRect(), validOriginVideoSize());
    }
}

void COMVideoEditorWindowController::commitCropField(int field, double value)
{
    if (!m_media)
        return;
    // Y and Height move the edges the person sees: a new height keeps the top, so y and height
    // are written together.
    setCropRect(FieldCoordinates::cropWithField(
        FieldCoordinates::CropField(field), value, cropRect(), validOriginVideoSize()));
}

int COMVideoEditorWindowController::zoomType() const
{
    const auto movie = engineMovie(m_media);
    return movie ? movie->zoomType() : 0;
}

void COMVideoEditorWindowController::setZoomType(int type)
{
    if (const auto movie = engineMovie(m_media)) {
        movie->setZoomType(type);
        flushPlayerImage();
        noteClipChanged();
        emit zoomTypeChanged();
    }
}

// One getter and setter per picture value; the setter writes the movie, redraws the preview and
// tells the project.
#define DW_PICTURE_VALUE(Type, getter, setter, zero)                                               \
    Type COMVideoEditorWindowController::getter() const                                            \
    {                                                                                              \
        const auto movie = engineMovie(m_media);                                                   \
        return movie ? movie->getter() : zero;                                                     \
    }                                                                                              \
    void COMVideoEditorWindowController::setter(Type value)                                        \
    {                                                                                              \
        if (const auto movie = engineMovie(m_media)) {                                             \
            movie->setter(value);                                                                  \
            flushPlayerImage();                                                                    \
            noteClipChanged();                                                                     \
            emit effectChanged();                                                                  \
        }                                                                                          \
    }

DW_PICTURE_VALUE(bool, hflip, setHflip, false)
DW_PICTURE_VALUE(bool, vflip, setVflip, false)
DW_PICTURE_VALUE(float, rotate, setRotate, 0.0f)
DW_PICTURE_VALUE(float, saturation, setSaturation, 0.0f)
DW_PICTURE_VALUE(float, brightness, setBrightness, 0.0f)
DW_PICTURE_VALUE(float, contrast, setContrast, 0.0f)
DW_PICTURE_VALUE(float, hue, setHue, 0.0f)
DW_PICTURE_VALUE(float, sharpness, setSharpness, 0.0f)
#undef DW_PICTURE_VALUE

QString COMVideoEditorWindowController::effectName() const
{
    const auto movie = engineMovie(m_media);
    return movie ? movie->effectName() : QString();
}

void COMVideoEditorWindowController::setEffectName(const QString &name)
{
    if (const auto movie = engineMovie(m_media)) {
        movie->setEffectName(name);
        flushPlayerImage();
        noteClipChanged();
        emit effectChanged();
    }
}

void COMVideoEditorWindowController::rotateLeft()
{
    setRotate(PictureEditRules::rotateQuarter(rotate(), true));
}

void COMVideoEditorWindowController::rotateRight()
{
    setRotate(PictureEditRules::rotateQuarter(rotate(), false));
}

void COMVideoEditorWindowController::hvFlip(bool vertical)
{
    if (PictureEditRules::flipTogglesVflip(rotate(), vertical))
        setVflip(!vflip());
    else
        setHflip(!hflip());
}

void COMVideoEditorWindowController::resetCrop()
{
    setCropRect(maxCropRect());
    setZoomType(2);
}

void COMVideoEditorWindowController::resetEffect()
{
    setEffectName(QString());
    setSaturation(0.5f);
    setBrightness(0.5f);
    setContrast(0.25f);
    setHue(0.5f);
    setSharpness(0.5f);
}

void COMVideoEditorWindowController::resetRotate()
{
    setHflip(false);
    setVflip(false);
    setRotate(0.0f);
}

void COMVideoEditorWindowController::flushMovieAttribute()
{
    emit cropRectChanged();
    emit zoomTypeChanged();
    emit effectChanged();
    emit subtitleChanged();
    // The clip's own watermark reaches the movie it is shown with, without marking anything.
    if (const auto clip = vcMovie())
        clip->updateMovieWatermarkImageIfNeeded();
    emit watermarkChanged();
}

// --- Subtitles ------------------------------------------------------------------------------------

QString COMVideoEditorWindowController::subtitlePath() const
{
    const auto movie = vcMovie();
    return movie ? movie->subtitlePath() : QString();
}

quint64 COMVideoEditorWindowController::subtitleEncoding() const
{
    const auto movie = vcMovie();
    return movie ? movie->subtitleEncoding() : 0;
}

void COMVideoEditorWindowController::setSubtitleEncoding(quint64 encoding)
{
    if (const auto movie = vcMovie()) {
        movie->setSubtitleEncoding(encoding);
        noteClipChanged();
        emit subtitleChanged();
    }
}

bool COMVideoEditorWindowController::openSubtitlePath(const QString &path)
{
    const auto clip = vcMovie();
    const auto movie = engineMovie(m_media);
    if (!clip || !movie || path.isEmpty())
        return false;
    // Read whole on the main thread, so only a regular file within the bound: a FIFO would hold
    // the window for ever, a huge file for seconds and gigabytes.
    QByteArray bytes;
    const platform::ChosenFileStatus status
        = platform::readChosenFile(path, SubtitleEncodings::kMaxSubtitleFileBytes, &bytes);
    std::optional<QString> text;
    if (status == platform::ChosenFileStatus::Opened)
        text = SubtitleEncodings::readSubtitleText(bytes, clip->subtitleEncoding());
    else
        qCWarning(lcVideoEditSetting)
            << "subtitle file" << path << platform::chosenFileProblem(status);
    // The new text must open as subtitles before it replaces the old ones: a probe movie reads
    // it from a UTF-8 copy with the file's extension.
    bool opens = false;
    if (text) {
        QTemporaryDir probeDir;
        const QString probePath
            = probeDir.filePath("open-Subtitle-Path." + QFileInfo(path).suffix());
        QFile probe(probePath);
        if (probeDir.isValid() && probe.open(QIODevice::WriteOnly)) {
            probe.write(text->toUtf8());
            probe.close();
            // The movie outlives nothing that points at it: the media goes first.
            LMFFMovie probeMovie;
            auto media = LMFFMedia::mediaWithSource(LMSubtitleSource::mediaWithPath(probePath));
            probeMovie.setSubtitle(media);
            opens = bool(probeMovie.subtitle());
            probeMovie.setSubtitle(nullptr);
        }
    }
    qCDebug(lcVideoEditSetting, "subtitle %d", opens ? 1 : 0);
    if (!opens) {
        showAlert(platform::localizedString(
            "The subtitle file \"%@\" could not be read. The earlier subtitle is kept.",
            {QFileInfo(path).fileName()}));
        emit subtitleChanged();
        return false;
    }
    clip->setSubtitlePath(path);
    clip->setSubtitleContent(*text);
    movie->setSubtitle(nullptr);
    clip->openSubtitleContentIfNeeded();
    if (!movie->hasSubtitle())
        clip->setSubtitleContent(QString());
    flushPlayerImage();
    noteClipChanged();
    emit subtitleChanged();
    return true;
}

void COMVideoEditorWindowController::setSubtitlePath(const QString &path)
{
    if (path == kLoadSubtitleAction)
        subtitleChooseFile();
    else
        openSubtitlePath(path);
    // At once, not on the next turn: the pop-up never stays on the load entry or on a file that
    // did not open.
    refreshSubtitlePathButton();
    emit subtitleChanged();
}

void COMVideoEditorWindowController::subtitleChooseFile()
{
    if (!m_chooseSubtitleFile)
        return;
    // The panel waits for its answer: meanwhile the pop-up shows the clip's file, not the entry
    // that opened the panel.
    refreshSubtitlePathButton();
    const QString path = m_chooseSubtitleFile(this);
    // A file that did not open is not offered again: choosing it would only say so once more.
    if (!path.isEmpty() && openSubtitlePath(path))
        addSubtitlePathToList(path);
    emit subtitleChanged();
}

void COMVideoEditorWindowController::addSubtitlePathToList(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString title = name == QLatin1String("Load Subtitle")
                              ? platform::localizedString("Load Subtitle")
                              : name;
    m_subtitlePaths.append({path, title});
    refreshSubtitlePathButton();
    emit subtitleChanged();
}

QStringList COMVideoEditorWindowController::subtitleFileSuffixes()
{
    return {QStringLiteral("srt"),
            QStringLiteral("ass"),
            QStringLiteral("smi"),
            QStringLiteral("sami")};
}

void COMVideoEditorWindowController::refreshSubtitlePathButton()
{
    if (!m_subtitlePathButton)
        return;
    // The first entry with the clip's file is shown; a file opened elsewhere (a saved project, an
    // earlier editor) is shown after the list without joining it.
    QList<SubtitlePathEntry> items = m_subtitlePaths;
    const QString path = subtitlePath();
    int shown = 0;
    if (!path.isEmpty()) {
        const auto found = std::find_if(
            items.cbegin(), items.cend(), [&](const auto &entry) { return entry.object == path; });
        shown = int(found - items.cbegin());
        if (found == items.cend())
            items.append({path, QFileInfo(path).fileName()});
    }
    // Rebuilt only when the entries change: the refresh runs with every tick of the player, and
    // an open pop-up must not be emptied under the pointer.
    bool same = m_subtitlePathButton->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = m_subtitlePathButton->itemText(i) == items[i].title
               && m_subtitlePathButton->itemData(i).toString() == items[i].object;
    const QSignalBlocker quiet(m_subtitlePathButton);
    if (!same) {
        m_subtitlePathButton->clear();
        for (const SubtitlePathEntry &entry : std::as_const(items))
            m_subtitlePathButton->addItem(entry.title, entry.object);
    }
    if (m_subtitlePathButton->currentIndex() != shown)
        m_subtitlePathButton->setCurrentIndex(shown);
    m_subtitlePathButton->setToolTip(path);
}

void COMVideoEditorWindowController::subtitleChooseEncoding()
{
    if (!subtitlePath().isEmpty())
        openSubtitlePath(subtitlePath());
}

// --- Subtitle look --------------------------------------------------------------------------------

QFont COMVideoEditorWindowController::subtitleFont() const
{
    const auto movie = engineMovie(m_media);
    const auto font = movie ? movie->subtitleFont() : std::nullopt;
    if (font)
        return *font;
    // The font the text is drawn with on this clip's frames, in points, so that a new family or
    // size chosen from it starts from what the person sees.
    const auto clip = vcMovie();
    const double height = clip ? clip->videoOutputSize().height() : 0.0;
    if (!(height > 0))
        return QFont();
    QFont drawn = LMDefaultSubtitleFont(height);
    drawn.setPointSizeF(pixelsToPoints(drawn.pixelSize()));
    return drawn;
}

void COMVideoEditorWindowController::setSubtitleFont(const QFont &font)
{
    if (const auto movie = engineMovie(m_media)) {
        movie->setSubtitleFont(font);
        flushPlayerImage();
        noteClipChanged();
        emit subtitleChanged();
    }
}

QString COMVideoEditorWindowController::subtitleFontName() const
{
    return subtitleFont().family();
}

void COMVideoEditorWindowController::setSubtitleFontName(const QString &name)
{
    if (!QFontDatabase::hasFamily(name))
        return;
    QFont font = subtitleFont();
    font.setFamily(name);
    setSubtitleFont(font);
}

int COMVideoEditorWindowController::subtitleFontSize() const
{
    // A font sized in pixels answers -1 for its points.
    const QFont font = subtitleFont();
    return int(font.pointSizeF() > 0 ? font.pointSizeF() : pixelsToPoints(font.pixelSize()));
}

void COMVideoEditorWindowController::setSubtitleFontSize(int size)
{
    if (size < 1)
        return;
    QFont font = subtitleFont();
    font.setPointSize(size);
    setSubtitleFont(font);
}

QColor COMVideoEditorWindowController::subtitleColor() const
{
    const auto movie = engineMovie(m_media);
    const QColor colour = movie ? movie->subtitleColor() : QColor();
    // Unset, the text is drawn in the default colour; the button shows that one.
    return colour.isValid() || !movie ? colour : LMDefaultSubtitleColor();
}

void COMVideoEditorWindowController::setSubtitleColor(const QColor &color)
{
    if (const auto movie = engineMovie(m_media)) {
        movie->setSubtitleColor(color);
        flushPlayerImage();
        noteClipChanged();
        emit subtitleChanged();
    }
}

float COMVideoEditorWindowController::subtitlePosition() const
{
    const auto movie = engineMovie(m_media);
    return movie ? movie->subtitlePosition() : 0.0f;
}

void COMVideoEditorWindowController::setSubtitlePosition(float position)
{
    if (const auto movie = engineMovie(m_media)) {
        movie->setSubtitlePosition(position);
        flushPlayerImage();
        noteClipChanged();
        emit subtitleChanged();
    }
}

// One getter and setter per shadow part kept by the clip; the setter hands the shadow over again.
#define DW_SHADOW_VALUE(Type, ArgType, getter, setter, zero)                                       \
    Type COMVideoEditorWindowController::getter() const                                            \
    {                                                                                              \
        const auto clip = vcMovie();                                                               \
        return clip ? clip->getter() : zero;                                                       \
    }                                                                                              \
    void COMVideoEditorWindowController::setter(ArgType value)                                     \
    {                                                                                              \
        if (const auto clip = vcMovie()) {                                                         \
            clip->setter(value);                                                                   \
            updateMovieSubtitleShadow();                                                           \
        }                                                                                          \
    }

DW_SHADOW_VALUE(bool, bool, useSubtitleShadow, setUseSubtitleShadow, false)
DW_SHADOW_VALUE(QColor, const QColor &, subtitleShadowColor, setSubtitleShadowColor, QColor())
DW_SHADOW_VALUE(float, float, subtitleShadowWidth, setSubtitleShadowWidth, 0.0f)
DW_SHADOW_VALUE(float, float, subtitleShadowOffsetX, setSubtitleShadowOffsetX, 0.0f)
DW_SHADOW_VALUE(float, float, subtitleShadowOffsetY, setSubtitleShadowOffsetY, 0.0f)
#undef DW_SHADOW_VALUE

void COMVideoEditorWindowController::updateMovieSubtitleShadow()
{
    const auto clip = vcMovie();
    const auto movie = engineMovie(m_media);
    if (!clip || !movie)
        return;
    if (clip->useSubtitleShadow())
        MovieAttributeKeyTable::setEngineValue(
            *clip,
            QStringLiteral("subtitleShadow"),
            MovieAttributeKeyTable::shadowValue(
                clip->subtitleShadowColor(),
                clip->subtitleShadowWidth(),
                QPointF(clip->subtitleShadowOffsetX(), clip->subtitleShadowOffsetY())));
    else
        movie->setSubtitleShadow(std::nullopt);
    flushPlayerImage();
    noteClipChanged();
    emit subtitleChanged();
}

// --- Watermark ------------------------------------------------------------------------------------

bool COMVideoEditorWindowController::enableWatermark() const
{
    const auto clip = vcMovie();
    return clip && clip->enableWatermark();
}

void COMVideoEditorWindowController::setEnableWatermark(bool enable)
{
    if (const auto clip = vcMovie()) {
        clip->setEnableWatermark(enable);
        flushWatermarkType();
    }
}

int COMVideoEditorWindowController::watermarkType() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkType() : 0;
}

void COMVideoEditorWindowController::setWatermarkType(int type)
{
    if (const auto clip = vcMovie()) {
        clip->setWatermarkType(type);
        flushWatermarkType();
    }
}

QString COMVideoEditorWindowController::watermarkText() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkText() : QString();
}

void COMVideoEditorWindowController::setWatermarkText(const QString &text)
{
    if (const auto clip = vcMovie()) {
        clip->setWatermarkText(text);
        updateWatermarkFontImage();
    }
}

QColor COMVideoEditorWindowController::watermarkTextColor() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkTextColor() : QColor();
}

void COMVideoEditorWindowController::setWatermarkTextColor(const QColor &color)
{
    if (const auto clip = vcMovie()) {
        clip->setWatermarkTextColor(color);
        updateWatermarkFontImage();
    }
}

float COMVideoEditorWindowController::watermarkOpacity() const
{
    const auto clip = vcMovie();
    return clip ? clip->watermarkOpacity() : 0.0f;
}

void COMVideoEditorWindowController::setWatermarkOpacity(float opacity)
{
    if (const auto clip = vcMovie()) {
        clip->setWatermarkOpacity(opacity);
        flushWatermarkType();
    }
}

float COMVideoEditorWindowController::watermarkPointX() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkPoint().x()) : 0.0f;
}

float COMVideoEditorWindowController::watermarkPointY() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkPoint().y()) : 0.0f;
}

void COMVideoEditorWindowController::setWatermarkPointX(float x)
{
    if (const auto clip = vcMovie()) {
        const QSizeF frame = clip->maxWatermarkRect().size();
        clip->setWatermarkPoint(
            QPointF(WatermarkRules::heldPoint(x, frame.width()), clip->watermarkPoint().y()));
        updateWatermarkRect();
    }
}

void COMVideoEditorWindowController::setWatermarkPointY(float y)
{
    if (const auto clip = vcMovie()) {
        const QSizeF frame = clip->maxWatermarkRect().size();
        clip->setWatermarkPoint(
            QPointF(clip->watermarkPoint().x(), WatermarkRules::heldPoint(y, frame.height())));
        updateWatermarkRect();
    }
}

float COMVideoEditorWindowController::watermarkImageDisplayWidth() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkImageDisplaySize().width()) : 0.0f;
}

float COMVideoEditorWindowController::watermarkImageDisplayHeight() const
{
    const auto clip = vcMovie();
    return clip ? float(clip->watermarkImageDisplaySize().height()) : 0.0f;
}

// The clamp is the maximum the size fields show, from the same function: a value within what a
// field offers is stored as typed.
void COMVideoEditorWindowController::setWatermarkImageDisplayWidth(float width)
{
    if (const auto clip = vcMovie()) {
        const double w = std::clamp(double(width), 1.0, double(maxWatermarkImageDisplayWidth()));
        clip->setWatermarkImageDisplaySize(QSizeF(w, clip->watermarkImageDisplaySize().height()));
        updateWatermarkRect();
    }
}

void COMVideoEditorWindowController::setWatermarkImageDisplayHeight(float height)
{
    if (const auto clip = vcMovie()) {
        const double h = std::clamp(double(height), 1.0, double(maxWatermarkImageDisplayHeight()));
        clip->setWatermarkImageDisplaySize(QSizeF(clip->watermarkImageDisplaySize().width(), h));
        updateWatermarkRect();
    }
}

float COMVideoEditorWindowController::maxWatermarkPointX() const
{
    const auto clip = vcMovie();
    if (!clip)
        return 0.0f;
    const QRectF max = clip->maxWatermarkRect();
    return float(max.x() + max.width() - clip->realWatermarkRect().width());
}

float COMVideoEditorWindowController::maxWatermarkPointY() const
{
    const auto clip = vcMovie();
    if (!clip)
        return 0.0f;
    const QRectF max = clip->maxWatermarkRect();
    return float(max.y() + max.height() - clip->realWatermarkRect().height());
}

// From the watermark's lower-left corner, which a new size keeps, to the frame's right and top
// edges; the corner held inside the frame, and a side of at least a pixel.
float COMVideoEditorWindowController::maxWatermarkImageDisplayWidth() const
{
    const auto clip = vcMovie();
    if (!clip)
        return 0.0f;
    const QRectF max = clip->maxWatermarkRect();
    return float(WatermarkRules::sizeRoom(max.x() + max.width(), clip->watermarkPoint().x()));
}

float COMVideoEditorWindowController::maxWatermarkImageDisplayHeight() const
{
    const auto clip = vcMovie();
    if (!clip)
        return 0.0f;
    const QRectF max = clip->maxWatermarkRect();
    return float(WatermarkRules::sizeRoom(max.y() + max.height(), clip->watermarkPoint().y()));
}

double COMVideoEditorWindowController::watermarkFieldLimit(int field) const
{
    const auto clip = vcMovie();
    const double drawnHeight = clip ? clip->realWatermarkRect().height() : 0.0;
    const double frameHeight = validVideoOutputSize().height();
    switch (field) {
    case 0:
        return maxWatermarkPointX();
    case 1:
        return FieldCoordinates::watermarkFieldYMaximum(drawnHeight, frameHeight);
    case 2:
        return maxWatermarkImageDisplayWidth();
    default:
        // What the setter clamps to: the field offers what is stored as typed.
        return maxWatermarkImageDisplayHeight();
    }
}

void COMVideoEditorWindowController::commitWatermarkField(int field, double value)
{
    const auto clip = vcMovie();
    if (!clip)
        return;
    const double frameHeight = validVideoOutputSize().height();
    const double drawnHeight = clip->realWatermarkRect().height();
    switch (field) {
    case 0:
        setWatermarkPointX(float(value));
        break;
    case 1:
        setWatermarkPointY(
            float(FieldCoordinates::watermarkPointY(value, drawnHeight, frameHeight)));
        break;
    case 2:
        if (watermarkType() != 1)
            setWatermarkImageDisplayWidth(float(value));
        break;
    case 3:
        // The lower-left corner stays, as the clip keeps it: the mark grows up from it, so a
        // mark in its first place (the frame's lower-left corner) takes any height the frame
        // has, and the maximum the field shows is the one the setter keeps.
        if (watermarkType() != 1)
            setWatermarkImageDisplayHeight(float(value));
        break;
    }
}

void COMVideoEditorWindowController::resetWatermark()
{
    if (const auto clip = vcMovie()) {
        clip->resetWatermark();
        updateWatermark();
    }
}

bool COMVideoEditorWindowController::choosewatermarkImagePath(const QString &path)
{
    const auto clip = vcMovie();
    if (!clip)
        return false;
    QString problem;
    const QImage picture
        = platform::readChosenPicture(path, platform::PictureOrientation::AsShown, &problem);
    if (picture.isNull()) {
        qCWarning(lcVideoEditSetting) << "watermark picture" << path << problem;
        showAlert(platform::localizedString("The picture \"%@\" could not be read.",
                                            {QFileInfo(path).fileName()}));
        return false;
    }
    clip->setWatermarkImagePath(path);
    clip->setWatermarkImage(picture);
    updateWatermark();
    return true;
}

void COMVideoEditorWindowController::watermarkChooseFile()
{
    if (!m_chooseWatermarkFile)
        return;
    const QString path = m_chooseWatermarkFile(this);
    if (!path.isEmpty())
        choosewatermarkImagePath(path);
}

void COMVideoEditorWindowController::updateWatermarkImage()
{
    if (const auto clip = vcMovie()) {
        clip->setWatermarkCacheImage(QImage());
        clip->updateMovieWatermarkImage();
        noteClipChanged();
        emit watermarkChanged();
    }
}

void COMVideoEditorWindowController::updateWatermarkFontImage()
{
    if (const auto clip = vcMovie()) {
        const QSizeF natural
            = QFontMetricsF(clip->watermarkTextFont()).size(0, clip->watermarkText());
        clip->setWatermarkTextDisplaySize(natural);
        updateWatermarkImage();
    }
}

void COMVideoEditorWindowController::updateWatermarkRect()
{
    updateWatermarkImage();
}

void COMVideoEditorWindowController::flushWatermarkType()
{
    updateWatermarkImage();
}

void COMVideoEditorWindowController::updateWatermark()
{
    updateWatermarkRect();
    flushWatermarkType();
}

// --- Font and colour choosers ---------------------------------------------------------------------

void COMVideoEditorWindowController::chooseFont(FontTarget target)
{
    QFont current = subtitleFont();
    if (target == FontTarget::Watermark) {
        const auto clip = vcMovie();
        current = clip ? clip->watermarkTextFont() : QFont();
    }
    auto *dialog = new QFontDialog(current, this);
    dialog->setObjectName("fontChooser");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFontDialog::fontSelected, this, [this, target](const QFont &font) {
        changeFont(target, font);
    });
    dialog->open();
}

void COMVideoEditorWindowController::changeFont(FontTarget target, const QFont &font)
{
    if (target == FontTarget::Subtitle) {
        setSubtitleFont(font);
        return;
    }
    if (const auto clip = vcMovie()) {
        clip->setWatermarkTextFont(font);
        updateWatermarkFontImage();
    }
}

void COMVideoEditorWindowController::chooseColor(ColorTarget target)
{
    const QColor current = target == ColorTarget::WatermarkText ? watermarkTextColor()
                           : target == ColorTarget::Subtitle    ? subtitleColor()
                                                                : subtitleShadowColor();
    auto *dialog = new QColorDialog(current, this);
    dialog->setObjectName("colorChooser");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QColorDialog::colorSelected, this, [this, target](const QColor &color) {
        changeColor(target, color);
    });
    dialog->open();
}

void COMVideoEditorWindowController::changeColor(ColorTarget target, const QColor &color)
{
    if (target == ColorTarget::WatermarkText)
        setWatermarkTextColor(color);
    else if (target == ColorTarget::Subtitle)
        setSubtitleColor(color);
    else
        setSubtitleShadowColor(color);
}
