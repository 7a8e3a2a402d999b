/*
 * Plays a timeline of medias, each at its own movie position, through one audio output graph, with
 * video frames and thumbnails decoded on request. Every touch of a media, or of m_medias,
 * m_subtitle and m_videoMedia, runs as a task on m_decodeQueue. After a change, the queue
 * publishes an immutable Snapshot of per-media facts under m_publishLock, and queries from other
 * threads read that snapshot without waiting for the queue. Refills asked for by the graph's
 * render cycle are posted to the queue. The clock is the last seek point plus decoded frames, less
 * those still buffered.
 */
#include "Reelsmith/movie/LMFFMovie.h"

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/audio/LMOutputAudioGraph.h"
#include "Reelsmith/detail/FFmpegHelpers.h"
#include "Reelsmith/detail/LibrarySetup.h"
#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMFFImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/imaging/Renderer.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMFFPacket.h"
#include "Reelsmith/media/LMSubtitleSource.h"
#include "platform/FitRect.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <platform/Assert.h>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

namespace Reelsmith {
// Only warnings and above are shown by default, so the qCDebug lines below print only when the
// category is enabled.
Q_LOGGING_CATEGORY(lcMovie, "discwright.reelsmith.movie", QtWarningMsg)
} // namespace Reelsmith

using Reelsmith::detail::kEngineTimeBase;

// call_once makes the library setup run once per process, even when movies are constructed on
// several threads at the same time.
void LMFFMovie::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { Reelsmith::detail::ensureLibrarySetUp(); });
}

// This sets FFmpeg's global level, so it raises logging for every FFmpeg user in the process, not
// just this movie.
void LMFFMovie::open_debug_info()
{
    av_log_set_level(AV_LOG_DEBUG);
}

LMFFMovie::LMFFMovie()
    : m_cachedMovieImage(std::make_shared<LMMovieImage>())
{
    initialize();
}

LMFFMovie::~LMFFMovie()
{
    // Must not run as a task on the decode queue, since the destructor shuts that queue down.
    DW_ASSERT(!m_decodeQueue.isCurrent(), return );
    LMOutputAudioGraph *graph = audioOutputGraph();
    if (graph) {
        // After this no render cycle calls back into the movie.
        graph->setDelegate(nullptr);
        graph->stop();
    }
    // What is still queued runs against a whole movie.
    m_decodeQueue.shutdown();
}

// The delegate is detached first, under the lock, so render callbacks stop posting refills while
// the medias go. The task runs with wait true because it captures locals by reference. It empties
// the snapshot and takes the graph out under the lock, so audioOutputGraph() returns null from
// then on. The graph is destroyed only after the task has returned.
void LMFFMovie::close()
{
    std::unique_ptr<LMOutputAudioGraph> graph;
    {
        std::lock_guard guard(m_publishLock);
        if (m_audioOutputGraph)
            m_audioOutputGraph->setDelegate(nullptr);
    }
    // Queued work may still read the medias; they go once it has run.
    m_decodeQueue.run(
        [&] {
            m_decodeQueue.assertCurrent();
            m_medias.clear();
            m_subtitle.reset();
            m_videoMedia.reset();
            publishSnapshot();
            std::lock_guard guard(m_publishLock);
            graph = std::move(m_audioOutputGraph);
        },
        true);
    graph.reset();
}

// The snapshot ------------------------------------------------------------------------------

LMFFMovie::MediaFacts LMFFMovie::factsOf(const std::shared_ptr<LMFFMedia> &media)
{
    // Gathers, on the decode queue, every answer the snapshot's readers need, so no query from
    // another thread calls into the media.
    MediaFacts facts;
    facts.media = media;
    facts.position = media->movie_position;
    facts.duration = media->duration();
    facts.hasAudio = media->hasAudio();
    facts.hasVideoStream = !media->videos().isEmpty();
    facts.hasSubtitle = media->hasSubtitle();
    facts.synced = media->isCurrentSynced;
    facts.dvd = media->source() && media->source()->isDVD();
    facts.videoFormat = media->videoFormat();
    facts.framerate = media->framerate();
    if (const LMFFMediaStream *video = media->videoStream(); video && video->stream()) {
        const AVStream *stream = video->stream();
        const AVRational rate
            = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        // avg_frame_rate wins when its numerator is positive, otherwise r_frame_rate is used. A
        // rate with a non-positive part gives 0; 30000/1001 gives about 29.97.
        facts.pictureRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        facts.fieldOrder = stream->codecpar ? int(stream->codecpar->field_order) : 0;
    }
    facts.sampleAspectRatio = media->sample_aspect_ratio();
    facts.videoBitrate = media->videoBitrate();
    facts.rotation = media->videoRotation();
    if (const LMFFMediaStream *video = media->videoStream())
        facts.videoCodec = video->get_codec_id();
    facts.audioFormat = media->audioFormat();
    if (const LMFFMediaStream *audio = media->audioStream())
        facts.audioCodec = audio->get_codec_id();
    facts.audioBitrate = media->audioBitrate();
    facts.fileBitrate = media->fileBitrate();
    facts.audioNames = media->audioNames();
    facts.startingAudioTrack = media->startingAudioTrack();
    facts.subtitleNames = media->subtitleNames();
    facts.selectAudios = media->selectAudios;
    facts.selectSubtitles = media->selectSubtitles;
    return facts;
}

