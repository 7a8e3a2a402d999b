/*
 * Builds the text style, shadow and zoom panels that the item dialogs share, and routes every
 * change they make to the menu editor's current item. Face edits become undoable commands on the
 * editor's own stack, and the drags of one slider merge into one step; shadow values go straight
 * into the item's style record, and zoom changes set the item's frame. beginOpening and endOpening
 * bracket the loading of a dialog, so that writes made then are prepares rather than edits. A
 * dialog's first Show starts one project edit, and its finished signal applies that edit. All of
 * it runs on the main thread.
 */
#include "app/Controller/EditControllers/MenuTextStyleEditor.h"

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/Controller/EditControllers/ItemDialogHost.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/ColorWell.h"
#include "app/View/MenuEditView/FontPopUpButton.h"
#include "app/View/MenuEditView/ImageWell.h"
#include "app/View/ReturnKeyGuard.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Looks up the localized string for a key given as UTF-8.
QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

// The fields of the face; commands of the same field in one slider drag merge.
enum FaceField {
    // Numbering starts at 1. During a drag a command's field is its undo id, and commands that
    // share an id may merge.
    FieldString = 1,
    FieldFont,
    FieldFillType,
    FieldTextColor,
    FieldGradient,
    FieldTextImage,
    FieldOutlineWidth,
    FieldOutlineColor,
    FieldHasOutline,
    FieldBackgroundType,
    FieldBackgroundColor,
    FieldBackgroundImage,
    FieldBackFillet,
};

// Sliders hold whole steps; the corner radius is a fraction, held in hundredths.
constexpr int kFilletSteps = 100;

// Blocks the slider's signals, so that showing a model value does not fire valueChanged and write
// that value back as a new command or record edit.
void setSliderQuietly(QSlider *slider, int value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

// Up to four significant digits, so 3.0 shows as "3" and 12.3456 as "12.35".
QString numberText(float value)
{
    return QString::number(double(value), 'g', 4);
}

} // namespace

// One face edit: the value before and after, written through the face's setter. It holds the
// face weakly, so an element deleted while its dialog was open is never written again.
class MenuTextStyleEditor::FaceEditCommand : public QUndoCommand
{
public:
    // A dragSerial of 0 means the edit is not part of a slider drag. Such a command never merges
    // with another.
    FaceEditCommand(MenuTextStyleEditor &editor,
                    const std::shared_ptr<EffectTextImage> &face,
                    int field,
                    int dragSerial,
                    std::function<void(EffectTextImage &)> undo,
                    std::function<void(EffectTextImage &)> redo,
                    Refresh refresh)
        : m_editor(editor)
        , m_face(face)
        , m_field(field)
        , m_dragSerial(dragSerial)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
        , m_refresh(refresh)
    {}

    // Both directions write through applyFaceEdit. QUndoStack::push calls redo at once, so the
    // first write happens when the command is pushed.
    void undo() override { apply(m_undo); }
    void redo() override { apply(m_redo); }
    // An id of -1 tells QUndoStack never to merge. Inside a drag the id is the field, so the stack
    // offers the next command of the same field to mergeWith.
    int id() const override { return m_dragSerial ? m_field : -1; }
    // Merges only a command from the same drag, for the same field and on the same face. The
    // merged command keeps its own undo, the value from before the drag, and takes the newer redo.
    // A size drag through 10, 11 and 12 thus leaves one step that undoes to 10 and redoes to 12.
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = dynamic_cast<const FaceEditCommand *>(other);
        if (!next || next->m_dragSerial != m_dragSerial || next->m_field != m_field
            || next->m_face.lock() != m_face.lock())
            return false;
        m_redo = next->m_redo;
        return true;
    }

private:
    // If the face has been destroyed since the command was made, the command writes nothing.
    void apply(const std::function<void(EffectTextImage &)> &write)
    {
        const auto face = m_face.lock();
        if (!face)
            return;
        // Goes through the editor so the write reaches the project as an edit of the current item,
        // and the canvas refreshes as the Refresh kind asks.
        m_editor.applyFaceEdit(*face, write, m_refresh);
    }

    MenuTextStyleEditor &m_editor;
    std::weak_ptr<EffectTextImage> m_face;
    int m_field;
    int m_dragSerial;
    std::function<void(EffectTextImage &)> m_undo;
    std::function<void(EffectTextImage &)> m_redo;
    Refresh m_refresh;
};

// The panels are built here with no parent. The subclasses place them in their dialogs.
MenuTextStyleEditor::MenuTextStyleEditor(ItemDialogHost &menuEditor,
                                         MainWindowControllerInterface &owner,
                                         EditingProject *project,
                                         QObject *parent)
    : QObject(parent)
    , m_menuEditor(menuEditor)
    , m_owner(owner)
    , m_project(project)
{
    // Checks that it runs on the main thread.
    DW_ASSERT_MAIN_THREAD();
    // The stack is a child of this controller and is deleted with it.
    m_undoStack = new QUndoStack(this);
    // The undo and redo actions track the stack's state. Each window given to adoptWindow holds
    // them, so their standard shortcuts work inside that window.
    m_undoAction = m_undoStack->createUndoAction(this, text("Undo"));
    m_undoAction->setShortcut(QKeySequence::Undo);
    m_redoAction = m_undoStack->createRedoAction(this, text("Redo"));
    m_redoAction->setShortcut(QKeySequence::Redo);
    buildTextEditView();
    buildShadowControlView();
    buildZoomControlView();
}

MenuTextStyleEditor::~MenuTextStyleEditor()
{
    // A panel that no window holds at the end is the controller's own.
    for (QWidget *panel :
         {m_textEditView.data(), m_shadowControlView.data(), m_zoomControlView.data()})
        if (panel && !panel->parent())
            delete panel;
}

// --- The model ---------------------------------------------------------------------------------------

DVDMenuItemRef MenuTextStyleEditor::currentMedia() const
{
    // Null when no item, or more than one item, is selected.
    return m_menuEditor.currentItem();
}

// Null when there is no current item, or when the item's text source is not an EffectTextImage.
std::shared_ptr<EffectTextImage> MenuTextStyleEditor::textView() const
{
    const DVDMenuItemRef item = currentMedia();
    if (!item)
        return nullptr;
    auto face = std::dynamic_pointer_cast<EffectTextImage>(item->textSource());
    // Links the face back to its item. applyFaceEdit needs that link to refit the item's frame.
    if (face)
        face->setMenuItem(item);
    return face;
}

// Searches the owner's records in order and returns the first one whose currentMedia is the
// current item. Without a match it returns null, and then the shadow actions write nothing.
TempEditDataRef MenuTextStyleEditor::tempDvdData() const
{
    const DVDMenuItemRef item = currentMedia();
    if (!item)
        return nullptr;
    for (const TempEditDataRef &record : m_owner.tempDataArray())
        if (record && record->currentMedia() == item)
            return record;
    return nullptr;
}

