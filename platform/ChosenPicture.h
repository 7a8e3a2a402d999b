#pragma once

// Reading a picture a person chose or dropped: the file is opened as a chosen file (a regular file
// of bounded size, never a FIFO or a device) and decoded from that open file, so a reader on the
// main thread never waits on the path and never takes more than the bound from it. Before any
// decoder sees the bytes, our own reading of the picture's header says what size it claims, and a
// picture claiming more pixels than the bound is refused with its size, not left to fail somewhere
// inside a decoder.
//
// Plain functions: any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// A picture file larger than this is refused: no photograph or scan a disc menu uses comes close.
constexpr qint64 kMaxChosenPictureBytes = 64 * 1024 * 1024;
// The most pixels a chosen picture may have: 256 MiB at four bytes a pixel, the image reader's own
// allocation limit, so that what passes here can also be decoded.
constexpr qint64 kMaxChosenPicturePixels = 64 * 1024 * 1024;
// The longest side a decoded picture can have.
constexpr int kMaxChosenPictureSide = 32767;
// How much of the file the header reading looks at: a JPEG's size comes after its metadata
// segments, each of at most 64 KiB.
constexpr qsizetype kChosenPictureHeaderBytes = 256 * 1024;

// What a picture file's first bytes claim, as our own code reads them.
struct ChosenPictureHeader
{
    // "png", "jpeg", "gif" or "bmp"; empty for content this reading does not know (a decoder may
    // still know it).
    QByteArray format;
    // The claimed size; invalid when the format is unknown or its header is damaged.
    QSize size;
    // The format was recognised but its header is cut short or names no size.
    bool damaged = false;
};

enum class PictureOrientation {
    // The pixels as the file stores them.
    AsStored,
    // Turned as the file's orientation tag asks, as a viewer shows it.
    AsShown,
};

// The format and size that firstBytes (the start of a file, up to kChosenPictureHeaderBytes)
// claim. Never reads past firstBytes; a size is only given when both sides are at least 1.
ChosenPictureHeader chosenPictureHeader(const QByteArray &firstBytes);

// Why a picture with this header is refused before decoding, in words that can follow the file's
// name; empty when it may be decoded (also for a format the header reading does not know).
QString chosenPictureHeaderProblem(const ChosenPictureHeader &header);

// The picture at path; a null image when the path is no regular file, is too large, claims too
// many pixels, or does not decode, with *error (when given) saying why in words that can follow
// the file's name.
QImage
readChosenPicture(const QString &path, PictureOrientation orientation, QString *error = nullptr);

// Whether path opens as a chosen picture file, its header claims an acceptable size, and an image
// reader recognises its first bytes; nothing is decoded.
bool canReadChosenPicture(const QString &path);

} // namespace platform
