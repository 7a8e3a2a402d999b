#include "Reelsmith/convert/LMVideoConverter.h"

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/convert/LMConvertHandOver.h"
#include "Reelsmith/convert/LMConvertStatus.h"
#include "Reelsmith/convert/LMOutputTimeline.h"
#include "Reelsmith/convert/LMVideoConverterDelegate.h"
#include "Reelsmith/detail/FFmpegPointers.h"
#include "Reelsmith/detail/FramePlacer.h"
#include "Reelsmith/detail/FrameScaler.h"
#include "Reelsmith/detail/PictureHandOver.h"
#include "Reelsmith/detail/SideJob.h"
#include "Reelsmith/encode/LMFFMovieFileOutput.h"
#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMCImagePool.h"
#include "Reelsmith/frames/LMFFImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFPacket.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "Reelsmith/segment/LMSegmentMovie.h"
#include "platform/MainThread.h"
#include "platform/ResultFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPainter>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <filesystem>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace Reelsmith {
Q_LOGGING_CATEGORY(lcConvert, "discwright.reelsmith.convert", QtWarningMsg)
} // namespace Reelsmith

using LMOutputTimeline::frameIndexAt;
using LMOutputTimeline::frameTimeUs;
using LMOutputTimeline::sampleIndexAt;
using LMOutputTimeline::sampleTimeUs;
using Reelsmith::lcConvert;
using Reelsmith::detail::ConvertHandOver;
using Reelsmith::detail::ConvertItem;

