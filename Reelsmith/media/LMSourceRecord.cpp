/*
 * Builds and keeps, for one probed demuxer, copies of its container answers and of each of its
 * streams, so they can still be read after the demuxer is closed. recordOf fills a fresh record
 * from the context, and copyStream allocates each stream copy. freeStream, used by the destructor
 * and on early failure, releases exactly what copyStream allocated. Streams are appended under
 * m_streamsLock, which every stream reader also takes. differenceFrom compares a reopened context
 * against the counts and fields saved at the probe.
 */
#include "Reelsmith/media/LMSourceRecord.h"

#include "Reelsmith/detail/FFmpegHelpers.h"
#include "Reelsmith/media/LMMediaSource.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <cstring>

using Reelsmith::detail::kEngineTimeBase;

namespace {

// Each chapter's start and end are converted from its own time base to the engine's with
// av_rescale_q, so chapters with different bases compare directly. A chapter whose title lookup
// gives a null string gets no title key.
QList<QVariantMap> chapterRecords(const AVFormatContext *context)
{
    QList<QVariantMap> chapters;
    for (unsigned i = 0; i < context->nb_chapters; ++i) {
        const AVChapter *chapter = context->chapters[i];
        QVariantMap record;
        record.insert(QStringLiteral("index"), int(i));
        record.insert(QStringLiteral("id"), qint64(chapter->id));
        record.insert(QStringLiteral("start"),
                      qint64(av_rescale_q(chapter->start, chapter->time_base, kEngineTimeBase)));
        record.insert(QStringLiteral("stop"),
                      qint64(av_rescale_q(chapter->end, chapter->time_base, kEngineTimeBase)));
        const QString title = LMMediaSource::getMetadataValueForKeyInDict(QStringLiteral("title"),
                                                                          chapter->metadata);
        if (!title.isNull())
            record.insert(QStringLiteral("title"), title);
        chapters.append(record);
    }
    return chapters;
}

// Numerator and denominator are compared as given, so 1/25 and 2/50 count as different.
bool sameRational(AVRational a, AVRational b)
{
    return a.num == b.num && a.den == b.den;
}

} // namespace

// Any allocation failure returns null; the unique_ptr then destroys the partly built record, and
// its destructor frees the streams copied so far.
std::unique_ptr<LMSourceRecord> LMSourceRecord::recordOf(AVFormatContext *context)
{
    if (!context)
        return nullptr;
    std::unique_ptr<LMSourceRecord> record(new LMSourceRecord);
    record->m_startTime = context->start_time;
    record->m_duration = context->duration;
    record->m_bitRate = context->bit_rate;
    if (context->iformat && context->iformat->name)
        record->m_formatName = QString::fromUtf8(context->iformat->name);
    record->m_chapters = chapterRecords(context);
    // Asked of the demuxer itself: the choice weighs what the probe counted of each stream,
    // which the copies do not carry.
    record->m_bestVideoStream
        = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (av_dict_copy(&record->m_metadata, context->metadata, 0) < 0)
        return nullptr;
    record->m_streams.reserve(context->nb_streams);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (!record->copyStream(context->streams[i]))
            return nullptr;
    }
    // Kept apart from m_streams.size() because appendStreams may later add streams the probe never
    // saw, and differenceFrom compares only the probe's count.
    record->m_probedStreams = int(context->nb_streams);
    return record;
}

namespace {

// Releases, in order, what copyStream set: each side-data buffer, the side-data array, the
// metadata, the codec parameters, then the struct itself. Fields that were never set are still
// null from av_mallocz.
void freeStream(AVStream *stream)
{
    if (!stream)
        return;
    for (int i = 0; i < stream->nb_side_data; ++i)
        av_freep(&stream->side_data[i].data);
    av_freep(&stream->side_data);
    stream->nb_side_data = 0;
    av_dict_free(&stream->metadata);
    avcodec_parameters_free(&stream->codecpar);
    av_free(stream);
}

} // namespace

LMSourceRecord::~LMSourceRecord()
{
    for (AVStream *stream : m_streams)
        freeStream(stream);
    av_dict_free(&m_metadata);
}

