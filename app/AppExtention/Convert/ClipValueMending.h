#pragma once

// The stored values of a clip brought back into the ranges the editors allow, as a project is
// read. A package is a file anyone can write: a trim of NaN, a start of -2^63, a volume of 1e30 or
// a crop outside the picture would otherwise open without a word and fail, or succeed wrongly,
// only at the end of a production run.
//
// A clip whose media was found is mended against that media (its length, its picture size). An
// offline clip keeps what it stored, so that its edits come back when its file does; only values
// that are no number at all (NaN, infinity) are dropped (a setting then takes the value a new
// clip has, a time is removed, a kept segment without a start or a length goes),
// and its next open with media mends the rest. Plain values: any thread.

#include "app/AppExtention/Convert/MarkerItem.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <cstdint>

namespace ClipValueMending {

// What is known of a clip's media as its values are read.
struct MediaFacts
{
    // The media opened; without it only non-finite values are dropped.
    bool online = false;
    // The whole file's length, engine time.
    int64_t durationUs = 0;
    // The coded frame size; empty for a clip without a picture.
    QSizeF videoSize;
};

// One value that was not as stored: its key (with the trim or marker it belongs to), what was
// stored and what the clip holds now ("dropped" when the value was removed).
struct Mend
{
    QString key;
    QString stored;
    QString now;

    // "key: stored -> now", for the log.
    QString description() const;
};
using Mends = QList<Mend>;

// The most kept segments a clip holds, as the video editor allows them.
inline constexpr int kMaximumTrimCount = 9999;

// Mends the movieAttributes of a clip in place: the clip's window (trimStart, trimStop: inside the
// media, start before stop) and its fades (0 to 5 s, as the fade pop-ups give them); the kept
// segments ("trimArray": finite, inside the window, sorted, non-overlapping, at most
// kMaximumTrimCount, fades 0 to 5 s); the
// volume (0 to 3), the five colour controls (0 to 1), the rotation (a quarter turn), the zoom type,
// the crop (inside the picture, not empty), the subtitle position, the watermark's box and opacity
// and the subtitle shadow. Answers what it changed, in key order.
Mends mendAttributes(QVariantMap &attributes, const MediaFacts &facts);

// Mends a clip's chapter markers in place: both times inside the media. Offline, nothing changes
// (a marker's times are whole numbers, never NaN).
Mends mendMarkers(const MarkerItemList &markers, const MediaFacts &facts);

} // namespace ClipValueMending
