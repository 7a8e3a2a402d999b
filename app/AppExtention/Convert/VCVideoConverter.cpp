/*
 * Adapts the engine's video converter to the editor's clips. The nested Engine cuts each clip into
 * its kept-segment pieces (validVCMovies). When own decoders are on, it then swaps each piece for
 * a plain clip over a per-run decoder copy of its engine movie. Every per-segment hook (seek,
 * flush, decode, draw, export mode, watermark hand-over) goes through the clip's virtual methods,
 * so a subclass that draws its own pictures stays in control. Finished, paused and resumed
 * messages are posted to the main thread and reach the delegate only while the adapter still
 * exists. The public methods hand their work to the engine; setMovies and setDelegate belong
 * before startConvert.
 */
#include "app/AppExtention/Convert/VCVideoConverter.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/MovieDecoderCopy.h"
#include "app/AppExtention/Convert/VCVideoConverterDelegate.h"
#include "platform/MainThread.h"

#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <typeinfo>

namespace Discwright {
// Messages below warning level are off by default for this category.
Q_LOGGING_CATEGORY(lcClipConvert, "discwright.app.convert", QtWarningMsg)
} // namespace Discwright

namespace {

// A clip of a subclass (a menu page video) draws its own pictures rather than decoding its
// engine movie's: it is always drawn through the clip, never passed through or copied, and keeps
// its movie.
bool drawsOwnPicturesOf(const LMSegmentMovie &segment)
{
    // typeid on a polymorphic reference gives the dynamic type, so any subclass of VCMovie counts,
    // even one that overrides nothing.
    return typeid(segment) != typeid(VCMovie);
}

// Every segment of the engine's run is a clip: the adapter hands it nothing else.
VCMovie &clipOf(LMSegmentMovie &segment)
{
    // An unchecked cast, so a segment that is not a VCMovie must never reach these hooks.
    return static_cast<VCMovie &>(segment);
}

const VCMovie &clipOf(const LMSegmentMovie &segment)
{
    return static_cast<const VCMovie &>(segment);
}

} // namespace

// The engine's converter over clips: the segment seam speaks to the clip rather than to its
// engine movie, so that a clip drawing its own pictures moves, flushes and draws them itself.
class VCVideoConverter::Engine : public LMVideoConverter
{
public:
    // The constructor only sets defaults; the image pool size can be changed later through
    // setImagePoolSize.
    Engine()
    {
        // The owner counts the places of its list, empty pieces included.
        m_indexCountsEmptySegments = true;
        setPool_cache_count(kImagePoolSize);
        setPlacement(Placement::BesideThenRename);
    }

    // Set on the owner's thread before the run starts; the run and the queued messages read them.
    std::weak_ptr<VCVideoConverter> owner;
    VCVideoConverterDelegate *delegate = nullptr;
    QPointer<QObject> receiver;
    // When false, prepareRunSegments still records each segment's movie for the tap but replaces
    // no segment.
    bool ownDecoders = true;
    // setVideoDecodeThreads keeps this at -1 or above; it is passed unchanged to
    // movieWithOwnDecoders.
    int videoDecodeThreads = -1;
    // Empty means pictureTaken returns at once.
    VCVideoConverter::PictureTap pictureTap;

protected:
    // Builds m_segmentClips in step with the result, so index i names the clip that segment i came
    // from. Example: clip A with two kept segments and clip B with an empty trim list give
    // segments [A1, A2, B1] and clips [A, A, B]. Both lists are rebuilt on each call.
    SegmentList segmentsOf(const SegmentList &movies) override
    {
        SegmentList segments;
        m_segmentClips.clear();
        for (const auto &movie : movies) {
            const auto clip = std::static_pointer_cast<VCMovie>(movie);
            if (!clip)
                continue;
            for (const auto &piece : clip->validVCMovies()) {
                segments.append(piece);
                m_segmentClips.append(clip);
            }
        }
        return segments;
    }

