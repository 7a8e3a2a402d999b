#pragma once

// The stored values of a project outside its clips brought back into the ranges the editors
// allow, as a package is read: the disc's bit rate (the custom quality's 1000 to 7000 kbps), the
// highlight outline's width (0 to 40 points), the slideshow's durations (a picture 1 to 8 s, a
// transition 0 to 4 s) and every page's duration (a finite length of at least 1 s and no longer
// than the longest the page dialogs give it: 60 s, its music's length, its slideshow's length),
// and the names and texts a person typed (title and page names, the texts of menu items), cut to
// kMaxStoredTextBytes: a text of megabytes would be drawn, copied and kept at every turn.
// A damaged value would otherwise open without a word and fail, or pass wrongly, only when the
// disc is made. The clips mend their own values as they are read (ClipValueMending).
//
// Runs on the thread that reads the package, over objects nothing else holds yet.

#include "app/AppExtention/Document/ProjectPackage.h"

#include <QStringList>

namespace ProjectValueMending {

// The most UTF-8 bytes a stored name or menu text keeps: far more than any page can show.
constexpr qsizetype kMaxStoredTextBytes = 64 * 1024;

// text cut to at most maxBytes of UTF-8, never inside a character (a surrogate pair stays whole).
QString cutText(const QString &text, qsizetype maxBytes);

// Mends contents in place; answers one "what: stored -> now" line per value it changed.
QStringList mendProject(ProjectContents &contents);

} // namespace ProjectValueMending
