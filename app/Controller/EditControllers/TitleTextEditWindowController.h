#pragma once

// The title and text dialog: edits the menu editor's current title element or static text. A
// title element has one of three looks: a picture with rounded corners, a picture set in a frame
// template of the library, or styled text; its picture comes from its title's video from a chosen
// time, a still taken at that time, or a picture file, with rounding, kept proportion, zoom and
// drop shadow. Static texts are styled in a second, smaller window (textEditWindow) that holds
// only the text style and shadow panels. It also applies one text title's style to every text
// title, adds new static texts, and re-makes the title stills after a clip was edited.
//
// The menu editor makes it once, with the window's project, and keeps it for its life; both
// windows are built at once. Every opening is handed the alert presenter and reads the element
// afresh. Main thread only; each still is made synchronously by the clip's engine movie.

#include "app/AppExtention/Convert/MediaData.h"
#include "app/Controller/EditControllers/MenuTextStyleEditor.h"
#include "app/View/MenuEditView/ItemChooserHost.h"

#include <QImage>
#include <QList>
#include <memory>

class ImageWell;
class QCheckBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class SingleFrameView;

class TitleTextEditWindowController : public MenuTextStyleEditor, public ItemChooserHost
{
    Q_OBJECT
public:
    TitleTextEditWindowController(ItemDialogHost &menuEditor,
                                  MainWindowControllerInterface &owner,
                                  EditingProject *project,
                                  QObject *parent = nullptr);
    ~TitleTextEditWindowController() override;

    QDialog *window() const { return m_window.get(); }
    QDialog *textEditWindow() const { return m_textEditWindow.get(); }

    // --- State the controls hold -----------------------------------------------------------------
    bool useTextTitle() const { return m_useTextTitle; }
    void setUseTextTitle(bool use);
    bool useFrameTitle() const { return m_useFrameTitle; }
    void setUseFrameTitle(bool use);
    bool keepPhotoProportion() const { return m_keepPhotoProportion; }
    void setKeepPhotoProportion(bool keep);
    // Picture source: 0 the title's video, 1 a still at the chosen time, 2 a picture file.
    qint64 useImageType() const { return m_useImageType; }
    void setUseImageType(qint64 type);
    double titleRoundValue() const { return m_titleRoundValue; }
    void setTitleRoundValue(double value);
    // The chosen time in the picture clip's source (engine time); every change re-makes the
    // still.
    qint64 videoImageFromTime() const { return m_videoImageFromTime; }
    void setVideoImageFromTime(qint64 timeUs);
    QImage videoImage() const { return m_videoImage; }
    QImage localImage() const { return m_localImage; }
    bool canEditVideoImage() const { return m_canEditVideoImage; }
    // The current element is a title that shows a picture: the template cells act only then.
    bool currentMediaIsFrameType() const;

    // --- Openings --------------------------------------------------------------------------------
    // Prepares the main window for the current title element; what it tells the person goes
    // through alerts.
    void updateWndSettingWhenEditTitleMedia(AlertPresenter &alerts);
    void updateAllAttriWhenWindowOpen();
    void updateFrameAttributes();
    void updateTitleUseImage();
    void updateTextMediaAttributes();
    void updateShadowAttributes();
    // Prepares the static text window for the current element (its panels moved in).
    void updateStaticTextEditWindow(AlertPresenter &alerts);
    // Each runs its window for the current element beside it and waits until it closes; then the
    // pages are rebuilt.
    void runModalForCurrentItem(AlertPresenter &alerts);
    void showStaticTextEditWindow(AlertPresenter &alerts);

    // --- Actions ---------------------------------------------------------------------------------
    // The look switches, after they have set their value.
    void usetTextTitleAction();
    void checkAddFrameTemplateChanged();
    void imageFromTypeChangedAction();
    void saveCurrentItemVideoImage();
    // Open panel; an unreadable file keeps the picture in use and says so.
    void loadLocalImageAction();
    // The title's picture file is image from now on.
    void useLocalImage(const QImage &image);
    void checkKeepPhotoOriginProportionChanged();
    void roundChangeUseSlider();
    void roundChangeUseField();
    // Asks first; Cancel changes nothing. Copies the current text title's style, but not its
    // colours and string, to every text title of every page.
    void applyTextTitleEditToAllTextTitle();
    // The copy itself, without the question: each text title's face takes the style through the
    // project, one write of its item each, outside the dialog's undo.
    void applyTextStyleToAllTextTitles();
    // A new static text, centred on the page and as large as its text, with a style record, as
    // the page's last item, through the project; null without a project.
    DVDMenuItemRef addTextMediaAction();
    // The text field writes the face directly and refits the item.
    void setTextViewString(const QString &string) override;

