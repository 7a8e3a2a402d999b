/*
 * Holds the single editing project: the disc, its style records and the disc-wide data. Every
 * change to them passes through here. Each mutation runs through commit: aboutToChange, the
 * change, optionally the edited mark through changed(), then its announcing signals. Every change
 * signal raises a generation counter, which together with the record context's redraw requests
 * tells observers the project moved. Dialogs and editors wrap their writes in edits (startEdit,
 * then apply or rollback). Edits nest, mark the project at most once, and at close compare
 * archived snapshots of the records they touched to catch writes made around the signals. The
 * edited mark is a change count, reset by setEdited(false) and held at zero for an untitled
 * project with no titles.
 */
#include "app/AppExtention/Document/EditingProject.h"

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/DVDMenuItemFindTempEditData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/DocumentLog.h"
#include "app/AppExtention/Document/MenuPageEdits.h"
#include "app/AppExtention/Document/NewProjectBuilder.h"
#include "app/AppExtention/Document/OfflineClips.h"
#include "app/AppExtention/Document/ProjectRecordContext.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/SubMenuDepth.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/production/ProductionDiscModel.h"
#include "platform/KeyedArchiver.h"
#include "platform/MainThread.h"

#include <QSet>
#include <utility>

using namespace Discwright;

// Starts from the new project NewProjectBuilder::build() makes, on the main thread only.
EditingProject::EditingProject(QObject *parent)
    : QObject(parent)
{
    DW_ASSERT_MAIN_THREAD();
    const ProjectContents contents = NewProjectBuilder::build();
    m_dvd = contents.dvd;
    m_tempDataArray = contents.tempDataArray;
    m_tempDvdData = contents.tempDvdData;
    // The context is made before adoptRecords, which installs it on the disc and joins every title
    // and style record to it.
    m_recordContext = std::make_shared<ProjectRecordContext>(*this);
    adoptRecords();
    // Pagination and jumps are derived once before any view reads the disc.
    m_dvd->updateDVDMenu();
    // Every signal that names a change counts, whoever made it: the walkers of the project need
    // no list of the edits kept apart from the signals.
    const auto count = [this] { ++m_changeGeneration; };
    connect(this, &EditingProject::titlesInserted, this, count);
    connect(this, &EditingProject::titlesRemoved, this, count);
    connect(this, &EditingProject::titleMoved, this, count);
    connect(this, &EditingProject::titleChanged, this, count);
    connect(this, &EditingProject::pageItemsChanged, this, count);
    connect(this, &EditingProject::pageItemsRewired, this, count);
    connect(this, &EditingProject::styleRecordChanged, this, count);
    connect(this, &EditingProject::pageAdded, this, count);
    connect(this, &EditingProject::pageRemoved, this, count);
    connect(this, &EditingProject::settingsChanged, this, count);
    connect(this, &EditingProject::projectReplaced, this, count);
    connect(this, &EditingProject::pagesRebuilt, this, count);
}

quint64 EditingProject::changeGeneration() const
{
    DW_ASSERT_MAIN_THREAD(return 0);
    // The sum only ever grows, so a walker compares it with an earlier reading; it is not a count
    // of edits. The cast holds because the constructor made a ProjectRecordContext.
    return m_changeGeneration
           + static_cast<const ProjectRecordContext &>(*m_recordContext).redrawRequests();
}

EditingProject::~EditingProject()
{
    // The context is shared with the disc and the records and may outlive this object, so it is
    // told first that the project is gone.
    static_cast<ProjectRecordContext &>(*m_recordContext).forgetProject();
    // The disc is cleared only while it still carries this project's context; a disc that has
    // another context keeps it.
    if (m_dvd && RecordContext::of(*m_dvd) == m_recordContext)
        RecordContext::installOn(*m_dvd, nullptr);
}

RecordContextRef EditingProject::recordContext() const
{
    return m_recordContext;
}

void EditingProject::adoptRecords()
{
    // The disc gets the context first, then each title, then each non-null style record.
    RecordContext::installOn(*m_dvd, m_recordContext);
    for (const DVDTitleDataRef &title : titles())
        title->joinProject(m_recordContext);
    for (const TempEditDataRef &record : m_tempDataArray) {
        if (record)
            record->joinProject(m_recordContext);
    }
}

// --- The project's objects ------------------------------------------------------------------------------------

DVDLibraryRef EditingProject::dvd() const
{
    return m_dvd;
}

TempEditDataList EditingProject::tempDataArray() const
{
    return m_tempDataArray;
}

TempDvdDataRef EditingProject::tempDvdData() const
{
    return m_tempDvdData;
}

QString EditingProject::packagePath() const
{
    return m_packagePath;
}

// No separator is inserted: "/p/Disc.e" and "/Assets/x.png" give "/p/Disc.e/Assets/x.png". The
// result is empty while untitled.
QString EditingProject::pathForResourcePath(const QString &relativePath) const
{
    return m_packagePath.isEmpty() ? QString() : m_packagePath + relativePath;
}

// --- Reads ----------------------------------------------------------------------------------------

QList<DVDTitleDataRef> EditingProject::titles() const
{
    QList<DVDTitleDataRef> list;
    // Objects in the disc's title list that are not DVDTitleData are left out, so indexes here
    // follow this filtered list.
    for (const ObjectRef &object : m_dvd->titles())
        if (auto title = std::dynamic_pointer_cast<DVDTitleData>(object))
            list << title;
    return list;
}

qsizetype EditingProject::titleCount() const
{
    // Each call rebuilds the filtered list, as indexOfTitle does.
    return titles().size();
}

qsizetype EditingProject::indexOfTitle(const DVDTitleDataRef &title) const
{
    return titles().indexOf(title);
}

bool EditingProject::hasTitleWithClips() const
{
    for (const DVDTitleDataRef &title : titles())
        if (!title->mediaArray().isEmpty())
            return true;
    return false;
}