    // Decoders of the run's own, one copy per distinct engine movie (the clip's subtitle text
    // travels with it).
    void prepareRunSegments(SegmentList &segments) override
    {
        // Filled before the ownDecoders check, so the tap has each segment's original movie even
        // when no copies are made.
        m_clipMovies.clear();
        for (const SegmentRef &segment : std::as_const(segments)) {
            if (const auto movie = segment ? segment->ffmovie() : nullptr)
                m_clipMovies.insert(segment.get(), movie);
        }
        if (!ownDecoders)
            return;
        QHash<LMFFMovie *, std::shared_ptr<LMFFMovie>> copies;
        // Bounded by both lists, and it relies on segments still being in segmentsOf's order, so
        // that m_segmentClips[i] is the clip of segments[i].
        for (qsizetype i = 0; i < segments.size() && i < m_segmentClips.size(); ++i) {
            SegmentRef &segment = segments[i];
            const auto movie = segment->ffmovie();
            // After a cancel the loop still runs but makes no more copies. Self-drawing pieces
            // keep their movie, because the clip itself draws them.
            if (!movie || drawsOwnPicturesOf(*segment) || isCanceled())
                continue;
            // Keyed by the original movie, so pieces sharing an engine movie share one decoder
            // copy. Example: A1 and A2 over movie M get one copy, made with the first piece's clip
            // subtitle.
            auto found = copies.find(movie.get());
            if (found == copies.end()) {
                const VCMovie &clip = *m_segmentClips.at(i);
                found = copies.insert(
                    movie.get(),
                    Discwright::movieWithOwnDecoders(*movie,
                                                     clip.subtitleContent(),
                                                     QFileInfo(clip.subtitlePath()).suffix(),
                                                     videoDecodeThreads));
            }
            // Without a copy (no medias, or a subtitle it cannot show) the segment keeps its movie.
            if (!found.value())
                continue;
            // A plain VCMovie over the copy, given the piece's window, video fades and audio
            // fades.
            auto own = std::make_shared<VCMovie>(found.value());
            own->setTrimStart(segment->start());
            own->setTrimStop(segment->stop());
            own->setFadeIn(segment->fadeIn());
            own->setFadeOut(segment->fadeOut());
            own->setAudioFades(segment->audioFades());
            // Remapped before the segment is replaced, so pictureTaken, which is called with the
            // new segment, still finds the original movie.
            m_clipMovies.remove(segment.get());
            m_clipMovies.insert(own.get(), movie);
            // Replaces the entry in the caller's list in place.
            segment = own;
        }
    }

    bool drawsOwnPictures(const LMSegmentMovie &segment) const override
    {
        return drawsOwnPicturesOf(segment);
    }
    bool segmentHasAudio(const LMSegmentMovie &segment) const override
    {
        return clipOf(segment).hasAudio();
    }
    bool segmentHasVideo(const LMSegmentMovie &segment) const override
    {
        return clipOf(segment).hasVideo();
    }
    void prepareSegment(LMSegmentMovie &segment) override
    {
        // Hands the watermark to the engine movie at once if it is enabled and the movie has none
        // yet.
        clipOf(segment).updateMovieWatermarkImageIfNeeded();
    }
    void setSegmentExport(LMSegmentMovie &segment, bool exportMovie) override
    {
        clipOf(segment).setExportMovie(exportMovie);
    }
    void seekSegment(LMSegmentMovie &segment, int64_t time) override
    {
        clipOf(segment).setCurrentTime(time);
    }
    void flushSegment(LMSegmentMovie &segment) override { clipOf(segment).flushOperation(); }
    void decodeSegmentImage(LMSegmentMovie &segment,
                            int64_t time,
                            const MovieImageAction &action,
                            bool wait) override
    {
        clipOf(segment).decodeImageAtTimeActionWaitUntilDone(time, action, wait);
    }
    bool drawSegmentImage(LMSegmentMovie &segment, int64_t time, LMBitmapImage &bitmap) override
    {
        return clipOf(segment).drawImageAtTimeToBitmap(time, bitmap);
    }

    // The tap receives both the clip's original movie and the movie that actually decoded the
    // frame (the decoder copy or the same movie). It is skipped when either is missing.
    void pictureTaken(LMSegmentMovie &segment, int64_t sourceTime, const AVFrame *decoded) override
    {
        if (!pictureTap)
            return;
        const auto clipMovie = m_clipMovies.value(&segment);
        const auto decoding = segment.ffmovie();
        if (clipMovie && decoding)
            pictureTap(*clipMovie, sourceTime, decoded, *decoding);
    }

