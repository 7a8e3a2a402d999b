#pragma once

// The editing core that the button dialog and the title and text dialog share: the text style
// panel (font, size, fill as colour, gradient or picture, outline, backdrop as colour or picture
// with rounded corners), the drop shadow panel, the zoom slider that scales the edited item about
// its centre, the chooser grid's layout, and what closing a dialog window does.
//
// A dialog window opens one edit of the project when it shows (the current item and its style
// records are remembered as they were) and applies it when it closes by any path: the project is
// marked edited once when the item or a record really changed, and the pages are rebuilt once.
// Every control writes the live item or its style record through the project, which runs the
// write and emits the item's or the record's signal at once (EditingProject::editItem,
// editStyleRecord), so the page still follows live; what loading an item into the controls writes
// readies it (EditingProject::prepareItem, prepareStyleRecord) and is no edit. The thirteen face
// setters are undoable commands on the dialog's own stack, which each opening empties, so an undo
// never reaches an item edited in an earlier opening; one drag of a slider is one command.
//
// Owned by its dialog controller, which the menu editor makes once, with the window's project,
// and keeps for its life; each opening hands it the alert presenter it tells the person through.
// The item edited is always the menu editor's current item, read afresh on every use. Main thread
// only.

#include "app/AppExtention/Convert/TempEditData.h"
#include "app/Controller/EditControllers/MenuTextStyleGeometry.h"

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class AlertPresenter;
class CanvasBgView;
class ColorWell;
class DVDMenu;
class EditingProject;
class EffectTextImage;
class FontPopUpButton;
class ImageWell;
class MainWindowControllerInterface;
class ItemDialogHost;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QUndoStack;
class QWidget;

class MenuTextStyleEditor : public QObject
{
    Q_OBJECT
public:
    // How a face edit shows: the string and the font change the text's size, so the item is
    // refitted about its centre; everything else only redraws.
    enum class Refresh { Redraw, Refit };

    // project is the one the window edits; null where a test's window has none (nothing is then
    // written through a project, and no edit is opened).
    MenuTextStyleEditor(ItemDialogHost &menuEditor,
                        MainWindowControllerInterface &owner,
                        EditingProject *project,
                        QObject *parent = nullptr);
    ~MenuTextStyleEditor() override;

    // --- The model -------------------------------------------------------------------------------
    // The menu editor's current item; null when none or several are selected.
    DVDMenuItemRef currentMedia() const;
    // Its face; null without one.
    std::shared_ptr<EffectTextImage> textView() const;
    // The first style record of the project whose element is currentMedia; null when none is.
    TempEditDataRef tempDvdData() const;
    CanvasBgView *canvasBgView() const;
    QUndoStack *undoManager() const { return m_undoStack; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }

    // --- Panels: each lives in one container of a dialog window at a time ------------------------
    QWidget *textEditView() const { return m_textEditView; }
    QWidget *shadowControlView() const { return m_shadowControlView; }
    QWidget *zoomControlView() const { return m_zoomControlView; }

    // --- Chooser grid ----------------------------------------------------------------------------
    // Lays the cells of documentView (its children, in order) out in the visible width and height
    // of scrollArea.
    static void layoutGrid(QScrollArea &scrollArea, QWidget &documentView);
    // Lays the grid out again whenever the visible area changes size.
    void keepGridLaidOut(QScrollArea &scrollArea, QWidget &documentView);

    // --- Zoom ------------------------------------------------------------------------------------
    float minZoom() const { return m_zoom.minZoom; }
    float maxZoom() const { return m_zoom.maxZoom; }
    float zoomValue() const { return m_zoomValue; }
    void setZoomValue(float value);
    QRectF oldFrame() const { return m_oldFrame; }
    // Limits from the item's frame on the page, zoom 1, and (where the dialog says so) the frame
    // the slider scales.
    void updateSelfZoomSlider();
    // The item becomes oldFrame scaled by zoomValue about oldFrame's centre.
    void zoomChangedAction();

    // --- Text ------------------------------------------------------------------------------------
    QString textViewString() const;
    virtual void setTextViewString(const QString &string) = 0;

