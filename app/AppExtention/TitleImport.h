#pragma once

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Function/JobRunner.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>

/**
 * The import of video files as new titles of the title list: which files become clips (video, at
 * least 5 seconds; others are skipped without a message), each accepted file a new title named
 * after its clip, made on worker threads while the list and the pages stay untouched. The titles
 * come back on the main thread, where the caller inserts them into the list and gives each a menu
 * item.
 *
 * Owned by the title list's controller. start, cancel and the callbacks belong to the main thread;
 * importRate and cancel may be read and called from any thread. The import is a job of the
 * application's runner: the destructor cancels it without waiting, and its callback is dropped.
 */
class TitleImport : public QObject
{
    Q_OBJECT
public:
    // The shortest clip that is imported, in seconds; one exactly this long is.
    static constexpr double kMinimumSeconds = 5.0;

    using Progress = std::function<void(int done, int total)>;
    // The accepted titles in path order, the refused paths in path order, and whether the import
    // was cancelled before its last file.
    using Done
        = std::function<void(QList<DVDTitleDataRef> titles, QStringList refused, bool cancelled)>;

    explicit TitleImport(QObject *parent = nullptr);
    ~TitleImport() override;

    // The clip of a file, or null when it has no video or lasts under kMinimumSeconds. Any thread.
    static MediaDataRef createMediaWithPath(const QString &path);
    // A new collapsed title named after its clip, holding it; null when the file is refused.
    static DVDTitleDataRef createNewTitleByPath(const QString &path);

    // How many files an import reads at once: one per core, at most 8.
    static int jobCount();

    // Imports paths on a worker, jobCount files at once: progress after every file (accepted or
    // refused), counting up, then done with the accepted titles and the refused paths, each in
    // path order. False while an import runs.
    bool start(const QStringList &paths, Progress progress, Done done);
    // Stops after the files being read; done then reports the titles made so far and cancelled
    // (files never read count as neither accepted nor refused).
    void cancel() { m_job.cancel(); }
    bool isRunning() const { return m_running; }
    // Fraction of the running import that is done, 0 to 1.
    float importRate() const { return m_rate->load(); }

private:
    Discwright::JobToken m_job;
    // Shared with the job, which may outlive the import. Read from any thread, so never replaced.
    const std::shared_ptr<std::atomic<float>> m_rate = std::make_shared<std::atomic<float>>(0.0f);
    bool m_running = false;
};