qint64 EditingProject::estimatedBytes() const
{
    DiscSizeEstimate::DiscContent content;
    content.noMenu = m_dvd->noMenu();
    // The titles that an element leads to, in one walk of the pages: asking each title for its
    // element walks every element once a title, and the gauge is refreshed at every change.
    QSet<const QObject *> placed;
    // Pages are walked once to collect the titles that some element leads to.
    for (const DVDMenuRef &page : m_dvd->menus()) {
        if (!page)
            continue;
        for (const DVDMenuItemRef &item : page->items()) {
            // Only title slots with a jump count. A jump to anything other than a listed title
            // never matches below.
            if (item && item->isTitleSlot() && item->jump())
                placed.insert(item->jump().get());
        }
    }
    for (const DVDTitleDataRef &title : titles()) {
        DiscSizeEstimate::DiscContent::Title entry;
        entry.placedOnMenu = placed.contains(title.get());
        for (const MediaDataRef &media : title->mediaArray())
            if (media->movie())
                entry.clipSeconds.push_back(double(media->movie()->trimArrayDuration()) / 1e6);
        content.titles.push_back(std::move(entry));
    }
    // The warning clip counts only when flagged, stored as MediaData and backed by a movie.
    if (m_tempDvdData->dvdHasWarningMedia())
        if (auto warning = std::dynamic_pointer_cast<MediaData>(m_tempDvdData->dvdWarningMedia()))
            if (warning->movie())
                content.warningSeconds = double(warning->movie()->trimDuration()) / 1e6;
    for (const auto &page : m_dvd->menus())
        content.pageSeconds.push_back(page->duration());
    // The estimate takes the disc's bitrate as it stands.
    return DiscSizeEstimate::estimatedBytes(content, m_dvd->dvdBitrate());
}

DVDLibraryResource &EditingProject::templateLibrary() const
{
    // A library shared by every caller, not owned by this project.
    return *DVDLibraryResource::share();
}

// --- The whole project ------------------------------------------------------------------------------

void EditingProject::setContents(const ProjectContents &contents)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(contents.dvd && contents.tempDvdData, return );
    // An edit open on the old contents ends with them: its records are no longer the project's.
    m_editDepth = 0;
    m_editLabel.clear();
    m_editBefore.clear();
    m_editChanged = false;
    m_waitingTitles.clear();
    // The final false leaves the edited mark alone; newProject and the readers set it themselves.
    commit(
        [&] {
            // The old disc loses the context only when it is being replaced and still carries this
            // project's context.
            if (m_dvd != contents.dvd && RecordContext::of(*m_dvd) == m_recordContext)
                RecordContext::installOn(*m_dvd, nullptr);
            m_dvd = contents.dvd;
            m_tempDataArray = contents.tempDataArray;
            m_tempDvdData = contents.tempDvdData;
            adoptRecords();
            // Pagination, the titles' picture size and the jumps follow the contents before
            // anyone looks.
            m_dvd->updateDVDMenu();
        },
        [&] { emit projectReplaced(); },
        false);
}

void EditingProject::setPackagePath(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Setting the same path again emits nothing.
    if (m_packagePath == path)
        return;
    m_packagePath = path;
    emit packagePathChanged(path);
}

void EditingProject::newProject(qint64 bitrateKbps)
{
    DW_ASSERT_MAIN_THREAD(return );
    // The path is cleared before the contents change, so listeners to projectReplaced already see
    // an untitled project.
    setPackagePath(QString());
    setContents(NewProjectBuilder::build(bitrateKbps));
    // A new project starts unedited.
    setEdited(false);
}

void EditingProject::setStyleRecords(const TempEditDataList &records)
{
    // adoptRecords also reinstalls the context on the disc and rejoins every title, not only the
    // new records.
    m_tempDataArray = records;
    adoptRecords();
}

// --- Titles -----------------------------------------------------------------------------------------

void EditingProject::setDiscTitles(const QList<DVDTitleDataRef> &titles)
{
    // The disc's list takes the titles as plain objects.
    ObjectList objects;
    for (const DVDTitleDataRef &title : titles)
        objects << title;
    m_dvd->setTitles(objects);
    adoptRecords();
    // Pagination, the titles' video size and the jumps follow the list.
    m_dvd->updateDVDMenu();
}

void EditingProject::insertTitles(qsizetype row,
                                  const QList<DVDTitleDataRef> &added,
                                  const DVDMenuRef &placeOn)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (added.isEmpty())
        return;
    auto list = titles();
    // Clamped into range: -3 becomes 0, and a row past the end appends.
    row = std::clamp<qsizetype>(row, 0, list.size());
    commit(
        [&] {
            for (qsizetype i = 0; i < added.size(); ++i)
                list.insert(row + i, added[i]);
            // Title items are placed only on a page of this disc, and only when the disc has
            // menus.
            if (placeOn && !m_dvd->noMenu() && m_dvd->menus().contains(placeOn)) {
                const auto prototype = TitlePageEdits::aNewMenuTitleItem(m_dvd->aspectType());
                // The records are edited on a copy: the page's items may look their project up.
                TempEditDataList records = tempDataArray();
                for (const DVDTitleDataRef &title : added)
                    MenuTitleItems::importTitle(*placeOn, title, prototype.get(), records);
                setStyleRecords(records);
            }
            // The disc's list changes last, and its updateDVDMenu then sees the new records as
            // well.
            setDiscTitles(list);
        },
        [&] { emit titlesInserted(row, added.size()); });
}

void EditingProject::removeTitles(qsizetype row, qsizetype count)
{
    DW_ASSERT_MAIN_THREAD(return );
    auto list = titles();
    // Out-of-range requests are refused without a change or a signal.
    DW_ASSERT(row >= 0 && count > 0 && row + count <= list.size(), return );
    commit(
        [&] {
            list.remove(row, count);
            setDiscTitles(list);
        },
        [&] { emit titlesRemoved(row, count); });
}

void EditingProject::moveTitle(qsizetype from, qsizetype to)
{
    DW_ASSERT_MAIN_THREAD(return );
    auto list = titles();
    DW_ASSERT(from >= 0 && from < list.size() && to >= 0 && to < list.size(), return );
    // A move onto its own row is no change and emits nothing.
    if (from == to)
        return;
    commit(
        [&] {
            list.move(from, to);
            setDiscTitles(list);
        },
        [&] { emit titleMoved(from, to); });
}

