/*
 * Keeps a BurnSettings value in step with the burn sheet's widgets, asks the burner about its
 * devices and disc through whenDone, and sets the sheet's status line and Start button from the
 * answers. The constructor connects the widgets and seeds the value; p_doExportFunction resets the
 * sheet (TV standard, output folder, name, device question, output kind) and opens it. Each drive
 * question takes a new generation number, and only the answer to the newest one is kept in
 * m_answers, which updateDVDBurnStatus reads. Disc output needs titles, a device, and a present,
 * blank disc with room; other kinds need titles and an existing folder.
 */
#include "app/Controller/BurnSettingsController.h"

#include "Platterkit/burn/DVDBurn.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/production/ProductionStartRules.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Discwright;

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

} // namespace

BurnSettingsController::BurnSettingsController(EditingProject &project,
                                               BurnSettingWindow &sheet,
                                               std::shared_ptr<DVDBurn> burner,
                                               std::function<qint64()> usedBytes)
    : m_project(project)
    , m_sheet(sheet)
    , m_burner(std::move(burner))
    , m_usedBytes(std::move(usedBytes))
{
    DW_ASSERT_MAIN_THREAD();
    // The value follows every change of the widgets, typed or set.
    connect(m_sheet.dvdNameField(), &QLineEdit::textChanged, this, [this](const QString &name) {
        m_settings.discNameText = name;
    });
    connect(m_sheet.burnDVDNumberTextField(),
            &QLineEdit::textChanged,
            this,
            [this](const QString &copies) { m_settings.copiesText = copies; });
    // idToggled fires for the button going off as well as the one going on, so only the on half is
    // taken. Id 0 gives format 0 and any other id gives 1.
    connect(m_sheet.tvStandardType(), &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_settings.format = id == 0 ? 0 : 1;
    });
    // A negative id, which QButtonGroup gives buttons added without one, counts as Disc. Any other
    // id is cast straight to OutputKind, so the buttons' ids must match the enum's values.
    connect(m_sheet.burnType(), &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_settings.kind
                = id < 0 ? OutputNaming::OutputKind::Disc : OutputNaming::OutputKind(id);
    });
    // Qt emits toggled before clicked, so m_settings.kind is already the new kind when
    // burnTypeChangedAction runs.
    connect(m_sheet.burnType(),
            &QButtonGroup::idClicked,
            this,
            &BurnSettingsController::burnTypeChangedAction);
    connect(m_sheet.devicePopButton(),
            &QComboBox::activated,
            this,
            &BurnSettingsController::deviceChangedAction);
    connect(m_sheet.chooseFolderButton(),
            &QPushButton::clicked,
            this,
            &BurnSettingsController::chooseFolderAction);
    connect(m_sheet.burnDVDNumberTextField(),
            &QLineEdit::editingFinished,
            this,
            &BurnSettingsController::changeBurnDVDNumberAction);
    connect(m_sheet.cancelButton(),
            &QPushButton::clicked,
            this,
            &BurnSettingsController::cancelBurnAction);
    // The connections only see later changes, so the value starts from what the widgets hold now.
    readFields();
}

void BurnSettingsController::readFields()
{
    m_settings.discNameText = m_sheet.dvdNameField()->text();
    m_settings.copiesText = m_sheet.burnDVDNumberTextField()->text();
    m_settings.format = m_sheet.tvStandardType()->checkedId() == 0 ? 0 : 1;
    const int kind = m_sheet.burnType()->checkedId();
    m_settings.kind = kind < 0 ? OutputNaming::OutputKind::Disc : OutputNaming::OutputKind(kind);
}

BurnSettings BurnSettingsController::settings() const
{
    return m_settings;
}

void BurnSettingsController::p_doExportFunction()
{
    const int standard = DVDLibraryExtention::isDefaultUseDVDNTSC() ? 0 : 1;
    // Checking the button emits idToggled, which sets m_settings.format.
    m_sheet.tvStandardType()->button(standard)->setChecked(true);
    awakeDVDBurnSettingWindow();
    m_sheet.open();
}

