#pragma once

// The background sheet of the page being edited: a library picture chosen in a grid, a picture
// file of the person's own, or a slideshow of their pictures with a transition between each two
// (imported behind a progress sheet, reordered and removed by dragging in the list, previewed on
// a 50 ms clock, played once). The sheet edits values of its own and a slideshow record it makes
// for its preview, never the page's; Apply writes the page through the project, Apply to all
// every page (each its own picture list), and Cancel (or Escape) writes nothing. A picture file
// that cannot be read is refused when it is chosen. The edited mark follows Apply only.
//
// Whoever opens the sheet hands it the project it edits and the presenter its refusals are told
// through.
//
// The import decodes and scales the pictures as a job of the application's runner, which touches
// nothing but its own images; the pictures are made and inserted on the main thread. One instance
// for the life of the menu editor, which makes it. Main thread only, except that job.

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuBackgroundResource.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "app/View/MenuEditView/BackgroundPictureViewHost.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class AlertPresenter;
class BackPicTableView;
class EditingProject;
class MainWindowControllerInterface;
class MenuEditControllerInterface;
class MultiBackPicturePreviewView;
class MultiListImageItemView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QScrollArea;
class QSlider;
class SingleBackgroundView;

class BackgroundPictureWindowController : public QObject, public BackgroundPictureViewHost
{
    Q_OBJECT
public:
    // The two previews an imported picture gets: the centre of the picture that fills each size.
    static QSizeF previewSize4_3() { return QSizeF(640.5, 480); }
    static QSizeF previewSize16_9() { return QSizeF(854, 480); }
    // The picture of the file scaled to fill size and cut from its centre; null when the file
    // cannot be read as a picture (or is no regular file, or too large). Any thread.
    static QImage imageWithPath(const QString &path, QSizeF size);
    // The same for a picture already read; null for a null picture. Any thread.
    static QImage croppedPreview(const QImage &picture, QSizeF size);

    BackgroundPictureWindowController(MainWindowControllerInterface &owner,
                                      MenuEditControllerInterface &delegate);
    ~BackgroundPictureWindowController() override;

    // --- Opening and closing --------------------------------------------------------------------
    // Loads the page being edited and opens the sheet on the main window, inside an edit of
    // project that its close applies; refusals are told through alerts while it is open.
    void showWindowInModel(EditingProject &project, AlertPresenter &alerts);
    void applyAction();
    void applyToAllAction();
    void cancelAction();
    bool isOpen() const;
    DVDMenuRef currentMenu() const;

    // --- Single picture -------------------------------------------------------------------------
    // 0 single picture, 1 slideshow: also the page shown.
    int pictureMode() const { return m_pictureMode; }
    void pictureModeChanged(int mode);
    DVDMenuBackgroundResourceRef selectedSource() const override { return m_selectedSource; }
    void setSelectedSource(const DVDMenuBackgroundResourceRef &source) override;
    bool useLocalPic() const override { return m_useLocalPic; }
    void setUseLocalPic(bool use) override;
    // The switch turned by the person: off while the choice is the own picture falls back to the
    // first library picture; on without a file does nothing.
    void useLocalPicChanged(bool use);
    QString loclPicPath() const { return m_loclPicPath; }
    DVDMenuBackgroundResourceRef originPicResource() const { return m_originPicResource; }
    // Asks for a picture file through the open panel.
    void chooseBackgroundPictureAction();
    // A picture file as the own picture; refused (with the reason shown) when it cannot be read.
    bool chooseLocalPicture(const QString &path);
    QString lastRefusal() const { return m_lastRefusal; }
    void displayBackgroundTableView() override;
    QList<SingleBackgroundView *> backgroundCells() const { return m_backgroundCells; }

    // --- Slideshow -------------------------------------------------------------------------------
    // The record the preview draws: the sheet's own, made afresh from its values at each change.
    BackgroundRenderDataRef currentRenderData() const { return m_currentRenderData; }
    BackPictureItemList multiSourceArray() const override { return m_multiSourceArray; }
    void setMultiSourceArray(const BackPictureItemList &pictures) override;
    QList<MultiListImageItemView *> &multiSourceViewArray() override
    {
        return m_multiSourceViewArray;
    }
    BackPictureItemRef selectedImageItem() const override { return m_selectedImageItem; }
    MultiListImageItemView *
    b_findImageDataViewWithData(const BackPictureItemRef &picture) const override;
    void b_selectBackImageItem(const BackPictureItemRef &picture) override;
    void b_selectNextImageDataWhenDelete() override;
    void b_imageSourceHasChanged() override;
    void reloadTableViewAndSelectionAfterImport();
    int insertIndex() const { return m_insertIndex; }
    void setInsertIndex(int index) override { m_insertIndex = index; }
    // Asks for picture files through the open panel and imports them at the list's end.
    void addPictureToSouceAction();
    // Decodes paths on the worker behind the progress sheet, then inserts the pictures made (in
    // order; files that are no pictures are skipped) at the insertion index. False while an
    // import runs.
    bool importImageDataFromFileWithSheet(const QStringList &paths) override;
    bool isImporting() const override { return m_importing; }
    void deleteSelectPictureInSourceAction();
    void renderPopUpButtonChangedAction(const QString &name);
    // Typed durations, clamped to [1, 8] and [0, 4] seconds.
    void imageDurationFieldAction(const QString &text);
    void renderDurationFieldAction(const QString &text);
    void setUseRenderDurAsMenuDur(bool use);
    // The page's aspect type, which picks the pictures' previews.
    qint64 aspectType() const override;

