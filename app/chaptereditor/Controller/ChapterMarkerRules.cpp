/*
 * Each rule is a loop over the kept segments or over an ascending list of points, and nothing is
 * kept between calls. The two clocks convert by walking the segments in order and adding up the
 * durations of those already passed. markerPlaces is built on showTimeForOrigin and totalDuration.
 * automaticTimes accepts only an interval that isUsableInterval allows, which is what keeps its
 * loop finite.
 */
#include "app/chaptereditor/Controller/ChapterMarkerRules.h"

#include <algorithm>
#include <cmath>

namespace ChapterMarkerRules {

qint64 totalDuration(const MovieTrimItemList &segments)
{
    qint64 total = 0;
    for (const auto &segment : segments)
        total += segment->durationTime();
    return total;
}

// Example with kept segments 10s–20s and 30s–40s, each lasting 10s: origin 25s passes the first
// segment (offset 10s) and lies before 30s, so it shows at 10s; origin 35s gives 10s + 5s = 15s;
// origin 50s leaves the loop with show still 50s.
qint64 showTimeForOrigin(qint64 origin, const MovieTrimItemList &segments)
{
    qint64 offset = 0;
    qint64 show = origin;
    for (const auto &segment : segments) {
        if (origin < segment->startTime()) {
            show = offset;
            break;
        }
        if (origin <= segment->stopTime()) {
            show = offset + origin - segment->startTime();
            break;
        }
        offset += segment->durationTime();
    }
    // An origin past every segment keeps its own value in the loop, so this cap is what pulls it
    // down to the total (50s becomes 20s in the example above).
    return std::min(show, totalDuration(segments));
}

std::optional<qint64> originTimeForShow(qint64 show, const MovieTrimItemList &segments)
{
    qint64 rest = show;
    for (const auto &segment : segments) {
        // Strict comparison: in the example, show 10s has rest 10s in the first segment, and 10s +
        // 10s is not before 20s, so it carries on to the second segment with rest 0 and answers
        // 30s.
        if (segment->startTime() + rest < segment->stopTime())
            return segment->startTime() + rest;
        rest -= segment->durationTime();
    }
    return std::nullopt;
}

bool MarkerPlaces::differFrom(const MarkerItemList &markers) const
{
    if (markers.size() != showTimes.size())
        return true;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        if (markers[i]->markShowTime() != showTimes[i] || markers[i]->canShow() != shown[i])
            return true;
    }
    return false;
}

MarkerPlaces markerPlaces(const MarkerItemList &markers, const MovieTrimItemList &segments)
{
    MarkerPlaces places;
    places.total = totalDuration(segments);
    qint64 previous = 0;
    for (const auto &marker : markers) {
        const qint64 show = showTimeForOrigin(marker->markOriginTime(), segments);
        // previous starts at 0 and follows every marker, hidden ones included, so each marker is
        // judged against its direct predecessor.
        const bool nearPrevious = std::llabs(show - previous) < kHideDistance;
        const bool nearEnd = std::llabs(places.total - show) < kHideDistance;
        places.showTimes.append(show);
        places.shown.append(!nearPrevious && !nearEnd);
        previous = show;
    }
    return places;
}

bool mayAddAt(qint64 c, const QList<qint64> &points)
{
    for (const qint64 point : points) {
        // With a point at 5s, any c from just over 4s to just under 6s is refused; exactly 4s or
        // 6s is allowed.
        if (point - kSecond < c && c < point + kSecond)
            return false;
    }
    return true;
}

qsizetype insertionIndex(const MarkerItemList &markers, qint64 origin)
{
    for (qsizetype i = 0; i < markers.size(); ++i) {
        if (markers[i]->markOriginTime() > origin)
            return i;
    }
    return markers.size();
}

std::optional<qint64> clampedMoveTime(qint64 t, qint64 previous, qint64 next)
{
    // Example: with previous 10s and next 30s, t 5s becomes 11s and t 35s becomes 29s. With
    // previous 10s and next 11.5s, max gives 11s, then min cuts it to 10.5s.
    if (next - previous <= kSecond)
        return std::nullopt;
    return std::min(std::max(previous + kSecond, t), next - kSecond);
}

std::optional<qint64> previousPointTime(qint64 c, const QList<qint64> &points)
{
    // Over points [0, 10s, 20s]: c 15s gives 10s, c 10s gives 0, c 25s gives 10s, c 0 gives 0.
    // Over the single point [5s], c 3s gives none.
    if (points.isEmpty() || c < 0)
        return std::nullopt;
    if (c == points.first())
        return points.first();
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        if (points[i] < c && c <= points[i + 1])
            return points[i];
    }
    if (c > points.last())
        return points.size() >= 2 ? points[points.size() - 2] : points.last();
    return std::nullopt;
}

std::optional<qint64> nextPointTime(qint64 c, const QList<qint64> &points)
{
    for (const qint64 point : points) {
        if (point > c)
            return point;
    }
    return std::nullopt;
}

qint64 nudgedTime(qint64 c, qint64 duration, int direction)
{
    // The step is 50000 (0.05 s). From c 30000 backwards the sum is −20000, which the clamp raises
    // to 0.
    const auto t = qint64(double(c) + double(direction) * 0.05 * double(kSecond));
    return std::max<qint64>(std::min(t, duration), 0);
}

int intervalSeconds(int tag, double customSeconds)
{
    if (tag != 0)
        return tag * 60;
    // Values that are NaN, infinite or out of range are turned away before the int conversion.
    // They answer 0, which isUsableInterval refuses.
    if (!std::isfinite(customSeconds) || std::fabs(customSeconds) > 1e9)
        return 0;
    return int(std::trunc(customSeconds));
}

bool isUsableInterval(int seconds)
{
    return seconds >= 1;
}

QList<qint64> automaticTimes(double totalSeconds, int intervalSeconds)
{
    QList<qint64> times;
    if (!isUsableInterval(intervalSeconds))
        return times;
    const float gap = float(intervalSeconds);
    // Example: a total of 185s with interval 60 gives 60s, 120s and 180s, because 184 ≥ 180; the
    // next step, 240s, stops the loop.
    for (float t = gap; totalSeconds - 1.0 >= double(t); t += gap)
        times.append(qint64(t * float(kSecond)));
    return times;
}

} // namespace ChapterMarkerRules
