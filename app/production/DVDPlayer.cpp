/*
 * Plays a disc's navigation in a preview. DVDPlayerNavigation chooses what to play and what
 * follows when it ends. The player turns each start into clips, menu pages into DVDMenuVideoClip
 * and chapters into title clips, and hands them to MultiMoviePlayer. Each tick also lets the
 * current clip decoder sync its music. Every start goes through playDVDItem: pause, load the
 * clips, seek, then play.
 */
#include "app/production/DVDPlayer.h"

#include "app/production/DVDChapterVideo.h"
#include "app/production/DVDMenuVideo.h"
#include "app/production/DVDMenuVideoClip.h"
#include "app/production/DVDTitleVideo.h"
#include "platform/MainThread.h"

using Discwright::DVDPlayerNavigation;

DVDPlayer::DVDPlayer()
{
    // A target ends where its last clip's window ends, so the player always plays in preview
    // mode: outside it the engine would run each clip on to its movie's end and start it over.
    setIsPreview(true);
}

DVDPlayer::~DVDPlayer() = default;

void DVDPlayer::clearPlayer()
{
    DW_ASSERT_MAIN_THREAD();
    // The navigation and the end flag are reset before the base player drops its clips.
    m_navigation.clear();
    m_stoppedAtEnd = false;
    MultiMoviePlayer::clearPlayer();
}

VCMovieList DVDPlayer::clipsForStart(const DVDPlayerNavigation::Start &start) const
{
    VCMovieList clips;
    if (!start.chapters.isEmpty()) {
        Discwright::DVDChapterVideoList chapters;
        // Only objects that really are DVDChapterVideo become clips; any other chapter entry is
        // skipped.
        for (const ObjectRef &chapter : start.chapters) {
            if (auto video = platform::objectCast<Discwright::DVDChapterVideo>(chapter))
                chapters.append(video);
        }
        clips = Discwright::DVDTitleVideo::vcmoviesForChapters(chapters);
    } else if (const DVDMenuRef menu = platform::objectCast<DVDMenu>(start.target)) {
        for (const DVDMenuVideoRef &video : DVDMenuExtention::vcmovies(menu))
            clips.append(std::make_shared<Discwright::DVDMenuVideoClip>(video));
    }
    clips.removeAll(nullptr);
    // When nothing playable is found, a silent clip of kPlaceholderUs is played instead, so the
    // player always has a target whose end reaches timeIsAfterAllMovieTime.
    if (clips.isEmpty()) {
        VCMovieRef placeholder = VCMovie::movieWithEmptyFFMovie();
        placeholder->setTrimStop(kPlaceholderUs);
        clips.append(placeholder);
    }
    return clips;
}

void DVDPlayer::playDVDItem(const ObjectRef &item)
{
    DW_ASSERT_MAIN_THREAD();
    // The old clips are paused before the new list replaces them.
    pause();
    m_stoppedAtEnd = false;
    const DVDPlayerNavigation::Start start = m_navigation.playDVDItem(item);
    playMovies(clipsForStart(start));
    // The seek comes after the clips are loaded, so the start offset from the navigation applies
    // to the new target.
    seek(start.startUs);
    play();
}

void DVDPlayer::clickPoint(QPointF fraction)
{
    if (const DVDMenuItemRef item = findItemAtPoint(fraction))
        playDVDItem(item);
}

void DVDPlayer::playMenu()
{
    playDVDItem(firstMenu());
}

void DVDPlayer::playPrevious()
{
    if (const ObjectRef chapter = currentPlayItemRelative(-1))
        playDVDItem(chapter);
}

void DVDPlayer::playNext()
{
    if (const ObjectRef chapter = currentPlayItemRelative(1))
        playDVDItem(chapter);
}

void DVDPlayer::updatePlayerPlaySegment()
{
    MultiMoviePlayer::updatePlayerPlaySegment();
    // After the base update, the clip decoder, a menu clip for example, keeps its page music in
    // step.
    if (const auto decoder = clipDecoder())
        decoder->updatePlayerPlaySegment();
}

void DVDPlayer::timeIsAfterAllMovieTime()
{
    DW_ASSERT_MAIN_THREAD();
    const DVDPlayerNavigation::End end = m_navigation.targetDidEnd();
    // A stop pauses in place and records it in m_stoppedAtEnd; any other action plays the item the
    // navigation returns.
    if (end.action == DVDPlayerNavigation::End::Action::Stop) {
        pause();
        m_stoppedAtEnd = true;
        return;
    }
    playDVDItem(end.item);
}

int64_t DVDPlayer::frameIntervalUs() const
{
    const DVDLibraryRef disc = dvd();
    if (!disc)
        return MultiMoviePlayer::frameIntervalUs();
    // 40000 µs is 25 frames a second and 33367 µs is about 29.97.
    return disc->format() == 1 ? 40000 : 33367;
}
