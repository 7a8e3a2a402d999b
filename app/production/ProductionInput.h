#pragma once

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "platform/KeyedArchiver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class MainWindowControllerInterface;

/**
 * Everything a production run reads of the project, copied on the main thread when Burn is
 * pressed: the disc with its pages and titles, the style records, the disc-wide settings and the
 * package path. The copy goes through the keyed archive, as a save does, so that no object of it
 * (clips and their open media included) is shared with what the windows go on editing; the run
 * may then read it from any thread without a lock.
 *
 * A value; made on the main thread, then owned by the run.
 */
struct ProductionInput
{
    DVDLibraryRef dvd;
    TempEditDataList records;
    TempDvdDataRef settings;
    QString packagePath;

    // A copy of the given objects; nullopt, with error set, when they cannot be archived or read
    // back. Clips open their copies in packagePath when it holds them. Main thread.
    static std::optional<ProductionInput> copyOf(const DVDLibraryRef &dvd,
                                                 const TempEditDataList &records,
                                                 const TempDvdDataRef &settings,
                                                 const QString &packagePath,
                                                 QString *error = nullptr);
    // A copy of the controller's project. Main thread.
    static std::optional<ProductionInput> fromController(MainWindowControllerInterface &controller,
                                                         QString *error = nullptr);

    // The copy in its two halves, for a caller that must not hold the main thread while the
    // clips of a large project open again (a few ms each): the archive is taken on the main
    // thread, where the objects are edited; reading it back opens the clips, on any thread.
    struct Archived
    {
        // Its pictures become PNG in readBack, on the reading thread.
        std::shared_ptr<const platform::KeyedArchiver::Pending> archive;
        QVariantMap userInfo;
        QString packagePath;
        // Clips of the project that were offline when it was archived: the copy may have no more.
        qsizetype offlineClips = 0;

        // The copy; nullopt, with error set, when it cannot be read back. A copy with more
        // offline clips than the project had (a clip's file removed or replaced since the window
        // read it) is none: lostTitles then names each title of the copy that has an offline
        // clip, with those clips (offlineTitleNames). Any thread.
        std::optional<ProductionInput> readBack(QString *error = nullptr,
                                                QStringList *lostTitles = nullptr) const;
    };
    // The first half of copyOf. Main thread.
    static std::optional<Archived> archive(const DVDLibraryRef &dvd,
                                           const TempEditDataList &records,
                                           const TempDvdDataRef &settings,
                                           const QString &packagePath,
                                           QString *error = nullptr);
    // The first half of fromController. Main thread.
    static std::optional<Archived> archiveController(MainWindowControllerInterface &controller,
                                                     QString *error = nullptr);
    // archive in parts (ProductionInputWalk): the objects of the project that the walk may take
    // ahead of the rest, each a few dozen keyed records at most (the titles, the pages' elements,
    // the style records); then archive with what walked took ahead. Main thread.
    static ObjectList partsOf(const DVDLibrary &dvd, const TempEditDataList &records);
    static std::optional<Archived> archive(platform::KeyedArchiver::Later &walked,
                                           const DVDLibraryRef &dvd,
                                           const TempEditDataList &records,
                                           const TempDvdDataRef &settings,
                                           const QString &packagePath,
                                           QString *error = nullptr);

    // The settings the menu pages of a production disc are drawn with (the highlight colour and
    // border), as the disc carries them; null for a disc that carries none (the editing disc).
    static TempDvdDataRef settingsOfDisc(const DVDLibrary &disc);
    // Each title of titles that has an offline clip, as "title: clip, clip" (the clips by the
    // file names of their paths), in title order. Any thread that may read the titles.
    static QStringList offlineTitleNames(const ObjectList &titles);
    // Makes disc carry the input: its settings, and its disc and records, which hold the titles
    // the pages' elements lead to (an element holds its jump weakly).
    void carryIn(DVDLibrary &disc) const;
};
