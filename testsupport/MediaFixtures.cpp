/*
 * Makes the test media in the per-build cache folder and hands back their paths. Each recipe
 * method passes a file name and an ffmpeg argument list to make(), or bytes to writeText(); both
 * hold the shared mutex, remember finished names in the private name-to-path table and leave
 * failures in lastError. make() goes through makeOnce(), which guards each file with a lock file
 * so that one process produces it and the finished file appears under its name only by rename.
 * ffmpegFrameAt() caches decoded pictures through the same makeOnce(), and psnr() scores how close
 * two pictures are.
 */
#include "testsupport/MediaFixtures.h"

#include "testsupport/AudioFixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

namespace fixtures {

namespace {

// Three cues, with the same times and text as the ASS and SAMI files below: 0.5-1 s, 1-2 s (two
// lines) and 2.5-3 s.
const QString kSrt = QStringLiteral("1\n00:00:00,500 --> 00:00:01,000\nFirst\n\n"
                                    "2\n00:00:01,000 --> 00:00:02,000\nHello, big\nworld\n\n"
                                    "3\n00:00:02,500 --> 00:00:03,000\nLast\n\n");

// Same three events as the SubRip text; the second carries ASS overrides, an italic span ({\i1} to
// {\i0}) and a hard break (\N), so a reader must strip them to get "Hello, big" / "world".
const QString kAss = QStringLiteral(
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
    "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,"
    "2,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.50,0:00:01.00,Default,,0,0,0,,First\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\i1}Hello{\\i0}, big\\Nworld\n"
    "Dialogue: 0,0:00:02.50,0:00:03.00,Default,,0,0,0,,Last\n");

// SAMI has no end times: each line lasts until the next SYNC, so the &nbsp; syncs at 2000 and 3000
// ms end the second and third lines.
const QString kSami = QStringLiteral("<SAMI>\n<HEAD>\n<TITLE>fixture</TITLE>\n</HEAD>\n<BODY>\n"
                                     "<SYNC Start=500><P Class=ENCC>First\n"
                                     "<SYNC Start=1000><P Class=ENCC>Hello, big<br>world\n"
                                     "<SYNC Start=2000><P Class=ENCC>&nbsp;\n"
                                     "<SYNC Start=2500><P Class=ENCC>Last\n"
                                     "<SYNC Start=3000><P Class=ENCC>&nbsp;\n"
                                     "</BODY>\n</SAMI>\n");

// Read by the ffmpeg program as an input in its metadata format; the second chapter has no title
// line, so a reader sees one chapter without a name.
const QString kChapters
    = QStringLiteral(";FFMETADATA1\n"
                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=Opening\n"
                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\n");
// Three 3 s chapters that exactly cover the 9 s of twoLanguageMkv().
const QString kThirdsChapters
    = QStringLiteral(";FFMETADATA1\n"
                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\ntitle=One\n"
                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=6000\ntitle=Two\n"
                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=6000\nEND=9000\ntitle=Three\n");

// The per-build cache folder, made when missing.
QString cacheFolder()
{
    // A set but empty variable counts as unset and falls back to the build folder.
    QString folder = qEnvironmentVariable("DW_TEST_MEDIA_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(DW_BINARY_DIR "/testmedia");
    QDir().mkpath(folder);
    return folder;
}

// Makes path once for every process of the build: an existing file is reused; otherwise, under
// path's lock file, produce writes a temporary file beside it (same extension, so that the ffmpeg
// program picks the same muxer), which then takes its name, so no reader ever sees half a file.
bool makeOnce(const QString &path,
              const std::function<bool(const QString &temp, QString *error)> &produce,
              QString *error)
{
    // A zero-size file counts as missing, so an empty file left by a failed run is made again.
    const auto present = [&] { return QFileInfo(path).size() > 0; };
    if (present())
        return true;
#ifndef DW_FIXTURES_MAKER
    // Checked before any lock is taken: in such a build a missing file fails at once, with the
    // maker's name in the message, instead of starting the ffmpeg program.
    if (fixturesStartNoChild()) {
        *error = QStringLiteral("test medium %1 is missing: the program %2 makes it (ctest runs it "
                                "before the tests; in a ThreadSanitizer build the tests start no "
                                "child process)")
                     .arg(path, QString::fromLatin1(kMakerProgram));
        qWarning("%s", qPrintable(*error));
        return false;
    }
#endif
    // The lock file guards one output path across every test process; QLockFile releases it when
    // this object leaves scope on any return.
    QLockFile lock(path + QStringLiteral(".lock"));
    // A recipe takes seconds; a lock older than this was left by a process that died.
    lock.setStaleLockTime(5 * 60 * 1000);
    // lock() waits as long as another live process holds the lock; it returns false only on an
    // error.
    if (!lock.lock()) {
        *error = QStringLiteral("cannot lock %1.lock").arg(path);
        return false;
    }
    // Checked again under the lock: another process may have finished the file while this one
    // waited, and making it twice would be wasted work.
    if (present())
        return true;
    const QFileInfo info(path);
    // The temporary name ends with the real file name, so the extension is kept: pid 4242 making
    // "mpeg2.mpg" writes ".making-4242-mpeg2.mpg" in the same folder, which also keeps the rename
    // within one file system.
    const QString temp = info.dir().filePath(QStringLiteral(".making-%1-%2")
                                                 .arg(QCoreApplication::applicationPid())
                                                 .arg(info.fileName()));
    // Clears a leftover from an earlier process that had the same pid and died mid-recipe.
    QFile::remove(temp);
    if (!produce(temp, error)) {
        QFile::remove(temp);
        return false;
    }
    // QFile::rename refuses to overwrite, and an empty file may still stand at path (present()
    // treats it as missing).
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        *error = QStringLiteral("cannot rename %1 to %2").arg(temp, path);
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

struct MediaFixtures::Private
{
    // Computed once, when shared() first builds the set; the folder exists from then on.
    QString dir = cacheFolder();
    // Serialises this process's threads over the made table and lastError; it is not recursive, so
    // no method may call make() or writeText() while holding it.
    std::mutex lock;
    // Name to path of every file this process has already made or checked, so later calls skip the
    // disk and the lock file.
    QHash<QString, QString> made;
    QString lastError;
};

MediaFixtures &MediaFixtures::shared()
{
    // A function-local static, built on the first call; C++ makes that first construction
    // thread-safe.
    static MediaFixtures fixtures;
    return fixtures;
}

MediaFixtures::MediaFixtures()
    : d(new Private)
{}

QString MediaFixtures::dir() const
{
    return d->dir;
}

QString MediaFixtures::lastError() const
{
    return d->lastError;
}

QString MediaFixtures::make(const QString &name, const QStringList &args)
{
    // Held for the whole ffmpeg run, so in one process recipes are made one after another.
    std::lock_guard guard(d->lock);
    if (d->made.contains(name))
        return d->made.value(name);
    const QString path = QDir(d->dir).filePath(name);
    QString error;
    const bool made = makeOnce(
        path,
        [&](const QString &temp, QString *why) {
            // The temporary path is the last argument, which the ffmpeg program takes as its
            // output file.
            return runFfmpeg(args + QStringList{temp}, temp, why);
        },
        &error);
    // A failure leaves no entry in made, so the next call for the name tries again.
    if (!made) {
        d->lastError = error;
        return QString();
    }
    d->made.insert(name, path);
    return path;
}

QString MediaFixtures::writeText(const QString &name, const QByteArray &text)
{
    std::lock_guard guard(d->lock);
    const QString path = QDir(d->dir).filePath(name);
    if (d->made.contains(name))
        return path;
    // Another process may be reading the same file: a complete file replaces it at once.
    QFile existing(path);
    // An identical file is kept as it stands, so a reader in another process never sees it
    // replaced; any other content, or no file, falls through to a rewrite.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
        d->made.insert(name, path);
        return path;
    }
    // QSaveFile writes to a temporary file and commit() renames it over path, so the file changes
    // all at once.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        d->lastError = QStringLiteral("cannot write %1").arg(path);
        return QString();
    }
    d->made.insert(name, path);
    return path;
}

QString MediaFixtures::mpeg2Ps()
{
    // The "vob" muxer writes an MPEG program stream; a GOP of 12 frames at 25 fps puts a keyframe
    // every 0.48 s.
    return make(QStringLiteral("mpeg2.mpg"),
                {"-f",   "lavfi",      "-i",   "testsrc=size=320x240:rate=25:duration=3",
                 "-f",   "lavfi",      "-i",   "sine=frequency=440:sample_rate=48000:duration=3",
                 "-c:v", "mpeg2video", "-g",   "12",
                 "-b:v", "1500k",      "-c:a", "mp2",
                 "-ac",  "2",          "-f",   "vob"});
}

QString MediaFixtures::h264AacMp4(int seconds)
{
    // The name carries the length, so h264AacMp4(3) and h264AacMp4(5) are two cached files,
    // "h264_3s.mp4" and "h264_5s.mp4".
    return toneMovie(QStringLiteral("h264_%1s.mp4").arg(seconds),
                     QStringLiteral("testsrc=size=320x240:rate=25"),
                     seconds);
}

QString MediaFixtures::testsrc2SineMp4(int seconds)
{
    return toneMovie(QStringLiteral("testsrc2_%1s.mp4").arg(seconds),
                     QStringLiteral("testsrc2=size=160x120:rate=25"),
                     seconds);
}

QString MediaFixtures::toneMovie(const QString &name, const QString &picture, int seconds)
{
    const QString duration = QString::number(seconds);
    // picture gets the duration appended, e.g. "testsrc=size=320x240:rate=25" and 3 give
    // "testsrc=size=320x240:rate=25:duration=3"; -g 25 at 25 fps puts one keyframe per second, and
    // -shortest ends the file with the shorter stream.
    return make(name, {"-f",       "lavfi",
                       "-i",       QStringLiteral("%1:duration=%2").arg(picture, duration),
                       "-f",       "lavfi",
                       "-i",       QStringLiteral("sine=frequency=440:duration=%1").arg(duration),
                       "-c:v",     "libx264",
                       "-preset",  "veryfast",
                       "-g",       "25",
                       "-pix_fmt", "yuv420p",
                       "-c:a",     "aac",
                       "-ac",      "2",
                       "-shortest"});
}

QString MediaFixtures::srtFile()
{
    return writeText(QStringLiteral("subs.srt"), kSrt.toUtf8());
}

QString MediaFixtures::assFile()
{
    return writeText(QStringLiteral("subs.ass"), kAss.toUtf8());
}

QString MediaFixtures::samiFile()
{
    return writeText(QStringLiteral("subs.smi"), kSami.toUtf8());
}

QString MediaFixtures::mkvWithChaptersAndSubtitle()
{
    // Both text inputs must exist before the ffmpeg program runs, since it reads them as inputs 2
    // and 3.
    const QString srt = srtFile();
    const QString chapters = writeText(QStringLiteral("chapters.txt"), kChapters.toUtf8());
    if (srt.isEmpty() || chapters.isEmpty())
        return QString();
    // Inputs are 0 picture, 1 tone, 2 SubRip, 3 chapter metadata; the three -map options keep the
    // streams of 0 to 2, and -map_chapters 3 takes the chapters from the metadata file.
    return make(QStringLiteral("chapters.mkv"),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=160x120:rate=25:duration=4",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:duration=4",
                 "-i",
                 srt,
                 "-i",
                 chapters,
                 "-map",
                 "0",
                 "-map",
                 "1",
                 "-map",
                 "2",
                 "-map_chapters",
                 "3",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "veryfast",
                 "-c:a",
                 "aac",
                 "-c:s",
                 "srt"});
}

QString MediaFixtures::twoLanguageMkv()
{
    const QString chapters
        = writeText(QStringLiteral("thirds_chapters.txt"), kThirdsChapters.toUtf8());
    if (chapters.isEmpty())
        return QString();
    // Inputs 0 to 2 are picture, tone and noise; both audio streams are encoded as AAC, the tone
    // as audio 0 and the noise as audio 1, and "-disposition:a:1 0" clears every flag on the
    // second, leaving the tone the only default track.
    return make(QStringLiteral("two_languages_aac.mkv"),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=160x120:rate=25:duration=9",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=1000:sample_rate=48000:duration=9",
                 "-f",
                 "lavfi",
                 "-i",
                 "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=9",
                 "-i",
                 chapters,
                 "-map",
                 "0",
                 "-map",
                 "1",
                 "-map",
                 "2",
                 "-map_chapters",
                 "3",
                 "-c:v",
                 "libx265",
                 "-preset",
                 "ultrafast",
                 "-x265-params",
                 "log-level=error",
                 "-c:a",
                 "aac",
                 "-b:a",
                 "192k",
                 "-ac",
                 "2",
                 "-metadata:s:a:0",
                 "language=eng",
                 "-metadata:s:a:1",
                 "language=ger",
                 "-disposition:a:0",
                 "default",
                 "-disposition:a:1",
                 "0"});
}

QString MediaFixtures::audioOnlyWav()
{
    // 16-bit little-endian PCM, so the WAV holds the samples unchanged.
    return make(
        QStringLiteral("sine.wav"),
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-c:a", "pcm_s16le"});
}

QString MediaFixtures::twoAudioMka()
{
    // Each lavfi source is its own input, so the two -map options give two separate FLAC streams
    // rather than one mixed stream.
    return make(QStringLiteral("two_audio.mka"),
                {"-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:duration=2",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=880:duration=2",
                 "-map",
                 "0",
                 "-map",
                 "1",
                 "-c:a",
                 "flac"});
}

QString MediaFixtures::mp3WithCover()
{
    // The colour source makes a 1 s clip, but "-frames:v 1" keeps one frame, and attached_pic
    // marks that PNG as a cover picture rather than a video track.
    return make(QStringLiteral("cover.mp3"),
                {"-f",
                 "lavfi",
                 "-i",
                 "sine=duration=2",
                 "-f",
                 "lavfi",
                 "-i",
                 "color=c=red:size=64x64:d=1",
                 "-map",
                 "0",
                 "-map",
                 "1",
                 "-frames:v",
                 "1",
                 "-c:v",
                 "png",
                 "-disposition:v",
                 "attached_pic",
                 "-c:a",
                 "libmp3lame"});
}

QString MediaFixtures::videoLateAudioEarly()
{
    // Each -itsoffset shifts the timestamps of the input that follows it: the picture by 0.5 s,
    // the tone by 0.2 s.
    return make(QStringLiteral("late_video.mkv"),
                {"-itsoffset",
                 "0.5",
                 "-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=160x120:rate=25:duration=2",
                 "-itsoffset",
                 "0.2",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=duration=2",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "veryfast",
                 "-c:a",
                 "pcm_s16le"});
}

QString MediaFixtures::rotatedMp4(int tagDegrees)
{
    // The unrotated file is made once and is the source of every angle.
    const QString plain = make(QStringLiteral("unrotated.mp4"),
                               {"-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=160x120:rate=25:duration=1",
                                "-c:v",
                                "libx264",
                                "-preset",
                                "veryfast"});
    // make() has already put the reason in lastError.
    if (plain.isEmpty())
        return QString();
    // Stream copy turns the tag into the track's display matrix.
    return make(QStringLiteral("rotated%1.mp4").arg(tagDegrees),
                {"-i",
                 plain,
                 "-c",
                 "copy",
                 "-metadata:s:v:0",
                 QStringLiteral("rotate=%1").arg(tagDegrees)});
}

QString MediaFixtures::camcorderAvi()
{
    return make(QStringLiteral("camcorder6.avi"),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=320x240:rate=25:duration=6",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=660:sample_rate=48000:duration=6",
                 "-c:v",
                 "mpeg4",
                 "-q:v",
                 "5",
                 "-c:a",
                 "pcm_s16le",
                 "-ac",
                 "2"});
}

QString MediaFixtures::sine10s()
{
    // The same expression on both channels (split by "|"), with FLAC lossless, so the two channels
    // decode to equal samples.
    return make(QStringLiteral("sine10.flac"),
                {"-f",
                 "lavfi",
                 "-i",
                 "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=44100:d=10",
                 "-c:a",
                 "flac"});
}

QString MediaFixtures::sine441FloatWav(double seconds)
{
    // The name carries the length as QString::arg formats it: 0.5 gives "sine441_0.5.wav", 10
    // gives "sine441_10.wav".
    return make(QStringLiteral("sine441_%1.wav").arg(seconds),
                {"-f",
                 "lavfi",
                 "-i",
                 QStringLiteral("aevalsrc=0.5*sin(2*PI*441*t)|0.5*sin(2*PI*441*t):s=44100:d=%1")
                     .arg(seconds),
                 "-c:a",
                 "pcm_f32le"});
}

QString MediaFixtures::videoOnlyMkv()
{
    return make(QStringLiteral("video_only.mkv"),
                {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"});
}

QString MediaFixtures::palPsWithDvdsub()
{
    {
        // Only the lookup is under the lock: make() and writeText() below take the same
        // non-recursive mutex, so holding it across them would deadlock.
        std::lock_guard guard(d->lock);
        if (d->made.contains(QStringLiteral("pal_sub.mpg")))
            return d->made.value(QStringLiteral("pal_sub.mpg"));
    }
    // DVD-conformant PAL MPEG-2 without audio; it is spumux's input.
    const QString video = make(QStringLiteral("pal.mpg"),
                               {"-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=720x576:rate=25:duration=3",
                                "-target",
                                "pal-dvd",
                                "-an"});
    // One RGBA frame, fully transparent but for a filled white box, which becomes the subpicture.
    const QString picture = make(QStringLiteral("subpicture.png"),
                                 {"-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=black@0.0:s=720x576,format=rgba,"
                                  "drawbox=x=100:y=380:w=300:h=100:color=white@1:t=fill",
                                  "-frames:v",
                                  "1"});
    if (video.isEmpty() || picture.isEmpty())
        return QString();
    // The subpicture script names the PNG by its cache path and shows it, forced, from 0.5 s to
    // 2.5 s.
    const QString xml = writeText(QStringLiteral("subpicture.xml"),
                                  QStringLiteral("<subpictures><stream><spu start=\"00:00:00.50\" "
                                                 "end=\"00:00:02.50\" image=\"%1\" "
                                                 "transparent=\"000000\" force=\"yes\"/></stream>"
                                                 "</subpictures>\n")
                                      .arg(picture)
                                      .toUtf8());
    const QString output = QDir(d->dir).filePath(QStringLiteral("pal_sub.mpg"));
    QString error;
    const bool made = makeOnce(
        output,
        [&](const QString &temp, QString *why) {
            // spumux reads the program stream on standard input and writes the muxed stream on
            // standard output, here straight into makeOnce's temporary file.
            QProcess spumux;
            // A fresh QProcessEnvironment starts empty, so VIDEO_FORMAT is the only variable this
            // sets for the child.
            QProcessEnvironment environment;
            environment.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
            spumux.setProcessEnvironment(environment);
            spumux.setStandardInputFile(video);
            spumux.setStandardOutputFile(temp);
            // "-s0" puts the subpicture in stream 0.
            spumux.start(QStringLiteral("spumux"), {QStringLiteral("-s0"), xml});
            // A run that times out after 60 s, exits non-zero or writes nothing fails with
            // spumux's standard error as the reason.
            if (!spumux.waitForFinished(60000) || spumux.exitCode() != 0
                || QFile(temp).size() == 0) {
                *why = QStringLiteral("spumux failed: %1")
                           .arg(QString::fromLocal8Bit(spumux.readAllStandardError()));
                return false;
            }
            return true;
        },
        &error);
    if (!made) {
        // makeOnce ran without the mutex, so it is taken again for each touch of the shared state.
        std::lock_guard guard(d->lock);
        d->lastError = error;
        return QString();
    }
    std::lock_guard guard(d->lock);
    d->made.insert(QStringLiteral("pal_sub.mpg"), output);
    return output;
}

QString MediaFixtures::randomBytes()
{
    // 64 * 1024 = 65536 bytes.
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so writeText finds an identical file and
    // leaves it as it is.
    QRandomGenerator generator(20240611);
    // bounded(256) yields 0 to 255, one full byte.
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return writeText(QStringLiteral("noise.mp4"), bytes);
}

QString MediaFixtures::palWithSar(const QString &sar)
{
    // "/" cannot stand in a file name, so "16/15" is cached as "pal_16_15.mpg"; the copy is needed
    // because replace() changes the string in place.
    return make(QStringLiteral("pal_%1.mpg").arg(QString(sar).replace('/', '_')),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=720x576:rate=25:duration=1",
                 "-vf",
                 QStringLiteral("setsar=%1").arg(sar),
                 "-c:v",
                 "mpeg2video",
                 "-f",
                 "vob"});
}

QString MediaFixtures::wide169()
{
    return make(QStringLiteral("wide.mp4"),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=320x180:rate=25:duration=1",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "veryfast",
                 "-pix_fmt",
                 "yuv420p"});
}

bool MediaFixtures::makeAll()
{
    // Every recipe runs even after one fails; since each failure overwrites lastError, it names
    // the last one to fail.
    const QStringList made = {
        mpeg2Ps(),
        h264AacMp4(3),
        h264AacMp4(5),
        testsrc2SineMp4(4),
        testsrc2SineMp4(6),
        mkvWithChaptersAndSubtitle(),
        audioOnlyWav(),
        twoAudioMka(),
        twoLanguageMkv(),
        camcorderAvi(),
        mp3WithCover(),
        videoLateAudioEarly(),
        rotatedMp4(90),
        rotatedMp4(270),
        sine10s(),
        sine441FloatWav(0.5),
        sine441FloatWav(10),
        videoOnlyMkv(),
        srtFile(),
        assFile(),
        samiFile(),
        palPsWithDvdsub(),
        randomBytes(),
        palWithSar(QStringLiteral("16/15")),
        palWithSar(QStringLiteral("1/1")),
        wide169(),
    };
    // A failed recipe answers an empty path.
    if (made.contains(QString()))
        return false;
    // The reference pictures the tests compare decoded frames with.
    QImage picture;
    // Makes the cached PNGs at 0 s and 2 s of the 3 s clip, so that builds which start no child
    // process find them already made; the picture itself is thrown away.
    for (double seconds : {0.0, 2.0}) {
        if (!ffmpegFrameAt(h264AacMp4(3), seconds, &picture)) {
            std::lock_guard guard(d->lock);
            d->lastError = QStringLiteral("no reference picture at %1 s").arg(seconds);
            return false;
        }
    }
    return true;
}

bool ffmpegFrameAt(const QString &path, double seconds, QImage *rgba)
{
    // Keyed by the file itself (where it is, its size and its time), never by its name alone:
    // tests write outputs of the same name (a title's "title1.vob") in folders of their own, and a
    // picture kept from another test's file, or an earlier run's, would stand in for this one's.
    const QFileInfo info(path);
    // Path, size and modification time, one per line; a file rewritten in place changes size or
    // time and so gets a new key and a new cache file.
    const QByteArray identity = info.absoluteFilePath().toUtf8() + '\n'
                                + QByteArray::number(info.size()) + '\n'
                                + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    // The first 16 hex digits (64 bits) of the SHA-1 of that identity.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(16));
    // E.g. "frame-h264_3s.mp4-<key>-at-2.000.png": the time in the name is rounded to
    // milliseconds, the same string the ffmpeg program is given.
    const QString cached
        = QDir(MediaFixtures::shared().dir())
              .filePath(QStringLiteral("frame-%1-%2-at-%3.png")
                            .arg(info.fileName(), key, QString::number(seconds, 'f', 3)));
    QString error;
    const bool made = makeOnce(
        cached,
        [&](const QString &temp, QString *why) {
            // -ss after -i seeks in the output, decoding from the start up to that time, so the
            // frame is the one at that time rather than the nearest keyframe.
            return runFfmpeg({"-i",
                              path,
                              "-ss",
                              QString::number(seconds, 'f', 3),
                              "-frames:v",
                              "1",
                              "-c:v",
                              "png",
                              "-f",
                              "image2",
                              temp},
                             temp,
                             why);
        },
        &error);
    if (!made) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // A PNG that exists but cannot be loaded fails without a warning.
    QImage image;
    if (!image.load(cached, "PNG"))
        return false;
    *rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return true;
}

double psnr(const QImage &a, const QImage &b)
{
    // Once the sizes match, a null a means b is null too; both count as no match.
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        // In RGBA8888 each pixel is four bytes in the order R, G, B, A; only the first three are
        // summed, so alpha never counts.
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int col = 0; col < x.width(); ++col)
            for (int c = 0; c < 3; ++c) {
                const double diff = double(p[col * 4 + c]) - double(q[col * 4 + c]);
                sum += diff * diff;
            }
    }
    // The mean squared error per colour sample: width × height × 3 samples.
    const double mse = sum / (double(x.width()) * x.height() * 3);
    // Identical pictures would divide by zero below.
    if (mse == 0)
        return std::numeric_limits<double>::infinity();
    // 255 is the peak of an 8-bit sample; e.g. an MSE of 1 gives 10 × log10(65025) ≈ 48.1 dB, and
    // an MSE of 100 gives about 28.1 dB.
    return 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace fixtures
