#pragma once

// Where a quit that cannot ask (a termination signal) keeps the unsaved edits: a package holding
// the project document alone, "project" and "temp", without the media files (a few seconds do not
// promise copies of gigabytes), so its clips name their files where they are now: their own
// files, or, for a clip whose own file is gone, the copy in the package it was read from. It is an
// ordinary package: File > Open opens it. There is no recovery question and no autosave: the
// package is named in the log and on stderr, and stays until the person removes it.
//
// Main thread (the snapshot reads the live project).

#include "app/AppExtention/Document/ProjectPackage.h"

#include <QDateTime>
#include <QString>

namespace UnsavedEditsPackage {

// "<the application's data folder>/Unsaved Projects"; not created.
QString folder();

// The package path for the project called name (its package's name, or "Untitled") kept at time:
// "<folder>/<name> <yyyy-MM-dd HH-mm-ss>.dwproj", or with " 2", " 3", ... before the extension
// when that is taken.
QString pathFor(const QString &name, const QDateTime &time);

// Writes the project as a package of its document alone at pathFor(name, now), the folder made
// when missing (currentPackage as ProjectPackage::takeSnapshot takes it).
// Returns the package's path, or empty with *error set (nothing is left behind then).
QString write(ProjectContents contents,
              const QString &currentPackage,
              const QString &name,
              QString *error = nullptr);

} // namespace UnsavedEditsPackage
