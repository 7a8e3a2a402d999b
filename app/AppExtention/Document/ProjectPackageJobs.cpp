#include "app/AppExtention/Document/ProjectPackageJobs.h"

#include "app/AppExtention/Document/DocumentLog.h"
#include "app/AppExtention/Document/OfflineClips.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "platform/MainThread.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A package's archive is a tree of a few million small nodes, read or written once and freed;
// the allocator keeps their pages, and a project of a thousand titles went on holding some 200 MB
// more after each save than before it, none of it in use. Giving them back costs a few
// milliseconds, once a job, on the job's thread.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

ProjectPackageJobs::ProjectPackageJobs(QObject *parent)
    : QObject(parent)
{}

ProjectPackageJobs::~ProjectPackageJobs() = default;

void ProjectPackageJobs::startWorker(Discwright::JobRunner::Work work)
{
    m_busy = true;
    m_job = Discwright::JobRunner::shared().start(this, std::move(work));
}

bool ProjectPackageJobs::save(ProjectContents &contents,
                              const QString &currentPackage,
                              const QString &path,
                              ProjectPackage::WriteMode mode,
                              SaveDone done,
                              QString *error)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (m_busy) {
        if (error)
            *error = QStringLiteral("another project job is running");
        return false;
    }
    auto snapshot = ProjectPackage::takeSnapshot(contents, currentPackage, error);
    if (!snapshot)
        return false;
    startWorker([this, snapshot = std::move(*snapshot), path, mode, done = std::move(done)](
                    const Discwright::JobToken &job) mutable -> Discwright::JobRunner::Delivery {
        QString why;
        PackageWriteReport report;
        bool ok = false;
        {
            // The walked tree goes before the memory is given back, not with the job's captures
            // after it: freed later, its pages stayed with the allocator.
            const ProjectSnapshot written = std::exchange(snapshot, ProjectSnapshot());
            ok = ProjectPackage::writePackage(written, path, mode, &report, &why, job.flag());
        }
        returnFreedMemory();
        qCDebug(Discwright::lcDocument) << "saved" << path << ok << "linked" << report.linked
                                        << "copied" << report.copied << "present" << report.present;
        const AlertMessage alert = ok ? OfflineClips::missingAtSaveAlert(report.missing)
                                   : report.outOfFiles ? OfflineClips::outOfFilesAtSaveAlert(why)
                                                       : AlertMessage();
        // This job's delivery runs only while its receiver, this object, lives.
        return [this, ok, why, alert, done] {
            m_busy = false;
            m_lastAlert = alert;
            done(ok, why);
        };
    });
    return true;
}

bool ProjectPackageJobs::open(const QString &path, OpenDone done)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (m_busy)
        return false;
    startWorker([this, path, done = std::move(done)](
                    const Discwright::JobToken &) -> Discwright::JobRunner::Delivery {
        QString why;
        const int refusedBefore = MediaData::openFileLimitRefusals();
        std::optional<ProjectContents> contents = path.isEmpty()
                                                      ? std::optional(ProjectPackage::newProject())
                                                      : ProjectPackage::readPackage(path, &why);
        if (!contents)
            qCWarning(Discwright::lcDocument) << "cannot open" << path << ":" << why;
        returnFreedMemory();
        // Read here, while the new objects are this thread's alone.
        AlertMessage alert;
        if (contents && path.isEmpty()) {
            // A new project's page made from a template that could not be read holds no titles:
            // said now, not first at Burn.
            alert = TitlePageEdits::unreadableTemplateAlert(
                TitlePageEdits::unreadableTemplatesOfPages(contents->dvd->menus()));
        } else if (contents) {
            alert = OfflineClips::openAlert(OfflineClips::offlineClipNames(*contents),
                                            MediaData::openFileLimitRefusals() != refusedBefore);
        }
        return [this, contents = std::move(contents), why, alert, done]() mutable {
            m_busy = false;
            m_lastAlert = alert;
            done(std::move(contents), why);
        };
    });
    return true;
}
