// The first bytes of a picture file a person chose, read by our own header reading alone (no
// decoder): whatever the bytes, it reads nothing past them, claims a size only with both sides at
// least 1, and refuses every claimed size beyond the bound while passing every size within it.

#include "platform/ChosenPicture.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzing::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's length, so that a read past the end is one AddressSanitizer
    // sees.
    const QByteArray bytes = fuzzing::bytesOf(data, size);
    const platform::ChosenPictureHeader header = platform::chosenPictureHeader(bytes);
    if (header.format.isEmpty() && (header.damaged || header.size.isValid()))
        qFatal("an unknown format claimed a size or damage");
    if (header.damaged && header.size.isValid())
        qFatal("a damaged header claimed a size");
    if (header.size.isValid() && (header.size.width() < 1 || header.size.height() < 1))
        qFatal("a size was claimed with an empty side");
    const QString problem = platform::chosenPictureHeaderProblem(header);
    const bool fits = header.size.isValid()
                      && header.size.width() <= platform::kMaxChosenPictureSide
                      && header.size.height() <= platform::kMaxChosenPictureSide
                      && qint64(header.size.width()) * header.size.height()
                             <= platform::kMaxChosenPicturePixels;
    if (header.size.isValid() && problem.isEmpty() != fits)
        qFatal("a claimed size was judged against the wrong bound");
    if (header.damaged && problem.isEmpty())
        qFatal("a damaged header passed");
    return 0;
}