    // --- Undoable face setters (each one command; string and font refit the item) ---------------
    void textView_string(EffectTextImage &face, const QString &value);
    void textView_font(EffectTextImage &face, const QFont &value);
    void textView_textFillType(EffectTextImage &face, qint64 value);
    void textView_textColor(EffectTextImage &face, const QColor &value);
    void textView_textGradient(EffectTextImage &face, const QGradientStops &value);
    void textView_textImage(EffectTextImage &face, const QImage &value);
    void textView_outlineWidth(EffectTextImage &face, float value);
    void textView_outlineColor(EffectTextImage &face, const QColor &value);
    void textView_hasOutline(EffectTextImage &face, bool value);
    void textView_backgroundType(EffectTextImage &face, qint64 value);
    void textView_backgroundColor(EffectTextImage &face, const QColor &value);
    void textView_backgroundImage(EffectTextImage &face, const QImage &value);
    void textView_backFilletValue(EffectTextImage &face, float value);

    // --- Controller state the controls hold ------------------------------------------------------
    float fontSizeSliderValue() const { return m_fontSizeSliderValue; }
    void setFontSizeSliderValue(float value);
    float outlineSliderValue() const { return m_outlineSliderValue; }
    void setOutlineSliderValue(float value);
    float backFilletSliderValue() const { return m_backFilletSliderValue; }
    void setBackFilletSliderValue(float value);
    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool has);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);
    float shadowBlursizeValue() const { return m_shadowBlursizeValue; }
    void setShadowBlursizeValue(float value);
    float shadowOffsetX() const { return m_shadowOffsetX; }
    void setShadowOffsetX(float value);
    float shadowOffsetY() const { return m_shadowOffsetY; }
    void setShadowOffsetY(float value);

    // --- Actions of the text style panel ---------------------------------------------------------
    void fontSelectAction();
    void sizeSelectAction() { fontSelectAction(); }
    void fillCategoryChangeAction();
    void changeFillColorAction();
    void fillGradientStartColorAction() { setTextViewGradient(); }
    void fillGradientEndColorAction() { setTextViewGradient(); }
    void setTextViewGradient();
    // The fill picture: a dropped one switches the fill to it.
    QImage textImage() const;
    void setTextImage(const QImage &image);
    // Open panel; an unreadable file keeps the picture in use and says so.
    void chooseFillImageAction();
    void checkOutlineAction();
    void changeOutlineWidthAction();
    void changeOutlineColorAction();
    void checkBackdropAction();
    void backdropCategoryChangeAction();
    void backdropColorChangeAction();
    QImage textBackgroundImage() const;
    void setTextBackgroundImage(const QImage &image);
    void backdropChooseImageAction();
    void backFilletSliderAction();

    // --- Actions of the shadow panel (nothing without a style record) ----------------------------
    void hasShadowChangedAction();
    void shadowColorChangedAction();
    void shadowBlurSizeSliderChangedAction();
    void shadowBlurSizeFieldChangedAction();
    void shadowOffsetXSliderChanged();
    void shadowOffsetXChangedAction();
    void shadowOffsetYSliderChanged();
    void shadowOffsetYChangedAction();
    // The shadow controls show the record's values (nothing without a record).
    void loadShadowFromRecord();

    // --- Controls, for the dialogs' layouts and for tests ----------------------------------------
    QPlainTextEdit *textStringField() const { return m_textStringField; }
    FontPopUpButton *fontButton() const { return m_fontButton; }
    QSlider *sizeSlider() const { return m_sizeSlider; }
    QComboBox *fillCategory() const { return m_fillCategory; }
    ColorWell *fillColorWell() const { return m_fillColorWell; }
    ImageWell *fillImageView() const { return m_fillImageView; }
    QPushButton *fillChooseImageButton() const { return m_fillChooseImageButton; }
    QLabel *startColorLabel() const { return m_startColorLabel; }
    QLabel *endColorLabel() const { return m_endColorLabel; }
    ColorWell *fillGradientStartColorWell() const { return m_fillGradientStartColorWell; }
    ColorWell *fillGradientEndColorWell() const { return m_fillGradientEndColorWell; }
    QCheckBox *outlineCheckBox() const { return m_outlineCheckBox; }
    QSlider *outlineSlider() const { return m_outlineSlider; }
    ColorWell *outlineColorWell() const { return m_outlineColorWell; }
    QCheckBox *backdropCheckBox() const { return m_backdropCheckBox; }
    QComboBox *backdropCategory() const { return m_backdropCategory; }
    ImageWell *backdropImageView() const { return m_backdropImageView; }
    ColorWell *backdropColorWell() const { return m_backdropColorWell; }
    QPushButton *backdropChooseButton() const { return m_backdropChooseButton; }
    QSlider *backFilletSlider() const { return m_backFilletSlider; }
    QCheckBox *shadowCheckBox() const { return m_shadowCheckBox; }
    ColorWell *shadowColorWell() const { return m_shadowColorWell; }
    QSlider *shadowBlurSlider() const { return m_shadowBlurSlider; }
    QLineEdit *shadowBlurField() const { return m_shadowBlurField; }
    QSlider *shadowOffsetXSlider() const { return m_shadowOffsetXSlider; }
    QLineEdit *shadowOffsetXField() const { return m_shadowOffsetXField; }
    QSlider *shadowOffsetYSlider() const { return m_shadowOffsetYSlider; }
    QLineEdit *shadowOffsetYField() const { return m_shadowOffsetYField; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    // The slider's whole travel, mapped linearly onto minZoom..maxZoom.
    static constexpr int kZoomSteps = 1000;

    // --- Closing ---------------------------------------------------------------------------------
    // Any way a dialog window closes: the disc's pages are rebuilt (the modal run then ends).
    void windowWillClose();

protected:
    // The differences between the two dialogs.
    // Whether a zoom reset takes the item's frame as the frame the slider scales.
    virtual bool zoomResetTakesFrame() const { return true; }
    // Each zoom step's frame is also the frame the button remembers.
    virtual void zoomedFrameChanged(const QRectF &frame) { (void)frame; }

    // Places window beside the current item on screen: 50 points right of the item, never past
    // the screen's right edge; the height and y stay.
    void resetWndFrame(QWidget &window) const;

    // The window whose edits the controller runs: the undo and redo commands are added to it,
    // its showing opens the edit of the project (label names it) and its closing by any path
    // runs windowWillClose, which applies it.
    void adoptWindow(QDialog &window);
    // Each opening starts from an empty undo stack and keeps alerts for what the dialog tells the
    // person until the next opening; nothing written while the controls are loaded counts as an
    // edit.
    void beginOpening(AlertPresenter &alerts);
    void endOpening();
    bool isOpening() const { return m_opening > 0; }

    // Sets the face defaults of a freshly loaded window, in the documented order.
    void setUpTextFaceDefaults();
    // Shows face's values in the text style controls.
    void loadFaceIntoControls(const EffectTextImage &face, bool showString);

    // write changes the current item (its look, its face, its frame, and where the item's look
    // is kept in its style record, the record too): the project runs it and the page still
    // follows (EditingProject::editItem; prepareItem while the controls are loaded, which marks
    // nothing). Without a project, or for an item on no page, write runs alone and the canvas
    // redraws.
    void editCurrentItem(const std::function<void()> &write);
    // write changes the current item's style record (and the item where the record pushes its
    // look onto it): the project runs it and emits the record's signal (editStyleRecord; while
    // the controls are loaded prepareStyleRecord, which marks and names nothing, and the canvas
    // redraws). An item without a record is written as editCurrentItem writes it.
    void editCurrentRecord(const std::function<void()> &write);
    // The menu editor redraws its canvas at once, after a text was fitted to its item
    // (EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged, which redraws nothing itself).
    void redrawCanvasForResizedText();
    // A write that readies the current item for the dialog (a button's default text face): the
    // page still follows, but it is no edit of the person's and never marks the project.
    void prepareItem(const std::function<void()> &write);
    // The item bar follows the item's new size and the canvas redraws.
    void refreshItemPlacement();
    // The page shown on the canvas.
    std::shared_ptr<DVDMenu> menuPage() const;
    ItemDialogHost &menuEditor() const { return m_menuEditor; }
    MainWindowControllerInterface &owner() const { return m_owner; }
    // The window's project; null without one.
    EditingProject *project() const { return m_project; }
    // The presenter the last opening handed over; null before the first opening.
    AlertPresenter *alerts() const { return m_alerts; }

    // The open panel for one picture (every type the platform reads): the decoded picture, or
    // null when the person cancelled or the file cannot be read, which is then said to them.
    QImage chooseImageFile(QWidget *parent);
    // Tells the person that path is no picture the application can read; the picture in use
    // stays.
    void reportUnreadableFile(QWidget *parent, const QString &path);
    // The window the panels and alerts of the moment attach to.
    virtual QWidget *activeWindow() const = 0;

private:
    class FaceEditCommand;
    void buildTextEditView();
    void buildShadowControlView();
    void buildZoomControlView();
    void showFillControls(qint64 fillType);
    void enableBackdropControls(bool on);
    void showBackdropControls(bool image);
    void syncShadowControls();
    void syncZoomSlider();
    void pushFaceCommand(EffectTextImage &face,
                         int field,
                         std::function<void(EffectTextImage &)> undo,
                         std::function<void(EffectTextImage &)> redo,
                         Refresh refresh);
    void applyFaceEdit(EffectTextImage &face,
                       const std::function<void(EffectTextImage &)> &write,
                       Refresh refresh);
    void trackSliderDrags(QSlider *slider);

    ItemDialogHost &m_menuEditor;
    MainWindowControllerInterface &m_owner;
    EditingProject *m_project = nullptr;
    // The presenter the last opening handed over; null before the first.
    AlertPresenter *m_alerts = nullptr;
    QUndoStack *m_undoStack = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    int m_opening = 0;
    // The project's edit this editor opened and has not yet applied.
    bool m_editOpen = false;
    // Opens the edit of the project for window when it shows.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void openEdit(const QString &label);
    // Commands of one slider drag merge; 0 while no slider is held.
    int m_dragSerial = 0;
    int m_nextDragSerial = 0;

    float m_fontSizeSliderValue = 50;
    float m_outlineSliderValue = 20;
    float m_backFilletSliderValue = 0.3f;
    bool m_hasShadow = true;
    QColor m_shadowColor = Qt::black;
    float m_shadowBlursizeValue = 5;
    float m_shadowOffsetX = 0;
    float m_shadowOffsetY = 0;
    MenuTextStyleGeometry::ZoomRange m_zoom;
    float m_zoomValue = 0;
    QRectF m_oldFrame;

    // The panels move between containers of the dialog's windows, which own them.
    QPointer<QWidget> m_textEditView;
    QPlainTextEdit *m_textStringField = nullptr;
    FontPopUpButton *m_fontButton = nullptr;
    QSlider *m_sizeSlider = nullptr;
    QComboBox *m_fillCategory = nullptr;
    ColorWell *m_fillColorWell = nullptr;
    ImageWell *m_fillImageView = nullptr;
    QPushButton *m_fillChooseImageButton = nullptr;
    QLabel *m_startColorLabel = nullptr;
    QLabel *m_endColorLabel = nullptr;
    ColorWell *m_fillGradientStartColorWell = nullptr;
    ColorWell *m_fillGradientEndColorWell = nullptr;
    QCheckBox *m_outlineCheckBox = nullptr;
    QSlider *m_outlineSlider = nullptr;
    ColorWell *m_outlineColorWell = nullptr;
    QCheckBox *m_backdropCheckBox = nullptr;
    QComboBox *m_backdropCategory = nullptr;
    ImageWell *m_backdropImageView = nullptr;
    ColorWell *m_backdropColorWell = nullptr;
    QPushButton *m_backdropChooseButton = nullptr;
    QSlider *m_backFilletSlider = nullptr;

    QPointer<QWidget> m_shadowControlView;
    QCheckBox *m_shadowCheckBox = nullptr;
    ColorWell *m_shadowColorWell = nullptr;
    QSlider *m_shadowBlurSlider = nullptr;
    QLineEdit *m_shadowBlurField = nullptr;
    QSlider *m_shadowOffsetXSlider = nullptr;
    QLineEdit *m_shadowOffsetXField = nullptr;
    QSlider *m_shadowOffsetYSlider = nullptr;
    QLineEdit *m_shadowOffsetYField = nullptr;

    QPointer<QWidget> m_zoomControlView;
    QSlider *m_zoomSlider = nullptr;
};