void EditingProject::renameTitle(qsizetype row, const QString &name)
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto list = titles();
    DW_ASSERT(row >= 0 && row < list.size(), return );
    // An unchanged name neither marks the project nor emits.
    if (list[row]->name() == name)
        return;
    commit([&] { list[row]->setName(name); }, [&] { emit titleChanged(row); });
}

// For a title already written directly: marks the project and announces it. The in-place flag is
// true only during the emit.
void EditingProject::noteTitleChanged(const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return );
    const qsizetype row = indexOfTitle(title);
    DW_ASSERT(row >= 0, return );
    changed();
    m_titleChangeInPlace = true;
    emit titleChanged(row);
    m_titleChangeInPlace = false;
}

QList<DVDTitleDataRef>
EditingProject::takeClipsWhoseFilesWentOffline(const QList<DVDTitleDataRef> &titles)
{
    DW_ASSERT_MAIN_THREAD(return {});
    QList<DVDTitleDataRef> ours;
    // Only titles still in this project are checked.
    for (const DVDTitleDataRef &title : titles)
        if (title && indexOfTitle(title) >= 0)
            ours.append(title);
    const QList<OfflineClips::LostFile> lost = OfflineClips::clipsWhoseFilesWentOffline(ours);
    if (lost.isEmpty())
        return {};
    QList<DVDTitleDataRef> went;
    // Each title appears once, in the order of its first lost file.
    for (const OfflineClips::LostFile &file : lost)
        if (!went.contains(file.title))
            went.append(file.title);
    // A file that went is no edit of the person's: the project stays as edited as it was.
    commit(
        [&] {
            // The final false keeps the mark as it was: a lost file is not the user's edit.
            for (const OfflineClips::LostFile &file : lost)
                file.clip->setFileLost(file.reason);
        },
        [&] {
            for (const DVDTitleDataRef &title : std::as_const(went)) {
                m_titleChangeInPlace = true;
                // The rows are looked up again, and the title list is unchanged by the lost marks.
                emit titleChanged(indexOfTitle(title));
                m_titleChangeInPlace = false;
            }
        },
        false);
    return went;
}

// --- Pages and style records ------------------------------------------------------------------------

void EditingProject::setItemFrame(const DVDMenuRef &page,
                                  const DVDMenuItemRef &item,
                                  const QRectF &frame)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(page && item && page->items().contains(item), return );
    // The same frame is no change: no mark, no signal.
    if (item->frame() == frame)
        return;
    commit(
        [&] {
            item->setFrame(frame);
            // The style records' remembered old frames follow the moved item.
            MenuTitleItems::changeTempEditDataOldFrameWhenShapeViewMove(*item, tempDataArray());
        },
        [&] { emit pageItemsChanged(page); });
}

void EditingProject::setPageItems(const DVDMenuRef &page, const DVDMenuItemList &items)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(page, return );
    // No equality check is made: setting the same items still marks the project.
    commit([&] { page->setItems(items); }, [&] { emit pageItemsChanged(page); });
}

void EditingProject::notePageItemsChanged(const DVDMenuRef &page)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(page, return );
    changed();
    emit pageItemsChanged(page);
}

void EditingProject::appendStyleRecord(const TempEditDataRef &record)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(record, return );
    // A record already in the list is not added a second time.
    if (m_tempDataArray.contains(record))
        return;
    commit(
        [&] {
            m_tempDataArray << record;
            record->joinProject(m_recordContext);
        },
        [&] {
            emit styleRecordChanged(std::dynamic_pointer_cast<DVDMenuItem>(record->currentMedia()));
        });
}

TempEditDataRef EditingProject::styleRecordFor(const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    // The first record whose current media is the item wins.
    for (const TempEditDataRef &record : std::as_const(m_tempDataArray))
        if (record && record->currentMedia() == item)
            return record;
    TempEditDataList records;
    // The list passed in is scratch; only the returned record is appended.
    const TempEditDataRef record = MenuTitleItems::createTempEditDataWhenAddMenuItem(item, records);
    appendStyleRecord(record);
    return record;
}

void EditingProject::noteStyleRecordChanged(const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return );
    changed();
    emit styleRecordChanged(item);
}

DVDMenuItemRef EditingProject::importTitleOnPage(const DVDMenuRef &page,
                                                 const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    DW_ASSERT(page && title, return nullptr);
    // Any nonzero aspect type asks for prototype 1.
    const auto prototype = TitlePageEdits::aNewMenuTitleItem(m_dvd->aspectType() == 0 ? 0 : 1);
    // An empty slot takes the title without a prototype; a new item needs one.
    if (!prototype && !MenuTitleItems::blankMenuItmeWithoutData(*page))
        return nullptr;
    DVDMenuItemRef item;
    commit(
        [&] {
            TempEditDataList records = tempDataArray();
            item = MenuTitleItems::importTitle(*page, title, prototype.get(), records);
            setStyleRecords(records);
            // The element's still is taken from inside the title's kept pieces.
            if (item)
                TitlePageEdits::updateMenuItemTitleImage(*item, m_tempDataArray);
        },
        [&] { emit pageItemsChanged(page); });
    return item;
}

DVDMenuItemRef EditingProject::addTitleItemOnPage(const DVDMenuRef &page,
                                                  const DVDTitleDataRef &title,
                                                  const QRectF &frame)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    DW_ASSERT(page, return nullptr);
    const auto prototype = TitlePageEdits::aNewMenuTitleItem(m_dvd->aspectType() == 0 ? 0 : 1);
    // A new element always needs a prototype, so none means no change and a null result.
    if (!prototype)
        return nullptr;
    DVDMenuItemRef item;
    commit(
        [&] {
            TempEditDataList records = tempDataArray();
            item = MenuTitleItems::addNewTitleItem(*page, title, frame, prototype.get(), records);
            setStyleRecords(records);
            if (item)
                TitlePageEdits::updateMenuItemTitleImage(*item, m_tempDataArray);
        },
        [&] { emit pageItemsChanged(page); });
    return item;
}

