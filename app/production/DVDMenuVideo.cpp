/*
 * Lets a menu page stand in for an edited clip and for a decoder. The clip's engine movie is the
 * audio movie, and its clock sets the time of every picture. Pictures are drawn from the page at
 * the time asked for, not decoded. While exporting, frameImageAtTime draws through layers built
 * from the page on the first frame; these layers, a still-frame cache and a scaler are kept under
 * m_layersLock until setExportMovie is called again. During playback, updatePlayerPlaySegment and
 * musicVolumeAtTime keep the page's looping music aligned with the audio clock, while
 * musicVcMovies lays out the same loop as clips for encoding.
 */
#include "app/production/DVDMenuVideo.h"

#include "Platterkit/render/MenuPageLayers.h"
#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/production/MenuFrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::shared_ptr<DVDMenuVideo> DVDMenuVideo::menuVideoWithMenu(std::shared_ptr<DVDMenu> menu,
                                                              VCMovieRef audioMovie)
{
    // Substituting a silent empty movie means audio() still yields an engine movie, so the page
    // keeps a clock to play against.
    if (!audioMovie)
        audioMovie = VCMovie::movieWithEmptyFFMovie();
    return std::make_shared<DVDMenuVideo>(std::move(menu), std::move(audioMovie));
}

DVDMenuVideo::DVDMenuVideo(std::shared_ptr<DVDMenu> menu, VCMovieRef audioMovie)
    : m_menu(std::move(menu))
{
    // Routed through setAudioMovie so that the constructor also gets the engine movie, cleared
    // fades and the trim window from the page.
    setAudioMovie(std::move(audioMovie));
}

DVDMenuVideo::~DVDMenuVideo() = default;

VCMovieRef DVDMenuVideo::audioMovie() const
{
    std::lock_guard guard(m_audioLock);
    return m_audioMovie;
}

void DVDMenuVideo::setAudioMovie(VCMovieRef audioMovie)
{
    {
        std::lock_guard guard(m_audioLock);
        m_audioMovie = audioMovie;
    }
    // Only the member assignment is under m_audioLock; setMovie and the trim updates run outside
    // it, so the lock is never held across the base clip's calls.
    setMovie(audioMovie ? audioMovie->movie() : nullptr);
    setFadeIn(0);
    setFadeOut(0);
    updateDurationFromMenu();
}

std::shared_ptr<LMFFMovie> DVDMenuVideo::audio() const
{
    const VCMovieRef clip = audioMovie();
    return clip ? clip->movie() : nullptr;
}

VCMovieRef DVDMenuVideo::menuMusicMovie() const
{
    if (!m_menu)
        return nullptr;
    const auto music = platform::objectCast<MediaData>(m_menu->music());
    return music ? music->movie() : nullptr;
}

std::shared_ptr<LMFFMovie> DVDMenuVideo::menuMusic() const
{
    const VCMovieRef music = menuMusicMovie();
    return music ? music->movie() : nullptr;
}

int64_t DVDMenuVideo::menuDurationUs() const
{
    if (!m_menu)
        return 0;
    // The page length in seconds is scaled by the engine time base; a NaN, infinite, zero or
    // negative length gives 0, and one too large for int64_t is clamped to INT64_MAX.
    const double us = m_menu->duration() * double(lm_default_time_base());
    // A damaged page length counts as none rather than an undefined conversion.
    if (!std::isfinite(us) || us <= 0)
        return 0;
    if (us >= double(INT64_MAX))
        return INT64_MAX;
    return int64_t(us);
}

void DVDMenuVideo::updateDurationFromMenu()
{
    // The window always starts at 0, so trimDuration equals the page length and musicVcMovies and
    // the music sync measure the page from it.
    setTrimStart(0);
    setTrimStop(menuDurationUs());
}

QSizeF DVDMenuVideo::videoOutputSize() const
{
    return m_menu ? m_menu->menuSize() : QSizeF();
}

VCMovieList DVDMenuVideo::validVCMovies()
{
    return vcmovies();
}

VCMovieList DVDMenuVideo::vcmovies()
{
    // weak_from_this is empty when the object is not owned by a std::shared_ptr, and then the list
    // is empty instead of holding a dangling pointer.
    const auto self = weak_from_this().lock();
    return self ? VCMovieList{self} : VCMovieList{};
}

VCMovieList DVDMenuVideo::musicVcMovies() const
{
    VCMovieList out;
    const VCMovieRef music = menuMusicMovie();
    if (!music)
        return out;
    const int64_t pageUs = trimDuration();
    const int64_t musicUs = music->trimDuration();
    int64_t covered = 0;
    // With a 10 s page and 4 s music, pieces of 4 s, 4 s and then 4 s cut by 2 s to 2 s are made,
    // covering exactly 10 s; with an 8.3 s page the loop stops after two pieces because 0.3 s is
    // left. The music length must exceed 0.5 s, so each pass adds at least that much and the loop
    // ends.
    while (pageUs - covered > kMinimumMusicUs && musicUs > kMinimumMusicUs) {
        auto piece = std::make_shared<VCMovie>(music->movie());
        piece->setFadeIn(music->fadeIn());
        piece->setFadeOut(music->fadeOut());
        piece->setTrimStart(music->trimStart());
        piece->setTrimStop(music->trimStop());
        covered += musicUs;
        if (covered > pageUs)
            piece->setTrimStop(piece->trimStop() - (covered - pageUs));
        out.append(piece);
    }
    return out;
}