// The new snapshot is built before the lock is taken, so the lock covers only the pointer swap.
// Readers holding the old snapshot keep it alive through their shared_ptr. videoMedia is the
// position of m_videoMedia in medias, and stays at its default when that media is not in the list.
void LMFFMovie::publishSnapshot()
{
    m_decodeQueue.assertCurrent();
    auto next = std::make_shared<Snapshot>();
    for (const auto &media : m_medias) {
        if (media == m_videoMedia)
            next->videoMedia = int(next->medias.size());
        next->medias.append(factsOf(media));
    }
    next->subtitle = m_subtitle;
    next->subtitleHasSubtitle = m_subtitle && m_subtitle->hasSubtitle();
    std::lock_guard guard(m_publishLock);
    m_snapshot = std::move(next);
}

std::shared_ptr<const LMFFMovie::Snapshot> LMFFMovie::snapshot() const
{
    // Before the first publish this returns one shared empty snapshot, so callers never get null.
    static const auto empty = std::make_shared<const Snapshot>();
    std::lock_guard guard(m_publishLock);
    return m_snapshot ? m_snapshot : empty;
}

bool LMFFMovie::hasVideo(const MediaFacts &facts) const
{
    // disableVideo() is read at the time of asking and is not stored in the snapshot, so turning
    // video off takes effect without a new publish.
    return facts.hasVideoStream && !disableVideo();
}

QList<const LMFFMovie::MediaFacts *> LMFFMovie::videoFacts(const Snapshot &snapshot) const
{
    QList<const MediaFacts *> list;
    for (const MediaFacts &facts : snapshot.medias)
        if (hasVideo(facts))
            list.append(&facts);
    return list;
}

const LMFFMovie::MediaFacts *LMFFMovie::lastAudioFacts(const Snapshot &snapshot) const
{
    // Walks backwards, so when several medias have audio, the last in list order answers.
    for (auto it = snapshot.medias.crbegin(); it != snapshot.medias.crend(); ++it)
        if (it->hasAudio)
            return &*it;
    return nullptr;
}

const LMFFMovie::MediaFacts *LMFFMovie::videoMediaFacts(const Snapshot &snapshot) const
{
    return snapshot.videoMedia >= 0 ? &snapshot.medias.at(snapshot.videoMedia) : nullptr;
}

double LMFFMovie::outputRate()
{
    // These are function statics: the default format is read on the first call and kept for the
    // life of the process.
    static const double rate = double(lm_get_default_audio_format().sample_rate);
    return rate;
}

int LMFFMovie::outputChannels()
{
    static const int channels
        = lm_get_channel_layout_nb_channels(lm_get_default_audio_format().channel_layout);
    return channels;
}

// Opening.

void LMFFMovie::openMedias(const QList<std::shared_ptr<LMFFMedia>> &medias)
{
    QList<std::shared_ptr<LMFFMedia>> kept;
    for (const auto &media : medias) {
        if (media)
            kept.append(media);
    }
    openAudioOutput();
    m_decodeQueue.run(
        [&] {
            m_decodeQueue.assertCurrent();
            for (const auto &media : kept) {
                media->setMovie(this);
                media->open();
            }
            // m_videoMedia is the first media in list order that reports video after opening. It
            // is the media that videoSize, framerate and the other single-video queries answer
            // for.
            m_medias = kept;
            m_videoMedia.reset();
            for (const auto &media : m_medias) {
                if (media->hasVideo()) {
                    m_videoMedia = media;
                    break;
                }
            }
            publishSnapshot();
        },
        true);
    // Computed only after the task has waited and published, because it reads the new snapshot;
    // configVideoEffectStream reads the snapshot too, through videoSize.
    m_duration.store(getMaxMediaDuration());
    configVideoEffectStream();
    qCDebug(Reelsmith::lcMovie,
            "opened %lld medias, duration %lld us",
            (long long)kept.size(),
            (long long)duration());
}

int64_t LMFFMovie::getMaxMediaDuration() const
{
    // The end of the latest media on the timeline: medias at 0 lasting 10 s and at 5 s lasting 3 s
    // give 10 s. With no medias the result is 0.
    int64_t end = 0;
    for (const MediaFacts &facts : snapshot()->medias)
        end = std::max(end, facts.position + facts.duration);
    return end;
}

void LMFFMovie::openAudioOutput()
{
    std::lock_guard guard(m_publishLock);
    // An existing graph is kept across opens; the delegate is set again each time because close
    // clears it.
    if (!m_audioOutputGraph)
        m_audioOutputGraph = std::make_unique<LMOutputAudioGraph>();
    m_audioOutputGraph->setDelegate(this);
}

void LMFFMovie::configVideoEffectStream()
{
    const QSizeF size = videoSize();
    m_cachedMovieImage->setCropRect(QRectF(QPointF(0, 0), size));
    m_cachedMovieImage->setOutputSize(size);
    m_cachedMovieImage->setOriginSize(size);
    // A source stored with pixels that are not square (a 4:3 or 16:9 PAL or NTSC tape, a DV
    // camcorder) is shown at its display width: the frame image then places it in a title or a
    // menu as a player shows it, not as the stored frame's own shape. Square pixels need no step.
    const double sar = sample_aspect_ratio();
    m_cachedMovieImage->setDisplaySize(
        std::fabs(sar - 1.0) > 0.001 && size.width() > 0 ? videoDisplaySize() : QSizeF());
}

