#pragma once

// The burn sheet: what to make (a disc, a video folder, a media folder, an image), where, under
// which name, how many copies, PAL or NTSC, the burner and its disc, and the status line that
// says whether the start may go. What the sheet holds is a BurnSettings value kept here; the
// widgets show it and report what the user changes. The start itself is the main window
// controller's.
//
// The drive is asked on the burner's own thread: the devices, the chosen one's taking and its disc
// arrive later, and until the last question asked has its answer the sheet shows no disc status and
// keeps Start off.
//
// Owned by the main window controller; the sheet belongs to the main window's view. Main thread.

#include "Platterkit/burn/DVDBurnDevice.h"
#include "app/production/BurnSettings.h"

#include <QObject>
#include <functional>
#include <memory>

class BurnSettingWindow;
class DVDBurn;
class EditingProject;

class BurnSettingsController : public QObject
{
    Q_OBJECT
public:
    // usedBytes answers the project's estimate, which the disc's writable space must hold.
    BurnSettingsController(EditingProject &project,
                           BurnSettingWindow &sheet,
                           std::shared_ptr<DVDBurn> burner,
                           std::function<qint64()> usedBytes);

    // The sheet's value: what the widgets show, with the fields as typed.
    Discwright::BurnSettings settings() const;
    bool canBurn() const { return m_canBurn; }
    // Whether a question to the drive is still out; the disc status waits for its answer.
    bool isAskingTheDrive() const { return m_askedGeneration != m_answeredGeneration; }

    // Opens the sheet for a new start: the standard of the user's region, the default folder and
    // name, the burners, the disc kind.
    void p_doExportFunction();
    void awakeDVDBurnSettingWindow();
    // The status line; ready shows it in blue, anything else in red.
    void setStatus(const QString &text, bool ready);
    QString statusString() const { return m_status; }
    bool isStatusReady() const { return m_statusReady; }
    void changeDVDBurnDevice();
    void selectDVDDeviceWithIndex(int index);
    void deviceChangedAction();
    void devicesDidChanged();
    // The disc in the chosen drive changed: asks it again, then shows the status.
    void deviceStatusDidChanged();
    // The status from the drive's last answers.
    void updateDVDBurnStatus();
    void burnTypeChangedAction();
    void chooseFolderAction();
    void cancelBurnAction();
    void changeBurnDVDNumberAction();
    int getBurnDVDCopyiedTimes() const;
    // The folder the folder kinds write into.
    QString selectedOutputFolder() const { return m_settings.outputFolder; }
    void setSelectedOutputFolder(const QString &folder);

private:
    // What the drive answered on the burner's thread.
    struct DriveAnswers
    {
        QList<DVDBurnDeviceRef> devices;
        bool hasDevice = false;
        bool present = false;
        bool blank = false;
        qint64 writable = 0;
        qint64 free = 0;
        qint64 used = 0;
        qint64 overwritable = 0;
    };

    void readFields();
    // Runs on the burner's thread: the chosen device's disc as the burner sees it now.
    static DriveAnswers askDisc(DVDBurn &burner, QList<DVDBurnDeviceRef> devices);
    // Asks the burner on its thread; the answer replaces the shown one unless a later question was
    // asked meanwhile. then runs on the answer, before the status is brought up to date.
    void askDrive(std::function<DriveAnswers(DVDBurn &)> question,
                  std::function<void(const DriveAnswers &)> then = {});

    EditingProject &m_project;
    BurnSettingWindow &m_sheet;
    std::shared_ptr<DVDBurn> m_burner;
    std::function<qint64()> m_usedBytes;
    Discwright::BurnSettings m_settings;
    QString m_status;
    bool m_statusReady = false;
    bool m_canBurn = false;
    DriveAnswers m_answers;
    quint64 m_askedGeneration = 0;
    quint64 m_answeredGeneration = 0;
};
