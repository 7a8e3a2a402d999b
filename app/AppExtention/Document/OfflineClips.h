#pragma once

// The clips of a project that have no media (offline), named the way a person knows them, and the
// alerts that tell of them: after an open, after a save that could not keep them, and before a
// disc is made with them. Every list goes through AlertMessage::names, so an alert stays short
// for any count.
//
// Plain functions over the model. Any thread that may read the objects given (the main thread for
// the editing project, the reading thread for a project just read).

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Function/AlertMessage.h"

#include <QStringList>

namespace OfflineClips {

// The file name of the clip's source path: what the person imported.
QString clipName(const MediaData &clip);

// The clips of the project without media, in package order (titles, music, warning video), each
// file named once.
QStringList offlineClipNames(const ProjectContents &contents);

// The titles among titles that hold an offline clip, in their order, each named with those clips
// ("title: clip, clip").
QStringList titlesWithOfflineClips(const QList<DVDTitleDataRef> &titles);

// A clip whose file went, with its title and why it goes offline (for the log).
struct LostFile
{
    DVDTitleDataRef title;
    MediaDataRef clip;
    QString reason;
};
// Checks the file of every clip of titles that has media, and writes nothing: a clip whose file
// was removed, is no longer a regular file (or block device) or is another file than the one it
// read is answered, in title and clip order, with the reason it goes offline (the project marks
// it so: EditingProject::takeClipsWhoseFilesWentOffline). Main thread.
QList<LostFile> clipsWhoseFilesWentOffline(const QList<DVDTitleDataRef> &titles);

// Empty without names. "These clips could not be opened:" and the clips, after an open;
// limitReached when the process had no more files to spare for them.
AlertMessage openAlert(const QStringList &clipNames, bool limitReached = false);
// Empty without paths. After a save: the clips whose files were missing, named by file, once each.
AlertMessage missingAtSaveAlert(const QStringList &missingPaths);
// Empty without names. Before a disc is made: the titles whose clips have no file, as
// titlesWithOfflineClips names them.
AlertMessage burnAlert(const QStringList &titleNames);
// A save that failed because no more files could be opened; reason is the diagnostic.
AlertMessage outOfFilesAtSaveAlert(const QString &reason);

} // namespace OfflineClips