CanvasBgView *MenuTextStyleEditor::canvasBgView() const
{
    return m_menuEditor.canvasView();
}

std::shared_ptr<DVDMenu> MenuTextStyleEditor::menuPage() const
{
    return m_menuEditor.menuPage();
}

// While an opening is in progress the write is a prepare; otherwise it is a project edit. If there
// is no project or item, or the project does not take the write, the write runs directly and the
// canvas is redrawn.
void MenuTextStyleEditor::editCurrentItem(const std::function<void()> &write)
{
    const DVDMenuItemRef item = currentMedia();
    if (m_project && item) {
        const bool written = isOpening() ? m_project->prepareItem(item, [&] { write(); })
                                         : m_project->editItem(item, [&] { write(); });
        if (written)
            return;
    }
    // An item no project holds.
    write();
    m_menuEditor.displayCanvasView();
}

// Style record writes go to the project's record path. If that path does not take the write, the
// write falls back to editCurrentItem.
void MenuTextStyleEditor::editCurrentRecord(const std::function<void()> &write)
{
    const DVDMenuItemRef item = currentMedia();
    if (m_project && item) {
        if (!isOpening()) {
            if (m_project->editStyleRecord(item, [&] { write(); }))
                return;
        } else if (m_project->prepareStyleRecord(item, [&] { write(); })) {
            // No signal names a readied record: the canvas shows it now.
            m_menuEditor.displayCanvasView();
            return;
        }
    }
    editCurrentItem(write);
}

void MenuTextStyleEditor::redrawCanvasForResizedText()
{
    m_menuEditor.displayCanvasView();
}

// Always a prepare, whether or not an opening is in progress. If the project does not take it, a
// non-empty write runs directly, and no redraw follows.
void MenuTextStyleEditor::prepareItem(const std::function<void()> &write)
{
    const DVDMenuItemRef item = currentMedia();
    if (item && m_project && m_project->prepareItem(item, write))
        return;
    if (write)
        write();
}

// The item bar moves first, and then the canvas redraws with the item's new frame.
void MenuTextStyleEditor::refreshItemPlacement()
{
    m_menuEditor.updateItemControlViewFrame();
    m_menuEditor.displayCanvasView();
}

// --- Windows -----------------------------------------------------------------------------------------

void MenuTextStyleEditor::adoptWindow(QDialog &window)
{
    // Wires a dialog to this controller. Its Show starts the project edit through the event
    // filter, and its finished signal ends it.
    ReturnKeyGuard::install(&window);
    window.addAction(m_undoAction);
    window.addAction(m_redoAction);
    // The filter sees the dialog's Show and starts the edit session from there.
    window.installEventFilter(this);
    // Accept, reject, the close box and Escape all end in finished.
    connect(&window, &QDialog::finished, this, [this] { windowWillClose(); });
}

// Any QDialog this filter watches starts a session named after its window title when it shows. The
// event is never consumed.
bool MenuTextStyleEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        if (auto *window = qobject_cast<QDialog *>(watched))
            openEdit(window->windowTitle());
    return QObject::eventFilter(watched, event);
}

// m_editOpen lets a dialog that is shown again start no second session until the first closes.
// Without a project there is no session at all.
void MenuTextStyleEditor::openEdit(const QString &label)
{
    EditingProject *project = m_project;
    if (m_editOpen || !project)
        return;
    m_editOpen = true;
    // The item and its style records as they were, so that closing tells a real change from a
    // write of the same value.
    ObjectList touched;
    // Takes the item first and then each of its style records, so that the edit's snapshot covers
    // both.
    if (const DVDMenuItemRef item = currentMedia()) {
        touched << item;
        for (const TempEditDataRef &record : project->tempDataArray())
            if (record && record->currentMedia() == item)
                touched << record;
    }
    // RebuildPages asks the project to rebuild the pages once the edit is applied.
    project->startEdit(label, touched, EditingProject::EditClose::RebuildPages);
}

void MenuTextStyleEditor::windowWillClose()
{
    DW_ASSERT_MAIN_THREAD(return );
    EditingProject *project = m_project;
    // A close without an open session, or without a project, does nothing, so a second finished
    // signal applies nothing twice.
    if (!m_editOpen || !project)
        return;
    m_editOpen = false;
    // The one rebuild of the pages that closing a dialog asks for, and the edited mark.
    project->apply();
}

// A counter rather than a flag, so each call must pair with endOpening. The presenter's pointer is
// kept for reportUnreadableFile, which needs it during the opening and afterwards.
void MenuTextStyleEditor::beginOpening(AlertPresenter &alerts)
{
    ++m_opening;
    m_alerts = &alerts;
    // Commands of an earlier opening name another item, or one since deleted.
    m_undoStack->clear();
}

void MenuTextStyleEditor::endOpening()
{
    --m_opening;
}

// --- Grid --------------------------------------------------------------------------------------------

void MenuTextStyleEditor::layoutGrid(QScrollArea &scrollArea, QWidget &documentView)
{
    // The cells are the document view's direct widget children, taken in child order, so that
    // order decides each cell's place in the grid.
    const QSize visible = scrollArea.viewport()->size();
    QList<QWidget *> cells;
    for (QObject *child : documentView.children())
        if (auto *cell = qobject_cast<QWidget *>(child))
            cells << cell;
    // gridFor takes the viewport's visible size and the number of cells. It returns the document
    // size and the layout used to place each cell by index.
    const MenuTextStyleGeometry::Grid grid = MenuTextStyleGeometry::gridFor(
        float(visible.width()), float(visible.height()), cells.size());
    // The document gets a fixed size, so the scroll area scrolls over the whole grid rather than
    // squeezing it into the viewport.
    documentView.setFixedSize(grid.documentSize.toSize());
    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setGeometry(
            MenuTextStyleGeometry::rectForSingleTextViewAtIndex(grid, unsigned(i)).toRect());
    documentView.update();
}

namespace {

// Runs a call whenever the watched widget changes size.
class ResizeWatcher : public QObject
{
public:
    // Takes a parent so that its lifetime follows that object.
    ResizeWatcher(QObject *parent, std::function<void()> onResize)
        : QObject(parent)
        , m_onResize(std::move(onResize))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show counts as well as Resize, so the grid is laid out when it first appears.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_onResize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onResize;
};

} // namespace

// The watcher is parented to the scroll area and dies with it. It holds raw pointers to both
// widgets, so the document view must live as long as the area.
void MenuTextStyleEditor::keepGridLaidOut(QScrollArea &scrollArea, QWidget &documentView)
{
    QScrollArea *area = &scrollArea;
    QWidget *document = &documentView;
    area->viewport()->installEventFilter(
        new ResizeWatcher(area, [area, document] { layoutGrid(*area, *document); }));
}

