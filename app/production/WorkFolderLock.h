#pragma once

// The lock a production run holds on its work folder while it lives: an exclusive flock on the
// folder's marker file, taken before the marker appears under its name and let go when the run
// ends or its process dies (the kernel drops the lock with the last open descriptor). It is what
// tells another process (another user, another HOME, its own settings) that the folder is in use:
// a leftover is removed only when nobody holds its marker.
//
// Owned by the run; move-only. Any thread, one at a time per object.

#include <QByteArray>
#include <QString>

namespace Discwright {

class WorkFolderLock
{
public:
    WorkFolderLock() = default;
    ~WorkFolderLock();
    WorkFolderLock(WorkFolderLock &&other) noexcept;
    WorkFolderLock &operator=(WorkFolderLock &&other) noexcept;
    WorkFolderLock(const WorkFolderLock &) = delete;
    WorkFolderLock &operator=(const WorkFolderLock &) = delete;

    // Writes text as the file markerPath, locked before it is renamed to that name, so that no
    // other process ever sees the marker unheld while this run is alive; a lock held before is
    // let go first. False, with *error set, when the file cannot be written or locked (nothing is
    // left at markerPath then).
    bool markAndHold(const QString &markerPath, const QByteArray &text, QString *error = nullptr);
    // Lets the lock go; the marker file stays where it is.
    void release();
    bool isHolding() const { return m_descriptor >= 0; }

    // Whether a process (this one included, through another lock) holds the marker at path now.
    // A missing or unreadable marker is not held.
    static bool isHeld(const QString &markerPath);

private:
    int m_descriptor = -1;
};

} // namespace Discwright