qsizetype EditingProject::addTitlesForClips(const MediaDataList &clips,
                                            const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return 0);
    if (clips.isEmpty() || !title || indexOfTitle(title) < 0)
        return 0;
    // The kit works on copies of the lists, which the project then takes whole.
    QList<DVDTitleDataRef> list = titles();
    TempEditDataList records = tempDataArray();
    const qsizetype knownRecords = records.size();
    // The item and page leading to the title are found before the change, so the page signal goes
    // to that page.
    const auto [item, page] = TitlePageEdits::itemLeadingTo(*m_dvd, title);
    QList<DVDTitleDataRef> made;
    commit(
        [&] {
            made = TitlePageEdits::addNewMenuTitleWithMedias(*m_dvd, list, clips, title, records);
            // An empty result leaves the lists as they were; the commit itself still runs.
            if (made.isEmpty())
                return;
            setStyleRecords(records);
            setDiscTitles(list);
        },
        [&] {
            if (made.isEmpty())
                return;
            // Announced at the position of the first made title in the new list.
            emit titlesInserted(list.indexOf(made.first()), made.size());
            // Only the records the kit appended are announced: with 4 records before and 6 after,
            // records[4] and records[5].
            for (qsizetype i = knownRecords; i < records.size(); ++i)
                emit styleRecordChanged(
                    std::dynamic_pointer_cast<DVDMenuItem>(records[i]->currentMedia()));
            if (page)
                emit pageItemsChanged(page);
        });
    return made.size();
}

void EditingProject::rememberItemFrames(const DVDMenuItemList &items)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Remembering frames is bookkeeping and does not mark the project.
    commit(
        [&] {
            for (const DVDMenuItemRef &item : items)
                if (item)
                    MenuTitleItems::changeTempEditDataOldFrameWhenShapeViewMove(*item,
                                                                                m_tempDataArray);
        },
        [] {},
        false);
}

void EditingProject::fitTitleStillTimes(const MediaData &clip)
{
    DW_ASSERT_MAIN_THREAD(return );
    const DVDTitleDataRef title = clip.superData();
    // Clips whose title is not in this project are ignored.
    if (!title || indexOfTitle(title) < 0)
        return;
    commit(
        [&] { TitlePageEdits::updateMenuItemTitleImageWithMedia(*m_dvd, clip, m_tempDataArray); },
        [] {},
        false);
}

bool EditingProject::takeTitleStill(const TempEditDataRef &record, const QImage &still)
{
    DW_ASSERT_MAIN_THREAD(return false);
    // Only a record of this project takes the still.
    if (!record || !m_tempDataArray.contains(record))
        return false;
    // The record asks for its element's redraw itself.
    commit([&] { record->setTitleVideoImage(still); }, [] {}, false);
    return true;
}

void EditingProject::removeStyleRecord(const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(item, return );
    TempEditDataList records = m_tempDataArray;
    MenuTitleItems::removeTempDataWhenDeleteMenuItem(*item, records);
    // An unchanged size means nothing was removed, so there is no commit.
    if (records.size() == m_tempDataArray.size())
        return;
    commit([&] { m_tempDataArray = records; }, [&] { emit styleRecordChanged(item); });
}

DVDMenuRef EditingProject::addSubMenuPage(const DVDMenuItemRef &item, const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    DW_ASSERT(item, return nullptr);
    // Refused before anything changes: a page nested past the archive's bound would leave a
    // project that neither saves, burns nor is kept on a signal.
    if (!SubMenuDepth::canAddSubMenuPage(*m_dvd, item)) {
        qCWarning(Discwright::lcDocument).noquote()
            << QStringLiteral("a sub-menu page at depth %1 is refused: pages nest at most %2 deep")
                   .arg(SubMenuDepth::newSubMenuPageDepth(*m_dvd, item))
                   .arg(SubMenuDepth::kMaxPageDepth);
        return nullptr;
    }
    // The blank template page is required; without it nothing is made.
    if (!TitlePageEdits::blankTemplatePage(m_dvd->aspectType() == 0 ? 0 : 1))
        return nullptr;
    DVDMenuRef page;
    commit(
        [&] {
            TempEditDataList records = tempDataArray();
            page = TitlePageEdits::createNewSubMenuPageForItem(*m_dvd, item, title, records);
            setStyleRecords(records);
            // The item leads to its new chain, whose buttons lead back and on.
            m_dvd->updateDVDMenu();
        },
        [&] { emit pageAdded(page); });
    return page;
}

void EditingProject::changeAspect(qint64 from, qint64 to)
{
    DW_ASSERT_MAIN_THREAD(return );
    commit(
        [&] {
            // Sizes and frames change only when the aspect crosses between zero and nonzero. Going
            // from 1 to 2 sets just the type.
            if ((from != 0) != (to != 0)) {
                // The exact page size of the aspect, never a scaled one that drifts at every
                // switch.
                const QSizeF size = DVDMenu::menuSizeForAspectType(to);
                for (const auto &page : m_dvd->menus()) {
                    page->setMenuSize(size);
                    for (const DVDMenuItemRef &item : page->items())
                        if (item)
                            item->setFrame(
                                MenuPageEdits::frameForAspectChange(item->frame(), from, to));
                }
            }
            m_dvd->setAspectType(to);
            for (const auto &page : m_dvd->menus())
                if (page->use_menu_drawer())
                    if (auto drawer
                        = std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer()))
                        drawer->b_updateCurrentRenderWithNameOrSizeChanged();
        },
        [&] { emit settingsChanged(); });
    // The rebuild runs as a separate, uncounted commit after settingsChanged.
    updateDvdMenu();
}

DVDMenuRef EditingProject::addBlankPage()
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    const auto blank = TitlePageEdits::blankTemplatePage(m_dvd->aspectType() == 0 ? 0 : 1);
    if (!blank)
        return nullptr;
    // The template page is copied so it stays untouched.
    auto page = std::dynamic_pointer_cast<DVDMenu>(blank->copy());
    DW_ASSERT(page, return nullptr);
    commit(
        [&] {
            TempEditDataList records = tempDataArray();
            TitlePageEdits::removeAllTitlesInNewMenu(*page, false, records);
            setStyleRecords(records);
            auto menus = m_dvd->menus();
            menus << page;
            m_dvd->setMenus(menus);
        },
        [&] { emit pageAdded(page); });
    return page;
}

