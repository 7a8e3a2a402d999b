#include "app/AppExtention/Convert/ClipValueMending.h"

#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "platform/GeometryText.h"
#include "platform/Object.h"

#include <QRectF>
#include <QVariantList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ClipValueMending {
namespace {

constexpr double kTicksPerSecond = 1000000.0;
// Half a tick: the editor's seconds go through doubles, so a segment it ended at the clip's end
// may read back a hair past it. Only more than this counts as outside.
constexpr double kSecondsSlack = 0.5 / kTicksPerSecond;
// The longest fade the fade pop-ups offer. A fade may outlast its segment (the engine then shares
// the segment between the two fades), so its own length is no bound.
constexpr double kLongestFadeSeconds = 5.0;
constexpr qint64 kLongestFadeTicks = qint64(kLongestFadeSeconds * kTicksPerSecond);

bool isFloating(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool isWholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QString shown(double number)
{
    return QString::number(number, 'g', 17);
}

QString shown(const QVariant &value)
{
    if (isAbsent(value))
        return QStringLiteral("absent");
    if (isFloating(value))
        return shown(value.toDouble());
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

// A stored number: absent, not a number at all (NaN, infinity, or a value of another kind), or a
// finite value.
struct Stored
{
    enum class Kind { Absent, NotFinite, Finite };
    Kind kind = Kind::Absent;
    double number = 0.0;
};

Stored storedNumber(const QVariant &value)
{
    if (isAbsent(value))
        return {};
    if (isWholeNumber(value))
        return {Stored::Kind::Finite,
                value.typeId() == QMetaType::ULongLong ? double(value.toULongLong())
                                                       : double(value.toLongLong())};
    if (value.typeId() == QMetaType::Bool)
        return {Stored::Kind::Finite, value.toBool() ? 1.0 : 0.0};
    if (isFloating(value)) {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return {Stored::Kind::Finite, number};
    }
    return {Stored::Kind::NotFinite, 0.0};
}

// A stored time in ticks; a floating value is rounded and one past the range of ticks is held to
// it. Absent or not finite answers nothing.
std::optional<qint64> storedTime(const QVariant &value, bool *notFinite)
{
    *notFinite = false;
    if (isAbsent(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::ULongLong) {
        const qulonglong ticks = value.toULongLong();
        return ticks > qulonglong(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(ticks);
    }
    if (isWholeNumber(value))
        return value.toLongLong();
    const Stored stored = storedNumber(value);
    if (stored.kind != Stored::Kind::Finite) {
        *notFinite = true;
        return std::nullopt;
    }
    // 2^63 is exact as a double; anything at or past it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (stored.number >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (stored.number <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::llround(stored.number));
}

void note(Mends &mends, const QString &key, const QString &stored, const QString &now)
{
    mends.append({key, stored, now});
}

// A setting of one number between lowest and highest, with the value a new clip has.
struct Range
{
    const char *key;
    double initial;
    double lowest;
    double highest;
};

// The sliders and fields of the video editor: volume 0 to 300 %, the colour sliders 0 to 1, the
// subtitle position 0 to 90 % of the picture height, the opacity 0 to 100 %, the shadow's pop-ups.
const Range kRanges[] = {
    {"saturation", 0.5, 0.0, 1.0},
    {"brightness", 0.5, 0.0, 1.0},
    {"contrast", 0.25, 0.0, 1.0},
    {"hue", 0.5, 0.0, 1.0},
    {"sharpness", 0.5, 0.0, 1.0},
    {"subtitlePosition", 0.0, 0.0, 0.9},
    {"volume", 1.0, 0.0, 3.0},
    {"watermarkOpacity", 1.0, 0.0, 1.0},
    {"subtitleShadowWidth", 2.0, 0.0, 10.0},
    {"subtitleShadowOffsetX", 0.5, -3.0, 3.0},
    {"subtitleShadowOffsetY", 0.5, -3.0, 3.0},
};

void mendRanges(QVariantMap &attributes, const MediaFacts &facts, Mends &mends)
{
    for (const Range &range : kRanges) {
        const QString key = QString::fromLatin1(range.key);
        const auto found = attributes.find(key);
        if (found == attributes.end())
            continue;
        const Stored stored = storedNumber(*found);
        if (stored.kind == Stored::Kind::Absent)
            continue;
        if (stored.kind == Stored::Kind::NotFinite) {
            // Offline, a value of another kind is left for the next open with media to judge.
            if (!facts.online && !isFloating(*found))
                continue;
            // The initial value rather than none: a clip key left out would read back as 0.
            note(mends, key, shown(*found), shown(range.initial));
            *found = range.initial;
            continue;
        }
        if (!facts.online)
            continue;
        const double held = std::clamp(stored.number, range.lowest, range.highest);
        if (held != stored.number) {
            note(mends, key, shown(*found), shown(held));
            *found = held;
        }
    }
}

void mendRotation(QVariantMap &attributes, const MediaFacts &facts, Mends &mends)
{
    const QString key = QStringLiteral("rotate");
    const auto found = attributes.find(key);
    if (found == attributes.end())
        return;
    const Stored stored = storedNumber(*found);
    if (stored.kind == Stored::Kind::Absent)
        return;
    if (!facts.online && !(stored.kind == Stored::Kind::NotFinite && isFloating(*found)))
        return;
    // The rotate buttons store only whole quarter turns.
    double turned = 0.0;
    if (stored.kind == Stored::Kind::Finite) {
        double quarters = std::fmod(std::round(stored.number / 90.0), 4.0);
        if (quarters < 0)
            quarters += 4.0;
        turned = quarters * 90.0;
    }
    if (stored.kind != Stored::Kind::Finite || turned != stored.number) {
        note(mends, key, shown(*found), shown(turned));
        *found = turned;
    }
}

void mendZoomType(QVariantMap &attributes, const MediaFacts &facts, Mends &mends)
{
    const QString key = QStringLiteral("zoomType");
    const auto found = attributes.find(key);
    if (found == attributes.end())
        return;
    const Stored stored = storedNumber(*found);
    if (stored.kind == Stored::Kind::Absent)
        return;
    if (!facts.online && !(stored.kind == Stored::Kind::NotFinite && isFloating(*found)))
        return;
    const bool known = stored.kind == Stored::Kind::Finite && stored.number >= 1.0
                       && stored.number <= 6.0 && std::trunc(stored.number) == stored.number;
    if (!known) {
        note(mends, key, shown(*found), QStringLiteral("2"));
        *found = 2;
    }
}

// The watermark box in fractions of the output picture: its place inside the picture, its size
// no larger than what the picture leaves past that place, as the watermark fields hold them.
void mendWatermarkRect(QVariantMap &attributes, const MediaFacts &facts, Mends &mends)
{
    const QString key = QStringLiteral("watermarkRectString");
    const auto found = attributes.find(key);
    if (!facts.online || found == attributes.end() || isAbsent(*found)
        || !found->canConvert<QString>())
        return;
    const QRectF stored = platform::rectFromString(found->toString());
    const double x = std::clamp(stored.x(), 0.0, 1.0);
    const double y = std::clamp(stored.y(), 0.0, 1.0);
    const QRectF box(
        x, y, std::clamp(stored.width(), 0.0, 1.0 - x), std::clamp(stored.height(), 0.0, 1.0 - y));
    if (box != stored) {
        const QString text = platform::stringFromRect(box);
        note(mends, key, found->toString(), text);
        *found = text;
    }
}

void mendCrop(QVariantMap &attributes, const MediaFacts &facts, Mends &mends)
{
    const QString key = QStringLiteral("cropRectString");
    const auto found = attributes.find(key);
    const double width = facts.videoSize.width();
    const double height = facts.videoSize.height();
    if (!facts.online || found == attributes.end() || isAbsent(*found) || !(width > 0)
        || !(height > 0))
        return;
    const QRectF whole(0, 0, width, height);
    QRectF crop
        = found->canConvert<QString>() ? platform::rectFromString(found->toString()) : QRectF();
    // The crop fields keep the rectangle inside the coded frame; an empty one shows nothing. (The
    // text reader takes a number too large to read as 0.)
    const double x = std::clamp(crop.x(), 0.0, width);
    const double y = std::clamp(crop.y(), 0.0, height);
    crop = QRectF(
        x, y, std::clamp(crop.width(), 0.0, width - x), std::clamp(crop.height(), 0.0, height - y));
    if (!(crop.width() > 0) || !(crop.height() > 0))
        crop = whole;
    const QString text = platform::stringFromRect(crop);
    if (platform::rectFromString(found->toString()) != crop) {
        note(mends, key, shown(*found), text);
        *found = text;
    }
}

void mendShadow(QVariantMap &attributes, const MediaFacts &facts, Mends &mends)
{
    const QString key = QStringLiteral("subtitleShadow");
    const auto found = attributes.find(key);
    if (found == attributes.end() || isAbsent(*found) || !found->canConvert<QVariantMap>())
        return;
    QVariantMap shadow = found->toMap();
    const Range parts[] = {
        {"blurRadius", 2.0, 0.0, 10.0}, {"offsetX", 0.5, -3.0, 3.0}, {"offsetY", 0.5, -3.0, 3.0}};
    bool changed = false;
    for (const Range &part : parts) {
        const QString name = QString::fromLatin1(part.key);
        const Stored stored = storedNumber(shadow.value(name));
        if (stored.kind == Stored::Kind::Absent)
            continue;
        if (!facts.online
            && !(stored.kind == Stored::Kind::NotFinite && isFloating(shadow.value(name))))
            continue;
        const double held = stored.kind == Stored::Kind::Finite
                                ? std::clamp(stored.number, part.lowest, part.highest)
                                : part.initial;
        if (stored.kind != Stored::Kind::Finite || held != stored.number) {
            note(mends, key + QLatin1Char('.') + name, shown(shadow.value(name)), shown(held));
            shadow.insert(name, held);
            changed = true;
        }
    }
    if (changed)
        *found = shadow;
}

// The clip's window [start, stop) on the file's clock, as mended.
struct Window
{
    qint64 start = 0;
    qint64 stop = 0;
};

Window mendWindow(QVariantMap &attributes, const MediaFacts &facts, Mends &mends)
{
    const QString startKey = QStringLiteral("trimStart");
    const QString stopKey = QStringLiteral("trimStop");
    bool startNotFinite = false;
    bool stopNotFinite = false;
    const QVariant storedStart = attributes.value(startKey);
    const QVariant storedStop = attributes.value(stopKey);
    const std::optional<qint64> start = storedTime(storedStart, &startNotFinite);
    const std::optional<qint64> stop = storedTime(storedStop, &stopNotFinite);
    if (!facts.online) {
        if (startNotFinite && isFloating(storedStart)) {
            note(mends, startKey, shown(storedStart), QStringLiteral("dropped"));
            attributes.remove(startKey);
        }
        if (stopNotFinite && isFloating(storedStop)) {
            note(mends, stopKey, shown(storedStop), QStringLiteral("dropped"));
            attributes.remove(stopKey);
        }
        return {start.value_or(0), stop.value_or(0)};
    }
    const qint64 length = facts.durationUs;
    Window window{start.value_or(0), stop.value_or(length)};
    // A clip starts inside its file, and stops after its start and no later than the file. (Of a
    // file without a length only the order is known; a start of 0 or more also keeps the window's
    // length inside the range of ticks.)
    if (window.start < 0 || (length > 0 && window.start >= length))
        window.start = 0;
    if (length > 0 && (window.stop > length || window.stop <= window.start))
        window.stop = length;
    else if (window.stop < window.start)
        window.stop = window.start;
    // Only a window some value of which was stored is written: an empty record keeps the whole
    // clip as it always did.
    const bool anyStored = !attributes.isEmpty();
    if (anyStored && (startNotFinite || !start || *start != window.start)) {
        if (start || startNotFinite || window.start != 0)
            note(mends, startKey, shown(storedStart), QString::number(window.start));
        attributes.insert(startKey, window.start);
    }
    if (anyStored && (stopNotFinite || !stop || *stop != window.stop)) {
        note(mends, stopKey, shown(storedStop), QString::number(window.stop));
        attributes.insert(stopKey, window.stop);
    }
    for (const char *name : {"fadeIn", "fadeOut"}) {
        const QString key = QString::fromLatin1(name);
        bool notFinite = false;
        const QVariant stored = attributes.value(key);
        const std::optional<qint64> fade = storedTime(stored, &notFinite);
        if (!fade && !notFinite)
            continue;
        const qint64 held = fade ? std::clamp<qint64>(*fade, 0, kLongestFadeTicks) : 0;
        if (!fade || *fade != held) {
            note(mends, key, shown(stored), QString::number(held));
            attributes.insert(key, held);
        }
    }
    return window;
}

struct Segment
{
    double start = 0.0;
    double stop = 0.0;
    double fadeIn = 0.0;
    double fadeOut = 0.0;
    // Its place in the stored list, from 1, for the log.
    qsizetype place = 0;
    bool changed = false;
};

QString trimKey(qsizetype place, const char *field)
{
    return QStringLiteral("trimArray[%1].%2").arg(place).arg(QLatin1String(field));
}

void mendTrims(QVariantMap &attributes, const MediaFacts &facts, const Window &window, Mends &mends)
{
    const QString key = QStringLiteral("trimArray");
    const auto found = attributes.find(key);
    if (found == attributes.end() || isAbsent(*found))
        return;
    if (!found->canConvert<QVariantList>()) {
        if (facts.online) {
            note(mends, key, shown(*found), QStringLiteral("dropped"));
            attributes.erase(found);
        }
        return;
    }
    const QVariantList stored = found->toList();
    const double lowest = double(window.start) / kTicksPerSecond;
    const double highest = double(window.stop) / kTicksPerSecond;
    QList<Segment> segments;
    bool changed = false;
    qsizetype place = 0;
    for (const QVariant &value : stored) {
        ++place;
        const auto trim = platform::objectCast<MovieTrimItem>(platform::objectFromVariant(value));
        if (!trim) {
            // Null entries are skipped where the list is used; offline they stay as they were.
            continue;
        }
        Segment segment{trim->start(),
                        trim->start() + trim->duration(),
                        trim->fadeIn(),
                        trim->fadeOut(),
                        place};
        if (!std::isfinite(trim->start()) || !std::isfinite(trim->duration())) {
            note(mends,
                 trimKey(place, std::isfinite(trim->start()) ? "duration" : "start"),
                 shown(std::isfinite(trim->start()) ? trim->duration() : trim->start()),
                 QStringLiteral("dropped"));
            changed = true;
            continue;
        }
        for (auto [fade, name] :
             {std::pair{&segment.fadeIn, "fadeIn"}, std::pair{&segment.fadeOut, "fadeOut"}}) {
            if (!std::isfinite(*fade)) {
                note(mends, trimKey(place, name), shown(*fade), QStringLiteral("0"));
                *fade = 0.0;
                segment.changed = true;
            }
        }
        segments.append(segment);
    }
    if (facts.online && window.stop > window.start) {
        // Inside the clip; a segment left with nothing of it is gone.
        QList<Segment> inside;
        for (Segment segment : segments) {
            // start + duration of two huge values is infinite: held to the clip's end below.
            if (!std::isfinite(segment.stop))
                segment.stop = std::numeric_limits<double>::max();
            if (segment.start < lowest - kSecondsSlack) {
                note(mends, trimKey(segment.place, "start"), shown(segment.start), shown(lowest));
                segment.start = lowest;
                segment.changed = true;
            }
            if (segment.stop > highest + kSecondsSlack) {
                note(mends,
                     trimKey(segment.place, "stop"),
                     shown(segment.stop == std::numeric_limits<double>::max()
                               ? std::numeric_limits<double>::infinity()
                               : segment.stop),
                     shown(highest));
                segment.stop = highest;
                segment.changed = true;
            }
            if (!(segment.stop - segment.start > 0.0)) {
                note(mends,
                     trimKey(segment.place, "duration"),
                     shown(segment.stop - segment.start),
                     QStringLiteral("dropped"));
                changed = true;
                continue;
            }
            inside.append(segment);
        }
        // In ascending order of start, each after the one before it.
        std::stable_sort(inside.begin(), inside.end(), [](const Segment &a, const Segment &b) {
            return a.start < b.start;
        });
        for (qsizetype i = 1; i < inside.size(); ++i) {
            if (inside[i].place < inside[i - 1].place) {
                note(mends,
                     QStringLiteral("trimArray"),
                     QStringLiteral("out of order"),
                     QStringLiteral("sorted by start"));
                changed = true;
                break;
            }
        }
        QList<Segment> apart;
        for (Segment segment : inside) {
            if (!apart.isEmpty() && segment.start < apart.last().stop - kSecondsSlack) {
                const double after = apart.last().stop;
                if (!(segment.stop - after > 0.0)) {
                    note(mends,
                         trimKey(segment.place, "start"),
                         shown(segment.start),
                         QStringLiteral("dropped, inside trim %1").arg(apart.last().place));
                    changed = true;
                    continue;
                }
                note(mends, trimKey(segment.place, "start"), shown(segment.start), shown(after));
                segment.start = after;
                segment.changed = true;
            }
            apart.append(segment);
        }
        if (apart.size() > kMaximumTrimCount) {
            note(mends,
                 key,
                 QStringLiteral("%1 trims").arg(apart.size()),
                 QStringLiteral("%1 trims").arg(kMaximumTrimCount));
            apart.resize(kMaximumTrimCount);
            changed = true;
        }
        for (Segment &segment : apart) {
            for (auto [fade, name] :
                 {std::pair{&segment.fadeIn, "fadeIn"}, std::pair{&segment.fadeOut, "fadeOut"}}) {
                const double held = std::clamp(*fade, 0.0, kLongestFadeSeconds);
                if (held != *fade) {
                    note(mends, trimKey(segment.place, name), shown(*fade), shown(held));
                    *fade = held;
                    segment.changed = true;
                }
            }
        }
        segments = apart;
    }
    for (const Segment &segment : segments)
        changed = changed || segment.changed;
    if (!changed)
        return;
    QVariantList trims;
    for (const Segment &segment : segments) {
        trims.append(QVariant::fromValue(ObjectRef(MovieTrimItem::item(
            segment.start, segment.stop - segment.start, segment.fadeIn, segment.fadeOut))));
    }
    *found = trims;
}

} // namespace

QString Mend::description() const
{
    return QStringLiteral("%1: %2 -> %3").arg(key, stored, now);
}

Mends mendAttributes(QVariantMap &attributes, const MediaFacts &facts)
{
    Mends mends;
    if (attributes.isEmpty())
        return mends;
    const Window window = mendWindow(attributes, facts, mends);
    mendTrims(attributes, facts, window, mends);
    mendRanges(attributes, facts, mends);
    mendRotation(attributes, facts, mends);
    mendZoomType(attributes, facts, mends);
    mendCrop(attributes, facts, mends);
    mendWatermarkRect(attributes, facts, mends);
    mendShadow(attributes, facts, mends);
    return mends;
}

Mends mendMarkers(const MarkerItemList &markers, const MediaFacts &facts)
{
    Mends mends;
    if (!facts.online || facts.durationUs <= 0)
        return mends;
    qsizetype place = 0;
    for (const auto &marker : markers) {
        ++place;
        if (!marker)
            continue;
        const qint64 origin = std::clamp<qint64>(marker->markOriginTime(), 0, facts.durationUs);
        const qint64 show = std::clamp<qint64>(marker->markShowTime(), 0, facts.durationUs);
        if (origin != marker->markOriginTime()) {
            note(mends,
                 QStringLiteral("markerArray[%1].markOriginTime").arg(place),
                 QString::number(marker->markOriginTime()),
                 QString::number(origin));
            marker->setMarkOriginTime(origin);
        }
        if (show != marker->markShowTime()) {
            note(mends,
                 QStringLiteral("markerArray[%1].markShowTime").arg(place),
                 QString::number(marker->markShowTime()),
                 QString::number(show));
            marker->setMarkShowTime(show);
        }
    }
    return mends;
}

} // namespace ClipValueMending
