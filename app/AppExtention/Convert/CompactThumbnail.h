#pragma once

#include <QByteArray>
#include <QImage>

// A clip's thumbnail as a project keeps it while nothing shows it whole: the bytes of a JPEG of
// high quality for an opaque picture (a tenth of its pixels' bytes or less), of a PNG for one with
// transparency. The picture a thumbnail shows is the one its bytes give back, so that a copy made
// from the bytes now and one made from them after the first was dropped are the same pixels.
//
// A value; any thread.
class CompactThumbnail
{
public:
    CompactThumbnail() = default;
    // picture as kept: the bytes, and in *shown the picture they give back (an opaque one at
    // three bytes a pixel). A null picture keeps nothing and shows null.
    static CompactThumbnail fromPicture(const QImage &picture, QImage *shown);

    bool isNull() const { return m_bytes.isEmpty(); }
    // The picture the bytes give back (an opaque one in Format_RGB888, read back on the calling
    // thread alone); the same pixels at every call. Null when none is kept.
    QImage picture() const;
    qsizetype byteCount() const { return m_bytes.size(); }

    // picture in format, converted on the calling thread alone, the pixels convertToFormat gives.
    // Qt splits a conversion of a large picture over its shared thread pool and waits for it,
    // so that on the main thread it would wait behind whatever other threads' pictures hold the
    // pool; this converts band by band, each small enough for Qt to convert where it is asked.
    static QImage convertedOnThisThread(const QImage &picture, QImage::Format format);

private:
    QByteArray m_bytes;
};
