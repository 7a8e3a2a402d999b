#pragma once

// The quality and capacity row of the main window: the quality menu (the fixed rates and the
// custom item), the custom quality sheet with its slider and field, the disc type and the
// capacity gauge with its label. It changes the project's rate and disc type through the project
// and redraws the gauge whenever the project says something the estimate reads has changed: once
// per event-loop turn, however many changes an edit makes.
//
// Owned by the main window controller; the widgets belong to the main window's view. Main thread.

#include <QObject>

class EditingProject;
class MainWindowView;

class QualityCapacityController : public QObject
{
    Q_OBJECT
public:
    QualityCapacityController(EditingProject &project, MainWindowView &view);

    // The menu again, from the selected tag and the custom rate; the button shows the selection.
    void initQualityPopBtn();
    // The project's own rate: its tag (custom for a rate outside the table) and the custom
    // item's rate; then the menu and the gauge. After a project was opened or made new.
    void loadFromProject();
    void chooseExistQualityAction(int tag);
    void chooseCustomQualityAction();
    void customQualitySliderAction(int value);
    void customQualityFieldAction();
    void finishCustomQualityWindow();
    // The disc type of the combo box goes to the project.
    void dvdModelChangedAction();
    // The estimate again, now: the gauge, its label and the custom sheet's size text.
    void changeCapacityValue();

    qint64 customDvdBitrate() const { return m_customDvdBitrate; }
    QString customDvdWndSizeString() const { return m_customDvdWndSizeString; }
    // The estimate as the project stands now, also before the gauge's next redraw.
    qint64 totalUsedSpace() const;
    int selectedQualityTag() const { return m_selectedQualityTag; }

signals:
    // The custom sheet was opened: the window's commands go while it is up.
    void sheetOpened();
    // The estimate was made again (changeCapacityValue ran): what follows the titles on the disc
    // (the Preview button's picture, Burn) may have changed with it.
    void capacityValueChanged();

private:
    void showDiscType();
    // A change the estimate reads: one recompute at the end of this event-loop turn, however
    // many changes the turn makes.
    void scheduleCapacityValue();

    EditingProject &m_project;
    MainWindowView &m_view;
    qint64 m_totalUsedSpace = 0;
    bool m_capacityPending = false;
    qint64 m_customDvdBitrate = 0;
    QString m_customDvdWndSizeString;
    int m_selectedQualityTag = 0;
};
