// The editor's settings pages: crop, zoom, effect, flips, turn and colours of the picture; the
// watermark; the subtitle file with its encoding and the subtitles' look. Each key reads and
// writes the clip through VideoEditClipValues; a write redraws the preview, tells the project and
// refreshes the keys it touched. With no clip the getters answer zero and the setters do nothing.

#include "app/AppExtention/Convert/VCMovie.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "app/videoeditor/Controller/PictureEditRules.h"
#include "app/videoeditor/Controller/SubtitleEncodings.h"
#include "app/videoeditor/Controller/SubtitleLookRules.h"
#include "app/videoeditor/View/COMVEWatermarkTextView.h"
#include "app/videoeditor/View/LimitedNumberField.h"
#include "app/videoeditor/View/MenuPictureShowView.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

namespace {

// The property names of the three shadow pop-ups, in the order of shadowPopBtns and of the shadow
// array in refreshSubtitleLookControls. A choice is written through setProperty, so a name must
// match a Q_PROPERTY of the controller for its setter to run.
const char *const kShadowKeys[3]
    = {"subtitleShadowWidth", "subtitleShadowOffsetX", "subtitleShadowOffsetY"};

} // namespace

// Connects each settings control to its key and fills the encoding and shadow pop-ups by appending
// items. It must run once for a window, because a second run would connect every slot again and
// list every item twice.
void COMVideoEditorWindowController::bindSettingControls()
{
    VideoEditorWindow &w = *m_window;
    // --- Picture
    for (int i = 0; i < 4; ++i) {
        // The field asks for its limit when it needs it, so the limit follows the crop's other
        // parts without being set again. Index 0 to 3 is x, y, width, height, as
        // refreshSettingControls shows them.
        w.cropFields[i]->setLimitSource([this, i] { return m_values.cropFieldLimit(i); });
        // The typed value, in the field's top-left coordinates, becomes a whole crop through
        // cropWithField. It is then written as one setCropRect, which is one edit and one redraw.
        connect(w.cropFields[i], &LimitedNumberField::committed, this, [this, i](double value) {
            if (m_media)
                setCropRect(m_values.cropWithField(i, value));
        });
    }
    // activated comes only from the user, never from setCurrentIndex during a refresh. The item's
    // data holds the zoom type, not its position in the list.
    connect(w.zoomPopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        setZoomType(m_window->zoomPopBtn->itemData(index).toInt());
    });
    // The entry's data is the effect name that is written to the clip.
    connect(w.effectPopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        setEffectName(m_window->effectPopBtn->itemData(index).toString());
    });
    // Slider i writes the key named by kColourKeys[i], in thousandths: a slider at 1500 writes
    // 1.5. valueChanged also fires when a refresh calls setValue, so the slot checks m_refreshing
    // first.
    for (int i = 0; i < 5; ++i)
        connect(w.colourSliders[i], &QSlider::valueChanged, this, [this, i](int value) {
            if (m_refreshing)
                return;
            // setProperty goes through the meta-object to the WRITE setter of that key, which
            // opens the edit and redraws.
            setProperty(VideoEditorWindow::kColourKeys[i], float(value) / 1000.0f);
        });
    // In the order of turnButtons: turn left, turn right, horizontal flip, vertical flip.
    const std::function<void()> turns[4] = {
        [this] { rotateLeft(); },
        [this] { rotateRight(); },
        [this] { hvFlip(false); },
        [this] { hvFlip(true); },
    };
    for (int i = 0; i < 4; ++i)
        connect(w.turnButtons[i], &QPushButton::clicked, this, turns[i]);
    // In the order of pictureResetButtons: crop and zoom, effect and colours, flips and turn.
    const std::function<void()> resets[3] = {
        [this] { resetCrop(); },
        [this] { resetEffect(); },
        [this] { resetRotate(); },
    };
    for (int i = 0; i < 3; ++i)
        connect(w.pictureResetButtons[i], &QPushButton::clicked, this, resets[i]);

    // --- Watermark
    connect(w.watermarkEnable, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires for setChecked in refreshWatermarkControls, so a refresh must not
        // count as an edit.
        if (!m_refreshing)
            setEnableWatermark(on);
    });
    // refreshWatermarkControls shows type 1 at index 1 and anything else at index 0, so the data
    // of those two entries must agree with that.
    connect(w.watermarkTypePopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        setWatermarkType(m_window->watermarkTypePopBtn->itemData(i).toInt());
    });
    // The text is written only when it differs from the clip's, so leaving the field untouched
    // opens no edit and measures nothing again.
    connect(w.watermarkTextField, &COMVEWatermarkTextView::editingFinished, this, [this] {
        if (m_window->watermarkTextField->text() != watermarkText())
            setWatermarkText(m_window->watermarkTextField->text());
    });
    connect(w.watermarkFontButton, &QPushButton::clicked, this, [this] {
        chooseFont(FontTarget::Watermark);
    });
    connect(w.watermarkColorButton, &QPushButton::clicked, this, [this] {
        chooseColor(ColorTarget::WatermarkText);
    });
    // The well takes a picture only while the watermark is on and of type 0, the type that
    // refreshWatermarkControls does not treat as text.
    w.watermarkWell->setCanUse([this] { return enableWatermark() && watermarkType() == 0; });
    // A picture dropped in the well takes the same path as one chosen with the button: it is
    // loaded, or an alert is shown.
    w.watermarkWell->setChoosePath([this](const QString &path) { choosewatermarkImagePath(path); });
    connect(
        w.watermarkChooseButton, &QPushButton::clicked, this, [this] { watermarkChooseFile(); });
    // Percent to a fraction: 75 becomes 0.75. The guard has the same reason as the colour sliders.
    connect(w.watermarkOpacitySlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            setWatermarkOpacity(float(value) / 100.0f);
    });
    // Fields 0 to 3 are x, y, width and height in top-left coordinates. commitWatermarkField
    // converts and clamps the value, and only a value that was written renders the watermark
    // again.
    for (int i = 0; i < 4; ++i) {
        w.watermarkFields[i]->setLimitSource([this, i] { return m_values.watermarkFieldLimit(i); });
        connect(
            w.watermarkFields[i], &LimitedNumberField::committed, this, [this, i](double value) {
                if (editClip([&] { return m_values.commitWatermarkField(i, value); }))
                    updateWatermarkRect();
            });
    }
    connect(w.resetWatermarkButton, &QPushButton::clicked, this, [this] { resetWatermark(); });

    // --- Subtitles
    // activated, not currentIndexChanged: choosing the entry already shown opens it again.
    connect(w.subtitlePathButton, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        // The data is a file path or kLoadSubtitleAction. setSubtitlePath tells the two apart.
        setSubtitlePath(m_window->subtitlePathButton->itemData(i).toString());
    });
    // Gives the pop-up its load entry before any clip is open. Without a clip, subtitlePath is
    // empty, so the load entry is the one shown.
    refreshSubtitlePathButton();
    // The encoding is stored as qulonglong data. refreshSettingControls searches for that same
    // variant type with findData.
    for (const SubtitleEncodings::Entry &entry : SubtitleEncodings::subtitleeEncodings())
        w.encodingPopBtn->addItem(entry.name, QVariant::fromValue<qulonglong>(entry.encoding));
    // The new encoding is stored first, then the current file is read again in it. With no file
    // open, the encoding is only stored.
    connect(w.encodingPopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        setSubtitleEncoding(m_window->encodingPopBtn->itemData(index).toULongLong());
        subtitleChooseEncoding();
    });
    // Only the family is written; the size stays as the clip keeps it.
    connect(w.subtitleFontPopBtn, &QFontComboBox::activated, this, [this] {
        setSubtitleFontName(m_window->subtitleFontPopBtn->currentFont().family());
    });
    // Written when editing ends, not at each change of the value. refreshSubtitleLookControls
    // leaves the field alone while it has focus.
    connect(w.subtitleFontSizeField, &QSpinBox::editingFinished, this, [this] {
        setSubtitleFontSize(m_window->subtitleFontSizeField->value());
    });
    connect(w.subtitleFontButton, &QPushButton::clicked, this, [this] {
        chooseFont(FontTarget::Subtitle);
    });
    connect(w.subtitleColorButton, &QPushButton::clicked, this, [this] {
        chooseColor(ColorTarget::Subtitle);
    });
    // Percent to a fraction, as for opacity; the guard keeps a refresh from writing.
    connect(w.subtitlePositionSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            setSubtitlePosition(float(value) / 100.0f);
    });
    connect(w.subtitleShadowCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            setUseSubtitleShadow(on);
    });
    connect(w.subtitleShadowColorButton, &QPushButton::clicked, this, [this] {
        chooseColor(ColorTarget::SubtitleShadow);
    });
    // Width (i == 0) gets its own title list, while the two offsets share one. A title is read
    // back as a number with toFloat, which gives 0 for text that is not a number.
    for (int i = 0; i < 3; ++i) {
        for (const QString &title : SubtitleLookRules::shadowPopTitles(i == 0))
            w.shadowPopBtns[i]->addItem(title);
        // activated comes only from the user, so unlike the sliders no m_refreshing check is
        // needed here.
        connect(w.shadowPopBtns[i], QOverload<int>::of(&QComboBox::activated), this, [this, i] {
            setProperty(kShadowKeys[i], m_window->shadowPopBtns[i]->currentText().toFloat());
        });
    }
}