// --- As a decoder --------------------------------------------------------------------------------

int64_t DVDMenuVideo::currentTime() const
{
    const auto movie = audio();
    return movie ? movie->currentTime() : 0;
}

void DVDMenuVideo::setCurrentTime(int64_t t)
{
    // The clock moves first; the layers are then settled so that no title picture being made ahead
    // still uses the elements when they are moved to t.
    if (const auto movie = audio())
        movie->setCurrentTime(t);
    settleLayers();
    if (!m_menu)
        return;
    for (const DVDMenuItemRef &item : m_menu->items()) {
        if (item)
            DVDMenuItemExtention::setCurrentTime(*item, t);
    }
}

void DVDMenuVideo::setExportMovie(bool exportMovie)
{
    {
        // Every cache is dropped when exporting starts and when it ends, so the next exported
        // frame rebuilds the layers from the page as it is then.
        std::lock_guard guard(m_layersLock);
        m_exporting = exportMovie;
        m_layers.reset();
        m_stillFrame.reset();
        m_scaler.reset();
    }
    if (const auto movie = audio())
        movie->setExportMovie(exportMovie);
    if (!m_menu)
        return;
    for (const DVDMenuItemRef &item : m_menu->items()) {
        if (item)
            DVDMenuItemExtention::setExportMovie(*item, exportMovie);
    }
}

void DVDMenuVideo::setDisableVideo(bool)
{
    // The argument is ignored: the audio movie is always told to supply no pictures.
    if (const auto movie = audio())
        movie->setDisableVideo(true);
}

void DVDMenuVideo::configOutputFormat(const LMFFAudioFormat &format)
{
    if (const auto movie = audio())
        movie->configOutputFormat(format);
}

bool DVDMenuVideo::readSample(float *buffer, int nb_stream, int frame)
{
    const auto movie = audio();
    if (!movie)
        return false;
    bool read = false;
    // read is captured by reference and set on the decode queue; the call waits for that work to
    // finish, so read holds its result on return.
    movie->decodeImageWaitUntilDone(
        [&] { read = movie->readSampleNbStreamFrame(buffer, nb_stream, frame); }, true);
    return read;
}

void DVDMenuVideo::flushOperation()
{
    if (const auto movie = audio())
        movie->flushOperation();
    settleLayers();
    if (!m_menu)
        return;
    for (const DVDMenuItemRef &item : m_menu->items()) {
        if (item)
            DVDMenuItemExtention::flushOperation(*item);
    }
}

void DVDMenuVideo::setFrameClock(int32_t frameRate, int32_t frameTime)
{
    std::lock_guard guard(m_layersLock);
    m_frameRate = frameRate;
    m_frameTime = frameTime;
    // Without layers yet, the clock is only stored and is passed on when frameImageAtTime creates
    // them.
    if (m_layers)
        m_layers->setFrameClock(frameRate, frameTime);
}

void DVDMenuVideo::settleLayers()
{
    std::lock_guard guard(m_layersLock);
    if (m_layers)
        m_layers->settle();
}

DVDMenuVideoFrameImageRef DVDMenuVideo::frameImageAtTime(int64_t t)
{
    const QSizeF size = videoOutputSize();
    {
        std::lock_guard guard(m_layersLock);
        // Once the layers report a still page, the first frame made is returned for every later
        // time, so its picture and conversions are made only once.
        if (m_exporting && m_menu) {
            if (m_stillFrame)
                return m_stillFrame;
            if (!m_layers) {
                m_layers = std::make_unique<Platterkit::render::MenuPageLayers>(m_menu);
                m_layers->setFrameClock(m_frameRate, m_frameTime);
            }
            auto frame = DVDMenuVideoFrameImage::imageWithContent(size, m_layers->imageAtTime(t));
            if (m_layers->isStill())
                m_stillFrame = frame;
            return frame;
        }
    }
    // Outside exporting, the page draws itself at t on the calling thread, without the lock.
    QImage content = m_menu ? m_menu->imageAtTime(t) : QImage();
    return DVDMenuVideoFrameImage::imageWithContent(size, std::move(content));
}

