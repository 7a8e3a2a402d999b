/*
 * Makes the file changes listed in HostileFiles.h with POSIX calls on a clip's path, for tests
 * that check how an open project notices them. fileChanges lists each case once, with the two link
 * cases marked harmless and placed last. changeFile stats the file first, so cases that restore or
 * compare its fields hold the old values, and then makes exactly one change. A failed system call
 * becomes false with a message built from errno.
 */
#include "HostileFiles.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace app_testing {

const std::vector<FileChangeCase> &fileChanges()
{
    static const std::vector<FileChangeCase> cases = {
        {"another clip renamed over it", FileChange::RenamedOver},
        {"rewritten in place, its modification time put back", FileChange::RewrittenKeepingTime},
        {"truncated", FileChange::Truncated},
        {"turned into a FIFO", FileChange::TurnedIntoFifo},
        {"removed", FileChange::Removed},
        {"linked elsewhere", FileChange::LinkedElsewhere, true},
        {"linked elsewhere and unlinked again", FileChange::LinkedAndUnlinked, true},
    };
    return cases;
}

namespace {

bool failed(QString *why, const QString &what)
{
    // why may be null; the message joins what with the text of the current errno.
    if (why)
        *why = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool changeFile(const QString &path, const QString &other, FileChange change, QString *why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before
    {
    };
    // Taken for every case: the rewrite restores times and checks size from it, truncation halves
    // its size, and the link wait compares with its status-change time.
    if (::stat(native.constData(), &before) != 0)
        return failed(why, QStringLiteral("stat ") + path);
    switch (change) {
    case FileChange::RenamedOver: {
        // The copy goes beside the path first, so one rename replaces the name and gives the path
        // a new inode; a leftover .new file is removed before copying.
        const QString beside = path + QStringLiteral(".new");
        QFile::remove(beside);
        if (!QFile::copy(other, beside))
            return failed(why, QStringLiteral("copy ") + other);
        if (::rename(QFile::encodeName(beside).constData(), native.constData()) != 0)
            return failed(why, QStringLiteral("rename over ") + path);
        return true;
    }
    case FileChange::RewrittenKeepingTime: {
        QFile replacement(other);
        if (!replacement.open(QIODevice::ReadOnly))
            return failed(why, QStringLiteral("open ") + other);
        // Reads only as many bytes as the original holds, so a 1 MB file takes the other clip's
        // first 1 MB.
        const QByteArray bytes = replacement.read(before.st_size);
        QFile file(path);
        // ReadWrite rather than WriteOnly, which would truncate in Qt, so the file is written over
        // in place and keeps its inode.
        if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
            return failed(why, QStringLiteral("write ") + path);
        file.close();
        // Both access and modification times are put back; AT_FDCWD with no flags resolves the
        // path as given.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        if (::utimensat(AT_FDCWD, native.constData(), times, 0) != 0)
            return failed(why, QStringLiteral("utimensat ") + path);
        struct stat after
        {
        };
        // Inode, size and modification time down to the nanosecond must match, so only the
        // status-change time may differ.
        if (::stat(native.constData(), &after) != 0 || after.st_ino != before.st_ino
            || after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec
            || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
            if (why)
                *why = QStringLiteral("the rewrite did not keep the file's fields");
            return false;
        }
        return true;
    }
    case FileChange::Truncated:
        // Half the size, rounded down: 1001 bytes become 500.
        if (::truncate(native.constData(), before.st_size / 2) != 0)
            return failed(why, QStringLiteral("truncate ") + path);
        return true;
    case FileChange::TurnedIntoFifo:
        // The name is freed first because mkfifo fails on an existing path; either failure is
        // reported as mkfifo.
        if (::unlink(native.constData()) != 0 || ::mkfifo(native.constData(), 0600) != 0)
            return failed(why, QStringLiteral("mkfifo ") + path);
        return true;
    case FileChange::Removed:
        if (::unlink(native.constData()) != 0)
            return failed(why, QStringLiteral("unlink ") + path);
        return true;
    case FileChange::LinkedElsewhere:
    case FileChange::LinkedAndUnlinked: {
        const QByteArray link = QFile::encodeName(path + QStringLiteral(".link"));
        if (change == FileChange::LinkedAndUnlinked) {
            // The kernel stamps the status change from its coarse clock: once that clock has
            // passed the file's time, the link moves it.
            const auto later = [](const timespec &a, const timespec &b) {
                return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
            };
            // Yields until the coarse clock passes the file's ctime; a failing clock_gettime ends
            // the wait early.
            for (timespec now{};
                 ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !later(now, before.st_ctim);)
                std::this_thread::yield();
        }
        // The link sits beside the file as path plus ".link"; an existing one makes link fail.
        if (::link(native.constData(), link.constData()) != 0)
            return failed(why, QStringLiteral("link ") + path);
        if (change == FileChange::LinkedAndUnlinked && ::unlink(link.constData()) != 0)
            return failed(why, QStringLiteral("unlink ") + path);
        return true;
    }
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace app_testing
