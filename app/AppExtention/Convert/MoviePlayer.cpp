/*
 * Plays an edited clip through the engine player, sending each playback operation to the clip's
 * own ClipDecoder when the segment movie is one. For such clips the decoder hands each frame,
 * possibly on another thread, into a shared ClipFrame, and the player reads it under its lock. A
 * generation counter, raised on every clip change or clear, makes late frames of an earlier clip
 * be dropped. The timer tick drives segment bounds, volume and the frame while playing, and draws
 * one frame after a seek, pause or clip change while paused.
 */
#include "app/AppExtention/Convert/MoviePlayer.h"

#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipDecoder.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <mutex>

// The last frame of a clip that decodes itself. Its decoder may hand the frame over on another
// thread; that side holds only a weak reference, so a frame that arrives after the player has
// gone is dropped.
struct MoviePlayer::ClipFrame
{
    // Main thread only: set while the player lives.
    MoviePlayer *player = nullptr;
    std::mutex lock;
    Reelsmith::imaging::Image image; // guarded by lock
    // Grows whenever the clip changes, so that a late frame of the previous clip is not shown.
    uint64_t generation = 0; // guarded by lock
};

MoviePlayer::MoviePlayer()
    : m_clipFrame(std::make_shared<ClipFrame>())
{
    m_clipFrame->player = this;
}

MoviePlayer::~MoviePlayer()
{
    DW_ASSERT_MAIN_THREAD();
    if (MoviePlayer::isPlay())
        MoviePlayer::pause();
    // A decoder callback that still holds the frame through its weak reference sees null here and
    // skips the redraw.
    m_clipFrame->player = nullptr;
}

std::shared_ptr<VCMovie> MoviePlayer::vcMovie() const
{
    return std::dynamic_pointer_cast<VCMovie>(segmentMovie());
}

void MoviePlayer::setVcMovie(std::shared_ptr<VCMovie> movie)
{
    DW_ASSERT_MAIN_THREAD();
    {
        std::lock_guard guard(m_clipFrame->lock);
        // The generation is raised before the movie changes, so a frame still being decoded for
        // the old clip is rejected when it arrives.
        ++m_clipFrame->generation;
        m_clipFrame->image = {};
    }
    setSegmentMovie(std::move(movie));
    // Makes the next timer tick draw the new clip's frame even while paused.
    m_clipNeedsFrame = true;
}

std::shared_ptr<ClipDecoder> MoviePlayer::clipDecoder() const
{
    return std::dynamic_pointer_cast<ClipDecoder>(segmentMovie());
}

void MoviePlayer::seek(int64_t t)
{
    setCurrentTime(t);
}

void MoviePlayer::flushPlayImage()
{
    if (!isPlay())
        pause();
}

void MoviePlayer::stop()
{
    pause();
}

// The checks go in order: the clip's own decoder, then the VCMovie, then the engine movie. The
// answer is false when there is none.
bool MoviePlayer::clipHasVideo() const
{
    if (const auto decoder = clipDecoder())
        return decoder->hasVideo();
    if (const auto clip = vcMovie())
        return clip->hasVideo();
    const auto movie = ffmovie();
    return movie && movie->hasVideo();
}

Reelsmith::imaging::Image MoviePlayer::currentFrameImage() const
{
    if (clipDecoder()) {
        std::lock_guard guard(m_clipFrame->lock);
        // Returns a copy of the last frame handed over, which is empty before the first one
        // arrives.
        return m_clipFrame->image;
    }
    const auto image = currentMovieImage();
    return image ? image->currentEffectImage() : Reelsmith::imaging::Image();
}

void MoviePlayer::play()
{
    DW_ASSERT_MAIN_THREAD();
    const auto decoder = clipDecoder();
    if (!decoder) {
        LMMoviePlayer::play();
        return;
    }
    // Stamps the shared segment movie with this player's id, so that isPlay reports playing only
    // for the player that last started it.
    segmentMovie()->setPlayer_id(player_id());
    decoder->play();
}

bool MoviePlayer::isPlay() const
{
    const auto decoder = clipDecoder();
    if (!decoder)
        return LMMoviePlayer::isPlay();
    // For example, if player B plays a decoder that player A played before, the id becomes B's,
    // and A's isPlay turns false while the decoder keeps running.
    return decoder->isPlay() && segmentMovie()->player_id() == player_id();
}

void MoviePlayer::pause()
{
    DW_ASSERT_MAIN_THREAD();
    const auto decoder = clipDecoder();
    if (!decoder) {
        LMMoviePlayer::pause();
        return;
    }
    decoder->pause();
    m_clipNeedsFrame = true;
}

int64_t MoviePlayer::duration() const
{
    return movieDuration();
}

int64_t MoviePlayer::currentTime() const
{
    return movieCurrentTime();
}