// Passes the request to the menu editor, which places the dialog beside the current item.
void MenuTextStyleEditor::resetWndFrame(QWidget &window) const
{
    m_menuEditor.resetWndFrame(&window);
}

// --- Zoom --------------------------------------------------------------------------------------------

void MenuTextStyleEditor::setZoomValue(float value)
{
    // Moves the slider without signals, so this writes no frame.
    m_zoomValue = value;
    syncZoomSlider();
}

// The zoom range comes from the item's frame within the menu rectangle. That rectangle is the
// canvas's menu background, or the page's size without a canvas, or 720 by 480 with neither.
void MenuTextStyleEditor::updateSelfZoomSlider()
{
    const DVDMenuItemRef item = currentMedia();
    const CanvasBgView *canvas = canvasBgView();
    const QRectF menuRect
        = canvas ? canvas->menuBgRect()
                 : QRectF(QPointF(0, 0), menuPage() ? menuPage()->menuSize() : QSizeF(720, 480));
    // Without an item the range is reset and the slider turned off, so zoomChangedAction writes
    // nothing.
    if (!item) {
        m_zoom = {};
        m_zoom.enabled = false;
    } else {
        m_zoom = MenuTextStyleGeometry::zoomRangeFor(item->frame(), menuRect);
        // Only subclasses that ask for it take the current frame as the base that later zooms
        // scale.
        if (zoomResetTakesFrame())
            m_oldFrame = item->frame();
    }
    // A zoom of 1 stands for the base frame as it is.
    m_zoomValue = 1.0f;
    syncZoomSlider();
}

void MenuTextStyleEditor::syncZoomSlider()
{
    // Maps the zoom into slider steps as (value - min) / (max - min), clamped to 0..1, times
    // kZoomSteps and rounded. With min 0.5, max 2 and value 1 the slider sits at a third of
    // kZoomSteps. An empty or inverted range puts it at 0.
    m_zoomSlider->setEnabled(m_zoom.enabled);
    const float span = m_zoom.maxZoom - m_zoom.minZoom;
    const float at = span > 0 ? (m_zoomValue - m_zoom.minZoom) / span : 0.0f;
    setSliderQuietly(m_zoomSlider, int(std::lround(std::clamp(at, 0.0f, 1.0f) * kZoomSteps)));
}

// Always scales m_oldFrame, never the item's current frame, so moving the slider back and forth
// does not compound.
void MenuTextStyleEditor::zoomChangedAction()
{
    const DVDMenuItemRef item = currentMedia();
    if (!item || !m_zoom.enabled)
        return;
    const QRectF frame = MenuTextStyleGeometry::zoomedFrame(m_oldFrame, m_zoomValue);
    const auto page = menuPage();
    // An item that its page holds gets its frame through the project's setItemFrame. Any other
    // item is written through editCurrentItem.
    if (m_project && page && page->items().contains(item))
        m_project->setItemFrame(page, item, frame);
    else
        editCurrentItem([&] { item->setFrame(frame); });
    // The subclass hook is given the frame as the item actually holds it after the write.
    zoomedFrameChanged(item->frame());
    refreshItemPlacement();
}

// --- Text --------------------------------------------------------------------------------------------

QString MenuTextStyleEditor::textViewString() const
{
    // Empty when there is no face.
    const auto face = textView();
    return face ? face->textString() : QString();
}

// --- Undoable face setters ---------------------------------------------------------------------------

void MenuTextStyleEditor::pushFaceCommand(EffectTextImage &face,
                                          int field,
                                          std::function<void(EffectTextImage &)> undo,
                                          std::function<void(EffectTextImage &)> redo,
                                          Refresh refresh)
{
    // The face is the current item's, which holds it.
    const auto shared = textView();
    // A command must hold the face shared, and only the current item's face is at hand. A face
    // that is not that one pushes nothing.
    DW_ASSERT(shared.get() == &face, return );
    // m_dragSerial is nonzero only while a slider is pressed, which is what lets the commands of
    // one drag merge.
    m_undoStack->push(new FaceEditCommand(
        *this, shared, field, m_dragSerial, std::move(undo), std::move(redo), refresh));
}

void MenuTextStyleEditor::applyFaceEdit(EffectTextImage &face,
                                        const std::function<void(EffectTextImage &)> &write,
                                        Refresh refresh)
{
    // Refitting needs the face's link to its item, which textView sets up.
    const bool refit = refresh == Refresh::Refit && face.menuItem();
    // The face and the item's frame fitted to it, in one write of the item.
    editCurrentItem([&] {
        write(face);
        if (refit)
            EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(face);
    });
    if (refit)
        redrawCanvasForResizedText();
    // Every Refit edit moves the item bar and redraws, even when the face has no item to refit.
    if (refresh == Refresh::Refit)
        refreshItemPlacement();
}

// Defines one setter per face field. Each setter reads the face's current value through the getter
// at call time and pushes a command that restores that value on undo and sets the new one on redo.
// The command is pushed even when the two values are equal; callers that care compare first.
#define DW_FACE_SETTER(name, Type, field, getter, setter, refresh)                                 \
    void MenuTextStyleEditor::name(EffectTextImage &face, Type value)                              \
    {                                                                                              \
        auto before = face.getter();                                                               \
        auto after = value;                                                                        \
        pushFaceCommand(                                                                           \
            face,                                                                                  \
            field,                                                                                 \
            [before](EffectTextImage &f) { f.setter(before); },                                    \
            [after](EffectTextImage &f) { f.setter(after); },                                      \
            refresh);                                                                              \
    }

// The string and the font change the text's size, so they refit the item's frame. Every other
// field only redraws.
DW_FACE_SETTER(
    textView_string, const QString &, FieldString, textString, setTextString, Refresh::Refit)
DW_FACE_SETTER(textView_font, const QFont &, FieldFont, textFont, setTextFont, Refresh::Refit)
DW_FACE_SETTER(
    textView_textFillType, qint64, FieldFillType, textFillType, setTextFillType, Refresh::Redraw)
DW_FACE_SETTER(
    textView_textColor, const QColor &, FieldTextColor, textColor, setTextColor, Refresh::Redraw)
DW_FACE_SETTER(textView_textGradient,
               const QGradientStops &,
               FieldGradient,
               textGradient,
               setTextGradient,
               Refresh::Redraw)
DW_FACE_SETTER(
    textView_textImage, const QImage &, FieldTextImage, textImage, setTextImage, Refresh::Redraw)
DW_FACE_SETTER(
    textView_outlineWidth, float, FieldOutlineWidth, outlineWidth, setOutlineWidth, Refresh::Redraw)
