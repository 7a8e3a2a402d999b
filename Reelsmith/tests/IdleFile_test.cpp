// An input that sits idle lets go of its file and reads it again when next asked, with every
// answer it gave while open unchanged: a project keeps an input open for each of its clips, and a
// descriptor each ran projects of a few hundred clips out of them.

#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/media/LMOpenAside.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "testsupport/MediaFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using fixtures::MediaFixtures;

namespace {

constexpr int64_t kSecond = 1000000;

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

QImage pictureAt(LMFFMovie &movie, int64_t t)
{
    movie.seek(t);
    QImage picture;
    movie.decodeCurrentImageWithAction([&](const std::shared_ptr<LMMovieImage> &image) {
        if (image)
            picture = image->currentCIImage();
    });
    return picture;
}

struct IdleCase
{
    const char *name;
    QString (*make)();
};

using Medias = QList<std::shared_ptr<LMFFMedia>>;

QString rational(AVRational value)
{
    return QStringLiteral("%1/%2").arg(value.num).arg(value.den);
}

// Every answer the engine gives of an input and its medias without reading it, one a line, so
// that a difference names itself.
QStringList answersOf(LMMediaSource &source, const Medias &medias)
{
    QStringList lines;
    lines << QStringLiteral("start %1").arg(source.start_time())
          << QStringLiteral("duration %1").arg(source.duration())
          << QStringLiteral("bit rate %1").arg(source.bit_rate())
          << QStringLiteral("format %1").arg(source.formatName())
          << QStringLiteral("codecs %1").arg(source.codecs().join(u','))
          << QStringLiteral("best video %1").arg(source.find_best_video_stream());
    for (const QVariantMap &chapter : source.find_chapters()) {
        QStringList parts;
        for (auto it = chapter.begin(); it != chapter.end(); ++it)
            parts << it.key() + u'=' + it.value().toString();
        lines << QStringLiteral("chapter %1").arg(parts.join(u' '));
    }
    for (int m = 0; m < medias.size(); ++m) {
        const LMFFMedia &media = *medias[m];
        const LMFFVideoFormat video = media.videoFormat();
        const LMFFAudioFormat audio = media.audioFormat();
        const QString prefix = QStringLiteral("media %1 ").arg(m);
        lines << prefix + QStringLiteral("open %1").arg(media.isOpen())
              << prefix + QStringLiteral("start %1").arg(media.start_time())
              << prefix
                     + QStringLiteral("duration %1 in streams %2")
                           .arg(media.duration())
                           .arg(media.durationInStreams())
              << prefix
                     + QStringLiteral("video %1 %2x%3 at %4 aspect %5 rate %6 rotation %7")
                           .arg(video.pix_fmt)
                           .arg(video.width)
                           .arg(video.height)
                           .arg(double(media.framerate()))
                           .arg(media.sample_aspect_ratio())
                           .arg(media.videoBitrate())
                           .arg(media.videoRotation())
              << prefix
                     + QStringLiteral("audio %1 layout %2 at %3 rate %4")
                           .arg(audio.sample_fmt)
                           .arg(audio.channel_layout)
                           .arg(audio.sample_rate)
                           .arg(media.audioBitrate())
              << prefix + QStringLiteral("file rate %1").arg(media.fileBitrate())
              << prefix + QStringLiteral("audio names %1").arg(media.audioNames().join(u','))
              << prefix + QStringLiteral("subtitle names %1").arg(media.subtitleNames().join(u','))
              << prefix + QStringLiteral("starting track %1").arg(media.startingAudioTrack());
        for (const auto &stream : media.streams()) {
            lines << prefix
                         + QStringLiteral("stream %1 type %2 codec %3 base %4 duration %5 "
                                          "open %6 enabled %7 language %8 channels %9")
                               .arg(stream->streamIndex())
                               .arg(stream->mediaType())
                               .arg(stream->codecName())
                               .arg(rational(stream->timebase()))
                               .arg(stream->duration())
                               .arg(stream->isOpen())
                               .arg(stream->enable)
                               .arg(stream->language())
                               .arg(stream->channels());
        }
    }
    return lines;
}

// What a media shows at t: the video picture (its time and luma plane) and the first block of
// its sound, as a digest. The same file decoded from the same seek gives the same digest.
QByteArray readAt(LMFFMedia &media, int64_t t)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    media.seek(t);
    if (const AVFrame *frame = media.videoStream() ? media.videoFrameAtTime(t) : nullptr) {
        digest.addData(QByteArray::number(qint64(frame->pts)));
        for (int y = 0; frame->data[0] && y < frame->height; ++y)
            digest.addData(QByteArrayView(frame->data[0] + y * frame->linesize[0], frame->width));
    }
    if (media.audioStream()) {
        constexpr int kFrames = 1024;
        std::vector<float> samples(size_t(kFrames) * 2, 0.0f);
        media.readSampleFrame(samples.data(), kFrames);
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(samples.data()),
                                      qsizetype(samples.size() * sizeof(float))));
    }
    return digest.result();
}