namespace {

// Pieces waiting between the decode queue and the writer besides the pictures: about 1.5 s of
// audio blocks, enough to cover a picture that is slow to decode.
constexpr int kHandOverItems = 64;
// Copied packets: this many reads without a packet end the picture stream of a segment.
constexpr int kStallLimit = 50;
constexpr std::chrono::milliseconds kPopWait{50};
constexpr std::chrono::milliseconds kPausedWait{50};
// The sound clock's rate when the output has no sound: it still paces the run and the progress.
constexpr int32_t kSilentClockRate = 10000;
// Row alignment of the scaled pictures, for the scaler's and the encoder's vector code.
constexpr int kPictureAlign = 64;
// Unedited pictures up to full HD travel to the writing thread as the decoder gave them and are
// scaled there: the decoding thread feeds the decoder's frame threads, and every millisecond it
// spends on a picture holds them back, while the writer waits for pictures most of the time.
// Larger ones (4K) are scaled on the decode queue's side thread, so that no more than a DVD
// frame's bytes wait in the hand-over for each.
constexpr int64_t kWriterScaledPixels = int64_t(1920) * 1088;
// What the decoder's pictures waiting for the writer may hold of its buffers: about the bytes of
// the scaled pictures they stand for, and never fewer than two pictures.
constexpr int64_t kDecodedBytesAhead = int64_t(8) << 20;

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// hh:mm:ss.mmm of an engine time, for the messages.
QString timeText(int64_t timeUs)
{
    const int64_t ms = std::max<int64_t>(timeUs, 0) / 1000;
    const int64_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

bool existsAtPath(const QString &path)
{
    // A dangling link counts: it would be replaced as well.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

// One segment being converted. The set-up fields are written before the producing starts; the
// producing side (the movie's decode queue) owns the clocks below the line; the two sides meet
// only in the atomics and the hand-over.
struct LMVideoConverter::SegmentRun
{
    SegmentRef segment;
    std::shared_ptr<LMFFMovie> movie;
    int64_t start = 0;
    int64_t duration = 0;
    int64_t offset = 0;
    PictureMode mode = PictureMode::None;
    bool copyAudio = false;
    bool hasVideo = false;
    bool hasAudio = false;
    bool sourceHasAudio = false;
    int32_t fr = 1;
    int32_t ft = 1;
    int32_t rate = kSilentClockRate;
    int channels = 2;
    // The segment's share of the output timeline: global frame and sample frame indices.
    int64_t videoBegin = 0;
    int64_t videoEnd = 0;
    int64_t audioBegin = 0;
    int64_t audioEnd = 0;
    int64_t fadeInSamples = 0;
    int64_t fadeOutSamples = 0;
    LMFFVideoFormat picture{-1, 0, 0};
    AVBufferPool *framePool = nullptr;
    // Pass-through pictures handed to the writer unscaled, at most this many at once; 0: each is
    // scaled on the decode queue.
    int decodedAhead = 0;
    QString clipName;
    int64_t decodeErrorsBefore = 0;

    std::atomic<bool> producing{false};
    std::atomic<bool> needPicture{false};
    std::atomic<bool> finished{false};

    // Decode queue only.
    int64_t g = 0;  // next frame on the output timeline
    int64_t a = 0;  // next sample frame on the output timeline
    int64_t tv = 0; // copied packets: the latest picture time within the segment
    int64_t ta = 0; // copied packets: the latest sound time within the segment
    bool videoDone = false;
    bool audioDone = false;
    bool keySeen = false;
    int stall = 0;
    std::unique_ptr<Reelsmith::detail::FrameScaler> scaler;
    // Placed: where the picture goes in the output frame, and how it is turned.
    std::unique_ptr<Reelsmith::detail::FramePlacer> placer;
    QRect place;
    int quarterTurns = 0;
    // Pass-through: the last picture written, which stands in for one that cannot be decoded.
    AVFrame *lastGood = nullptr;
    // Pictures that could not be decoded or drawn, written as the last good one (or black).
    int64_t standIns = 0;
    bool drawnOnce = false;
    int64_t decodeErrorsAfter = 0;
    // Pass-through pictures larger than full HD, and placed ones, are scaled beside the decoder,
    // and pushed by the job, in their order, while the queue decodes the next. Last, so that its
    // job (which uses scaler, placer and lastGood) ends before they go.
    Reelsmith::detail::SideJob scaleAside;

    ~SegmentRun()
    {
        scaleAside.wait();
        av_frame_free(&lastGood);
    }

    // Time within the segment of the next picture and of the next sound, for interleaving.
    int64_t videoTime() const
    {
        return mode == PictureMode::CopyPackets ? tv : frameTimeUs(g, fr, ft) - offset;
    }
    int64_t audioTime() const { return copyAudio ? ta : sampleTimeUs(a, rate) - offset; }
};

// Where the next segment starts: its offset (the sum of the segments before it) and the frame
// and sample frame counts written so far. Run thread only.
struct LMVideoConverter::Timeline
{
    int64_t offset = 0;
    int64_t videoFrames = 0;
    int64_t audioFrames = 0;
};

LMVideoConverter::LMVideoConverter()
    : m_imagePool(std::make_unique<LMCImagePool>())
{}

LMVideoConverter::~LMVideoConverter()
{
    if (!m_thread.joinable())
        return;
    // The job thread holds the converter; when it lets go last, the destructor runs on it.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void LMVideoConverter::setDelegate(LMVideoConverterDelegate *delegate, QObject *receiver)
{
    m_delegate = delegate;
    m_receiver = receiver;
}

// --- The segment seam ----------------------------------------------------------------------

bool LMVideoConverter::segmentHasAudio(const LMSegmentMovie &segment) const
{
    const auto movie = segment.ffmovie();
    return movie && movie->hasAudio();
}

bool LMVideoConverter::segmentHasVideo(const LMSegmentMovie &segment) const
{
    const auto movie = segment.ffmovie();
    return movie && movie->hasVideo();
}

void LMVideoConverter::setSegmentExport(LMSegmentMovie &segment, bool exportMovie)
{
    if (const auto movie = segment.ffmovie())
        movie->setExportMovie(exportMovie);
}

void LMVideoConverter::seekSegment(LMSegmentMovie &segment, int64_t time)
{
    if (const auto movie = segment.ffmovie())
        movie->setCurrentTime(time);
}

void LMVideoConverter::flushSegment(LMSegmentMovie &segment)
{
    if (const auto movie = segment.ffmovie())
        movie->flushOperation();
}

void LMVideoConverter::decodeSegmentImage(LMSegmentMovie &segment,
                                          int64_t time,
                                          const MovieImageAction &action,
                                          bool wait)
{
    const auto movie = segment.ffmovie();
    if (!movie) {
        action(nullptr);
        return;
    }
    movie->decodeImageAtTimeActionWaitUntilDone(time, action, wait);
}

bool LMVideoConverter::drawSegmentImage(LMSegmentMovie &segment,
                                        int64_t time,
                                        LMBitmapImage &bitmap)
{
    const auto movie = segment.ffmovie();
    if (!movie)
        return false;
    bool drawn = false;
    // Converted from the decoder's format no larger than the bitmap shows it.
    movie->decodeImageAtTimeActionWaitUntilDone(
        time,
        [&](const std::shared_ptr<LMMovieImage> &image) {
            drawn = image && image->drawToBitmapImage(bitmap);
        },
        true,
        bitmap.size().toSize());
    return drawn;
}

QString LMVideoConverter::clipName(const LMSegmentMovie &segment) const
{
    if (const auto movie = segment.ffmovie()) {
        for (const auto &media : movie->medias()) {
            if (media && media->source())
                return QFileInfo(media->source()->path()).fileName();
        }
    }
    return QStringLiteral("a clip");
}

void LMVideoConverter::notify(Message message)
{
    QObject *receiver = m_receiver.data();
    LMVideoConverterDelegate *delegate = m_delegate;
    if (!receiver || !delegate)
        return;
    std::weak_ptr<LMVideoConverter> weak = weak_from_this();
    platform::postToMainThread(receiver, [weak, delegate, message] {
        const auto self = weak.lock();
        if (!self)
            return;
        switch (message) {
        case Message::Finished:
            delegate->converterDidFinished(self.get());
            break;
        case Message::Paused:
            delegate->converterDidPaused(self.get());
            break;
        case Message::Resumed:
            delegate->converterDidResume(self.get());
            break;
        }
    });
}

// --- Stream copy and pass-through ----------------------------------------------------------

void LMVideoConverter::updateConverterSpeedFast(bool video, bool audio)
{
    m_skipDecodeImage = video;
    m_skipDecodeAudio = audio;
}

bool LMVideoConverter::acceptCodecCopy(const QString &key)
{
    static const QSet<QString> accepted = {
        "mp4:video:h264",   "mp4:video:mpeg4",     "mp4:audio:ac3",        "mp4:audio:aac",
        "m4v:video:mpeg4",  "m4v:video:h264",      "m4v:audio:aac",        "m4v:audio:alac",
        "mov:video:mpeg4",  "mov:video:h264",      "mov:audio:alac",       "mov:audio:aac",
        "mov:audio:mp2",    "mov:audio:mp3",       "mkv:video:h264",       "mkv:video:mpeg4",
        "mkv:audio:vorbis", "mkv:audio:mp3",       "mkv:audio:aac",        "avi:video:mpeg4",
        "avi:video:h264",   "avi:audio:ac3",       "avi:audio:aac",        "avi:audio:mp3",
        "flv:video:h264",   "flv:video:flv",       "flv:audio:aac",        "flv:audio:mp3",
        "wmv:video:wmv3",   "wmv:video:h264",      "wmv:video:msmpeg4v2",  "wmv:audio:wmav2",
        "wmv:audio:wmapro", "asf:video:msmpeg4v2", "asf:video:wmv3",       "asf:video:h264",
        "asf:audio:wmapro", "asf:audio:wmav2",     "mpg:video:mpeg2video",
    };
    const bool accept = accepted.contains(key);
    qCDebug(lcConvert, "codec %d %s", int(accept), qPrintable(key));
    return accept;
}

bool LMVideoConverter::can_copy_codec_id(int32_t codecId, bool isVideo) const
{
    const QString key = QStringLiteral("%1:%2:%3")
                            .arg(QFileInfo(m_path).suffix(),
                                 isVideo ? QStringLiteral("video") : QStringLiteral("audio"),
                                 lm_get_codec_name_by_id(codecId));
    return acceptCodecCopy(key);
}

bool LMVideoConverter::isNoneEditWithMovie(const LMSegmentMovie &segment) const
{
    const auto movie = segment.ffmovie();
    return movie && isNoneEditMovie(*movie);
}

namespace {

// The edits that change a picture whatever their size: a watermark or subtitle, a crop, a flip
// or a named effect (a copied clip would lose the effect, so it counts although no setting
// shows it).
bool hasOverlayOrShapeEdits(const LMFFMovie &movie)
{
    if (movie.hasSubtitle())
        return true;
    const auto subtitles = movie.selectSubtitleStreams();
    if (subtitles && !subtitles->isEmpty())
        return true;
    const QSizeF video = movie.videoSize();
    const QRectF crop = movie.cropRect();
    if (std::fabs(crop.width() - video.width()) > 1.0
        || std::fabs(crop.height() - video.height()) > 1.0)
        return true;
    if (movie.hflip() || movie.vflip())
        return true;
    return !movie.effectName().isEmpty() || !movie.watermark().isNull();
}

// A colour setting further than tolerance from neutral, or a sharpness further than 0.001 (a
// copied clip would lose the sharpening too).
bool hasPictureSettingEdits(const LMFFMovie &movie, float tolerance)
{
    const auto changed = [](float value, float neutral, float within) {
        return std::fabs(value - neutral) > within;
    };
    return changed(movie.saturation(), 0.5f, tolerance)
           || changed(movie.brightness(), 0.5f, tolerance)
           || changed(movie.contrast(), 0.25f, tolerance) || changed(movie.hue(), 0.5f, tolerance)
           || changed(movie.sharpness(), 0.5f, 0.001f);
}

} // namespace

bool LMVideoConverter::isNoneEditMovie(const LMFFMovie &movie)
{
    // A colour setting within 0.01 of neutral cannot be told from it on screen, and a clip copied
    // unchanged is both faster and exact: such a clip counts as unedited.
    if (hasOverlayOrShapeEdits(movie) || hasPictureSettingEdits(movie, 0.01f))
        return false;
    // The movie's own zoom type: the frame image places the picture by it (a DVD segment hands
    // it the one it chose).
    const int32_t zoom = movie.zoomType();
    if (zoom == 6)
        return false;
    if (zoom >= 2 && zoom <= 5) {
        const QSizeF video = movie.videoSize();
        QSizeF reference = movie.displaySize();
        if (reference.width() <= 0 || reference.height() <= 0)
            reference = video;
        if (zoom == LMSegmentMovie::kZoom4x3)
            reference = QSizeF(960, 720);
        else if (zoom == LMSegmentMovie::kZoom16x9)
            reference = QSizeF(1280, 720);
        const QSizeF out = movie.outputVideoSize();
        const double outAspect = out.height() / std::max(out.width(), 1.0);
        const double refAspect = reference.height() / std::max(reference.width(), 1.0);
        if (std::fabs(outAspect - refAspect) > 0.02)
            return false;
    }
    return std::fabs(movie.rotate()) <= 0.01f;
}

bool LMVideoConverter::hasDrawnEdits(const LMFFMovie &movie)
{
    // Finer than the copy's threshold: a clip that is encoded anyway still shows a small colour
    // edit, so only a value within 0.001 of neutral is left undrawn.
    return hasOverlayOrShapeEdits(movie) || hasPictureSettingEdits(movie, 0.001f);
}

int LMVideoConverter::placedQuarterTurns(const LMFFMovie &movie)
{
    // The angle turns counter-clockwise, as the frame image's pictures (whose rows go up) turn.
    const double turns = -movie.rotate() / 90.0;
    if (std::fabs(turns - std::round(turns)) > 1e-6)
        return -1;
    return int(((std::lround(turns) % 4) + 4) % 4);
}

namespace {

// A disc's subtitles are drawn into the picture: a clip from a disc showing some cannot skip
// the drawing.
bool drawsNoDiscSubtitles(const LMFFMovie &movie)
{
    const auto videos = movie.videos();
    const auto source = videos.isEmpty() ? nullptr : videos.last()->source();
    if (!source || !source->isDVD())
        return true;
    const auto subtitles = movie.selectSubtitleStreams();
    return subtitles && subtitles->isEmpty();
}

} // namespace

bool LMVideoConverter::isPlaceableMovie(const LMFFMovie &movie)
{
    if (hasDrawnEdits(movie) || placedQuarterTurns(movie) < 0)
        return false;
    const int32_t zoom = movie.zoomType();
    if (zoom < 1 || zoom > 5)
        return false;
    return drawsNoDiscSubtitles(movie);
}

bool LMVideoConverter::isPlacedForMovie(const LMSegmentMovie &segment) const
{
    if (!m_copyImage || drawsOwnPictures(segment) || isCanCopyImageForMovie(segment))
        return false;
    const auto movie = segment.ffmovie();
    return movie && isPlaceableMovie(*movie)
           && Reelsmith::detail::FramePlacer::placesInto(m_outputPicture.pix_fmt)
           && !placeOf(*movie).isEmpty();
}

namespace {

// A line position that starts a picture's first field where the title's first field starts.
bool isEvenLine(double y)
{
    const double line = std::round(y);
    return std::fabs(y - line) < 0.01 && std::lround(line) % 2 == 0;
}

} // namespace

int LMVideoConverter::shownFieldOrder(const LMFFMovie &movie)
{
    switch (movie.fieldOrder()) {
    case AV_FIELD_TT:
    case AV_FIELD_BT: // bottom coded first, top shown first
        return AV_FIELD_TT;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        return AV_FIELD_BB;
    default:
        return AV_FIELD_PROGRESSIVE;
    }
}

bool LMVideoConverter::keepsFields(const LMFFMovie &movie,
                                   const LMFFMovieFileOutputFormat &format,
                                   const QRectF &shown,
                                   const QRectF &onFrame)
{
    // Fields a picture apart in time only stay a field apart on a disc of the same rate.
    const double rate = movie.pictureRate();
    const double titleRate = double(format.framerate) / std::max(1, format.frameTime);
    if (rate <= 0 || format.framerate < 1 || std::fabs(rate / titleRate - 1.0) > 0.002)
        return false;
    if (movie.vflip() || std::fabs(movie.rotate()) > 0.001f)
        return false;
    if (shown.isEmpty() || onFrame.isEmpty())
        return false;
    // Each line of the title is a line of the source, and of the same field.
    return std::fabs(onFrame.height() - shown.height()) < 0.5 && isEvenLine(shown.y())
           && isEvenLine(onFrame.y());
}

int LMVideoConverter::decodedFieldOrder(LMFFMovie &movie, int64_t time)
{
    // Moved to the picture and back to where it stood: the segment is moved to its start again
    // before its run.
    const int64_t before = movie.currentTime();
    movie.setCurrentTime(time);
    movie.flushOperation();
    int order = AV_FIELD_PROGRESSIVE;
    movie.decodeImageWaitUntilDone(
        [&] {
            movie.updateCurrentMedias();
            const auto media = movie.currentVideoMedia();
            const AVFrame *frame
                = media ? media->videoFrameAtTime(time - media->movie_position) : nullptr;
            if (frame && frame->data[0] && frame->interlaced_frame)
                order = frame->top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
        },
        true);
    movie.setCurrentTime(before);
    movie.flushOperation();
    return order;
}

void LMVideoConverter::chooseSegmentFields()
{
    m_segmentFields.clear();
    m_deinterlacedSegments.clear();
    if (!m_hasVideo || m_skipDecodeImage || m_format.width < 2 || m_format.height < 2)
        return;
    const QRectF frame(0, 0, m_format.width, m_format.height);
    for (const auto &segment : m_segments) {
        const auto movie = segment->ffmovie();
        if (!movie || !movie->hasVideo() || drawsOwnPictures(*segment))
            continue;
        // A file that does not say how its pictures hold their fields (a DV tape) says it in its
        // pictures.
        const int order = movie->fieldOrder() == AV_FIELD_UNKNOWN
                              ? decodedFieldOrder(*movie, segment->start())
                              : shownFieldOrder(*movie);
        if (order == AV_FIELD_PROGRESSIVE)
            continue;
        QRectF shown;
        QRectF onFrame;
        if (m_copyImage && isCanCopyImageForMovie(*segment)) {
            // Passed through: the whole picture stretched over the whole frame.
            shown = QRectF(QPointF(0, 0), movie->videoSize());
            onFrame = frame;
        } else if (const auto image = movie->cachedMovieImage()) {
            // Placed or drawn: the crop where the frame image puts it, stretched onto the frame.
            const QSizeF output = image->outputSize();
            const QRectF onOutput = image->pictureRectOnOutput();
            if (output.width() > 0 && output.height() > 0 && !onOutput.isEmpty()) {
                const double across = frame.width() / output.width();
                const double down = frame.height() / output.height();
                onFrame = QRectF(onOutput.x() * across,
                                 onOutput.y() * down,
                                 onOutput.width() * across,
                                 onOutput.height() * down);
            }
            const QRectF crop = movie->cropRect();
            shown = crop.isEmpty() ? QRectF(QPointF(0, 0), movie->videoSize()) : crop;
        }
        if (keepsFields(*movie, m_format, shown, onFrame))
            m_segmentFields.insert(segment.get(), order);
        else
            m_deinterlacedSegments.insert(segment.get());
    }
    qCDebug(lcConvert,
            "fields kept in %lld segments, deinterlaced in %lld",
            qlonglong(m_segmentFields.size()),
            qlonglong(m_deinterlacedSegments.size()));
}

bool LMVideoConverter::isCanCopyImageForMovie(const LMSegmentMovie &segment) const
{
    if (drawsOwnPictures(segment))
        return false;
    const auto movie = segment.ffmovie();
    return movie && isNoneEditWithMovie(segment) && canPassThroughMovie(*movie);
}

bool LMVideoConverter::canPassThroughMovie(const LMFFMovie &movie)
{
    if (!isNoneEditMovie(movie))
        return false;
    return drawsNoDiscSubtitles(movie);
}

void LMVideoConverter::updateConverterContent()
{
    m_segments.clear();
    for (const auto &segment : segmentsOf(m_movies)) {
        if (segment)
            m_segments.append(segment);
    }
    const SegmentList &segments = m_segments;
    const auto first = segments.isEmpty() ? nullptr : segments.first()->ffmovie();
    int64_t total = 0;
    for (const auto &segment : segments) {
        total += segment->duration();
        const auto movie = segment->ffmovie();
        if (segmentHasAudio(*segment))
            m_hasAudio = true;
        if (segmentHasVideo(*segment))
            m_hasVideo = true;
        if (movie != first) {
            m_skipDecodeAudio = false;
            m_skipDecodeImage = false;
        }
        if (!movie) {
            m_skipDecodeAudio = false;
            m_skipDecodeImage = false;
            continue;
        }
        if (m_skipDecodeAudio && !can_copy_codec_id(movie->audioCodec(), false))
            m_skipDecodeAudio = false;
        if (m_skipDecodeImage && !can_copy_codec_id(movie->videoCodec(), true))
            m_skipDecodeImage = false;
        if (m_skipDecodeAudio) {
            const auto audios = movie->audios();
            if (!audios.isEmpty() && audios.last()->audios().size() > 1)
                m_skipDecodeAudio = false;
        }
    }
    const QString extension = QFileInfo(m_path).suffix().toLower();
    if (!m_hasAudio && extension == u"dvd") {
        // A DVD stream always carries sound: silence when the clips have none.
        m_hasAudio = true;
        m_skipDecodeAudio = false;
    }
    if (!m_hasVideo && extension == u"dvd" && m_format.width >= 1 && m_format.height >= 1) {
        // A title of nothing but sound (or no clip at all) gets black pictures.
        m_hasVideo = true;
        m_skipDecodeImage = false;
    }
    if (!m_hasVideo && extension == u"dv") {
        m_hasVideo = true;
        m_skipDecodeImage = false;
        m_copyImage = false;
    }
    if (m_skipDecodeAudio && lm_get_channel_layout_nb_channels(m_format.channel_layout) > 2)
        m_skipDecodeAudio = false;
    m_duration.store(total);
}

void LMVideoConverter::updateConverterSpeedMode()
{
    bool allPassThrough = m_copyImage;
    for (const auto &segment : m_segments) {
        if (!allPassThrough)
            break;
        allPassThrough = isCanCopyImageForMovie(*segment);
    }
    if (!allPassThrough) {
        m_skipDecodeImage = false;
        m_skipDecodeAudio = false;
    }
    // Copied sound follows copied pictures, or the two would not line up.
    if (!m_skipDecodeImage)
        m_skipDecodeAudio = false;
    qCDebug(lcConvert,
            "copy %d %d %d",
            int(allPassThrough),
            int(m_skipDecodeImage),
            int(m_skipDecodeAudio));
}

// --- State ---------------------------------------------------------------------------------

bool LMVideoConverter::isStarted() const
{
    std::lock_guard guard(m_endLock);
    return m_started;
}

bool LMVideoConverter::isFailed() const
{
    return isFinished() && m_faulted.load();
}

QString LMVideoConverter::lastError() const
{
    std::lock_guard guard(m_endLock);
    return m_lastError;
}

double LMVideoConverter::progress() const
{
    if (isFinished() && !m_faulted.load())
        return 1.0;
    const double frames
        = std::floor(lm_ff_time_to_double(m_duration.load()) * double(m_progressRate.load()));
    return std::min(double(m_convertFrames.load()) / std::max(frames, 1.0), 0.99);
}

void LMVideoConverter::startConvert()
{
    bool cancelledBeforeStart = false;
    {
        std::lock_guard guard(m_endLock);
        const int64_t status = m_status.load();
        if (status & LMConvertStatus::kRunning) {
            // A paused run continues.
            m_status.store(LMConvertStatus::kRunning);
            return;
        }
        if (m_ended || m_started)
            return;
        if (status == LMConvertStatus::kCancelled) {
            // Cancelled before it began: it ends without writing anything.
            m_started = true;
            m_ended = true;
            cancelledBeforeStart = true;
        } else {
            updateConverterContent();
            m_status.store(LMConvertStatus::kRunning);
            m_started = true;
        }
    }
    if (cancelledBeforeStart) {
        m_endChanged.notify_all();
        notify(Message::Finished);
        return;
    }
    m_thread = std::thread([self = shared_from_this(), keep = runKeepAlive()] { self->run(); });
}

void LMVideoConverter::pause()
{
    {
        std::lock_guard guard(m_endLock);
        const int64_t status = m_status.load();
        if (status & (LMConvertStatus::kReady | LMConvertStatus::kRunning))
            m_status.store(status | LMConvertStatus::kPaused);
    }
    notify(Message::Paused);
}

void LMVideoConverter::resume()
{
    {
        std::lock_guard guard(m_endLock);
        const int64_t status = m_status.load();
        if (status & LMConvertStatus::kPaused)
            m_status.store(status & ~LMConvertStatus::kPaused);
    }
    notify(Message::Resumed);
}

void LMVideoConverter::cancel()
{
    std::lock_guard guard(m_endLock);
    if (m_ended)
        return;
    m_status.store(LMConvertStatus::kCancelled);
}

void LMVideoConverter::waitUntilFinished()
{
    std::unique_lock lock(m_endLock);
    m_endChanged.wait(lock, [this] { return !m_started || m_ended; });
}

bool LMVideoConverter::waitUntilFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_endLock);
    return m_endChanged.wait_for(lock, timeout, [this] { return !m_started || m_ended; });
}

void LMVideoConverter::fail(const QString &why)
{
    {
        std::lock_guard guard(m_endLock);
        if (m_lastError.isEmpty())
            m_lastError = why;
    }
    m_faulted.store(true);
    qCWarning(lcConvert).noquote() << m_path << why;
}

bool LMVideoConverter::shouldStop() const
{
    return m_faulted.load() || m_status.load() == LMConvertStatus::kCancelled;
}

void LMVideoConverter::updateConverterStatus()
{
    const double now = steadySeconds();
    if (m_lastCalculateTime == 0) {
        m_lastCalculateTime = now;
        m_lastPercentCalculated = progress();
        return;
    }
    if (now - m_lastCalculateTime <= 2.0)
        return;
    const double elapsed = now - m_lastCalculateTime;
    const double current = progress();
    const double step = current - m_lastPercentCalculated;
    m_lastCalculateTime = now;
    m_lastPercentCalculated = current;
    m_timeNeedUse.store(elapsed / std::max(step, 0.0001) * (1.0 - current));
}

// --- The run -------------------------------------------------------------------------------

void LMVideoConverter::run()
{
    prepareRunSegments(m_segments);
    if (!shouldStop() && startMovieOutput() && !shouldStop())
        startConverting();
    m_imagePool->clearPool();
    stopMovieOutput();
    endRun();
}

bool LMVideoConverter::openResultFile()
{
    const QFileInfo target(m_path);
    if (m_path.isEmpty()) {
        fail(QStringLiteral("no output path"));
        return false;
    }
    if (m_placement == Placement::ReplaceAtPath) {
        // A link stays: the file it points to is overwritten.
        if (!target.isSymLink())
            QFile::remove(m_path);
        m_writePath = m_path;
        return true;
    }
    if (existsAtPath(m_path)) {
        fail(QStringLiteral("a file is already at %1").arg(m_path));
        return false;
    }
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("cannot create the folder %1").arg(folder));
        return false;
    }
    // The result is written beside its destination, under a hidden name with the same extension
    // (the muxer comes from it), and renamed into place only once it is complete.
    const QString suffix = target.suffix();
    QTemporaryFile temp(folder + QStringLiteral("/.") + target.completeBaseName()
                        + QStringLiteral(".XXXXXX")
                        + (suffix.isEmpty() ? QString() : "." + suffix));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        fail(QStringLiteral("cannot write in %1: %2").arg(folder, temp.errorString()));
        return false;
    }
    m_writePath = temp.fileName();
    temp.close();
    return true;
}