DW_FACE_SETTER(textView_outlineColor,
               const QColor &,
               FieldOutlineColor,
               textOutlineColor,
               setTextOutlineColor,
               Refresh::Redraw)
DW_FACE_SETTER(
    textView_hasOutline, bool, FieldHasOutline, hasOutline, setHasOutline, Refresh::Redraw)
DW_FACE_SETTER(textView_backgroundType,
               qint64,
               FieldBackgroundType,
               backgroundType,
               setBackgroundType,
               Refresh::Redraw)
DW_FACE_SETTER(textView_backgroundColor,
               const QColor &,
               FieldBackgroundColor,
               backgroundColor,
               setBackgroundColor,
               Refresh::Redraw)
DW_FACE_SETTER(textView_backgroundImage,
               const QImage &,
               FieldBackgroundImage,
               backgroundImage,
               setBackgroundImage,
               Refresh::Redraw)
DW_FACE_SETTER(textView_backFilletValue,
               float,
               FieldBackFillet,
               backgroundRadius,
               setBackgroundRadius,
               Refresh::Redraw)

#undef DW_FACE_SETTER

// --- Controller state --------------------------------------------------------------------------------

void MenuTextStyleEditor::setFontSizeSliderValue(float value)
{
    // The slider holds whole points, while the exact value is kept. For example, 50.4 stays 50.4
    // here and shows as 50.
    m_fontSizeSliderValue = value;
    setSliderQuietly(m_sizeSlider, int(std::lround(value)));
}

void MenuTextStyleEditor::setOutlineSliderValue(float value)
{
    m_outlineSliderValue = value;
    setSliderQuietly(m_outlineSlider, int(std::lround(value)));
}

void MenuTextStyleEditor::setBackFilletSliderValue(float value)
{
    m_backFilletSliderValue = value;
    // The fillet is kept as a fraction and shown in hundredths, so 0.3 sets the slider to 30.
    setSliderQuietly(m_backFilletSlider, int(std::lround(value * kFilletSteps)));
}

void MenuTextStyleEditor::setHasShadow(bool has)
{
    // The shadow setters only change the controller's state and the controls. The ...Action
    // methods write the record.
    m_hasShadow = has;
    syncShadowControls();
}

void MenuTextStyleEditor::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    syncShadowControls();
}

void MenuTextStyleEditor::setShadowBlursizeValue(float value)
{
    m_shadowBlursizeValue = value;
    syncShadowControls();
}

void MenuTextStyleEditor::setShadowOffsetX(float value)
{
    m_shadowOffsetX = value;
    syncShadowControls();
}

void MenuTextStyleEditor::setShadowOffsetY(float value)
{
    m_shadowOffsetY = value;
    syncShadowControls();
}

void MenuTextStyleEditor::syncShadowControls()
{
    {
        // Blocks the check box's signals, so showing the value does not fire its clicked handler.
        const QSignalBlocker block(m_shadowCheckBox);
        m_shadowCheckBox->setChecked(m_hasShadow);
    }
    m_shadowColorWell->setColor(m_shadowColor);
    setSliderQuietly(m_shadowBlurSlider, int(std::lround(m_shadowBlursizeValue)));
    setSliderQuietly(m_shadowOffsetXSlider, int(std::lround(m_shadowOffsetX)));
    setSliderQuietly(m_shadowOffsetYSlider, int(std::lround(m_shadowOffsetY)));
    // The fields show the exact values, while the sliders show them rounded.
    m_shadowBlurField->setText(numberText(m_shadowBlursizeValue));
    m_shadowOffsetXField->setText(numberText(m_shadowOffsetX));
    m_shadowOffsetYField->setText(numberText(m_shadowOffsetY));
}

// --- Text style actions ------------------------------------------------------------------------------

void MenuTextStyleEditor::fontSelectAction()
{
    // Builds the font from the popup's family and the size slider's value. Nothing is pushed when
    // it equals the face's current font.
    const auto face = textView();
    if (!face)
        return;
    QFont font(m_fontButton->currentText());
    font.setPointSizeF(double(m_fontSizeSliderValue));
    if (font == face->textFont())
        return;
    textView_font(*face, font);
}

// Shows exactly one set of controls: the colour well, the two gradient wells with their labels, or
// the picture well with its button.
void MenuTextStyleEditor::showFillControls(qint64 fillType)
{
    const bool gradient = fillType == EffectTextImage::FillGradient;
    const bool image = fillType == EffectTextImage::FillPicture;
    m_fillColorWell->setVisible(!gradient && !image);
    m_fillImageView->setVisible(image);
    m_fillChooseImageButton->setVisible(image);
    m_startColorLabel->setVisible(gradient);
    m_endColorLabel->setVisible(gradient);
    m_fillGradientStartColorWell->setVisible(gradient);
    m_fillGradientEndColorWell->setVisible(gradient);
}

void MenuTextStyleEditor::fillCategoryChangeAction()
{
    // The combo's index is used as the fill type. Its items must stay in the order of
    // EffectTextImage's fill values: colour, gradient, picture.
    const qint64 fillType = m_fillCategory->currentIndex();
    // The controls switch even when there is no face.
    showFillControls(fillType);
    const auto face = textView();
    if (!face)
        return;
    // The fill type is pushed only when it changes. For a gradient, the wells' stops are then
    // pushed as well.
    if (face->textFillType() != fillType)
        textView_textFillType(*face, fillType);
    if (fillType == EffectTextImage::FillGradient)
        setTextViewGradient();
}

void MenuTextStyleEditor::changeFillColorAction()
{
    if (const auto face = textView())
        textView_textColor(*face, m_fillColorWell->color());
}

void MenuTextStyleEditor::setTextViewGradient()
{
    const auto face = textView();
    if (!face)
        return;
    // The gradient always has two stops, at 0 and 1, taken from the start and end wells.
    const QGradientStops stops{{0.0, m_fillGradientStartColorWell->color()},
                               {1.0, m_fillGradientEndColorWell->color()}};
    if (stops != face->textGradient())
        textView_textGradient(*face, stops);
}

QImage MenuTextStyleEditor::textImage() const
{
    const auto face = textView();
    return face ? face->textImage() : QImage();
}

// A null picture is ignored. A readable one is converted with getNSImageFromErrNSImage before it
// is stored.
void MenuTextStyleEditor::setTextImage(const QImage &image)
{
    const auto face = textView();
    if (!face || image.isNull())
        return;
    const QImage stored = ControllerFunction::getNSImageFromErrNSImage(image);
    // The switch to picture fill and the new picture form one undo step.
    m_undoStack->beginMacro(text("Image"));
    if (face->textFillType() != EffectTextImage::FillPicture)
        textView_textFillType(*face, EffectTextImage::FillPicture);
    textView_textImage(*face, stored);
    m_undoStack->endMacro();
    // The blocker keeps setCurrentIndex from writing anything; activated would not fire for it in
    // any case.
    const QSignalBlocker block(m_fillCategory);
    m_fillCategory->setCurrentIndex(int(EffectTextImage::FillPicture));
    showFillControls(EffectTextImage::FillPicture);
    m_fillImageView->setImage(stored);
}

