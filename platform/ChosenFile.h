#pragma once

// Opening a file a person chose or dropped. Such a path can name anything: a FIFO, whose open
// waits for a writer that never comes; a device; a folder; a file of gigabytes. The file is opened
// without waiting and only a regular file (after links) of a bounded size is handed on, so a reader
// on the main thread can neither hang on it nor take the whole disk into memory.
//
// Plain functions: any thread.

#include <QByteArray>
#include <QString>

class QFile;

namespace platform {

enum class ChosenFileStatus {
    Opened,
    // Nothing at the path, or the path is empty.
    Missing,
    // A FIFO, socket, device or folder.
    NotRegular,
    // More bytes than the reader takes.
    TooLarge,
    // Present, but the open or a read failed (no permission, an I/O error).
    Unreadable,
};

// A few words for the log, such as "is not a regular file".
QString chosenFileProblem(ChosenFileStatus status);

// Opens path for reading into file (which must be closed) when it is a regular file of at most
// maxBytes. Anything else leaves file closed and says why; nothing ever waits on the path.
ChosenFileStatus openChosenFile(const QString &path, qint64 maxBytes, QFile &file);

// openChosenFile, then the whole content into *bytes. A file that grows past maxBytes while it is
// read is TooLarge; on anything but Opened, *bytes is empty.
ChosenFileStatus readChosenFile(const QString &path, qint64 maxBytes, QByteArray *bytes);

// Whether path would open, without reading it: for callers that hand the path to another reader
// (which must then cope with a file replaced in between).
ChosenFileStatus checkChosenFile(const QString &path, qint64 maxBytes);

} // namespace platform
