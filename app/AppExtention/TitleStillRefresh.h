#pragma once

// Title stills that show a frame of a clip are re-made when the clip's frames change (its kept
// segments, crop, effects): the video editor on closing, the chapter editor after a split, the
// menu canvas after a new title element. Also the rule by which a title element finds the clip
// its still comes from, which the title dialog uses for its time slider.
//
// Main thread: each still is made synchronously by the clip's engine movie, one after another.
// A still opens its clip's decoders, which hold frame threads and picture pools; they are let go
// once the still is made, so that a walk over hundreds of titles holds one clip's decoders at a
// time, never all of them. The stills never made (a project read, titles never edited) are made
// on a job of the application's runner, the same way one clip at a time, and each reaches its
// record on the main thread. Every still is written through the project the record belongs to
// (RecordContext::takeTitleStill), as no edit of the person's.

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/RecordContext.h"
#include "app/AppExtention/Convert/TempEditData.h"

#include <memory>
#include <vector>

namespace TitleStillRefresh {

// The size every still is made at.
constexpr double kStillWidth = 480.0;
constexpr double kStillHeight = 320.0;

// The clip a title element's still comes from: for an element leading to a page, the first clip
// of the first title element on that page whose title has clips; otherwise the first clip of its
// title. Null when there is none.
MediaDataRef pictureClipForItem(const DVDMenuItem &item);

// The picture clip of the menu canvas's current element; null without one.
MediaDataRef currentMediaMediaData(const DVDMenuItemRef &currentItem);

// For every title element of dvd's pages that has a style record (the first in records) and a
// picture clip: the record's still becomes the clip's frame at the record's stored time, fitted
// into 480 x 320, whatever the clip's length now is. Elements without either keep their stills,
// and so does an element whose clip yields no picture at that time.
void b_updateTitleUseImageWhenVideoEditChanged(const DVDLibrary &dvd,
                                               const TempEditDataList &records);
// The same over the project's disc and records, then what shows them redraws.
void b_updateTitleUseImageWhenVideoEditChanged(RecordContext &project);

// As b_updateTitleUseImageWhenVideoEditChanged, but only for the elements whose picture clip is
// changed: after one clip's edits the other clips' frames are what they were, and re-making their
// stills would cost one decode per title of the project. Nothing without a clip.
void b_updateTitleUseImageWhenClipChanged(const DVDLibrary &dvd,
                                          const TempEditDataList &records,
                                          const MediaData &changed);
// The same over the disc and records of the project the clip's title belongs to; what shows the
// elements whose stills changed redraws them (each record asks); then the stills of the project
// that were never made are made (makeMissingStills), whatever their clips. Nothing for a clip of
// no project's title.
void b_updateTitleUseImageWhenClipChanged(const MediaDataRef &changed);

// A title element's still that was never made (its record's still is empty), with what making it
// takes: the element's record, its picture clip and the clip's time the still shows (the record's
// time, brought inside the clip's kept pieces as an edit brings it).
struct MissingStill
{
    std::weak_ptr<TempEditData> record;
    std::weak_ptr<MediaData> clip;
    qint64 time = 0;
};
// Every element of dvd's pages that has a style record (the first in records) and a picture clip
// and whose still was never made, in page order. Main thread.
std::vector<MissingStill> missingStills(const DVDLibrary &dvd, const TempEditDataList &records);

// Makes the project's missing stills (missingStills) on a job, one clip's decoders at a time, each
// let go once its still is made; each still reaches its record on the main thread, unless the
// record was given one meanwhile or is gone. A call while the project's job runs makes the job
// look again once it ends, so an element added meanwhile gets its still too. While the clip
// stills are held (ClipPreviewMaker::hold: the video editor, a production run) none starts, and
// a job stops before its next still; the rest are made once the last hold is let go. Main thread.
void makeMissingStills(RecordContext &project);
// Whether the project's job runs, or waits for the clip stills' hold to end. Main thread.
bool isMakingMissingStills(const RecordContext &project);

} // namespace TitleStillRefresh
