/*
 * Makes test video clips with ffmpeg in one temporary folder, through a single shared instance.
 * make caches each result by file name under a mutex, so a name is encoded at most once per
 * process and a failure is cached as an empty path. The named clips pass lavfi test sources and
 * encoder settings to make. alteredCopy copies one clean 5-second clip and edits the copy in
 * place, giving truncated or damaged files.
 */
#include "support/ClipFixtures.h"

#include "testsupport/FfmpegProgram.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <mutex>

namespace app_testing {

// The folder and the cache live as long as the shared instance; lock guards made.
struct ClipFixtures::Private
{
    QTemporaryDir dir;
    std::mutex lock;
    QMap<QString, QString> made;
};

ClipFixtures &ClipFixtures::shared()
{
    // Built on first call and destroyed at exit, when the temporary folder is removed.
    static ClipFixtures fixtures;
    return fixtures;
}

ClipFixtures::ClipFixtures()
    : d(std::make_unique<Private>())
{}

ClipFixtures::~ClipFixtures() = default;

QString ClipFixtures::dir() const
{
    return d->dir.path();
}

QString ClipFixtures::make(const QString &name, const QStringList &args)
{
    std::lock_guard guard(d->lock);
    // A name already tried returns its stored result, empty after a failure, without running
    // ffmpeg again; different args under the same name are ignored.
    if (d->made.contains(name))
        return d->made.value(name);
    const QString path = d->dir.filePath(name);
    QString error;
    // The output path goes last, as ffmpeg's output file.
    const bool ok = fixtures::runFfmpeg(args + QStringList{path}, path, &error);
    if (!ok)
        qWarning("ffmpeg failed for %s: %s", qPrintable(name), qPrintable(error));
    d->made.insert(name, ok ? path : QString());
    return ok ? path : QString();
}

QString ClipFixtures::chaptered20s()
{
    // The metadata file is rewritten on every call, before make checks its cache; in milliseconds
    // (TIMEBASE 1/1000) its chapters run 0–7, 7–14 and 14–20 seconds.
    const QString meta = d->dir.filePath(QStringLiteral("chapters.txt"));
    QFile file(meta);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(";FFMETADATA1\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=7000\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=7000\nEND=14000\ntitle=Two\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=14000\nEND=20000\ntitle=Three\n");
        file.close();
    }
    // Video comes from input 0, audio from input 1, and metadata and chapters from input 2;
    // -shortest ends at the shorter stream, both 20 s here.
    return make(QStringLiteral("chaptered.mp4"),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=160x120:rate=10:duration=20",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:duration=20",
                 "-i",
                 meta,
                 "-map",
                 "0:v",
                 "-map",
                 "1:a",
                 "-map_metadata",
                 "2",
                 "-map_chapters",
                 "2",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-g",
                 "10",
                 "-pix_fmt",
                 "yuv420p",
                 "-c:a",
                 "aac",
                 "-shortest"});
}

QString ClipFixtures::largePictures2s()
{
    // 2560x1440 at 25 frames a second for 2 s: 50 frames.
    return make(QStringLiteral("large.mp4"),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=2560x1440:rate=25:duration=2",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:duration=2",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-pix_fmt",
                 "yuv420p",
                 "-c:a",
                 "aac"});
}

QString ClipFixtures::fullHd10s()
{
    // No audio; 1920x1080 at 5 frames a second with a key frame every 5 frames, one a second over
    // 10 s.
    return make(QStringLiteral("fullhd.mp4"),
                {"-f",
                 "lavfi",
                 "-i",
                 "testsrc=size=1920x1080:rate=5:duration=10",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-g",
                 "5",
                 "-pix_fmt",
                 "yuv420p"});
}