// The file is chosen before the face is checked. An unreadable file has already been reported
// inside chooseImageFile. Unlike setTextImage, this stores the picture as read and does not switch
// the fill type.
void MenuTextStyleEditor::chooseFillImageAction()
{
    const auto face = textView();
    const QImage image = chooseImageFile(activeWindow());
    if (!face || image.isNull())
        return;
    m_fillImageView->setImage(image);
    textView_textImage(*face, image);
}

void MenuTextStyleEditor::checkOutlineAction()
{
    // The width and colour controls follow the box even when there is no face.
    const bool on = m_outlineCheckBox->isChecked();
    m_outlineSlider->setEnabled(on);
    m_outlineColorWell->setEnabled(on);
    const auto face = textView();
    if (!face)
        return;
    // The outline switch, its colour and its width form one undo step. The colour and width are
    // pushed even when they are unchanged.
    m_undoStack->beginMacro(text("Outline"));
    textView_hasOutline(*face, on);
    textView_outlineColor(*face, m_outlineColorWell->color());
    textView_outlineWidth(*face, m_outlineSliderValue);
    m_undoStack->endMacro();
}

void MenuTextStyleEditor::changeOutlineWidthAction()
{
    if (const auto face = textView())
        textView_outlineWidth(*face, m_outlineSliderValue);
}

void MenuTextStyleEditor::changeOutlineColorAction()
{
    if (const auto face = textView())
        textView_outlineColor(*face, m_outlineColorWell->color());
}

void MenuTextStyleEditor::enableBackdropControls(bool on)
{
    // The corner slider is enabled and disabled together with the backdrop controls.
    for (QWidget *control : std::initializer_list<QWidget *>{m_backdropCategory,
                                                             m_backdropImageView,
                                                             m_backdropColorWell,
                                                             m_backdropChooseButton,
                                                             m_backFilletSlider})
        control->setEnabled(on);
}

// Shows the picture controls when the argument is true, otherwise the colour well.
void MenuTextStyleEditor::showBackdropControls(bool image)
{
    m_backdropColorWell->setVisible(!image);
    m_backdropImageView->setVisible(image);
    m_backdropChooseButton->setVisible(image);
}

void MenuTextStyleEditor::checkBackdropAction()
{
    const bool on = m_backdropCheckBox->isChecked();
    enableBackdropControls(on);
    // Turning the backdrop on writes the type and value of the chosen category. Turning it off
    // writes only the None type, so the colour and picture stay in the face.
    if (on) {
        backdropCategoryChangeAction();
        return;
    }
    if (const auto face = textView())
        if (face->backgroundType() != EffectTextImage::BackgroundNone)
            textView_backgroundType(*face, EffectTextImage::BackgroundNone);
}

void MenuTextStyleEditor::backdropCategoryChangeAction()
{
    // Index 1 is Image Fill and index 0 is Solid Color.
    const bool image = m_backdropCategory->currentIndex() == 1;
    showBackdropControls(image);
    const auto face = textView();
    if (!face)
        return;
    // The value and the type form one undo step. For a picture backdrop, the picture is the face's
    // own one written back unchanged.
    m_undoStack->beginMacro(text("Backdrop"));
    if (image) {
        textView_backgroundImage(*face, face->backgroundImage());
        textView_backgroundType(*face, EffectTextImage::BackgroundPicture);
    } else {
        textView_backgroundColor(*face, m_backdropColorWell->color());
        textView_backgroundType(*face, EffectTextImage::BackgroundColor);
    }
    m_undoStack->endMacro();
}

void MenuTextStyleEditor::backdropColorChangeAction()
{
    if (const auto face = textView())
        textView_backgroundColor(*face, m_backdropColorWell->color());
}

QImage MenuTextStyleEditor::textBackgroundImage() const
{
    const auto face = textView();
    return face ? face->backgroundImage() : QImage();
}

// Mirrors setTextImage: a null picture is ignored, and a readable one is converted before it is
// stored.
void MenuTextStyleEditor::setTextBackgroundImage(const QImage &image)
{
    const auto face = textView();
    if (!face || image.isNull())
        return;
    const QImage stored = ControllerFunction::getNSImageFromErrNSImage(image);
    // The switch to a picture backdrop and the new picture form one undo step.
    m_undoStack->beginMacro(text("Backdrop"));
    if (face->backgroundType() != EffectTextImage::BackgroundPicture)
        textView_backgroundType(*face, EffectTextImage::BackgroundPicture);
    textView_backgroundImage(*face, stored);
    m_undoStack->endMacro();
    m_backdropImageView->setImage(stored);
}

// Stores the picture as read and does not switch the backdrop type.
void MenuTextStyleEditor::backdropChooseImageAction()
{
    const auto face = textView();
    const QImage image = chooseImageFile(activeWindow());
    if (!face || image.isNull())
        return;
    m_backdropImageView->setImage(image);
    textView_backgroundImage(*face, image);
}

void MenuTextStyleEditor::backFilletSliderAction()
{
    // The value is the fraction from m_backFilletSliderValue.
    if (const auto face = textView())
        textView_backFilletValue(*face, m_backFilletSliderValue);
}

// --- Shadow actions ----------------------------------------------------------------------------------

void MenuTextStyleEditor::hasShadowChangedAction()
{
    // Shadow values go into the style record, not the face, and bypass the undo stack. They are
    // written only when the item has a record.
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setButtonHasShadow(m_hasShadow); });
}

void MenuTextStyleEditor::shadowColorChangedAction()
{
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setButtonShadowColor(m_shadowColor); });
}

void MenuTextStyleEditor::shadowBlurSizeSliderChangedAction()
{
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setButtonShadowBlursizeValue(m_shadowBlursizeValue); });
}

void MenuTextStyleEditor::shadowBlurSizeFieldChangedAction()
{
    // A typed blur is clamped by clampShadowBlur and shown again before the record is written.
    setShadowBlursizeValue(MenuTextStyleGeometry::clampShadowBlur(m_shadowBlursizeValue));
    shadowBlurSizeSliderChangedAction();
}

void MenuTextStyleEditor::shadowOffsetXSliderChanged()
{
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setButtonShadowOffsetX(m_shadowOffsetX); });
}

void MenuTextStyleEditor::shadowOffsetXChangedAction()
{
    // A typed offset is clamped by clampShadowOffset before it is shown and written. The offset Y
    // action does the same.
    setShadowOffsetX(MenuTextStyleGeometry::clampShadowOffset(m_shadowOffsetX));
    shadowOffsetXSliderChanged();
}