// Shows every settings key in its control without writing. A change signal that fires during the
// refresh is caught by the m_refreshing guards, or does not reach a slot because the slots use
// activated or editingFinished.
void COMVideoEditorWindowController::refreshSettingControls()
{
    VideoEditorWindow &w = *m_window;
    // The fields speak top-left coordinates; the keys keep the clip's upward values.
    const QRectF shown = m_values.cropFields();
    // In the fields' order: x, y, width, height.
    const double values[4] = {shown.x(), shown.y(), shown.width(), shown.height()};
    for (int i = 0; i < 4; ++i) {
        w.cropFields[i]->setLimit(m_values.cropFieldLimit(i));
        w.cropFields[i]->setShownValue(values[i]);
    }
    // A zoom type that no entry carries gives findData -1, and the pop-up then shows no entry.
    w.zoomPopBtn->setCurrentIndex(w.zoomPopBtn->findData(zoomType()));
    const int effect = w.effectPopBtn->findData(effectName());
    // An effect name that no entry carries shows the first entry.
    w.effectPopBtn->setCurrentIndex(effect < 0 ? 0 : effect);
    // Key to slider in thousandths, rounded: 0.25 shows as 250.
    for (int i = 0; i < 5; ++i)
        w.colourSliders[i]->setValue(
            qRound(property(VideoEditorWindow::kColourKeys[i]).toFloat() * 1000.0f));
    refreshSubtitlePathButton();
    // An encoding that is not listed shows the first entry.
    w.encodingPopBtn->setCurrentIndex(std::max(
        0, w.encodingPopBtn->findData(QVariant::fromValue<qulonglong>(subtitleEncoding()))));
    refreshWatermarkControls();
    refreshSubtitleLookControls();
}