// The copy gets the next index, which matches from's container index only while streams are copied
// in container order, as both callers do. Once pushed, the copy belongs to m_streams, so a later
// failure just returns false and leaves it for the destructor to free.
bool LMSourceRecord::copyStream(const AVStream *from)
{
    // The public part of a stream, which is all a record's copy is read for (see the class).
    auto *to = static_cast<AVStream *>(av_mallocz(sizeof(AVStream)));
    if (!to)
        return false;
    to->codecpar = avcodec_parameters_alloc();
    // This failure comes before the push, so the copy must be freed here; nothing else owns it
    // yet.
    if (!to->codecpar || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) {
        freeStream(to);
        return false;
    }
    to->index = int(m_streams.size());
    m_streams.push_back(to);
    to->id = from->id;
    to->time_base = from->time_base;
    to->start_time = from->start_time;
    to->duration = from->duration;
    to->nb_frames = from->nb_frames;
    to->disposition = from->disposition;
    to->sample_aspect_ratio = from->sample_aspect_ratio;
    to->avg_frame_rate = from->avg_frame_rate;
    to->r_frame_rate = from->r_frame_rate;
    to->event_flags = from->event_flags;
    to->pts_wrap_bits = from->pts_wrap_bits;
    // Cover art (attached_pic) is left out: such a stream is never opened, and its picture can
    // be large.
    if (av_dict_copy(&to->metadata, from->metadata, 0) < 0)
        return false;
    for (int i = 0; i < from->nb_side_data; ++i) {
        const AVPacketSideData &side = from->side_data[i];
        uint8_t *data = av_stream_new_side_data(to, side.type, side.size);
        if (!data)
            return false;
        std::memcpy(data, side.data, side.size);
    }
    return true;
}

int LMSourceRecord::streamCount() const
{
    std::lock_guard guard(m_streamsLock);
    return int(m_streams.size());
}

AVStream *LMSourceRecord::stream(int index) const
{
    std::lock_guard guard(m_streamsLock);
    // The index is checked under the lock because appendStreams may grow the vector meanwhile. The
    // returned pointer stays valid after the lock is released, since copies are freed only by the
    // destructor.
    if (index < 0 || size_t(index) >= m_streams.size())
        return nullptr;
    return m_streams[size_t(index)];
}

QStringList LMSourceRecord::codecs() const
{
    std::lock_guard guard(m_streamsLock);
    QStringList tags;
    for (const AVStream *stream : m_streams)
        tags.append(LMMediaSource::codecTagString(stream->codecpar->codec_tag));
    return tags;
}

void LMSourceRecord::appendStreams(const AVFormatContext *context)
{
    if (!context)
        return;
    std::lock_guard guard(m_streamsLock);
    // The loop starts at the number already recorded, so a repeated call copies only streams that
    // appeared since, and a call with nothing new copies nothing. It stops at the first failed
    // copy.
    for (unsigned i = unsigned(m_streams.size()); i < context->nb_streams; ++i) {
        if (!copyStream(context->streams[i]))
            return;
    }
}

QString LMSourceRecord::differenceFrom(const AVFormatContext *context) const
{
    // Checks run cheapest first, and the first difference found is the one reported. The stream
    // loop reads only the first m_probedStreams copies; these exist because the count check passed
    // and appendStreams only adds.
    if (context->start_time != m_startTime)
        return QStringLiteral("its start moved");
    if (context->duration != m_duration)
        return QStringLiteral("its duration changed");
    if (int(context->nb_streams) != m_probedStreams)
        return QStringLiteral("it has %1 streams instead of %2")
            .arg(context->nb_streams)
            .arg(m_probedStreams);
    std::lock_guard guard(m_streamsLock);
    for (int i = 0; i < m_probedStreams; ++i) {
        const AVStream *now = context->streams[i];
        const AVStream *was = m_streams[size_t(i)];
        if (now->codecpar->codec_type != was->codecpar->codec_type
            || now->codecpar->codec_id != was->codecpar->codec_id
            || !sameRational(now->time_base, was->time_base) || now->id != was->id)
            return QStringLiteral("its stream %1 changed").arg(i);
    }
    return QString();
}
