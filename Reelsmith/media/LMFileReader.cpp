#include "Reelsmith/media/LMFileReader.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

// The context keeps its buffer, filled, for as long as the input is open, and a project keeps an
// input open for every clip: FFmpeg's own 32 KiB a context held some 60 MB for a thousand clips.
// Reads larger than the buffer (most video packets) go straight to their destination; the
// smaller ones cost a system call each 4 KiB.
constexpr int kBufferSize = 4096;

// The descriptor of path when it is a regular file or a block device, with *info filled; -1 with
// errno set otherwise. O_NONBLOCK makes the open of a FIFO return at once instead of waiting for
// a writer (a clip's file turned into one while the clip sat idle hung its decode queue, and the
// window waiting for that queue); the type is judged on what was opened, and only then are reads
// made blocking again.
int openForReading(const QByteArray &path, struct stat *info)
{
    int fd;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    int failure = 0;
    if (::fstat(fd, info) != 0)
        failure = errno;
    else if (!S_ISREG(info->st_mode) && !S_ISBLK(info->st_mode))
        failure = EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        failure = errno;
    if (failure != 0) {
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

// A 64-bit FNV-1a of the bytes of fd where a rewrite shows: the head and the tail (a container's
// headers and its index) and a block at each ninth of the way between. Never 0, which means no
// sample; 0 when a read fails.
uint64_t contentSample(int fd, int64_t size)
{
    constexpr int64_t kEnd = 64 * 1024;
    constexpr int64_t kBlock = 4096;
    constexpr int kBlocks = 8;
    std::vector<unsigned char> buffer(static_cast<size_t>(kEnd));
    uint64_t hash = 14695981039346656037ULL;
    const auto take = [&](int64_t at, int64_t length) {
        length = std::min(length, size - at);
        int64_t done = 0;
        while (done < length) {
            const ssize_t got = ::pread(fd, buffer.data(), size_t(length - done), at + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            for (ssize_t i = 0; i < got; ++i) {
                hash ^= buffer[size_t(i)];
                hash *= 1099511628211ULL;
            }
            done += got;
        }
        return true;
    };
    bool read = take(0, kEnd);
    for (int i = 1; read && i <= kBlocks; ++i)
        read = take(size / (kBlocks + 1) * i, kBlock);
    if (read)
        read = take(std::max<int64_t>(0, size - kEnd), kEnd);
    return read ? (hash | 1) : 0;
}

} // namespace

LMFileReader::Identity LMFileReader::Identity::of(const struct stat &info)
{
    return Identity{
        info.st_dev, info.st_ino, info.st_mtim, int64_t(info.st_size), info.st_ctim, info.st_nlink};
}

LMFileReader::Identity LMFileReader::Identity::ofOpenFile(int fd, const struct stat &info)
{
    Identity identity = of(info);
    if (S_ISREG(info.st_mode))
        identity.sample = contentSample(fd, int64_t(info.st_size));
    return identity;
}

std::optional<LMFileReader::Identity> LMFileReader::Identity::ofPathSampled(const QString &path)
{
    struct stat info
    {
    };
    const int fd = openForReading(QFile::encodeName(path), &info);
    if (fd < 0)
        return std::nullopt;
    const Identity identity = ofOpenFile(fd, info);
    ::close(fd);
    return identity;
}

bool LMFileReader::isPatternName(const QString &path)
{
    const QString name = path.section(u'/', -1);
    // FFmpeg reads a name with a number pattern or a glob as a series of pictures, each a file of
    // its own.
    return name.contains(u'%') || name.contains(u'*') || name.contains(u'?') || name.contains(u'{');
}

std::unique_ptr<LMFileReader> LMFileReader::open(const QString &path)
{
    if (path.isEmpty() || isPatternName(path))
        return nullptr;
    std::unique_ptr<LMFileReader> reader(new LMFileReader);
    reader->m_path = QFile::encodeName(path);
    struct stat info
    {
    };
    reader->m_fd = openForReading(reader->m_path, &info);
    if (reader->m_fd < 0)
        return nullptr;
    reader->m_identity = Identity::ofOpenFile(reader->m_fd, info);
    reader->m_blockDevice = S_ISBLK(info.st_mode);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
    if (!buffer)
        return nullptr;
    reader->m_context = avio_alloc_context(buffer,
                                           kBufferSize,
                                           0,
                                           reader.get(),
                                           &LMFileReader::readPacket,
                                           nullptr,
                                           &LMFileReader::seekTo);
    if (!reader->m_context) {
        av_free(buffer);
        return nullptr;
    }
    return reader;
}

LMFileReader::~LMFileReader()
{
    if (m_context) {
        // The probe may have replaced the buffer it was given with one of its own.
        av_freep(&m_context->buffer);
        avio_context_free(&m_context);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

void LMFileReader::closeIdleFile()
{
    std::lock_guard guard(m_lock);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

LMFileReader::Identity LMFileReader::identity() const
{
    std::lock_guard guard(m_lock);
    return m_identity;
}

bool LMFileReader::isFileOpen() const
{
    std::lock_guard guard(m_lock);
    return m_fd >= 0;
}

int LMFileReader::descriptor(int *error)
{
    if (m_fd >= 0)
        return m_fd;
    struct stat info
    {
    };
    const int fd = openForReading(m_path, &info);
    if (fd < 0) {
        *error = errno == EINVAL ? AVERROR(ESTALE) : AVERROR(errno);
        return -1;
    }
    // A file removed frees its inode number for the next file made, often at once, and a file
    // rewritten in place keeps its inode: the times of its last changes tell them apart. The size
    // is that of a block device's node, not of what it holds, and so stays as well.
    Identity now = Identity::of(info);
    if (now.needsSampleAgainst(m_identity))
        now = Identity::ofOpenFile(fd, info);
    if (!now.isSameFileAs(m_identity)) {
        ::close(fd);
        *error = AVERROR(ESTALE);
        return -1;
    }
    // A link made or taken, or a chmod, moved the status-change time; from here on the file is
    // compared as it is now, so that a rewrite after it is still told.
    if (now != m_identity)
        m_identity = now.sample != 0 ? now : Identity::ofOpenFile(fd, info);
    m_fd = fd;
    return m_fd;
}

int64_t LMFileReader::fileSize(int *error)
{
    const int fd = descriptor(error);
    if (fd < 0)
        return -1;
    if (m_blockDevice) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end < 0)
            *error = AVERROR(errno);
        return end;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        *error = AVERROR(errno);
        return -1;
    }
    return info.st_size;
}

int LMFileReader::readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<LMFileReader *>(opaque);
    std::lock_guard guard(self->m_lock);
    int error = 0;
    const int fd = self->descriptor(&error);
    if (fd < 0)
        return error;
    ssize_t got;
    do {
        got = ::pread(fd, buffer, size_t(size), off_t(self->m_position));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return AVERROR(errno);
    if (got == 0)
        return AVERROR_EOF;
    self->m_position += got;
    return int(got);
}

int64_t LMFileReader::seekTo(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<LMFileReader *>(opaque);
    std::lock_guard guard(self->m_lock);
    int error = 0;
    int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: {
        const int64_t size = self->fileSize(&error);
        return size < 0 ? int64_t(error) : size;
    }
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = self->m_position + offset;
        break;
    case SEEK_END: {
        const int64_t size = self->fileSize(&error);
        if (size < 0)
            return error;
        target = size + offset;
        break;
    }
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0)
        return AVERROR(EINVAL);
    self->m_position = target;
    return target;
}
