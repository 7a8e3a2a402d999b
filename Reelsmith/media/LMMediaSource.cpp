/*
 * Opens a media path, or a subclass's own I/O context, with FFmpeg's demuxer, probes it under the
 * codec lock, and keeps every answer of the probe in an LMSourceRecord that copies may share. The
 * live demuxer and the LMFileReader it reads through travel together as an Input, which is only
 * ever swapped through installInput, where the process-wide demuxer count is kept. open() probes
 * once, or takes over a record offered by copy(); releaseIdleDemuxer drops the Input, and
 * formatContext() opens it again lazily through reopenInput, which keeps the new input only when
 * both the file identity and the record's answers still match. Container queries read the record,
 * never the demuxer, so their answers outlast a release.
 */
#include "Reelsmith/media/LMMediaSource.h"

#include "Reelsmith/detail/FFmpegHelpers.h"
#include "Reelsmith/detail/LMCodecLock.h"
#include "Reelsmith/detail/LibrarySetup.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMFileReader.h"
#include "Reelsmith/media/LMOpenAside.h"
#include "Reelsmith/media/LMSourceRecord.h"

#include <QFileInfo>
#include <atomic>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

namespace Reelsmith {
// Only warnings show by default, so the debug diagnostics below stay silent unless the category is
// enabled.
Q_LOGGING_CATEGORY(lcSource, "discwright.reelsmith.source", QtWarningMsg)
} // namespace Reelsmith

using Reelsmith::lcSource;

using Reelsmith::detail::ffmpegErrorText;
using Reelsmith::detail::kEngineTimeBase;

namespace {

// The number of installed inputs that hold a demuxer context; it changes only in installInput,
// under m_inputLock, and is atomic because openDemuxerCount reads it without that lock.
std::atomic<int> g_openDemuxers{0};

} // namespace

std::shared_ptr<LMMediaSource> LMMediaSource::mediaWithPath(const QString &path)
{
    return std::make_shared<LMMediaSource>(path);
}

LMMediaSource::LMMediaSource(const QString &path)
    : m_fullpath(path)
{
    // Runs on every construction, so copies made through makeEmptyCopy get the same setup before
    // any FFmpeg call.
    Reelsmith::detail::ensureLibrarySetUp();
}

AVIOContext *LMMediaSource::makeReadContext(int bufferSize,
                                            void *opaque,
                                            int (*read)(void *, uint8_t *, int),
                                            int64_t (*seek)(void *, int64_t, int))
{
    // The buffer comes from av_malloc because the context takes it over; only when the context
    // cannot be made does it still belong here, and it is freed below.
    auto *buffer = static_cast<unsigned char *>(av_malloc(size_t(bufferSize)));
    if (!buffer)
        return nullptr;
    // A write flag of 0 and no write callback make the context read-only.
    AVIOContext *context = avio_alloc_context(buffer, bufferSize, 0, opaque, read, nullptr, seek);
    if (!context) {
        av_free(buffer);
        return nullptr;
    }
    // Keeps the packets the context hands the demuxer within the buffer's size.
    context->max_packet_size = bufferSize;
    return context;
}

void LMMediaSource::closeDemuxer()
{
    // An empty Input lowers the demuxer count and closes the old demuxer before its reader.
    installInput(Input{});
}

LMMediaSource::~LMMediaSource()
{
    closeDemuxer();
}

void LMMediaSource::installInput(Input input)
{
    Input old;
    {
        std::lock_guard guard(m_inputLock);
        // The count follows contexts, not calls: replacing one open input with another leaves it
        // unchanged, while installing an opened input over a released source (no context before)
        // raises it by one.
        if (m_input.context)
            --g_openDemuxers;
        if (input.context)
            ++g_openDemuxers;
        // Only the swap happens under the lock, so other threads asking holdsDemuxer or
        // holdsOpenFile never wait for the close.
        old = std::exchange(m_input, std::move(input));
    }
    // Closed outside the lock: closing reads nothing, but it is the slow part.
    old.context.reset();
    // The reader goes after the demuxer, whose pb points into the reader's AVIOContext.
    old.reader.reset();
}

int LMMediaSource::openDemuxerCount()
{
    return g_openDemuxers.load();
}

std::shared_ptr<LMMediaSource> LMMediaSource::makeEmptyCopy() const
{
    return std::make_shared<LMMediaSource>();
}

