/*
 * Works out, for one title, which picture each disc chapter starts on and which disc chapter each
 * of the title's chapters falls in. The constructor adds up the clamped chapter lengths into a
 * running start time and turns each start into a picture with pictureAt. It then sorts that start
 * into the kept, folded or left-out list and records the disc chapter reached. The other members
 * only read those lists or format pictures as dvdauthor times.
 */
#include "Platterkit/authoring/TitleChapterPoints.h"

#include "Platterkit/model/DVDChapterVideo.h"
#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDTitleVideo.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kSecondUs = 1000000;
// A chapter longer than this is taken for a damaged value: 100 hours.
constexpr int64_t kLongestChapterUs = kSecondUs * 3600 * 100;
// Caps how many times a warning lists before it sums up the rest.
constexpr qsizetype kNamedTimes = 10;

} // namespace

// fr and ft are held at 1 or more, so the later divisions by them cannot be by zero.
TitleChapterPoints::TitleChapterPoints(const QList<int64_t> &chapterLengthsUs,
                                       int32_t fr,
                                       int32_t ft)
    : m_fr(std::max(1, fr))
    , m_ft(std::max(1, ft))
{
    int64_t total = 0;
    for (const int64_t length : chapterLengthsUs)
        total += std::clamp<int64_t>(length, 0, kLongestChapterUs);
    // The picture where the title ends, used to fold starts too close to the end.
    const int64_t end = pictureAt(total, m_fr, m_ft);
    const int minUnit = minimumUnitPictures(m_fr, m_ft);

    int64_t start = 0;
    int64_t lastStart = 0;
    int chapter = 1;
    for (qsizetype i = 0; i < chapterLengthsUs.size(); ++i) {
        if (i > 0) {
            const int64_t picture = pictureAt(start, m_fr, m_ft);
            // The distance is measured from the last kept start, not from a folded one. Folding is
            // checked before the 99-chapter limit. Example at 25/1: minUnit is 10, so a start at
            // picture 105 after a kept start at 100 is folded.
            if (picture - lastStart < minUnit || end - picture < minUnit) {
                m_folded.append(picture);
            } else if (chapter >= kMaxChapters) {
                m_leftOut.append(picture);
            } else {
                m_starts.append(picture);
                lastStart = picture;
                ++chapter;
            }
        }
        // Added for every title chapter, including folded and left-out ones, which take the disc
        // chapter they play in. Index 0 is always 1.
        m_discChapters.append(chapter);
        start += std::clamp<int64_t>(chapterLengthsUs[i], 0, kLongestChapterUs);
    }
}

TitleChapterPoints TitleChapterPoints::forTitle(const DVDTitleVideo &title, const DVDLibrary &disc)
{
    QList<int64_t> lengths;
    for (const ObjectRef &object : title.chapters()) {
        const DVDChapterVideo *chapter = platform::conformsTo<DVDChapterVideo>(object);
        const double seconds = chapter ? chapter->duration() : 0.0;
        // Whole microseconds, as the clips count them; a damaged value adds nothing.
        const double us = std::isfinite(seconds) ? seconds * double(kSecondUs) : 0.0;
        lengths.append(std::llround(std::clamp(us, 0.0, double(kLongestChapterUs))));
    }
    const auto [frameTime, framerate] = disc.dvdVideoTimebase();
    return TitleChapterPoints(
        lengths, int32_t(std::lround(framerate)), int32_t(std::lround(frameTime)));
}

int TitleChapterPoints::discChapter(qsizetype chapterIndex) const
{
    // An index out of range gives 1, the chapter every title begins with.
    return m_discChapters.value(chapterIndex, 1);
}

QString TitleChapterPoints::cellTime(int64_t picture) const
{
    // Rounds up to the hundredth, computed in 128 bits so picture × ft × 100 cannot overflow.
    // Example at 25/1: picture 37 gives 3700 / 25 = 148, printed as "00:00:01.48".
    const auto hundredths = static_cast<long long>(
        (__int128(std::max<int64_t>(picture, 0)) * m_ft * 100 + m_fr - 1) / m_fr);
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld",
                             hundredths / 360000,
                             (hundredths / 6000) % 60,
                             (hundredths / 100) % 60,
                             hundredths % 100);
}

QString TitleChapterPoints::cellTimes(const QList<int64_t> &pictures) const
{
    QStringList times;
    for (qsizetype i = 0; i < std::min(pictures.size(), kNamedTimes); ++i)
        times.append(cellTime(pictures[i]));
    QString text = times.join(QStringLiteral(", "));
    if (pictures.size() > kNamedTimes)
        text += QStringLiteral(" and %1 more").arg(pictures.size() - kNamedTimes);
    return text;
}

int64_t TitleChapterPoints::pictureAt(int64_t timeUs, int32_t fr, int32_t ft)
{
    // As the title conversion places its segments on the output timeline.
    const __int128 unit = __int128(std::max(1, ft)) * kSecondUs;
    // Equals floor(t × fr / (ft × 10⁶) + ½), so a half picture rounds up. Example at 25/1:
    // 1,020,000 µs gives 52,000,000 / 2,000,000 = 26.
    return int64_t((2 * __int128(std::max<int64_t>(timeUs, 0)) * std::max(1, fr) + unit)
                   / (2 * unit));
}

int TitleChapterPoints::minimumUnitPictures(int32_t fr, int32_t ft)
{
    fr = std::max(1, fr);
    ft = std::max(1, ft);
    // The smallest count of pictures lasting 0.4 s or more: n * ft / fr >= 4 / 10.
    return int((int64_t(4) * fr + int64_t(10) * ft - 1) / (int64_t(10) * ft));
}
