/*
 * Names the offline clips of a project and builds the alerts about them. Name lists drop repeats
 * by a key kept in a QSet beside the list, so the first name under each key keeps its place.
 * clipsWhoseFilesWentOffline checks the files of clips still online and only reports them; marking
 * them offline is left to its caller. Each alert function fills an AlertMessage's key, names and
 * informative text or reason. All of them except outOfFilesAtSaveAlert answer an empty alert when
 * given nothing to list.
 */
#include "app/AppExtention/Document/OfflineClips.h"

#include "platform/MainThread.h"

#include <QFileInfo>
#include <QSet>

namespace OfflineClips {

namespace {

// The key decides what counts as a repeat, while name is what shows, so two clips at one path
// appear once even when their names differ.
void appendOnce(QStringList &names, QSet<QString> &seen, const QString &key, const QString &name)
{
    if (seen.contains(key))
        return;
    seen.insert(key);
    names.append(name);
}

} // namespace

QString clipName(const MediaData &clip)
{
    const QString name = QFileInfo(clip.path()).fileName();
    // A path with no file-name part, either empty or ending in a slash, falls back to the clip's
    // own name.
    return name.isEmpty() ? clip.name() : name;
}

QStringList offlineClipNames(const ProjectContents &contents)
{
    QStringList names;
    QSet<QString> seen;
    for (const auto &clip : ProjectPackage::packageMedia(contents)) {
        // An empty slot (no music chosen) is no clip at all.
        if (clip && clip->isOffline() && !clip->path().isEmpty())
            appendOnce(names, seen, clip->path(), clipName(*clip));
    }
    return names;
}

QStringList titlesWithOfflineClips(const QList<DVDTitleDataRef> &titles)
{
    QStringList names;
    for (const auto &title : titles) {
        // Null titles, and titles whose nameWithOfflineClips is empty, leave no entry.
        if (const QString named = title ? title->nameWithOfflineClips() : QString();
            !named.isEmpty())
            names.append(named);
    }
    return names;
}

QList<LostFile> clipsWhoseFilesWentOffline(const QList<DVDTitleDataRef> &titles)
{
    DW_ASSERT_MAIN_THREAD(return {});
    QList<LostFile> lost;
    // A clip is checked once, however often it is listed.
    QSet<const MediaData *> checked;
    for (const auto &title : titles) {
        if (!title)
            continue;
        for (const auto &clip : title->mediaArray()) {
            // Clips already offline are not checked again. A clip is marked checked before its
            // state is read, so any later listing of it is skipped whatever the answer.
            if (!clip || clip->isOffline() || checked.contains(clip.get()))
                continue;
            checked.insert(clip.get());
            switch (clip->checkFileNow()) {
            case MediaData::FileState::Same:
                // This continue moves on to the next clip, so an unchanged file adds nothing.
                continue;
            case MediaData::FileState::Missing:
                lost.append(
                    {title, clip, QStringLiteral("its file %1 is gone").arg(clip->openedPath())});
                break;
            case MediaData::FileState::NotRegular:
                lost.append(
                    {title,
                     clip,
                     QStringLiteral("%1 is no regular file any more").arg(clip->openedPath())});
                break;
            case MediaData::FileState::Changed:
                lost.append({title,
                             clip,
                             QStringLiteral("another file stands at %1 than the one it read")
                                 .arg(clip->openedPath())});
                break;
            }
        }
    }
    return lost;
}

AlertMessage openAlert(const QStringList &clipNames, bool limitReached)
{
    if (clipNames.isEmpty())
        return {};
    AlertMessage alert;
    alert.key = QStringLiteral("These clips could not be opened:");
    alert.names = clipNames;
    // limitReached only chooses which advice follows the names; the names themselves are the same
    // list either way.
    alert.informativeKey
        = limitReached
              ? QStringLiteral("Too many files are open: every clip keeps its file open. Raise the "
                               "limit of open files, or split the project, then open it again.")
              : QStringLiteral("Their titles stay without them. Check that the files exist and "
                               "can be read, then open the project again.");
    return alert;
}

AlertMessage missingAtSaveAlert(const QStringList &missingPaths)
{
    if (missingPaths.isEmpty())
        return {};
    AlertMessage alert;
    alert.key = QStringLiteral(
        "These clips could not be kept in the project because their files are missing:");
    QSet<QString> seen;
    // Names show by file name, once per path, while reason keeps every path in full, one per line,
    // repeats included.
    for (const QString &path : missingPaths)
        appendOnce(alert.names, seen, path, QFileInfo(path).fileName());
    alert.reason = missingPaths.join(QLatin1Char('\n'));
    return alert;
}

AlertMessage burnAlert(const QStringList &titleNames)
{
    if (titleNames.isEmpty())
        return {};
    AlertMessage alert;
    alert.key = QStringLiteral("These titles have clips whose files are missing:");
    alert.names = titleNames;
    alert.informativeKey = QStringLiteral("Find the files or remove the titles, then try again.");
    return alert;
}

AlertMessage outOfFilesAtSaveAlert(const QString &reason)
{
    // There is no empty check here: the alert always carries its key and advice, with reason as
    // given.
    AlertMessage alert;
    alert.key = QStringLiteral("The project could not be saved because too many files are open.");
    alert.informativeKey = QStringLiteral(
        "Every clip keeps its file open. Remove some clips, or raise the limit of open files, "
        "then save again.");
    alert.reason = reason;
    return alert;
}

} // namespace OfflineClips