std::shared_ptr<LMMediaSource> LMMediaSource::copy() const
{
    std::shared_ptr<LMMediaSource> other = makeEmptyCopy();
    other->setFullpath(fullpath());
    // Only a file of the source's own can be told to be the same file again when first read.
    const std::optional<LMFileReader::Identity> identity = fileIdentity();
    // path() is virtual: a subclass whose copy opens another path gets no offered record and
    // probes on its own.
    if (m_record && identity && other->path() == path()) {
        other->m_offeredRecord = m_record;
        // The identity travels with the record, so the copy's first reopen must find the same file
        // the original probed.
        other->m_fileIdentity = identity;
    }
    return other;
}

QString LMMediaSource::fullpath() const
{
    std::lock_guard guard(m_pathLock);
    return m_fullpath;
}

void LMMediaSource::setFullpath(const QString &path)
{
    std::lock_guard guard(m_pathLock);
    m_fullpath = path;
}

QString LMMediaSource::sourceKey() const
{
    return QStringLiteral("path-source:%1").arg(path());
}

std::optional<int64_t> LMMediaSource::get_video_or_audio_stream_start_time(const AVStream *stream)
{
    // Only video decides: audio often starts a little before the picture (encoder priming),
    // and placing the timeline there would show the first frames late.
    if (!stream || !stream->codecpar || stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return std::nullopt;
    if (stream->start_time == AV_NOPTS_VALUE)
        return std::nullopt;
    // Rescaled with rounding to nearest: a start_time of 1001 in a 1/30000 time base is 33366.67
    // µs, which becomes 33367.
    return av_rescale_q(stream->start_time, stream->time_base, kEngineTimeBase);
}

std::optional<int64_t> LMMediaSource::get_movie_real_start_time(const AVFormatContext *context)
{
    if (!context)
        return std::nullopt;
    std::optional<int64_t> best;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const std::optional<int64_t> start
            = get_video_or_audio_stream_start_time(context->streams[i]);
        // Starts of 0 or below never count: video streams starting at 0 and at 5000 give 5000, and
        // a single stream at 0 gives std::nullopt.
        if (start && *start > 0 && (!best || *start < *best))
            best = start;
    }
    return best;
}

void LMMediaSource::open()
{
    if (isOpen())
        return;
    if (m_offeredRecord) {
        // What the first probe told holds for this copy too: its demuxer opens on first use,
        // where it must prove to read the same file with the same answers.
        m_lastError.clear();
        // No file is opened here: m_released true with m_reopenFailed false makes the first
        // formatContext() call go through reopenInput, which checks the file against the identity
        // copy() handed over.
        m_record = std::move(m_offeredRecord);
        m_released = true;
        m_reopenFailed = false;
        return;
    }
    // The probe's buffers go as soon as the source is idle; the record below stays with it.
    Input input;
    LMOpenAside::run([&] { input = openInput(); });
    if (input.context) {
        m_record = LMSourceRecord::recordOf(input.context.get());
        // A probe whose answers cannot be kept is dropped whole: the empty Input installed below
        // frees its demuxer and reader.
        if (!m_record) {
            m_lastError = QStringLiteral("cannot keep what %1 holds: out of memory").arg(path());
            input = Input{};
        } else if (input.reader) {
            std::lock_guard guard(m_inputLock);
            m_fileIdentity = input.reader->identity();
        }
    }
    installInput(std::move(input));
    if (!m_lastError.isEmpty())
        qCDebug(lcSource) << m_lastError;
}

LMMediaSource::Input LMMediaSource::openInput(bool reopening)
{
    m_lastError.clear();
    Input input;
    AVFormatContext *context = avformat_alloc_context();
    if (!context) {
        m_lastError = QStringLiteral("cannot allocate a demuxer context");
        return input;
    }
    // A subclass's context comes first; only without one does the source open its own reader.
    context->pb = avio_context();
    if (!context->pb) {
        input.reader = LMFileReader::open(path());
        if (input.reader) {
            context->pb = input.reader->context();
        } else if (reopening || !LMFileReader::isPatternName(path())) {
            avformat_free_context(context);
            m_lastError = QStringLiteral("cannot open %1: not a readable regular file or block "
                                         "device")
                              .arg(path());
            return input;
        }
    }
    if (context->pb)
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
    const QByteArray utf8 = path().toUtf8();
    // On failure FFmpeg frees the context and leaves it null.
    int result = avformat_open_input(&context, utf8.constData(), nullptr, nullptr);
    if (result < 0 || !context) {
        m_lastError = QStringLiteral("cannot open %1: %2").arg(path(), ffmpegErrorText(result));
        return Input{};
    }
    // From here the context is owned; when the probe fails, opened is destroyed on return before
    // input, so the demuxer closes before its reader.
    Reelsmith::detail::InputContextPtr opened(context);
    {
        LMCodecLocker locked;
        result = avformat_find_stream_info(context, nullptr);
        if (result >= 0 && context->nb_streams > 0) {
            // The container's start time is replaced by the earliest positive video start only
            // when the format has a name; otherwise FFmpeg's own value stays.
            if (context->iformat && context->iformat->name) {
                if (const std::optional<int64_t> start = get_movie_real_start_time(context))
                    context->start_time = *start;
            }
            input.context = std::move(opened);
        }
    }
    if (!input.context) {
        // Something FFmpeg could open but not read as media (random bytes often look like a
        // stream-less raw format): refuse it rather than hand out an input without streams.
        m_lastError
            = result < 0
                  ? QStringLiteral("cannot probe %1: %2").arg(path(), ffmpegErrorText(result))
                  : QStringLiteral("no streams in %1").arg(path());
        // A failed open leaves no reader behind: the demuxer that read through it is gone.
        return Input{};
    }
    return input;
}

