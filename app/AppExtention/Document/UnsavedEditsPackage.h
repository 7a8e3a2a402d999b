#pragma once

// Where a quit that cannot ask (a termination signal) keeps the unsaved edits: a package holding
// the project document alone, "project" and "temp", without the media files (a few seconds do not
// promise copies of gigabytes), so its clips name their files where they are now: their own
// files, or, for a clip whose own file is gone, the copy in the package it was read from. The
// package is named in the log and on stderr. Edits kept where a person cannot find them are as
// good as lost, so at the next start one alert names each package kept since the last run and
// offers to open it (asked once per package; there is still no autosave: only what a signal
// interrupted is kept). A package opened from this folder opens as an untitled project with its
// contents, so Save asks where instead of writing back into the hidden folder, and the kept
// package is removed once the project is saved elsewhere.
//
// Main thread (the snapshot reads the live project; the offers are asked there).

#include "app/AppExtention/Document/ProjectPackage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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

// Whether path is a package directly inside folder().
bool isKeptPackage(const QString &path);

// The kept packages not yet offered at a start, newest first.
QStringList packagesToOffer();
// Remembers that path was offered, so that it is never offered again; the record forgets
// packages that are gone.
void markOffered(const QString &path);

// Removes the kept package at path (only one inside folder()); false when it could not.
bool removeKeptPackage(const QString &path);

} // namespace UnsavedEditsPackage