    // The receiver and delegate are read on the run's thread when a message is sent. The posted
    // call holds only a weak owner, so a message arriving after the adapter is gone is dropped.
    void notify(Message message) override
    {
        QObject *to = receiver.data();
        VCVideoConverterDelegate *target = delegate;
        if (!to || !target)
            return;
        platform::postToMainThread(to, [weak = owner, target, message] {
            const auto self = weak.lock();
            if (!self)
                return;
            switch (message) {
            case Message::Finished:
                target->converterDidFinished(self.get());
                break;
            case Message::Paused:
                target->converterDidPaused(self.get());
                break;
            case Message::Resumed:
                target->converterDidResume(self.get());
                break;
            }
        });
    }

    // The adapter lives as long as its run, so the finished message still finds it.
    std::shared_ptr<void> runKeepAlive() override { return owner.lock(); }

private:
    // The clip each segment was cut from (its subtitle goes with the decoder copy).
    VCMovieList m_segmentClips;
    // The engine movie each run segment was given (before its decoder copy), for the tap; made
    // on the run's thread before the first picture.
    QHash<const LMSegmentMovie *, std::shared_ptr<LMFFMovie>> m_clipMovies;
};

VCVideoConverter::VCVideoConverter()
    : m_engine(std::make_shared<Engine>())
{}

VCVideoConverter::~VCVideoConverter() = default;

// The engine gets the clips uncut; segmentsOf cuts them when the run starts. The clips are kept
// here for validMovies.
void VCVideoConverter::setMovies(const VCMovieList &movies)
{
    m_movies = movies;
    LMVideoConverter::SegmentList segments;
    for (const auto &movie : movies)
        segments.append(movie);
    m_engine->setMovies(segments);
}

// weak_from_this is empty unless the adapter is held by a std::shared_ptr; then every notify call
// drops its message.
void VCVideoConverter::setDelegate(VCVideoConverterDelegate *delegate, QObject *receiver)
{
    m_engine->owner = weak_from_this();
    m_engine->delegate = delegate;
    m_engine->receiver = receiver;
}

QString VCVideoConverter::path() const
{
    return m_engine->path();
}

void VCVideoConverter::setPath(const QString &path)
{
    m_engine->setPath(path);
}

LMFFMovieFileOutputFormat VCVideoConverter::movieOutputFormat() const
{
    return m_engine->movieOutputFormat();
}

void VCVideoConverter::setMovieOutputFormat(const LMFFMovieFileOutputFormat &format)
{
    m_engine->setMovieOutputFormat(format);
}

// Computed fresh from the clips, so it never shows the run's decoder copies.
VCMovieList VCVideoConverter::validMovies() const
{
    return VCMovie::moviesFromTrimMovies(m_movies);
}

bool VCVideoConverter::usesOwnDecoders() const
{
    return m_engine->ownDecoders;
}

void VCVideoConverter::setUsesOwnDecoders(bool on)
{
    m_engine->ownDecoders = on;
}

void VCVideoConverter::setPictureTap(PictureTap tap)
{
    m_engine->pictureTap = std::move(tap);
}

int VCVideoConverter::videoDecodeThreads() const
{
    return m_engine->videoDecodeThreads;
}

void VCVideoConverter::setVideoDecodeThreads(int count)
{
    // Values below -1 become -1 (for example, -5 gives -1).
    m_engine->videoDecodeThreads = std::max(-1, count);
}

int VCVideoConverter::videoEncodeThreads() const
{
    return m_engine->videoEncodeThreads();
}

void VCVideoConverter::setVideoEncodeThreads(int count)
{
    m_engine->setVideoEncodeThreads(count);
}

QList<int64_t> VCVideoConverter::keyPictures() const
{
    return m_engine->keyPictures();
}

void VCVideoConverter::setKeyPictures(const QList<int64_t> &pictures)
{
    m_engine->setKeyPictures(pictures);
}

int VCVideoConverter::imagePoolSize() const
{
    return m_engine->pool_cache_count();
}

void VCVideoConverter::setImagePoolSize(int count)
{
    m_engine->setPool_cache_count(count);
}

bool VCVideoConverter::copyImage() const
{
    return m_engine->copyImage();
}

