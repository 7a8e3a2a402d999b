#pragma once

#include "Reelsmith/LMTypes.h"
#include "Reelsmith/encode/MuxedFile.h"

#include <QByteArray>
#include <QImage>
#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/rational.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVSubtitle;
class LMBitmapImage;
class LMDataImage;
class LMFFAudioResample;
class LMFFImage;
class LMFFImageColorspaceConverter;
namespace Reelsmith::detail {
class SliceTeam;
}
class LMFFMedia;

namespace Reelsmith {
// discwright.reelsmith.encode: encoders and muxers of the output files.
Q_DECLARE_LOGGING_CATEGORY(lcEncode)
} // namespace Reelsmith

/**
 * Writes one movie file through FFmpeg: up to one video, one audio and one subtitle stream, each
 * either encoded from the pictures and samples handed in or copied packet by packet from a source
 * stream. The muxer comes from the path; a ".dvd" path gets the DVD program stream (MPEG-2 video,
 * AC-3 audio, constant rate, 2048-byte packs), which is how every DVD title is written.
 *
 * Calling order: setPath, setMovieFormat and (for encoded audio) setAudioInputFormat; open the
 * streams (openVideo or copyVideoMedia, openAudio or copyAudioMedia, optionally openSubtitle);
 * startOutput; any number of writes; stopOutput once. An output writes one file.
 *
 * Failures: a stream that does not open stays closed (isVideoOpen() and the like say so) and the
 * caller decides. A write that fails (a full disk, a broken pipe) is remembered: hasWriteError()
 * turns true and stopOutput() answers false, so a job never reports a damaged file as done.
 * lastError() says why.
 *
 * One thread drives an output from open to stop. With encode stages (setEncodeStages) the
 * pictures are encoded on a thread of the output's own, and the sound encoded and every packet
 * written on another, in the order the writes came: the driving thread only hands them over, and
 * the file's bytes are those the output writes without stages. Codec opens and closes take the
 * engine-wide codec lock.
 */
class LMFFMovieFileOutput
{
public:
    LMFFMovieFileOutput();
    virtual ~LMFFMovieFileOutput();
    LMFFMovieFileOutput(const LMFFMovieFileOutput &) = delete;
    LMFFMovieFileOutput &operator=(const LMFFMovieFileOutput &) = delete;

    QString path() const { return m_file.path(); }
    void setPath(const QString &path) { m_file.setPath(path); }
    /** What to encode; lm_get_default_movie_file_ouput_format() at creation. */
    LMFFMovieFileOutputFormat movieFormat() const { return m_movieFormat; }
    void setMovieFormat(const LMFFMovieFileOutputFormat &format) { m_movieFormat = format; }
    /** The interleaved samples handed to writeAudioData; the engine default at creation. */
    LMFFAudioFormat audioInputFormat() const { return m_audioInputFormat; }
    void setAudioInputFormat(const LMFFAudioFormat &format) { m_audioInputFormat = format; }
    /**
     * FFmpeg threads of the video encoder; 0 (at creation) leaves the count to FFmpeg, a thread
     * per core. Set before the video stream is opened.
     */
    int videoEncodeThreads() const { return m_videoEncodeThreads; }
    void setVideoEncodeThreads(int count) { m_videoEncodeThreads = std::max(0, count); }
    /**
     * Pictures that each begin a closed group of pictures, as pts of the video time base
     * ({frameTime, framerate}: the picture's index when every picture lasts one frame); the first
     * picture always does. Where a DVD chapter starts: a ".dvd" output lays out the groups before
     * each so that it also begins a navigation unit (Reelsmith::KeyPicturePlan). Set before the
     * first picture is written.
     */
    std::vector<int64_t> keyPictures() const { return m_keyPictures; }
    void setKeyPictures(std::vector<int64_t> pictures);
    /**
     * Encode on stages of the output's own (off at creation): pictures on one thread, sound and
     * the writing of packets on another, each fed in order through a short queue, so that the
     * caller makes its next picture while this one is encoded. Taken at startOutput, and only for
     * encoded pictures with encoded or no sound and no subtitle stream; the driving thread's
     * writes then return before their packets are written. hasWriteError() and lastError() see
     * an encoder's or the muxer's failure once the stage that met it has come to it.
     */
    bool encodeStages() const { return m_encodeStages; }
    void setEncodeStages(bool on) { m_encodeStages = on; }
    /**
     * The video encoder codes pictures field by field where that pays (interlaced DCT and motion
     * estimation), for a title that carries interlaced pictures; off at creation. Set before the
     * video stream is opened.
     */
    bool interlacedPictures() const { return m_interlacedPictures; }
    void setInterlacedPictures(bool on) { m_interlacedPictures = on; }
    /**
     * How the pictures written from now on hold their fields: AV_FIELD_PROGRESSIVE (at
     * creation), AV_FIELD_TT (interlaced, top field first) or AV_FIELD_BB (bottom field first).
     * Each encoded picture is flagged so (a progressive one in a stream of interlacedPictures
     * with the order of the interlaced ones before it). The driving thread.
     */
    int pictureFieldOrder() const { return m_pictureFieldOrder; }
    void setPictureFieldOrder(int order);
    /** The stages were taken at startOutput and run until stopOutput. */
    bool hasEncodeStages() const { return m_stages != nullptr; }

