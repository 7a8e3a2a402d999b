#include "app/AppExtention/TitleStillRefresh.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "platform/MainThread.h"

#include <QHash>

namespace TitleStillRefresh {

namespace {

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
                record->setTitleVideoImage(still);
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
}

} // namespace TitleStillRefresh