namespace {

// The lavfi input of a colour picture of 160 x 120 at 25 frames a second; duration in seconds.
QStringList colourInput(const QString &colour, const QString &duration)
{
    // E.g. ("red", "3") gives color=c=red:size=160x120:rate=25:duration=3.
    return {QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("color=c=%1:size=160x120:rate=25:duration=%2").arg(colour, duration)};
}

// The colour clips' picture: H.264, a key frame a second.
const QStringList kColourEncoding
    = {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"};

} // namespace

QString ClipFixtures::silentColour(const QString &colour, double seconds)
{
    // %1 of a double drops trailing zeros: 1.5 gives red-1.5s-silent.mp4 and 2.0 gives
    // red-2s-silent.mp4.
    const QString duration = QStringLiteral("%1").arg(seconds);
    return make(QStringLiteral("%1-%2s-silent.mp4").arg(colour, duration),
                colourInput(colour, duration) + kColourEncoding);
}

QString ClipFixtures::colour(const QString &colour, int seconds)
{
    const QString duration = QString::number(seconds);
    // A 440 Hz tone of the same length, encoded as AAC; -shortest cuts both streams at the shorter
    // one.
    return make(QStringLiteral("%1-%2s.mp4").arg(colour, duration),
                colourInput(colour, duration)
                    + QStringList{"-f",
                                  "lavfi",
                                  "-i",
                                  QStringLiteral("sine=frequency=440:duration=%1").arg(duration)}
                    + kColourEncoding + QStringList{"-c:a", "aac", "-shortest"});
}

QString ClipFixtures::subtitleSrt()
{
    // Rewritten on every call with three one-second cues starting at 0.5, 2 and 4 s; empty when
    // the file cannot be opened.
    const QString path = d->dir.filePath(QStringLiteral("clip.srt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("1\n00:00:00,500 --> 00:00:01,500\nFirst\n\n"
               "2\n00:00:02,000 --> 00:00:03,000\nSecond\n\n"
               "3\n00:00:04,000 --> 00:00:05,000\nThird\n\n");
    return path;
}

QString ClipFixtures::alteredCopy(const QString &name, const std::function<bool(QFile &)> &edit)
{
    // The shared source of every altered copy; +faststart moves the index to the front, so a later
    // cut or noise hits media data.
    const QString whole
        = make(QStringLiteral("index-first-5s.mp4"),
               {"-f",        "lavfi",   "-i",        "testsrc=size=320x240:rate=25:duration=5",
                "-f",        "lavfi",   "-i",        "sine=frequency=440:duration=5",
                "-c:v",      "libx264", "-preset",   "veryfast",
                "-g",        "25",      "-pix_fmt",  "yuv420p",
                "-c:a",      "aac",     "-shortest", "-movflags",
                "+faststart"});
    if (whole.isEmpty())
        return QString();
    // make released the lock before returning, so taking it here does not deadlock; the cache
    // check keeps a name from being edited twice.
    std::lock_guard guard(d->lock);
    if (d->made.contains(name))
        return d->made.value(name);
    const QString path = d->dir.filePath(name);
    QFile file(path);
    // Any failing step, including a copy onto an existing file, caches an empty path for the name.
    const bool ok = QFile::copy(whole, path) && file.open(QIODevice::ReadWrite) && edit(file);
    file.close();
    d->made.insert(name, ok ? path : QString());
    return ok ? path : QString();
}

QString ClipFixtures::cutShort()
{
    return alteredCopy(QStringLiteral("cut.mp4"),
                       [](QFile &file) { return file.resize(file.size() * 6 / 10); });
}

QString ClipFixtures::damaged()
{
    return alteredCopy(QStringLiteral("damaged.mp4"), [](QFile &file) {
        const qint64 size = file.size();
        // A fixed noise (xorshift), so that every run damages the same packets.
        uint32_t noise = 2463534242u;
        // Overwrites 300 bytes at 35, 55 and 75% of the size; the noise state carries over, so
        // each block differs, and a short seek or write fails the copy.
        for (int percent : {35, 55, 75}) {
            QByteArray bytes(300, Qt::Uninitialized);
            for (char &byte : bytes) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                byte = char(noise & 0xff);
            }
            if (!file.seek(size * percent / 100) || file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    });
}

} // namespace app_testing
