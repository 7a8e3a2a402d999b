/*
 * Wraps a menu page video as a clip that the players drive through ClipDecoder. It forwards the
 * clock, play, pause and the music sync to the page video. Frames come from a PreviewPageComposer
 * at the page's current time. The clip's engine movie is the page's audio movie, and its trim
 * window covers the page's length.
 */
#include "app/production/DVDMenuVideoClip.h"

#include "app/production/PreviewPageComposer.h"

namespace Discwright {

DVDMenuVideoClip::DVDMenuVideoClip(DVDMenuVideoRef video)
    : VCMovie(video ? video->audio() : nullptr)
    , m_video(std::move(video))
    , m_composer(std::make_unique<PreviewPageComposer>(m_video, this))
{
    setTrimStart(0);
    // The window matches the page length computed by the page video, or is 0 without a video.
    setTrimStop(m_video ? m_video->menuDurationUs() : 0);
}

DVDMenuVideoClip::~DVDMenuVideoClip() = default;

int64_t DVDMenuVideoClip::currentTime() const
{
    return m_video ? m_video->currentTime() : 0;
}

void DVDMenuVideoClip::setCurrentTime(int64_t t)
{
    if (m_video)
        m_video->setCurrentTime(t);
}

int64_t DVDMenuVideoClip::duration() const
{
    return DVDMenuVideo::kVideoMediaMaxTimeUs;
}

void DVDMenuVideoClip::play()
{
    if (m_video)
        m_video->play();
}

void DVDMenuVideoClip::pause()
{
    if (m_video)
        m_video->pause();
}

bool DVDMenuVideoClip::isPlay() const
{
    return m_video && m_video->isPlay();
}

void DVDMenuVideoClip::decodeCurrentImageWithAction(const FrameAction &action)
{
    if (!m_video) {
        // Without a page video, the action still runs, at once and with an empty image, so callers
        // are never left waiting.
        if (action)
            action({});
        return;
    }
    m_composer->request(m_video->currentTime(), [action](const Reelsmith::imaging::Image &frame) {
        if (action)
            action(frame);
    });
}

void DVDMenuVideoClip::updatePlayerPlaySegment()
{
    if (m_video)
        m_video->updatePlayerPlaySegment(false);
}

} // namespace Discwright
