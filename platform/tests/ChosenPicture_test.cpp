// Our own reading of a chosen picture's header: the size each format claims, damage where a known
// format gives no size, and pictures refused by their claimed size before any decoder runs.

#include "platform/ChosenPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Writes value as four bytes, most significant first, as PNG stores its chunk lengths and sides;
// 720 gives 00 00 02 d0.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Writes the low width bytes of value, least significant first, as GIF and BMP store their fields;
// with width 2 any bits above the low sixteen are dropped, so 320 gives 40 01.
QByteArray littleEndian(quint32 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

// Builds only the signature and an IHDR chunk: its length 13 and type, then width and height as
// big-endian 32-bit fields at bytes 16 to 23, then five more IHDR bytes. No CRC or later chunk
// follows, so the reader must judge the size from these 29 bytes alone.
QByteArray pngHeader(quint32 width, quint32 height)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + "IHDR" + bigEndian32(width)
           + bigEndian32(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
}

// Lays out the two-letter signature, twelve zero bytes for the rest of the file header, then the
// info header's size field; a size of 12 takes 16-bit sides, any other size 32-bit sides plus 24
// zero bytes. A negative height such as -48 goes through quint32 as its two's complement, so the
// reader sees -48 again.
QByteArray bmpHeader(quint32 infoSize, qint32 width, qint32 height)
{
    QByteArray bytes = QByteArray("BM") + QByteArray(12, '\0') + littleEndian(infoSize, 4);
    if (infoSize == 12)
        return bytes + littleEndian(quint32(width), 2) + littleEndian(quint32(height), 2);
    return bytes + littleEndian(quint32(width), 4) + littleEndian(quint32(height), 4)
           + QByteArray(24, '\0');
}

// Builds one start-of-frame segment: marker, kind (the rows use c0 and c2), length 11, precision,
// then height before width, both big-endian, then one component; 640 x 480 puts 01 e0 02 80 in the
// side bytes.
QByteArray jpegFrame(char kind, quint16 width, quint16 height)
{
    QByteArray frame("\xff");
    frame += kind;
    frame += QByteArray("\x00\x0b\x08", 3);
    frame += char(height >> 8);
    frame += char(height & 0xff);
    frame += char(width >> 8);
    frame += char(width & 0xff);
    return frame + QByteArray("\x01\x01\x11\x00", 4);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(ChosenPictureHeader, EachFormatClaimsItsSizeOrIsDamaged)
{
    // An APP1 segment whose length 8 covers its two length bytes and the six tag bytes, so a
    // reader must step over it to reach the frame.
    const QByteArray exif = QByteArray("\xff\xe1\x00\x08", 4) + QByteArray("Exif\0\0", 6);
    struct Row
    {
        const char *name;
        QByteArray bytes;
        QByteArray format;
        QSize size;
        bool damaged;
    };
    // Damage means a known format whose bytes cannot give a size. An empty size without damage is
    // expected where the bytes say no size but nothing wrong, as with a zero GIF screen, a JPEG
    // height of 0 or a frame beyond the given bytes. A side of 0x80000000 cannot be an int, and
    // the lowest int32 height has no positive counterpart, so both count as damage.
    const Row rows[] = {
        {"a PNG", pngHeader(720, 576), "png", QSize(720, 576), false},
        {"a PNG cut inside its first chunk", pngHeader(720, 576).left(18), "png", {}, true},
        {"a PNG whose first chunk is not IHDR",
         QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian32(0) + "IEND" + QByteArray(8, '\0'),
         "png",
         {},
         true},
        {"a PNG of width 0", pngHeader(0, 576), "png", {}, true},
        {"a PNG wider than any signed side", pngHeader(0x80000000u, 1), "png", {}, true},
        {"a GIF",
         QByteArray("GIF89a") + littleEndian(320, 2) + littleEndian(240, 2),
         "gif",
         QSize(320, 240),
         false},
        {"a GIF of an empty screen says no size",
         QByteArray("GIF87a") + littleEndian(0, 4),
         "gif",
         {},
         false},
        {"a GIF cut before its screen", QByteArray("GIF89a\x01"), "gif", {}, true},
        {"a core BMP", bmpHeader(12, 40, 30), "bmp", QSize(40, 30), false},
        {"a BMP of rows from the top", bmpHeader(40, 64, -48), "bmp", QSize(64, 48), false},
        {"a BMP of the lowest height", bmpHeader(40, 64, qint32(0x80000000u)), "bmp", {}, true},
        {"a BMP cut before its sides", QByteArray("BM") + QByteArray(10, '\0'), "bmp", {}, true},
        {"a baseline JPEG",
         QByteArray("\xff\xd8", 2) + jpegFrame('\xc0', 640, 480),
         "jpeg",
         QSize(640, 480),
         false},
        {"a progressive JPEG after metadata and fill bytes",
         QByteArray("\xff\xd8", 2) + exif + QByteArray("\xff\xff", 2) + jpegFrame('\xc2', 64, 32),
         "jpeg",
         QSize(64, 32),
         false},
        {"a JPEG whose height comes later",
         QByteArray("\xff\xd8", 2) + jpegFrame('\xc0', 64, 0),
         "jpeg",
         {},
         false},
        {"a JPEG whose frame lies past the bytes looked at",
         QByteArray("\xff\xd8", 2) + exif,
         "jpeg",
         {},
         false},
        {"a JPEG scan before any frame",
         QByteArray("\xff\xd8\xff\xda\x00\x08", 6),
         "jpeg",
         {},
         true},
        {"a JPEG segment of length 1", QByteArray("\xff\xd8\xff\xe0\x00\x01", 6), "jpeg", {}, true},
        {"bytes of no known format", QByteArray("RIFF\0\0\0\0WEBP", 12), "", {}, false},
        {"no bytes", QByteArray(), "", {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const platform::ChosenPictureHeader header = platform::chosenPictureHeader(row.bytes);
        EXPECT_EQ(header.format, row.format);
        EXPECT_EQ(header.size, row.size);
        EXPECT_EQ(header.damaged, row.damaged);
        // Every claimed size in these rows is within the bound, so a problem is reported exactly
        // when the header is damaged.
        EXPECT_EQ(platform::chosenPictureHeaderProblem(header).isEmpty(), !row.damaged);
    }
}

// 8192 x 8192 is 67,108,864 pixels and still passes, while one more row is refused; the side limit
// is judged apart from the count, since 32768 x 1 is refused with a single row of pixels.
TEST(ChosenPictureHeader, SizesAreJudgedAgainstTheBound)
{
    struct Row
    {
        const char *name;
        QSize size;
        bool refused;
    };
    const Row rows[] = {
        {"exactly the most pixels", QSize(8192, 8192), false},
        {"one row over the most pixels", QSize(8192, 8193), true},
        {"the longest side", QSize(32767, 16), false},
        {"one past the longest side", QSize(32768, 1), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const platform::ChosenPictureHeader header
            = platform::chosenPictureHeader(pngHeader(row.size.width(), row.size.height()));
        const QString problem = platform::chosenPictureHeaderProblem(header);
        EXPECT_EQ(!problem.isEmpty(), row.refused) << qPrintable(problem);
        if (row.refused) {
            // A refusal names the claimed size as "width x height", so the message must carry the
            // numbers read from the header.
            EXPECT_TRUE(problem.contains(
                QStringLiteral("%1 x %2").arg(row.size.width()).arg(row.size.height())))
                << qPrintable(problem);
        }
    }
}

TEST(ChosenPictureHeader, RealPicturesClaimTheSizeTheyDecodeTo)
{
    // Odd sides, so a size rounded to an even number or a JPEG block would not match what Qt
    // decodes.
    QImage image(37, 21, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (const char *format : {"PNG", "JPG", "BMP"}) {
        SCOPED_TRACE(format);
        const QByteArray bytes = encoded(image, format);
        ASSERT_FALSE(bytes.isEmpty());
        const platform::ChosenPictureHeader header = platform::chosenPictureHeader(bytes);
        EXPECT_FALSE(header.format.isEmpty());
        EXPECT_EQ(header.size, image.size());
    }
}

TEST(ChosenPictureHeader, APictureClaimingTooManyPixelsIsRefusedWithItsSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A real picture whose header was rewritten: a decoder would try for 100000 x 100000.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes = encoded(image, "PNG");
    ASSERT_FALSE(bytes.isEmpty());
    // Byte 16 is where the IHDR width starts (8 signature, 4 length and 4 type bytes), so this
    // overwrites both sides and keeps the rest of the file.
    bytes.replace(16, 8, bigEndian32(100000) + bigEndian32(100000));
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    // Both calls must refuse from the header alone, and the read must report the claimed size in
    // its error.
    EXPECT_FALSE(platform::canReadChosenPicture(path));
    QString error;
    EXPECT_TRUE(
        platform::readChosenPicture(path, platform::PictureOrientation::AsShown, &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("100000 x 100000"))) << qPrintable(error);

    // The same pixels with an untouched header read back at their own size, so the refusal above
    // comes from the claimed size and not from the picture.
    const QString fine = dir.filePath(QStringLiteral("fine.png"));
    ASSERT_TRUE(image.save(fine));
    EXPECT_TRUE(platform::canReadChosenPicture(fine));
    EXPECT_EQ(platform::readChosenPicture(fine, platform::PictureOrientation::AsStored).size(),
              image.size());
}