bool LMFFMovie::openSubtitle(const QString &path)
{
    // The media is made off the queue; only its opening and the change to m_subtitle run as the
    // queued task.
    auto media = LMFFMedia::mediaWithSource(LMSubtitleSource::mediaWithPath(path));
    bool kept = false;
    // The subtitle media is read on the decode queue like every other media.
    m_decodeQueue.run(
        [&] {
            m_decodeQueue.assertCurrent();
            // The old subtitle is dropped first, so a path without subtitles leaves the movie with
            // none and the call returns false.
            m_subtitle.reset();
            media->setMovie(this);
            media->open();
            if (media->hasSubtitle()) {
                m_subtitle = media;
                kept = true;
            }
            publishSnapshot();
        },
        true);
    return kept;
}

void LMFFMovie::setSubtitle(const std::shared_ptr<LMFFMedia> &media)
{
    m_decodeQueue.run(
        [&] {
            m_decodeQueue.assertCurrent();
            m_subtitle.reset();
            if (media) {
                media->setMovie(this);
                // A media that already reports subtitles is not opened again, and a null media
                // simply clears the subtitle.
                if (!media->hasSubtitle())
                    media->open();
                if (media->hasSubtitle())
                    m_subtitle = media;
            }
            publishSnapshot();
        },
        true);
}

// Queries.

QList<std::shared_ptr<LMFFMedia>> LMFFMovie::medias() const
{
    QList<std::shared_ptr<LMFFMedia>> list;
    for (const MediaFacts &facts : snapshot()->medias)
        list.append(facts.media);
    return list;
}

std::shared_ptr<LMFFMedia> LMFFMovie::subtitle() const
{
    return snapshot()->subtitle;
}

std::shared_ptr<LMFFMedia> LMFFMovie::videoMedia() const
{
    const auto now = snapshot();
    const MediaFacts *facts = videoMediaFacts(*now);
    return facts ? facts->media : nullptr;
}

LMOutputAudioGraph *LMFFMovie::audioOutputGraph() const
{
    std::lock_guard guard(m_publishLock);
    return m_audioOutputGraph.get();
}

int64_t LMFFMovie::currentTime() const
{
    // While a seek is pending, the clock stands at its target. Otherwise it is the seek point plus
    // decoded frames less those still buffered in the output, converted to seconds and then to
    // engine units through the time base's denominator. At 48000 Hz, 9600 decoded and 4800
    // buffered frames add 0.1 s.
    if (m_pendingSeek.load() != 0)
        return m_seekPoint.load();
    const LMOutputAudioGraph *graph = audioOutputGraph();
    const double buffered = graph ? double(graph->bufferFrames()) : 0.0;
    return m_seekPoint.load()
           + int64_t((m_decodeSamples.load() - buffered) / outputRate()
                     * double(kEngineTimeBase.den));
}

bool LMFFMovie::hasAudio() const
{
    return lastAudioFacts(*snapshot()) != nullptr;
}

bool LMFFMovie::hasVideo() const
{
    return !videoFacts(*snapshot()).isEmpty();
}

bool LMFFMovie::hasSubtitle() const
{
    const auto now = snapshot();
    if (now->subtitle)
        return true;
    for (const MediaFacts &facts : now->medias)
        if (facts.hasSubtitle)
            return true;
    return false;
}

QList<std::shared_ptr<LMFFMedia>>
LMFFMovie::mediasFilter(const QList<std::shared_ptr<LMFFMedia>> &medias, const MediaFilter &filter)
{
    QList<std::shared_ptr<LMFFMedia>> result;
    for (const auto &media : medias) {
        // A null media never passes, and a null filter accepts every other media.
        if (media && (!filter || filter(*media)))
            result.append(media);
    }
    return result;
}

QList<std::shared_ptr<LMFFMedia>> LMFFMovie::filterMedias(const MediaFilter &filter) const
{
    // The filter asks the medias themselves, which only their queue may do.
    QList<std::shared_ptr<LMFFMedia>> result;
    // run is not const, hence the cast. The task waits, so result is filled before the return.
    auto *self = const_cast<LMFFMovie *>(this);
    self->m_decodeQueue.run([&] { result = mediasFilter(m_medias, filter); }, true);
    return result;
}

QList<std::shared_ptr<LMFFMedia>> LMFFMovie::audios() const
{
    QList<std::shared_ptr<LMFFMedia>> list;
    for (const MediaFacts &facts : snapshot()->medias)
        if (facts.hasAudio)
            list.append(facts.media);
    return list;
}

QList<std::shared_ptr<LMFFMedia>> LMFFMovie::videos() const
{
    QList<std::shared_ptr<LMFFMedia>> list;
    const auto now = snapshot();
    for (const MediaFacts *facts : videoFacts(*now))
        list.append(facts->media);
    return list;
}

std::shared_ptr<LMFFMedia> LMFFMovie::currentVideoMedia() const
{
    const auto now = snapshot();
    for (const MediaFacts &facts : now->medias) {
        // Returns the first synced media with video in list order; synced means it was inside the
        // current time at the last updateCurrentMedias.
        if (facts.synced && hasVideo(facts))
            return facts.media;
    }
    return nullptr;
}

std::shared_ptr<LMFFMedia> LMFFMovie::currentAudioMedia() const
{
    for (const MediaFacts &facts : snapshot()->medias) {
        if (facts.synced && facts.hasAudio)
            return facts.media;
    }
    return nullptr;
}

