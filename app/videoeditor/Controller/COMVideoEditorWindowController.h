#pragma once

// The video editor: a window-modal sheet on the main window that edits one clip in place. Every
// control writes straight into the live clip (its VCMovie and engine movie) and tells the project
// that the clip's title changed, so the title list and the gauge follow; Done (or any other close)
// runs the close sequence once: capacity, rows, menu stills, edited mark. There is no Cancel.
//
// Three parts, each with one job: the window's widgets and layout are VideoEditorWindow's; what the
// clip stores, holds, clamps and converts for the fields is VideoEditClipValues'; this controller
// keeps the keys the window shows, connects the controls to them, redraws the preview and tells
// the project. Its player and timeline delegate methods sit in their own source file.
//
// The main window makes the one editor and keeps it for its life; the editor reaches the main
// window only through MainWindowControllerInterface. Main thread only.

#include "Reelsmith/player/LMMoviePlayerDelegate.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "app/videoeditor/Controller/VideoEditClipValues.h"
#include "app/videoeditor/View/COMVEProgressBarViewDelegate.h"
#include "app/videoeditor/View/VideoEditorWindow.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>

class COMVEPlayerDisplayView;
class DVDTitleData;
class EditingProject;
class COMVEProgressBarView;
class COMVEWatermarkTextView;
class MainWindowControllerInterface;
class LimitedNumberField;
class MenuPictureShowView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class VCMovie;
class VideoEditPlayer;

