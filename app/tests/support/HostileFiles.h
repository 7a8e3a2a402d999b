#pragma once

// What a person (or another program) may do to a clip's file while the project sits open: each
// change made at test time on the file at path, with other a different clip to put in its place.

#include <QString>
#include <vector>

namespace app_testing {

enum class FileChange {
    // Another clip renamed over the path (a new inode).
    RenamedOver,
    // The other clip's first bytes written over the file in place at its size, and its
    // modification time put back (as touch -r does): every field but the status-change time stays.
    RewrittenKeepingTime,
    // Cut to half its size.
    Truncated,
    // Removed, and a FIFO made at the path.
    TurnedIntoFifo,
    Removed,
    // A hard link made to it elsewhere, as a save links a clip into its package: no change.
    LinkedElsewhere,
    // A hard link made and taken again, as saving a copy of the project and deleting that copy
    // does: only the status-change time moved, no change.
    LinkedAndUnlinked,
};

struct FileChangeCase
{
    const char *name;
    FileChange change;
    // The file is still the clip.
    bool harmless = false;
};

// Every change, the harmless ones last.
const std::vector<FileChangeCase> &fileChanges();

// Makes change on path; false, with *why set, when it could not be made.
bool changeFile(const QString &path, const QString &other, FileChange change, QString *why);

} // namespace app_testing