std::shared_ptr<LMFFMedia> LMFFMovie::currentVideoMediaOnQueue() const
{
    m_decodeQueue.assertCurrent();
    for (const auto &media : m_medias) {
        // Asks the media itself rather than the snapshot, for callers already on the queue. Unlike
        // currentVideoMedia, it does not consult disableVideo().
        if (media->isCurrentSynced && media->hasVideo())
            return media;
    }
    return nullptr;
}

std::shared_ptr<LMFFMedia> LMFFMovie::currentAudioMediaOnQueue() const
{
    m_decodeQueue.assertCurrent();
    for (const auto &media : m_medias) {
        if (media->isCurrentSynced && media->hasAudio())
            return media;
    }
    return nullptr;
}

bool LMFFMovie::isInside(const LMFFMedia &media, int64_t time)
{
    // The range is half-open: a media at 2 s lasting 3 s covers 2 s up to but not including 5 s,
    // so back-to-back medias never both claim a time.
    return media.movie_position <= time && time < media.movie_position + media.duration();
}

std::shared_ptr<LMFFMedia> LMFFMovie::videoMediaAtTime(int64_t t) const
{
    const auto now = snapshot();
    for (const MediaFacts *facts : videoFacts(*now)) {
        if (facts->position <= t && t < facts->position + facts->duration)
            return facts->media;
    }
    return nullptr;
}

int64_t LMFFMovie::currentVideoMediaMaxTime() const
{
    const auto now = snapshot();
    for (const MediaFacts &facts : now->medias) {
        if (facts.synced && hasVideo(facts))
            return facts.position + facts.duration;
    }
    return 0;
}

float LMFFMovie::framerate() const
{
    const auto now = snapshot();
    const MediaFacts *facts = videoMediaFacts(*now);
    return facts ? facts->framerate : 0.0f;
}

double LMFFMovie::pictureRate() const
{
    const auto now = snapshot();
    const MediaFacts *facts = videoMediaFacts(*now);
    return facts ? facts->pictureRate : 0.0;
}

int LMFFMovie::fieldOrder() const
{
    const auto now = snapshot();
    const MediaFacts *facts = videoMediaFacts(*now);
    return facts ? facts->fieldOrder : 0;
}

int64_t LMFFMovie::videoBitrate() const
{
    const auto now = snapshot();
    const MediaFacts *facts = videoMediaFacts(*now);
    return facts ? facts->videoBitrate : 0;
}

double LMFFMovie::sample_aspect_ratio() const
{
    const auto now = snapshot();
    const MediaFacts *facts = videoMediaFacts(*now);
    return facts ? facts->sampleAspectRatio : 1.0;
}

LMFFVideoFormat LMFFMovie::videoFormat() const
{
    const auto now = snapshot();
    const auto list = videoFacts(*now);
    // The last entry of videoFacts answers here, whereas videoSize and framerate answer for the
    // snapshot's videoMedia. The result is {-1, 0, 0} when no media has video.
    return list.isEmpty() ? LMFFVideoFormat{-1, 0, 0} : list.last()->videoFormat;
}

int32_t LMFFMovie::videoCodec() const
{
    const auto now = snapshot();
    const auto list = videoFacts(*now);
    return list.isEmpty() ? 0 : list.last()->videoCodec;
}

LMFFAudioFormat LMFFMovie::audioFormat() const
{
    const auto now = snapshot();
    const MediaFacts *facts = lastAudioFacts(*now);
    return facts ? facts->audioFormat : LMFFAudioFormat{0, 0, 0};
}

int32_t LMFFMovie::audioCodec() const
{
    const auto now = snapshot();
    const MediaFacts *facts = lastAudioFacts(*now);
    return facts ? facts->audioCodec : 0;
}

int64_t LMFFMovie::audioBitrate() const
{
    const auto now = snapshot();
    const MediaFacts *facts = lastAudioFacts(*now);
    return facts ? facts->audioBitrate : 0;
}

int64_t LMFFMovie::fileBitrate() const
{
    const auto now = snapshot();
    return now->medias.isEmpty() ? 0 : now->medias.last().fileBitrate;
}

QSizeF LMFFMovie::videoSize() const
{
    const auto now = snapshot();
    const MediaFacts *facts = videoMediaFacts(*now);
    if (!facts)
        return QSizeF(0, 0);
    return QSizeF(facts->videoFormat.width, facts->videoFormat.height);
}

QSizeF LMFFMovie::videoDisplaySize() const
{
    const QSizeF size = videoSize();
    // Rounds to the nearest multiple of 4, halves up: add half of 4, then floor to a multiple.
    const double width = std::floor((size.width() * sample_aspect_ratio() + 2.0) / 4.0) * 4.0;
    // For a product of 853.33, floor(855.33 / 4) is 213, giving 852, the nearer multiple of 4.
    return QSizeF(width, size.height());
}

int LMFFMovie::default_movie_rotate() const
{
    const auto now = snapshot();
    const auto list = videoFacts(*now);
    // Returns the first video media's rotation with its sign reversed, or 0 when there is no
    // video.
    return list.isEmpty() ? 0 : -list.first()->rotation;
}

// The first media answers unless it is neither a DVD nor has audio; in that case the first media
// with audio answers, and null is returned when none has audio.
const LMFFMovie::MediaFacts *LMFFMovie::audioStreamsFacts(const Snapshot &snapshot)
{
    if (snapshot.medias.isEmpty())
        return nullptr;
    const MediaFacts &first = snapshot.medias.first();
    if (!first.dvd && !first.hasAudio) {
        for (const MediaFacts &facts : snapshot.medias)
            if (facts.hasAudio)
                return &facts;
        return nullptr;
    }
    return &first;
}