    /** Hooks a subclass may answer otherwise. */
    virtual bool allowUpdateFrameTicks() const { return false; }
    virtual bool isAllowRawDataImageFrame() const { return true; }

    // Queries.
    bool isMovieOpen() const { return m_file.isCreated(); }
    bool isVideoOpen() const { return m_videoStream != nullptr; }
    bool isAudioOpen() const { return m_audioStream != nullptr; }
    bool isSubtitleOpen() const { return m_subtitleStream != nullptr; }
    AVFormatContext *formatContext() const { return m_file.context(); }
    AVStream *videoStream() const { return m_videoStream; }
    AVStream *audioStream() const { return m_audioStream; }
    AVStream *subtitleStream() const { return m_subtitleStream; }
    /** The encoder contexts; null for copied or absent streams. */
    AVCodecContext *videoCodecContext() const { return m_videoContext; }
    AVCodecContext *audioCodecContext() const { return m_audioContext; }
    /** One frame in seconds: {frameTime, framerate}. */
    AVRational movieFrameDuration() const;
    /** The audio encoder's sample format, layout and rate; all zero without one. */
    LMFFAudioFormat outputAudioFormat() const;
    /** The video encoder's pixel format and size; all zero without one. */
    LMFFVideoFormat outputVideoFormat() const;
    /** The next (encoded) or last written (copied) time of each stream, in engine time. */
    int64_t audio_output_time() const;
    int64_t video_output_time() const;
    bool copy_video_stream() const { return m_copyVideo; }
    bool copy_audio_stream() const { return m_copyAudio; }
    /** The muxer's short name; empty before createMovieOutput. */
    QString formatName() const;
    bool isDVDOutput() const;

    /** Some write, an encoder, the trailer or the close failed; the file is not to be trusted. */
    bool hasWriteError() const;
    QString lastError() const;

    // Opening.
    /** Makes the file context from the path (once); true when it exists. */
    bool createMovieOutput();
    void openVideo();
    void openAudio();
    /** A subtitle encoder for codecId with header bytes as its subtitle header. */
    void openSubtitle(int32_t codecId, const uint8_t *header, int length);
    /** A stream copying source's packets; null when it cannot be added. */
    AVStream *copyOutputStream(const AVStream *source);
    void copyVideoMedia(const LMFFMedia &media);
    void copyAudioMedia(const LMFFMedia &media);

    /** Opens the file and writes the header; false (lastError says why) when either fails. */
    bool startOutput();
    /**
     * Drains the encoders, writes the trailer, closes codecs and the file. False when anything
     * written to this file failed. Harmless when never started or called twice.
     */
    bool stopOutput();

