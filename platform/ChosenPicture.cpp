#include "platform/ChosenPicture.h"

#include "platform/ChosenFile.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace platform {

namespace {

// Reads fixed-width numbers out of the header bytes; every read says whether the bytes held it.
class HeaderBytes
{
public:
    explicit HeaderBytes(const QByteArray &bytes)
        : m_bytes(bytes)
    {}

    qsizetype size() const { return m_bytes.size(); }
    bool has(qsizetype at, qsizetype count) const
    {
        return at >= 0 && count >= 0 && at <= m_bytes.size() - count;
    }
    bool startsWith(qsizetype at, const char *text, qsizetype count) const
    {
        return has(at, count) && std::equal(text, text + count, m_bytes.constData() + at);
    }
    std::optional<std::uint32_t> byteAt(qsizetype at) const
    {
        if (!has(at, 1))
            return std::nullopt;
        return std::uint8_t(m_bytes[at]);
    }
    std::optional<std::uint32_t> bigEndian(qsizetype at, int width) const
    {
        return number(at, width, true);
    }
    std::optional<std::uint32_t> littleEndian(qsizetype at, int width) const
    {
        return number(at, width, false);
    }

private:
    std::optional<std::uint32_t> number(qsizetype at, int width, bool bigEndianOrder) const
    {
        if (!has(at, width))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            const int index = bigEndianOrder ? i : width - 1 - i;
            value = (value << 8) | std::uint8_t(m_bytes[at + index]);
        }
        return value;
    }

    const QByteArray &m_bytes;
};

constexpr std::uint32_t kLargestSide = 0x7fffffff;

// A claimed size of the format, or a damaged header when either side is missing or out of range.
ChosenPictureHeader
claimed(const char *format, std::optional<std::uint32_t> width, std::optional<std::uint32_t> height)
{
    ChosenPictureHeader header;
    header.format = format;
    if (!width || !height || *width == 0 || *height == 0 || *width > kLargestSide
        || *height > kLargestSide) {
        header.damaged = true;
        return header;
    }
    header.size = QSize(int(*width), int(*height));
    return header;
}

ChosenPictureHeader pngHeader(const HeaderBytes &bytes)
{
    // The first chunk of every PNG is IHDR, its width and height first.
    if (!bytes.startsWith(12, "IHDR", 4))
        return claimed("png", std::nullopt, std::nullopt);
    return claimed("png", bytes.bigEndian(16, 4), bytes.bigEndian(20, 4));
}

ChosenPictureHeader gifHeader(const HeaderBytes &bytes)
{
    // The logical screen; a screen of no size is legal and says nothing of the frames.
    const auto width = bytes.littleEndian(6, 2);
    const auto height = bytes.littleEndian(8, 2);
    if (width && height && (*width == 0 || *height == 0)) {
        ChosenPictureHeader header;
        header.format = "gif";
        return header;
    }
    return claimed("gif", width, height);
}

ChosenPictureHeader bmpHeader(const HeaderBytes &bytes)
{
    const auto infoSize = bytes.littleEndian(14, 4);
    if (!infoSize)
        return claimed("bmp", std::nullopt, std::nullopt);
    // The oldest header holds 16-bit sides; every later one signed 32-bit sides, a negative
    // height meaning rows from the top.
    if (*infoSize == 12)
        return claimed("bmp", bytes.littleEndian(18, 2), bytes.littleEndian(20, 2));
    const auto width = bytes.littleEndian(18, 4);
    const auto height = bytes.littleEndian(22, 4);
    if (!width || !height || *height == 0x80000000u)
        return claimed("bmp", std::nullopt, std::nullopt);
    const std::uint32_t rows
        = (*height & 0x80000000u) ? std::uint32_t(-std::int64_t(std::int32_t(*height))) : *height;
    return claimed("bmp", width, rows);
}

