/*
 * Stores pictures as raw pixel bytes in one file and reads them back by recorded place. append()
 * writes under the lock with pwrite at the running end m_end, then advances m_end. read() takes
 * the lock only to check the place against m_end and copy the descriptor, then reads with pread
 * outside it. remove() unlinks the path but keeps the descriptor open until the destructor, so
 * reads go on after removal.
 */
#include "app/production/KeptPictureFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Discwright {

namespace {

QString systemWord(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

KeptPictureFile::KeptPictureFile(QString path)
    : m_path(std::move(path))
{}

KeptPictureFile::~KeptPictureFile()
{
    // Unlinking before closing keeps the descriptor valid for the whole unlink.
    remove();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool KeptPictureFile::append(const QImage &picture, Place *place, QString *why)
{
    std::lock_guard guard(m_lock);
    if (picture.isNull()) {
        *why = QStringLiteral("there is no picture to write");
        return false;
    }
    // Removed: its pictures are no longer wanted, and nothing is written.
    if (m_removed) {
        *place = Place();
        return true;
    }
    if (m_fd < 0) {
        const QByteArray name = QFile::encodeName(m_path);
        // Created empty at the first picture, readable and writable by the owner only.
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            *why = QStringLiteral("cannot make %1: %2").arg(m_path, systemWord(errno));
            return false;
        }
    }
    const auto *bytes = reinterpret_cast<const char *>(picture.constBits());
    const int64_t total = int64_t(picture.sizeInBytes());
    int64_t done = 0;
    while (done < total) {
        // Partial writes loop on; m_end moves only after the whole picture is in, so a failed
        // picture is overwritten by the next append.
        const ssize_t wrote = ::pwrite(m_fd, bytes + done, size_t(total - done), m_end + done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A write that stored nothing without an error is a full device too.
            const int error = wrote < 0 ? errno : ENOSPC;
            *why = QStringLiteral("cannot write %1: %2").arg(m_path, systemWord(error));
            return false;
        }
        done += wrote;
    }
    place->offset = m_end;
    place->bytes = total;
    place->width = picture.width();
    place->height = picture.height();
    place->bytesPerLine = picture.bytesPerLine();
    place->format = picture.format();
    m_end += total;
    return true;
}

QImage KeptPictureFile::read(const Place &place) const
{
    int fd = -1;
    {
        std::lock_guard guard(m_lock);
        // A place past m_end is one whose picture was never written whole.
        if (!place.isValid() || place.offset + place.bytes > m_end)
            return QImage();
        fd = m_fd;
    }
    if (fd < 0)
        return QImage();
    QImage picture(place.width, place.height, place.format);
    // Any stride or size that differs from what was written would misplace the rows, so the
    // picture is refused.
    if (picture.isNull() || picture.bytesPerLine() != place.bytesPerLine
        || int64_t(picture.sizeInBytes()) != place.bytes)
        return QImage();
    auto *bytes = reinterpret_cast<char *>(picture.bits());
    int64_t done = 0;
    while (done < place.bytes) {
        const ssize_t got
            = ::pread(fd, bytes + done, size_t(place.bytes - done), place.offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file ended before the place did.
        if (got <= 0)
            return QImage();
        done += got;
    }
    return picture;
}

int64_t KeptPictureFile::size() const
{
    std::lock_guard guard(m_lock);
    return m_end;
}

void KeptPictureFile::remove()
{
    std::lock_guard guard(m_lock);
    if (m_removed)
        return;
    m_removed = true;
    // Never opened means nothing on disk to unlink.
    if (m_fd >= 0)
        ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace Discwright
