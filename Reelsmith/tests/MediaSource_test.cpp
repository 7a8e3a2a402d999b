/*
 * Tests how LMMediaSource opens a media file and what it reports, covering the container name,
 * codec tags, start time, chapters and a per-stream record that outlives the demuxer. Files come
 * from the shared MediaFixtures instance, and each test builds a source with mediaWithPath, calls
 * open() and checks isOpen() before querying it. createMedias splits an open source into LMFFMedia
 * objects, which the probe test counts by stream kind. Refused inputs (noise, a missing path, a
 * FIFO) are run with and without an LMOpenAside scope, and every accessor must then return an
 * empty or neutral value.
 */
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/media/LMOpenAside.h"
#include "Reelsmith/media/LMSourceRecord.h"
#include "Reelsmith/media/LMSubtitleSource.h"
#include "testsupport/MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

using fixtures::MediaFixtures;

namespace {

// Counts of one media's streams by kind, compared field by field against a ProbeCase row.
struct StreamKinds
{
    int video = 0;
    int audio = 0;
    int subtitle = 0;
};

StreamKinds kindsOf(const LMFFMedia &media)
{
    // The counts are the sizes of the media's video, audio and subtitle stream lists.
    return StreamKinds{
        int(media.videos().size()), int(media.audios().size()), int(media.subtitles().size())};
}

struct ProbeCase
{
    const char *name;
    // A pointer to a MediaFixtures member that builds the fixture file and returns its path,
    // called on the shared instance.
    QString (MediaFixtures::*make)();
    // The demuxer's short name, which can be a comma-joined list such as "matroska,webm".
    QString formatName;
    // Expected medias from createMedias, each as its enabled stream kinds.
    std::vector<StreamKinds> medias;
};

// Path of the plain H.264/AAC MP4 used by several tests, where stream 0 is the video.
QString mp4Default()
{
    return MediaFixtures::shared().h264AacMp4();
}

} // namespace

