// An external subtitle file of arbitrary content. The video editor reads it into text through the
// chain of encodings (tried here under each choice; whatever it takes must look like text) and
// hands the engine that text as UTF-8; the engine itself is given both the raw bytes and that
// text, and reads each as a title's subtitle track is read: the text at a few times, then every
// event in order.

#include "Reelsmith/media/LMAssFrame.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMSubtitleSource.h"
#include "app/videoeditor/Controller/SubtitleEncodings.h"
#include "platform/StringTable.h"
#include "support/FuzzSupport.h"

#include <QDir>

namespace {

// A subtitle file has a few thousand events at most; the bound keeps a looping reader a finding
// (a timeout) rather than an endless run.
constexpr int kMaxEvents = 100000;

void readThroughEngine(const QByteArray &bytes)
{
    const QString path = QDir(fuzzing::scratchFolder()).filePath(QStringLiteral("subtitles.srt"));
    if (!fuzzing::writeFile(path, bytes))
        qFatal("cannot write the scratch subtitle file");

    auto source = LMSubtitleSource::mediaWithPath(path);
    auto media = LMFFMedia::mediaWithSource(source);
    if (!media)
        return;
    media->open();
    if (!media->hasSubtitle())
        return;
    media->seek(0);
    for (const int64_t time : {int64_t(0), int64_t(700000), int64_t(90000000)})
        media->subtitleStringAtTime(time);
    media->seek(0);
    for (int i = 0; i < kMaxEvents; ++i) {
        const std::shared_ptr<LMAssFrame> event = media->readNextSubtitle();
        if (!event)
            break;
        event->dialogString();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzing::initialize(argc, argv);
    // The encoding list names its first entry through the string table.
    platform::StringTable::install(std::make_shared<const platform::StringTable>(
        QVariantMap{{QStringLiteral("Automatic"), QStringLiteral("Automatic")}}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::bytesOf(data, size);
    std::optional<QString> text;
    for (const SubtitleEncodings::Entry &entry : SubtitleEncodings::subtitleeEncodings()) {
        std::optional<QString> read = SubtitleEncodings::readSubtitleText(bytes, entry.encoding);
        if (read && !SubtitleEncodings::looksLikeText(*read))
            qFatal("a subtitle file was taken as text that does not look like text");
        if (entry.encoding == SubtitleEncodings::kAutomatic)
            text = std::move(read);
    }
    readThroughEngine(bytes);
    if (text && text->toUtf8() != bytes)
        readThroughEngine(text->toUtf8());
    return 0;
}
