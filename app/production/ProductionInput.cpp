/*
 * Copies the project for a production run by archiving its disc, style records and settings on the
 * main thread, then reading the archive back into a ProductionInput of new objects. Archiving also
 * records, as user info for unarchiving, the package path, the stills already known and the file
 * identities, and counts the clips already offline. readBack compares the copy's offline count
 * with that count to detect clips that failed to open again. copyOf and fromController run both
 * halves in one call, while archiveController only archives. carryIn attaches the settings, the
 * records and the copied disc to a production disc under fixed keys.
 */
#include "app/production/ProductionInput.h"

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"

#include <QVariantMap>

namespace {

// These three keys name the parts of the archive's root map.
const QString kDvdKey = QStringLiteral("dvd");
const QString kRecordsKey = QStringLiteral("records");
const QString kSettingsKey = QStringLiteral("settings");
// These two keys store the records and the copied disc on a production disc in carryIn.
const QString kRecordsOfDiscKey = QStringLiteral("discwright.production.records");
const QString kProjectOfDiscKey = QStringLiteral("discwright.production.project");

template <class T> std::shared_ptr<T> objectOf(const QVariant &value)
{
    // Null when the value holds no object or an object of another type.
    return std::dynamic_pointer_cast<T>(platform::objectFromVariant(value));
}

// The clips whose stills a run may draw: every title's and the warning video.
QList<MediaDataRef> clipsWithPictures(const DVDLibrary &dvd, const TempDvdDataRef &settings)
{
    QList<MediaDataRef> clips;
    // Only project titles add clips, each adding its whole media array.
    for (const ObjectRef &object : dvd.titles()) {
        if (const auto title = std::dynamic_pointer_cast<DVDTitleData>(object))
            clips.append(title->mediaArray());
    }
    if (settings) {
        if (const auto warning = std::dynamic_pointer_cast<MediaData>(settings->warningMedia()))
            clips.append(warning);
    }
    return clips;
}

// Every clip the copy opens: the titles', the pages' music and the warning video.
QList<MediaDataRef> clipsWithFiles(const DVDLibrary &dvd, const TempDvdDataRef &settings)
{
    QList<MediaDataRef> clips = clipsWithPictures(dvd, settings);
    // Null pages and music that is not a MediaData are skipped.
    for (const DVDMenuRef &page : dvd.menus()) {
        if (const auto music = page ? std::dynamic_pointer_cast<MediaData>(page->music()) : nullptr)
            clips.append(music);
    }
    return clips;
}

// The clips of the disc's titles, its pages' music and the warning video that have no media.
qsizetype offlineClipCount(const DVDLibrary &dvd, const TempDvdDataRef &settings)
{
    // A clip listed twice counts twice. Both counts compared in readBack come from this same walk,
    // so they remain comparable.
    qsizetype offline = 0;
    for (const auto &clip : clipsWithFiles(dvd, settings))
        if (clip && clip->isOffline())
            ++offline;
    return offline;
}

} // namespace

std::optional<ProductionInput> ProductionInput::copyOf(const DVDLibraryRef &dvd,
                                                       const TempEditDataList &records,
                                                       const TempDvdDataRef &settings,
                                                       const QString &packagePath,
                                                       QString *error)
{
    // An archive failure stops here with the error archive left.
    const std::optional<Archived> archived = archive(dvd, records, settings, packagePath, error);
    if (!archived)
        return std::nullopt;
    return archived->readBack(error);
}

std::optional<ProductionInput::Archived> ProductionInput::archive(const DVDLibraryRef &dvd,
                                                                  const TempEditDataList &records,
                                                                  const TempDvdDataRef &settings,
                                                                  const QString &packagePath,
                                                                  QString *error)
{
    // A fresh Later that no step has advanced is handed to the general overload.
    platform::KeyedArchiver::Later walk;
    return archive(walk, dvd, records, settings, packagePath, error);
}

ObjectList ProductionInput::partsOf(const DVDLibrary &dvd, const TempEditDataList &records)
{
    // Off the main thread this answers an empty list. Otherwise the order is titles, then the
    // elements of each non-null page, then the records, with null elements and records kept.
    DW_ASSERT_MAIN_THREAD(return {});
    ObjectList parts = dvd.titles();
    for (const DVDMenuRef &page : dvd.menus()) {
        if (!page)
            continue;
        for (const DVDMenuItemRef &item : page->items())
            parts.append(item);
    }
    for (const auto &record : records)
        parts.append(record);
    return parts;
}