    // --- Preview ---------------------------------------------------------------------------------
    double totalPreviewTime() const;
    QString playerTimeString() const;
    bool isPlay() const { return m_isPlay; }
    void playButtonAction();
    void play();
    void stop();
    double playTime() const;

    // --- Widgets --------------------------------------------------------------------------------
    QDialog *window() const { return m_window; }
    BackPicTableView *listTableView() const { return m_listTableView; }
    QScrollArea *listScrollView() const { return m_listScroll; }
    MultiBackPicturePreviewView *previewView() const { return m_previewView; }
    QProgressDialog *importPhotoWindow() const { return m_importPhotoWindow; }
    QComboBox *renderPopUpBtn() const { return m_renderPopUpBtn; }
    QPushButton *button(const QString &name) const { return m_buttons.value(name); }
    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    QLabel *timeLabel() const { return m_timeLabel; }
    QCheckBox *useLocalPicBox() const { return m_useLocalPicBox; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildSinglePage();
    QWidget *buildSlideshowPage();
    void loadBackgroundView();
    void layoutFrameView();
    void settingWhenMenuChangedWithMenu(const DVDMenuRef &page);
    void windowWillClose();
    void updateBackPreviewImage();
    void refreshSlideshowControls();
    void refreshSingleControls();
    // The sheet's picture and slideshow reach page through the project.
    void writeToPage(const DVDMenuRef &page);
    // The preview's record again from the sheet's values and pictures.
    void renewPreviewRecord();
    void showRefusal(const QString &message);
    struct Decoded;
    void importFinished(const QList<Decoded> &decoded);
    QList<DVDMenuBackgroundResourceRef> libraryBackgrounds() const;

    MainWindowControllerInterface &m_owner;
    MenuEditControllerInterface &m_delegate;
    int m_pictureMode = 0;
    DVDMenuBackgroundResourceRef m_selectedSource;
    DVDMenuBackgroundResourceRef m_originPicResource;
    bool m_useLocalPic = false;
    QString m_loclPicPath;
    QString m_lastRefusal;
    // The slideshow as the sheet shows it, loaded from the page at each opening.
    struct Slideshow
    {
        QString renderName;
        double imageDuration = 4.0;
        double renderDuration = 1.0;
        bool setsPageLength = true;
    };
    Slideshow m_slideshow;
    BackgroundRenderDataRef m_currentRenderData;
    BackPictureItemList m_multiSourceArray;
    QList<MultiListImageItemView *> m_multiSourceViewArray;
    BackPictureItemRef m_selectedImageItem;
    int m_insertIndex = -1;
    bool m_importing = false;
    // The import running, if any; the sheet's end cancels it and never waits for it.
    Discwright::JobToken m_importJob;
    bool m_isPlay = false;
    QTimer m_playerTimer;
    // What the opener handed: the project, kept from the first opening on, and the presenter,
    // while the sheet is open.
    EditingProject *m_project = nullptr;
    AlertPresenter *m_alerts = nullptr;
    // The edit of the project the sheet opened with, not yet applied.
    bool m_editOpen = false;
    // The pages' lengths after a slideshow was written.
    void updatePageLengths();
    bool m_closing = false;

    QPointer<QDialog> m_window;
    QWidget *m_tabs = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    QWidget *m_backgroundTableView = nullptr;
    QList<SingleBackgroundView *> m_backgroundCells;
    QCheckBox *m_useLocalPicBox = nullptr;
    QLabel *m_pathLabel = nullptr;
    QScrollArea *m_listScroll = nullptr;
    BackPicTableView *m_listTableView = nullptr;
    MultiBackPicturePreviewView *m_previewView = nullptr;
    QProgressDialog *m_importPhotoWindow = nullptr;
    QComboBox *m_renderPopUpBtn = nullptr;
    QSlider *m_imageSlider = nullptr;
    QSlider *m_renderSlider = nullptr;
    QCheckBox *m_lengthBox = nullptr;
    QLabel *m_timeLabel = nullptr;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QString, QLineEdit *> m_fields;
};
