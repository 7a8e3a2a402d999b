#pragma once

// The stored values of a project outside its clips brought back into the ranges the editors
// allow, as a package is read: the disc's bit rate (the custom quality's 1000 to 7000 kbps), the
// highlight outline's width (0 to 40 points), the slideshow's durations (a picture 1 to 8 s, a
// transition 0 to 4 s) and every page's duration (a finite length of at least 1 s and no longer
// than the longest the page dialogs give it: 60 s, its music's length, its slideshow's length).
// A damaged value would otherwise open without a word and fail, or pass wrongly, only when the
// disc is made. The clips mend their own values as they are read (ClipValueMending).
//
// Runs on the thread that reads the package, over objects nothing else holds yet.

#include "app/AppExtention/Document/ProjectPackage.h"

#include <QStringList>

namespace ProjectValueMending {

// Mends contents in place; answers one "what: stored -> now" line per value it changed.
QStringList mendProject(ProjectContents &contents);

} // namespace ProjectValueMending