// Every media of the input lets go of what it holds while idle.
void releaseAll(const Medias &medias)
{
    for (const auto &media : medias)
        media->releaseDecoders();
}

int demuxersHeldBy(const Medias &medias)
{
    int held = 0;
    for (const auto &media : medias)
        held += media->source()->holdsDemuxer();
    return held;
}

} // namespace

TEST(IdleFile, AnIdleMovieHoldsNoFileAndReadsTheSamePicturesAndFactsAgain)
{
    const std::vector<IdleCase> cases = {
        {"H.264 and AAC in MP4", [] { return MediaFixtures::shared().h264AacMp4(3); }},
        {"Matroska with chapters and a subtitle track",
         [] { return MediaFixtures::shared().mkvWithChaptersAndSubtitle(); }},
        {"MPEG-2 program stream", [] { return MediaFixtures::shared().mpeg2Ps(); }},
    };
    for (const IdleCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        ASSERT_FALSE(path.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
        const int before = openDescriptors();
        const auto source = LMMediaSource::mediaWithPath(path);
        LMFFMovie movie;
        movie.openMedias(source->createMedias());
        ASSERT_TRUE(movie.hasVideo());
        const int64_t duration = source->duration();
        const int64_t start = source->start_time();
        const QList<QVariantMap> chapters = source->find_chapters();
        const int64_t movieDuration = movie.duration();
        const QImage shown = pictureAt(movie, kSecond);
        ASSERT_FALSE(shown.isNull());
        EXPECT_GT(openDescriptors(), before) << "an input being read holds its file";

        movie.releaseDecoders();
        movie.flushOperation();
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_FALSE(source->holdsOpenFile());
        EXPECT_EQ(source->duration(), duration);
        EXPECT_EQ(source->start_time(), start);
        EXPECT_EQ(source->find_chapters(), chapters);
        EXPECT_EQ(movie.duration(), movieDuration);

        const QImage again = pictureAt(movie, kSecond);
        ASSERT_EQ(again.size(), shown.size());
        EXPECT_GE(fixtures::psnr(again, shown), 40.0);
        EXPECT_TRUE(source->holdsOpenFile());
        movie.releaseDecoders();
        movie.flushOperation();
        EXPECT_EQ(openDescriptors(), before);
    }
}

// A file is opened again by its path: what stands there now must be the file that was probed.
TEST(IdleFile, AFileReplacedOrRemovedWhileIdleIsNotReadAsTheClip)
{
    const QString clip = MediaFixtures::shared().h264AacMp4(3);
    const QString other = MediaFixtures::shared().mpeg2Ps();
    ASSERT_FALSE(clip.isEmpty() || other.isEmpty());
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString path = work.filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(QFile::copy(clip, path));
        const int before = openDescriptors();
        const auto source = LMMediaSource::mediaWithPath(path);
        LMFFMovie movie;
        movie.openMedias(source->createMedias());
        ASSERT_FALSE(pictureAt(movie, kSecond).isNull());
        movie.releaseDecoders();
        movie.flushOperation();

        ASSERT_TRUE(QFile::remove(path));
        if (replaced) {
            ASSERT_TRUE(QFile::copy(other, path));
        }
        pictureAt(movie, 2 * kSecond);
        movie.flushOperation();
        EXPECT_FALSE(source->holdsOpenFile());
        EXPECT_EQ(openDescriptors(), before);
    }
}

