#pragma once

// What the title benches share: their folder, running a program, material made once with the ffmpeg
// program and reused (the 1280x720 H.264/AAC source clip among it), and the PAL 16:9 title they
// convert to.

#include "Reelsmith/LMTypes.h"

#include <QString>
#include <QStringList>

namespace bench {

constexpr int kClipSeconds = 60;
constexpr int kClipRate = 25;
constexpr int kClipFrames = kClipSeconds * kClipRate;

// <build>/bench, made when missing.
QString benchDir();
// Runs the program to its end; true on exit status 0. Its merged output goes to *output.
bool runProgram(const QString &program, const QStringList &args, QString *output);
// Makes path with the ffmpeg program from args unless a file is there already, saying so on the
// standard output; turn, in degrees, goes on the display matrix by a stream copy after the encode
// (encoding drops the tag), 0 for none. False with *why when the ffmpeg program failed, and then
// nothing is left at path.
bool makeOnce(const QString &path, const QStringList &args, int turn, QString *why);
// The 60 s source clip; empty with *error set when the ffmpeg program failed.
QString benchClip(QString *error);
// A source clip of the same kind lasting seconds; variant 1 and up turn the pattern's colours and
// raise the tone, so that two titles of a disc are two different files. Made once, kept in
// benchDir().
QString benchClip(int seconds, int variant, QString *error);
// A 12 s 1920x1080 25 fps H.264 clip (testsrc2) with a 440 Hz tone, made once and kept.
QString fullHdClip(QString *error);
// A PAL 16:9 DVD title (MPEG-2 at videoBitrate, AC-3 at 448 kbit/s, 48 kHz).
LMFFMovieFileOutputFormat palWideTitle(int videoBitrate);

} // namespace bench