void EditingProject::removePage(const DVDMenuRef &page)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(page && m_dvd->menus().contains(page), return );
    commit(
        [&] {
            // The page is deleted first, then updateDVDMenu re-derives the jumps without it.
            m_dvd->deleteDVDMenu(page);
            // The chains that held the page close up behind it.
            m_dvd->updateDVDMenu();
        },
        [&] { emit pageRemoved(page); });
}

bool EditingProject::requestDeleteItems(const DVDMenuRef &page, const DVDMenuItemList &selection)
{
    DW_ASSERT_MAIN_THREAD(return false);
    // Refused without a change when the page is not this disc's or MenuPageEdits rejects the
    // selection.
    if (!page || !m_dvd->menus().contains(page)
        || !MenuPageEdits::deleteShapeSelectionEnable(selection))
        return false;
    // Each step is a change of the project's own, told as it is made.
    MenuPageEdits::deleteShapeViewSelections(*this, page, selection);
    return true;
}

bool EditingProject::requestDeleteTitleItems(const DVDMenuRef &page,
                                             const DVDMenuItemList &selection)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (!page || !m_dvd->menus().contains(page))
        return false;
    MenuPageEdits::deleteSelectedTitles(*this, page, selection);
    return true;
}

bool EditingProject::requestDeleteItem(const DVDMenuItemRef &item)
{
    DW_ASSERT_MAIN_THREAD(return false);
    // Only an item found on one of the disc's pages can be deleted.
    if (!item || !m_dvd->menuForItem(item))
        return false;
    MenuPageEdits::deleteDVDMenuItem(*this, item);
    return true;
}

DVDMenuRef EditingProject::requestDeleteSubMenuPage(const DVDMenuRef &page)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    // Only a page whose parent is a menu item counts as a sub-menu page.
    if (!page || !m_dvd->menus().contains(page)
        || !std::dynamic_pointer_cast<DVDMenuItem>(page->parent()))
        return nullptr;
    return MenuPageEdits::deleteCurrentSubMenu(*this, page);
}

void EditingProject::preparePageDrawers(
    const std::function<std::shared_ptr<BackgroundRenderData>()> &makeDrawer, bool renew)
{
    DW_ASSERT_MAIN_THREAD(return );
    DVDMenuList bare;
    DVDMenuList shown;
    // Pages without a drawer get one, switched off. With renew set, pages already using their
    // drawer have it refreshed.
    for (const auto &page : m_dvd->menus()) {
        if (!page->menu_drawer())
            bare.append(page);
        else if (renew && page->use_menu_drawer())
            shown.append(page);
    }
    // A page given its drawer now is not in use: only the drawers in use before renew.
    if (bare.isEmpty() && shown.isEmpty())
        return;
    commit(
        [&] {
            for (const DVDMenuRef &page : std::as_const(bare)) {
                // Switched off before the drawer is set, so the page does not start using it.
                page->setUse_menu_drawer(false);
                page->setMenu_drawer(makeDrawer());
            }
            for (const DVDMenuRef &page : std::as_const(shown))
                if (auto drawer
                    = std::dynamic_pointer_cast<BackgroundRenderData>(page->menu_drawer()))
                    drawer->b_updateCurrentRenderWithNameOrSizeChanged();
        },
        [] {},
        false);
}

// --- Settings ---------------------------------------------------------------------------------------

void EditingProject::setDvdBitrate(qint64 bitrateKbps)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Setting the same bitrate is no change.
    if (m_dvd->dvdBitrate() == bitrateKbps)
        return;
    commit([&] { m_dvd->setDvdBitrate(bitrateKbps); }, [&] { emit settingsChanged(); });
}

void EditingProject::setDiscType(DiscSizeEstimate::DiscType type)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_discType == type)
        return;
    // The disc the gauge measures against is no part of the package: no change to save.
    commit([&] { m_discType = type; }, [&] { emit settingsChanged(); }, false);
}

void EditingProject::setNoMenu(bool noMenu)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_dvd->noMenu() == noMenu)
        return;
    commit([&] { m_dvd->setNoMenu(noMenu); }, [&] { emit settingsChanged(); });
}

void EditingProject::noteSettingsChanged()
{
    DW_ASSERT_MAIN_THREAD(return );
    changed();
    emit settingsChanged();
}

void EditingProject::updateDvdMenu()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Uncounted: derived state is rebuilt, and every page is announced after pagesRebuilt.
    commit([&] { m_dvd->updateDVDMenu(); },
           [&] {
               emit pagesRebuilt();
               for (const auto &page : m_dvd->menus())
                   emit pageItemsChanged(page);
           },
           false);
}

// --- Requests of the title list and the canvas --------------------------------------------------------

namespace {

void insertClipsAt(MediaDataList &into, qsizetype at, const MediaDataList &clips)
{
    // Out-of-range positions append: for 3 clips, at -1 or 10 both insert at 3.
    if (at < 0 || at > into.size())
        at = into.size();
    for (qsizetype i = 0; i < clips.size(); ++i)
        into.insert(at + i, clips[i]);
}

} // namespace

bool EditingProject::requestRemoveClip(qsizetype row, qsizetype clip)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const auto list = titles();
    if (row < 0 || row >= list.size())
        return false;
    MediaDataList clips = list[row]->mediaArray();
    if (clip < 0 || clip >= clips.size())
        return false;
    commit(
        [&] {
            clips.removeAt(clip);
            list[row]->setMediaArray(clips);
        },
        [&] { emit titleChanged(row); });
    return true;
}

