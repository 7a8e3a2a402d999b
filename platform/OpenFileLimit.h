#pragma once

// The process's budget of open files. Every open clip holds a demuxer (two for a clip with both
// picture and sound), so a project of a few hundred clips outgrows the usual soft limit of 1024
// long before the hard limit the system allows. Any thread.

#include <cstdint>

namespace platform {

// Raises the soft limit of open descriptors to the hard limit; returns the soft limit in force
// afterwards (unchanged when the raise is refused), or -1 when it cannot be read.
std::int64_t raiseOpenFileLimit();

// Whether the process may open count more files at this moment. Another thread may take them a
// moment later: this is for keeping a reserve, not a promise.
bool openFilesAvailable(int count);

// Whether the process cannot open one more file at this moment because every descriptor it may
// hold (or every one of the system's) is taken. A failure that happens while this holds is the
// limit's, not the disk's.
bool openFilesExhausted();

} // namespace platform
