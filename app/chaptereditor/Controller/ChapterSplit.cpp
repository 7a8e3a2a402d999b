/*
 * Splitting runs in two calls that must come in order: prepareSplit works out the pieces and makes
 * every copy without writing anything, then splitClip rewrites the clip and its copies from that
 * result. The pieces come from cutting each kept segment's trim range at the markers' origin
 * times. Every copy is unarchived from one archive of the clip, with the project's package path
 * passed in so the copy can find its media.
 */
#include "app/chaptereditor/Controller/ChapterSplit.h"

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"

#include <algorithm>

namespace ChapterSplit {

MovieTrimItemList getTrimedArray(const VCMovieList &segments, qint64 from, qint64 to)
{
    MovieTrimItemList piece;
    for (const auto &segment : segments) {
        // Overlap of [from, to] with the segment's trim range. Example: a segment trimmed to
        // 5s–15s with from 10s and to 30s keeps 10s–15s, 5s long, which becomes one trim item of
        // start 10s and duration 5s.
        const qint64 start = std::max(from, segment->trimStart());
        const qint64 stop = std::min(to, segment->trimStop());
        if (stop - start > kShortestPart)
            piece.append(MovieTrimItem::item(lm_ff_time_to_double(start),
                                             lm_ff_time_to_double(stop - start)));
    }
    return piece;
}

QList<MovieTrimItemList>
pieces(const MarkerItemList &cuts, const VCMovieList &segments, qint64 sourceDuration)
{
    QList<MovieTrimItemList> made;
    if (cuts.isEmpty())
        return made;
    qint64 from = 0;
    // The loop runs one more time than there are cuts; the last range ends at the source's
    // duration. Example: cuts at 20s and 50s in a 60s source give [0,20s], [20s,50s] and
    // [50s,60s]. A range with no kept footage is dropped, so fewer pieces can come out.
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qint64 to = i < cuts.size() ? cuts[i]->markOriginTime() : sourceDuration;
        MovieTrimItemList piece = getTrimedArray(segments, from, to);
        if (!piece.isEmpty())
            made.append(piece);
        from = to;
    }
    return made;
}

Result prepareSplit(const MediaDataRef &clip)
{
    DW_ASSERT_MAIN_THREAD();
    Result result;
    const VCMovieRef movie = clip ? clip->movie() : nullptr;
    const auto source = clip ? clip->ffmovie() : nullptr;
    // Result starts as NoChange, so a clip without a movie or source leaves everything as it is.
    if (!movie || !source)
        return result;
    const QList<MovieTrimItemList> cut
        = pieces(clip->markerArray(), movie->validVCMovies(), source->duration());
    // One piece would only rewrite the clip's segments and drop its markers for no new title.
    if (cut.size() < 2)
        return result;

    QString error;
    // The clip is archived once, and each copy is a separate unarchive of those same bytes.
    const QByteArray archive
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(clip)), &error);
    // The copies open their media where the clip's project keeps it.
    QVariantMap userInfo;
    if (const QString package = clip->projectPackagePath(); !package.isEmpty())
        userInfo.insert(MediaData::packagePathInfoKey(), package);
    MediaDataList copies;
    // The loop stops early when archiving produced nothing or a copy has no movie. The count check
    // below catches both cases, and error holds the last message the archiver or unarchiver set.
    for (qsizetype i = 1; i < cut.size() && !archive.isEmpty(); ++i) {
        auto copy = std::dynamic_pointer_cast<MediaData>(platform::objectFromVariant(
            platform::KeyedUnarchiver::unarchive(archive, userInfo, &error)));
        if (!copy || !copy->movie())
            break;
        copies.append(copy);
    }
    if (copies.size() != cut.size() - 1) {
        result.outcome = Result::Outcome::CopyFailed;
        result.reason
            = error.isEmpty() ? QStringLiteral("the copy of the clip has no media") : error;
        return result;
    }
    result.outcome = Result::Outcome::Split;
    result.pieces = cut;
    result.newClips = copies;
    return result;
}

void splitClip(const MediaDataRef &clip, const Result &prepared)
{
    DW_ASSERT_MAIN_THREAD(return );
    // The size check guarantees that newClips[i] has pieces[i + 1] to take.
    if (prepared.outcome != Result::Outcome::Split || !clip || !clip->movie()
        || prepared.pieces.size() != prepared.newClips.size() + 1)
        return;
    clip->movie()->setTrimArray(prepared.pieces.first());
    clip->setMarkerArray({});
    for (qsizetype i = 0; i < prepared.newClips.size(); ++i) {
        const MediaDataRef &copy = prepared.newClips[i];
        copy->movie()->setTrimArray(prepared.pieces[i + 1]);
        copy->setMarkerArray({});
    }
}

} // namespace ChapterSplit