QStringList LMFFMovie::audioStreams() const
{
    const auto now = snapshot();
    const MediaFacts *facts = audioStreamsFacts(*now);
    return facts ? facts->audioNames : QStringList();
}

int LMFFMovie::startingAudioTrack() const
{
    const auto now = snapshot();
    const MediaFacts *facts = audioStreamsFacts(*now);
    return facts ? facts->startingAudioTrack : -1;
}

QStringList LMFFMovie::subtitleStreams() const
{
    const auto now = snapshot();
    return now->medias.isEmpty() ? QStringList() : now->medias.first().subtitleNames;
}

std::optional<QSet<int>> LMFFMovie::selectAudioStreams() const
{
    const auto now = snapshot();
    return now->medias.isEmpty() ? std::nullopt : now->medias.first().selectAudios;
}

std::optional<QSet<int>> LMFFMovie::selectSubtitleStreams() const
{
    const auto now = snapshot();
    return now->medias.isEmpty() ? std::nullopt : now->medias.first().selectSubtitles;
}

void LMFFMovie::setSelectAudioStreams(const std::optional<QSet<int>> &tracks)
{
    // Every media gets the same selection. tracks is captured by value, and the call waits until
    // the snapshot has been republished.
    m_decodeQueue.run(
        [this, tracks] {
            m_decodeQueue.assertCurrent();
            for (const auto &media : m_medias) {
                media->selectAudios = tracks;
                media->updateSelectStreams();
            }
            publishSnapshot();
        },
        true);
}

void LMFFMovie::setSelectSubtitleStreams(const std::optional<QSet<int>> &tracks)
{
    m_decodeQueue.run(
        [this, tracks] {
            m_decodeQueue.assertCurrent();
            for (const auto &media : m_medias) {
                media->selectSubtitles = tracks;
                media->updateSelectStreams();
            }
            publishSnapshot();
        },
        true);
}

LMFFAudioFormat LMFFMovie::defaultOutputFormat() const
{
    return lm_get_default_audio_format();
}

// The clock and seeking.

void LMFFMovie::update_current_time_to(int64_t t)
{
    // Each clock move restarts the decoded-frame count and bumps the generation, so a queued seek
    // that finds another generation knows it was overtaken.
    m_seekPoint.store(t);
    m_decodeSamples.store(0);
    ++m_clockGeneration;
}

void LMFFMovie::forwardAudioDecodeTime(double frames)
{
    // Adds frames without a lock: compare_exchange_weak reloads current when another thread got in
    // first, and the loop retries with the new value.
    double current = m_decodeSamples.load();
    while (!m_decodeSamples.compare_exchange_weak(current, current + frames)) {
    }
}

// Does not block: the clock moves now, while buffer clearing and media seeks run later on the
// queue. UINT64_MAX marks the seek as pending before its generation is known; the mark then
// becomes this seek's generation.
void LMFFMovie::seek(int64_t t)
{
    // Marked before the clock moves, so no reader sees the new point less the old buffer.
    m_pendingSeek.store(UINT64_MAX);
    update_current_time_to(t);
    const uint64_t generation = m_clockGeneration.load();
    m_pendingSeek.store(generation);
    m_decodeQueue.post([this, t, generation] {
        // A later seek (or clock update) supersedes this one: its own work will run.
        m_decodeQueue.assertCurrent();
        uint64_t settled = generation;
        if (m_clockGeneration.load() != generation) {
            // Clears the pending mark only if it still holds this generation, so a newer seek's
            // mark is left standing.
            m_pendingSeek.compare_exchange_strong(settled, 0);
            return;
        }
        // Counts only seeks that were carried out, not overtaken ones.
        ++m_performedSeeks;
        if (LMOutputAudioGraph *graph = audioOutputGraph())
            graph->clearBuffer();
        // Refills that ran between the seek and now counted audio read at the old position,
        // which has just been dropped from the output.
        m_decodeSamples.store(0);
        m_pendingSeek.compare_exchange_strong(settled, 0);
        // Forced, so every media inside the new time seeks even if it was already synced.
        updateCurrentMedias(true);
        if (m_subtitle)
            m_subtitle->seek(0);
        qCDebug(Reelsmith::lcMovie, "seek to %lld us", (long long)t);
    });
}

void LMFFMovie::releaseDecoders()
{
    // Posted without waiting, so the decoders go when the queue reaches this task. A snapshot is
    // published only if some media was synced.
    m_decodeQueue.post([this] {
        m_decodeQueue.assertCurrent();
        bool changed = false;
        for (const auto &media : m_medias) {
            media->releaseDecoders();
            // Unsynced, the media is sought (and its decoders opened) before anything reads it.
            changed = changed || media->isCurrentSynced;
            media->isCurrentSynced = false;
        }
        if (changed)
            publishSnapshot();
    });
    // An idle clip keeps no thread either; the next operation starts one.
    m_decodeQueue.releaseWorkerWhenIdle();
}

void LMFFMovie::setVideoDecodeThreads(int count)
{
    m_decodeQueue.post([this, count] {
        m_decodeQueue.assertCurrent();
        for (const auto &media : m_medias)
            media->setVideoDecodeThreads(count);
    });
    // Followed by releaseDecoders, which unsyncs every media so that each one seeks again before
    // it is next read.
    releaseDecoders();
}