void MoviePlayer::setCurrentTime(int64_t t)
{
    DW_ASSERT_MAIN_THREAD();
    const auto decoder = clipDecoder();
    if (!decoder) {
        LMMoviePlayer::setCurrentTime(t);
        return;
    }
    decoder->setCurrentTime(t);
    m_clipNeedsFrame = true;
}

int64_t MoviePlayer::movieCurrentTime() const
{
    if (const auto decoder = clipDecoder())
        return decoder->currentTime();
    return LMMoviePlayer::currentTime();
}

int64_t MoviePlayer::movieDuration() const
{
    if (const auto decoder = clipDecoder())
        return decoder->duration();
    return LMMoviePlayer::duration();
}

void MoviePlayer::updatePlayerPlaySegment()
{
    const auto decoder = clipDecoder();
    if (!decoder) {
        LMMoviePlayer::updatePlayerPlaySegment();
        return;
    }
    // The engine player's rule, on the clip's own clock.
    const auto segment = segmentMovie();
    const int64_t t = decoder->currentTime();
    // In preview, passing the segment's stop, or falling more than kPreviewLeadUs before its
    // start, is reported. Outside preview, only running past the decoder's duration ends playback.
    if (isApplyEffect()) {
        if (t > segment->stop())
            playerIsAfterPreviewTime();
        else if (t < segment->start() - kPreviewLeadUs)
            playerIsBeforePreviewTime();
    } else if (t > decoder->duration()) {
        playerTimeIsToEnd();
    }
}

void MoviePlayer::updatePlayerVolume()
{
    const auto decoder = clipDecoder();
    if (!decoder) {
        LMMoviePlayer::updatePlayerVolume();
        return;
    }
    float gain = 1.0f;
    if (isApplyEffect()) {
        gain = segmentMovie()->audioVolumeAtTime(decoder->currentTime());
        // A NaN gain becomes silence, and other values are held to the range 0 to 1. For example,
        // 1.4 becomes 1.0 and -0.2 becomes 0.0.
        gain = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
    }
    decoder->setPlayVolume(gain);
}

void MoviePlayer::updateCurrentImage()
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto decoder = clipDecoder();
    if (!decoder) {
        LMMoviePlayer::updateCurrentImage();
        return;
    }
    // The flag is cleared first, so a paused player asks for at most one frame per seek, pause or
    // clip change.
    m_clipNeedsFrame = false;
    // Without video there is nothing to decode: the stored frame is emptied and the flush is
    // reported at once.
    if (!decoder->hasVideo()) {
        {
            std::lock_guard guard(m_clipFrame->lock);
            m_clipFrame->image = {};
        }
        imageDidFlushInPlayer();
        return;
    }
    uint64_t generation;
    {
        std::lock_guard guard(m_clipFrame->lock);
        // This generation is captured by the callback so it can tell whether the clip changed
        // while the frame was being decoded.
        generation = m_clipFrame->generation;
    }
    std::weak_ptr<ClipFrame> weak = m_clipFrame;
    decoder->decodeCurrentImageWithAction(
        [weak, generation](const Reelsmith::imaging::Image &image) {
            const auto frame = weak.lock();
            if (!frame)
                return;
            {
                std::lock_guard guard(frame->lock);
                // A frame from a clip that has since been replaced or cleared is dropped.
                if (frame->generation != generation)
                    return;
                frame->image = image;
            }
            // On the main thread the player is told directly. Otherwise the notice is posted to
            // the main thread and the weak reference is locked again there, since the player may
            // be gone by then.
            if (platform::isMainThread()) {
                if (frame->player)
                    frame->player->imageDidFlushInPlayer();
                return;
            }
            QCoreApplication *app = QCoreApplication::instance();
            // Without an application there is nowhere to post: the frame stays stored but is not
            // announced.
            if (!app)
                return;
            platform::postToMainThread(app, [weak] {
                const auto frame = weak.lock();
                if (frame && frame->player)
                    frame->player->imageDidFlushInPlayer();
            });
        });
}

void MoviePlayer::timerUpdateImageMethod()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!clipDecoder()) {
        LMMoviePlayer::timerUpdateImageMethod();
        return;
    }
    // While playing, every tick updates the bounds, the volume and the frame. While paused, a
    // frame is drawn only when one has been flagged.
    if (isPlay()) {
        updatePlayerPlaySegment();
        updatePlayerVolume();
        updateCurrentImage();
    } else if (m_clipNeedsFrame) {
        updateCurrentImage();
    }
}

int64_t MoviePlayer::frameIntervalUs() const
{
    return clipDecoder() ? 0 : LMMoviePlayer::frameIntervalUs();
}

void MoviePlayer::clearPlayer()
{
    DW_ASSERT_MAIN_THREAD();
    if (MoviePlayer::isPlay())
        MoviePlayer::pause();
    {
        std::lock_guard guard(m_clipFrame->lock);
        // Raising the generation makes frames still in flight for the dropped clip be discarded.
        ++m_clipFrame->generation;
        m_clipFrame->image = {};
    }
    LMMoviePlayer::clearPlayer();
}