class COMVideoEditorWindowController : public QDialog,
                                       public LMMoviePlayerDelegate,
                                       public COMVEProgressBarViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool isPlayTrim READ isPlayTrim NOTIFY playerStatusChanged)
    Q_PROPERTY(QString currentPlayTimeStr READ currentPlayTimeStr NOTIFY progressChanged)
    Q_PROPERTY(bool previewTrimEnable READ previewTrimEnable NOTIFY progressChanged)
    Q_PROPERTY(bool deleteTrimButtonEnable READ deleteTrimButtonEnable NOTIFY progressChanged)
    Q_PROPERTY(bool trimCountLessThanFive READ trimCountLessThanFive NOTIFY progressChanged)
    Q_PROPERTY(bool addTrimEnable READ addTrimEnable NOTIFY progressChanged)
    Q_PROPERTY(qint64 selectedStartTime READ selectedStartTime WRITE setSelectedStartTime NOTIFY
                   selectedTimesChanged)
    Q_PROPERTY(qint64 selectedEndTime READ selectedEndTime WRITE setSelectedEndTime NOTIFY
                   selectedTimesChanged)
    Q_PROPERTY(QImage playPauseImage READ playPauseImage NOTIFY playerStatusChanged)
    Q_PROPERTY(QImage playPreviewImage READ playPreviewImage NOTIFY playerStatusChanged)
    Q_PROPERTY(MovieTrimItemRef selectedTrimItem READ selectedTrimItem NOTIFY selectedTimesChanged)
    Q_PROPERTY(QSizeF validOriginVideoSize READ validOriginVideoSize NOTIFY cropRectChanged)
    Q_PROPERTY(QSizeF validVideoOutputSize READ validVideoOutputSize NOTIFY watermarkChanged)
    Q_PROPERTY(QRectF cropRect READ cropRect WRITE setCropRect NOTIFY cropRectChanged)
    Q_PROPERTY(float cropRectX READ cropRectX WRITE setCropRectX NOTIFY cropRectChanged)
    Q_PROPERTY(float cropRectY READ cropRectY WRITE setCropRectY NOTIFY cropRectChanged)
    Q_PROPERTY(float cropRectWidth READ cropRectWidth WRITE setCropRectWidth NOTIFY cropRectChanged)
    Q_PROPERTY(
        float cropRectHeight READ cropRectHeight WRITE setCropRectHeight NOTIFY cropRectChanged)
    Q_PROPERTY(float maxCropRectX READ maxCropRectX NOTIFY cropRectChanged)
    Q_PROPERTY(float maxCropRectY READ maxCropRectY NOTIFY cropRectChanged)
    Q_PROPERTY(float maxCropRectWidth READ maxCropRectWidth NOTIFY cropRectChanged)
    Q_PROPERTY(float maxCropRectHeight READ maxCropRectHeight NOTIFY cropRectChanged)
    Q_PROPERTY(int zoomType READ zoomType WRITE setZoomType NOTIFY zoomTypeChanged)
    Q_PROPERTY(QString effectName READ effectName WRITE setEffectName NOTIFY effectChanged)
    Q_PROPERTY(bool hflip READ hflip WRITE setHflip NOTIFY effectChanged)
    Q_PROPERTY(bool vflip READ vflip WRITE setVflip NOTIFY effectChanged)
    Q_PROPERTY(float rotate READ rotate WRITE setRotate NOTIFY effectChanged)
    Q_PROPERTY(float saturation READ saturation WRITE setSaturation NOTIFY effectChanged)
    Q_PROPERTY(float brightness READ brightness WRITE setBrightness NOTIFY effectChanged)
    Q_PROPERTY(float contrast READ contrast WRITE setContrast NOTIFY effectChanged)
    Q_PROPERTY(float hue READ hue WRITE setHue NOTIFY effectChanged)
    Q_PROPERTY(float sharpness READ sharpness WRITE setSharpness NOTIFY effectChanged)
    Q_PROPERTY(QString subtitlePath READ subtitlePath WRITE setSubtitlePath NOTIFY subtitleChanged)
    Q_PROPERTY(qulonglong subtitleEncoding READ subtitleEncoding WRITE setSubtitleEncoding NOTIFY
                   subtitleChanged)
    Q_PROPERTY(QString subtitleFontName READ subtitleFontName WRITE setSubtitleFontName NOTIFY
                   subtitleChanged)
    Q_PROPERTY(
        int subtitleFontSize READ subtitleFontSize WRITE setSubtitleFontSize NOTIFY subtitleChanged)
    Q_PROPERTY(
        QColor subtitleColor READ subtitleColor WRITE setSubtitleColor NOTIFY subtitleChanged)
    Q_PROPERTY(float subtitlePosition READ subtitlePosition WRITE setSubtitlePosition NOTIFY
                   subtitleChanged)
    Q_PROPERTY(bool useSubtitleShadow READ useSubtitleShadow WRITE setUseSubtitleShadow NOTIFY
                   subtitleChanged)
    Q_PROPERTY(QColor subtitleShadowColor READ subtitleShadowColor WRITE setSubtitleShadowColor
                   NOTIFY subtitleChanged)
    Q_PROPERTY(float subtitleShadowWidth READ subtitleShadowWidth WRITE setSubtitleShadowWidth
                   NOTIFY subtitleChanged)
    Q_PROPERTY(float subtitleShadowOffsetX READ subtitleShadowOffsetX WRITE setSubtitleShadowOffsetX
                   NOTIFY subtitleChanged)
    Q_PROPERTY(float subtitleShadowOffsetY READ subtitleShadowOffsetY WRITE setSubtitleShadowOffsetY
                   NOTIFY subtitleChanged)
    Q_PROPERTY(
        bool enableWatermark READ enableWatermark WRITE setEnableWatermark NOTIFY watermarkChanged)
    Q_PROPERTY(int watermarkType READ watermarkType WRITE setWatermarkType NOTIFY watermarkChanged)
    Q_PROPERTY(
        QString watermarkText READ watermarkText WRITE setWatermarkText NOTIFY watermarkChanged)
    Q_PROPERTY(QColor watermarkTextColor READ watermarkTextColor WRITE setWatermarkTextColor NOTIFY
                   watermarkChanged)
    Q_PROPERTY(float watermarkOpacity READ watermarkOpacity WRITE setWatermarkOpacity NOTIFY
                   watermarkChanged)
    Q_PROPERTY(
        float watermarkPointX READ watermarkPointX WRITE setWatermarkPointX NOTIFY watermarkChanged)
    Q_PROPERTY(
        float watermarkPointY READ watermarkPointY WRITE setWatermarkPointY NOTIFY watermarkChanged)
    Q_PROPERTY(float watermarkImageDisplayWidth READ watermarkImageDisplayWidth WRITE
                   setWatermarkImageDisplayWidth NOTIFY watermarkChanged)
    Q_PROPERTY(float watermarkImageDisplayHeight READ watermarkImageDisplayHeight WRITE
                   setWatermarkImageDisplayHeight NOTIFY watermarkChanged)
    Q_PROPERTY(float maxWatermarkPointX READ maxWatermarkPointX NOTIFY watermarkChanged)
    Q_PROPERTY(float maxWatermarkPointY READ maxWatermarkPointY NOTIFY watermarkChanged)
    Q_PROPERTY(float maxWatermarkImageDisplayWidth READ maxWatermarkImageDisplayWidth NOTIFY
                   watermarkChanged)
    Q_PROPERTY(float maxWatermarkImageDisplayHeight READ maxWatermarkImageDisplayHeight NOTIFY
                   watermarkChanged)
