/*
 * Stands for one stream of a media file: tracksWithPath probes the file and makes one track per
 * stream index, and the accessors read that stream's format data and packets through its source's
 * demuxer. avstream() opens the source on demand and checks the index; readFrame() reads packets
 * in file order, drops other streams' packets, records the kept one's time in dts and sets
 * finished once reading stops.
 */
#include "Reelsmith/convert/LMMovieCompositionTrack.h"

#include "Reelsmith/detail/FFmpegHelpers.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "platform/ClassRegistry.h"

#include <QList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

DW_REGISTER_CLASS(LMMovieCompositionTrack)

QStringList LMMovieCompositionTrack::allCoderKeys() const
{
    return {QStringLiteral("path"), QStringLiteral("position"), QStringLiteral("rate")};
}

std::shared_ptr<LMMovieCompositionTrack> LMMovieCompositionTrack::makeTrack()
{
    return std::make_shared<LMMovieCompositionTrack>();
}

QList<std::shared_ptr<LMMovieCompositionTrack>>
LMMovieCompositionTrack::tracksWithPath(const QString &path)
{
    QList<std::shared_ptr<LMMovieCompositionTrack>> tracks;
    auto probe = LMMediaSource::mediaWithPath(path);
    probe->open();
    // A file that cannot be opened yields an empty list rather than tracks that fail later.
    if (!probe->isOpen())
        return tracks;
    const int count = probe->streamCount();
    for (int i = 0; i < count; ++i) {
        auto item = makeTrack();
        item->setPath(path);
        item->track = i;
        tracks.append(item);
    }
    return tracks;
}

QString LMMovieCompositionTrack::path() const
{
    return m_source ? m_source->path() : QString();
}

void LMMovieCompositionTrack::setPath(const QString &path)
{
    m_source = LMMediaSource::mediaWithPath(path);
}

void LMMovieCompositionTrack::open()
{
    if (m_source)
        m_source->open();
}

double LMMovieCompositionTrack::duration() const
{
    // The source's times are divided by 1e6: a duration of 2500000 gives 2.5; with no source the
    // result is 0.
    return m_source ? double(m_source->duration()) / 1e6 : 0;
}

double LMMovieCompositionTrack::startTime() const
{
    return m_source ? double(m_source->start_time()) / 1e6 : 0;
}

AVStream *LMMovieCompositionTrack::avstream()
{
    open();
    AVFormatContext *context = m_source ? m_source->formatContext() : nullptr;
    // A negative index or one at or past nb_streams gives nullptr instead of reading outside the
    // streams array.
    if (!context || track < 0 || track >= int(context->nb_streams))
        return nullptr;
    return context->streams[track];
}

const AVCodecParameters *LMMovieCompositionTrack::codecParameters()
{
    AVStream *stream = avstream();
    return stream ? stream->codecpar : nullptr;
}

int LMMovieCompositionTrack::codecID()
{
    const AVCodecParameters *parameters = codecParameters();
    return parameters ? parameters->codec_id : 0;
}

int LMMovieCompositionTrack::mediaType()
{
    const AVCodecParameters *parameters = codecParameters();
    return parameters ? parameters->codec_type : AVMEDIA_TYPE_UNKNOWN;
}

bool LMMovieCompositionTrack::readSourceFrame(AVPacket *packet)
{
    AVFormatContext *context = m_source ? m_source->formatContext() : nullptr;
    return context && av_read_frame(context, packet) >= 0;
}

bool LMMovieCompositionTrack::readFrame(AVPacket *packet)
{
    AVStream *stream = avstream();
    if (!stream || finished)
        return false;
    while (readSourceFrame(packet)) {
        if (packet->stream_index == track) {
            // The decode timestamp is preferred; a packet with neither leaves dts at its previous
            // value.
            const int64_t t = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (t != AV_NOPTS_VALUE)
                dts = double(av_rescale_q(t, stream->time_base, Reelsmith::detail::kEngineTimeBase))
                      / 1e6;
            return true;
        }
        // A packet of another stream is released before the same packet is read into again.
        av_packet_unref(packet);
    }
    // Reached at end of file or on a read error; every later call returns false without reading.
    finished = true;
    return false;
}