std::optional<ProductionInput::Archived>
ProductionInput::archive(platform::KeyedArchiver::Later &walked,
                         const DVDLibraryRef &dvd,
                         const TempEditDataList &records,
                         const TempDvdDataRef &settings,
                         const QString &packagePath,
                         QString *error)
{
    // Off the main thread this answers nullopt without writing an error.
    DW_ASSERT_MAIN_THREAD(return std::nullopt);
    if (!dvd) {
        if (error)
            *error = QStringLiteral("the project has no disc model");
        return std::nullopt;
    }
    QVariantList recordList;
    for (const auto &record : records)
        recordList.append(QVariant::fromValue(ObjectRef(record)));
    QVariantMap root;
    root.insert(kDvdKey, QVariant::fromValue(ObjectRef(dvd)));
    root.insert(kRecordsKey, recordList);
    // Without settings, a new default TempDvdData is archived, so readBack, which fails without
    // settings, still finds one.
    root.insert(
        kSettingsKey,
        QVariant::fromValue(ObjectRef(settings ? settings : std::make_shared<TempDvdData>())));
    Archived archived;
    // A null archive means finish failed, and the error is whatever finish left.
    archived.archive = walked.finish(root, error);
    if (!archived.archive)
        return std::nullopt;
    // The clips find their copies in the package by this path, not by asking the window. Their
    // stills are those the project's clips show: decoding each clip again here would hold the
    // window for tenths of a second per clip before the run could start.
    archived.userInfo = {{MediaData::packagePathInfoKey(), packagePath},
                         {MediaData::previewImagesInfoKey(),
                          MediaData::knownPreviews(clipsWithPictures(*dvd, settings))},
                         {MediaData::fileIdentitiesInfoKey(),
                          MediaData::knownFiles(clipsWithFiles(*dvd, settings))}};
    archived.packagePath = packagePath;
    // This is the baseline for readBack: clips already offline in the project are not counted as
    // lost.
    archived.offlineClips = offlineClipCount(*dvd, settings);
    return archived;
}

std::optional<ProductionInput> ProductionInput::Archived::readBack(QString *error,
                                                                   QStringList *lostTitles) const
{
    // A missing archive or empty data gives nullopt. Only data() can write the error on that path.
    const QByteArray bytes = archive ? archive->data(error) : QByteArray();
    if (bytes.isEmpty())
        return std::nullopt;
    // The user info from archiving lets the copied clips find the package and the known stills and
    // files.
    const QVariant copied = platform::KeyedUnarchiver::unarchive(bytes, userInfo, error);
    const QVariantMap map = copied.toMap();
    ProductionInput input;
    input.dvd = objectOf<DVDLibrary>(map.value(kDvdKey));
    input.settings = objectOf<TempDvdData>(map.value(kSettingsKey));
    for (const QVariant &value : map.value(kRecordsKey).toList()) {
        // Records that do not come back as TempEditData are dropped silently.
        if (auto record = objectOf<TempEditData>(value))
            input.records.append(record);
    }
    input.packagePath = packagePath;
    if (!input.dvd || !input.settings) {
        // An error already written during unarchiving is kept rather than replaced.
        if (error && error->isEmpty())
            *error = QStringLiteral("the copy of the project cannot be read back");
        return std::nullopt;
    }
    // The copy opens every clip again: one that does not open here (its file removed or replaced
    // since the window read it, no more files to spare) would be a title that plays nothing
    // behind its button.
    const qsizetype lost = offlineClipCount(*input.dvd, input.settings) - offlineClips;
    // For example, 2 clips offline at archiving and 5 after reading back means 3 were lost and the
    // copy fails. A lower count passes.
    if (lost > 0) {
        // The names cover every title with offline clips, including clips that were already
        // offline before the copy.
        const QStringList titles = offlineTitleNames(input.dvd->titles());
        if (error) {
            *error = QStringLiteral("%1 clips could not be opened again for the copy").arg(lost);
            if (!titles.isEmpty())
                *error += QStringLiteral(": ") + titles.join(QStringLiteral("; "));
        }
        if (lostTitles)
            *lostTitles = titles;
        return std::nullopt;
    }
    return input;
}

std::optional<ProductionInput::Archived>
ProductionInput::archiveController(MainWindowControllerInterface &controller, QString *error)
{
    return archive(controller.dvd(),
                   controller.tempDataArray(),
                   controller.tempDvdData(),
                   controller.pathForResourcePath(QString()),
                   error);
}

std::optional<ProductionInput>
ProductionInput::fromController(MainWindowControllerInterface &controller, QString *error)
{
    return copyOf(controller.dvd(),
                  controller.tempDataArray(),
                  controller.tempDvdData(),
                  controller.pathForResourcePath(QString()),
                  error);
}

QStringList ProductionInput::offlineTitleNames(const ObjectList &titles)
{
    QStringList names;
    for (const ObjectRef &object : titles) {
        const auto title = std::dynamic_pointer_cast<DVDTitleData>(object);
        // Null titles and titles whose name comes back empty are left out.
        if (const QString named = title ? title->nameWithOfflineClips() : QString();
            !named.isEmpty())
            names.append(named);
    }
    return names;
}

TempDvdDataRef ProductionInput::settingsOfDisc(const DVDLibrary &disc)
{
    return TempDvdData::carriedBy(disc);
}

void ProductionInput::carryIn(DVDLibrary &disc) const
{
    // The records are stored as a list of objects, and the copied editing disc is stored alongside
    // them.
    TempDvdData::carryOn(disc, settings);
    QVariantList kept;
    for (const auto &record : records)
        kept.append(QVariant::fromValue(ObjectRef(record)));
    disc.setObjectForKey(kept, kRecordsOfDiscKey);
    disc.setObjectForKey(QVariant::fromValue(ObjectRef(dvd)), kProjectOfDiscKey);
}