void LMFFMovie::flushOperation()
{
    m_decodeQueue.waitUntilAllOperationsAreFinished();
}

void LMFFMovie::updateCurrentMedias(bool force)
{
    m_decodeQueue.assertCurrent();
    // The clock is read once, so every media is tested against the same time. A media at 10 s with
    // the clock at 12 s seeks to 2 s when it enters, or on every call when forced.
    const int64_t now = currentTime();
    bool changed = false;
    for (const auto &media : m_medias) {
        const bool inside = isInside(*media, now);
        if (inside && (force || !media->isCurrentSynced))
            media->seek(now - media->movie_position);
        // Publishes only when some media entered or left, since readers see the synced flag only
        // through the snapshot.
        changed = changed || media->isCurrentSynced != inside;
        media->isCurrentSynced = inside;
    }
    if (changed)
        publishSnapshot();
}

// Playback.

void LMFFMovie::play()
{
    // Playback control goes straight to the graph. With no graph (before openMedias or after
    // close), these calls do nothing and the getters answer not playing, rate 1 and volume 1.
    if (LMOutputAudioGraph *graph = audioOutputGraph())
        graph->start();
}

void LMFFMovie::pause()
{
    if (LMOutputAudioGraph *graph = audioOutputGraph())
        graph->stop();
}

bool LMFFMovie::isPlay() const
{
    const LMOutputAudioGraph *graph = audioOutputGraph();
    return graph && graph->isStart();
}

void LMFFMovie::setRate(float rate)
{
    if (LMOutputAudioGraph *graph = audioOutputGraph())
        graph->setRate(rate);
}

float LMFFMovie::rate() const
{
    const LMOutputAudioGraph *graph = audioOutputGraph();
    return graph ? graph->rate() : 1.0f;
}

void LMFFMovie::setPlayVolume(float volume)
{
    if (LMOutputAudioGraph *graph = audioOutputGraph())
        graph->setVolume(volume);
}

float LMFFMovie::playVolume() const
{
    const LMOutputAudioGraph *graph = audioOutputGraph();
    return graph ? graph->volume() : 1.0f;
}

// Audio.

void LMFFMovie::decodeMoreAudioDataToAudioOutput()
{
    // The render thread asks before every cycle; one waiting refill is enough, since it checks
    // the output's fill level when it runs.
    if (m_refillQueued.exchange(true))
        return;
    // exchange returns the previous flag, so only the first request posts a task. The task clears
    // the flag before refilling, so a request that arrives during the refill queues another.
    m_decodeQueue.post([this] {
        m_refillQueued.store(false);
        decodeMoreAudioDataToAudioOutputHelper();
    });
}

void LMFFMovie::decodeMoreAudioDataToAudioOutputHelper()
{
    m_decodeQueue.assertCurrent();
    const LMOutputAudioGraph *graph = audioOutputGraph();
    // Skips when the output already holds kRefillFrames frames or more; with no graph, it decodes
    // anyway.
    if (graph && graph->bufferFrames() > kRefillFrames - 1)
        return;
    decodeAudioToAudioOutput();
}

bool LMFFMovie::decodeAudioToAudioOutput()
{
    m_decodeQueue.assertCurrent();
    // While exporting, nothing is written to the output and the call still reports success.
    if (exportMovie())
        return true;
    std::vector<float> block(size_t(kRefillFrames) * size_t(outputChannels()), 0.0f);
    readSampleNbStreamFrame(block.data(), 0, kRefillFrames);
    if (LMOutputAudioGraph *graph = audioOutputGraph())
        graph->streamWriteSampleNumberFrames(0, block.data(), kRefillFrames);
    return true;
}

bool LMFFMovie::readSampleNbStreamFrame(float *buffer, int k, int n)
{
    m_decodeQueue.assertCurrent();
    if (!buffer || n <= 0)
        return false;
    updateCurrentMedias();
    // The clock advances by n before mixing, so currentTime counts these frames as decoded even
    // when no media has audio here.
    forwardAudioDecodeTime(n);
    // The number of floats to fill, with k below 1 counted as 1: k 0, n 1024 and 2 channels give
    // 2048.
    const size_t count = size_t(std::max(k, 1)) * size_t(n) * size_t(outputChannels());
    std::fill(buffer, buffer + count, 0.0f);
    std::vector<float> scratch;
    const float gain = float(volume());
    bool read = false;
    // Each synced media with audio is read into scratch and added at volume() gain, so overlapping
    // medias mix by summing.
    for (const auto &media : m_medias) {
        if (!media->hasAudio() || !media->isCurrentSynced)
            continue;
        // Past the end of its input with nothing left, a media only adds silence.
        const LMFFMediaStream *audio = media->audioStream();
        if (!(media->isEndOfInput() && audio && audio->outputSamples() == 0))
            read = true;
        scratch.assign(count, 0.0f);
        media->readSampleNbStreamFrame(scratch.data(), k, n);
        for (size_t i = 0; i < count; ++i)
            buffer[i] += scratch[i] * gain;
    }
    // True when at least one media had more than silence to give.
    return read;
}

