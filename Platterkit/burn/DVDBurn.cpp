/*
 * Wraps one DVDBurnRecorder, the burn object that holds a drive, behind an interface other threads
 * can use. Drive work runs on the burner's own thread through onOwnThread or m_thread.post:
 * choosing the device, asking about the media, starting a write and polling. Status, progress and
 * the last error sit behind their own mutexes so other threads can read them. A burn goes through
 * prepareForBurn, then burnISOPath, which starts a timer calling pollBurnStatus until the recorder
 * is no longer busy. Each non-empty status updates m_status and m_state, and on failure also
 * m_lastError.
 */
#include "Platterkit/burn/DVDBurn.h"

#include "Platterkit/burn/BurnLog.h"
#include "Platterkit/burn/DVDBurnStatus.h"
#include "Platterkit/tools/ToolStep.h"

#include <QDebug>
#include <chrono>

namespace {

double steadySeconds()
{
    using namespace std::chrono;
    // A monotonic clock for the progress estimate, so changes to the wall clock do not skew it.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

DVDBurn::DVDBurn()
    : m_clock(steadySeconds)
{}

DVDBurn::~DVDBurn()
{
    // Stops a burn still running, so that nothing writes on after the burner is gone; the drive is
    // let go on the thread that holds it.
    m_thread.stopTicking();
    m_thread.post([this] {
        QMutexLocker lock(&m_burnMutex);
        // m_burn is cleared under the lock before release, so burn() on other threads already
        // returns null.
        DVDBurnRecorderRef burn = std::move(m_burn);
        lock.unlock();
        if (burn)
            burn->release();
    });
}

DVDBurnRecorderRef DVDBurn::burn() const
{
    QMutexLocker lock(&m_burnMutex);
    return m_burn;
}

QVariantMap DVDBurn::status() const
{
    QMutexLocker lock(&m_statusMutex);
    return m_status;
}

QList<DVDBurnDeviceRef> DVDBurn::devices() const
{
    // The scan belongs to the burner's thread like every other question to the drives.
    return onOwnThread([] {
        QList<DVDBurnDeviceRef> writers;
        for (const DVDBurnDeviceRef &device : DVDBurnDevice::connectedDevices()) {
            // Only drives that can write DVDs are offered.
            if (device->writesDVD())
                writers.append(device);
        }
        return writers;
    });
}

DVDBurnDeviceRef DVDBurn::device() const
{
    const DVDBurnRecorderRef current = burn();
    return current ? current->device() : nullptr;
}

void DVDBurn::setDevice(const DVDBurnDeviceRef &device)
{
    onOwnThread([this, device] {
        setDeviceHere(device);
        return 0;
    });
}

void DVDBurn::setDeviceHere(const DVDBurnDeviceRef &device)
{
    // Must run on the burner's thread. Polling stops first because the recorder it polls is about
    // to be released.
    m_thread.stopTicking();
    // One drive can be held only once: the old burn object lets go before the new one takes it.
    if (const DVDBurnRecorderRef old = burn()) {
        old->release();
        QMutexLocker lock(&m_burnMutex);
        m_burn.reset();
    }
    // A null or invalid device leaves the burner with no burn object, so later media queries give
    // 0 or false.
    if (device && device->isValid()) {
        DVDBurnRecorderRef taken = DVDBurnRecorder::burnForDevice(device);
        QMutexLocker lock(&m_burnMutex);
        m_burn = taken;
    }
}

bool DVDBurn::isValid() const
{
    return onOwnThread(
        [this] { return m_burn && m_burn->isHeld() && m_burn->device()->isValid(); });
}

void DVDBurn::prepareForBurn()
{
    onOwnThread([this] {
        {
            QMutexLocker lock(&m_progressMutex);
            m_progress.reset();
        }
        m_burnFileSize = 0;
        // Releases the current burn object and takes the same device again, so the burn starts
        // from a fresh recorder.
        setDeviceHere(device());
        m_state = DVDBurnStateBusyOrIdle;
        return 0;
    });
}

bool DVDBurn::burnISOPath(const QString &imagePath)
{
    return onOwnThread([this, imagePath] {
        if (!m_burn) {
            QMutexLocker lock(&m_errorMutex);
            m_lastError = QStringLiteral("No writer is selected.");
            return false;
        }
        QString current;
        // The recorder's properties are logged before they are changed.
        QDebug(&current).nospace() << m_burn->properties();
        qCInfo(Platterkit::lcBurn, "burn.properties %s", qUtf8Printable(current));
        QVariantMap properties{{DVDBurnRecorder::VerifyDiscKey, allowVerify()}};
        if (isOSMountainLionOrBefore())
            properties.insert(DVDBurnRecorder::OverwriteDiscKey, true);
        m_burn->setProperties(properties);
        // The size is recorded before the write starts, so progress has a total to measure
        // against. Both copies go back to 0 if the write is refused.
        const qint64 size = fileSizeForFile(imagePath);
        m_burnFileSize = size;
        setProgressFileSize(size);
        if (!m_burn->writeImageFile(imagePath)) {
            m_burnFileSize = 0;
            setProgressFileSize(0);
            QMutexLocker lock(&m_errorMutex);
            m_lastError = m_burn->lastError();
            qCWarning(Platterkit::lcBurn) << "burn not started:" << m_lastError;
            return false;
        }
        // Polling starts only once the write is accepted.
        m_thread.startTicking([this] { pollBurnStatus(); }, StatusPollIntervalMs);
        return true;
    });
}

void DVDBurn::cancel()
{
    // Stopping a write may wait for libburn's writer to start; that wait is the burner thread's.
    if (DVDBurnRecorderRef current = burn())
        m_thread.post([current] { current->abort(); });
}

double DVDBurn::progress() const
{
    // The status is copied before the progress lock is taken, so the two mutexes are never held
    // together.
    const QVariantMap now = status();
    QMutexLocker lock(&m_progressMutex);
    return m_progress.progress(now, m_clock());
}

bool DVDBurn::allowVerify() const
{
    QMutexLocker lock(&m_progressMutex);
    return m_progress.allowVerify();
}

void DVDBurn::setAllowVerify(bool allow)
{
    QMutexLocker lock(&m_progressMutex);
    m_progress.setAllowVerify(allow);
}

double DVDBurn::writeProgress() const
{
    QMutexLocker lock(&m_progressMutex);
    return m_progress.writeProgress();
}

double DVDBurn::verifyingProgress() const
{
    QMutexLocker lock(&m_progressMutex);
    return m_progress.verifyingProgress();
}

double DVDBurn::writeDiscStartTime() const
{
    QMutexLocker lock(&m_progressMutex);
    return m_progress.writeDiscStartTime();
}

void DVDBurn::setProgressFileSize(qint64 bytes)
{
    QMutexLocker lock(&m_progressMutex);
    m_progress.setBurnFileSize(bytes);
}

void DVDBurn::pollBurnStatus()
{
    if (!m_burn) {
        m_thread.stopTicking();
        return;
    }
    const QVariantMap info = m_burn->pollStatus();
    // The status from this poll is still passed on after ticking stops, so the final state and any
    // error are recorded.
    if (!m_burn->isBusy())
        m_thread.stopTicking();
    if (!info.isEmpty())
        burnStatusChangedNotification(m_burn.get(), info);
}

void DVDBurn::burnStatusChangedNotification(const DVDBurnRecorder *sender, const QVariantMap &info)
{
    // Status from a recorder that is no longer the current one, for example after setDevice, is
    // ignored.
    if (!sender || sender != burn().get())
        return;
    {
        QMutexLocker lock(&m_statusMutex);
        m_status = info;
    }
    m_state = burnStateAfterStatus(m_state, info);
    if (m_state == DVDBurnStateFailed) {
        QMutexLocker lock(&m_errorMutex);
        m_lastError = info.value(DVDBurnStatus::ErrorTextKey).toString();
    }
}

QString DVDBurn::lastError() const
{
    QMutexLocker lock(&m_errorMutex);
    return m_lastError;
}

qint64 DVDBurn::mediaFreeSpace() const
{
    return onOwnThread(
        [this]() -> qint64 { return m_burn ? qint64(m_burn->mediaSpaceFree()) * 2048 : 0; });
}

qint64 DVDBurn::mediaUsedSpace() const
{
    return onOwnThread(
        [this]() -> qint64 { return m_burn ? qint64(m_burn->mediaSpaceUsed()) * 2048 : 0; });
}

qint64 DVDBurn::mediaOverWritableSpace() const
{
    return onOwnThread([this]() -> qint64 {
        return m_burn ? qint64(m_burn->mediaSpaceOverwritable()) * 2048 : 0;
    });
}

qint64 DVDBurn::mediaWritableSpace() const
{
    return isOSMountainLionOrBefore() ? mediaOverWritableSpace() : mediaFreeSpace();
}

bool DVDBurn::mediaIsPresent() const
{
    return onOwnThread([this] { return m_burn && m_burn->mediaIsPresent(); });
}

bool DVDBurn::mediaIsBlank() const
{
    return onOwnThread([this] {
        if (!m_burn)
            return false;
        return m_burn->mediaIsBlank()
               || (isOSMountainLionOrBefore() && m_burn->mediaIsOverwritable());
    });
}

bool DVDBurn::isOSMountainLionOrBefore()
{
    return false;
}

qint64 DVDBurn::fileSizeForFile(const QString &path)
{
    return ToolStep::fileSizeForFile(path);
}
