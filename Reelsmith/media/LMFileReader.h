#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

struct AVIOContext;
struct stat;

/**
 * The bytes of a media file as the demuxer reads them: an I/O context whose reads and seeks go to
 * the file, opened when it is first read and let go of again by closeIdleFile while its input sits
 * idle. A project holds an open input for every clip (two when it has picture and sound), and a
 * descriptor each would run a project of a few hundred clips out of them; the demuxer itself,
 * with everything it learned from the file, stays as it is.
 *
 * Reads never move a shared file offset (each read names its position), so a file opened again
 * continues where the demuxer stands. What is opened again must be the file that was probed (the
 * same device and inode, not written since): a file replaced or rewritten under the path since
 * reads as an error, never as other bytes; a file removed reads as an error too, where an open
 * descriptor would have kept it.
 *
 * Threads: the thread that reads the demuxer, which is also the one that calls closeIdleFile
 * (the source's one thread at a time); the calls are locked all the same.
 */
class LMFileReader
{
public:
    /**
     * A reader over path, or null when path is not a readable regular file or block device, or
     * names what FFmpeg reads as a pattern of several files ('%' or a glob character in its name).
     * The file is opened here and stays open until closeIdleFile. A FIFO or a terminal at path is
     * refused at once: the open never waits for a writer.
     */
    static std::unique_ptr<LMFileReader> open(const QString &path);
    /** Whether FFmpeg reads path as a pattern of several files, which it opens itself. */
    static bool isPatternName(const QString &path);
    /** Frees the context: the demuxer that reads through it is closed first. */
    ~LMFileReader();
    LMFileReader(const LMFileReader &) = delete;
    LMFileReader &operator=(const LMFileReader &) = delete;

    /** For AVFormatContext::pb (with AVFMT_FLAG_CUSTOM_IO); owned by the reader. */
    AVIOContext *context() const { return m_context; }
    /** Closes the descriptor; the next read or seek that needs the file opens it again. */
    void closeIdleFile();
    bool isFileOpen() const;

    /**
     * What tells the file that was opened from another put at its path later. The status-change
     * time is what a file rewritten in place at its size, with its modification time put back,
     * still changes; but so do a chmod, an extended attribute, and a link made and taken again
     * (a copy of the project saved, then deleted). When that time alone moved, a sample of the
     * content taken from the open file tells: the same bytes are the same clip.
     */
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        int64_t size = 0;
        timespec changed{};
        nlink_t links = 0;
        // A fingerprint of the content where a rewrite shows (Identity::ofOpenFile); 0: none
        // taken. Not part of ==, which compares what the file system says of the file.
        uint64_t sample = 0;
        bool operator==(const Identity &other) const
        {
            return device == other.device && inode == other.inode && size == other.size
                   && sameTime(modified, other.modified) && sameTime(changed, other.changed)
                   && links == other.links;
        }
        bool operator!=(const Identity &other) const { return !(*this == other); }
        /**
         * Whether this is the file that was read as earlier. A link made to the file or taken
         * from it moves its status-change time too (a save links each clip's file into the
         * project's package), so that time counts only while the count of links is unchanged.
         */
        bool isSameFileAs(const Identity &earlier) const
        {
            if (device != earlier.device || inode != earlier.inode || size != earlier.size
                || !sameTime(modified, earlier.modified))
                return false;
            if (links != earlier.links || sameTime(changed, earlier.changed))
                return true;
            return sample != 0 && sample == earlier.sample;
        }
        /**
         * Whether only the content can tell this from earlier: the status-change time moved while
         * every other field stayed. This must then carry a sample (Identity::ofOpenFile).
         */
        bool needsSampleAgainst(const Identity &earlier) const
        {
            return device == earlier.device && inode == earlier.inode && size == earlier.size
                   && sameTime(modified, earlier.modified) && links == earlier.links
                   && !sameTime(changed, earlier.changed);
        }
        /** The identity of the file info describes, without a look at its content. */
        static Identity of(const struct stat &info);
        /**
         * The same with a sample of the content of fd, an open regular file that info describes
         * (its head and tail, a container's headers and index, and blocks between). Reads about
         * 160 KiB; no sample for another kind of file or when a read fails.
         */
        static Identity ofOpenFile(int fd, const struct stat &info);
        /** ofOpenFile of what stands at path now, following links; std::nullopt when nothing
         * readable does. A FIFO is not waited for. */
        static std::optional<Identity> ofPathSampled(const QString &path);

    private:
        static bool sameTime(const timespec &a, const timespec &b)
        {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        }
    };
    /**
     * The file as it was when the reader opened it, or when it was last opened again after a
     * link to it was made or taken (Identity::isSameFileAs).
     */
    Identity identity() const;

private:
    LMFileReader() = default;
    static int readPacket(void *opaque, uint8_t *buffer, int size);
    static int64_t seekTo(void *opaque, int64_t offset, int whence);
    // The descriptor, opened again when closed; -1 with errno's error when that fails.
    int descriptor(int *error);
    int64_t fileSize(int *error);

    mutable std::mutex m_lock;
    QByteArray m_path;
    int m_fd = -1;
    int64_t m_position = 0;
    Identity m_identity;
    bool m_blockDevice = false;
    AVIOContext *m_context = nullptr;
};
