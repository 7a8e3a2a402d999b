/*
 * Runs the production steps (a DVD folder, an ISO image, a burn) as blocking calls that another
 * thread can cancel and read progress from. Each step resets the error and the progress shares. It
 * also puts its running task under m_lock so cancel() can reach it, and clears the task
 * afterwards. makeMedia runs the conversion and then DVDFSMake in a fresh work folder. makeMedia
 * and makeIsoName both end in finishStep, which moves the result and removes the folder. burnDvd
 * retries through alerts shown by the ProductionDialogue, which setPresenter makes on the main
 * thread.
 */
#include "app/production/BurnDVDWorkflow.h"

#include "Platterkit/burn/DVDBurn.h"
#include "Platterkit/tools/DVDFSMake.h"
#include "Platterkit/tools/DVDImageMake.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "app/production/MakeDVDVideo.h"
#include "app/production/ProductionDialogue.h"
#include "app/production/ProductionLog.h"
#include "app/production/WorkFolder.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

using Discwright::lcProduction;

namespace {

QString localized(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

// The conversion and dvdauthor shares of the folder step's scale.
constexpr double conversionLength = 90.0;
constexpr double authoringLength = 10.0;
// An ISO volume name holds 32 bytes.
constexpr int volumeNameBytes = 32;
// How often a wait looks whether the burn ended or the sheet was answered.
constexpr int waitSliceMs = 50;

// The conversion of the application: every title and menu page through MakeDVDVideo.
class TitleAndMenuConversion : public DVDVideoConversion
{
public:
    void makeDVDVideo(const std::shared_ptr<DVDLibrary> &dvd, const QString &workPath) override
    {
        m_succeeded = m_make.makeDVDVideoTo(dvd, workPath);
    }
    // Atomic, so a read from another thread while makeDVDVideo runs is well defined.
    bool succeeded() const override { return m_succeeded.load(); }
    QString lastError() const override { return m_make.lastError(); }
    void cancel() override { m_make.cancel(); }
    double progress() const override { return m_make.progress(); }

private:
    MakeDVDVideo m_make;
    std::atomic<bool> m_succeeded{false};
};

} // namespace

BurnDVDWorkflow::BurnDVDWorkflow(QObject *parent)
    : QObject(parent)
    , m_conversionFactory([] { return std::make_shared<TitleAndMenuConversion>(); })
{
    // Makes a dialogue even with no presenter, so the alert calls below always have an m_dialogue.
    setPresenter(nullptr);
}

BurnDVDWorkflow::~BurnDVDWorkflow() = default;

void BurnDVDWorkflow::setConversionFactory(ConversionFactory factory)
{
    m_conversionFactory = std::move(factory);
}

void BurnDVDWorkflow::setPresenter(std::shared_ptr<ConvertProgressPresenter> presenter)
{
    // Called off the main thread, it returns without changing anything.
    DW_ASSERT_MAIN_THREAD(return );
    m_presenter = presenter;
    // The dialogue is given a way to read the cancel flag as it changes.
    m_dialogue = std::make_unique<ProductionDialogue>(
        this, std::move(presenter), [this] { return isCancelled(); });
}

void BurnDVDWorkflow::setTiming(const Timing &timing)
{
    m_timing = timing;
}

void BurnDVDWorkflow::setTempWorkPath(const QString &path)
{
    std::lock_guard locker(m_lock);
    m_tempWorkPath = path;
}

QString BurnDVDWorkflow::tempWorkPath() const
{
    std::lock_guard locker(m_lock);
    return m_tempWorkPath;
}

QString BurnDVDWorkflow::workPath()
{
    QString error;
    // The folder is made fresh under the chosen path, or as a temporary one. An empty path means
    // it could not be made, and the reason is kept as the last error.
    const QString path = Discwright::WorkFolder::makeFreshOrTemporary(
        tempWorkPath(), QStringLiteral("tessary-temp"), QStringLiteral("dir"), &error);
    if (path.isEmpty())
        setLastError(error);
    return path;
}

bool BurnDVDWorkflow::makeMedia(const std::shared_ptr<DVDLibrary> &dvd, const QString &destination)
{
    setLastError(QString());
    // Both shares start at zero, so progress reads 0 until a task runs.
    m_convertedLength = 0.0;
    m_convertingLength = 0.0;
    const QString work = workPath();
    if (work.isEmpty())
        return false;
    qCDebug(lcProduction).noquote() << "folder step in" << work << "for" << destination;

    bool ok = true;
    const std::shared_ptr<DVDVideoConversion> conversion
        = m_conversionFactory ? m_conversionFactory() : nullptr;
    if (!conversion) {
        setLastError(QStringLiteral("there is no conversion step for the titles and menus"));
        ok = false;
    } else if (!isCancelled()) {
        // The task is in place before the cancel flag is read again, so a cancel either finds the
        // task or is seen here.
        setTask(conversion);
        m_convertingLength = conversionLength;
        if (isCancelled())
            conversion->cancel();
        conversion->makeDVDVideo(dvd, work);
        setTask(nullptr);
        // A failure during a cancel is not recorded here; finishStep records "cancelled" instead.
        if (!conversion->succeeded() && !isCancelled()) {
            setLastError(conversion->lastError().isEmpty()
                             ? QStringLiteral("the titles and menus could not be converted")
                             : conversion->lastError());
            ok = false;
        }
    }
    // After a skipped conversion m_convertingLength is still 0, so nothing is added; after a run,
    // 90 is added.
    m_convertedLength = m_convertedLength + m_convertingLength;

    // DVDFSMake runs only on a successfully converted work folder.
    if (ok && !isCancelled()) {
        auto authoring = std::make_shared<DVDFSMake>();
        authoring->dvdWork(dvd, work);
        setTask(authoring);
        m_convertingLength = authoringLength;
        if (isCancelled())
            authoring->cancel();
        authoring->start();
        setTask(nullptr);
        if (!authoring->succeeded() && !isCancelled()) {
            setLastError(QStringLiteral("dvdauthor failed: %1").arg(authoring->lastError()));
            ok = false;
        }
    }

    return finishStep(work, QStringLiteral("dvd.dvdmedia"), destination, ok, "the DVD folder");
}

bool BurnDVDWorkflow::makeIsoName(const QString &input,
                                  const QString &destination,
                                  const QString &name)
{
    setLastError(QString());
    m_convertedLength = 0.0;
    m_convertingLength = 0.0;
    const QString work = workPath();
    if (work.isEmpty())
        return false;

    auto imaging = std::make_shared<DVDImageMake>();
    imaging->setInputPath(input);
    // The volume name is cut to what an ISO volume name holds.
    imaging->volumeWork(volumeNameForName(name), work);
    setTask(imaging);
    // Imaging takes the whole scale: half way through, progress reads 0.5, capped at
    // MaximumProgress.
    m_convertingLength = TotalLength;
    if (isCancelled())
        imaging->cancel();
    imaging->start();
    setTask(nullptr);
    m_convertedLength = m_convertedLength + TotalLength;

    const bool ok = imaging->succeeded();
    if (!ok)
        setLastError(QStringLiteral("mkisofs failed: %1").arg(imaging->lastError()));
    return finishStep(work, QStringLiteral("dvd.iso"), destination, ok, "the ISO image");
}

bool BurnDVDWorkflow::finishStep(const QString &work,
                                 const QString &resultName,
                                 const QString &destination,
                                 bool ok,
                                 const char *what)
{
    // Only a result that was made is moved into the destination.
    if (ok && !isCancelled()) {
        QString error;
        if (!Discwright::WorkFolder::moveIntoPlace(
                QDir(work).filePath(resultName), destination, &error)) {
            setLastError(error);
            ok = false;
        }
    }
    // The work folder goes whether the step worked or not; a failed removal is only logged.
    if (!Discwright::WorkFolder::removeItem(work))
        qCWarning(lcProduction).noquote() << "cannot remove the work folder" << work;
    // A cancel seen here turns any outcome into false with "cancelled", even after the result was
    // moved.
    if (isCancelled()) {
        setLastError(QStringLiteral("cancelled"));
        return false;
    }
    if (!ok)
        qCWarning(lcProduction).noquote() << what << "was not made:" << lastError();
    return ok;
}

bool BurnDVDWorkflow::burnDvd(const QString &isoPath, const std::shared_ptr<DVDBurn> &burner)
{
    setLastError(QString());
    m_burnSuccess = false;
    if (!burner) {
        setLastError(QStringLiteral("there is no burner"));
        return false;
    }
    // Set before any wait, so a cancel during the space check or a pause reaches the burner.
    setTask(burner);
    m_convertedLength = 0.0;
    m_convertingLength = TotalLength;
    const bool burned = runBurnLoop(isoPath, burner);
    setTask(nullptr);
    // Brings progress to the whole scale for the burn step, whatever the outcome.
    m_convertedLength = m_convertedLength + m_convertingLength;
    return burned;
}

bool BurnDVDWorkflow::runBurnLoop(const QString &isoPath, const std::shared_ptr<DVDBurn> &burner)
{
    DVDBurn *drive = burner.get();
    const qint64 imageSize = DVDBurn::fileSizeForFile(isoPath);
    // The burner's questions run on its own thread; this thread waits for the drive, never for the
    // main thread.
    if (isCancelled()) {
        setLastError(QStringLiteral("cancelled"));
        return false;
    }
    // The disc needs strictly more room than the image; when it has less, no attempt is made.
    bool burnable = drive->mediaWritableSpace() > imageSize;
    if (!burnable) {
        setLastError(localized("DVD Disc space is not enough."));
        showAlert({localized("DVD Disc space is not enough."),
                   localized("you can remove some video and try again."),
                   localized("OK"),
                   QString(),
                   true});
    }
    // Called even when there is not enough room, so the drive is left ready.
    drive->prepareForBurn();

    while (burnable) {
        // The pause ends early on a cancel, which the next line then sees.
        pause(m_timing.burnPauseMs);
        // A cancel that came before the burn started must not let it start: the burner forgets
        // a cancel when a new burn begins.
        const bool started = !isCancelled() && drive->burnISOPath(isoPath);
        if (started) {
            // Without this, a cancel arriving between the start and here would miss the burner.
            if (isCancelled())
                burner->cancel();
            waitForBurnEnd(burner);
        }

        // Only a failure that is not a cancel leads to the retry sheet, and the drive is readied
        // again before asking.
        if (drive->isFailed() && !isCancelled()) {
            drive->prepareForBurn();
            qCWarning(lcProduction, "failed:%s", qUtf8Printable(statusText(burner)));
            // A retry goes back to the pause and starts a new burn of the same image.
            if (askRetry(burner, imageSize))
                continue;
            burnable = false;
            setLastError(isCancelled() ? QStringLiteral("cancelled") : localized("Burn Failed"));
            break;
        }

        // Reached after a finished or cancelled burn, or when burnISOPath refused to start.
        m_burnSuccess = drive->isFinished();
        burnable = false;
        if (burnSuccess()) {
            showAlert({localized("DVD Burn Success"), QString(), localized("OK"), QString(), true});
            if (m_presenter)
                m_dialogue->post(
                    [presenter = m_presenter] { presenter->showRateApplicationWindow(); });
        } else if (started || isCancelled()) {
            // A cancelled run did not fail for the image's sake.
            setLastError(isCancelled() ? QStringLiteral("cancelled") : burnerError(burner));
            showAlert({localized("DVD Burn Failed"), QString(), localized("OK"), QString(), true});
        } else {
            // The burn never started and there was no cancel, so the image itself is reported as
            // the cause.
            setLastError(burnerError(burner));
            showAlert({localized("DVD Burn Failed"),
                       localized("ISO File Error"),
                       localized("OK"),
                       QString(),
                       true});
        }
    }
    // This leaves some error text on every failed path.
    if (!burnSuccess() && lastError().isEmpty())
        setLastError(QStringLiteral("the disc was not burned"));
    return burnSuccess();
}

QString BurnDVDWorkflow::statusText(const std::shared_ptr<DVDBurn> &burner)
{
    QString text;
    // Uses the status type's QDebug output, so the log shows the same text as a debug print.
    QDebug(&text).nospace().noquote() << burner->status();
    return text;
}

QString BurnDVDWorkflow::burnerError(const std::shared_ptr<DVDBurn> &burner)
{
    return burner->lastError();
}

void BurnDVDWorkflow::waitForBurnEnd(const std::shared_ptr<DVDBurn> &burner)
{
    QElapsedTimer sinceLog;
    bool logged = false;
    // The loop leaves only through the burner's finished or failed state.
    while (!burner->isFinished() && !burner->isFailed()) {
        // Logs on the first pass and then once per statusLogIntervalMs; with 50 ms slices and a
        // 5000 ms interval, that is about every hundredth pass.
        if (!logged || sinceLog.elapsed() >= m_timing.statusLogIntervalMs) {
            qCInfo(lcProduction, "%s", qUtf8Printable(statusText(burner)));
            sinceLog.start();
            logged = true;
        }
        // A cancel only asks the burner to stop; the burn still ends through its failed state.
        std::unique_lock lock(m_wakeLock);
        // cancel() notifies m_wake, so the loop rechecks the burner at once instead of after the
        // full slice.
        m_wake.wait_for(lock, std::chrono::milliseconds(waitSliceMs));
    }
}

bool BurnDVDWorkflow::askRetry(const std::shared_ptr<DVDBurn> &burner, qint64 imageSize)
{
    DVDBurn *drive = burner.get();
    const ProductionAlert sheet{localized("Burn Failed"),
                                localized("It maybe caused by the DVD Disc or the DVD Driver. You "
                                          "can insert a blank disc and try "
                                          "again."),
                                localized("Retry"),
                                localized("Cancel"),
                                false};
    // Without a presenter no sheet can be shown, so a failed burn ends there.
    if (!m_presenter) {
        qCWarning(lcProduction) << "a failed burn with nobody to ask: not retried";
        return false;
    }
    // Asked from this thread (the drive answers on the burner's), before the sheet appears and at
    // every refresh.
    const auto readiness = [drive, imageSize, text = sheet.informativeText] {
        return ProductionDialogue::Refresh{
            text, drive->mediaIsBlank() && drive->mediaWritableSpace() > imageSize};
    };
    // Its result decides whether runBurnLoop starts another burn.
    return m_dialogue->runAlertWindow(sheet, readiness, m_timing.alertPollIntervalMs);
}

double BurnDVDWorkflow::progress() const
{
    const std::shared_ptr<DVDMakeTask> running = task();
    const double fraction = running ? running->progress() : 0.0;
    // Adds the finished shares to the running share times its task's fraction, then divides by
    // TotalLength, held at 1 or more so the division never uses zero. For example, 90 done plus 10
    // at a fraction of 0.5 gives 95 over TotalLength.
    const double value = (m_convertedLength.load() + m_convertingLength.load() * fraction)
                         / std::max(TotalLength, 1.0);
    return std::min(value, MaximumProgress);
}

void BurnDVDWorkflow::cancel()
{
    // The flag is set before the task is read, and the steps set the task before reading the flag
    // again, so one side always sees the other.
    m_cancelled = true;
    if (const std::shared_ptr<DVDMakeTask> running = task())
        running->cancel();
    // Wakes pause and waitForBurnEnd so they notice the cancel without waiting out their time.
    m_wake.notify_all();
}

QString BurnDVDWorkflow::lastError() const
{
    std::lock_guard locker(m_lock);
    return m_lastError;
}

std::shared_ptr<DVDMakeTask> BurnDVDWorkflow::task() const
{
    std::lock_guard locker(m_lock);
    return m_task;
}

void BurnDVDWorkflow::setTask(const std::shared_ptr<DVDMakeTask> &task)
{
    std::lock_guard locker(m_lock);
    m_task = task;
}

void BurnDVDWorkflow::setLastError(const QString &error)
{
    std::lock_guard locker(m_lock);
    m_lastError = error;
}

bool BurnDVDWorkflow::pause(int ms)
{
    std::unique_lock lock(m_wakeLock);
    // The predicate also catches a cancel that came before the wait began.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return isCancelled(); });
    return !isCancelled();
}

qint64 BurnDVDWorkflow::showAlert(const ProductionAlert &alert)
{
    return m_dialogue->showAlert(alert);
}

QString BurnDVDWorkflow::volumeNameForName(const QString &name)
{
    // An empty name gets a default volume name.
    if (name.isEmpty())
        return QStringLiteral("My DVD");
    QString clean;
    for (const QChar c : name)
        clean.append(c.category() == QChar::Other_Control ? QChar(u'_') : c);
    // Cut at a whole character (surrogate pairs stay together).
    while (clean.toUtf8().size() > volumeNameBytes) {
        clean.chop(1);
        if (!clean.isEmpty() && clean.back().isHighSurrogate())
            clean.chop(1);
    }
    return clean;
}
