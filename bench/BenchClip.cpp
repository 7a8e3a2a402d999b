/*
 * Helpers for the benches: a folder under the build tree, a runner for outside programs, and
 * makers that produce test media with the ffmpeg program only when it is not already there, so
 * later runs reuse it. makeOnce counts only a non-empty file as done and removes the target when
 * either pass fails. benchClip encodes to a .part.mp4 name and renames it afterwards, and
 * fullHdClip checks only that the file exists. palWideTitle fills an output format starting from
 * the library's defaults.
 */
#include "bench/BenchClip.h"

#include "Reelsmith/LMFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace bench {

QString benchDir()
{
    // DW_BINARY_DIR is fixed at build time, so each build tree has its own folder; mkpath also
    // succeeds when the folder is already there.
    const QString dir = QStringLiteral(DW_BINARY_DIR "/bench");
    QDir().mkpath(dir);
    return dir;
}

bool runProgram(const QString &program, const QStringList &args, QString *output)
{
    QProcess process;
    // Merged channels put standard error into the same stream, so *output also holds the ffmpeg
    // program's error lines.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // -1 means no timeout. A crash or a non-zero exit code counts as failure, and the output is
    // still collected for the message.
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return ok;
}

bool makeOnce(const QString &path, const QStringList &args, int turn, QString *why)
{
    // A missing file reports size 0, so a missing target and an empty leftover are both made
    // again.
    if (QFileInfo(path).size() > 0)
        return true;
    std::printf("making %s with the ffmpeg program...\n", qPrintable(path));
    std::fflush(stdout);
    const QStringList quiet{"-y", "-hide_banner", "-loglevel", "error"};
    // With a turn, the encode goes to a side file and a second pass stream-copies it into path
    // with the rotate tag; the side file is removed whether or not that pass worked.
    const QString encoded = turn ? path + QStringLiteral(".plain.mp4") : path;
    bool made = runProgram(QStringLiteral("ffmpeg"), quiet + args + QStringList{encoded}, why);
    if (made && turn) {
        made = runProgram(QStringLiteral("ffmpeg"),
                          quiet
                              + QStringList{"-i",
                                            encoded,
                                            "-c",
                                            "copy",
                                            "-metadata:s:v:0",
                                            QStringLiteral("rotate=%1").arg(turn),
                                            path},
                          why);
        QFile::remove(encoded);
    }
    if (!made)
        QFile::remove(path);
    return made;
}

QString benchClip(QString *error)
{
    return benchClip(kClipSeconds, 0, error);
}

QString benchClip(int seconds, int variant, QString *error)
{
    // E.g. seconds 6 and variant 2 give h264_aac_1280x720_6s_2.mp4, with the pattern hue-shifted
    // 240 degrees and a 660 Hz tone (440 + 110 × 2); variant 0 of 60 s is
    // h264_aac_1280x720_60s.mp4.
    const QString name
        = variant == 0 ? QStringLiteral("h264_aac_1280x720_%1s.mp4").arg(seconds)
                       : QStringLiteral("h264_aac_1280x720_%1s_%2.mp4").arg(seconds).arg(variant);
    const QString path = benchDir() + u'/' + name;
    // Presence alone counts here; because a failed encode never takes this name, a file found here
    // came from a run that ended.
    if (QFileInfo::exists(path))
        return path;
    std::printf("making %s with the ffmpeg program (libx264, aac)...\n", qPrintable(path));
    std::fflush(stdout);
    QString picture
        = QStringLiteral("testsrc2=size=1280x720:rate=%1:duration=%2").arg(kClipRate).arg(seconds);
    if (variant > 0)
        picture += QStringLiteral(",hue=h=%1").arg(variant * 120);
    const QString partial = path + QStringLiteral(".part.mp4");
    if (!runProgram(QStringLiteral("ffmpeg"),
                    {"-y",
                     "-hide_banner",
                     "-loglevel",
                     "error",
                     "-f",
                     "lavfi",
                     "-i",
                     picture,
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                         .arg(440 + 110 * variant)
                         .arg(seconds),
                     "-c:v",
                     "libx264",
                     "-preset",
                     "veryfast",
                     "-pix_fmt",
                     "yuv420p",
                     "-g",
                     "50",
                     "-c:a",
                     "aac",
                     "-ac",
                     "2",
                     "-shortest",
                     partial},
                    error))
        return QString();
    QFile::rename(partial, path);
    return path;
}

LMFFMovieFileOutputFormat palWideTitle(int videoBitrate)
{
    // Fields not set below keep the library's default values.
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.width = 720;
    format.height = 576;
    format.video_codec = lm_get_codec_id_by_name(QStringLiteral("mpeg2"));
    format.video_bitrate = videoBitrate;
    format.framerate = 25;
    format.frameTime = 1;
    format.aspect = float(16.0 / 9.0);
    format.sample_rate = 48000;
    format.audio_codec = lm_get_codec_id_by_name(QStringLiteral("ac3"));
    format.audio_bitrate = 448000;
    return format;
}

QString fullHdClip(QString *error)
{
    const QString path = QDir(bench::benchDir()).filePath(QStringLiteral("preview_1080p.mp4"));
    // Only presence is checked, so the clip is made once per build tree. error must not be null,
    // since it is written to on failure.
    if (QFile::exists(path))
        return path;
    QString output;
    if (!bench::runProgram(QStringLiteral("ffmpeg"),
                           {"-y",
                            "-v",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc2=size=1920x1080:rate=25:duration=12",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:duration=12",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-pix_fmt",
                            "yuv420p",
                            "-c:a",
                            "aac",
                            "-shortest",
                            path},
                           &output)) {
        *error = output;
        return QString();
    }
    return path;
}

} // namespace bench
