#include "app/AppExtention/Document/ProjectValueMending.h"

#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/production/DiscQuality.h"
#include "app/production/ProductionDiscModel.h"
#include "platform/Object.h"

#include <algorithm>
#include <cmath>

namespace ProjectValueMending {
namespace {

using Discwright::DiscQuality::kMaximumCustomBitrateKbps;
using Discwright::DiscQuality::kMinimumCustomBitrateKbps;

// The page length pop-up's longest item.
constexpr double kLongestListedPageSeconds = 60.0;
constexpr double kShortestPageSeconds = 1.0;
constexpr double kOneSecondUs = 1000000.0;

QString shown(double number)
{
    return QString::number(number, 'g', 17);
}

void note(QStringList &mends, const QString &what, const QString &stored, const QString &now)
{
    mends.append(QStringLiteral("%1: %2 -> %3").arg(what, stored, now));
}

// value held to [lowest, highest]; a non-finite one becomes initial.
double held(double value, double initial, double lowest, double highest)
{
    return std::isfinite(value) ? std::clamp(value, lowest, highest) : initial;
}

void mendSlideshow(BackgroundRenderData &show, const QString &page, QStringList &mends)
{
    const double image = show.everyImageDuration();
    // 0 is what an archive without the key reads as; the show then keeps its first picture.
    const double imageHeld = image == 0.0 ? 0.0 : held(image, 4.0, 1.0, 8.0);
    if (imageHeld != image) {
        note(mends, page + QStringLiteral(" everyImageDuration"), shown(image), shown(imageHeld));
        show.setEveryImageDuration(imageHeld);
    }
    const double render = show.everyRenderDuration();
    const double renderHeld = held(render, 1.0, 0.0, 4.0);
    if (renderHeld != render) {
        note(
            mends, page + QStringLiteral(" everyRenderDuration"), shown(render), shown(renderHeld));
        show.setEveryRenderDuration(renderHeld);
    }
}

qsizetype utf8Bytes(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// A stored text is told by its length alone: the log must not take megabytes either.
QString bytesShown(qsizetype bytes)
{
    return QStringLiteral("%1 bytes").arg(bytes);
}

// text cut to kMaxStoredTextBytes of UTF-8 at a character boundary, the cut noted as what.
template <class Setter>
void mendText(const QString &text, const QString &what, QStringList &mends, Setter set)
{
    // Every UTF-16 unit is at most three UTF-8 bytes: a shorter text cannot be over the bound.
    if (text.size() * 3 <= kMaxStoredTextBytes)
        return;
    const qsizetype bytes = text.toUtf8().size();
    if (bytes <= kMaxStoredTextBytes)
        return;
    const QString cut = cutText(text, kMaxStoredTextBytes);
    note(mends, what, bytesShown(bytes), bytesShown(cut.toUtf8().size()));
    set(cut);
}

void mendPageTexts(DVDMenu &page, const QString &name, QStringList &mends)
{
    mendText(page.name(), name + QStringLiteral(" name"), mends, [&](const QString &cut) {
        page.setName(cut);
    });
    mendText(page.category(), name + QStringLiteral(" category"), mends, [&](const QString &cut) {
        page.setCategory(cut);
    });
    const auto items = page.items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        const auto text = platform::objectCast<EffectTextImage>(items[i]->textSource());
        if (!text)
            continue;
        mendText(text->textString(),
                 name + QStringLiteral(" item %1 text").arg(i + 1),
                 mends,
                 [&](const QString &cut) { text->setTextString(cut); });
    }
}

void mendPage(DVDMenu &page, const QString &name, QStringList &mends)
{
    mendPageTexts(page, name, mends);
    const auto show = platform::objectCast<BackgroundRenderData>(page.menu_drawer());
    if (show)
        mendSlideshow(*show, name, mends);
    const double duration = page.duration();
    double longest = kLongestListedPageSeconds;
    bool bounded = true;
    if (const auto music = platform::objectCast<MediaData>(page.music())) {
        if (const VCMovieRef clip = music->movie())
            longest = std::max(longest, double(clip->trimDuration()) / kOneSecondUs);
        else
            // Its length is unknown until its file is found again.
            bounded = false;
    }
    if (show)
        longest = std::max(longest, show->p_totalTime());
    double now = duration;
    // A page shorter than a second is given its usual length before the disc is made; only
    // values no page dialog can give are mended here.
    if (!std::isfinite(duration) || duration < 0.0)
        now = Discwright::ProductionDiscModel::kDefaultMenuDurationSeconds;
    else if (bounded && duration > longest)
        now = std::max(longest, kShortestPageSeconds);
    if (now != duration) {
        note(mends, name + QStringLiteral(" duration"), shown(duration), shown(now));
        page.setDuration(now);
    }
}

} // namespace

QString cutText(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype units = 0;
    while (units < text.size()) {
        const QChar unit = text.at(units);
        // A pair of surrogates is one character of four bytes; a lone one is written as U+FFFD.
        const bool pair = unit.isHighSurrogate() && units + 1 < text.size()
                          && text.at(units + 1).isLowSurrogate();
        const char32_t codePoint
            = pair ? QChar::surrogateToUcs4(unit, text.at(units + 1))
                   : (unit.isSurrogate() ? char32_t(0xfffd) : char32_t(unit.unicode()));
        const qsizetype size = utf8Bytes(codePoint);
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

QStringList mendProject(ProjectContents &contents)
{
    QStringList mends;
    if (contents.dvd) {
        const ObjectList titles = contents.dvd->titles();
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (const auto title = platform::objectCast<DVDTitleData>(titles[i])) {
                mendText(title->name(),
                         QStringLiteral("title %1 name").arg(i + 1),
                         mends,
                         [&](const QString &cut) { title->setName(cut); });
            }
        }
        const qint64 rate = contents.dvd->dvdBitrate();
        const qint64 rateHeld
            = std::clamp<qint64>(rate, kMinimumCustomBitrateKbps, kMaximumCustomBitrateKbps);
        if (rateHeld != rate) {
            note(mends,
                 QStringLiteral("dvdBitrate"),
                 QString::number(rate),
                 QString::number(rateHeld));
            contents.dvd->setDvdBitrate(rateHeld);
        }
        const auto pages = contents.dvd->menus();
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (pages[i])
                mendPage(*pages[i], QStringLiteral("page %1").arg(i + 1), mends);
        }
        if (const auto model = contents.dvd->currentMenu(); model && !pages.contains(model))
            mendPage(*model, QStringLiteral("template page"), mends);
    }
    if (contents.tempDvdData) {
        const double width = contents.tempDvdData->borderWidth();
        const double widthHeld = held(width, 0.0, 0.0, 40.0);
        if (widthHeld != width) {
            note(mends, QStringLiteral("borderWidth"), shown(width), shown(widthHeld));
            contents.tempDvdData->setBorderWidth(widthHeld);
        }
    }
    return mends;
}

} // namespace ProjectValueMending
