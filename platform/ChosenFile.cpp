/*
 * Opens a chosen path with POSIX calls in non-blocking mode, so a FIFO cannot stall the open. It
 * then judges the descriptor that was opened with fstat, requiring a regular file of at most
 * maxBytes. It restores blocking reads and hands the descriptor to the QFile, which owns and
 * closes it from then on. readChosenFile reads in 64 KiB chunks and stops one byte past the limit,
 * and checkChosenFile only opens the file and lets the QFile close it.
 */
#include "platform/ChosenFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString chosenFileProblem(ChosenFileStatus status)
{
    switch (status) {
    case ChosenFileStatus::Opened:
        return QStringLiteral("opens");
    case ChosenFileStatus::Missing:
        return QStringLiteral("does not exist");
    case ChosenFileStatus::NotRegular:
        return QStringLiteral("is not a regular file");
    case ChosenFileStatus::TooLarge:
        return QStringLiteral("is too large");
    case ChosenFileStatus::Unreadable:
        return QStringLiteral("cannot be read");
    }
    return {};
}

ChosenFileStatus openChosenFile(const QString &path, qint64 maxBytes, QFile &file)
{
    if (path.isEmpty())
        return ChosenFileStatus::Missing;
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for a writer; the
    // type is then judged on what was opened, so a path swapped after a check cannot slip by.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // ENOTDIR, where a folder in the path is a file, also counts as missing; any other error, such
    // as no permission, is Unreadable.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ChosenFileStatus::Missing
                                                   : ChosenFileStatus::Unreadable;
    struct stat info
    {
    };
    ChosenFileStatus status = ChosenFileStatus::Opened;
    if (::fstat(fd, &info) != 0)
        status = ChosenFileStatus::Unreadable;
    else if (!S_ISREG(info.st_mode))
        status = ChosenFileStatus::NotRegular;
    else if (info.st_size > maxBytes)
        status = ChosenFileStatus::TooLarge;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        status = ChosenFileStatus::Unreadable;
    else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        status = ChosenFileStatus::Unreadable;
    // Until file.open succeeds, this function still owns the descriptor and must close it. Once it
    // succeeds, AutoCloseHandle gives it to the QFile, so closing it here as well would close it
    // twice.
    if (status != ChosenFileStatus::Opened)
        ::close(fd);
    return status;
}

ChosenFileStatus readChosenFile(const QString &path, qint64 maxBytes, QByteArray *bytes)
{
    bytes->clear();
    QFile file;
    const ChosenFileStatus status = openChosenFile(path, maxBytes, file);
    if (status != ChosenFileStatus::Opened)
        return status;
    QByteArray content;
    content.reserve(qsizetype(file.size()));
    constexpr qint64 kChunkBytes = 1 << 16;
    while (true) {
        // The read may go up to maxBytes + 1 bytes, so one byte past the limit reveals that the
        // file grew. With maxBytes 100 and 100 bytes read, room is 1: one more byte makes 101,
        // which is TooLarge, while 0 bytes ends the loop.
        const qint64 room = maxBytes + 1 - content.size();
        const qsizetype before = content.size();
        content.resize(before + qsizetype(std::min(kChunkBytes, room)));
        const qint64 got = file.read(content.data() + before, content.size() - before);
        // Returning here leaves *bytes as the empty array set at the start.
        if (got < 0)
            return ChosenFileStatus::Unreadable;
        content.resize(before + qsizetype(got));
        if (content.size() > maxBytes)
            return ChosenFileStatus::TooLarge;
        if (got == 0)
            break;
    }
    *bytes = std::move(content);
    return ChosenFileStatus::Opened;
}

ChosenFileStatus checkChosenFile(const QString &path, qint64 maxBytes)
{
    QFile file;
    return openChosenFile(path, maxBytes, file);
}

} // namespace platform