bool EditingProject::requestInsertClips(qsizetype row,
                                        qsizetype at,
                                        const MediaDataList &added,
                                        bool unfold)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const auto list = titles();
    // Refused when there are no clips or when any of them is null.
    if (row < 0 || row >= list.size() || added.isEmpty() || added.contains(nullptr))
        return false;
    const DVDTitleDataRef title = list[row];
    MediaDataList clips = title->mediaArray();
    // A clip already in the title refuses the whole insert.
    for (const MediaDataRef &clip : added)
        if (clips.contains(clip))
            return false;
    commit(
        [&] {
            // Each inserted clip is pointed at its new title before the list is set.
            insertClipsAt(clips, at, added);
            for (const MediaDataRef &clip : added)
                clip->setSuperData(title);
            title->setMediaArray(clips);
            if (unfold)
                title->setIsExpand(true);
        },
        [&] { emit titleChanged(row); });
    return true;
}

bool EditingProject::requestMoveClip(qsizetype row,
                                     qsizetype clip,
                                     qsizetype toRow,
                                     qsizetype toClip)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const auto list = titles();
    if (row < 0 || row >= list.size() || toRow < 0 || toRow >= list.size())
        return false;
    const DVDTitleDataRef from = list[row];
    const DVDTitleDataRef to = list[toRow];
    MediaDataList fromClips = from->mediaArray();
    if (clip < 0 || clip >= fromClips.size())
        return false;
    const MediaDataRef moving = fromClips.takeAt(clip);
    // Within one title the moving clip is taken out first, so toClip counts without it: [a,b,c]
    // moving 0 to 2 gives [b,c] and then [b,c,a].
    MediaDataList toClips = from == to ? fromClips : to->mediaArray();
    insertClipsAt(toClips, toClip, {moving});
    // A move back to the same place, such as clip 1 to 1, reports false and changes nothing.
    if (from == to && toClips == from->mediaArray())
        return false;
    commit(
        [&] {
            if (from == to) {
                from->setMediaArray(toClips);
            } else {
                from->setMediaArray(fromClips);
                to->setMediaArray(toClips);
                // Across titles the moved clip's owner changes as well.
                moving->setSuperData(to);
            }
        },
        [&] {
            emit titleChanged(row);
            if (to != from)
                emit titleChanged(toRow);
        });
    return true;
}

bool EditingProject::requestMoveClipsIntoTitle(qsizetype row, qsizetype intoRow, qsizetype toClip)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const auto list = titles();
    // A title cannot be merged into itself.
    if (row < 0 || row >= list.size() || intoRow < 0 || intoRow >= list.size() || row == intoRow)
        return false;
    const DVDTitleDataRef dragged = list[row];
    const DVDTitleDataRef target = list[intoRow];
    commit(
        [&] {
            const MediaDataList moving = dragged->mediaArray();
            MediaDataList clips = target->mediaArray();
            insertClipsAt(clips, toClip, moving);
            for (const MediaDataRef &clip : moving)
                clip->setSuperData(target);
            target->setMediaArray(clips);
            target->setIsExpand(true);
            // The dragged title is emptied but stays in the list.
            dragged->setMediaArray({});
        },
        [&] { emit titleChanged(intoRow); });
    return true;
}

bool EditingProject::requestClipToNewTitle(qsizetype row, qsizetype clip, qsizetype toRow)
{
    DW_ASSERT_MAIN_THREAD(return false);
    auto list = titles();
    if (row < 0 || row >= list.size())
        return false;
    const DVDTitleDataRef from = list[row];
    MediaDataList fromClips = from->mediaArray();
    if (clip < 0 || clip >= fromClips.size())
        return false;
    // A title made by a move gets no menu item.
    toRow = std::clamp<qsizetype>(toRow, 0, list.size());
    commit(
        [&] {
            const MediaDataRef moving = fromClips.takeAt(clip);
            from->setMediaArray(fromClips);
            auto title = std::make_shared<DVDTitleData>();
            title->setIsExpand(false);
            title->setName(moving->name());
            title->setMediaArray({moving});
            moving->setSuperData(title);
            list.insert(toRow, title);
        },
        [&] {
            // The new title reaches the disc's list only in the announce step, after the mark.
            // titleChanged for the source row is emitted before that.
            emit titleChanged(row);
            setDiscTitles(list);
            emit titlesInserted(toRow, 1);
        });
    return true;
}

bool EditingProject::requestFillTitleSlot(const DVDMenuRef &page,
                                          const DVDMenuItemRef &slot,
                                          const DVDTitleDataRef &title)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (!page || !slot || !title || !m_dvd->menus().contains(page) || !page->items().contains(slot)
        || indexOfTitle(title) < 0) {
        return false;
    }
    commit(
        [&] {
            // The slot's static image is cleared so the title's own picture shows.
            slot->setMenuStaticImage(QImage());
            slot->setJump(title);
            // The pages' jumps and pagination follow the new jump.
            m_dvd->updateDVDMenu();
        },
        [&] { emit pageItemsChanged(page); });
    return true;
}

bool EditingProject::requestItemButtonResource(
    const DVDMenuItemRef &item, const std::shared_ptr<DVDLibraryButtonResource> &source)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const DVDMenuRef page = item ? m_dvd->menuForItem(item) : nullptr;
    if (!page || !source)
        return false;
    // The same resource is no change: false, with no mark.
    if (item->buttonResource() && item->buttonResource()->isEqualToResource(source.get()))
        return false;
    commit(
        [&] {
            item->setButtonResource(source);
            // The frame is refitted to the new button.
            FindTempEditData::updateItemFrameAutoFit(*item);
        },
        [&] { emit pageItemsChanged(page); });
    return true;
}

bool EditingProject::requestItemFrameResource(
    const DVDMenuItemRef &item, const std::shared_ptr<DVDLibraryFrameResource> &source)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const DVDMenuRef page = item ? m_dvd->menuForItem(item) : nullptr;
    if (!page || !source)
        return false;
    if (item->frameResource() && item->frameResource()->isEqualToResource(source.get()))
        return false;
    commit([&] { item->setFrameResource(source); }, [&] { emit pageItemsChanged(page); });
    return true;
}

