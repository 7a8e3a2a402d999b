#pragma once

// The record of the work folders production runs have under way, so that a run killed before its
// end (a crash, SIGKILL, a power cut) does not leave its tens of megabytes in the person's output
// folder for ever. Before a run works in a folder it puts the program's marker file in it and
// notes the folder in the settings; at its end the note goes. The next start removes every noted
// folder whose run is gone, and a later run into the same output folder removes a marked
// leftover there. Only folders that carry the marker are ever removed: a folder of the person's
// own of the same name is never touched.
//
// The notes are this user's; another process (another user, another HOME) cannot read them. So a
// live run also holds its marker locked (WorkFolderLock), and no folder whose marker is held is
// removed, whoever's notes say what.
//
// Main thread (the settings are the application's).

#include <QString>
#include <QStringList>

namespace Discwright {
class WorkFolderLock;
}

namespace Discwright::WorkFolderRecord {

// The marker file in a work folder: ".discwright-work".
QString markerName();

// Puts the marker file in the folder at path and notes it for this process; with hold, the marker
// is held locked by it from before it appears. False, with *error set, when the marker cannot be
// written (the folder is then not noted).
bool record(const QString &path, QString *error = nullptr, WorkFolderLock *hold = nullptr);

// A run's work folder: the marked leftovers at preferredPath go (removeMarkedLeftovers), then a
// fresh folder is made there or, when that name is in use, at the first free "-N" name beside it
// (WorkFolder::makeFreshOrTemporary with name and extension), marked, held by hold and noted.
// Empty, with *error set and nothing left behind, when that fails.
QString makeRecorded(const QString &preferredPath,
                     const QString &name,
                     const QString &extension,
                     WorkFolderLock &hold,
                     QString *error = nullptr);

// Drops the note of path; call it at the end of the run, once the folder was removed.
void clear(const QString &path);

// The folders noted now, by any process.
QStringList recorded();

// At start-up: removes every noted folder that carries the marker, whose run's process is no
// longer alive and whose marker nobody holds, and drops their notes. Returns how many folders it removed.
int removeRecordedLeftovers();

// Before a run whose work folder is made at preferredPath (or at the first free
// "<preferredPath>-1", ... beside it): removes those of these names that carry the marker, are
// not noted by a live run and whose marker nobody holds. Returns how many it removed.
int removeMarkedLeftovers(const QString &preferredPath);

} // namespace Discwright::WorkFolderRecord