public:
    COMVideoEditorWindowController(MainWindowControllerInterface &main, QWidget *parent);
    ~COMVideoEditorWindowController() override;

    // Opens the sheet on the clip and starts playing it from the timeline's start. An offline
    // clip does not open: an alert names its file.
    // The project is the one the editor edits through: the sheet is one edit of it, opened here
    // and applied at the close, and every change is a write of that edit. The one-argument form
    // edits the main window's project.
    void updateWindowWithMedia(const MediaDataRef &clip, EditingProject *project);
    void updateWindowWithMedia(const MediaDataRef &clip);

    MediaDataRef media() const { return m_media; }
    std::shared_ptr<VCMovie> vcMovie() const;
    VideoEditPlayer *player() const { return m_player.get(); }
    COMVEProgressBarView *playerProgressBarView() const { return m_window->progressBar; }
    COMVEPlayerDisplayView *originPlayerView() const { return m_window->display; }

    // The trims of the clip; a new list replaces it whole, through the project.
    MovieTrimItemList trimArray() const override;
    void setTrimArray(const MovieTrimItemList &trims) override;

    // --- Player -----------------------------------------------------------------------------------
    void seek(int64_t t) override;
    void pause() override;
    void playOrPausePlayer();
    // "video_edit_pause" while the player plays, else "video_edit_play".
    QImage playPauseImage() const;
    // "video_edit_preview_stop" while the trims play, else "video_edit_preview".
    QImage playPreviewImage() const;
    void playTrimAction();
    void flushPlayerImage();
    void flushPlayerProgress() override;
    void flushProgressTimeLabel() override;
    void imageDidFlushInPlayer(LMMoviePlayer *player) override;

    // --- Trims ------------------------------------------------------------------------------------
    void addTrimAction();
    void deleteTrimAction();
    void resetTrimAction();
    bool isPlayTrim() const { return m_isPlayTrim; }
    QString currentPlayTimeStr() const;
    bool previewTrimEnable() const;
    bool deleteTrimButtonEnable() const;
    bool trimCountLessThanFive() const;
    bool addTrimEnable() const;
    // The selected trim, or null without a selection.
    MovieTrimItemRef selectedTrimItem() const;
    qint64 selectedStartTime() const;
    qint64 selectedEndTime() const;
    void setSelectedStartTime(qint64 ticks);
    void setSelectedEndTime(qint64 ticks);
    // A time field's editing ended: both clamps again, and a seek to the edge typed.
    void flushSelectedTrimStartStop(bool fromStartField);

    // --- Audio and volume -------------------------------------------------------------------------
    void updateAudioTrackVolumePopBtn();
    void submenuStreamsItemAction(int tag);
    float volume() const { return m_volume; }
    void setVolume(float volume);
    void changeVolumeUseSlider();
    void changeVolumeUseField(double percent);

    // --- Picture (the Setting source file) --------------------------------------------------------
    QRectF cropRect() const;
    void setCropRect(const QRectF &rect);
    QRectF maxCropRect() const;
    // The crop's four parts as the clip keeps them (y up, from the picture's bottom). The setters
    // replace one part and do not clamp: the fields keep the crop inside the frame.
    float cropRectX() const;
    float cropRectY() const;
    float cropRectWidth() const;
    float cropRectHeight() const;
    void setCropRectX(float x);
    void setCropRectY(float y);
    void setCropRectWidth(float width);
    void setCropRectHeight(float height);
    // Each part's largest value with the others as they are (y up, like the parts).
    float maxCropRectX() const;
    float maxCropRectY() const;
    float maxCropRectWidth() const;
    float maxCropRectHeight() const;
    // The clip's source frame size and its output frame size; empty with no clip.
    QSizeF validOriginVideoSize() const;
    QSizeF validVideoOutputSize() const;
    int zoomType() const;
    void setZoomType(int type);
    QString effectName() const;
    void setEffectName(const QString &name);
    bool hflip() const;
    void setHflip(bool on);
    bool vflip() const;
    void setVflip(bool on);
    float rotate() const;
    void setRotate(float degrees);
    float saturation() const;
    void setSaturation(float value);
    float brightness() const;
    void setBrightness(float value);
    float contrast() const;
    void setContrast(float value);
    float hue() const;
    void setHue(float value);
    float sharpness() const;
    void setSharpness(float value);
    void rotateLeft();
    void rotateRight();
    void hvFlip(bool vertical);
    void resetCrop();
    void resetEffect();
    void resetRotate();
    void flushMovieAttribute();

    // --- Subtitles (the Setting source file) ------------------------------------------------------
    QString subtitlePath() const;
    quint64 subtitleEncoding() const;
    void setSubtitleEncoding(quint64 encoding);
    // Reads the file in the chosen encoding with its fall-backs and opens it as the clip's
    // subtitle. A file that cannot be read or does not open as subtitles keeps the earlier path,
    // text and subtitle, and an alert says so; the answer is whether the new file took.
    bool openSubtitlePath(const QString &path);
    // The file pop-up's choice: its load entry asks for a file, any other entry opens its path;
    // the pop-up then shows the clip's file again (also when the panel was cancelled).
    void setSubtitlePath(const QString &path);
    // Asks for one subtitle file; one that opens is added to the pop-up's list.
    void subtitleChooseFile();
    void subtitleChooseEncoding();
    // The pop-up's entries, shared by every clip edited with this window and growing while it
    // lives: the load entry first, then each file opened through the panel, once per opening.
    struct SubtitlePathEntry
    {
        QString object; // the path, or kLoadSubtitleAction
        QString title;  // what the pop-up shows
        bool operator==(const SubtitlePathEntry &) const = default;
    };
    static inline const QString kLoadSubtitleAction = QStringLiteral("load-action/Load Subtitle");
    QList<SubtitlePathEntry> subtitlePaths() const { return m_subtitlePaths; }
    void addSubtitlePathToList(const QString &path);
    // The kinds of file the subtitle panel offers.
    static QStringList subtitleFileSuffixes();
    // The look of the subtitles, kept by the engine movie (font, colour, position) and the clip
    // (the shadow's parts); each setter redraws the preview.
    QFont subtitleFont() const;
    void setSubtitleFont(const QFont &font);
    QString subtitleFontName() const;
    void setSubtitleFontName(const QString &name);
    int subtitleFontSize() const;
    void setSubtitleFontSize(int size);
    QColor subtitleColor() const;
    void setSubtitleColor(const QColor &color);
    float subtitlePosition() const;
    void setSubtitlePosition(float position);
    bool useSubtitleShadow() const;
    void setUseSubtitleShadow(bool use);
    QColor subtitleShadowColor() const;
    void setSubtitleShadowColor(const QColor &color);
    float subtitleShadowWidth() const;
    void setSubtitleShadowWidth(float width);
    float subtitleShadowOffsetX() const;
    void setSubtitleShadowOffsetX(float offset);
    float subtitleShadowOffsetY() const;
    void setSubtitleShadowOffsetY(float offset);
    // The clip's shadow parts to the engine movie: a shadow, or none when it is off.
    void updateMovieSubtitleShadow();

    // --- Watermark (the Setting source file) ------------------------------------------------------
    bool enableWatermark() const;
    void setEnableWatermark(bool enable);
    int watermarkType() const;
    void setWatermarkType(int type);
    QString watermarkText() const;
    void setWatermarkText(const QString &text);
    QColor watermarkTextColor() const;
    void setWatermarkTextColor(const QColor &color);
    float watermarkOpacity() const;
    void setWatermarkOpacity(float opacity);
    float watermarkPointX() const;
    float watermarkPointY() const;
    // The point is held inside the frame, so the size always keeps room for one pixel.
    void setWatermarkPointX(float x);
    void setWatermarkPointY(float y);
    float watermarkImageDisplayWidth() const;
    float watermarkImageDisplayHeight() const;
    // Clamped from 1 pixel to what the frame leaves past the point.
    void setWatermarkImageDisplayWidth(float width);
    void setWatermarkImageDisplayHeight(float height);
    float maxWatermarkPointX() const;
    float maxWatermarkPointY() const;
    float maxWatermarkImageDisplayWidth() const;
    float maxWatermarkImageDisplayHeight() const;
    void resetWatermark();
    // Makes the picture at path the watermark picture; false when it does not load.
    bool choosewatermarkImagePath(const QString &path);
    void watermarkChooseFile();
    // The rendering again: now dropped, handed to the movie on the next turn of the loop.
    void updateWatermarkImage();
    // The text watermark's size from its text, font and colour, then the rendering.
    void updateWatermarkFontImage();
    void updateWatermarkRect();
    void flushWatermarkType();
    void updateWatermark();
    void setWatermarkFileChooser(std::function<QString(QWidget *)> chooser)
    {
        m_chooseWatermarkFile = std::move(chooser);
    }

    // --- Font and colour choosers -----------------------------------------------------------------
    // Which font or colour a chooser edits: the tab's own.
    enum class FontTarget { Watermark, Subtitle };
    enum class ColorTarget { WatermarkText, Subtitle, SubtitleShadow };
    // Opens the font chooser (window-modal, answered through changeFont) for target.
    void chooseFont(FontTarget target);
    // The chooser's answer: the watermark's text font (then its size again), or the subtitle font.
    void changeFont(FontTarget target, const QFont &font);
    void chooseColor(ColorTarget target);
    void changeColor(ColorTarget target, const QColor &color);
    // Where the subtitle file comes from: the main window hands in its open panel.
    void setSubtitleFileChooser(std::function<QString(QWidget *)> chooser)
    {
        m_chooseSubtitleFile = std::move(chooser);
    }

    // --- Window -----------------------------------------------------------------------------------
    void doneVideoEdit();
    void rightEditSegmentChanged(int segment);
    QTabBar *rightEditSegment() const { return m_window->rightEditSegment; }
    QStackedWidget *rightTabView() const { return m_window->rightTabView; }
    QLineEdit *trimStartField() const { return m_window->trimStartField; }
    QLineEdit *trimEndFiled() const { return m_window->trimEndFiled; }
    QComboBox *audioTrackPopBtn() const { return m_window->audioTrackPopBtn; }
    QLineEdit *volumeField() const { return m_window->volumeField; }
    QPushButton *addTrimButton() const { return m_window->addButton; }
    QPushButton *deleteTrimButton() const { return m_window->deleteButton; }
    QPushButton *doneButton() const { return m_window->doneButton; }
    QComboBox *subtitleEncodingPopBtn() const { return m_window->encodingPopBtn; }
    QComboBox *subtitlePathButton() const { return m_window->subtitlePathButton; }
    MenuPictureShowView *watermarkImageWell() const { return m_window->watermarkWell; }