// Every container the engine is fed, through probing and the split into medias.
TEST(MediaSource, ProbesContainersAndSplitsMediasByStreamKind)
{
    // Per the rows, a subtitle track or DVD subpicture gets no media of its own, and MP3 cover art
    // yields no video media, only the audio one.
    const std::vector<ProbeCase> cases = {
        {"MPEG-2 program stream", &MediaFixtures::mpeg2Ps, "mpeg", {{1, 0, 0}, {0, 1, 0}}},
        {"Matroska with chapters and a subtitle track",
         &MediaFixtures::mkvWithChaptersAndSubtitle,
         "matroska,webm",
         {{1, 0, 0}, {0, 1, 0}}},
        {"audio-only WAV", &MediaFixtures::audioOnlyWav, "wav", {{0, 1, 0}}},
        {"two audio streams, no video", &MediaFixtures::twoAudioMka, "matroska,webm", {{0, 2, 0}}},
        {"MP3 with cover art", &MediaFixtures::mp3WithCover, "mp3", {{0, 1, 0}}},
        {"PAL program stream with a subpicture",
         &MediaFixtures::palPsWithDvdsub,
         "mpeg",
         {{1, 0, 0}}},
    };
    for (const ProbeCase &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = (MediaFixtures::shared().*row.make)();
        // An empty path means the fixture could not be built, and lastError() holds why.
        ASSERT_FALSE(path.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
        auto source = LMMediaSource::mediaWithPath(path);
        source->open();
        ASSERT_TRUE(source->isOpen()) << source->lastError().toStdString();
        EXPECT_EQ(source->formatName(), row.formatName);
        EXPECT_GT(source->duration(), 0);
        // codecs() holds one tag string for each stream the demuxer found.
        EXPECT_EQ(source->codecs().size(), int(source->formatContext()->nb_streams));

        const QList<std::shared_ptr<LMFFMedia>> medias = source->createMedias();
        // This is an ASSERT rather than an EXPECT, so the indexing below stays within both lists.
        ASSERT_EQ(medias.size(), int(row.medias.size()));
        for (size_t i = 0; i < row.medias.size(); ++i) {
            const StreamKinds kinds = kindsOf(*medias[int(i)]);
            EXPECT_EQ(kinds.video, row.medias[i].video) << "media " << i;
            EXPECT_EQ(kinds.audio, row.medias[i].audio) << "media " << i;
            EXPECT_EQ(kinds.subtitle, row.medias[i].subtitle) << "media " << i;
        }
        // Two medias read through two demuxers, so neither holds back the other's packets.
        if (medias.size() == 2) {
            // The pointers must differ; one shared format context would make one media's reads
            // consume the other's packets.
            EXPECT_NE(medias[0]->formatContext(), medias[1]->formatContext());
        }
    }
}

TEST(MediaSource, Mp4CodecTagsAreFourCharacters)
{
    auto source = LMMediaSource::mediaWithPath(mp4Default());
    source->open();
    ASSERT_TRUE(source->isOpen());
    // The tags come from each stream's four-byte codec tag, in stream order.
    EXPECT_EQ(source->codecs(), (QStringList{"avc1", "mp4a"}));
    EXPECT_EQ(source->find_best_video_stream(), 0);
}

// A tag is four bytes with no terminator: printing it as a string (or with a width) read past it.
TEST(MediaSource, CodecTagStringNeverReadsPastTheTag)
{
    EXPECT_EQ(LMMediaSource::codecTagString(MKTAG('a', 'v', 'c', '1')), QStringLiteral("avc1"));
    const QString empty = LMMediaSource::codecTagString(0);
    // Even a zero tag gives exactly four characters, whatever they are.
    EXPECT_EQ(empty.size(), 4);
    EXPECT_EQ(LMMediaSource::codecTagString(MKTAG('m', 'p', '4', 'a')), QStringLiteral("mp4a"));
}

TEST(MediaSource, StartTimeComesFromVideoStreamsOnly)
{
    const QString late = MediaFixtures::shared().videoLateAudioEarly();
    ASSERT_FALSE(late.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
    auto source = LMMediaSource::mediaWithPath(late);
    source->open();
    ASSERT_TRUE(source->isOpen());
    std::optional<int64_t> videoStart;
    std::optional<int64_t> audioStart;
    // Each stream's start is rescaled to microseconds; for example, 45000 in a 1/90000 time base
    // becomes 500000.
    for (unsigned i = 0; i < source->formatContext()->nb_streams; ++i) {
        const AVStream *stream = source->formatContext()->streams[i];
        const int64_t start
            = av_rescale_q(stream->start_time, stream->time_base, AVRational{1, 1000000});
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            videoStart = start;
        else
            audioStart = start;
    }
    ASSERT_TRUE(videoStart && audioStart);
    // Audio starts first, so the earliest start over all streams would be audio's, yet
    // start_time() must equal the video's.
    ASSERT_LT(*audioStart, *videoStart);
    EXPECT_EQ(source->start_time(), *videoStart);
    EXPECT_GE(source->start_time(), 450000);

    // A file whose video starts at 0 keeps FFmpeg's own start time.
    auto plain = LMMediaSource::mediaWithPath(mp4Default());
    plain->open();
    ASSERT_TRUE(plain->isOpen());
    // get_movie_real_start_time returns no value when the video starts at 0, so start_time() falls
    // back to the format context's own start.
    EXPECT_FALSE(LMMediaSource::get_movie_real_start_time(plain->formatContext()).has_value());
    const int64_t ffmpegStart = plain->formatContext()->start_time;
    // A format start of AV_NOPTS_VALUE is reported as 0.
    EXPECT_EQ(plain->start_time(), ffmpegStart == AV_NOPTS_VALUE ? 0 : ffmpegStart);
}

TEST(MediaSource, ChaptersAreRecordsAndAnUntitledChapterHasNoTitleKey)
{
    auto source
        = LMMediaSource::mediaWithPath(MediaFixtures::shared().mkvWithChaptersAndSubtitle());
    source->open();
    ASSERT_TRUE(source->isOpen());
    // Each chapter is a QVariantMap with index, start, stop, id and, when present, title.
    const QList<QVariantMap> chapters = source->find_chapters();
    ASSERT_EQ(chapters.size(), 2);
    EXPECT_EQ(chapters[0].value("index").toInt(), 0);
    EXPECT_EQ(chapters[0].value("start").toLongLong(), 0);
    EXPECT_EQ(chapters[0].value("stop").toLongLong(), 2000000);
    EXPECT_EQ(chapters[0].value("title").toString(), QStringLiteral("Opening"));
    EXPECT_TRUE(chapters[0].contains("id"));
    EXPECT_EQ(chapters[1].value("index").toInt(), 1);
    // The second chapter starts where the first stops.
    EXPECT_EQ(chapters[1].value("start").toLongLong(), 2000000);
    EXPECT_EQ(chapters[1].value("stop").toLongLong(), 4000000);
    // An untitled chapter has no title key at all, rather than an empty string.
    EXPECT_FALSE(chapters[1].contains("title"));
}

// A FIFO is refused at once: neither the engine's open nor FFmpeg's waits for a writer.
TEST(MediaSource, UnreadableInputsAreRefusedCleanly)
{
    const QString noise = MediaFixtures::shared().randomBytes();
    const QString missing = MediaFixtures::shared().dir() + QStringLiteral("/missing.mp4");
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString fifo = work.filePath(QStringLiteral("clip.mp4"));
    // With no writer, a blocking read open of this FIFO would never return, so the test relies on
    // the source refusing it without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {noise, missing, fifo}) {
        SCOPED_TRACE(path.toStdString());
        // A project's clips open aside (see LMOpenAside): a refusal there reads the same.
        QString refusedHere;
        // The pass without a scope runs first and records the error text, which the pass inside an
        // LMOpenAside scope must then match.
        for (const bool aside : {false, true}) {
            // The optional keeps the scope alive for the aside pass only, and it is destroyed at
            // the end of that iteration.
            std::optional<LMOpenAside> scope;
            if (aside)
                scope.emplace();
            auto source = LMMediaSource::mediaWithPath(path);
            source->open();
            EXPECT_FALSE(source->isOpen());
            if (aside)
                EXPECT_EQ(source->lastError(), refusedHere);
            else
                refusedHere = source->lastError();
        }
        auto source = LMMediaSource::mediaWithPath(path);
        source->open();
        EXPECT_FALSE(source->isOpen());
        // A refused source holds no format context, and every query below returns an empty or
        // neutral value instead of touching one.
        EXPECT_EQ(source->formatContext(), nullptr);
        EXPECT_FALSE(source->lastError().isEmpty());
        EXPECT_EQ(source->duration(), 0);
        EXPECT_EQ(source->start_time(), 0);
        EXPECT_TRUE(source->find_chapters().isEmpty());
        EXPECT_TRUE(source->formatName().isNull());
        EXPECT_TRUE(source->codecs().isEmpty());
        // With no streams, the best-video query returns AVERROR_DECODER_NOT_FOUND.
        EXPECT_EQ(source->find_best_video_stream(), AVERROR_DECODER_NOT_FOUND);
        EXPECT_TRUE(source->createMedias().isEmpty());
        EXPECT_FALSE(source->fileIdentity());

        // A media built on a refused source opens with no streams, yields no frame, and after a
        // seek has no packet to forward.
        auto media = LMFFMedia::mediaWithSource(source);
        media->open();
        EXPECT_TRUE(media->streams().empty());
        EXPECT_EQ(media->videoFrameAtTime(0), nullptr);
        media->seek(1000000);
        EXPECT_FALSE(media->forwardNextPacket());
    }
}

TEST(MediaSource, SelectionWithoutAudioYieldsOneMedia)
{
    auto source = LMMediaSource::mediaWithPath(mp4Default());
    // The source is never opened here; stream 0 is the MP4's video, so the selection leaves out
    // the audio.
    const QList<std::shared_ptr<LMFFMedia>> medias = source->createMediasWithStreams(QSet<int>{0});
    ASSERT_EQ(medias.size(), 1);
    EXPECT_TRUE(medias[0]->hasVideo());
    EXPECT_FALSE(medias[0]->hasAudio());
}

TEST(MediaSource, CopyIsUnopenedAndOpensItsOwnDemuxer)
{
    auto source = LMMediaSource::mediaWithPath(mp4Default());
    source->open();
    ASSERT_TRUE(source->isOpen());
    // The copy shares the path but not the open state, so it must be opened separately.
    std::shared_ptr<LMMediaSource> copy = source->copy();
    EXPECT_FALSE(copy->isOpen());
    EXPECT_EQ(copy->fullpath(), source->fullpath());
    copy->open();
    ASSERT_TRUE(copy->isOpen());
    // The copy's open makes its own format context instead of sharing the original's.
    EXPECT_NE(copy->formatContext(), source->formatContext());

    auto subtitle = LMSubtitleSource::mediaWithPath(MediaFixtures::shared().srtFile());
    EXPECT_TRUE(subtitle->isSubtitle());
    // A subtitle source's copy stays a subtitle source.
    EXPECT_TRUE(subtitle->copy()->isSubtitle());
}

TEST(MediaSource, NameAndSourceKeyComeFromThePath)
{
    // The path need not exist, since name and key come from the string alone.
    auto source = LMMediaSource::mediaWithPath(QStringLiteral("/movies/holiday.trip.mp4"));
    // Only the last extension is dropped, so the inner dot stays.
    EXPECT_EQ(source->name(), QStringLiteral("holiday.trip"));
    // The key is the full path prefixed with "path-source:".
    EXPECT_EQ(source->sourceKey(), QStringLiteral("path-source:/movies/holiday.trip.mp4"));
    EXPECT_FALSE(source->isDVD());
    EXPECT_FALSE(source->isSubtitle());
}

namespace {

QString rationalText(AVRational value)
{
    // Formats a rational as "num/den", so rationals compare as text.
    return QStringLiteral("%1/%2").arg(value.num).arg(value.den);
}

QString dictionaryText(const AVDictionary *dict)
{
    QStringList entries;
    const AVDictionaryEntry *entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // steps through them in order.
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)))
        entries << QString::fromUtf8(entry->key) + u'=' + QString::fromUtf8(entry->value);
    // Entries are joined with ';', so an empty dictionary gives an empty string.
    return entries.join(u';');
}

