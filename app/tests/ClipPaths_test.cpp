// What a clip's path may name before anything opens it: a regular file or a block device (a disc
// in a drive) is media to try; everything else is said in words the log can carry.

#include "app/AppExtention/Convert/MediaData.h"
#include "support/AppFakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Each row pairs a path with the exact reason unopenableReason gives; an empty reason means media
// to try, and isOpenableMediaPath must then be true, and false for every other reason.
TEST(ClipPaths, EachPathThatIsNoMediaFileSaysWhy)
{
    app_testing::application();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString file = work.filePath("clip.mp4");
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("not much");
    made.close();
    // The FIFO exists only for the checks below; nothing ever opens it, since opening a FIFO to
    // read would block until a writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.filePath("fifo")).constData(), 0600), 0);
    // QFile::link makes its second argument a link to its first, so "a" points at "b", which does
    // not exist yet, and the next line closes the loop.
    ASSERT_TRUE(QFile::link(work.filePath("b"), work.filePath("a")));
    ASSERT_TRUE(QFile::link(work.filePath("a"), work.filePath("b")));
    // A link whose target is in /proc gets the same reason as the /proc file itself, so the reason
    // comes from where the path leads, not from the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), work.filePath("proc-link")));
    ASSERT_TRUE(QFile::link(file, work.filePath("clip-link")));
    struct Row
    {
        const char *name;
        QString path;
        QString reason;
    };
    const Row rows[] = {
        {"a regular file", file, ""},
        {"a link to a regular file", work.filePath("clip-link"), ""},
        {"a relative path", QStringLiteral("clip.mp4"), "is relative"},
        {"a parent-relative path", QStringLiteral("../../clip.mp4"), "is relative"},
        {"a path of PATH_MAX bytes",
         "/" + QString(PATH_MAX - 1, QLatin1Char('x')),
         QStringLiteral("is longer than PATH_MAX (%1 bytes)").arg(PATH_MAX)},
        {"a missing file", work.filePath("gone.mp4"), "does not exist"},
        {"below a file", file + "/inside.mp4", "does not exist"},
        {"a FIFO", work.filePath("fifo"), "names a FIFO"},
        {"a loop of links", work.filePath("a"), "is a loop of links"},
        {"a character device", QStringLiteral("/dev/null"), "names a character device"},
        {"a folder", work.path(), "names a folder"},
        {"a file of /proc", QStringLiteral("/proc/self/status"), "leads into /proc"},
        {"a link into /proc", work.filePath("proc-link"), "leads into /proc"},
        {"a file of /sys", QStringLiteral("/sys/kernel/uevent_seqnum"), "leads into /sys"},
    };
    // SCOPED_TRACE puts the row's name into any failure, because the loop body is the same for
    // every row.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Not every machine mounts /sys.
        if (row.path.startsWith(QLatin1String("/sys/")) && !QFileInfo::exists(row.path))
            continue;
        EXPECT_EQ(MediaData::unopenableReason(row.path), row.reason);
        EXPECT_EQ(MediaData::isOpenableMediaPath(row.path), row.reason.isEmpty());
    }
    // An empty path is not media to try either.
    EXPECT_FALSE(MediaData::isOpenableMediaPath(QString()));
}

TEST(ClipPaths, ABlockDeviceIsMediaToTryOnPurpose)
{
    // A disc in a drive is read as its device; any readable block device shows the rule.
    for (const char *device : {"/dev/sr0", "/dev/loop0", "/dev/sda"}) {
        struct stat info
        {
        };
        // A device is skipped unless it exists, is a block device and can be read; the first one
        // that passes is enough.
        if (::stat(device, &info) != 0 || !S_ISBLK(info.st_mode) || ::access(device, R_OK) != 0)
            continue;
        EXPECT_EQ(MediaData::unopenableReason(QString::fromLatin1(device)), QString()) << device;
        return;
    }
    // Reached only when none of the three devices passed.
    GTEST_SKIP() << "no readable block device here";
}
