#pragma once

// The split of a clip into menu titles at its chapter markers, apart from any window: the pieces
// of the kept segments between the markers' source-file times, the copies of the clip that take
// all pieces but the first, and the clip and its copies rewritten to one piece each. Main thread
// (it reads and then changes the clip the windows show). The rewrite (splitClip) writes the clip:
// the chapter editor runs it inside its edit of the clip's title.

#include "app/AppExtention/Convert/MediaData.h"

#include <QString>

namespace ChapterSplit {

// Overlaps this short or shorter are no piece.
constexpr qint64 kShortestPart = 10000;

// The part of the kept segments (segment movies in play order) that lies in [from, to] (origin
// time): one new trim item per overlap longer than kShortestPart, without fades.
MovieTrimItemList getTrimedArray(const VCMovieList &segments, qint64 from, qint64 to);

// The non-empty pieces between 0, every cut's markOriginTime and sourceDuration, in source
// order; none without cuts.
QList<MovieTrimItemList>
pieces(const MarkerItemList &cuts, const VCMovieList &segments, qint64 sourceDuration);

struct Result
{
    enum class Outcome {
        // Fewer than two pieces: the clip stays as it is.
        NoChange,
        // A copy of the clip could not be made: the clip stays as it is; reason says why.
        CopyFailed,
        // The clip takes the first piece, newClips the others (in piece order), when splitClip
        // runs; until then nothing has changed.
        Split,
    };
    Outcome outcome = Outcome::NoChange;
    // The pieces in source order, the clip's first (for Split).
    QList<MovieTrimItemList> pieces;
    MediaDataList newClips;
    QString reason;
};

// The split of clip at its markers: its pieces and the copies of the clip for all but the first.
// Every copy is made before anything changes and nothing is written, so a copy that fails leaves
// everything as it was.
Result prepareSplit(const MediaDataRef &clip);

// For a prepared Split, the clip keeps the first piece and each copy its own; no markers are left
// on any of them. Nothing for another outcome.
void splitClip(const MediaDataRef &clip, const Result &prepared);

} // namespace ChapterSplit