AVFormatContext *LMMediaSource::formatContext()
{
    // A failed reopen is not retried, so formatContext() returns null until releaseIdleDemuxer
    // clears m_reopenFailed.
    if (!m_input.context && m_released && !m_reopenFailed)
        reopenInput();
    return m_input.context.get();
}

void LMMediaSource::reopenInput()
{
    // On success openInput leaves m_lastError empty, so why stays empty unless one of the checks
    // below refuses the input.
    Input input = openInput(true);
    QString why = m_lastError;
    if (input.context) {
        // Without a reader there is no identity to compare, so an input FFmpeg opened itself is
        // refused like another file.
        if (!input.reader || !m_fileIdentity
            || !input.reader->identity().isSameFileAs(*m_fileIdentity))
            why = QStringLiteral("cannot open %1 again: another file stands there now").arg(path());
        else if (const QString difference = m_record->differenceFrom(input.context.get());
                 !difference.isEmpty())
            why = QStringLiteral("cannot open %1 again: %2").arg(path(), difference);
    }
    // On refusal the opened input is destroyed on return; its demuxer is never installed.
    if (!why.isEmpty()) {
        m_lastError = why;
        m_reopenFailed = true;
        qCWarning(lcSource).noquote() << why;
        return;
    }
    m_released = false;
    {
        std::lock_guard guard(m_inputLock);
        // Stored anew because the reader opened just now may see another link count or
        // status-change time; later reopens compare with the file as it is now.
        m_fileIdentity = input.reader->identity();
    }
    installInput(std::move(input));
}

std::optional<LMFileReader::Identity> LMMediaSource::fileIdentity() const
{
    std::lock_guard guard(m_inputLock);
    return m_fileIdentity;
}

bool LMMediaSource::releaseIdleDemuxer()
{
    // Only an input over a file of the source's own can be opened again by the source alone.
    if (!m_input.reader || !m_input.context || !m_record)
        return false;
    installInput(Input{});
    m_released = true;
    m_reopenFailed = false;
    return true;
}

bool LMMediaSource::holdsOpenFile() const
{
    std::lock_guard guard(m_inputLock);
    return m_input.reader && m_input.reader->isFileOpen();
}

bool LMMediaSource::holdsDemuxer() const
{
    std::lock_guard guard(m_inputLock);
    return m_input.context != nullptr;
}

int LMMediaSource::streamCount()
{
    if (!m_record)
        return 0;
    // Reading may reveal streams the probe did not see; they are appended to the record, so the
    // count only grows. While released, the record's count stands alone.
    if (m_input.context && int(m_input.context->nb_streams) > m_record->streamCount())
        m_record->appendStreams(m_input.context.get());
    return m_record->streamCount();
}

AVStream *LMMediaSource::recordedStream(int index) const
{
    return m_record ? m_record->stream(index) : nullptr;
}

QList<std::shared_ptr<LMFFMedia>> LMMediaSource::createMediasWithStreams(const LMIndexSet &streams)
{
    std::shared_ptr<LMFFMedia> media = LMFFMedia::mediaWithSource(shared_from_this(), streams);
    media->open();
    QSet<int> videos;
    QSet<int> audios;
    for (const auto &stream : media->streams()) {
        if (!stream->enable)
            continue;
        if (stream->isVideo())
            videos.insert(stream->streamIndex());
        else if (stream->isAudio())
            audios.insert(stream->streamIndex());
    }
    if (!videos.isEmpty() && !audios.isEmpty()) {
        // Video and audio read side by side over two demuxers, so reading audio ahead never
        // has to hold back or skip video packets.
        std::shared_ptr<LMFFMedia> audioMedia = media->copy();
        audioMedia->selectStreams = audios;
        audioMedia->open();
        media->selectStreams = videos;
        media->updateSelectStreams();
        return {media, audioMedia};
    }
    if (videos.isEmpty() && audios.isEmpty())
        return {};
    media->selectStreams = videos.isEmpty() ? audios : videos;
    media->updateSelectStreams();
    return {media};
}