bool LMVideoConverter::startMovieOutput()
{
    updateConverterSpeedMode();
    if (!openResultFile())
        return false;

    m_movieOutput = std::make_unique<LMFFMovieFileOutput>();
    m_movieOutput->setPath(m_writePath);
    m_movieOutput->setMovieFormat(m_format);
    m_movieOutput->setVideoEncodeThreads(m_videoEncodeThreads);
    m_movieOutput->setKeyPictures(std::vector<int64_t>(m_keyPictures.begin(), m_keyPictures.end()));
    // The job's thread only makes the pictures; the output encodes them, and the sound, and writes
    // the file on threads of its own, so that no step of the writing holds the next picture up.
    m_movieOutput->setEncodeStages(m_encodeStages);
    // The movies deliver their sound in the engine's format; the output resamples it once.
    m_movieOutput->setAudioInputFormat(lm_get_default_audio_format());

    const auto last = m_segments.isEmpty() ? nullptr : m_segments.last()->ffmovie();
    const bool wantVideo = m_hasVideo && m_format.width >= 1 && m_format.height >= 1
                           && m_format.framerate >= 1 && m_format.frameTime >= 1;
    chooseSegmentFields();
    if (wantVideo) {
        const auto videos = last ? last->videos() : QList<std::shared_ptr<LMFFMedia>>();
        // Coding by fields costs the encoder more: only a title with interlaced pictures.
        m_movieOutput->setInterlacedPictures(!m_segmentFields.isEmpty());
        if (m_skipDecodeImage && !videos.isEmpty())
            m_movieOutput->copyVideoMedia(*videos.last());
        else
            m_movieOutput->openVideo();
        if (!m_movieOutput->isVideoOpen()) {
            fail(
                QStringLiteral("cannot open the video stream: %1").arg(m_movieOutput->lastError()));
            return false;
        }
    }
    m_hasVideo = m_movieOutput->isVideoOpen();
    if (!m_hasVideo)
        m_skipDecodeImage = false;

    const bool wantAudio = m_hasAudio && m_format.sample_rate >= 1;
    if (wantAudio) {
        const auto audios = last ? last->audios() : QList<std::shared_ptr<LMFFMedia>>();
        if (m_skipDecodeAudio && !audios.isEmpty())
            m_movieOutput->copyAudioMedia(*audios.last());
        else
            m_movieOutput->openAudio();
        if (!m_movieOutput->isAudioOpen()) {
            fail(
                QStringLiteral("cannot open the audio stream: %1").arg(m_movieOutput->lastError()));
            return false;
        }
    }
    m_hasAudio = m_movieOutput->isAudioOpen();
    if (!m_hasAudio)
        m_skipDecodeAudio = false;

    if (!m_hasVideo && !m_hasAudio) {
        fail(QStringLiteral("the output has neither video nor audio"));
        return false;
    }
    if (!m_movieOutput->startOutput()) {
        const QString why = m_movieOutput->lastError();
        fail(why.isEmpty() ? QStringLiteral("cannot start the output") : why);
        return false;
    }

    const LMFFAudioFormat input = m_movieOutput->audioInputFormat();
    m_channels = std::max(1, lm_get_channel_layout_nb_channels(input.channel_layout));
    m_sampleRate = m_hasAudio ? input.sample_rate : kSilentClockRate;
    m_progressRate.store(std::max<int64_t>(kSilentClockRate, m_hasAudio ? input.sample_rate : 0));

    if (m_hasVideo)
        m_outputPicture = m_movieOutput->outputVideoFormat();
    // Decided once for the run: a segment counted out of the bitmaps below must not be drawn.
    m_placedSegments.clear();
    for (const auto &segment : m_segments) {
        if (m_hasVideo && isPlacedForMovie(*segment))
            m_placedSegments.insert(segment.get());
    }
    // Bitmaps only when some segment is drawn with its edits.
    const bool anyComposed
        = m_hasVideo && std::any_of(m_segments.begin(), m_segments.end(), [&](const auto &s) {
              return !(m_copyImage && isCanCopyImageForMovie(*s))
                     && !m_placedSegments.contains(s.get());
          });
    if (anyComposed) {
        const LMFFVideoFormat video = m_movieOutput->outputVideoFormat();
        for (int i = 0; i < m_poolCacheCount; ++i)
            m_imagePool->appendFreeImageContext(
                LMBitmapImage::imageWithSize(QSizeF(video.width, video.height)));
    }
    if (m_hasVideo) {
        const LMFFVideoFormat video = m_movieOutput->outputVideoFormat();
        const int bytes
            = video.width > 0 && video.height > 0 ? av_image_get_buffer_size(
                  AVPixelFormat(video.pix_fmt), video.width, video.height, kPictureAlign)
                                                  : 0;
        if (bytes > 0)
            m_framePool = av_buffer_pool_init(size_t(bytes), nullptr);
    }
    m_handOver = std::make_unique<ConvertHandOver>(m_poolCacheCount, kHandOverItems);
    return true;
}