    // --- Stills ----------------------------------------------------------------------------------
    void b_updateTitleUseImageWhenVideoEditChanged();
    MediaDataRef currentMediaMediaData() const;

    // --- Template grid ---------------------------------------------------------------------------
    void loadFrameView();
    void layoutFrameView();

    // --- Controls, for tests and screenshots -----------------------------------------------------
    QStackedWidget *titleTypeTabView() const { return m_titleTypeTabView; }
    QStackedWidget *imageTabView() const { return m_imageTabView; }
    QWidget *frameTableView() const { return m_frameTableView; }
    QList<SingleFrameView *> frameCells() const;
    QCheckBox *useTextTitleCheckBox() const { return m_useTextTitleCheckBox; }
    QCheckBox *frameTemplateCheckBox() const { return m_frameTemplateCheckBox; }
    QWidget *imageTypeControlView() const { return m_imageTypeControlView; }
    QWidget *roundImageContainerView() const { return m_roundImageContainerView; }
    QWidget *frameImageContainerView() const { return m_frameImageContainerView; }
    QWidget *textContainerView() const { return m_textContainerView; }
    QWidget *textEditContainerView() const { return m_textEditContainerView; }
    QWidget *titleShadowContainerView() const { return m_titleShadowContainerView; }
    QWidget *textShadowContainerView() const { return m_textShadowContainerView; }
    QSlider *imageFromTimeSlider() const { return m_imageFromTimeSlider; }
    QLineEdit *roundField() const { return m_roundField; }
    QPushButton *applyToAllButton() const { return m_applyToAllButton; }

    // --- ItemChooserHost -------------------------------------------------------------------------
    DVDMenuItemRef chooserItem() const override { return currentMedia(); }
    bool chooserTakesPicks() const override { return currentMediaIsFrameType(); }
    bool chooserTakeButton(const std::shared_ptr<DVDLibraryButtonResource> &source) override;
    bool chooserTakeFrame(const std::shared_ptr<DVDLibraryFrameResource> &source) override;

protected:
    QWidget *activeWindow() const override;

private:
    void buildWindow();
    void buildTextEditWindow();
    QWidget *buildImageTypeControlView();
    void movePicturePanelTo(QWidget *container);
    void moveTextPanelTo(QWidget *container);
    void showLook(int tab);
    // The frame the element takes after the frame template box changed: while the template is
    // drawn, frame given the creation proportion the record keeps, about its centre
    // (TitleLookRules::frameTemplateProportion); frame itself otherwise.
    QRectF p_checkIfNeedChangeMenuItemFrameWhenUseFrameTemplateChanged(
        const QRectF &frame, const TempEditDataRef &record) const;
    void syncTimeControls();
    void syncRoundControls();

    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<QDialog> m_textEditWindow;

    bool m_useTextTitle = false;
    bool m_useFrameTitle = true;
    bool m_keepPhotoProportion = false;
    qint64 m_useImageType = 0;
    double m_titleRoundValue = 0.1;
    qint64 m_videoImageFromTime = 0;
    QImage m_videoImage;
    QImage m_localImage;
    bool m_canEditVideoImage = false;

    QCheckBox *m_useTextTitleCheckBox = nullptr;
    QCheckBox *m_frameTemplateCheckBox = nullptr;
    QStackedWidget *m_titleTypeTabView = nullptr;
    QWidget *m_roundImageContainerView = nullptr;
    QWidget *m_frameImageContainerView = nullptr;
    QWidget *m_textContainerView = nullptr;
    QScrollArea *m_frameScrollView = nullptr;
    QWidget *m_frameTableView = nullptr;
    QWidget *m_imageTypeControlView = nullptr;
    QList<QRadioButton *> m_sourceButtons;
    QStackedWidget *m_imageTabView = nullptr;
    QSlider *m_imageFromTimeSlider = nullptr;
    QLineEdit *m_imageFromTimeField = nullptr;
    ImageWell *m_localImageView = nullptr;
    QCheckBox *m_keepProportionCheckBox = nullptr;
    QSlider *m_roundSlider = nullptr;
    QLineEdit *m_roundField = nullptr;
    QPushButton *m_applyToAllButton = nullptr;
    QWidget *m_titleShadowContainerView = nullptr;
    QWidget *m_zoomContainerView = nullptr;
    QWidget *m_textEditContainerView = nullptr;
    QWidget *m_textShadowContainerView = nullptr;
};