bool EditingProject::requestShowPlayButtons(bool show)
{
    DW_ASSERT_MAIN_THREAD(return false);
    // Something changes when the disc flag differs or any play button's disabled state disagrees
    // with show.
    bool any = m_tempDvdData->dvdShowPlayButton() != show;
    for (const auto &page : m_dvd->menus())
        if (page)
            for (const DVDMenuItemRef &item : page->items())
                any = any
                      || (item && DVDMenuItemExtention::isPlayButtonItem(*item)
                          && item->disabled() == show);
    if (!any)
        return false;
    commit(
        [&] {
            // Both the disc flag and every play button are set, even those that already matched.
            m_tempDvdData->setDvdShowPlayButton(show);
            for (const auto &page : m_dvd->menus())
                if (page)
                    for (const DVDMenuItemRef &item : page->items())
                        if (item && DVDMenuItemExtention::isPlayButtonItem(*item))
                            item->setDisabled(!show);
        },
        [&] { emit settingsChanged(); });
    return true;
}

// --- Derived state -----------------------------------------------------------------------------------

void EditingProject::updateProductionPages(bool playJumps)
{
    DW_ASSERT_MAIN_THREAD(return );
    DVDMenuItemList rewired;
    DVDMenuList pages;
    commit(
        [&] {
            // With playJumps the pages are rebuilt and the rewired items reported; otherwise only
            // the durations are updated.
            pages = playJumps
                        ? ProductionDiscModel::updateProductionPages(
                            *m_dvd, m_tempDvdData.get(), &rewired)
                        : ProductionDiscModel::updatePageDurations(*m_dvd, m_tempDvdData.get());
        },
        [&] {
            // Each returned page gets both signals, rewired with only its own rewired items.
            for (const DVDMenuRef &page : pages) {
                // The page's own duration changes nothing that shows on it.
                DVDMenuItemList items;
                for (const DVDMenuItemRef &item : page->items())
                    if (rewired.contains(item))
                        items.append(item);
                emit pageItemsRewired(page, items);
                emit pageItemsChanged(page);
            }
        },
        false);
}

// --- One edit of a dialog or an editor --------------------------------------------------------------

void EditingProject::commit(const std::function<void()> &change,
                            const std::function<void()> &announce,
                            bool counts)
{
    // Fixed order: listeners hear aboutToChange before the write, and the announcement comes after
    // the mark.
    emit aboutToChange();
    change();
    // Uncounted commits skip changed(), though any counted signal they emit still raises the
    // generation.
    if (counts)
        changed();
    announce();
}

void EditingProject::changed()
{
    // Inside an edit the first change marks the project, live as the views follow; the later
    // ones of the same edit count no more.
    if (isEditOpen() && m_editChanged)
        return;
    setEdited(true);
    if (isEditOpen())
        m_editChanged = true;
}

namespace {

// A record as an edit compares it at its close.
QByteArray archivedRecord(const ObjectRef &record)
{
    // The error text is not read; a failed archive compares as whatever archivedData returns.
    QString error;
    return platform::KeyedArchiver::archivedData(QVariant::fromValue(record), &error);
}

} // namespace

void EditingProject::rememberForEdit(const ObjectRef &object)
{
    if (!object)
        return;
    // Only the first snapshot of an object is kept, so an edit compares against the state when it
    // first touched it.
    for (const auto &entry : std::as_const(m_editBefore))
        if (entry.first == object)
            return;
    m_editBefore.append({object, archivedRecord(object)});
}

void EditingProject::rebaseEdit(const ObjectList &records)
{
    for (auto &entry : m_editBefore) {
        // Only objects this edit already remembers are re-snapshotted.
        if (records.contains(entry.first))
            entry.second = archivedRecord(entry.first);
    }
}

void EditingProject::startEdit(const QString &label, const ObjectList &touched, EditClose close)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Only the outermost start sets the label, the close, the changed flag and the snapshot list.
    // Nested starts only add objects, and an inner RebuildPages makes the outer close rebuild.
    if (m_editDepth++ == 0) {
        m_editLabel = label;
        m_editClose = close;
        m_editChanged = false;
        m_editBefore.clear();
    } else if (close == EditClose::RebuildPages) {
        // A dialog opened inside another one's edit asks for the rebuild at the outer close.
        m_editClose = close;
    }
    for (const ObjectRef &record : touched)
        rememberForEdit(record);
}

void EditingProject::apply()
{
    DW_ASSERT_MAIN_THREAD(return );
    endEdit(true);
}

void EditingProject::rollback()
{
    DW_ASSERT_MAIN_THREAD(return );
    endEdit(false);
}

void EditingProject::endEdit(bool rebuild)
{
    // An end with no open edit is ignored; inner ends only lower the depth.
    if (m_editDepth == 0)
        return;
    if (--m_editDepth > 0)
        return;
    // Title notices queued during the edit go out before it closes.
    sendWaitingTitleNotices();
    // A record written around the project's signals still counts, once per edit.
    bool differs = false;
    // Archiving stops at the first difference, and is skipped entirely when the edit already
    // marked the project.
    for (const auto &[object, before] : std::as_const(m_editBefore)) {
        if (differs || m_editChanged)
            break;
        differs = archivedRecord(object) != before;
    }
    const EditClose close = m_editClose;
    m_editBefore.clear();
    m_editLabel.clear();
    m_editChanged = false;
    m_editClose = EditClose::Nothing;
    if (differs)
        setEdited(true);
    // rollback restores nothing: it only skips the rebuild, and records that differ still mark the
    // project.
    if (rebuild && close == EditClose::RebuildPages)
        updateDvdMenu();
}

bool EditingProject::editWrite(const ObjectList &records,
                               const std::function<void()> &write,
                               const std::function<void()> &announce,
                               bool counts)
{
    // Without an open edit the write gets an edit of its own, closed by apply below.
    const bool own = !isEditOpen();
    if (own)
        startEdit(QString());
    for (const ObjectRef &record : records)
        rememberForEdit(record);
    commit(
        write ? write : [] {}, announce, counts);
    if (own)
        apply();
    return true;
}