void LMVideoConverter::startConverting()
{
    m_currentMovieIndex.store(0);
    Timeline timeline;
    for (const auto &segment : m_segments) {
        if (shouldStop())
            break;
        // A segment of no length adds nothing and moves nothing.
        const bool empty = segment->duration() <= 0 || !segment->ffmovie();
        if (!empty || m_indexCountsEmptySegments)
            m_currentMovieIndex.fetch_add(1);
        if (empty)
            continue;
        convertSegment(segment, timeline);
    }
}

void LMVideoConverter::convertSegment(const SegmentRef &segment, Timeline &timeline)
{
    auto run = std::make_shared<SegmentRun>();
    run->segment = segment;
    run->movie = segment->ffmovie();
    run->start = segment->start();
    run->duration = segment->duration();
    run->offset = timeline.offset;
    run->hasVideo = m_hasVideo;
    run->hasAudio = m_hasAudio;
    run->sourceHasAudio = run->movie->hasAudio();
    run->copyAudio = m_skipDecodeAudio && m_hasAudio;
    const bool passThrough = m_copyImage && isCanCopyImageForMovie(*segment);
    if (!m_hasVideo)
        run->mode = PictureMode::None;
    else if (passThrough && m_skipDecodeImage)
        run->mode = PictureMode::CopyPackets;
    else if (passThrough)
        run->mode = PictureMode::PassThrough;
    else if (m_placedSegments.contains(segment.get()))
        run->mode = PictureMode::Placed;
    else
        run->mode = PictureMode::Composed;
    m_lastMode.store(run->mode);
    run->rate = m_sampleRate;
    run->channels = m_channels;
    run->fr = m_hasVideo ? std::max(1, m_format.framerate) : 1;
    run->ft = m_hasVideo ? std::max(1, m_format.frameTime) : 1;
    if (m_hasVideo)
        run->picture = m_movieOutput->outputVideoFormat();
    run->framePool = m_framePool;
    if (run->mode == PictureMode::Placed) {
        run->place = placeOf(*run->movie);
        run->quarterTurns = placedQuarterTurns(*run->movie);
    }
    if (run->mode == PictureMode::PassThrough) {
        const QSizeF size = run->movie->videoSize();
        const int64_t pixels = int64_t(size.width()) * int64_t(size.height());
        if (pixels > 0 && pixels <= kWriterScaledPixels)
            run->decodedAhead = int(std::clamp<int64_t>(
                kDecodedBytesAhead / (pixels * 3 / 2), 2, std::max(2, m_poolCacheCount)));
    }
    const int64_t writerStandInsBefore = m_writerStandIns;
    run->clipName = clipName(*segment);

    // The segment covers the output timeline from its offset to its end, so its share of frames
    // and sample frames makes up for whatever the segments before it left over.
    const int64_t end = timeline.offset + run->duration;
    run->videoBegin = timeline.videoFrames;
    run->videoEnd = std::max(run->videoBegin, frameIndexAt(end, run->fr, run->ft));
    run->audioBegin = timeline.audioFrames;
    run->audioEnd = std::max(run->audioBegin, sampleIndexAt(end, run->rate));
    run->g = run->videoBegin;
    run->a = run->audioBegin;
    run->fadeInSamples = int64_t(lm_ff_time_to_double(segment->fadeIn()) * run->rate);
    run->fadeOutSamples = int64_t(lm_ff_time_to_double(segment->fadeOut()) * run->rate);

    prepareSegment(*segment);
    LMFFMovie &movie = *run->movie;
    // A clip drawing its own pictures only takes its sound from its movie.
    movie.setDisableVideo(!m_hasVideo || drawsOwnPictures(*segment));
    // Through the seam: a page moves and flushes the pictures it draws along with its movie.
    setSegmentExport(*segment, true);
    movie.setCopyAudioStream(run->copyAudio);
    movie.setCopyVideoStream(run->mode == PictureMode::CopyPackets);
    // The pictures written from here on are this segment's: interlaced with their source's field
    // order where the title keeps them, progressive otherwise (deinterlaced as they are decoded
    // where the source is interlaced).
    if (m_hasVideo)
        m_movieOutput->setPictureFieldOrder(
            m_segmentFields.value(segment.get(), AV_FIELD_PROGRESSIVE));
    movie.setDeinterlacePictures(run->mode != PictureMode::CopyPackets
                                 && m_deinterlacedSegments.contains(segment.get()));
    // Every picture of a pass-through or placed segment is shown at one size; a drawn one may be
    // drawn at any.
    int64_t shownPixels = 0;
    if (run->mode == PictureMode::PassThrough)
        shownPixels = int64_t(run->picture.width) * run->picture.height;
    else if (run->mode == PictureMode::Placed)
        shownPixels = int64_t(run->place.width()) * run->place.height();
    movie.setShownPicturePixels(std::max<int64_t>(shownPixels, 0));
    seekSegment(*segment, run->start);
    flushSegment(*segment);
    movie.decodeImageWaitUntilDone([&] { run->decodeErrorsBefore = movie.decodeErrorCount(); },
                                   true);

    run->producing.store(true);
    movie.decodeImageWaitUntilDone([this, run] { produce(run); }, false);
    for (;;) {
        if (shouldStop())
            break;
        if (isPaused()) {
            std::this_thread::sleep_for(kPausedWait);
            continue;
        }
        updateConverterStatus();
        ConvertItem item;
        if (!m_handOver->pop(&item, kPopWait)) {
            schedule(run);
            continue;
        }
        if (item.kind == ConvertItem::Kind::SegmentEnd)
            break;
        write(item, run->offset);
        if (m_movieOutput->hasWriteError()) {
            fail(m_movieOutput->lastError());
            break;
        }
        schedule(run);
    }
    // Whatever the queue still does for this segment ends before the movie is handed back.
    run->finished.store(true);
    flushSegment(*segment);
    m_handOver->clear();
    movie.decodeImageWaitUntilDone([&] { run->decodeErrorsAfter = movie.decodeErrorCount(); },
                                   true);
    // Damaged data the decoders skipped: the run goes on, as long as the file can still be read.
    const int64_t errors = run->decodeErrorsAfter - run->decodeErrorsBefore;
    run->standIns += m_writerStandIns - writerStandInsBefore;
    if (errors > 0 || run->standIns > 0)
        qCWarning(lcConvert).noquote()
            << QStringLiteral(
                   "%1: %2 damaged packets skipped, %3 pictures repeated the last good one")
                   .arg(run->clipName)
                   .arg(errors)
                   .arg(run->standIns);

    timeline.offset = end;
    timeline.videoFrames = run->videoEnd;
    timeline.audioFrames = run->audioEnd;

    movie.setDisableVideo(false);
    setSegmentExport(*segment, false);
    movie.setCopyAudioStream(false);
    movie.setCopyVideoStream(false);
    movie.setShownPicturePixels(0);
    movie.setDeinterlacePictures(false);
    seekSegment(*segment, run->start);
    flushSegment(*segment);
}

