#pragma once

// Reading a picture a person chose or dropped: the file is opened as a chosen file (a regular file
// of bounded size, never a FIFO or a device) and decoded from that open file, so a reader on the
// main thread never waits on the path and never takes more than the bound from it. The image
// reader's own allocation limit bounds what the decoded picture may take.
//
// Plain functions: any thread.

#include <QImage>
#include <QString>

namespace platform {

// A picture file larger than this is refused: no photograph or scan a disc menu uses comes close.
constexpr qint64 kMaxChosenPictureBytes = 64 * 1024 * 1024;

enum class PictureOrientation {
    // The pixels as the file stores them.
    AsStored,
    // Turned as the file's orientation tag asks, as a viewer shows it.
    AsShown,
};

// The picture at path; a null image when the path is no regular file, is too large, or does not
// decode, with *error (when given) saying why in words that can follow the file's name.
QImage
readChosenPicture(const QString &path, PictureOrientation orientation, QString *error = nullptr);

// Whether path opens as a chosen picture file and an image reader recognises its first bytes;
// nothing is decoded.
bool canReadChosenPicture(const QString &path);

} // namespace platform