// The demuxer itself, not only its file, goes while the input sits idle; what the engine answers
// of the input and what it reads after opening it again are those of the first probe, for every
// kind of input a clip can be.
TEST(IdleFile, AnInputWhoseDemuxerWasClosedAnswersAndReadsAsWhenFirstOpened)
{
    const std::vector<IdleCase> cases = {
        {"H.264 and AAC in MP4", [] { return MediaFixtures::shared().h264AacMp4(3); }},
        {"Matroska with chapters and a subtitle track",
         [] { return MediaFixtures::shared().mkvWithChaptersAndSubtitle(); }},
        {"MPEG-2 program stream", [] { return MediaFixtures::shared().mpeg2Ps(); }},
        {"video that starts after its audio",
         [] { return MediaFixtures::shared().videoLateAudioEarly(); }},
        {"MP4 turned by its display matrix", [] { return MediaFixtures::shared().rotatedMp4(90); }},
        {"two audio languages", [] { return MediaFixtures::shared().twoLanguageMkv(); }},
        {"PAL with a pixel aspect",
         [] { return MediaFixtures::shared().palWithSar(QStringLiteral("16:15")); }},
        {"audio-only WAV", [] { return MediaFixtures::shared().audioOnlyWav(); }},
        {"MP3 with cover art", [] { return MediaFixtures::shared().mp3WithCover(); }},
    };
    for (const IdleCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        ASSERT_FALSE(path.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
        const int demuxersBefore = LMMediaSource::openDemuxerCount();
        const int descriptorsBefore = openDescriptors();
        const auto source = LMMediaSource::mediaWithPath(path);
        const Medias medias = source->createMedias();
        ASSERT_FALSE(medias.isEmpty());
        // Picture and sound read over two demuxers, but the file is probed once: the second
        // media's source takes the first's record and opens its demuxer when first read.
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore + 1);
        for (const auto &media : medias)
            EXPECT_EQ(media->source()->record(), source->record());
        const QStringList opened = answersOf(*source, medias);
        QList<QByteArray> shown;
        for (const auto &media : medias)
            shown << readAt(*media, kSecond);
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore + medias.size());

        releaseAll(medias);
        EXPECT_EQ(demuxersHeldBy(medias), 0);
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore);
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
        EXPECT_EQ(answersOf(*source, medias), opened) << "while closed";

        for (int m = 0; m < medias.size(); ++m)
            EXPECT_EQ(readAt(*medias[m], kSecond), shown[m]) << "media " << m;
        EXPECT_EQ(demuxersHeldBy(medias), medias.size());
        EXPECT_EQ(answersOf(*source, medias), opened) << "opened again";
        EXPECT_TRUE(source->lastError().isEmpty()) << source->lastError().toStdString();

        releaseAll(medias);
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore);
        EXPECT_EQ(openDescriptors(), descriptorsBefore);

        // Probed and its decoders opened on another thread, as a project's clips are, the input
        // answers and reads the same.
        const int asideBefore = LMOpenAside::runCount();
        const auto asideSource = LMMediaSource::mediaWithPath(path);
        Medias asideMedias;
        {
            const LMOpenAside aside;
            const LMFFMediaStream::IdleOpen idle;
            asideMedias = asideSource->createMedias();
        }
        EXPECT_GE(LMOpenAside::runCount() - asideBefore, 2) << "the probe and a decoder";
        EXPECT_EQ(answersOf(*asideSource, asideMedias), opened) << "opened aside";
        ASSERT_EQ(asideMedias.size(), medias.size());
        for (int m = 0; m < asideMedias.size(); ++m)
            EXPECT_EQ(readAt(*asideMedias[m], kSecond), shown[m]) << "media " << m << " aside";
        releaseAll(asideMedias);
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore);
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
    }
}