bool LMVideoConverter::canProduce(const SegmentRun &run) const
{
    const bool picture = run.needPicture.load();
    if (!m_handOver->hasRoom(picture))
        return false;
    if (picture && run.decodedAhead > 0 && m_handOver->pictureCount() >= run.decodedAhead)
        return false;
    return !(picture && run.mode == PictureMode::Composed && m_imagePool->freeCount() == 0);
}

void LMVideoConverter::schedule(const std::shared_ptr<SegmentRun> &run)
{
    if (run->finished.load() || run->producing.load() || !canProduce(*run))
        return;
    if (run->producing.exchange(true))
        return;
    run->movie->decodeImageWaitUntilDone([this, run] { produce(run); }, false);
}

void LMVideoConverter::produce(const std::shared_ptr<SegmentRun> &run)
{
    for (;;) {
        while (!run->finished.load() && !shouldStop()) {
            const bool audioLeft = run->hasAudio && !run->audioDone;
            const bool videoLeft = run->hasVideo && !run->videoDone;
            run->needPicture.store(videoLeft
                                   && !(audioLeft && run->audioTime() <= run->videoTime()));
            if (!canProduce(*run) || !produceOne(*run))
                break;
            m_maxPendingPictures.store(
                std::max(m_maxPendingPictures.load(), m_handOver->pictureCount()));
        }
        // The picture being scaled is in the hand-over before the queue moves on: a segment
        // that ends clears it after this.
        run->scaleAside.wait();
        run->producing.store(false);
        if (run->finished.load() || shouldStop())
            return;
        // The writer may have made room between the check above and the flag going down.
        if (!canProduce(*run) || run->producing.exchange(true))
            return;
    }
}

