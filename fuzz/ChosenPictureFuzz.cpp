// A picture file of arbitrary content chosen or dropped by a person (a background, a slideshow
// picture, a watermark, a text fill), read through the chosen-picture reader both ways it is
// asked: whether it can be read, then the picture itself, stored and as shown. A picture that
// decodes must have a size, and what the quick check refuses must not decode.

#include "platform/ChosenPicture.h"
#include "support/FuzzSupport.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzing::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A suffix a picture often has; the reader goes by the content all the same.
    const QString path = QDir(fuzzing::scratchFolder()).filePath(QStringLiteral("picture.png"));
    if (!fuzzing::writeFile(path, fuzzing::bytesOf(data, size)))
        qFatal("cannot write the scratch picture file");
    const bool canRead = platform::canReadChosenPicture(path);
    for (const auto orientation :
         {platform::PictureOrientation::AsStored, platform::PictureOrientation::AsShown}) {
        QString error;
        const QImage picture = platform::readChosenPicture(path, orientation, &error);
        if (picture.isNull()) {
            if (error.isEmpty())
                qFatal("a picture was refused without a reason");
            continue;
        }
        if (picture.width() <= 0 || picture.height() <= 0)
            qFatal("a picture decoded without a size");
        if (!canRead)
            qFatal("a picture the check refused decoded");
    }
    return 0;
}