// A project of a few hundred clips (hard links of one) holds no demuxer for the clips that sit
// idle, only for the one being read, and each reads its own file as before.
TEST(IdleFile, IdleClipsOfALargeProjectHoldNoDemuxer)
{
    constexpr int kClips = 200;
    const QString clip = MediaFixtures::shared().h264AacMp4(3);
    ASSERT_FALSE(clip.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const int demuxersBefore = LMMediaSource::openDemuxerCount();
    const int descriptorsBefore = openDescriptors();
    std::vector<Medias> clips;
    for (int i = 0; i < kClips; ++i) {
        const QString link = work.filePath(QStringLiteral("clip-%1.mp4").arg(i));
        ASSERT_EQ(::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData()),
                  0);
        const Medias medias = LMMediaSource::mediaWithPath(link)->createMedias();
        ASSERT_EQ(medias.size(), 2) << "clip " << i;
        releaseAll(medias);
        clips.push_back(medias);
    }
    EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);

    const QByteArray first = readAt(*clips.front().front(), kSecond);
    releaseAll(clips.front());
    for (int i = 0; i < kClips; i += 40) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readAt(*clips[size_t(i)].front(), kSecond), first);
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore + 1);
        releaseAll(clips[size_t(i)]);
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore);
    }
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

// Opened again, the demuxer must read the file that was probed. One that is gone, or another
// file (or the same one written since) is refused: the input reads as ended where it was sought,
// which a run reports with the clip and the time, and the answers stay those of the probe.
// Regression: a file rewritten in place at its size with its modification time put back read as
// the clip, and a FIFO put at the path blocked the reopen in open(2) for ever. A link made to the
// file (as a save makes one in the package) leaves it the clip (see the next test).
TEST(IdleFile, AnInputWhoseFileChangedWhileClosedReadsAsEndedAtTheSeek)
{
    const QString clip = MediaFixtures::shared().h264AacMp4(3);
    const QString other = MediaFixtures::shared().testsrc2SineMp4(3);
    ASSERT_FALSE(clip.isEmpty() || other.isEmpty());
    enum class Change {
        Removed,
        Replaced,
        WrittenInPlace,
        RenamedOver,
        RewrittenKeepingTime,
        Truncated,
        Fifo
    };
    const std::vector<std::pair<const char *, Change>> cases = {
        {"removed", Change::Removed},
        {"replaced by another clip", Change::Replaced},
        {"written to in place", Change::WrittenInPlace},
        {"another clip renamed over it", Change::RenamedOver},
        {"rewritten in place at its size, its modification time put back",
         Change::RewrittenKeepingTime},
        {"truncated", Change::Truncated},
        {"turned into a FIFO", Change::Fifo},
    };
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString path = work.filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(QFile::copy(clip, path));
        const int demuxersBefore = LMMediaSource::openDemuxerCount();
        const auto source = LMMediaSource::mediaWithPath(path);
        const Medias medias = source->createMedias();
        ASSERT_EQ(medias.size(), 2);
        const QStringList opened = answersOf(*source, medias);
        ASSERT_FALSE(readAt(*medias.front(), kSecond).isEmpty());
        releaseAll(medias);

        const QByteArray native = QFile::encodeName(path);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(native.constData(), &before), 0);
        switch (change) {
        case Change::WrittenInPlace: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_EQ(file.write(QByteArray(4096, 'x')), 4096);
            break;
        }
        case Change::RewrittenKeepingTime: {
            // The other clip's first bytes over this one's, the size kept, the time put back.
            QFile replacement(other);
            ASSERT_TRUE(replacement.open(QIODevice::ReadOnly));
            const QByteArray bytes = replacement.read(before.st_size);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(bytes), bytes.size());
            file.close();
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
            struct stat after
            {
            };
            ASSERT_EQ(::stat(native.constData(), &after), 0);
            ASSERT_EQ(after.st_ino, before.st_ino);
            ASSERT_EQ(after.st_size, before.st_size);
            ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            break;
        }
        case Change::Truncated:
            ASSERT_EQ(::truncate(native.constData(), before.st_size / 2), 0);
            break;
        case Change::RenamedOver: {
            const QString beside = work.filePath(QStringLiteral("other.mp4"));
            ASSERT_TRUE(QFile::copy(other, beside));
            ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), native.constData()), 0);
            break;
        }
        case Change::Fifo:
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
            break;
        case Change::Removed:
        case Change::Replaced:
            ASSERT_TRUE(QFile::remove(path));
            if (change == Change::Replaced) {
                ASSERT_TRUE(QFile::copy(other, path));
            }
            break;
        }
        LMFFMedia &video = *medias.front();
        video.seek(2 * kSecond);
        EXPECT_TRUE(video.isEndOfInput());
        EXPECT_EQ(video.earlyEndTime(), 2 * kSecond);
        EXPECT_FALSE(video.forwardNextPacket());
        EXPECT_FALSE(video.videoStream()->frame()->data[0]) << "a picture of another file";
        EXPECT_FALSE(source->lastError().isEmpty());
        EXPECT_FALSE(source->holdsDemuxer());
        EXPECT_EQ(answersOf(*source, medias), opened);

        // Tried again after the next idle spell, and refused again.
        releaseAll(medias);
        video.seek(0);
        EXPECT_TRUE(video.isEndOfInput());
        EXPECT_EQ(video.earlyEndTime(), 0);
        EXPECT_EQ(LMMediaSource::openDemuxerCount(), demuxersBefore);
    }
}