    // Pictures. Each encodes one frame of movieFrameDuration() unless said otherwise.
    /** A decoded frame, packet or nothing: frame → writeVideoFrame, packet → writeVideoPacket,
     *  null or empty → writeEmptyVideoFrame (nothing while video is copied). */
    void writeImage(const std::shared_ptr<LMFFImage> &image);
    void writeVideoFrame(const AVFrame *frame);
    void writeEmptyVideoFrame();
    void writeBitmapImage(const LMBitmapImage &image);
    /** A drawing surface; duration in ticks of the time base (0 = one frame). */
    void writeCGContext(const QImage &context, int32_t duration = 0);
    void writeLMDataImage(const LMDataImage &image);
    /** The converter's current output frame, lasting duration seconds. */
    void writeVideoFrameDuration(AVRational duration);
    /** A frame already in the encoder's format and size. */
    void writeRawVideoFrame(const AVFrame *frame, AVRational duration);
    QImage createCGContext() const;
    LMFFImageColorspaceConverter *videoConverter() const { return m_videoConverter.get(); }

    // Audio.
    void writeAudioData(const QByteArray &data);
    /** Queues frames of interleaved audioInputFormat samples; encodes every full encoder frame. */
    void writeSample(const uint8_t *samples, int frames);

    // Copied packets.
    void writeVideoPacket(const LMFFImage &packet);
    void writeAudioPacket(const LMFFImage &packet);
    /** Writes a copied packet into stream with its timestamps repaired (never falling). */
    void writeRawPacket(const LMFFImage &packet, AVStream *stream);

    /** Encodes a subtitle whose pts is engine time. */
    void writeSubtitle(const AVSubtitle &subtitle);

protected:
    /**
     * Hands one picture (null: the end) to the video encoder: avcodec_send_frame. The thread that
     * encodes the pictures.
     */
    virtual int sendVideoFrame(AVCodecContext *context, const AVFrame *frame);

private:
    struct Stages;

    AVStream *openOutputStream(int32_t codecId,
                               AVCodecContext **context,
                               const std::function<void(AVStream *, AVCodecContext *)> &configure);
    void encodeVideoFrame(const AVFrame *frame, AVRational duration);
    // frame (null: the end) through the encoder; its packets, in the stream's time base, are
    // added to packets. 0, or the encoder's error.
    int encode(AVCodecContext *context,
               AVStream *stream,
               const AVFrame *frame,
               std::vector<AVPacket *> &packets);
    // Writes the packets (and frees them); the encoder's error, if any, makes the file untrusted.
    void writeEncoded(std::vector<AVPacket *> &packets, AVStream *stream, int error);
    bool sendAndWrite(AVCodecContext *context, AVStream *stream, const AVFrame *frame);
    void encodeSamples(const uint8_t *samples, int frames);
    void startStages();
    void stopStages();
    void writePacket(AVPacket *packet, AVStream *stream);
    void fail(const QString &why, int code);
    void closeCodecs();
    void planGroupStarts();

    Reelsmith::MuxedFile m_file;
    LMFFMovieFileOutputFormat m_movieFormat;
    LMFFAudioFormat m_audioInputFormat;
    int m_videoEncodeThreads = 0;
    std::unique_ptr<LMFFAudioResample> m_resample;
    std::unique_ptr<LMFFImageColorspaceConverter> m_videoConverter;
    // Runs the video encoder's slices; before m_videoContext is freed, it hands them back.
    std::unique_ptr<Reelsmith::detail::SliceTeam> m_videoSlices;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    AVStream *m_subtitleStream = nullptr;
    AVCodecContext *m_videoContext = nullptr;
    AVCodecContext *m_audioContext = nullptr;
    AVCodecContext *m_subtitleContext = nullptr;
    AVFrame *m_audioFrame = nullptr;
    int64_t m_videoPts = 0;
    std::vector<int64_t> m_keyPictures;
    // Laid out from m_keyPictures once the encoder's group length is known; the next one not yet
    // reached.
    std::vector<int64_t> m_groupStarts;
    size_t m_nextGroupStart = 0;
    bool m_groupsPlanned = false;
    int64_t m_audioPts = 0;
    bool m_copyVideo = false;
    bool m_copyAudio = false;
    bool m_videoWriteStarted = false;
    bool m_audioWriteStarted = false;
    bool m_encodeStages = false;
    bool m_interlacedPictures = false;
    int m_pictureFieldOrder = AV_FIELD_PROGRESSIVE;
    // The field order of the interlaced pictures written last; top first before any.
    int m_lastInterlacedOrder = AV_FIELD_TT;
    // From startOutput to stopOutput when the stages were taken; before the codecs go.
    std::unique_ptr<Stages> m_stages;
};