int64_t LMFFMovie::readingStoppedBefore(int64_t t) const
{
    m_decodeQueue.assertCurrent();
    // Reading ahead and a decoder's delay keep a little apart from where the run asks.
    constexpr int64_t kMargin = 500000;
    // earlyEndTime below 0 means the media has not stopped reading. Otherwise, a t that lies
    // further inside the media than the stop plus the margin returns the timeline point where
    // reading stopped. The result is -1 when no media qualifies.
    for (const auto &media : m_medias) {
        if (!isInside(*media, t))
            continue;
        const int64_t stopped = media->earlyEndTime();
        if (stopped >= 0 && t - media->movie_position > stopped + kMargin)
            return media->movie_position + stopped;
    }
    return -1;
}

int64_t LMFFMovie::decodeErrorCount() const
{
    m_decodeQueue.assertCurrent();
    // Sums every stream of every media, synced or not.
    int64_t errors = 0;
    for (const auto &media : m_medias)
        for (const auto &stream : media->streams())
            errors += stream->decodeErrors();
    return errors;
}

std::shared_ptr<LMFFPacket> LMFFMovie::readNextAudioPacket()
{
    m_decodeQueue.assertCurrent();
    updateCurrentMedias();
    const auto media = currentAudioMediaOnQueue();
    std::shared_ptr<LMFFPacket> packet = media ? media->readNextAudioPacket() : nullptr;
    // Every packet, or the lack of one, moves the clock, so audio reading is what drives
    // currentTime.
    updateAudioPacketTime(packet.get());
    return packet;
}

void LMFFMovie::updateAudioPacketTime(const LMFFPacket *packet)
{
    m_decodeQueue.assertCurrent();
    const int64_t now = currentTime();
    if (!packet) {
        // Without a packet, the clock still advances by kNoAudioPacketStep, so playback past the
        // end of the audio keeps moving.
        update_current_time_to(now + kNoAudioPacketStep);
        return;
    }
    const AVPacket *raw = packet->getPacket();
    int64_t t = 0;
    // pts comes first and dts is used when pts is missing. With neither, t stays 0, and only the
    // packet's display time and offset count.
    if (raw && raw->pts != AV_NOPTS_VALUE) {
        t = raw->pts;
    } else if (raw && raw->dts != AV_NOPTS_VALUE) {
        t = raw->dts;
    } else {
        qCWarning(Reelsmith::lcMovie, "error pkt time");
    }
    int64_t time = packet->pkt_display_time - packet->pkt_time_offset;
    if (packet->time_base.num > 0 && packet->time_base.den > 0)
        time += av_rescale_q(t, packet->time_base, kEngineTimeBase);
    // Never moves the clock back: a packet stamped before now leaves it at now, though the
    // decoded-frame count still restarts.
    update_current_time_to(std::max(time, now));
}

// Video.

void LMFFMovie::decodeImageWaitUntilDone(std::function<void()> block, bool wait)
{
    m_decodeQueue.run(std::move(block), wait);
}

void LMFFMovie::decodeImageAtTimeActionWaitUntilDone(
    int64_t t, ImageAction action, bool wait, const QSize &surface, bool sharpResize)
{
    // Captures by value, so it can run without waiting. kCurrentTime is resolved on the queue,
    // when the task runs.
    decodeImageWaitUntilDone(
        [this, t, action = std::move(action), surface, sharpResize] {
            m_decodeQueue.assertCurrent();
            updateCurrentMedias();
            const auto video = currentVideoMediaOnQueue();
            const int64_t time = t == kCurrentTime ? currentTime() : t;
            AVFrame *frame = nullptr;
            if (video)
                frame = video->videoFrameAtTime(time - video->movie_position);
            const auto ffimage = LMFFImage::imageWithFrame(frame);
            m_cachedMovieImage->cache_frame_image_from_ffimage(*ffimage, surface, sharpResize);

            // INT64_MIN marks an unknown frame time. A known time is mapped onto the timeline: a
            // pts of 2 s in stream units, a media start of 0.5 s and a position of 10 s give 11.5
            // s.
            int64_t frameTime = INT64_MIN;
            LMPlacedImage picture;
            if (video && frame && frame->data[0]) {
                const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                        ? frame->best_effort_timestamp
                                        : frame->pts;
                const LMFFMediaStream *stream = video->videoStream();
                if (pts != AV_NOPTS_VALUE && stream)
                    frameTime = av_rescale_q(pts, stream->timebase(), kEngineTimeBase)
                                - video->start_time() + video->movie_position;
            }
            // The media's own subtitle is asked at the media's local time; the separate subtitle
            // media uses its own position.
            if (video)
                picture = video->subtitleAtTime(time - video->movie_position);
            m_cachedMovieImage->setFrameTime(frameTime);
            m_cachedMovieImage->setMediaSubtitleImage(picture);
            QString text;
            if (m_subtitle)
                text = m_subtitle->subtitleStringAtTime(time - m_subtitle->movie_position);
            m_cachedMovieImage->setSubtitleCurrentString(text);
            if (action)
                action(m_cachedMovieImage->getReferencedMovieImage());
        },
        wait);
}

void LMFFMovie::decodeCurrentImageWithAction(ImageAction action)
{
    // During export the call returns without running the action.
    if (exportMovie())
        return;
    decodeImageAtTimeActionWaitUntilDone(kCurrentTime, std::move(action), true);
}

