/*
 * Builds a second engine movie over the same media as a given one, with decoders of its own, and
 * gives it the original's subtitle, volume and picture settings. The media copies and the
 * original's subtitle path are read inside the original's decode queue. They are then opened into
 * a fresh movie. The subtitle is reopened from the original's file when that file is readable, and
 * otherwise from the supplied text through a temporary file.
 */
#include "app/AppExtention/Convert/MovieDecoderCopy.h"

#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Function/FileManagerExtention.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Discwright {

namespace {

// Opens text as the movie's subtitle through a temporary file with that extension.
bool openSubtitleText(LMFFMovie &movie, const QString &text, const QString &extension)
{
    const QString path
        = FileManagerExtention::tempFilePath(QStringLiteral("export-Subtitle-Path"), extension);
    // An empty path means there is no place to write, so the caller falls back to its own failure
    // handling.
    if (path.isEmpty())
        return false;
    // Clears whatever an earlier call left at this shared temporary path before writing.
    QFile::remove(path);
    bool opened = false;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        // The movie opens the subtitle only after commit has written the whole text, so it never
        // reads a partial file.
        if (file.commit())
            opened = movie.openSubtitle(path);
    }
    // The temporary file is removed whether or not opening worked.
    QFile::remove(path);
    return opened;
}

} // namespace

std::shared_ptr<LMFFMovie> movieWithOwnDecoders(const LMFFMovie &movie,
                                                const QString &subtitleText,
                                                const QString &subtitleExtension,
                                                int videoDecodeThreads)
{
    const auto medias = movie.medias();
    // No medias to copy: null tells the caller to keep the original.
    if (medias.isEmpty())
        return nullptr;
    // A media's fields belong to its movie's decode queue, so it is copied there.
    QList<std::shared_ptr<LMFFMedia>> copies;
    QString subtitlePath;
    // The block runs on the original's decode queue and fills copies and subtitlePath by
    // reference. Both are read only after this call returns.
    const_cast<LMFFMovie &>(movie).decodeImageWaitUntilDone(
        [&] {
            for (const auto &media : medias) {
                copies.append(media->copy());
                // A negative count such as the default -1 leaves each copy with the original's
                // thread setting.
                if (videoDecodeThreads >= 0)
                    copies.last()->setVideoDecodeThreads(videoDecodeThreads);
            }
            // A subtitle with no source leaves subtitlePath empty, which fails the readable check
            // below and falls through to the text.
            if (const auto subtitle = movie.subtitle(); subtitle && subtitle->source())
                subtitlePath = subtitle->source()->path();
        },
        true);

    auto copy = std::make_shared<LMFFMovie>();
    // The copies carry each media's stream selections into the opening.
    copy->openMedias(copies);
    // Only a movie that shows a subtitle needs one on the copy. For example, an unreadable file
    // together with empty text makes opened false, and the result is null.
    if (movie.hasSubtitle()) {
        const bool opened
            = (QFileInfo(subtitlePath).isReadable() && copy->openSubtitle(subtitlePath))
              || (!subtitleText.isEmpty()
                  && openSubtitleText(*copy, subtitleText, subtitleExtension));
        if (!opened)
            return nullptr;
    }
    copy->setVolume(movie.volume());

    // Opening sized the frame image for the file; the settings go on after it.
    copy->setCropRect(movie.cropRect());
    copy->setDisplaySize(movie.displaySize());
    copy->setOutputVideoSize(movie.outputVideoSize());
    copy->setZoomType(movie.zoomType());
    copy->setHflip(movie.hflip());
    copy->setVflip(movie.vflip());
    copy->setRotate(movie.rotate());
    copy->setSaturation(movie.saturation());
    copy->setBrightness(movie.brightness());
    copy->setContrast(movie.contrast());
    copy->setHue(movie.hue());
    copy->setSharpness(movie.sharpness());
    copy->setEffectName(movie.effectName());
    copy->setWatermark(movie.watermark());
    copy->setSubtitleFont(movie.subtitleFont());
    copy->setSubtitleColor(movie.subtitleColor());
    copy->setSubtitleBackgroundColor(movie.subtitleBackgroundColor());
    copy->setSubtitleShadow(movie.subtitleShadow());
    copy->setSubtitleBackgroundRadius(movie.subtitleBackgroundRadius());
    copy->setSubtitlePosition(movie.subtitlePosition());
    return copy;
}

} // namespace Discwright
