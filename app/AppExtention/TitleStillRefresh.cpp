#include "app/AppExtention/TitleStillRefresh.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "platform/MainThread.h"

#include <QHash>
#include <QPointer>

namespace TitleStillRefresh {

namespace {

// The still reaches its record through the project the record belongs to, as no edit of the
// person's.
void giveStill(const TempEditDataRef &record, const QImage &still)
{
    RecordContext::ofRecord(*record)->takeTitleStill(record, still);
}

MediaDataRef firstClipOfTarget(const ObjectRef &target)
{
    const auto title = std::dynamic_pointer_cast<DVDTitleData>(target);
    if (!title || title->mediaArray().isEmpty())
        return nullptr;
    return title->mediaArray().first();
}

// The first record of each element, in one pass: a project of a thousand titles has as many
// elements and records, and a walk of the records per element would be a million steps.
QHash<const DVDMenuItem *, TempEditDataRef> firstRecords(const TempEditDataList &records)
{
    QHash<const DVDMenuItem *, TempEditDataRef> first;
    first.reserve(records.size());
    for (const TempEditDataRef &record : records) {
        if (!record)
            continue;
        const DVDMenuItem *item = record->currentMedia().get();
        if (item && !first.contains(item))
            first.insert(item, record);
    }
    return first;
}

// onlyClip null: every element with a record and a clip; else only those whose clip it is.
void remakeStills(const DVDLibrary &dvd, const TempEditDataList &records, const MediaData *onlyClip)
{
    const QHash<const DVDMenuItem *, TempEditDataRef> recordOf = firstRecords(records);
    for (const DVDMenuRef &page : dvd.menus()) {
        if (!page)
            continue;
        for (const DVDMenuItemRef &item : DVDMenuExtention::titleItems(*page)) {
            const TempEditDataRef record = recordOf.value(item.get());
            if (!record)
                continue;
            const MediaDataRef clip = pictureClipForItem(*item);
            if (!clip || (onlyClip && clip.get() != onlyClip))
                continue;
            const std::shared_ptr<LMFFMovie> movie = clip->ffmovie();
            if (!movie)
                continue;
            const QImage still = movie->pictureThumbnailAtTimeSize(
                record->titleVideoImageTime(), QSizeF(kStillWidth, kStillHeight));
            movie->releaseDecoders();
            // A time the engine cannot decode must not blank the picture the title shows. A clip
            // whose frames came out as they were (an editor closed without a change) leaves the
            // still as it is: a new picture of the same pixels makes every view of the element
            // draw it again.
            if (!still.isNull() && still != record->titleVideoImage())
                giveStill(record, still);
        }
    }
}

} // namespace

MediaDataRef pictureClipForItem(const DVDMenuItem &item)
{
    const ObjectRef target = item.jump();
    if (const auto page = std::dynamic_pointer_cast<DVDMenu>(target)) {
        for (const DVDMenuItemRef &other : page->items()) {
            if (!other || !DVDMenuItemExtention::isTitle(*other))
                continue;
            if (MediaDataRef clip = firstClipOfTarget(other->jump()))
                return clip;
        }
        return nullptr;
    }
    return firstClipOfTarget(target);
}

MediaDataRef currentMediaMediaData(const DVDMenuItemRef &currentItem)
{
    return currentItem ? pictureClipForItem(*currentItem) : nullptr;
}

void b_updateTitleUseImageWhenVideoEditChanged(const DVDLibrary &dvd,
                                               const TempEditDataList &records)
{
    remakeStills(dvd, records, nullptr);
}

void b_updateTitleUseImageWhenVideoEditChanged(RecordContext &project)
{
    DW_ASSERT_MAIN_THREAD();
    if (const auto dvd = project.disc())
        b_updateTitleUseImageWhenVideoEditChanged(*dvd, project.styleRecords());
    project.redrawLater();
}

void b_updateTitleUseImageWhenClipChanged(const DVDLibrary &dvd,
                                          const TempEditDataList &records,
                                          const MediaData &changed)
{
    remakeStills(dvd, records, &changed);
}

void b_updateTitleUseImageWhenClipChanged(const MediaDataRef &changed)
{
    DW_ASSERT_MAIN_THREAD();
    const auto title = changed ? changed->superData() : nullptr;
    const RecordContextRef project = title ? title->context() : nullptr;
    if (!project)
        return;
    // Each record given a new still asks for its own element's redraw; stills that came out as
    // they were leave the canvas as it is, and a page of a thousand elements is not drawn again.
    if (const auto dvd = project->disc())
        remakeStills(*dvd, project->styleRecords(), changed.get());
    // Skipping the other clips' elements is right only where their stills exist: one never made
    // would otherwise stay without one. Behind the window, as at open: a new project of many
    // titles has none yet, and the sheet's end must not wait for a decode of each.
    makeMissingStills(*project);
}

std::vector<MissingStill> missingStills(const DVDLibrary &dvd, const TempEditDataList &records)
{
    DW_ASSERT_MAIN_THREAD(return {});
    std::vector<MissingStill> missing;
    const QHash<const DVDMenuItem *, TempEditDataRef> recordOf = firstRecords(records);
    for (const DVDMenuRef &page : dvd.menus()) {
        if (!page)
            continue;
        for (const DVDMenuItemRef &item : DVDMenuExtention::titleItems(*page)) {
            const TempEditDataRef record = recordOf.value(item.get());
            if (!record || !record->titleVideoImage().isNull())
                continue;
            const MediaDataRef clip = pictureClipForItem(*item);
            if (!clip || !clip->ffmovie())
                continue;
            // A new element's time lies past the end of a clip shorter than it, where there is
            // no picture at all. Read from the trims: cutting each clip into pieces makes a movie
            // object for each, a thousand on the main thread at an edit's close in a large project.
            const VCMovieRef movie = clip->movie();
            const qint64 time = movie ? DVDTitleData::pictureTimeInTrims(
                                    movie->validTrimArray(), record->titleVideoImageTime())
                                      : record->titleVideoImageTime();
            missing.push_back({record, clip, time});
        }
    }
    return missing;
}

namespace {

// Where a project's job for its missing stills is. Main thread.
enum class JobState {
    Running,
    // Running, and asked again meanwhile: it looks again once it ends.
    RunningAskedAgain,
    // Held back with the clip stills (ClipPreviewMaker::hold) until they are let go.
    Waiting,
};

QHash<const QObject *, JobState> &jobs()
{
    static QHash<const QObject *, JobState> states;
    return states;
}

// The stills wait while a window in front has the machine (the video editor, a production run),
// and start again once it lets go.
void waitForRelease(RecordContext &project)
{
    jobs().insert(&project, JobState::Waiting);
    QObject::connect(
        &ClipPreviewMaker::shared(),
        &ClipPreviewMaker::released,
        &project,
        [&project] {
            if (jobs().value(&project) == JobState::Waiting) {
                jobs().remove(&project);
                makeMissingStills(project);
            }
        },
        Qt::SingleShotConnection);
}

void startJob(RecordContext &project)
{
    const DVDLibraryRef dvd = project.disc();
    std::vector<MissingStill> missing
        = dvd ? missingStills(*dvd, project.styleRecords()) : std::vector<MissingStill>();
    if (missing.empty())
        return;
    jobs().insert(&project, JobState::Running);
    QPointer<RecordContext> receiver(&project);
    const std::shared_ptr<const std::atomic<bool>> held = ClipPreviewMaker::shared().heldFlag();
    Discwright::JobRunner::shared().start(
        &project,
        [missing = std::move(missing), receiver, held](
            const Discwright::JobToken &job) -> Discwright::JobRunner::Delivery {
            bool heldBack = false;
            for (const MissingStill &wanted : missing) {
                if (job.isCancelled())
                    break;
                if (held->load()) {
                    heldBack = true;
                    break;
                }
                // A clip whose project was closed needs no still.
                const MediaDataRef clip = wanted.clip.lock();
                const std::shared_ptr<LMFFMovie> movie = clip ? clip->ffmovie() : nullptr;
                if (!movie)
                    continue;
                const QImage still = movie->pictureThumbnailAtTimeSize(
                    wanted.time, QSizeF(kStillWidth, kStillHeight), job.flag());
                // The decoders go before the next clip's open: one clip's at a time.
                movie->releaseDecoders();
                movie->flushOperation();
                if (still.isNull())
                    continue;
                job.deliver([record = wanted.record, still] {
                    // A still made meanwhile (an edit closed) is the newer one.
                    const TempEditDataRef kept = record.lock();
                    if (kept && kept->titleVideoImage().isNull())
                        giveStill(kept, still);
                });
            }
            return [receiver, heldBack] {
                if (!receiver)
                    return;
                const JobState state = jobs().take(receiver.data());
                // Those left wait for the hold's end; those added meanwhile are looked for
                // again, as the walk finds every still still missing.
                if (heldBack || state == JobState::RunningAskedAgain)
                    makeMissingStills(*receiver);
            };
        },
        [receiver](const QString &) {
            if (receiver)
                jobs().remove(receiver.data());
        });
}

} // namespace

bool isMakingMissingStills(const RecordContext &project)
{
    DW_ASSERT_MAIN_THREAD(return false);
    return jobs().contains(&project);
}

void makeMissingStills(RecordContext &project)
{
    DW_ASSERT_MAIN_THREAD(return );
    // A project closed while its job runs or waits is no longer asked about (its job's end is
    // dropped with it).
    const char *const watched = "discwright.missingStillsWatched";
    if (!project.property(watched).toBool()) {
        project.setProperty(watched, true);
        QObject::connect(&project,
                         &QObject::destroyed,
                         [key = static_cast<const QObject *>(&project)] { jobs().remove(key); });
    }
    if (const auto found = jobs().find(&project); found != jobs().end()) {
        // A job waiting for the hold's end walks the project anew when it starts.
        if (*found != JobState::Waiting)
            *found = JobState::RunningAskedAgain;
        return;
    }
    if (ClipPreviewMaker::shared().isHeld()) {
        // Only when something is missing does anything wait.
        const DVDLibraryRef dvd = project.disc();
        if (dvd && !missingStills(*dvd, project.styleRecords()).empty())
            waitForRelease(project);
        return;
    }
    startJob(project);
}

} // namespace TitleStillRefresh