void BurnSettingsController::awakeDVDBurnSettingWindow()
{
    // The folder is set before burnTypeChangedAction reads it. Checking button 0 sets the kind
    // through idToggled, but setChecked emits no click, so burnTypeChangedAction is called by
    // hand.
    setSelectedOutputFolder(FileManagerExtention::defaultOutputPath());
    m_sheet.dvdNameField()->setText(text("DVD Name"));
    setStatus(text("Ready to burn"), true);
    changeDVDBurnDevice();
    m_sheet.burnType()->button(0)->setChecked(true);
    burnTypeChangedAction();
}

void BurnSettingsController::setStatus(const QString &status, bool ready)
{
    m_status = status;
    m_statusReady = ready;
    QLabel *label = m_sheet.statusLabel();
    label->setText(status);
    // Blue for ready, red for anything that blocks the burn.
    label->setStyleSheet(ready ? QStringLiteral("color: blue;") : QStringLiteral("color: red;"));
}

// Runs inside a drive question. Unless the list is non-empty and the burner has a device, the disc
// fields are not read and hasDevice is false.
BurnSettingsController::DriveAnswers
BurnSettingsController::askDisc(DVDBurn &burner, QList<DVDBurnDeviceRef> devices)
{
    DriveAnswers answers;
    answers.devices = std::move(devices);
    answers.hasDevice = !answers.devices.isEmpty() && burner.device() != nullptr;
    if (!answers.hasDevice)
        return answers;
    answers.present = burner.mediaIsPresent();
    answers.blank = burner.mediaIsBlank();
    answers.writable = burner.mediaWritableSpace();
    answers.free = burner.mediaFreeSpace();
    answers.used = burner.mediaUsedSpace();
    answers.overwritable = burner.mediaOverWritableSpace();
    return answers;
}

void BurnSettingsController::askDrive(std::function<DriveAnswers(DVDBurn &)> question,
                                      std::function<void(const DriveAnswers &)> then)
{
    // Example: questions 5 and 6 are out and 5's answer comes last; it finds m_askedGeneration at
    // 6 and is dropped, so a stale device list or disc state never overwrites a newer one.
    const quint64 generation = ++m_askedGeneration;
    // The burner outlives its questions: its destructor waits for its thread.
    DVDBurn *burner = m_burner.get();
    m_burner->whenDone(
        this,
        [burner, question = std::move(question)] { return question(*burner); },
        [this, generation, then = std::move(then)](const DriveAnswers &answers) {
            if (generation != m_askedGeneration)
                return;
            m_answeredGeneration = generation;
            m_answers = answers;
            // then runs before the status update, so the popup is filled before the status is
            // worked out from the same answers.
            if (then)
                then(answers);
            updateDVDBurnStatus();
        });
}

void BurnSettingsController::changeDVDBurnDevice()
{
    // Cleared at once, so the old drives are not offered while the question is out.
    m_sheet.devicePopButton()->clear();
    askDrive(
        [](DVDBurn &burner) {
            // The first device found becomes the burner's device, matching the popup's first entry
            // chosen below.
            const QList<DVDBurnDeviceRef> devices = burner.devices();
            if (!devices.isEmpty())
                burner.setDevice(devices.first());
            return askDisc(burner, devices);
        },
        [this](const DriveAnswers &answers) {
            QComboBox *popup = m_sheet.devicePopButton();
            popup->clear();
            // Devices with an empty display name get no entry. The first entry is selected only
            // when there is one.
            for (const auto &device : answers.devices)
                if (!device->displayName().isEmpty())
                    popup->addItem(device->displayName(), device->address());
            if (!answers.devices.isEmpty() && popup->count() > 0)
                popup->setCurrentIndex(0);
        });
}

void BurnSettingsController::selectDVDDeviceWithIndex(int index)
{
    QComboBox *popup = m_sheet.devicePopButton();
    const QList<DVDBurnDeviceRef> devices = m_answers.devices;
    // The index must fit both the popup and the device list the last answer gave.
    if (index < 0 || index >= popup->count() || index >= devices.size())
        return;
    popup->setCurrentIndex(index);
    const DVDBurnDeviceRef chosen = devices[index];
    askDrive([chosen, devices](DVDBurn &burner) {
        burner.setDevice(chosen);
        return askDisc(burner, devices);
    });
}

void BurnSettingsController::deviceChangedAction()
{
    selectDVDDeviceWithIndex(m_sheet.devicePopButton()->currentIndex());
    // Shows the state while the question is out; the answer calls updateDVDBurnStatus again when
    // it comes.
    updateDVDBurnStatus();
}