// A save links each clip's file into the project's package, which moves the file's status-change
// time: the file is still the clip, and so is the link when the clip's path is removed after.
TEST(IdleFile, AnInputWhoseFileGainedOrLostALinkWhileClosedReadsAsBefore)
{
    const QString clip = MediaFixtures::shared().h264AacMp4(3);
    ASSERT_FALSE(clip.isEmpty());
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString path = work.filePath(QStringLiteral("clip.mp4"));
    const QString link = work.filePath(QStringLiteral("linked.mp4"));
    ASSERT_TRUE(QFile::copy(clip, path));
    const auto source = LMMediaSource::mediaWithPath(path);
    const Medias medias = source->createMedias();
    ASSERT_EQ(medias.size(), 2);
    const QByteArray first = readAt(*medias.front(), kSecond);
    ASSERT_FALSE(first.isEmpty());
    releaseAll(medias);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(readAt(*medias.front(), kSecond), first);
    EXPECT_TRUE(source->lastError().isEmpty()) << source->lastError().toStdString();
    releaseAll(medias);
    ASSERT_TRUE(QFile::remove(link));
    EXPECT_EQ(readAt(*medias.front(), kSecond), first);
    EXPECT_TRUE(source->lastError().isEmpty()) << source->lastError().toStdString();

    // Regression: a link made and taken again while the file sat closed (a copy of the project
    // saved, then deleted), or a change of its permissions, moves only the status-change time,
    // and the clip went offline for good.
    const QByteArray native = QFile::encodeName(path);
    const std::vector<std::pair<const char *, std::function<void()>>> untouched = {
        {"a link made and taken again",
         [&] {
             ASSERT_EQ(::link(native.constData(), QFile::encodeName(link).constData()), 0);
             ASSERT_TRUE(QFile::remove(link));
         }},
        {"its permissions changed", [&] { ASSERT_EQ(::chmod(native.constData(), 0640), 0); }},
    };
    for (const auto &[name, change] : untouched) {
        SCOPED_TRACE(name);
        releaseAll(medias);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(native.constData(), &before), 0);
        // The kernel stamps the status change from its coarse clock: once that clock has passed
        // the file's time, the change moves it.
        const auto later = [](const timespec &a, const timespec &b) {
            return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
        };
        for (timespec now{};
             ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !later(now, before.st_ctim);)
            std::this_thread::yield();
        change();
        struct stat after
        {
        };
        ASSERT_EQ(::stat(native.constData(), &after), 0);
        ASSERT_EQ(after.st_nlink, before.st_nlink);
        ASSERT_TRUE(later(after.st_ctim, before.st_ctim)) << "the change moved the time";
        EXPECT_EQ(readAt(*medias.front(), kSecond), first);
        EXPECT_TRUE(source->lastError().isEmpty()) << source->lastError().toStdString();
    }
}