void VCVideoConverter::setCopyImage(bool on)
{
    m_engine->setCopyImage(on);
}

bool VCVideoConverter::skipDecodeImage() const
{
    return m_engine->skipDecodeImage();
}

bool VCVideoConverter::skipDecodeAudio() const
{
    return m_engine->skipDecodeAudio();
}

void VCVideoConverter::updateConverterSpeedFast(bool video, bool audio)
{
    m_engine->updateConverterSpeedFast(video, audio);
}

void VCVideoConverter::updateConverterContent()
{
    m_engine->updateConverterContent();
}

void VCVideoConverter::updateConverterSpeedMode()
{
    m_engine->updateConverterSpeedMode();
}

// Static; it needs no converter instance.
bool VCVideoConverter::acceptCodecCopy(const QString &key)
{
    return LMVideoConverter::acceptCodecCopy(key);
}

bool VCVideoConverter::can_copy_codec_id(int32_t codecId, bool isVideo) const
{
    return m_engine->can_copy_codec_id(codecId, isVideo);
}

bool VCVideoConverter::isNoneEditWithMovie(const LMFFMovie &movie)
{
    return LMVideoConverter::isNoneEditMovie(movie);
}

// False for self-drawing clips and clips without a movie; otherwise the engine decides from the
// movie alone.
bool VCVideoConverter::isCanCopyImageForMovie(const VCMovie &segment)
{
    if (drawsOwnPicturesOf(segment))
        return false;
    const auto movie = segment.movie();
    return movie && LMVideoConverter::canPassThroughMovie(*movie);
}

bool VCVideoConverter::hasAudio() const
{
    return m_engine->hasAudio();
}

bool VCVideoConverter::hasVideo() const
{
    return m_engine->hasVideo();
}

int64_t VCVideoConverter::duration() const
{
    return m_engine->duration();
}

void VCVideoConverter::startConvert()
{
    // The run keeps this adapter alive through the engine (runKeepAlive).
    if (m_engine->owner.expired())
        m_engine->owner = weak_from_this();
    m_engine->startConvert();
}

void VCVideoConverter::pause()
{
    m_engine->pause();
}

void VCVideoConverter::resume()
{
    m_engine->resume();
}

void VCVideoConverter::cancel()
{
    m_engine->cancel();
}

void VCVideoConverter::waitUntilFinished()
{
    m_engine->waitUntilFinished();
}

// Returns the engine's result for the timed wait.
bool VCVideoConverter::waitUntilFinished(std::chrono::milliseconds timeout)
{
    return m_engine->waitUntilFinished(timeout);
}

int64_t VCVideoConverter::statusType() const
{
    return m_engine->statusType();
}

bool VCVideoConverter::isFailed() const
{
    return m_engine->isFailed();
}

QString VCVideoConverter::lastError() const
{
    return m_engine->lastError();
}

double VCVideoConverter::progress() const
{
    return m_engine->progress();
}

int64_t VCVideoConverter::convert_frames() const
{
    return m_engine->convert_frames();
}

double VCVideoConverter::timeNeedUse() const
{
    return m_engine->timeNeedUse();
}

int64_t VCVideoConverter::currentMovieIndex() const
{
    return m_engine->currentMovieIndex();
}

VCVideoConverter::PictureMode VCVideoConverter::lastPictureMode() const
{
    return m_engine->lastPictureMode();
}

int VCVideoConverter::maxPicturesAhead() const
{
    return m_engine->maxPendingPictures();
}

bool VCVideoConverter::readMovie(LMFFMovie &movie,
                                 float *buffer,
                                 int n,
                                 int channels,
                                 int64_t hasRead,
                                 int64_t total,
                                 int64_t fadeIn,
                                 int64_t fadeOut)
{
    // Static; it fills the buffer from the movie with the given fades applied by the engine.
    return LMVideoConverter::readMovie(movie, buffer, n, channels, hasRead, total, fadeIn, fadeOut);
}

double VCVideoConverter::fadeGain(int64_t hasRead, int64_t total, int64_t fadeIn, int64_t fadeOut)
{
    // Static; the gain for the sample position hasRead out of total under the fade lengths.
    return LMVideoConverter::fadeGain(hasRead, total, fadeIn, fadeOut);
}