void BurnSettingsController::devicesDidChanged()
{
    changeDVDBurnDevice();
    updateDVDBurnStatus();
}

void BurnSettingsController::deviceStatusDidChanged()
{
    // The device list is kept, and only the disc is asked about again.
    askDrive([devices = m_answers.devices](DVDBurn &burner) { return askDisc(burner, devices); });
    updateDVDBurnStatus();
}

void BurnSettingsController::updateDVDBurnStatus()
{
    // The other kinds' status comes from burnTypeChangedAction.
    if (m_settings.kind != OutputNaming::OutputKind::Disc)
        return;
    m_canBurn = false;
    // The first failing check sets the message. With no titles the drive is not even looked at;
    // with titles, 2 GB writable and 3 GB used, it is "Disc space is not enough."
    if (m_project.titleCount() == 0)
        setStatus(text("Please import some media."), false);
    else if (isAskingTheDrive())
        setStatus(QString(), false);
    else if (m_answers.devices.isEmpty() || !m_answers.hasDevice)
        setStatus(text("NO Device."), false);
    else if (!m_answers.present)
        setStatus(text("No disc,please insert a blank disc."), false);
    else if (!m_answers.blank)
        setStatus(text("Disc not blank,please insert a blank disc."), false);
    else if (m_answers.writable < m_usedBytes())
        setStatus(text("Disc space is not enough."), false);
    else {
        setStatus(text("Ready to burn"), true);
        m_canBurn = true;
    }
    // Logged only from a finished answer with a device and a disc present.
    if (!isAskingTheDrive() && m_answers.hasDevice && m_answers.present) {
        qCInfo(lcShell) << "blank:" << m_answers.blank;
        qCInfo(lcShell) << "free:" << m_answers.free;
        qCInfo(lcShell) << "used:" << m_answers.used;
        qCInfo(lcShell) << "writable:" << m_answers.writable;
        qCInfo(lcShell) << "IsOverwritable:" << m_answers.overwritable;
    }
    m_sheet.startButton()->setEnabled(m_canBurn);
}

void BurnSettingsController::setSelectedOutputFolder(const QString &folder)
{
    m_settings.outputFolder = folder;
    m_sheet.selectedDirLabel()->setText(folder);
}

void BurnSettingsController::burnTypeChangedAction()
{
    const bool disc = m_settings.kind == OutputNaming::OutputKind::Disc;
    m_sheet.dvdOptionView()->setVisible(disc);
    m_sheet.chooseFolderView()->setVisible(!disc);
    if (disc) {
        updateDVDBurnStatus();
        return;
    }
    // Without titles the folder does not matter; with titles, the folder must exist as a directory
    // on disk now.
    m_canBurn = false;
    const bool hasTitles = m_project.titleCount() > 0;
    if (hasTitles && QFileInfo(selectedOutputFolder()).isDir()) {
        m_canBurn = true;
        setStatus(text("Ready to burn"), true);
    } else if (hasTitles) {
        setStatus(text("Please choose an output Directory."), false);
    } else {
        setStatus(text("Please import some media."), false);
    }
    m_sheet.startButton()->setEnabled(m_canBurn);
}

void BurnSettingsController::chooseFolderAction()
{
    const QString folder = OpenPanel::shared().chooseDirectory(
        &m_sheet, text("Choose Directory"), text("Choose"), selectedOutputFolder());
    // An empty answer means the chooser was cancelled, and the folder stays as it was.
    if (folder.isEmpty())
        return;
    setSelectedOutputFolder(folder);
    // Re-checks the folder and sets the status and Start button.
    burnTypeChangedAction();
}

void BurnSettingsController::cancelBurnAction()
{
    m_sheet.reject();
}

int BurnSettingsController::getBurnDVDCopyiedTimes() const
{
    return ProductionStartRules::burnCopiesFromText(m_settings.copiesText);
}

void BurnSettingsController::changeBurnDVDNumberAction()
{
    // Writes the parsed count back, so the field shows the number the burn will use rather than
    // what was typed.
    m_sheet.burnDVDNumberTextField()->setText(QString::number(getBurnDVDCopyiedTimes()));
}
