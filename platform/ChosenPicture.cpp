#include "platform/ChosenPicture.h"

#include "platform/ChosenFile.h"

#include <QFile>
#include <QImageReader>

namespace platform {

QImage readChosenPicture(const QString &path, PictureOrientation orientation, QString *error)
{
    QFile file;
    const ChosenFileStatus status = openChosenFile(path, kMaxChosenPictureBytes, file);
    if (status != ChosenFileStatus::Opened) {
        if (error)
            *error = chosenFileProblem(status);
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
    QImageReader reader(&file);
    return reader.canRead();
}

} // namespace platform