void MenuTextStyleEditor::shadowOffsetYSliderChanged()
{
    if (const TempEditDataRef record = tempDvdData())
        editCurrentRecord([&] { record->setButtonShadowOffsetY(m_shadowOffsetY); });
}

void MenuTextStyleEditor::shadowOffsetYChangedAction()
{
    setShadowOffsetY(MenuTextStyleGeometry::clampShadowOffset(m_shadowOffsetY));
    shadowOffsetYSliderChanged();
}

void MenuTextStyleEditor::loadShadowFromRecord()
{
    // Without a record the shadow controls keep their previous values.
    const TempEditDataRef record = tempDvdData();
    if (!record)
        return;
    // Loads the record's values into the controller's state. Nothing is written back.
    m_hasShadow = record->buttonHasShadow();
    m_shadowColor = record->buttonShadowColor();
    m_shadowBlursizeValue = float(record->buttonShadowBlursizeValue());
    m_shadowOffsetX = float(record->buttonShadowOffsetX());
    m_shadowOffsetY = float(record->buttonShadowOffsetY());
    syncShadowControls();
}

// --- Loading -----------------------------------------------------------------------------------------

void MenuTextStyleEditor::setUpTextFaceDefaults()
{
    {
        const QSignalBlocker block(m_fontButton);
        m_fontButton->setCurrentIndex(m_fontButton->count() > 0 ? 0 : -1);
    }
    setFontSizeSliderValue(50);
    {
        const QSignalBlocker block(m_fillCategory);
        m_fillCategory->setCurrentIndex(int(EffectTextImage::FillGradient));
    }
    fillCategoryChangeAction();
    {
        const QSignalBlocker block(m_outlineCheckBox);
        m_outlineCheckBox->setChecked(false);
    }
    setOutlineSliderValue(20);
    checkOutlineAction();
    {
        const QSignalBlocker block(m_backdropCheckBox);
        m_backdropCheckBox->setChecked(false);
    }
    {
        const QSignalBlocker block(m_backdropCategory);
        m_backdropCategory->setCurrentIndex(0);
    }
    setBackFilletSliderValue(0.3f);
    checkBackdropAction();
}

// Shows a face in the controls with every signal blocked, so loading pushes no commands.
void MenuTextStyleEditor::loadFaceIntoControls(const EffectTextImage &face, bool showString)
{
    if (showString) {
        const QSignalBlocker block(m_textStringField);
        m_textStringField->setPlainText(face.textString());
    }
    {
        const QSignalBlocker block(m_fontButton);
        // A family missing from the popup leaves its selection as it was.
        const int index = m_fontButton->findText(face.textFont().family());
        if (index >= 0) {
            m_fontButton->setCurrentIndex(index);
            m_fontButton->setItemData(index, QVariant(), Qt::FontRole);
        }
    }
    // The slider shows the point size rounded.
    setFontSizeSliderValue(float(face.textFont().pointSizeF()));

    const QSignalBlocker fillBlock(m_fillCategory);
    if (face.textFillType() == EffectTextImage::FillPicture) {
        m_fillCategory->setCurrentIndex(int(EffectTextImage::FillPicture));
        showFillControls(EffectTextImage::FillPicture);
        m_fillImageView->setImage(face.textImage());
    } else if (face.textFillType() == EffectTextImage::FillGradient) {
        m_fillCategory->setCurrentIndex(int(EffectTextImage::FillGradient));
        showFillControls(EffectTextImage::FillGradient);
        const QGradientStops stops = face.textGradient();
        // A gradient with fewer than two stops shows red to blue.
        m_fillGradientStartColorWell->setColor(stops.size() >= 2 ? stops.first().second
                                                                 : QColor(Qt::red));
        m_fillGradientEndColorWell->setColor(stops.size() >= 2 ? stops.last().second
                                                               : QColor(Qt::blue));
    } else {
        m_fillCategory->setCurrentIndex(int(EffectTextImage::FillColor));
        showFillControls(EffectTextImage::FillColor);
        m_fillColorWell->setColor(face.textColor());
    }
    // Both picture wells always receive the face's pictures, whatever the fill or backdrop type.
    m_fillImageView->setImage(face.textImage());
    m_backdropImageView->setImage(face.backgroundImage());

    {
        const QSignalBlocker block(m_outlineCheckBox);
        m_outlineCheckBox->setChecked(face.hasOutline());
    }
    // The width and colour are loaded only when the outline is on. Otherwise the controls keep
    // their previous values, only disabled.
    if (face.hasOutline()) {
        setOutlineSliderValue(face.outlineWidth());
        m_outlineColorWell->setColor(face.textOutlineColor());
    }
    m_outlineSlider->setEnabled(face.hasOutline());
    m_outlineColorWell->setEnabled(face.hasOutline());

    setBackFilletSliderValue(face.backgroundRadius());

    const QSignalBlocker backdropBlock(m_backdropCategory);
    const QSignalBlocker checkBlock(m_backdropCheckBox);
    // A picture backdrop checks the box and selects Image Fill.
    if (face.backgroundType() == EffectTextImage::BackgroundPicture) {
        showBackdropControls(true);
        m_backdropCheckBox->setChecked(true);
        m_backdropCategory->setCurrentIndex(1);
    } else if (face.backgroundType() == EffectTextImage::BackgroundColor) {
        // A clear colour is a backdrop that shows nothing: the box stays off and the controls as
        // they were.
        if (face.backgroundColor().alpha() == 0) {
            m_backdropCheckBox->setChecked(false);
        } else {
            showBackdropControls(false);
            m_backdropCategory->setCurrentIndex(0);
            m_backdropCheckBox->setChecked(true);
            m_backdropColorWell->setColor(face.backgroundColor());
        }
    } else {
        // Any other backdrop type shows the colour controls, unchecked.
        m_backdropCheckBox->setChecked(false);
        showBackdropControls(false);
        m_backdropCategory->setCurrentIndex(0);
    }
    // The backdrop controls are enabled only when the box ends up checked.
    enableBackdropControls(m_backdropCheckBox->isChecked());
    m_fillCategory->setEnabled(true);
}

// --- Files -------------------------------------------------------------------------------------------

QImage MenuTextStyleEditor::chooseImageFile(QWidget *parent)
{
    // Only the first chosen file is read. A cancelled panel returns a null picture without an
    // alert.
    const QStringList files = OpenPanel::shared().chooseImageFiles(parent, text("Choose Image"));
    if (files.isEmpty())
        return {};
    const QImage image = ControllerFunction::getNSImageFromPath(files.first());
    // An unreadable file is reported, and a null picture is returned.
    if (image.isNull())
        reportUnreadableFile(parent, files.first());
    return image;
}

