#pragma once

#include "Reelsmith/detail/FFmpegPointers.h"
#include "Reelsmith/media/LMFileReader.h"

#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
struct AVStream;
class LMFFMedia;
class LMSourceRecord;

namespace Reelsmith {
// discwright.reelsmith.source: opening and probing inputs.
Q_DECLARE_LOGGING_CATEGORY(lcSource)
} // namespace Reelsmith

/** Container stream indexes; std::nullopt stands for "all of them". */
using LMIndexSet = std::optional<QSet<int>>;

/**
 * One input of the media engine: a file path (or, in subclasses, another byte source) opened with
 * FFmpeg's demuxer, probed under the codec lock, then read and decoded by LMFFMedia objects. It
 * answers the container-level questions asked before decoding: name, start time, duration,
 * chapters, codec tags and the identity key of the source.
 *
 * Times are engine time (signed 64-bit microseconds). The start time is the earliest positive
 * start of a video stream when there is one (audio that starts earlier does not move it); every
 * later position of this source is relative to it.
 *
 * Held by std::shared_ptr. The demuxer context belongs to the source. A source is used from one
 * thread at a time (its movie's decode queue); copies are independent.
 *
 * Every answer of the probe is kept in an LMSourceRecord, and the stream objects of the medias
 * point at its copies of the streams. A source that reads its own file (through an LMFileReader,
 * not an I/O context of a subclass) so closes its whole demuxer while nothing reads it
 * (releaseIdleDemuxer): a project keeps an input for every clip, and an MP4's demuxer holds its
 * sample tables and indexes. formatContext() opens it again, checked to be the file that was
 * probed, with the same answers; when it is not, the input reads as ended, and lastError says
 * why. Its answers (start time, duration, chapters, streams) stay those of the first probe
 * throughout.
 *
 * The container's answers may be read from any thread once open() returned.
 */
class LMMediaSource : public std::enable_shared_from_this<LMMediaSource>
{
public:
    /** A new, unopened source with fullpath set. Nothing is read. */
    static std::shared_ptr<LMMediaSource> mediaWithPath(const QString &path);

    explicit LMMediaSource(const QString &path = QString());
    virtual ~LMMediaSource();
    LMMediaSource(const LMMediaSource &) = delete;
    LMMediaSource &operator=(const LMMediaSource &) = delete;

    /**
     * A new, unopened source of the same class and path (a second, independent demuxer). The copy
     * of an open source that reads its own file takes over what the probe told when it is opened,
     * and opens its demuxer when it is first read, checked as one opened again (see
     * formatContext): a clip's audio media is such a copy, and probing the file twice per clip
     * cost every project's open as much again.
     */
    virtual std::shared_ptr<LMMediaSource> copy() const;

    QString fullpath() const;
    void setFullpath(const QString &path);

    /**
     * The demuxer, owned by the source, for reading and seeking: one let go of while idle is
     * opened again first (see releaseIdleDemuxer). Null while not open, or when the file cannot
     * be opened again as the one that was probed.
     */
    AVFormatContext *formatContext();
    /** What the probe told, kept for as long as the source; null while not open. */
    const LMSourceRecord *record() const { return m_record.get(); }
    /**
     * Container streams known: those of the probe and those the demuxer revealed since while
     * reading (a program stream's). 0 while not open.
     */
    int streamCount();
    /** The record's copy of a container stream (what stream objects read); null beyond. */
    AVStream *recordedStream(int index) const;

    // Hook queries a subclass may answer differently.
    /** Opened and probed (the demuxer itself may be let go of while idle). */
    virtual bool isOpen() const { return m_record != nullptr; }
    /** Streams are numbered by DVD stream id (the low 4 bits of the id give the track). */
    virtual bool isDVD() const { return false; }
    /** The DVD title set's display aspect, "4:3" or "16:9"; a null string for other sources. */
    virtual QString dvdDisplayAspectRatio() const { return QString(); }
    /** An external subtitle file. */
    virtual bool isSubtitle() const { return false; }
    /** 16 YCrCb entries (Y bits 16-23, Cr 8-15, Cb 0-7) for bitmap subtitles, or null. */
    virtual const uint32_t *palette() const { return nullptr; }
    /** A custom byte-I/O context to read through instead of the path, or null. */
    virtual AVIOContext *avio_context() const { return nullptr; }
    /** Size of the input in bytes; 0 when unknown. */
    virtual int64_t filesize() const { return 0; }
    /** Display names of the tracks; std::nullopt lets LMFFMedia derive them from the streams. */
    virtual std::optional<QStringList> audioNames() const { return std::nullopt; }
    virtual std::optional<QStringList> subtitleNames() const { return std::nullopt; }
    /** The path that is opened (fullpath for files). */
    virtual QString path() const { return fullpath(); }
    /** The identity key of the source: "path-source:<path>". */
    virtual QString sourceKey() const;