// A stream object holds a frame only once it was written, and its decoder's frame only with its
// decoder: every clip of a project keeps a stream object for each stream of its file, in each of
// its medias, and made two frames each, written or not. Reading gives the same pictures and
// sound; a stream never written answers with a blank frame.
TEST(IdleFile, IdleStreamsHoldNoFrames)
{
    const QString path = MediaFixtures::shared().h264AacMp4(3);
    ASSERT_FALSE(path.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
    const int framesBefore = LMFFMediaStream::heldFrameCount();
    QByteArray firstRead;
    {
        const Medias medias = LMMediaSource::mediaWithPath(path)->createMedias();
        ASSERT_EQ(medias.size(), 2);
        int streams = 0;
        for (const auto &media : medias)
            streams += int(media->streams().size());
        ASSERT_EQ(streams, 4);
        // Open decoders hold the frame they decode into; nothing was written yet.
        EXPECT_EQ(LMFFMediaStream::heldFrameCount(), framesBefore + 2);
        releaseAll(medias);
        EXPECT_EQ(LMFFMediaStream::heldFrameCount(), framesBefore);
        for (const auto &media : medias) {
            for (const auto &stream : media->streams()) {
                const AVFrame *blank = stream->frame();
                ASSERT_NE(blank, nullptr);
                EXPECT_EQ(blank->pts, AV_NOPTS_VALUE);
                EXPECT_EQ(blank->data[0], nullptr);
            }
        }

        firstRead = readAt(*medias[0], kSecond) + readAt(*medias[1], kSecond);
        releaseAll(medias);
        // The picture's and the sound's current frames keep their timing; the streams each media
        // does not play hold nothing.
        EXPECT_EQ(LMFFMediaStream::heldFrameCount(), framesBefore + 2);
        EXPECT_EQ(medias[0]->audioStream(), nullptr);
        for (const auto &media : medias) {
            for (const auto &stream : media->streams()) {
                if (!stream->enable) {
                    EXPECT_EQ(stream->frame()->pts, AV_NOPTS_VALUE);
                }
            }
        }
        EXPECT_EQ(readAt(*medias[0], kSecond) + readAt(*medias[1], kSecond), firstRead)
            << "read again after the release";
    }
    EXPECT_EQ(LMFFMediaStream::heldFrameCount(), framesBefore);
    // A media made afresh reads the same as one whose frames were made and let go.
    const Medias fresh = LMMediaSource::mediaWithPath(path)->createMedias();
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(readAt(*fresh[0], kSecond) + readAt(*fresh[1], kSecond), firstRead);
}

// Decoders opened only to learn what a clip holds, and let go of at once, run on one thread: a
// frame-threaded decoder opened a context and a thread per core for each clip of a project, and
// the clip's own blocks, made meanwhile, kept the pages of what it freed. Opened again to be read,
// a decoder takes the usual count, and reads the same pictures.
TEST(IdleFile, DecodersOpenedWhileIdleOpenRunOneThreadAndTheUsualCountWhenRead)
{
    const QString path = MediaFixtures::shared().h264AacMp4(3);
    ASSERT_FALSE(path.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
    const int threadsBefore = LMFFMediaStream::videoDecodeThreads();
    LMFFMediaStream::setVideoDecodeThreads(3);
    const auto decoderThreads = [](const Medias &medias) {
        const LMFFMediaStream *video = medias.value(0) ? medias[0]->videoStream() : nullptr;
        return video && video->codecContext() ? video->codecContext()->thread_count : -1;
    };
    Medias idle;
    {
        const LMFFMediaStream::IdleOpen scope;
        idle = LMMediaSource::mediaWithPath(path)->createMedias();
        ASSERT_EQ(idle.size(), 2);
        EXPECT_EQ(decoderThreads(idle), 1);
        releaseAll(idle);
    }
    {
        // A project's clips open their decoders on another thread (LMOpenAside): the scope is
        // the opening thread's all the same.
        const LMFFMediaStream::IdleOpen scope;
        const LMOpenAside aside;
        const Medias idleAside = LMMediaSource::mediaWithPath(path)->createMedias();
        ASSERT_EQ(idleAside.size(), 2);
        EXPECT_EQ(decoderThreads(idleAside), 1);
        releaseAll(idleAside);
    }
    const Medias usual = LMMediaSource::mediaWithPath(path)->createMedias();
    ASSERT_EQ(usual.size(), 2);
    EXPECT_EQ(decoderThreads(usual), 3);
    const QByteArray picture = readAt(*usual[0], kSecond);
    EXPECT_EQ(readAt(*idle[0], kSecond), picture);
    EXPECT_EQ(decoderThreads(idle), 3);
    LMFFMediaStream::setVideoDecodeThreads(threadsBefore);
}