bool DVDMenuVideo::drawImageAtTimeToBitmap(int64_t t, LMBitmapImage &bitmap)
{
    const DVDMenuVideoFrameImageRef frame = frameImageAtTime(t);
    if (!frame)
        return false;
    const QImage content = frame->content();
    const QSizeF size = frame->image_size();
    // A page picture at the page's own size goes straight to the scaler; anything else is first
    // fitted to the page as every frame image is.
    if (content.size() == QSize(int(std::lround(size.width())), int(std::lround(size.height())))) {
        std::lock_guard guard(m_layersLock);
        // The scaler is used only while exporting; otherwise, or for a picture of another size,
        // the frame's own engine image is drawn.
        if (m_exporting) {
            if (!m_scaler)
                m_scaler = std::make_unique<Discwright::MenuFrameScaler>();
            return m_scaler->draw(content, bitmap);
        }
    }
    const auto image = frame->movieImage();
    return image && image->drawToBitmapImage(bitmap);
}

void DVDMenuVideo::decodeImageAtTime(int64_t t, const FrameAction &action, bool)
{
    const DVDMenuVideoFrameImageRef frame = frameImageAtTime(t);
    if (action)
        action(frame);
}

void DVDMenuVideo::decodeImageAtTimeActionWaitUntilDone(int64_t t,
                                                        const MovieImageAction &action,
                                                        bool)
{
    // kCurrentTime is replaced with the audio clock before the frame is drawn.
    if (t == LMFFMovie::kCurrentTime)
        t = currentTime();
    const DVDMenuVideoFrameImageRef frame = frameImageAtTime(t);
    if (action)
        action(frame ? frame->movieImage() : nullptr);
}

// --- As the player drives it ---------------------------------------------------------------------

bool DVDMenuVideo::isPlay() const
{
    const auto movie = audio();
    return movie && movie->isPlay();
}

void DVDMenuVideo::play()
{
    if (const auto movie = audio())
        movie->play();
    // The forced sync puts the music at the page clock's position before it starts; music that is
    // missing or 0.5 s or shorter is not started.
    if (updatePlayerPlaySegment(true)) {
        if (const auto music = menuMusic())
            music->play();
    }
}

void DVDMenuVideo::pause()
{
    if (const auto movie = audio())
        movie->pause();
    if (const auto music = menuMusic())
        music->pause();
}

double DVDMenuVideo::musicVolumeAtTime(
    int64_t t, int64_t pageUs, int64_t musicUs, int64_t fadeInUs, int64_t fadeOutUs)
{
    if (musicUs <= 0)
        return 0.0;
    // The double modulo keeps local in [0, musicUs) for a negative t too: t = 9 s with 4 s music
    // gives 1 s, and t = -1 s gives 3 s.
    const int64_t local = ((t % musicUs) + musicUs) % musicUs;
    // The fade-out belongs to whichever end comes first: the music's own end, or the page's
    // end when the page stops the music before it is over.
    const int64_t remaining = std::min(pageUs - t, musicUs - local);
    double volume = 1.0;
    if (remaining < fadeOutUs)
        volume = double(remaining) / double(std::max<int64_t>(fadeOutUs, 1));
    else if (local < fadeInUs)
        volume = double(local) / double(std::max<int64_t>(fadeInUs, 1));
    // The negated test also catches a NaN volume.
    if (!(volume >= 0.0))
        return 0.0;
    return std::min(volume, 1.0);
}

bool DVDMenuVideo::updatePlayerPlaySegment(bool force)
{
    const VCMovieRef musicClip = menuMusicMovie();
    const auto music = musicClip ? musicClip->movie() : nullptr;
    if (!music)
        return false;
    const int64_t musicUs = musicClip->trimDuration();
    // Music of 0.5 s or less is neither synced nor started by play.
    if (musicUs <= kMinimumMusicUs)
        return false;
    const int64_t t = currentTime();
    const int64_t local = ((t % musicUs) + musicUs) % musicUs;
    music->setPlayVolume(float(
        musicVolumeAtTime(t, trimDuration(), musicUs, musicClip->fadeIn(), musicClip->fadeOut())));
    // The loop position is offset by the music's trim start, so the engine movie is placed inside
    // the clip's trimmed window.
    const int64_t target = musicClip->trimStart() + local;
    // Small drift is left alone to avoid constant seeking; a drift of more than 0.2 s, or a forced
    // sync, moves the music.
    if (force || std::llabs(music->currentTime() - target) > kMusicSyncToleranceUs)
        music->setCurrentTime(target);
    return true;
}

void DVDMenuVideo::decodeCurrentImageWithAction(const FrameAction &action)
{
    decodeImageAtTime(currentTime(), action, true);
}

namespace DVDMenuExtention {

DVDMenuVideoList vcmovies(const std::shared_ptr<DVDMenu> &page)
{
    if (!page)
        return {};
    // Each call builds a new page video, so two callers never share one clock or one set of export
    // caches.
    return {DVDMenuVideo::menuVideoWithMenu(page, VCMovie::movieWithEmptyFFMovie())};
}

} // namespace DVDMenuExtention