bool LMVideoConverter::produceOne(SegmentRun &run)
{
    LMFFMovie &movie = *run.movie;
    const bool audioLeft = run.hasAudio && !run.audioDone;
    const bool videoLeft = run.hasVideo && !run.videoDone;
    // The segment's end and pictures of other kinds go after the picture being scaled. Sound
    // goes in beside it: the writer encodes each kind in its own order.
    if (!videoLeft || (run.mode != PictureMode::PassThrough && run.mode != PictureMode::Placed))
        run.scaleAside.wait();
    ConvertItem item;
    if (!audioLeft && !videoLeft) {
        item.kind = ConvertItem::Kind::SegmentEnd;
        item.time = run.duration;
        m_handOver->push(std::move(item));
        run.finished.store(true);
        return false;
    }

    if (audioLeft && (!videoLeft || run.audioTime() <= run.videoTime())) {
        if (run.copyAudio) {
            const auto packet = movie.readNextAudioPacket();
            if (!packet) {
                if (stoppedReading(run, run.start + run.duration - 1))
                    return false;
                run.audioDone = true;
                return true;
            }
            auto image = LMFFImage::imageWithFFPacket(*packet);
            const int64_t t = image->get_image_display_in_movie_time() - run.start;
            if (t >= run.duration) {
                run.audioDone = true;
                return true;
            }
            // Before a trimmed start the packets belong to the part cut away; at the file's start
            // they are the encoder's priming, which the first samples need.
            if (t < 0 && run.start > 0)
                return true;
            image->set_movie_real_start_time(run.start - run.offset);
            run.ta = std::max(run.ta, t);
            item.kind = ConvertItem::Kind::AudioPacket;
            item.time = std::max<int64_t>(0, t);
            item.packet = std::move(image);
        } else {
            const int n = int(std::min<int64_t>(kAudioBlockFrames, run.audioEnd - run.a));
            item.kind = ConvertItem::Kind::Samples;
            item.samples.assign(size_t(n) * size_t(run.channels), 0.0f);
            if (run.sourceHasAudio) {
                // Past the end of the clip's sound the block stays silent; a file that stopped
                // early is another matter.
                readMovie(movie,
                          item.samples.data(),
                          n,
                          run.channels,
                          run.a - run.audioBegin,
                          run.audioEnd - run.audioBegin,
                          run.fadeInSamples,
                          run.fadeOutSamples);
                const int64_t within = std::clamp<int64_t>(
                    sampleTimeUs(run.a, run.rate) - run.offset, 0, run.duration);
                if (stoppedReading(run, run.start + within))
                    return false;
            }
            run.a += n;
            item.time
                = std::clamp<int64_t>(sampleTimeUs(run.a, run.rate) - run.offset, 0, run.duration);
            if (run.a >= run.audioEnd)
                run.audioDone = true;
        }
        m_handOver->push(std::move(item));
        return true;
    }

    switch (run.mode) {
    case PictureMode::CopyPackets: {
        std::shared_ptr<LMFFPacket> packet;
        movie.decodeImagePacketWithAction(
            [&](const std::shared_ptr<LMFFPacket> &p) { packet = p; });
        if (!packet) {
            if (++run.stall > kStallLimit) {
                if (stoppedReading(run, run.start + run.duration - 1))
                    return false;
                run.videoDone = true;
            }
            return true;
        }
        run.stall = 0;
        auto image = LMFFImage::imageWithFFPacket(*packet);
        const int64_t t = image->get_image_display_in_movie_time() - run.start;
        if (t >= run.duration) {
            run.videoDone = true;
            return true;
        }
        if (!run.keySeen && !image->isKeyPacket())
            return true;
        run.keySeen = true;
        image->set_movie_real_start_time(run.start - run.offset);
        run.tv = std::max(run.tv, t);
        item.kind = ConvertItem::Kind::VideoPacket;
        item.time = std::max<int64_t>(0, t);
        item.packet = std::move(image);
        m_handOver->push(std::move(item));
        return true;
    }
    case PictureMode::PassThrough:
    case PictureMode::Placed:
    case PictureMode::Composed: {
        // The source time of frame g: where its start falls on the output timeline, within the
        // segment.
        const int64_t within = std::clamp<int64_t>(frameTimeUs(run.g, run.fr, run.ft) - run.offset,
                                                   0,
                                                   std::max<int64_t>(run.duration - 1, 0));
        const int64_t sourceTime = run.start + within;
        if (run.mode == PictureMode::PassThrough || run.mode == PictureMode::Placed) {
            movie.updateCurrentMedias();
            const auto media = movie.currentVideoMedia();
            const AVFrame *decoded
                = media ? media->videoFrameAtTime(sourceTime - media->movie_position) : nullptr;
            if (stoppedReading(run, sourceTime))
                return false;
            if (decoded && decoded->data[0])
                pictureTaken(*run.segment, sourceTime, decoded);
            // The last good picture is the job's until it has run.
            run.scaleAside.wait();
            item.kind = ConvertItem::Kind::Picture;
            if (run.mode == PictureMode::PassThrough && run.decodedAhead > 0
                && canScale(run.picture, decoded)
                && int64_t(decoded->width) * decoded->height <= kWriterScaledPixels) {
                item.frame = av_frame_clone(decoded);
                keepLastGood(run, item);
            } else {
                // Scaled or placed beside the next decode, from a reference of its own: the
                // decoder's picture stays as long as the stream would hold it anyway, until the
                // next one. On this thread, the resize of a turned full-HD phone picture kept
                // the decoder's frame threads waiting for their next packet.
                AVFrame *source = decoded && decoded->data[0] ? av_frame_clone(decoded) : nullptr;
                ++run.g;
                const int64_t time = std::clamp<int64_t>(
                    frameTimeUs(run.g, run.fr, run.ft) - run.offset, 0, run.duration);
                if (run.g >= run.videoEnd)
                    run.videoDone = true;
                const bool placed = run.mode == PictureMode::Placed;
                run.scaleAside.start([this, &run, source, time, placed]() mutable {
                    ConvertItem scaled;
                    scaled.kind = ConvertItem::Kind::Picture;
                    scaled.time = time;
                    scaled.frame
                        = placed ? placedFrame(run, source)
                                 : scaledFrame(run.picture, run.framePool, run.scaler, source);
                    av_frame_free(&source);
                    keepLastGood(run, scaled);
                    m_handOver->push(std::move(scaled));
                });
                return true;
            }
        } else {
            auto bitmap = m_imagePool->getFreeImageContext();
            if (!bitmap)
                return false;
            // Asked of the clip, so that a clip drawing its own pictures is drawn too.
            const bool drawn = drawSegmentImage(*run.segment, sourceTime, *bitmap);
            if (!drawsOwnPictures(*run.segment) && stoppedReading(run, sourceTime)) {
                m_imagePool->appendFreeImageContext(bitmap);
                return false;
            }
            if (drawn) {
                run.drawnOnce = true;
                if (!drawsOwnPictures(*run.segment))
                    pictureTaken(*run.segment, sourceTime, nullptr);
            } else {
                // Black before any picture (a clip of sound only is black throughout); a picture
                // missing after good ones is damage, and counted.
                if (run.drawnOnce)
                    ++run.standIns;
                bitmap->drawInImage(
                    [&](QPainter &painter) { painter.fillRect(bitmap->drawRect(), Qt::black); });
            }
            item.kind = ConvertItem::Kind::Composed;
            item.bitmap = std::move(bitmap);
        }
        ++run.g;
        item.time
            = std::clamp<int64_t>(frameTimeUs(run.g, run.fr, run.ft) - run.offset, 0, run.duration);
        if (run.g >= run.videoEnd)
            run.videoDone = true;
        m_handOver->push(std::move(item));
        return true;
    }
    case PictureMode::None:
        run.videoDone = true;
        return true;
    }
    return true;
}

