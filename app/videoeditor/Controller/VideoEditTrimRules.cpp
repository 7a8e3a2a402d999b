/*
 * Rules behind the video editor's trim list and fields, taking the current trims, the selected
 * index and microsecond values (divided by 1,000,000 into seconds) and returning verdicts or new
 * lists without touching any window. The two edge setters copy the whole list and replace only the
 * selected item, keeping its fades, so the caller swaps in the result. The audio menu, the stored
 * tag and the stream set all use kAllTracksTag as the every-stream marker.
 */
#include "app/videoeditor/Controller/VideoEditTrimRules.h"

#include "app/AppExtention/Function/TimeText.h"
#include "app/videoeditor/View/COMVEProgressBarGeometry.h"
#include "platform/StringTable.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace VideoEditTrimRules {

namespace {

// True only for an index that is neither the progress bar's no-selection value nor outside the
// list, so an empty list never has a selection and both setters return nullopt.
bool hasSelection(const MovieTrimItemList &trims, int selected)
{
    return !COMVEProgressBarGeometry::isNoSelection(selected) && selected >= 0
           && selected < trims.size();
}

} // namespace

bool addTrimEnable(const MovieTrimItemList &trims, int64_t currentTimeUs, int64_t durationUs)
{
    // Example: a playhead at 4.5 s with a trim from 5 to 8 s gives t1 = 5.5 inside that trim, so
    // Add is refused.
    const float t = float(double(currentTimeUs) / 1000000.0);
    const float t1 = t + 1.0f;
    for (const MovieTrimItemRef &trim : trims) {
        const double start = trim->start();
        const double stop = trim->stop();
        if (start <= t && t <= stop)
            return false;
        if (start <= t1 && t1 <= stop)
            return false;
    }
    // With no trim in the way, a playhead at 9.5 s passes on a 10.5 s timeline and fails on a 10 s
    // one.
    return t1 <= double(durationUs) / 1000000.0;
}

std::optional<TypedEdge>
setSelectedStartTime(const MovieTrimItemList &trims, int selected, int64_t valueUs)
{
    if (!hasSelection(trims, selected))
        return std::nullopt;
    const MovieTrimItem &old = *trims[selected];
    const double s = double(valueUs) / 1000000.0;
    TypedEdge edge;
    // Compared with the typed value before clamping, so a value that only gets clamped back still
    // asks for a seek.
    edge.doSeek = std::fabs(s - old.start()) > 0.001;
    const double lower = selected >= 1 ? trims[selected - 1]->stop() : 0.0;
    const double stop = old.stop();
    // Example: trims 0–5 s and 10–20 s with the second selected: typing 3 s gives 5 (the previous
    // stop), and typing 25 s gives 19, leaving a 1 s trim.
    const float newStart = std::min(float(stop - 1.0), std::max(float(lower), float(s)));
    edge.trims = trims;
    edge.trims[selected]
        = MovieTrimItem::item(newStart, stop - double(newStart), old.fadeIn(), old.fadeOut());
    return edge;
}

std::optional<TypedEdge> setSelectedEndTime(const MovieTrimItemList &trims,
                                            int selected,
                                            int64_t valueUs,
                                            int64_t durationUs)
{
    if (!hasSelection(trims, selected))
        return std::nullopt;
    const MovieTrimItem &old = *trims[selected];
    const double s = double(valueUs) / 1000000.0;
    TypedEdge edge;
    edge.doSeek = std::fabs(s - old.stop()) > 0.001;
    // The last trim is bounded by the timeline's end, converted from microseconds like the typed
    // value.
    const double upper = selected + 1 < trims.size() ? trims[selected + 1]->start()
                                                     : double(durationUs) / 1000000.0;
    // Example: a trim starting at 10 s followed by one at 30 s: typing 10.4 s gives 11, and typing
    // 40 s gives 30.
    const float newEnd = std::min(float(upper), std::max(float(old.start() + 1.0), float(s)));
    edge.trims = trims;
    edge.trims[selected] = MovieTrimItem::item(
        old.start(), double(newEnd) - old.start(), old.fadeIn(), old.fadeOut());
    return edge;
}

float volumeFromField(double percent)
{
    float volume = float(percent / 100.0);
    volume = std::min(volume, 3.0f);
    volume = std::max(volume, 0.0f);
    return volume;
}

QString timeStrFromSecond(double seconds)
{
    return Discwright::TimeText::timeStrFromSecond(seconds);
}

QList<AudioTrackEntry> audioTrackEntries(qsizetype streamCount)
{
    QList<AudioTrackEntry> entries;
    const QString format = platform::localizedString("Audio Track %d");
    for (qsizetype i = 0; i < streamCount; ++i) {
        QString title = format;
        // Every %d in the localized text takes the 1-based number, so stream 0 shows as track 1.
        title.replace("%d", QString::number(i + 1));
        entries.append({title, int(i)});
    }
    // Always appended last, so a clip with no streams still offers this one entry.
    entries.append({platform::localizedString("All Tracks"), kAllTracksTag});
    return entries;
}

qint64 mendedAudioTrackTag(qint64 tag, qsizetype streamCount)
{
    // Example: tag 2 with two streams is out of range (only tags 0 and 1 exist) and becomes
    // kAllTracksTag.
    if (tag == kAllTracksTag || (tag >= 0 && tag < streamCount))
        return tag;
    return kAllTracksTag;
}

std::optional<QSet<int>> audioStreamsForTag(int tag)
{
    if (tag == kAllTracksTag)
        return std::nullopt;
    // Any other tag is used as one stream index as given; mendedAudioTrackTag is what keeps a
    // stored tag inside the clip.
    return QSet<int>{tag};
}

} // namespace VideoEditTrimRules
