#pragma once

// The menu settings sheet: whether the menus show their play button, how the disc plays (the
// first title at insert, titles in turn, loop), how long every menu page lasts, and the look of
// the button highlight (outline colour and opacity, width, optional fill) with its preview. Every
// control writes into the project at once, inside the edit of the project that the sheet opens
// when it shows and applies when it closes; there is no Cancel, and Done or Escape only close.
// A change marks the project edited; opening the sheet, or the page rebuild that re-applies the
// play-button switch, does not, unless a play button really changes.
//
// One instance for the life of the menu editor, which makes it (its window then has no parent:
// the sheet attaches to the main window when it opens); whoever opens it hands it the project it
// edits. Main thread only.

#include "app/View/MenuEditView/BorderPreviewDelegate.h"
#include "platform/Object.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>

class BorderPreviewView;
class EditingProject;
class MainWindowControllerInterface;
class MenuEditControllerInterface;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class TempDvdData;

class SettingWindowController : public QObject, public BorderPreviewDelegate
{
    Q_OBJECT
public:
    SettingWindowController(MainWindowControllerInterface &owner,
                            MenuEditControllerInterface &editor);
    ~SettingWindowController() override;

    // --- Opening and closing --------------------------------------------------------------------
    // Loads project's values and opens the sheet on the main window, inside an edit of project
    // that its close applies.
    void showWindowInModelSheet(EditingProject &project);
    void doneAction();
    bool isOpen() const;
    // The preview's backdrop becomes the page's background picture.
    void changePreviewBackgroundViewWhenCanvasBackChanged(const QImage &image);

    // --- Play button ----------------------------------------------------------------------------
    bool showPlayBtn() const { return m_showPlayBtn; }
    void setShowPlayBtn(bool show);
    // The switch applied again to every page's play buttons.
    void b_updateShowPlayBtn();

    // --- Playback (each marks the project edited) ------------------------------------------------
    bool autoPlayWhenInsert() const { return m_autoPlayWhenInsert; }
    bool playByTurn() const { return m_playByTurn; }
    bool loopPlayAllMovie() const { return m_loopPlayAllMovie; }
    void setAutoPlayWhenInsert(bool on);
    void setPlayByTurn(bool on);
    void setLoopPlayAllMovie(bool on);

    // --- Page length ----------------------------------------------------------------------------
    // A seconds item ("5" to "60") of the pop-up: every page lasts that long (slideshow pages that
    // take their show's length aside).
    void secChangedAction(const QString &title);
    // "Background Music Length": every page lasts as long as its trimmed music (15 s without).
    void secChooseBackMusicAction();
    // The pop-up again from the project: the music item, or the first page's length in seconds
    // (no item when that matches none).
    void updateSecPopBtnSelect();

    // --- Highlight look (each writes the project and redraws the preview) ------------------------
    QColor borderColor() const override { return m_borderColor; }
    double borderColorAlpha() const override { return m_borderColorAlpha; }
    float borderWidth() const override { return m_borderWidth; }
    bool useFillColor() const override { return m_useFillColor; }
    QColor fillColor() const override { return m_fillColor; }
    double fillColorAlpha() const override { return m_fillColorAlpha; }
    // The opaque colour chosen in the colour dialog, and the opacity slider's value (0 to 1).
    void borderColorChangedAction(const QColor &color);
    void borderColorAlphaChanged(double alpha);
    // The slider's value, written unchanged.
    void borderWidthSliderChangedAction(float width);
    // A typed width, clamped to [0, 40]; the field and the slider show the clamped value.
    void borderWidthFieldChangedAction(const QString &text);
    void useFillColorChangedAction(bool use);
    void fillColorChangedAction(const QColor &color);
    void fillColorAlphaChanged(double alpha);

    // --- Widgets --------------------------------------------------------------------------------
    QDialog *window() const { return m_window; }
    BorderPreviewView *previewView() const { return m_previewView; }
    QComboBox *loopSecPopButton() const { return m_loopSecPopButton; }
    QLineEdit *borderWidthField() const { return m_borderWidthField; }
    QSlider *borderWidthSlider() const { return m_borderWidthSlider; }
    // The check boxes by property name ("showPlayBtn", "autoPlayWhenInsert", "playByTurn",
    // "loopPlayAllMovie", "useFillColor").
    QCheckBox *checkBox(const QString &name) const { return m_checkBoxes.value(name); }
    // The tab page shown: 0 playback, 1 highlight.
    int segmentIndex() const { return m_segmentIndex; }
    void segmentSelectChanged(int index);
    QPushButton *doneButton() const { return m_doneButton; }

private:
    void buildWindow();
    QWidget *buildPlaybackPage();
    QWidget *buildHighlightPage();
    void initSecPopBtn();
    void loadControls();
    void displayPreviewView();
    // A write of the sheet's, made through the sheet's edit of the project (settingsChanged when
    // write answers that it changed a value).
    void writeSettings(const std::function<bool()> &write);
    // Applies the edit the sheet opened with.
    void endEdit();
    // The project the opener handed, kept from the first opening on.
    EditingProject *m_project = nullptr;
    bool m_editOpen = false;
    void chooseColor(bool border);
    std::shared_ptr<TempDvdData> currentTempData() const;
    void saveMenuDurationToPages(const QString &title, bool musicLength);
    void writeBorderColor();
    void writeFillColor();

    MainWindowControllerInterface &m_owner;
    MenuEditControllerInterface &m_editor;

    bool m_showPlayBtn = true;
    bool m_autoPlayWhenInsert = false;
    bool m_playByTurn = false;
    bool m_loopPlayAllMovie = false;
    QColor m_borderColor;
    double m_borderColorAlpha = 1.0;
    float m_borderWidth = 20.0f;
    bool m_useFillColor = false;
    QColor m_fillColor;
    double m_fillColorAlpha = 1.0;
    int m_segmentIndex = 0;

    QPointer<QDialog> m_window;
    BorderPreviewView *m_previewView = nullptr;
    QComboBox *m_loopSecPopButton = nullptr;
    QLineEdit *m_borderWidthField = nullptr;
    QSlider *m_borderWidthSlider = nullptr;
    QSlider *m_borderAlphaSlider = nullptr;
    QSlider *m_fillAlphaSlider = nullptr;
    QPushButton *m_borderColorWell = nullptr;
    QPushButton *m_fillColorWell = nullptr;
    QPushButton *m_doneButton = nullptr;
    QButtonGroup *m_segments = nullptr;
    QStackedWidget *m_tabView = nullptr;
    QHash<QString, QCheckBox *> m_checkBoxes;
};