void LMVideoConverter::keepLastGood(SegmentRun &run, ConvertItem &item)
{
    if (item.frame) {
        av_frame_free(&run.lastGood);
        run.lastGood = av_frame_clone(item.frame);
    } else if (run.lastGood) {
        // A picture that cannot be decoded or scaled: the last good one again.
        ++run.standIns;
        item.frame = av_frame_clone(run.lastGood);
    }
}

bool LMVideoConverter::stoppedReading(SegmentRun &run, int64_t sourceTime)
{
    const int64_t stopped = run.movie->readingStoppedBefore(sourceTime);
    if (stopped < 0)
        return false;
    fail(QStringLiteral("cannot read \"%1\" after %2").arg(run.clipName, timeText(stopped)));
    return true;
}

bool LMVideoConverter::canScale(const LMFFVideoFormat &picture, const AVFrame *decoded)
{
    if (!decoded || !decoded->data[0] || decoded->width < 1 || decoded->height < 1)
        return false;
    const auto from = AVPixelFormat(decoded->format);
    const auto to = AVPixelFormat(picture.pix_fmt);
    if (from == to && decoded->width == picture.width && decoded->height == picture.height)
        return true;
    return picture.width >= 1 && picture.height >= 1 && sws_isSupportedInput(from)
           && sws_isSupportedOutput(to);
}