void MenuTextStyleEditor::reportUnreadableFile(QWidget *parent, const QString &path)
{
    // A warning with one OK button, whose details give only the file's name.
    Alert alert = Alert::ok(Alert::Style::Warning, QString(), text("The file cannot be read."));
    alert.informativeText = QFileInfo(path).fileName();
    // Nothing waits for the answer: the picture in use simply stays. The panels that can ask
    // show only in an opened dialog.
    DW_ASSERT(m_alerts, return );
    m_alerts->beginSheet(alert, parent);
}

// --- Panels ------------------------------------------------------------------------------------------

void MenuTextStyleEditor::trackSliderDrags(QSlider *slider)
{
    // Each press takes a fresh serial from an increasing counter, so two drags never merge.
    // Release resets it to 0, so changes from keys, the wheel or code each push their own step.
    connect(slider, &QSlider::sliderPressed, this, [this] { m_dragSerial = ++m_nextDragSerial; });
    connect(slider, &QSlider::sliderReleased, this, [this] { m_dragSerial = 0; });
}

void MenuTextStyleEditor::buildTextEditView()
{
    // Built without a parent. The destructor deletes it if no window has taken it.
    m_textEditView = new QWidget;
    m_textEditView->setObjectName(QStringLiteral("textEditView"));
    auto *form = new QFormLayout(m_textEditView);

    m_textStringField = new QPlainTextEdit;
    m_textStringField->setFixedHeight(54);
    // Tab types into the text rather than moving focus.
    m_textStringField->setTabChangesFocus(false);
    form->addRow(text("Text:"), m_textStringField);
    // Each change of the text, keystroke by keystroke, goes to setTextViewString.
    connect(m_textStringField, &QPlainTextEdit::textChanged, this, [this] {
        setTextViewString(m_textStringField->toPlainText());
    });

    m_fontButton = new FontPopUpButton;
    form->addRow(text("Font:"), m_fontButton);
    // activated fires only on the person's choice, not on setCurrentIndex, so loading never sets a
    // font.
    connect(m_fontButton, &QComboBox::activated, this, [this] { fontSelectAction(); });

    m_sizeSlider = new QSlider(Qt::Horizontal);
    // Font sizes run from 8 to 200 points.
    m_sizeSlider->setRange(8, 200);
    form->addRow(text("Size:"), m_sizeSlider);
    trackSliderDrags(m_sizeSlider);
    // Updates the state first, so sizeSelectAction reads the new size.
    connect(m_sizeSlider, &QSlider::valueChanged, this, [this](int value) {
        m_fontSizeSliderValue = float(value);
        sizeSelectAction();
    });

    m_fillCategory = new QComboBox;
    m_fillCategory->addItems({text("Solid Color"), text("Gradient"), text("Image")});
    m_fillColorWell = new ColorWell;
    m_fillImageView = new ImageWell;
    m_fillImageView->setFixedSize(64, 40);
    m_fillChooseImageButton = new QPushButton(text("Choose..."));
    m_startColorLabel = new QLabel(text("Start"));
    m_endColorLabel = new QLabel(text("End"));
    m_fillGradientStartColorWell = new ColorWell;
    m_fillGradientEndColorWell = new ColorWell;
    m_fillColorWell->setToolTip(text("Fill Color"));
    m_fillGradientStartColorWell->setToolTip(text("Start"));
    m_fillGradientEndColorWell->setToolTip(text("End"));
    auto *fillRow = new QHBoxLayout;
    fillRow->addWidget(m_fillCategory);
    fillRow->addWidget(m_fillColorWell);
    fillRow->addWidget(m_startColorLabel);
    fillRow->addWidget(m_fillGradientStartColorWell);
    fillRow->addWidget(m_endColorLabel);
    fillRow->addWidget(m_fillGradientEndColorWell);
    fillRow->addWidget(m_fillImageView);
    fillRow->addWidget(m_fillChooseImageButton);
    fillRow->addStretch();
    form->addRow(text("Fill:"), fillRow);
    // As with the font popup, only the person's choice of fill writes anything.
    connect(m_fillCategory, &QComboBox::activated, this, [this] { fillCategoryChangeAction(); });
    connect(m_fillColorWell, &ColorWell::colorChosen, this, [this] { changeFillColorAction(); });
    connect(m_fillGradientStartColorWell, &ColorWell::colorChosen, this, [this] {
        fillGradientStartColorAction();
    });
    connect(m_fillGradientEndColorWell, &ColorWell::colorChosen, this, [this] {
        fillGradientEndColorAction();
    });
    // A dropped picture goes through setTextImage, so the fill type switches to picture as well.
    connect(m_fillImageView, &ImageWell::imageDropped, this, &MenuTextStyleEditor::setTextImage);
    connect(m_fillImageView, &ImageWell::unreadableFileDropped, this, [this](const QString &path) {
        reportUnreadableFile(activeWindow(), path);
    });
    connect(
        m_fillChooseImageButton, &QPushButton::clicked, this, [this] { chooseFillImageAction(); });

    m_outlineCheckBox = new QCheckBox(text("Outline"));
    m_outlineSlider = new QSlider(Qt::Horizontal);
    // Outline widths run from 0 to 100.
    m_outlineSlider->setRange(0, 100);
    m_outlineColorWell = new ColorWell;
    m_outlineColorWell->setColor(Qt::black);
    m_outlineColorWell->setToolTip(text("Outline Color"));
    auto *outlineRow = new QHBoxLayout;
    outlineRow->addWidget(m_outlineCheckBox);
    outlineRow->addWidget(m_outlineSlider, 1);
    outlineRow->addWidget(m_outlineColorWell);
    form->addRow(QString(), outlineRow);
    connect(m_outlineCheckBox, &QCheckBox::clicked, this, [this] { checkOutlineAction(); });
    trackSliderDrags(m_outlineSlider);
    connect(m_outlineSlider, &QSlider::valueChanged, this, [this](int value) {
        m_outlineSliderValue = float(value);
        changeOutlineWidthAction();
    });
    connect(
        m_outlineColorWell, &ColorWell::colorChosen, this, [this] { changeOutlineColorAction(); });

    m_backdropCheckBox = new QCheckBox(text("Backdrop"));
    m_backdropCategory = new QComboBox;
    m_backdropCategory->addItems({text("Solid Color"), text("Image Fill")});
    m_backdropColorWell = new ColorWell;
    m_backdropColorWell->setColor(QColor(128, 0, 128));
    m_backdropColorWell->setToolTip(text("Backdrop Color"));
    m_backdropImageView = new ImageWell;
    m_backdropImageView->setFixedSize(64, 40);
    m_backdropChooseButton = new QPushButton(text("Choose..."));
    auto *backdropRow = new QHBoxLayout;
    backdropRow->addWidget(m_backdropCheckBox);
    backdropRow->addWidget(m_backdropCategory);
    backdropRow->addWidget(m_backdropColorWell);
    backdropRow->addWidget(m_backdropImageView);
    backdropRow->addWidget(m_backdropChooseButton);
    backdropRow->addStretch();
    form->addRow(QString(), backdropRow);
    m_backFilletSlider = new QSlider(Qt::Horizontal);
    // The corner slider runs over hundredths, from 0 to kFilletSteps.
    m_backFilletSlider->setRange(0, kFilletSteps);
    form->addRow(text("Corners:"), m_backFilletSlider);
    connect(m_backdropCheckBox, &QCheckBox::clicked, this, [this] { checkBackdropAction(); });
    connect(m_backdropCategory, &QComboBox::activated, this, [this] {
        backdropCategoryChangeAction();
    });
    connect(m_backdropColorWell, &ColorWell::colorChosen, this, [this] {
        backdropColorChangeAction();
    });
    connect(m_backdropImageView,
            &ImageWell::imageDropped,
            this,
            &MenuTextStyleEditor::setTextBackgroundImage);
    connect(m_backdropImageView,
            &ImageWell::unreadableFileDropped,
            this,
            [this](const QString &path) { reportUnreadableFile(activeWindow(), path); });
    connect(m_backdropChooseButton, &QPushButton::clicked, this, [this] {
        backdropChooseImageAction();
    });
    trackSliderDrags(m_backFilletSlider);
    connect(m_backFilletSlider, &QSlider::valueChanged, this, [this](int value) {
        // Converts steps back to a fraction: 30 becomes 0.3.
        m_backFilletSliderValue = float(value) / kFilletSteps;
        backFilletSliderAction();
    });
}