void COMVideoEditorWindowController::refreshWatermarkControls()
{
    VideoEditorWindow &w = *m_window;
    // The enable box, type and opacity are set on each refresh; their slots ignore this while
    // m_refreshing is set.
    w.watermarkEnable->setChecked(enableWatermark());
    w.watermarkTypePopBtn->setCurrentIndex(watermarkType() == 1 ? 1 : 0);
    // Text being typed is not replaced by a refresh; editingFinished writes it when the field is
    // left.
    if (!w.watermarkTextField->hasFocus())
        w.watermarkTextField->setText(watermarkText());
    // Fraction to percent, rounded: 0.754 shows as 75.
    w.watermarkOpacitySlider->setValue(qRound(watermarkOpacity() * 100.0f));
    // Top-left coordinates in the fields. A text watermark is drawn at the size its text
    // measures, which the width and height show and nobody types.
    const bool text = watermarkType() == 1;
    const std::array<double, 4> values = m_values.watermarkFields();
    for (int i = 0; i < 4; ++i) {
        // Width and height are shown but locked for a text watermark (type 1), whose size comes
        // from measuring the text.
        w.watermarkFields[i]->setShowOnly(text && i >= 2);
        w.watermarkFields[i]->setLimit(m_values.watermarkFieldLimit(i));
        w.watermarkFields[i]->setShownValue(values[i]);
    }
    // The well shows the clip's current watermark picture.
    w.watermarkWell->setShowImage(m_values.watermarkImage());
}