    /**
     * Opens and probes. Does nothing when already open. A file that cannot be opened or probed
     * leaves the source closed (isOpen false, lastError says why); nothing is thrown.
     */
    void open();
    /** Why the last open failed; empty after a successful open. */
    QString lastError() const { return m_lastError; }
    /**
     * Closes the demuxer, and so its file, while nothing reads the input; the next formatContext()
     * opens it again, and every answer of the opened input stays as it was. True when it was
     * closed; false (nothing done) for a source that reads through an I/O context of its own or
     * a path FFmpeg opens itself, or that is not open.
     */
    bool releaseIdleDemuxer();
    /**
     * The file the source read, as it was when it was probed (device, inode, size and times),
     * which every reopen must find again; std::nullopt for a source without a file of its own or
     * that is not open. Any thread.
     */
    std::optional<LMFileReader::Identity> fileIdentity() const;
    /** Whether the source holds its file open now (false for one without a file of its own). */
    bool holdsOpenFile() const;
    /** Whether the source holds a demuxer now. */
    bool holdsDemuxer() const;
    /** Demuxers the sources of this process hold right now; for measurements and tests. */
    static int openDemuxerCount();

    /**
     * The medias that read this source: with both video and audio, two medias over two
     * independent demuxers (video first, then audio); with only one kind, one media holding every
     * selected stream of that kind; nothing when there is neither. std::nullopt selects all.
     */
    virtual QList<std::shared_ptr<LMFFMedia>> createMediasWithStreams(const LMIndexSet &streams);
    QList<std::shared_ptr<LMFFMedia>> createMedias()
    {
        return createMediasWithStreams(std::nullopt);
    }

    /** Engine time; 0 when not open or when FFmpeg has no start time. */
    int64_t start_time() const;
    /** Engine time; 0 when not open. */
    int64_t duration() const;
    /** The container's bit rate; 0 when not open or unknown. */
    int64_t bit_rate() const;
    /**
     * One record per chapter in container order: "index" (int, from 0), "id" (qint64, the
     * container's id), "start" and "stop" (qint64, engine time), "title" (QString, absent when
     * the chapter has none). Empty when not open.
     */
    QList<QVariantMap> find_chapters() const;
    /** The last path component of path() without its extension. */
    virtual QString name() const;
    /** The demuxer's short name; a null string when not open. */
    QString formatName() const;
    /** One four-character string per container stream: the codec tag, lowest byte first. */
    QStringList codecs() const;
    /** FFmpeg's best video stream, or AVERROR_DECODER_NOT_FOUND when not open. */
    int find_best_video_stream() const;

    /** The entry's value, or a null string when dict or the entry is missing. */
    static QString getMetadataValueForKeyInDict(const QString &key, const AVDictionary *dict);
    /** A codec tag as its four characters, lowest byte first (exactly four, never more). */
    static QString codecTagString(uint32_t tag);

    // Diagnostics: they only log (category discwright.reelsmith.source, debug level).
    static void logMedadata(const AVDictionary *dict);
    static void logFormatContext(const AVFormatContext *context);
    void print_source_stream_info();

    /**
     * The earliest positive start time of the context's video streams, in engine time;
     * std::nullopt when no video stream starts after 0. Audio and other streams do not count.
     */
    static std::optional<int64_t> get_movie_real_start_time(const AVFormatContext *context);
    /** A video stream's start time in engine time; std::nullopt for other streams or unknown. */
    static std::optional<int64_t> get_video_or_audio_stream_start_time(const AVStream *stream);

protected:
    /** Makes a new unopened instance of the same class for copy(). */
    virtual std::shared_ptr<LMMediaSource> makeEmptyCopy() const;
    /**
     * Closes the demuxer now. A subclass that reads through its own I/O context calls it in its
     * destructor before freeing that context, which the demuxer still points into.
     */
    void closeDemuxer();
    /**
     * A read-only I/O context over opaque's callbacks with a buffer of bufferSize bytes, which is
     * also the largest packet it hands the demuxer; null when out of memory. The caller frees it
     * (buffer first) after closeDemuxer().
     */
    static AVIOContext *makeReadContext(int bufferSize,
                                        void *opaque,
                                        int (*read)(void *, uint8_t *, int),
                                        int64_t (*seek)(void *, int64_t, int));

private:
    // A demuxer and the reader it reads through; the reader is declared first, so that it
    // outlives the demuxer.
    struct Input
    {
        std::unique_ptr<LMFileReader> reader;
        Reelsmith::detail::InputContextPtr context;
    };
    // Opens and probes the input; leaves m_lastError set when it is not open. Only a pattern name
    // is left for FFmpeg to open itself, and a reopen never is: FFmpeg's own open of a FIFO waits
    // for a writer.
    Input openInput(bool reopening = false);
    void installInput(Input input);
    void reopenInput();

    mutable std::mutex m_pathLock;
    QString m_fullpath;
    // Shared with the copies made of an open source (the record's own stream list is locked).
    std::shared_ptr<LMSourceRecord> m_record;
    // The record of the source this one was copied from, taken over by open().
    std::shared_ptr<LMSourceRecord> m_offeredRecord;
    // Written by the source's thread only, under m_inputLock, so that other threads may ask
    // whether they are held.
    mutable std::mutex m_inputLock;
    Input m_input;
    // The file that was probed, which an input opened again must be (Identity::isSameFileAs); a
    // reopen after a link to it was made or taken keeps the file as it is then. Written by the
    // source's thread under m_inputLock, so that fileIdentity may be asked from any thread.
    std::optional<LMFileReader::Identity> m_fileIdentity;
    // The demuxer was let go of while idle; m_reopenFailed: opening it again failed, and is not
    // tried again until the next release.
    bool m_released = false;
    bool m_reopenFailed = false;
    QString m_lastError;
};