bool isFrameStart(std::uint32_t marker)
{
    // SOF0 to SOF15 but DHT, JPG and DAC, which share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

ChosenPictureHeader jpegHeader(const HeaderBytes &bytes)
{
    ChosenPictureHeader unknownSize;
    unknownSize.format = "jpeg";
    qsizetype at = 2;
    while (true) {
        const auto lead = bytes.byteAt(at);
        if (!lead)
            // The size lies beyond the bytes looked at: the decoder finds it.
            return unknownSize;
        if (*lead != 0xff)
            return claimed("jpeg", std::nullopt, std::nullopt);
        // Any number of fill bytes may come before a marker.
        while (bytes.byteAt(at + 1) == 0xffu)
            ++at;
        const auto marker = bytes.byteAt(at + 1);
        if (!marker)
            return unknownSize;
        if (*marker == 0x01 || (*marker >= 0xd0 && *marker <= 0xd8)) {
            at += 2;
            continue;
        }
        // The image data or its end before any frame: no size was ever given.
        if (*marker == 0xd9 || *marker == 0xda || *marker == 0x00)
            return claimed("jpeg", std::nullopt, std::nullopt);
        const auto length = bytes.bigEndian(at + 2, 2);
        if (!length)
            return unknownSize;
        if (*length < 2)
            return claimed("jpeg", std::nullopt, std::nullopt);
        if (isFrameStart(*marker)) {
            const auto height = bytes.bigEndian(at + 5, 2);
            const auto width = bytes.bigEndian(at + 7, 2);
            // A height of 0 is given later, by a DNL segment after the first scan.
            if (height && *height == 0)
                return unknownSize;
            if (!height || !width)
                return unknownSize;
            return claimed("jpeg", width, height);
        }
        at += 2 + qsizetype(*length);
    }
}

// The size a chosen picture file claims, from the open file's first bytes; the file's position is
// left where it was.
ChosenPictureHeader headerOf(QFile &file)
{
    return chosenPictureHeader(file.peek(kChosenPictureHeaderBytes));
}

} // namespace

ChosenPictureHeader chosenPictureHeader(const QByteArray &firstBytes)
{
    const HeaderBytes bytes(firstBytes);
    if (bytes.startsWith(0, "\x89PNG\r\n\x1a\n", 8))
        return pngHeader(bytes);
    if (bytes.startsWith(0, "GIF87a", 6) || bytes.startsWith(0, "GIF89a", 6))
        return gifHeader(bytes);
    if (bytes.startsWith(0, "\xff\xd8\xff", 3))
        return jpegHeader(bytes);
    if (bytes.startsWith(0, "BM", 2))
        return bmpHeader(bytes);
    return {};
}

QString chosenPictureHeaderProblem(const ChosenPictureHeader &header)
{
    const QString format = QString::fromLatin1(header.format).toUpper();
    if (header.damaged)
        return QStringLiteral("is a damaged %1 picture (its header gives no size)").arg(format);
    if (!header.size.isValid())
        return {};
    const qint64 pixels = qint64(header.size.width()) * header.size.height();
    if (header.size.width() > kMaxChosenPictureSide || header.size.height() > kMaxChosenPictureSide
        || pixels > kMaxChosenPicturePixels) {
        return QStringLiteral("is too large a picture (%1 x %2 pixels)")
            .arg(header.size.width())
            .arg(header.size.height());
    }
    return {};
}

QImage readChosenPicture(const QString &path, PictureOrientation orientation, QString *error)
{
    QFile file;
    const ChosenFileStatus status = openChosenFile(path, kMaxChosenPictureBytes, file);
    if (status != ChosenFileStatus::Opened) {
        if (error)
            *error = chosenFileProblem(status);
        return {};
    }
    if (const QString problem = chosenPictureHeaderProblem(headerOf(file)); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    // No format from the suffix: given one, the image reader trusts it over the content, and a
    // PNG named ".jpg" would not read.
    QImageReader reader(&file);
    reader.setAutoTransform(orientation == PictureOrientation::AsShown);
    QImage picture = reader.read();
    if (picture.isNull() && error)
        *error = QStringLiteral("is not a picture that can be read (%1)").arg(reader.errorString());
    return picture;
}

bool canReadChosenPicture(const QString &path)
{
    QFile file;
    if (openChosenFile(path, kMaxChosenPictureBytes, file) != ChosenFileStatus::Opened)
        return false;
    if (!chosenPictureHeaderProblem(headerOf(file)).isEmpty())
        return false;
    QImageReader reader(&file);
    return reader.canRead();
}

} // namespace platform