void COMVideoEditorWindowController::refreshSubtitleLookControls()
{
    VideoEditorWindow &w = *m_window;
    // setCurrentFont changes the combo without activated, so this does not write the font back.
    w.subtitleFontPopBtn->setCurrentFont(subtitleFont());
    if (!w.subtitleFontSizeField->hasFocus())
        w.subtitleFontSizeField->setValue(subtitleFontSize());
    w.subtitlePositionSlider->setValue(qRound(subtitlePosition() * 100.0f));
    w.subtitleShadowCheck->setChecked(useSubtitleShadow());
    // In kShadowKeys order, so index i here and in the pop-ups name the same part.
    const float shadow[3]
        = {subtitleShadowWidth(), subtitleShadowOffsetX(), subtitleShadowOffsetY()};
    for (int i = 0; i < 3; ++i) {
        // The index is chosen against the titles the pop-up actually lists, so it matches what
        // bindSettingControls filled in.
        QStringList titles;
        for (int k = 0; k < w.shadowPopBtns[i]->count(); ++k)
            titles << w.shadowPopBtns[i]->itemText(k);
        w.shadowPopBtns[i]->setCurrentIndex(SubtitleLookRules::shadowPopIndex(titles, shadow[i]));
    }
}

// --- Picture --------------------------------------------------------------------------------------

void COMVideoEditorWindowController::pictureWritten(
    void (COMVideoEditorWindowController::*signal)())
{
    // The preview is redrawn first, then the key group's signal is sent, so bound views read
    // values that are already in the clip.
    flushPlayerImage();
    emit(this->*signal)();
}

QRectF COMVideoEditorWindowController::cropRect() const
{
    return m_values.cropRect();
}

void COMVideoEditorWindowController::setCropRect(const QRectF &rect)
{
    // A write that changes nothing returns false from editClip, and then nothing is redrawn or
    // announced.
    if (editClip([&] { return m_values.setCropRect(rect); }))
        pictureWritten(&COMVideoEditorWindowController::cropRectChanged);
}

