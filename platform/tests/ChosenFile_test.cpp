// Opening files a person chooses: only a regular file of bounded size is read, and nothing a path
// can name (a FIFO without a writer, a device, a folder, a link to either) makes the reader wait.

#include "platform/ChosenFile.h"
#include "platform/ChosenPicture.h"
#include "testsupport/FifoTrap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using platform::ChosenFileStatus;

// False when the file cannot be opened or fewer bytes are written than given. WriteOnly truncates
// a file that already exists.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ChosenFiles : public ::testing::Test
{
protected:
    // Each test starts with ten.txt holding ten bytes, a FIFO trap, and links to both, so rows can
    // reach either through a link. A failed step ends the test before any row runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(writeFile(at("ten.txt"), "0123456789"));
        ASSERT_TRUE(m_fifo.isValid());
        ASSERT_TRUE(QFile::link(m_fifo.path(), at("link-to-fifo.txt")));
        ASSERT_TRUE(QFile::link(at("ten.txt"), at("link-to-ten.txt")));
    }

    QString at(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is built from a directory that already exists and is destroyed
    // before that directory.
    fixtures::FifoTrap m_fifo{m_dir.filePath(QStringLiteral("fifo.txt"))};
};

TEST_F(ChosenFiles, OnlyARegularFileWithinTheBoundIsRead)
{
    struct Row
    {
        const char *name;
        QString path;
        qint64 maxBytes;
        ChosenFileStatus status;
    };
    // The ten-byte file opens at a bound of 10 and is TooLarge at 9, so the bound is inclusive. A
    // path below a regular file counts as Missing, as an empty path does.
    const std::vector<Row> rows = {
        {"a small file", at("ten.txt"), 100, ChosenFileStatus::Opened},
        {"exactly at the bound", at("ten.txt"), 10, ChosenFileStatus::Opened},
        {"one byte over the bound", at("ten.txt"), 9, ChosenFileStatus::TooLarge},
        {"a link to a regular file", at("link-to-ten.txt"), 100, ChosenFileStatus::Opened},
        {"a FIFO without a writer", m_fifo.path(), 100, ChosenFileStatus::NotRegular},
        {"a link to a FIFO", at("link-to-fifo.txt"), 100, ChosenFileStatus::NotRegular},
        {"a character device", QStringLiteral("/dev/zero"), 100, ChosenFileStatus::NotRegular},
        {"a folder", m_dir.path(), 100, ChosenFileStatus::NotRegular},
        {"nothing there", at("missing.txt"), 100, ChosenFileStatus::Missing},
        {"below a file", at("ten.txt/inner"), 100, ChosenFileStatus::Missing},
        {"no path", QString(), 100, ChosenFileStatus::Missing},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Starting with leftover text shows that each call replaces the buffer. Opened rows must
        // hold exactly the file, and every other status must leave the buffer empty.
        QByteArray bytes = "left over";
        EXPECT_EQ(platform::readChosenFile(row.path, row.maxBytes, &bytes), row.status);
        // checkChosenFile is held to the same status as readChosenFile for every row.
        EXPECT_EQ(platform::checkChosenFile(row.path, row.maxBytes), row.status);
        if (row.status == ChosenFileStatus::Opened)
            EXPECT_EQ(bytes, QByteArray("0123456789"));
        else
            EXPECT_TRUE(bytes.isEmpty());
    }
    // Checked after all rows, so a reader that opened the FIFO in any row is reported even when
    // that row's status was right.
    EXPECT_FALSE(m_fifo.sprung()) << "a reader waited on the FIFO";
}

TEST_F(ChosenFiles, AnUnreadableFileIsSaidUnreadable)
{
    // The superuser is not bound by permission bits, so the write-only file would still read and
    // the expected status could not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    // Only owner write is left, so opening for reading fails on permission while the file still
    // exists.
    QFile::setPermissions(at("ten.txt"), QFileDevice::WriteOwner);
    QByteArray bytes;
    EXPECT_EQ(platform::readChosenFile(at("ten.txt"), 100, &bytes), ChosenFileStatus::Unreadable);
}

TEST_F(ChosenFiles, PicturesAreReadFromRegularFilesOnlyAndByTheirContent)
{
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(at("red.png"), "PNG"));
    // A picture under a suffix that belongs to another format still reads by its content.
    ASSERT_TRUE(QFile::copy(at("red.png"), at("red.jpg")));
    ASSERT_TRUE(QFile::link(m_fifo.path(), at("link-to-fifo.png")));
    // A regular file with a picture suffix, so its failure can only come from the content check.
    ASSERT_TRUE(writeFile(at("text.png"), "not a picture at all"));

    struct Row
    {
        const char *name;
        QString path;
        bool reads;
        const char *errorPart;
    };
    const std::vector<Row> rows = {
        {"a picture", at("red.png"), true, ""},
        {"a picture under another suffix", at("red.jpg"), true, ""},
        {"text named as a picture", at("text.png"), false, "not a picture"},
        {"a FIFO", m_fifo.path(), false, "not a regular file"},
        {"a link to a FIFO named as a picture", at("link-to-fifo.png"), false, "not a regular"},
        {"nothing there", at("missing.png"), false, "does not exist"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        const QImage picture
            = platform::readChosenPicture(row.path, platform::PictureOrientation::AsShown, &error);
        EXPECT_EQ(!picture.isNull(), row.reads) << qPrintable(error);
        // canReadChosenPicture must agree with the actual read for each row, including every
        // refusal.
        EXPECT_EQ(platform::canReadChosenPicture(row.path), row.reads);
        if (row.reads)
            EXPECT_EQ(picture.size(), QSize(8, 4));
        else
            EXPECT_TRUE(error.contains(QLatin1String(row.errorPart))) << qPrintable(error);
    }
    EXPECT_FALSE(m_fifo.sprung()) << "a reader waited on the FIFO";
}

// The trap itself: a reader that does open the FIFO is let go and found out, so the tests above
// fail instead of hanging when a reader regresses.
TEST_F(ChosenFiles, TheFifoTrapReleasesAndReportsAReaderThatWaits)
{
    // A trap of this test's own, so springing it leaves the fixture's m_fifo untouched.
    fixtures::FifoTrap trap(at("waited-on"), 200);
    ASSERT_TRUE(trap.isValid());
    QFile plain(trap.path());
    // Opening a FIFO for reading with no writer blocks. The call returns only because the trap
    // lets the reader go, and the empty read and sprung flag then show that it did.
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_TRUE(plain.readAll().isEmpty());
    EXPECT_TRUE(trap.sprung());
}

} // namespace
