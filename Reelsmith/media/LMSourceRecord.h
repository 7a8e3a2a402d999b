#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct AVDictionary;
struct AVFormatContext;
struct AVStream;

/**
 * What an opened input told when it was probed, kept apart from its demuxer: the container's
 * start time, duration, bit rate, format name, metadata, chapters and best video stream, and a
 * copy of every stream (codec parameters, time base, timing, frame rates, metadata, side data).
 *
 * A demuxer holds far more than these answers (an MP4's sample tables, indexes, buffers: tens of
 * kB a clip), and a project keeps an input for every clip. With the answers kept here, the source
 * can close its demuxer while nothing reads it and open it again when asked, and everything
 * asked of it in between, and afterwards, is what the probe said. The stream objects of a media
 * point at the copies here, never into the demuxer, so they stay valid across a close.
 *
 * The copies are AVStreams of the record's own, with the fields a demuxer's stream shows
 * (codec parameters, time base, timing, frame rates, disposition, metadata, side data), so
 * decoders open from them and outputs copy them as from a demuxer's. They are made by the record,
 * not by a format context: a context's stream carries a codec context and the demuxer's state
 * for it (about 2 kB a stream, and a context of 1 kB around them), none of which is ever read
 * from a record, and a project keeps a record for every clip. So they must never be handed to an
 * FFmpeg function that reaches into a demuxer's stream state (av_guess_frame_rate, say); the
 * public fields, and av_stream_get_side_data, are what they answer.
 *
 * Threads: made by the thread that opens the source. The container's answers never change after
 * that and may be read from any thread. Streams a demuxer reveals only while reading (program
 * streams) are added by the reading thread (appendStreams); the stream list is locked for that.
 */
class LMSourceRecord
{
public:
    /** The record of an opened and probed context; null when out of memory. */
    static std::unique_ptr<LMSourceRecord> recordOf(AVFormatContext *context);
    ~LMSourceRecord();
    LMSourceRecord(const LMSourceRecord &) = delete;
    LMSourceRecord &operator=(const LMSourceRecord &) = delete;

    /** The context's start time and duration as the probe left them (AV_NOPTS_VALUE kept). */
    int64_t rawStartTime() const { return m_startTime; }
    int64_t rawDuration() const { return m_duration; }
    int64_t bitRate() const { return m_bitRate; }
    /** The demuxer's short name; a null string when it has none. */
    QString formatName() const { return m_formatName; }
    /** The chapter records of LMMediaSource::find_chapters. */
    const QList<QVariantMap> &chapters() const { return m_chapters; }
    /** FFmpeg's best video stream at the probe, or its error code. */
    int bestVideoStream() const { return m_bestVideoStream; }
    /** The container's metadata (a copy). */
    const AVDictionary *metadata() const { return m_metadata; }

    /** Streams recorded so far: those of the probe, and any a reading demuxer revealed since. */
    int streamCount() const;
    /** The copy of container stream index; null beyond streamCount. Valid as long as the record. */
    AVStream *stream(int index) const;
    /** One four-character codec tag per recorded stream, lowest byte first. */
    QStringList codecs() const;
    /**
     * Records the streams of context beyond those recorded (a demuxer that reveals streams as
     * their packets appear); context must be the demuxer the record was made from, or one opened
     * again over the same input.
     */
    void appendStreams(const AVFormatContext *context);

    /**
     * Why context, a demuxer opened again over the same file, cannot stand for the one recorded:
     * another start or duration, another number of streams at its probe, or a stream of another
     * kind, codec or time base. Empty when it matches.
     */
    QString differenceFrom(const AVFormatContext *context) const;

private:
    LMSourceRecord() = default;
    bool copyStream(const AVStream *from);

    int64_t m_startTime = 0;
    int64_t m_duration = 0;
    int64_t m_bitRate = 0;
    int m_bestVideoStream = 0;
    int m_probedStreams = 0;
    QString m_formatName;
    QList<QVariantMap> m_chapters;
    AVDictionary *m_metadata = nullptr;
    mutable std::mutex m_streamsLock;
    // The stream copies, each index its container index; freed by the record.
    std::vector<AVStream *> m_streams;
};