int64_t LMMediaSource::start_time() const
{
    // FFmpeg's "no start time" reads as 0 here.
    if (!m_record || m_record->rawStartTime() == AV_NOPTS_VALUE)
        return 0;
    return m_record->rawStartTime();
}

int64_t LMMediaSource::duration() const
{
    if (!m_record || m_record->rawDuration() == AV_NOPTS_VALUE)
        return 0;
    return m_record->rawDuration();
}

int64_t LMMediaSource::bit_rate() const
{
    return m_record ? m_record->bitRate() : 0;
}

QList<QVariantMap> LMMediaSource::find_chapters() const
{
    return m_record ? m_record->chapters() : QList<QVariantMap>();
}

QString LMMediaSource::name() const
{
    return QFileInfo(path()).completeBaseName();
}

QString LMMediaSource::formatName() const
{
    return m_record ? m_record->formatName() : QString();
}

QString LMMediaSource::codecTagString(uint32_t tag)
{
    // Exactly four characters from the integer: the tag is not a terminated string, so it must
    // never be printed as one.
    QString text;
    // Lowest byte first: a tag of 0x44434241 gives "ABCD".
    for (int i = 0; i < 4; ++i)
        text.append(QChar(char16_t((tag >> (8 * i)) & 0xff)));
    return text;
}

QStringList LMMediaSource::codecs() const
{
    return m_record ? m_record->codecs() : QStringList();
}

int LMMediaSource::find_best_video_stream() const
{
    return m_record ? m_record->bestVideoStream() : AVERROR_DECODER_NOT_FOUND;
}

QString LMMediaSource::getMetadataValueForKeyInDict(const QString &key, const AVDictionary *dict)
{
    if (!dict)
        return QString();
    // Flags of 0 ask for an exact key, matched without regard to case.
    const AVDictionaryEntry *entry = av_dict_get(dict, key.toUtf8().constData(), nullptr, 0);
    if (!entry || !entry->value)
        return QString();
    return QString::fromUtf8(entry->value);
}

void LMMediaSource::logMedadata(const AVDictionary *dict)
{
    if (!lcSource().isDebugEnabled())
        return;
    qCDebug(lcSource, "%d", av_dict_count(dict));
    const AVDictionaryEntry *entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry
    // walks them in order.
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qCDebug(lcSource, "%s %s", entry->key, entry->value);
}

void LMMediaSource::logFormatContext(const AVFormatContext *context)
{
    if (!context || !lcSource().isDebugEnabled())
        return;
    logMedadata(context->metadata);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        logMedadata(context->streams[i]->metadata);
        const QByteArray tag = codecTagString(context->streams[i]->codecpar->codec_tag).toLatin1();
        // A precision, not a width: the four tag bytes carry no terminator.
        qCDebug(lcSource, "%.4s", tag.constData());
    }
}

void LMMediaSource::print_source_stream_info()
{
    // Opens, and so may probe, before logging; a source that cannot be opened logs nothing.
    open();
    if (!m_record || !lcSource().isDebugEnabled())
        return;
    logMedadata(m_record->metadata());
    const int streams = m_record->streamCount();
    for (int i = 0; i < streams; ++i) {
        qCDebug(lcSource, "stream:%d", i);
        logMedadata(m_record->stream(i)->metadata);
    }
    for (const QVariantMap &chapter : m_record->chapters()) {
        qCDebug(lcSource,
                "chapter:%d %d",
                chapter.value(QStringLiteral("index")).toInt(),
                int(chapter.value(QStringLiteral("id")).toLongLong()));
        qCDebug(lcSource,
                "start:%f %f",
                double(chapter.value(QStringLiteral("start")).toLongLong()) / 1e6,
                double(chapter.value(QStringLiteral("stop")).toLongLong()) / 1e6);
        const QString title = chapter.value(QStringLiteral("title")).toString();
        if (!title.isEmpty())
            qCDebug(lcSource).noquote() << "title" << title;
    }
}
