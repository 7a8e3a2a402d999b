#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <mutex>

namespace Discwright {

/**
 * A file in a production's work folder that holds kept pictures beyond their memory share: each
 * picture's pixels as they stand in memory (its own format, at the size it was kept), written one
 * after another at the end, and read back where the page wants them. The file is made at the first
 * picture and removed by remove() or with the object; a reader that still holds it reads on from
 * the open file.
 *
 * Threads: any. Appends run one at a time; reads may run beside them and beside each other.
 */
class KeptPictureFile
{
public:
    // Where a picture stands in the file and what it was.
    struct Place
    {
        int64_t offset = -1;
        int64_t bytes = 0;
        int width = 0;
        int height = 0;
        qsizetype bytesPerLine = 0;
        QImage::Format format = QImage::Format_Invalid;
        bool isValid() const { return offset >= 0; }
    };

    explicit KeptPictureFile(QString path);
    ~KeptPictureFile();
    KeptPictureFile(const KeptPictureFile &) = delete;
    KeptPictureFile &operator=(const KeptPictureFile &) = delete;

    QString path() const { return m_path; }

    // Writes picture at the file's end. False with *why (the system's word for it: a full disk,
    // a folder that cannot be written) when the file cannot be made or the picture not written
    // whole; a picture cut short is never found again. After remove() nothing is written: true
    // with an invalid *place.
    bool append(const QImage &picture, Place *place, QString *why);
    // The picture written at place; null when it cannot be read back.
    QImage read(const Place &place) const;
    // The bytes written so far.
    int64_t size() const;
    // Removes the file from the folder; what was written stays readable to those reading on.
    void remove();

private:
    const QString m_path;
    mutable std::mutex m_lock;
    // Guarded by m_lock; the descriptor lives as long as the object.
    int m_fd = -1;
    int64_t m_end = 0;
    bool m_removed = false;
};

} // namespace Discwright
