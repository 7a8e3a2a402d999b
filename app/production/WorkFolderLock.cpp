/*
 * Holds a work folder's marker under an exclusive flock. markAndHold writes the text to a uniquely
 * named claim file, locks it, then renames it over the marker path and keeps the open descriptor.
 * release unlocks and closes that descriptor. isHeld probes the marker through a descriptor of its
 * own. A move hands the descriptor over and leaves -1 in the source, so only one object ever
 * closes it.
 */
#include "app/production/WorkFolderLock.h"

#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace Discwright {
namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Short writes loop on, and a write interrupted by a signal is retried. A write of zero bytes
// fails instead of spinning without progress.
bool writeAll(int descriptor, const QByteArray &text)
{
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n
            = ::write(descriptor, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

WorkFolderLock::~WorkFolderLock()
{
    release();
}

WorkFolderLock::WorkFolderLock(WorkFolderLock &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{}

WorkFolderLock &WorkFolderLock::operator=(WorkFolderLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool WorkFolderLock::markAndHold(const QString &markerPath, const QByteArray &text, QString *error)
{
    release();
    // A name of its own first: under the marker's name the file is already locked.
    const QString claim = markerPath + QStringLiteral(".claim-")
                          + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QByteArray claimName = QFile::encodeName(claim);
    // Close-on-exec: the tools a run starts must not keep its folder locked after it.
    const int descriptor
        = ::open(claimName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        setError(error, QStringLiteral("cannot mark the work folder: %1").arg(systemError()));
        return false;
    }
    // Each message reads errno before fail runs, so the close and unlink cannot change the error
    // reported. Unlinking the claim leaves nothing under either name.
    const auto fail = [&](const QString &why) {
        setError(error, why);
        ::close(descriptor);
        ::unlink(claimName.constData());
        return false;
    };
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return fail(QStringLiteral("cannot lock the work folder: %1").arg(systemError()));
    if (!writeAll(descriptor, text))
        return fail(QStringLiteral("cannot mark the work folder: %1").arg(systemError()));
    // rename replaces any file already at markerPath in one step. The descriptor keeps its lock on
    // the renamed file.
    if (::rename(claimName.constData(), QFile::encodeName(markerPath).constData()) != 0)
        return fail(QStringLiteral("cannot mark the work folder: %1").arg(systemError()));
    m_descriptor = descriptor;
    return true;
}

void WorkFolderLock::release()
{
    if (m_descriptor < 0)
        return;
    ::flock(m_descriptor, LOCK_UN);
    ::close(std::exchange(m_descriptor, -1));
}

bool WorkFolderLock::isHeld(const QString &markerPath)
{
    // Because of O_NOFOLLOW, a symbolic link at the marker path fails to open and counts as not
    // held.
    const int descriptor
        = ::open(QFile::encodeName(markerPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    // flock belongs to the open file, not the process: this probe conflicts with a lock that this
    // very process holds through another descriptor, as it should.
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    // Only EWOULDBLOCK means another holder. Any other failure counts as not held, and a lock the
    // probe got itself is dropped by the close.
    return held;
}

} // namespace Discwright