AVFrame *LMVideoConverter::scaledFrame(const LMFFVideoFormat &picture,
                                       AVBufferPool *pool,
                                       std::unique_ptr<Reelsmith::detail::FrameScaler> &scaler,
                                       const AVFrame *decoded)
{
    if (!canScale(picture, decoded))
        return nullptr;
    const auto to = AVPixelFormat(picture.pix_fmt);
    if (decoded->format == to && decoded->width == picture.width
        && decoded->height == picture.height)
        return av_frame_clone(decoded);
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = to;
    frame->width = picture.width;
    frame->height = picture.height;
    frame->buf[0] = pool ? av_buffer_pool_get(pool) : nullptr;
    Reelsmith::detail::pictureReclaimed(frame);
    if (!frame->buf[0]
        || av_image_fill_arrays(frame->data,
                                frame->linesize,
                                frame->buf[0]->data,
                                to,
                                frame->width,
                                frame->height,
                                kPictureAlign)
               < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    // A picture larger than full HD is scaled beside the decoding thread while it decodes the
    // next, but still once a picture on the path the decoders' frame threads wait on: slice
    // threads share it, a thread per 1280x720 of source, up to three. A sharp shrink of 4:2:0 (a 4K clip to a DVD
    // frame) first halves its luma, which leaves the resize a third of the samples to read.
    if (!scaler) {
        const int64_t pixels = int64_t(decoded->width) * decoded->height;
        scaler = std::make_unique<Reelsmith::detail::FrameScaler>(
            int(std::clamp<int64_t>(pixels / (1280 * 720), 1, 3)));
    }
    if (!scaler->scale(decoded, frame)) {
        av_frame_free(&frame);
        return nullptr;
    }
    return frame;
}

QRect LMVideoConverter::placeOf(const LMFFMovie &movie) const
{
    const auto image = movie.cachedMovieImage();
    const LMFFVideoFormat &picture = m_outputPicture;
    if (!image || picture.width < 2 || picture.height < 2)
        return {};
    // The frame image's place on its output, stretched onto the encoder's frame as a drawn
    // picture is.
    const QRectF onOutput = image->pictureRectOnOutput();
    const QSizeF output = image->outputSize();
    if (onOutput.isEmpty() || output.width() <= 0 || output.height() <= 0)
        return {};
    const double across = picture.width / output.width();
    const double down = picture.height / output.height();
    const QRectF inFrame(onOutput.x() * across,
                         onOutput.y() * down,
                         onOutput.width() * across,
                         onOutput.height() * down);
    return Reelsmith::detail::evenPlaceIn(inFrame, QSize(picture.width, picture.height));
}

AVFrame *LMVideoConverter::placedFrame(SegmentRun &run, const AVFrame *decoded)
{
    if (!decoded || !decoded->data[0] || !run.framePool)
        return nullptr;
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = run.picture.pix_fmt;
    frame->width = run.picture.width;
    frame->height = run.picture.height;
    frame->buf[0] = av_buffer_pool_get(run.framePool);
    Reelsmith::detail::pictureReclaimed(frame);
    if (!frame->buf[0]
        || av_image_fill_arrays(frame->data,
                                frame->linesize,
                                frame->buf[0]->data,
                                AVPixelFormat(frame->format),
                                frame->width,
                                frame->height,
                                kPictureAlign)
               < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    // Beside the decoder, the resize still holds the decoding thread whenever it takes longer
    // than the next decode: slice threads share it, a thread per 1280x720 of source, up to
    // three, as for a large pass-through picture.
    if (!run.placer) {
        const int64_t pixels = int64_t(decoded->width) * decoded->height;
        run.placer = std::make_unique<Reelsmith::detail::FramePlacer>(
            int(std::clamp<int64_t>(pixels / (1280 * 720), 1, 3)));
    }
    if (!run.placer->place(decoded, run.quarterTurns, run.place, frame)) {
        av_frame_free(&frame);
        return nullptr;
    }
    return frame;
}

void LMVideoConverter::writePicture(AVFrame *frame)
{
    LMFFMovieFileOutput &output = *m_movieOutput;
    if (!frame) {
        // Nothing good yet in the segment: black, as the decode queue decided.
        output.writeEmptyVideoFrame();
        return;
    }
    Reelsmith::detail::FramePtr own;
    if (frame->format != m_outputPicture.pix_fmt || frame->width != m_outputPicture.width
        || frame->height != m_outputPicture.height) {
        // The writer encodes between its scalings and became the title's slowest step with
        // one thread for a 1280x720 picture: a second slice thread from that size on.
        if (!m_writerScaler)
            m_writerScaler = std::make_unique<Reelsmith::detail::FrameScaler>(
                int64_t(frame->width) * frame->height >= int64_t(1280) * 720 ? 2 : 1);
        own.reset(scaledFrame(m_outputPicture, m_framePool, m_writerScaler, frame));
        if (!own) {
            // A picture the scaler cannot take: the last one written again.
            ++m_writerStandIns;
            if (m_lastWritten)
                output.writeRawVideoFrame(m_lastWritten, output.movieFrameDuration());
            else
                output.writeEmptyVideoFrame();
            return;
        }
        frame = own.get();
    }
    av_frame_free(&m_lastWritten);
    m_lastWritten = av_frame_clone(frame);
    output.writeRawVideoFrame(frame, output.movieFrameDuration());
}

void LMVideoConverter::write(ConvertItem &item, int64_t offset)
{
    LMFFMovieFileOutput &output = *m_movieOutput;
    switch (item.kind) {
    case ConvertItem::Kind::Picture:
        writePicture(item.frame);
        break;
    case ConvertItem::Kind::Composed:
        output.writeBitmapImage(*item.bitmap);
        m_imagePool->appendFreeImageContext(item.bitmap);
        break;
    case ConvertItem::Kind::Samples:
        if (!item.samples.empty())
            output.writeSample(reinterpret_cast<const uint8_t *>(item.samples.data()),
                               int(item.samples.size() / size_t(m_channels)));
        break;
    case ConvertItem::Kind::VideoPacket:
        output.writeVideoPacket(*item.packet);
        break;
    case ConvertItem::Kind::AudioPacket:
        output.writeAudioPacket(*item.packet);
        break;
    case ConvertItem::Kind::SegmentEnd:
        break;
    }
    const int64_t frames = sampleIndexAt(offset + item.time, int32_t(m_progressRate.load()));
    if (frames > m_convertFrames.load())
        m_convertFrames.store(frames);
}

void LMVideoConverter::stopMovieOutput()
{
    if (m_movieOutput) {
        const bool written = m_movieOutput->stopOutput();
        if (!written && !shouldStop())
            fail(m_movieOutput->lastError());
        m_movieOutput.reset();
    }
    m_handOver.reset();
    av_frame_free(&m_lastWritten);
    m_writerScaler.reset();
    // Buffers still referenced elsewhere free themselves when let go.
    av_buffer_pool_uninit(&m_framePool);
}

void LMVideoConverter::endRun()
{
    {
        std::lock_guard guard(m_endLock);
        // Decided under the lock, so that a cancel either comes first (nothing is moved in) or
        // finds the run ended.
        const bool cancelled = m_status.load() == LMConvertStatus::kCancelled;
        if (m_placement == Placement::ReplaceAtPath) {
            // A partial or damaged file is never left behind as if it were a result.
            if ((cancelled || m_faulted.load()) && !m_writePath.isEmpty()) {
                std::error_code ignored;
                std::filesystem::remove(m_writePath.toStdString(), ignored);
            }
        } else if (!cancelled && !m_faulted.load() && !m_writePath.isEmpty()) {
            QString why;
            if (platform::renameWithoutReplacing(m_writePath, m_path, &why)
                != platform::ResultPlacement::Placed) {
                if (m_lastError.isEmpty())
                    m_lastError = why;
                m_faulted.store(true);
                qCWarning(lcConvert).noquote() << m_path << why;
            }
        }
        if (m_placement == Placement::BesideThenRename && !m_writePath.isEmpty()
            && existsAtPath(m_writePath))
            QFile::remove(m_writePath);
        // A failed run ends finished too, without its file; lastError says why.
        if (!cancelled)
            m_status.store(LMConvertStatus::kFinished);
        m_ended = true;
    }
    m_endChanged.notify_all();
    notify(Message::Finished);
}

// --- Audio ---------------------------------------------------------------------------------

double LMVideoConverter::fadeGain(int64_t hasRead, int64_t total, int64_t fadeIn, int64_t fadeOut)
{
    double gain = 1.0;
    if (hasRead + fadeOut > total)
        gain = double(total - hasRead) / double(std::max<int64_t>(fadeOut, 1));
    if (fadeIn > hasRead)
        gain = double(hasRead) / double(std::max<int64_t>(fadeIn, 1));
    return gain >= 0.0 ? gain : 0.0;
}

bool LMVideoConverter::readMovie(LMFFMovie &movie,
                                 float *buffer,
                                 int n,
                                 int64_t hasRead,
                                 int64_t total,
                                 int64_t fadeIn,
                                 int64_t fadeOut)
{
    return readMovie(movie, buffer, n, 2, hasRead, total, fadeIn, fadeOut);
}

bool LMVideoConverter::readMovie(LMFFMovie &movie,
                                 float *buffer,
                                 int n,
                                 int channels,
                                 int64_t hasRead,
                                 int64_t total,
                                 int64_t fadeIn,
                                 int64_t fadeOut)
{
    if (!movie.readSampleNbStreamFrame(buffer, 0, n))
        return false;
    const double gain = fadeGain(hasRead, total, fadeIn, fadeOut);
    if (gain < 0.99) {
        const float g = float(gain);
        const size_t count = size_t(n) * size_t(channels);
        for (size_t i = 0; i < count; ++i)
            buffer[i] *= g;
    }
    return true;
}
