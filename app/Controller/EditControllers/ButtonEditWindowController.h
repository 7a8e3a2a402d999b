#pragma once

// The button dialog: edits the Play, Previous or Next button that is the menu editor's current
// item. A button shows library art of its own kind (picked in a chooser grid), its text face, or
// a picture file of the person's; the dialog also zooms it about its centre and sets its drop
// shadow. The text style panel, the shadow panel, the zoom and the closing are the shared
// editor's (MenuTextStyleEditor).
//
// The menu editor makes it once, with the window's project, and keeps it for its life; the window
// is built at once. Each opening (updateButtonAttributes) is handed the alert presenter and reads
// the mode, the chooser, the face and the shadow afresh from the model. Main thread only.

#include "app/Controller/EditControllers/MenuTextStyleEditor.h"
#include "app/View/MenuEditView/ItemChooserHost.h"

#include <QImage>
#include <QList>
#include <memory>

class DVDLibraryButtonResource;
class ImageWell;
class QCheckBox;
class QDialog;
class QScrollArea;
class QStackedWidget;
class SingleButtonView;

class ButtonEditWindowController : public MenuTextStyleEditor, public ItemChooserHost
{
    Q_OBJECT
public:
    ButtonEditWindowController(ItemDialogHost &menuEditor,
                               MainWindowControllerInterface &owner,
                               EditingProject *project,
                               QObject *parent = nullptr);
    ~ButtonEditWindowController() override;

    QDialog *window() const { return m_window.get(); }

    // The mode: 0 library art, 1 text, 2 local image; also the tab shown.
    qint64 buttonUseType() const { return m_buttonUseType; }
    bool useText() const { return m_useText; }
    bool uselocalImage() const { return m_uselocalImage; }
    // Set while the dialog was opened on a button; the chooser cells act only then.
    bool isButtonType() const { return m_isButtonType; }

    // Prepares the dialog for the menu editor's current item; what it tells the person goes
    // through alerts.
    void updateButtonAttributes(AlertPresenter &alerts);
    // Gives the item its default face when it has none.
    void initDefaultButtonMediaTextSource();
    // Fills the chooser with the library's pictures of kind (0: every picture).
    void loadButtonVieWithType(int kind);
    void layoutButtonView();
    // The largest zoom that keeps the button on the page.
    float getMaxZoomFunction() const;
    // Puts the zoom slider on the tab of the current mode (no slider for a text button).
    void flushZoomControlViewSuperview();
    // The mode boxes, after they have set their value.
    void setUseText(bool use);
    void useTextCheckBtnChanged();
    void setUselocalImage(bool use);
    void useLocalImageCheckBtnChanged();
    // Shows the item's face in the text style controls.
    void updateButtonMediaTextAttributes();
    // The button's own picture, kept in its style record; a readable picture only.
    QImage localImage() const;
    void setLocalImage(const QImage &image);
    void flushLocalImage();
    void chooseButtonLocalImageAction();
    // The text field's edits, undoable.
    void setTextViewString(const QString &string) override;

    // Opens the dialog on the current item beside it and waits until it closes; then the pages
    // are rebuilt.
    void runModalForCurrentItem(AlertPresenter &alerts);

    // --- Controls, for tests and screenshots -----------------------------------------------------
    QStackedWidget *tabView() const { return m_tabView; }
    QWidget *buttonTabLeView() const { return m_buttonTabLeView; }
    QScrollArea *buttonScrollView() const { return m_buttonScrollView; }
    QList<SingleButtonView *> buttonCells() const;
    QCheckBox *useTextCheckBox() const { return m_useTextCheckBox; }
    QCheckBox *localImageCheckBox() const { return m_localImageCheckBox; }
    ImageWell *localImageView() const { return m_localImageView; }
    QWidget *tempZoomContainerView() const { return m_tempZoomContainerView; }
    QWidget *localZoomContainerView() const { return m_localZoomContainerView; }

    // --- ItemChooserHost -------------------------------------------------------------------------
    DVDMenuItemRef chooserItem() const override { return currentMedia(); }
    bool chooserTakesPicks() const override { return m_isButtonType; }
    bool chooserTakeButton(const std::shared_ptr<DVDLibraryButtonResource> &source) override;
    bool chooserTakeFrame(const std::shared_ptr<DVDLibraryFrameResource> &source) override;

protected:
    bool zoomResetTakesFrame() const override;
    void zoomedFrameChanged(const QRectF &frame) override;
    QWidget *activeWindow() const override;

private:
    void buildWindow();
    void showMode();

    std::unique_ptr<QDialog> m_window;
    qint64 m_buttonUseType = 0;
    bool m_useText = false;
    bool m_uselocalImage = false;
    bool m_isButtonType = false;

    QStackedWidget *m_tabView = nullptr;
    QScrollArea *m_buttonScrollView = nullptr;
    QWidget *m_buttonTabLeView = nullptr;
    QCheckBox *m_useTextCheckBox = nullptr;
    QCheckBox *m_localImageCheckBox = nullptr;
    ImageWell *m_localImageView = nullptr;
    QWidget *m_textContainerView = nullptr;
    QWidget *m_tempZoomContainerView = nullptr;
    QWidget *m_localZoomContainerView = nullptr;
};
