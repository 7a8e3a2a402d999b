/*
 * Applies the page and disc dialogs' rules to typed and chosen values: clamps for slideshow times,
 * trims, volume and outline width, and refusal checks that return the first reason a chosen file
 * is not taken. Trim values are in engine units, with kOneSecond per second.
 * saveMenuDurationToPages is the only function that writes. It does so inside one editSettings
 * call, which is told whether any page length or the music-length flag actually changed.
 */
#include "app/Controller/EditControllers/PageDialogRules.h"

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/production/ProductionDiscModel.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace Discwright::PageDialogRules {

double totalPreviewTime(int pictures, double everyImageDuration, double everyRenderDuration)
{
    if (pictures <= 0)
        return 0.0;
    // Example: 3 pictures of 4 s with 1 s transitions give 12 + 2 = 14 s.
    return pictures * everyImageDuration + (pictures - 1) * everyRenderDuration;
}

double clampImageDuration(double seconds)
{
    return std::min(std::max(seconds, 1.0), 8.0);
}

double clampRenderDuration(double seconds)
{
    return std::min(std::max(seconds, 0.0), 4.0);
}

int64_t clampTrimStart(int64_t time, int64_t trimStop, int64_t fileLength)
{
    // The start stays at least one second before the stop, within the file, and not below zero. A
    // start typed as 5 s with the stop at 3 s becomes 2 s.
    return std::max<int64_t>(0, std::min({time, trimStop - kOneSecond, fileLength}));
}

int64_t clampTrimStop(int64_t time, int64_t trimStart, int64_t fileLength)
{
    // The stop is first pushed to one second past the start, then limited to the file length and
    // finally to zero.
    return std::max<int64_t>(0, std::min(std::max(time, trimStart + kOneSecond), fileLength));
}

int64_t trimStopForDuration(int64_t duration, int64_t trimStart, int64_t fileLength)
{
    // The typed length is cut to what remains of the file but never under one second. With the
    // start at 10 s in a 12 s file, a typed 5 s gives a stop of 12 s.
    return trimStart + std::max(std::min(duration, fileLength - trimStart), kOneSecond);
}

double clampVolume(double volume)
{
    return std::max(std::min(volume, 3.0), 0.0);
}

double clampBorderWidth(double width)
{
    return std::max(std::min(width, 40.0), 0.0);
}

Refusal musicRefusal(bool opened, bool hasAudio, int64_t duration)
{
    // The checks run in a fixed order, so an unreadable file reports only that, even if it also
    // lacks sound.
    if (!opened)
        return Refusal::Unreadable;
    if (!hasAudio)
        return Refusal::NoAudio;
    if (duration < kOneSecond / 2)
        return Refusal::TooShort;
    return Refusal::None;
}

Refusal warningRefusal(bool opened, bool hasVideo, int64_t duration)
{
    if (!opened)
        return Refusal::Unreadable;
    if (!hasVideo)
        return Refusal::NoVideo;
    if (duration < kOneSecond)
        return Refusal::TooShort;
    return Refusal::None;
}

QString refusalMessage(Refusal refusal)
{
    switch (refusal) {
    case Refusal::Unreadable:
        return platform::localizedString(QStringLiteral("The file cannot be read."));
    case Refusal::NoAudio:
        return platform::localizedString(QStringLiteral("The file has no sound."));
    case Refusal::NoVideo:
        return platform::localizedString(QStringLiteral("The file has no picture."));
    case Refusal::TooShort:
        return platform::localizedString(QStringLiteral("The file is too short."));
    case Refusal::None:
        break;
    }
    // None has no message and gives an empty string.
    return {};
}

QStringList durationItemTitles()
{
    QStringList titles;
    // The items are 5, 10, … 60, which are twelve entries.
    for (int i = 1; i <= 12; ++i)
        titles.append(QString::number(i * 5));
    return titles;
}

double getCurrentDVDMenuDuration(const DVDLibrary &disc)
{
    const auto menus = disc.menus();
    // A missing first page, or one of 1 s or less, falls back to the disc model's default length.
    if (!menus.isEmpty() && menus.first() && menus.first()->duration() > 1.0)
        return menus.first()->duration();
    return ProductionDiscModel::kDefaultMenuDurationSeconds;
}

void saveMenuDurationToPages(EditingProject &project, const QString &title, bool musicLength)
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto disc = project.dvd();
    const auto settings = project.tempDvdData();
    // These page objects are handed to editSettings with the write.
    ObjectList pages;
    for (const auto &page : disc->menus())
        pages << page;
    project.editSettings(
        [&] {
            QList<double> before;
            for (const auto &page : disc->menus())
                before.append(page ? page->duration() : 0.0);
            const bool modeChanged = settings->useBackMusicLengthDuration() != musicLength;
            settings->setUseBackMusicLengthDuration(musicLength);
            for (const auto &page : disc->menus()) {
                if (!page)
                    continue;
                if (!musicLength) {
                    page->setDuration(title.toDouble());
                    continue;
                }
                const auto music = platform::objectCast<MediaData>(page->music());
                const VCMovieRef clip = music ? music->movie() : nullptr;
                // A page without readable music gets the default length; otherwise its music's
                // trim in engine units is divided by kOneSecond into seconds.
                page->setDuration(clip ? double(clip->trimDuration()) / double(kOneSecond)
                                       : ProductionDiscModel::kDefaultMenuDurationSeconds);
            }
            // The disc-wide rule over every page: a slideshow that sets its page's length wins.
            project.updateProductionPages(false);
            QList<double> after;
            for (const auto &page : disc->menus())
                after.append(page ? page->duration() : 0.0);
            // Returning false tells editSettings that neither the flag nor any length changed.
            return modeChanged || before != after;
        },
        pages);
}

} // namespace Discwright::PageDialogRules