// Every public field a reader of a stream looks at, one a line, so that a difference names itself.
QStringList streamFacts(const AVStream *stream)
{
    // Each group of fields goes on its own line, so a failed list comparison shows which fields
    // differ.
    const AVCodecParameters *p = stream->codecpar;
    QStringList lines;
    lines << QStringLiteral("index %1 id %2").arg(stream->index).arg(stream->id)
          << QStringLiteral("type %1 codec %2 tag %3")
                 .arg(int(p->codec_type))
                 .arg(int(p->codec_id))
                 .arg(p->codec_tag)
          << QStringLiteral("extradata %1")
                 .arg(QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char *>(p->extradata), p->extradata_size)
                         .toHex()))
          << QStringLiteral("format %1 size %2x%3 rate %4 channels %5 bit rate %6 profile %7")
                 .arg(p->format)
                 .arg(p->width)
                 .arg(p->height)
                 .arg(p->sample_rate)
                 .arg(p->ch_layout.nb_channels)
                 .arg(p->bit_rate)
                 .arg(p->profile)
          << QStringLiteral("time base %1 start %2 duration %3 frames %4")
                 .arg(rationalText(stream->time_base))
                 .arg(stream->start_time)
                 .arg(stream->duration)
                 .arg(stream->nb_frames)
          << QStringLiteral("disposition %1 sar %2 avg rate %3 real rate %4")
                 .arg(stream->disposition)
                 .arg(rationalText(stream->sample_aspect_ratio),
                      rationalText(stream->avg_frame_rate),
                      rationalText(stream->r_frame_rate))
          << QStringLiteral("metadata %1").arg(dictionaryText(stream->metadata));
    // Each side-data entry is listed by type and hex-encoded payload.
    for (int i = 0; i < stream->nb_side_data; ++i) {
        const AVPacketSideData &side = stream->side_data[i];
        lines << QStringLiteral("side data %1 %2")
                     .arg(int(side.type))
                     .arg(QString::fromLatin1(
                         QByteArray(reinterpret_cast<const char *>(side.data), int(side.size))
                             .toHex()));
    }
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The size is written when a display matrix is present and -1 when it is absent, which sets
    // the rotated MP4 apart.
    lines << QStringLiteral("display matrix %1").arg(matrix ? int(size) : -1);
    return lines;
}

} // namespace

