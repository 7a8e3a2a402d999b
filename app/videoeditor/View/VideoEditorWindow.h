#pragma once

// The video editor's window: its widgets and their layout, dark like the player around it. The
// preview, the timeline and the player's buttons on the left with the trim row and the audio row
// below them; on the right a two-page panel, the picture's settings on the first page, the
// watermark and the subtitles on the second. It knows nothing of the clip: the editor that owns it
// (COMVideoEditorWindowController) connects each control to its keys, fills the pop-ups whose
// entries are its own (the subtitle files and encodings, the shadow's steps) and shows the values.
// The members are the window's outlets, named as the editor knows them. Main thread only.

#include <QWidget>

class COMVEPlayerDisplayView;
class COMVEProgressBarView;
class COMVEWatermarkTextView;
class LimitedNumberField;
class MenuPictureShowView;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;

class VideoEditorWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VideoEditorWindow(QWidget *parent);

    // The picture's turns and resets, in the order the page shows them.
    enum Turn { RotateLeft, RotateRight, FlipHorizontal, FlipVertical };
    enum PictureReset { ResetCrop, ResetEffect, ResetRotate };
    // The colour sliders' keys, in order; each slider is named as its key.
    static const char *const kColourKeys[5];

    // --- Player, trims, audio ---------------------------------------------------------------------
    COMVEPlayerDisplayView *display = nullptr;
    COMVEProgressBarView *progressBar = nullptr;
    QPushButton *playButton = nullptr;
    QPushButton *previewButton = nullptr;
    QLabel *timeLabel = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *resetButton = nullptr;
    QLineEdit *trimStartField = nullptr;
    QLineEdit *trimEndFiled = nullptr;
    QComboBox *audioTrackPopBtn = nullptr;
    QSlider *volumeSlider = nullptr;
    QLineEdit *volumeField = nullptr;
    QPushButton *doneButton = nullptr;
    QTabBar *rightEditSegment = nullptr;
    QStackedWidget *rightTabView = nullptr;

    // --- Picture page -----------------------------------------------------------------------------
    // X, Y, Width, Height.
    LimitedNumberField *cropFields[4] = {};
    QComboBox *zoomPopBtn = nullptr;
    QComboBox *effectPopBtn = nullptr;
    QSlider *colourSliders[5] = {};
    QPushButton *turnButtons[4] = {};
    QPushButton *pictureResetButtons[3] = {};

    // --- Watermark --------------------------------------------------------------------------------
    QCheckBox *watermarkEnable = nullptr;
    QComboBox *watermarkTypePopBtn = nullptr;
    COMVEWatermarkTextView *watermarkTextField = nullptr;
    QPushButton *watermarkFontButton = nullptr;
    QPushButton *watermarkColorButton = nullptr;
    MenuPictureShowView *watermarkWell = nullptr;
    QPushButton *watermarkChooseButton = nullptr;
    QSlider *watermarkOpacitySlider = nullptr;
    // X, Y, Width, Height.
    LimitedNumberField *watermarkFields[4] = {};
    QPushButton *resetWatermarkButton = nullptr;

    // --- Subtitles --------------------------------------------------------------------------------
    QComboBox *subtitlePathButton = nullptr;
    QComboBox *encodingPopBtn = nullptr;
    QFontComboBox *subtitleFontPopBtn = nullptr;
    QSpinBox *subtitleFontSizeField = nullptr;
    QPushButton *subtitleFontButton = nullptr;
    QPushButton *subtitleColorButton = nullptr;
    QSlider *subtitlePositionSlider = nullptr;
    QCheckBox *subtitleShadowCheck = nullptr;
    QPushButton *subtitleShadowColorButton = nullptr;
    // Width, offset x, offset y.
    QComboBox *shadowPopBtns[3] = {};

private:
    QWidget *buildPlayerPanel();
    QWidget *buildPicturePage();
    QWidget *buildSubtitlePage();
    QWidget *buildWatermarkBox(QWidget *page);
    QWidget *buildSubtitleLookBox(QWidget *page);
};