void LMFFMovie::decodeImagePacketWithAction(PacketAction action)
{
    decodeImageWaitUntilDone(
        [this, action = std::move(action)] {
            m_decodeQueue.assertCurrent();
            updateCurrentMedias();
            const auto video = currentVideoMediaOnQueue();
            // The action gets null when no video media is current.
            std::shared_ptr<LMFFPacket> packet = video ? video->readNextVideoPacket() : nullptr;
            if (action)
                action(packet);
        },
        true);
}

QImage LMFFMovie::thumbnailAtTimeSize(int64_t t, const QSizeF &size)
{
    return thumbnailAtTimeSize(t, size, false);
}

QImage LMFFMovie::pictureThumbnailAtTimeSize(int64_t t, const QSizeF &size)
{
    return thumbnailAtTimeSize(t, size, true);
}

QImage
LMFFMovie::pictureThumbnailAtTimeSize(int64_t t, const QSizeF &size, const std::atomic<bool> *stop)
{
    return thumbnailAtTimeSize(t, size, true, stop);
}

QImage LMFFMovie::thumbnailAtTimeSize(int64_t t,
                                      const QSizeF &size,
                                      bool withoutBars,
                                      const std::atomic<bool> *stop)
{
    // The media is chosen from the snapshot at t, not at the current time. resume is the current
    // time expressed in the media's own terms.
    const auto video = videoMediaAtTime(t);
    std::shared_ptr<LMMovieImage> kept;
    if (video) {
        const int64_t resume = currentTime();
        decodeImageWaitUntilDone(
            [&] {
                video->thumbnailAtTimeCurrentTimeBlock(
                    t - video->movie_position,
                    resume - video->movie_position,
                    [&](AVFrame *frame) {
                        const auto image = LMFFImage::imageWithFrame(frame);
                        kept = m_cachedMovieImage->getReferencedMovieImage();
                        // Converted at the size the thumbnail shows it: a 4K picture in RGBA
                        // is 33 MB, its thumbnail a few hundred kB. The image is new, so
                        // earlier referrers keep their buffer.
                        kept->cache_frame_image_from_ffimage(
                            *image, thumbnailSurface(*kept, size, withoutBars));
                    },
                    stop);
            },
            true);
    }
    // kept stays null when no media covers t or the callback never ran, and the result is then an
    // empty image.
    if (!kept)
        return {};
    kept->clearSubtitleCache();
    kept->setMediaSubtitleImage({});
    kept->setSubtitleCurrentString(QString()); // a thumbnail shows the picture, not its subtitles
    const Reelsmith::imaging::Image picture = kept->currentEffectImage();
    QRectF extent = picture.extent().rect();
    if (extent.isEmpty())
        return {};
    const QRectF placed = withoutBars ? kept->pictureRectOnOutput() : QRectF();
    if (!placed.isEmpty()) {
        // Inward to whole pixels: a column the picture only partly covers is partly black.
        const QRectF inner(
            QPointF(std::ceil(placed.left() - 0.01), std::ceil(placed.top() - 0.01)),
            QPointF(std::floor(placed.right() + 0.01), std::floor(placed.bottom() + 0.01)));
        // For example, a picture placed from 0.4 to 639.6 is cut to 1 and 639. The 0.01 keeps an
        // edge at 2.005 at 2 rather than moving it to 3.
        const QRectF cut = inner.intersected(extent);
        if (cut.width() >= 1 && cut.height() >= 1)
            extent = cut;
    }
    // The scale factors below then map extent onto the whole-pixel box in each direction
    // separately.
    QRectF r = scaleRectIn(extent, QRectF(QPointF(0, 0), size));
    r.moveTo(0, 0);
    // The fit is worked out in single precision: an edge meant to lie on a pixel's border lands a
    // hair beside it, and taking the hair outward gave a 320-row box a 321-row still.
    const QRect integral = platform::pixelRectOutward(r);
    if (integral.isEmpty())
        return {};
    // Scaled in the same single resampling as the edits.
    const QImage thumbnail = Reelsmith::imaging::renderToImage(
        picture.translated(-extent.x(), -extent.y())
            .scaled(integral.width() / extent.width(), integral.height() / extent.height()),
        QRect(QPoint(0, 0), integral.size()));
    return thumbnail.convertToFormat(QImage::Format_RGBA8888);
}

QSize LMFFMovie::thumbnailSurface(const LMMovieImage &image, const QSizeF &size, bool withoutBars)
{
    // An output smaller than a pixel leaves the surface at the requested size.
    const QSizeF output = image.outputSize();
    if (output.width() < 1 || output.height() < 1)
        return size.toSize();
    // The output is drawn at the scale that fits the part shown into size.
    QRectF shown(QPointF(0, 0), output);
    if (withoutBars) {
        const QRectF placed = image.pictureRectOnOutput().intersected(shown);
        if (placed.width() >= 1 && placed.height() >= 1)
            shown = placed;
    }
    // For example, a 1920×1080 output with a 1440×1080 picture shows 1440×1080 without bars. With
    // size 320×180, the scale is min(0.222, 0.167) = 0.167, giving a 320×180 surface.
    const double scale = std::min(size.width() / shown.width(), size.height() / shown.height());
    // A zero, negative or NaN scale, as from a size with no area, gives an empty surface.
    if (!(scale > 0))
        return QSize();
    return platform::pixelRectOutward(QRectF(0, 0, output.width() * scale, output.height() * scale))
        .size();
}

QRectF LMFFMovie::scaleRectIn(const QRectF &r, const QRectF &b)
{
    return platform::scaleRectIn(r, b);
}