// What a source keeps of each stream once its demuxer may go is what the demuxer's stream shows:
// a record's copies are streams of its own, made without a format context, and decoders, outputs
// and the editors read them in the demuxer's stead.
TEST(MediaSource, RecordedStreamsShowWhatTheDemuxersStreamsShow)
{
    const std::vector<std::pair<const char *, QString (MediaFixtures::*)()>> cases = {
        {"MPEG-2 program stream", &MediaFixtures::mpeg2Ps},
        {"Matroska with chapters and a subtitle track", &MediaFixtures::mkvWithChaptersAndSubtitle},
        {"two audio languages", &MediaFixtures::twoLanguageMkv},
        {"audio-only WAV", &MediaFixtures::audioOnlyWav},
        {"MP3 with cover art", &MediaFixtures::mp3WithCover},
        {"camcorder AVI", &MediaFixtures::camcorderAvi},
    };
    // Member-pointer rows fit only fixtures that take no argument, so rotatedMp4(90) and the free
    // function mp4Default are appended separately.
    std::vector<std::pair<const char *, QString>> inputs;
    for (const auto &[name, make] : cases)
        inputs.emplace_back(name, (MediaFixtures::shared().*make)());
    inputs.emplace_back("MP4 turned by its display matrix", MediaFixtures::shared().rotatedMp4(90));
    inputs.emplace_back("H.264 and AAC in MP4", mp4Default());
    for (const auto &[name, path] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(path.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
        const auto source = LMMediaSource::mediaWithPath(path);
        source->open();
        ASSERT_TRUE(source->isOpen()) << source->lastError().toStdString();
        AVFormatContext *demuxer = source->formatContext();
        ASSERT_NE(demuxer, nullptr);
        ASSERT_EQ(source->streamCount(), int(demuxer->nb_streams));
        // The record keeps the container-level metadata as well as the streams.
        EXPECT_EQ(dictionaryText(source->record()->metadata()), dictionaryText(demuxer->metadata));
        for (int i = 0; i < source->streamCount(); ++i) {
            SCOPED_TRACE(i);
            const AVStream *recorded = source->recordedStream(i);
            ASSERT_NE(recorded, nullptr);
            // The recorded stream must be a separate AVStream, not the demuxer's own pointer.
            ASSERT_NE(recorded, demuxer->streams[i]);
            EXPECT_EQ(streamFacts(recorded), streamFacts(demuxer->streams[i]));
        }
        // One past the last index yields nullptr rather than reading out of range.
        EXPECT_EQ(source->recordedStream(source->streamCount()), nullptr);
    }
}