void MenuTextStyleEditor::buildShadowControlView()
{
    m_shadowControlView = new QGroupBox(text("Shadow"));
    m_shadowControlView->setObjectName(QStringLiteral("shadowControlView"));
    auto *grid = new QGridLayout(m_shadowControlView);
    m_shadowCheckBox = new QCheckBox(text("Shadow"));
    m_shadowColorWell = new ColorWell;
    m_shadowColorWell->setToolTip(text("Shadow Color"));
    grid->addWidget(m_shadowCheckBox, 0, 0);
    grid->addWidget(m_shadowColorWell, 0, 1);
    // clicked carries the new checked state, which is stored before the record is written.
    connect(m_shadowCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        m_hasShadow = on;
        hasShadowChangedAction();
    });
    connect(m_shadowColorWell, &ColorWell::colorChosen, this, [this](const QColor &color) {
        m_shadowColor = color;
        shadowColorChangedAction();
    });

    // One table row per shadow value: its label, the slider and field to create, the slider's
    // range, the member that holds the value, and the actions for slider and field input. Blur
    // runs from 0 to 20, and each offset from -10 to 10.
    struct Row
    {
        const char *label;
        QSlider **slider;
        QLineEdit **field;
        int low, high;
        float MenuTextStyleEditor::*value;
        void (MenuTextStyleEditor::*sliderAction)();
        void (MenuTextStyleEditor::*fieldAction)();
    } rows[] = {
        {"Blur:",
         &m_shadowBlurSlider,
         &m_shadowBlurField,
         0,
         20,
         &MenuTextStyleEditor::m_shadowBlursizeValue,
         &MenuTextStyleEditor::shadowBlurSizeSliderChangedAction,
         &MenuTextStyleEditor::shadowBlurSizeFieldChangedAction},
        {"Offset X:",
         &m_shadowOffsetXSlider,
         &m_shadowOffsetXField,
         -10,
         10,
         &MenuTextStyleEditor::m_shadowOffsetX,
         &MenuTextStyleEditor::shadowOffsetXSliderChanged,
         &MenuTextStyleEditor::shadowOffsetXChangedAction},
        {"Offset Y:",
         &m_shadowOffsetYSlider,
         &m_shadowOffsetYField,
         -10,
         10,
         &MenuTextStyleEditor::m_shadowOffsetY,
         &MenuTextStyleEditor::shadowOffsetYSliderChanged,
         &MenuTextStyleEditor::shadowOffsetYChangedAction},
    };
    int line = 1;
    for (const Row &row : rows) {
        // Stores the new widgets through the row's pointers, so the m_ members are set.
        QSlider *slider = *row.slider = new QSlider(Qt::Horizontal);
        slider->setRange(row.low, row.high);
        QLineEdit *field = *row.field = new QLineEdit;
        field->setFixedWidth(48);
        grid->addWidget(new QLabel(text(row.label)), line, 0);
        grid->addWidget(slider, line, 1);
        grid->addWidget(field, line, 2);
        ++line;
        const auto value = row.value;
        const auto sliderAction = row.sliderAction;
        const auto fieldAction = row.fieldAction;
        // A slider move stores the value, mirrors it into the field and writes the record. The
        // lambda captures copies of the member pointers, since the table dies when this method
        // returns.
        connect(slider, &QSlider::valueChanged, this, [this, value, sliderAction, field](int v) {
            this->*value = float(v);
            field->setText(numberText(float(v)));
            (this->*sliderAction)();
        });
        // Text that does not parse is replaced by the current value and writes nothing. Parsed
        // text is stored and then handed to the field action, which clamps it and writes it.
        connect(field, &QLineEdit::editingFinished, this, [this, value, fieldAction, field] {
            bool ok = false;
            const float typed = field->text().toFloat(&ok);
            if (!ok) {
                field->setText(numberText(this->*value));
                return;
            }
            this->*value = typed;
            (this->*fieldAction)();
        });
    }
    // Shows the initial state.
    syncShadowControls();
}

void MenuTextStyleEditor::buildZoomControlView()
{
    m_zoomControlView = new QWidget;
    m_zoomControlView->setObjectName(QStringLiteral("zoomControlView"));
    auto *row = new QHBoxLayout(m_zoomControlView);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(text("Zoom:")));
    m_zoomSlider = new QSlider(Qt::Horizontal);
    // The slider runs from 0 to kZoomSteps.
    m_zoomSlider->setRange(0, kZoomSteps);
    // At least 24 pixels tall.
    m_zoomControlView->setMinimumHeight(std::max(m_zoomControlView->sizeHint().height(), 24));
    row->addWidget(m_zoomSlider, 1);
    connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        // The inverse of syncZoomSlider's mapping. With min 0.5, max 2 and the slider at half of
        // kZoomSteps, the zoom is 0.5 + 1.5 / 2 = 1.25.
        m_zoomValue
            = m_zoom.minZoom + (m_zoom.maxZoom - m_zoom.minZoom) * float(value) / kZoomSteps;
        zoomChangedAction();
    });
}