QRectF COMVideoEditorWindowController::maxCropRect() const
{
    return m_values.maxCropRect();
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

// One setter per part of the crop: the part replaced in the clip, unclamped.
#define DW_CROP_PART(setter)                                                                       \
    void COMVideoEditorWindowController::setter(float value)                                       \
    {                                                                                              \
        if (editClip([&] { return m_values.setter(value); }))                                      \
            pictureWritten(&COMVideoEditorWindowController::cropRectChanged);                      \
    }

// The four part setters; the fields keep the crop inside the frame, because these setters do not
// clamp.
DW_CROP_PART(setCropRectX)
DW_CROP_PART(setCropRectY)
DW_CROP_PART(setCropRectWidth)
DW_CROP_PART(setCropRectHeight)
#undef DW_CROP_PART

float COMVideoEditorWindowController::maxCropRectX() const
{
    return m_values.maxCropRectX();
}

float COMVideoEditorWindowController::maxCropRectY() const
{
    return m_values.maxCropRectY();
}

float COMVideoEditorWindowController::maxCropRectWidth() const
{
    return m_values.maxCropRectWidth();
}

float COMVideoEditorWindowController::maxCropRectHeight() const
{
    return m_values.maxCropRectHeight();
}

QSizeF COMVideoEditorWindowController::validOriginVideoSize() const
{
    return m_values.validOriginVideoSize();
}

QSizeF COMVideoEditorWindowController::validVideoOutputSize() const
{
    return m_values.validVideoOutputSize();
}

int COMVideoEditorWindowController::zoomType() const
{
    return m_values.zoomType();
}

void COMVideoEditorWindowController::setZoomType(int type)
{
    if (editClip([&] { return m_values.setZoomType(type); }))
        pictureWritten(&COMVideoEditorWindowController::zoomTypeChanged);
}

QString COMVideoEditorWindowController::effectName() const
{
    return m_values.effectName();
}

void COMVideoEditorWindowController::setEffectName(const QString &name)
{
    if (editClip([&] { return m_values.setEffectName(name); }))
        pictureWritten(&COMVideoEditorWindowController::effectChanged);
}

// One getter and setter per picture value of the effect keys.
#define DW_PICTURE_VALUE(Type, getter, setter)                                                     \
    Type COMVideoEditorWindowController::getter() const                                            \
    {                                                                                              \
        return m_values.getter();                                                                  \
    }                                                                                              \
    void COMVideoEditorWindowController::setter(Type value)                                        \
    {                                                                                              \
        if (editClip([&] { return m_values.setter(value); }))                                      \
            pictureWritten(&COMVideoEditorWindowController::effectChanged);                        \
    }

// Flips and turn announce effectChanged, the same as the colour values.
DW_PICTURE_VALUE(bool, hflip, setHflip)
DW_PICTURE_VALUE(bool, vflip, setVflip)
DW_PICTURE_VALUE(float, rotate, setRotate)
DW_PICTURE_VALUE(float, saturation, setSaturation)
DW_PICTURE_VALUE(float, brightness, setBrightness)
DW_PICTURE_VALUE(float, contrast, setContrast)
DW_PICTURE_VALUE(float, hue, setHue)
DW_PICTURE_VALUE(float, sharpness, setSharpness)
#undef DW_PICTURE_VALUE

void COMVideoEditorWindowController::rotateLeft()
{
    // PictureEditRules gives the next quarter turn from the current angle; true turns left.
    setRotate(PictureEditRules::rotateQuarter(rotate(), true));
}

void COMVideoEditorWindowController::rotateRight()
{
    setRotate(PictureEditRules::rotateQuarter(rotate(), false));
}

void COMVideoEditorWindowController::hvFlip(bool vertical)
{
    // Which stored flag a flip button toggles depends on the current turn, as PictureEditRules
    // decides from rotate and the direction asked.
    if (PictureEditRules::flipTogglesVflip(rotate(), vertical))
        setVflip(!vflip());
    else
        setHflip(!hflip());
}

// Crop to the largest rect, then the reset zoom type. These are two edits, each with its own
// redraw.
void COMVideoEditorWindowController::resetCrop()
{
    setCropRect(maxCropRect());
    setZoomType(VideoEditClipValues::kResetZoomType);
}

void COMVideoEditorWindowController::resetEffect()
{
    // Effect and colours go back one setter at a time, so each is its own edit.
    setEffectName(QString());
    setSaturation(VideoEditClipValues::kNeutralColour);
    setBrightness(VideoEditClipValues::kNeutralColour);
    // Contrast has a neutral value of its own, unlike the other four.
    setContrast(VideoEditClipValues::kNeutralContrast);
    setHue(VideoEditClipValues::kNeutralColour);
    setSharpness(VideoEditClipValues::kNeutralColour);
}

void COMVideoEditorWindowController::resetRotate()
{
    // Both flips off, then no turn: three edits.
    setHflip(false);
    setVflip(false);
    setRotate(0.0f);
}

// Tells every bound view to read the picture, subtitle and watermark keys again, for a clip that
// was just shown, without writing the clip.
void COMVideoEditorWindowController::flushMovieAttribute()
{
    emit cropRectChanged();
    emit zoomTypeChanged();
    emit effectChanged();
    emit subtitleChanged();
    // The clip's own watermark reaches the movie it is shown with, without marking anything.
    m_values.showWatermarkIfNeeded();
    emit watermarkChanged();
}

// --- Subtitles ------------------------------------------------------------------------------------

QString COMVideoEditorWindowController::subtitlePath() const
{
    return m_values.subtitlePath();
}

quint64 COMVideoEditorWindowController::subtitleEncoding() const
{
    return m_values.subtitleEncoding();
}

void COMVideoEditorWindowController::setSubtitleEncoding(quint64 encoding)
{
    // Only stored; subtitleChooseEncoding reads the file again afterwards.
    if (editClip([&] { return m_values.setSubtitleEncoding(encoding); })) {
        emit subtitleChanged();
    }
}

bool COMVideoEditorWindowController::openSubtitlePath(const QString &path)
{
    // The file is tried before the clip's edit is begun: a refused one leaves the project as it
    // was, and nothing is announced.
    QString text;
    // The file is read into text in the stored encoding and its fall-backs. NoClip ends quietly,
    // and Refused alerts with the file name.
    switch (m_values.checkSubtitlePath(path, &text)) {
    case VideoEditClipValues::SubtitleOpening::NoClip:
        return false;
    case VideoEditClipValues::SubtitleOpening::Refused:
        showAlert(platform::localizedString(
            "The subtitle file \"%@\" could not be read. The earlier subtitle is kept.",
            {QFileInfo(path).fileName()}));
        // Lets bound views fall back to the subtitle the clip still has.
        emit subtitleChanged();
        return false;
    case VideoEditClipValues::SubtitleOpening::Opened:
        break;
    }
    // The text already read is used inside the edit, so the file is not read a second time. The
    // edit's answer is not checked, so a redraw and the notice follow in either case.
    editClip([&] { return m_values.useSubtitleText(path, text); });
    flushPlayerImage();
    emit subtitleChanged();
    return true;
}

void COMVideoEditorWindowController::setSubtitlePath(const QString &path)
{
    // The load entry opens the panel; any other entry is a path and is opened again, even if it is
    // already the clip's file.
    if (path == kLoadSubtitleAction)
        subtitleChooseFile();
    else
        openSubtitlePath(path);
    // At once, not on the next turn: the pop-up never stays on the load entry or on a file that
    // did not open.
    refreshSubtitlePathButton();
    // Sent after the pop-up already shows the clip's file.
    emit subtitleChanged();
}

void COMVideoEditorWindowController::subtitleChooseFile()
{
    // Without a chooser handed in by the main window, the load entry does nothing.
    if (!m_chooseSubtitleFile)
        return;
    // The panel waits for its answer: meanwhile the pop-up shows the clip's file, not the entry
    // that opened the panel.
    refreshSubtitlePathButton();
    // The chooser's parent is this sheet; an empty answer means the panel was cancelled.
    const QString path = m_chooseSubtitleFile(this);
    // A file that did not open is not offered again: choosing it would only say so once more.
    if (!path.isEmpty() && openSubtitlePath(path))
        addSubtitlePathToList(path);
    emit subtitleChanged();
}

void COMVideoEditorWindowController::addSubtitlePathToList(const QString &path)
{
    // The title is the file name alone, with the full path kept as the item's data. A file named
    // exactly like the load entry is shown with the localized title.
    const QString name = QFileInfo(path).fileName();
    const QString title = name == QLatin1String("Load Subtitle")
                              ? platform::localizedString("Load Subtitle")
                              : name;
    // Appended even when the path is already listed, once per opening.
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
    // Also runs from bindSettingControls and refreshes before any window exists, and then it does
    // nothing.
    if (!m_window)
        return;
    // The first entry with the clip's file is shown; a file opened elsewhere (a saved project, an
    // earlier editor) is shown after the list without joining it.
    QList<SubtitlePathEntry> items = m_subtitlePaths;
    const QString path = subtitlePath();
    // Example: with the list [load, a.srt, b.srt], the file b.srt shows index 2. The file c.srt is
    // added as index 3 and shown there. An empty path shows index 0, the load entry.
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
    bool same = m_window->subtitlePathButton->count() == items.size();
    // Compares each entry's title and data by position; any difference rebuilds the whole pop-up.
    for (int i = 0; same && i < items.size(); ++i)
        same = m_window->subtitlePathButton->itemText(i) == items[i].title
               && m_window->subtitlePathButton->itemData(i).toString() == items[i].object;
    // Keeps clear, addItem and setCurrentIndex from emitting for the rest of this scope.
    const QSignalBlocker quiet(m_window->subtitlePathButton);
    if (!same) {
        m_window->subtitlePathButton->clear();
        for (const SubtitlePathEntry &entry : std::as_const(items))
            m_window->subtitlePathButton->addItem(entry.title, entry.object);
    }
    // The index is set only when it differs, so an unchanged pop-up is not touched on each tick.
    if (m_window->subtitlePathButton->currentIndex() != shown)
        m_window->subtitlePathButton->setCurrentIndex(shown);
    // The full path as the tooltip, since the pop-up shows only the name; it is empty with no
    // subtitle.
    m_window->subtitlePathButton->setToolTip(path);
}

void COMVideoEditorWindowController::subtitleChooseEncoding()
{
    // The current file is read again in the newly stored encoding; a refusal keeps the text read
    // before and alerts.
    if (!subtitlePath().isEmpty())
        openSubtitlePath(subtitlePath());
}

// --- Subtitle look --------------------------------------------------------------------------------

void COMVideoEditorWindowController::subtitleLookWritten()
{
    // The preview is redrawn first, then the subtitle keys are announced.
    flushPlayerImage();
    emit subtitleChanged();
}

QFont COMVideoEditorWindowController::subtitleFont() const
{
    return m_values.subtitleFont();
}

void COMVideoEditorWindowController::setSubtitleFont(const QFont &font)
{
    // The whole font is written, both family and size, as the font chooser gives it.
    if (editClip([&] { return m_values.setSubtitleFont(font); }))
        subtitleLookWritten();
}

QString COMVideoEditorWindowController::subtitleFontName() const
{
    // The family of the font the clip keeps.
    return subtitleFont().family();
}

void COMVideoEditorWindowController::setSubtitleFontName(const QString &name)
{
    if (editClip([&] { return m_values.setSubtitleFontName(name); }))
        subtitleLookWritten();
}

int COMVideoEditorWindowController::subtitleFontSize() const
{
    return m_values.subtitleFontSize();
}

void COMVideoEditorWindowController::setSubtitleFontSize(int size)
{
    if (editClip([&] { return m_values.setSubtitleFontSize(size); }))
        subtitleLookWritten();
}

QColor COMVideoEditorWindowController::subtitleColor() const
{
    return m_values.subtitleColor();
}

void COMVideoEditorWindowController::setSubtitleColor(const QColor &color)
{
    if (editClip([&] { return m_values.setSubtitleColor(color); }))
        subtitleLookWritten();
}

float COMVideoEditorWindowController::subtitlePosition() const
{
    return m_values.subtitlePosition();
}

void COMVideoEditorWindowController::setSubtitlePosition(float position)
{
    if (editClip([&] { return m_values.setSubtitlePosition(position); }))
        subtitleLookWritten();
}

// One getter and setter per shadow part kept by the clip; the setter hands the shadow over again.
#define DW_SHADOW_VALUE(Type, ArgType, getter, setter)                                             \
    Type COMVideoEditorWindowController::getter() const                                            \
    {                                                                                              \
        return m_values.getter();                                                                  \
    }                                                                                              \
    void COMVideoEditorWindowController::setter(ArgType value)                                     \
    {                                                                                              \
        if (editClip([&] { return m_values.setter(value); }))                                      \
            updateMovieSubtitleShadow();                                                           \
    }

// The shadow setters. After a value is written, updateMovieSubtitleShadow opens a second edit that
// hands the shadow to the engine movie, and it redraws only if that hand-over wrote.
DW_SHADOW_VALUE(bool, bool, useSubtitleShadow, setUseSubtitleShadow)
DW_SHADOW_VALUE(QColor, const QColor &, subtitleShadowColor, setSubtitleShadowColor)
DW_SHADOW_VALUE(float, float, subtitleShadowWidth, setSubtitleShadowWidth)
DW_SHADOW_VALUE(float, float, subtitleShadowOffsetX, setSubtitleShadowOffsetX)
DW_SHADOW_VALUE(float, float, subtitleShadowOffsetY, setSubtitleShadowOffsetY)
#undef DW_SHADOW_VALUE

void COMVideoEditorWindowController::updateMovieSubtitleShadow()
{
    // The clip's shadow parts go to the engine movie: a shadow when use is on, none when it is
    // off.
    if (editClip([&] { return m_values.handShadowToMovie(); }))
        subtitleLookWritten();
}

// --- Watermark ------------------------------------------------------------------------------------

// One getter and setter per watermark value; each setter makes the rendering again through the
// refresh its value needs: a new text, colour or font measures the text first.
#define DW_WATERMARK_VALUE(Type, ArgType, getter, setter, refresh)                                 \
    Type COMVideoEditorWindowController::getter() const                                            \
    {                                                                                              \
        return m_values.getter();                                                                  \
    }                                                                                              \
    void COMVideoEditorWindowController::setter(ArgType value)                                     \
    {                                                                                              \
        if (editClip([&] { return m_values.setter(value); }))                                      \
            refresh();                                                                             \
    }

// All three refresh routes end in updateWatermarkImage. Text and colour first measure the text;
// point and size go through updateWatermarkRect; enable, type and opacity go through
// flushWatermarkType.
DW_WATERMARK_VALUE(bool, bool, enableWatermark, setEnableWatermark, flushWatermarkType)
DW_WATERMARK_VALUE(int, int, watermarkType, setWatermarkType, flushWatermarkType)
DW_WATERMARK_VALUE(
    QString, const QString &, watermarkText, setWatermarkText, updateWatermarkFontImage)
DW_WATERMARK_VALUE(
    QColor, const QColor &, watermarkTextColor, setWatermarkTextColor, updateWatermarkFontImage)
DW_WATERMARK_VALUE(float, float, watermarkOpacity, setWatermarkOpacity, flushWatermarkType)
DW_WATERMARK_VALUE(float, float, watermarkPointX, setWatermarkPointX, updateWatermarkRect)
DW_WATERMARK_VALUE(float, float, watermarkPointY, setWatermarkPointY, updateWatermarkRect)
DW_WATERMARK_VALUE(
    float, float, watermarkImageDisplayWidth, setWatermarkImageDisplayWidth, updateWatermarkRect)
DW_WATERMARK_VALUE(
    float, float, watermarkImageDisplayHeight, setWatermarkImageDisplayHeight, updateWatermarkRect)
#undef DW_WATERMARK_VALUE

float COMVideoEditorWindowController::maxWatermarkPointX() const
{
    // The largest values depend on the output frame and on the other watermark parts, as
    // VideoEditClipValues computes them.
    return m_values.maxWatermarkPointX();
}

float COMVideoEditorWindowController::maxWatermarkPointY() const
{
    return m_values.maxWatermarkPointY();
}

float COMVideoEditorWindowController::maxWatermarkImageDisplayWidth() const
{
    return m_values.maxWatermarkImageDisplayWidth();
}

float COMVideoEditorWindowController::maxWatermarkImageDisplayHeight() const
{
    return m_values.maxWatermarkImageDisplayHeight();
}

void COMVideoEditorWindowController::resetWatermark()
{
    // Once the values are back to their reset state, both refresh routes run.
    if (editClip([&] { return m_values.resetWatermark(); }))
        updateWatermark();
}

bool COMVideoEditorWindowController::choosewatermarkImagePath(const QString &path)
{
    // Without a movie there is no clip to take the picture, so it returns false without an alert.
    if (!m_values.vcMovie())
        return false;
    // A picture that does not load leaves the edit unwritten and alerts with the file name.
    if (!editClip([&] { return m_values.setWatermarkPicture(path); })) {
        showAlert(platform::localizedString("The picture \"%@\" could not be read.",
                                            {QFileInfo(path).fileName()}));
        return false;
    }
    updateWatermark();
    return true;
}

void COMVideoEditorWindowController::watermarkChooseFile()
{
    if (!m_chooseWatermarkFile)
        return;
    // An empty answer means the panel was cancelled, and nothing is changed.
    const QString path = m_chooseWatermarkFile(this);
    if (!path.isEmpty())
        choosewatermarkImagePath(path);
}

void COMVideoEditorWindowController::updateWatermarkImage()
{
    // watermarkChanged is sent only when the rendering wrote the clip.
    if (editClip([&] { return m_values.renderWatermark(); })) {
        emit watermarkChanged();
    }
}

void COMVideoEditorWindowController::updateWatermarkFontImage()
{
    // The text is measured first; if measuring writes nothing, no new rendering is made.
    if (editClip([&] { return m_values.measureWatermarkText(); }))
        updateWatermarkImage();
}

// Both updateWatermarkRect and flushWatermarkType render again, and updateWatermark runs each in
// turn.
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
    // Starts from the subtitle font; the watermark target starts from the watermark's text font.
    QFont current = subtitleFont();
    if (target == FontTarget::Watermark)
        current = m_values.watermarkTextFont();
    // A child of the sheet, window-modal and deleted when it closes. open() returns at once, and
    // only fontSelected answers, so a cancelled chooser changes nothing.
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
    // A subtitle font is one write. A watermark font is written, then the text is measured and
    // rendered again.
    if (target == FontTarget::Subtitle) {
        setSubtitleFont(font);
        return;
    }
    if (editClip([&] { return m_values.setWatermarkTextFont(font); }))
        updateWatermarkFontImage();
}

void COMVideoEditorWindowController::chooseColor(ColorTarget target)
{
    // The chooser opens on the target's current colour: the watermark text, the subtitle or the
    // shadow.
    const QColor current = target == ColorTarget::WatermarkText ? watermarkTextColor()
                           : target == ColorTarget::Subtitle    ? subtitleColor()
                                                                : subtitleShadowColor();
    // Like the font chooser: window-modal, deleted on close, and answered only through
    // colorSelected.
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
    // Each target goes to its own setter, and each setter redraws in its own way.
    if (target == ColorTarget::WatermarkText)
        setWatermarkTextColor(color);
    else if (target == ColorTarget::Subtitle)
        setSubtitleColor(color);
    else
        setSubtitleShadowColor(color);
}