signals:
    void volumeChanged();
    void playerStatusChanged();
    void progressChanged();
    void selectedTimesChanged();
    void cropRectChanged();
    void zoomTypeChanged();
    void effectChanged();
    void subtitleChanged();
    void watermarkChanged();

protected:
    void done(int result) override;

private:
    // The window's controls to the keys; the settings pages in the Setting source file.
    void bindWindow();
    void bindSettingControls();
    // Writes of the settings: the preview redrawn, the project told, the keys refreshed.
    void pictureWritten(void (COMVideoEditorWindowController::*signal)());
    void subtitleLookWritten();
    void refreshWatermarkControls();
    void refreshSubtitleLookControls();
    void refreshSubtitlePathButton();
    void windowWillClose();
    // Runs write, which answers whether it wrote the clip, as a write of the project's open edit
    // that names the clip's title; the title's notice waits for the next turn of the event loop.
    bool editClip(const std::function<bool()> &write);
    // A stored audio track that names no stream of the clip becomes All Tracks, logged.
    void mendAudioTrackTag();
    void refreshControls();
    void refreshSettingControls();
    void showAlert(const QString &text);

    MainWindowControllerInterface &m_main;
    MediaDataRef m_media;
    VideoEditClipValues m_values;
    // The project the open sheet edits; null while it is closed.
    EditingProject *m_project = nullptr;
    std::unique_ptr<VideoEditPlayer> m_player;
    bool m_isPlayTrim = false;
    float m_volume = 1.0f;
    bool m_doSeek = false;
    bool m_closing = false;
    // The sheet holds the title stills made in the background (ClipPreviewMaker) from its opening
    // to its end: its player decodes beside no other clip, and the views that asked for the
    // stills are behind it.
    ClipPreviewMaker::HoldSwitch m_stillsHeld;
    // The clip's edits as the sheet found them (MediaData::liveEditsArchived): a close that
    // finds them so leaves its titles' stills as they are.
    QByteArray m_editsAtOpen;
    std::function<QString(QWidget *)> m_chooseSubtitleFile;
    std::function<QString(QWidget *)> m_chooseWatermarkFile;
    QList<SubtitlePathEntry> m_subtitlePaths;
    VideoEditorWindow *m_window = nullptr;
    // Set while the controls are shown the keys' values: what they report then is no edit.
    bool m_refreshing = false;
};