bool EditingProject::prepareItem(const DVDMenuItemRef &item, const std::function<void()> &write)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const DVDMenuRef page = item ? m_dvd->menuForItem(item) : nullptr;
    if (!page)
        return false;
    // The write is not counted, and rebaseEdit makes its result the open edit's starting point.
    // The item is rebased only if the edit already remembers it.
    commit(
        write ? write : [] {}, [&] { emit pageItemsChanged(page); }, false);
    rebaseEdit({item});
    return true;
}

ObjectList EditingProject::recordsStyling(const DVDMenuItemRef &item) const
{
    ObjectList records;
    if (!item)
        return records;
    for (const TempEditDataRef &record : std::as_const(m_tempDataArray))
        if (record && record->currentMedia() == item)
            records << record;
    return records;
}

bool EditingProject::prepareStyleRecord(const DVDMenuItemRef &item,
                                        const std::function<void()> &write)
{
    DW_ASSERT_MAIN_THREAD(return false);
    ObjectList records = recordsStyling(item);
    if (records.isEmpty())
        return false;
    commit(
        write ? write : [] {}, [] {}, false);
    // The open edit compares the records, and the item they push their look onto, with what they
    // are now.
    records << item;
    rebaseEdit(records);
    return true;
}

bool EditingProject::editItem(const DVDMenuItemRef &item, const std::function<void()> &write)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const DVDMenuRef page = item ? m_dvd->menuForItem(item) : nullptr;
    if (!page)
        return false;
    return editWrite({item}, write, [&] { emit pageItemsChanged(page); });
}

bool EditingProject::editPage(const DVDMenuRef &page,
                              const std::function<void()> &write,
                              bool countsAtClose)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (!page || !m_dvd->menus().contains(page))
        return false;
    // With countsAtClose the write itself does not mark; only the snapshot comparison at the
    // edit's close can.
    return editWrite(
        {page}, write, [&] { emit pageItemsChanged(page); }, !countsAtClose);
}

bool EditingProject::editStyleRecord(const DVDMenuItemRef &item, const std::function<void()> &write)
{
    DW_ASSERT_MAIN_THREAD(return false);
    ObjectList records = recordsStyling(item);
    if (records.isEmpty())
        return false;
    return editWrite(records, write, [&] { emit styleRecordChanged(item); });
}

bool EditingProject::editSettings(const std::function<bool()> &write, const ObjectList &alsoTouched)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (!write)
        return false;
    // The disc's own flat settings are no record of their own to archive (archiving the disc
    // walks the whole project): the write says whether it changed one.
    ObjectList records{m_tempDvdData};
    records << alsoTouched;
    const bool own = !isEditOpen();
    if (own)
        startEdit(QString());
    for (const ObjectRef &record : records)
        rememberForEdit(record);
    emit aboutToChange();
    // A false return emits nothing after aboutToChange and leaves the mark to the snapshot check.
    if (write()) {
        changed();
        emit settingsChanged();
    }
    if (own)
        apply();
    return true;
}

bool EditingProject::editTitle(const DVDTitleDataRef &title,
                               const std::function<void()> &write,
                               bool nextTurn)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const qsizetype row = indexOfTitle(title);
    if (row < 0)
        return false;
    // Without nextTurn titleChanged is emitted at once; with it the notice waits for a later turn
    // of the event loop.
    if (!nextTurn) {
        return editWrite({title}, write, [&] {
            m_titleChangeInPlace = true;
            emit titleChanged(row);
            m_titleChangeInPlace = false;
        });
    }
    return editWrite({title}, write, [&] {
        // A title already waiting is not added twice.
        for (const auto &waiting : std::as_const(m_waitingTitles))
            if (waiting.lock() == title)
                return;
        m_waitingTitles.append(title);
        // One queued call serves all the titles waiting.
        if (m_titleNoticeQueued)
            return;
        m_titleNoticeQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { sendWaitingTitleNotices(); }, Qt::QueuedConnection);
    });
}

bool EditingProject::prepareTitle(const DVDTitleDataRef &title, const std::function<void()> &write)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (indexOfTitle(title) < 0)
        return false;
    commit(
        write ? write : [] {}, [] {}, false);
    // Like prepareItem: the uncounted write becomes the open edit's starting point.
    rebaseEdit({title});
    return true;
}

void EditingProject::sendWaitingTitleNotices()
{
    m_titleNoticeQueued = false;
    // The list is taken before emitting, so titles queued during these emits wait for a later
    // call.
    const auto waiting = std::exchange(m_waitingTitles, {});
    for (const auto &weak : waiting) {
        const DVDTitleDataRef title = weak.lock();
        const qsizetype row = title ? indexOfTitle(title) : -1;
        // Titles that are gone or no longer in the list are skipped.
        if (row < 0)
            continue;
        m_titleChangeInPlace = true;
        emit titleChanged(row);
        m_titleChangeInPlace = false;
    }
}

// --- The edited mark --------------------------------------------------------------------------------

QString EditingProject::keepUnsavedEdits(const QString &name, QString *error)
{
    DW_ASSERT_MAIN_THREAD(return {});
    QString path;
    // The clips name other files only while the snapshot is taken, and name their own again
    // before anyone looks.
    commit(
        [&] {
            path = UnsavedEditsPackage::write(
                ProjectContents{m_dvd, m_tempDataArray, m_tempDvdData}, m_packagePath, name, error);
        },
        [] {},
        false);
    return path;
}

void EditingProject::setEdited(bool edited)
{
    DW_ASSERT_MAIN_THREAD(return );
    const bool was = isEdited();
    // Raised on every call, even when the mark does not change.
    ++m_changeGeneration;
    if (!edited) {
        // The project as it is now is the one saved: an open edit compares with it, and its
        // next change marks the project again.
        m_editChanged = false;
        // After a save the open edit compares against the saved state, so only later changes mark
        // it.
        for (auto &entry : m_editBefore)
            entry.second = archivedRecord(entry.first);
    }
    // An untitled project with no titles in the disc's raw list is held at zero; otherwise each
    // call adds one.
    if (!edited || (m_dvd->titles().isEmpty() && packagePath().isEmpty()))
        m_changeCount = 0;
    else
        ++m_changeCount;
    // The signal goes out only when the edited state flips.
    if (isEdited() != was)
        emit editedChanged(isEdited());
}
