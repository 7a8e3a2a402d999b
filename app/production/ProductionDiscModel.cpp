/*
 * Builds the disc that production works on and readies the editing pages for it. Every
 * controller-facing entry first runs updatePagesForProduction on the main thread, which points
 * play buttons at titles and fixes page durations, then archives the project through
 * ProductionInput. Reading that archive back and passing the input to getDVDObj of an input yields
 * a fresh DVDLibrary. prepareDVDObj and prepareDVDObjInSteps leave the read-back to a returned
 * function. The stepped form also drives a ProductionInputWalk one step per call, and an edit hook
 * can finish that walk early.
 */
#include "app/production/ProductionDiscModel.h"

#include "Platterkit/model/DVDMenuItem.h"
#include "app/AppExtention/Convert/BackgroundRenderData.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/production/DVDChapterVideo.h"
#include "app/production/DVDTitleVideo.h"
#include "app/production/ProductionInput.h"
#include "app/production/ProductionInputWalk.h"
#include "app/production/ProductionLog.h"
#include "platform/MainThread.h"

#include <cmath>

namespace Discwright::ProductionDiscModel {
namespace {

// A warning clip this short is taken for a mistake and left off the disc.
constexpr double kMinimumWarningSeconds = 0.5;
// A page shorter than this cannot be encoded as a menu.
constexpr double kMinimumMenuSeconds = 1.0;

// The first project title, in title order, that some title element of some page leads to.
ObjectRef firstPlacedTitle(const DVDLibrary &editing)
{
    // The page list is read once. Titles form the outer loop, so the answer is the first title in
    // project title order, not the first one met in page order.
    const DVDMenuList pages = editing.menus();
    for (const ObjectRef &title : editing.titles()) {
        // Entries of the title list that are not project titles can never be the answer.
        if (!platform::objectCast<DVDTitleData>(title))
            continue;
        for (const DVDMenuRef &page : pages) {
            if (!page)
                continue;
            for (const DVDMenuItemRef &item : page->items()) {
                // The element must pass isTitle as well as jump to the title. An element of
                // another kind that jumps to the title does not make it placed.
                if (item && DVDMenuItemExtention::isTitle(*item) && item->jump() == title)
                    return title;
            }
        }
    }
    // Null when no page places any title. The last main page's play button then gets a null jump
    // in updateProductionPages.
    return nullptr;
}

// Every piece of the clip in play order, whatever chapter it falls in.
VCMovieList allPieces(const MediaData &clip)
{
    VCMovieList pieces;
    // The chapters are joined in chapter order. A clip with chapters [a, b] and [c] gives [a, b,
    // c].
    for (const VCMovieList &chapter : clip.chapterMovies())
        pieces.append(chapter);
    return pieces;
}

// The picture time of the title's menu element, from the last style record of its first element
// that has one; 0 without.
qint64 menuImageTimeUs(const ObjectList &items, const TempEditDataList &records)
{
    // Items are tried in order, and the first item that any record matches decides. Records are
    // walked from last to first, so the latest record of that item wins. A negative image time
    // becomes 0.
    for (const ObjectRef &object : items) {
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            if (*it && (*it)->currentMedia() == object)
                return std::max<qint64>(0, (*it)->titleVideoImageTime());
        }
    }
    // Reached when there are no items or no record points at any of them.
    return 0;
}

std::shared_ptr<DVDTitleVideo> warningTitle(const TempDvdData &settings, qint64 aspectType)
{
    // The result is null unless the settings flag a warning clip, that clip is a MediaData with a
    // movie, and the joined pieces last more than kMinimumWarningSeconds.
    if (!settings.dvdHasWarningMedia())
        return nullptr;
    const auto clip = platform::objectCast<MediaData>(settings.dvdWarningMedia());
    if (!clip || !clip->movie())
        return nullptr;
    // This changes the output size of the settings' clip itself, to the menu size for the disc's
    // aspect type, before its chapter is built.
    clip->movie()->setVideoOutputSize(DVDMenu::menuSizeForAspectType(aspectType));
    // The whole clip plays before the menu, not only its last chapter.
    auto chapter = DVDChapterVideo::chapterWithMovies(allPieces(*clip));
    // The negated test also drops a NaN duration. A clip of exactly 0.5 s is dropped as well.
    if (!(chapter->duration() > kMinimumWarningSeconds))
        return nullptr;
    return DVDTitleVideo::titleWithChapters({chapter}, true);
}

} // namespace

ObjectList findMenuItemsByTitle(const ObjectRef &title, const DVDMenuList &menus)
{
    ObjectList items;
    // A null title matches nothing, not even elements whose jump is null.
    if (!title)
        return items;
    for (const DVDMenuRef &page : menus) {
        if (!page)
            continue;
        for (const DVDMenuItemRef &item : page->items()) {
            // Any element kind counts here, unlike in firstPlacedTitle, which also needs isTitle.
            if (item && item->jump() == title)
                items.append(item);
        }
    }
    return items;
}

ObjectRef getFirstTitleVideo(const DVDMenu &page)
{
    for (const DVDMenuItemRef &item : page.items()) {
        if (!item)
            continue;
        const ObjectRef jump = item->jump();
        // Elements that jump to pages or other objects are passed over, and so are null elements.
        if (platform::objectCast<DVDTitleData>(jump))
            return jump;
    }
    return nullptr;
}

void updateDVDMenuPlayBtn(const DVDLibrary &disc)
{
    for (const DVDMenuRef &page : disc.menus()) {
        if (!page)
            continue;
        // Each play button is set even when nothing is found, and then gets a null jump. Unlike
        // updateProductionPages, this reports no changes.
        if (const auto play = page->buttonForButtonType(QStringLiteral("play")))
            play->setJump(getFirstTitleVideo(*page));
    }
}

DVDMenuList updatePageDurations(const DVDLibrary &editing, const TempDvdData *settings)
{
    // A null settings means the music-length rule is off.
    const bool musicLength = settings && settings->useBackMusicLengthDuration();
    DVDMenuList changed;
    for (const DVDMenuRef &page : editing.menus()) {
        if (!page)
            continue;
        // The duration is kept so a change can be detected at the end.
        const double before = page->duration();
        const auto drawer = platform::objectCast<BackgroundRenderData>(page->menu_drawer());
        // The branch order matters. A page whose slideshow sets its length never falls through to
        // the music or default rules. For example, a 0.8 s show leaves the old duration as it is.
        if (page->use_menu_drawer() && drawer && drawer->useRenderDurAsMenuDur()) {
            const double show = drawer->p_totalTime();
            if (show >= kMinimumMenuSeconds)
                page->setDuration(show);
        } else if (musicLength) {
            const auto music = platform::objectCast<MediaData>(page->music());
            const VCMovieRef clip = music ? music->movie() : nullptr;
            // The trimmed length is divided by a million to get seconds. For example, 30000000
            // becomes 30.0 s.
            page->setDuration(clip ? double(clip->trimDuration()) / 1000000.0
                                   : kDefaultMenuDurationSeconds);
        } else if (!(page->duration() >= kMinimumMenuSeconds)) {
            page->setDuration(kDefaultMenuDurationSeconds);
        }
        // An exact comparison, so setting the same value again does not count as a change.
        if (page->duration() != before)
            changed.append(page);
    }
    return changed;
}

DVDMenuList updateProductionPages(const DVDLibrary &editing,
                                  const TempDvdData *settings,
                                  DVDMenuItemList *rewired)
{
    DVDMenuList changed;
    // Each play button whose jump changed is added to rewired at most once, and only when rewired
    // is given.
    const auto rewire = [rewired](const DVDMenuItemRef &play, const ObjectRef &jump) {
        play->setJump(jump);
        if (rewired && !rewired->contains(play))
            rewired->append(play);
    };
    // Each page is noted once, even if its own button, its role as last main page and its duration
    // all changed.
    const auto note = [&changed](const DVDMenuRef &page) {
        if (!changed.contains(page))
            changed.append(page);
    };
    // A disc with no menus gets neither jumps nor durations here, unlike a direct call to
    // updatePageDurations.
    if (editing.noMenu())
        return changed;
    for (const DVDMenuRef &page : editing.menus()) {
        if (!page)
            continue;
        if (const auto play = page->buttonForButtonType(QStringLiteral("play"))) {
            const ObjectRef jump = getFirstTitleVideo(*page);
            if (play->jump() != jump) {
                rewire(play, jump);
                note(page);
            }
        }
    }
    // This pass must follow the per-page pass. The last main page's play button ends up on the
    // first placed title even when its own page's first title differs. In the other order, the
    // per-page pass would overwrite it.
    const DVDMenuList mainPages = editing.submenusForMenuItem(nullptr);
    if (!mainPages.isEmpty() && mainPages.last()) {
        if (const auto play = mainPages.last()->buttonForButtonType(QStringLiteral("play"))) {
            const ObjectRef jump = firstPlacedTitle(editing);
            if (play->jump() != jump) {
                rewire(play, jump);
                note(mainPages.last());
            }
        }
    }
    // Durations come last, and their pages merge into the same deduplicated list.
    for (const DVDMenuRef &page : updatePageDurations(editing, settings))
        note(page);
    return changed;
}

namespace {

// The jumps and durations production needs stay on the project, as the windows show them; the
// project makes them and tells its views. False when the controller has no disc.
bool updatePagesForProduction(MainWindowControllerInterface &controller)
{
    const auto editing = controller.dvd();
    if (!editing)
        return false;
    // The project is asked first. Only when it declines are the pages updated here, after which
    // the capacity is refreshed. A disc with no menus skips both.
    if (!editing->noMenu() && !controller.updateProductionPagesThroughProject(true)) {
        updateProductionPages(*editing, controller.tempDvdData().get());
        controller.changeCapacityValue();
    }
    return true;
}

std::function<std::shared_ptr<DVDLibrary>()>
secondHalf(std::optional<ProductionInput::Archived> archived, const QString &error)
{
    // An archive failure is logged here and gives a null function, which callers pass on as "no
    // disc".
    if (!archived) {
        qCWarning(lcProduction).noquote()
            << "the project cannot be copied for production:" << error;
        return nullptr;
    }
    // The archive is moved into the function. Each call reads it back and builds a new disc.
    return [archived = std::move(*archived)]() -> std::shared_ptr<DVDLibrary> {
        QString why;
        const std::optional<ProductionInput> input = archived.readBack(&why);
        if (!input) {
            qCWarning(lcProduction).noquote()
                << "the project cannot be copied for production:" << why;
            return nullptr;
        }
        return getDVDObj(*input);
    };
}

} // namespace

std::shared_ptr<DVDLibrary>
getDVDObj(MainWindowControllerInterface &controller, QString *why, QStringList *lostTitles)
{
    // Off the main thread this answers null without touching the project, and why is left as it
    // was.
    DW_ASSERT_MAIN_THREAD(return nullptr);
    // The only cause here is a controller without a disc, so why gets a fixed message.
    if (!updatePagesForProduction(controller)) {
        if (why)
            *why = QStringLiteral("the project has no disc model");
        return nullptr;
    }
    QString error;
    const std::optional<ProductionInput::Archived> archived
        = ProductionInput::archiveController(controller, &error);
    std::optional<ProductionInput> input;
    // lostTitles is filled only by readBack. If archiving fails, it is left as it was.
    if (archived)
        input = archived->readBack(&error, lostTitles);
    if (!input) {
        qCWarning(lcProduction).noquote()
            << "the project cannot be copied for production:" << error;
        if (why)
            *why = error;
        return nullptr;
    }
    return getDVDObj(*input);
}

std::function<std::shared_ptr<DVDLibrary>()>
prepareDVDObj(MainWindowControllerInterface &controller)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    if (!updatePagesForProduction(controller))
        return nullptr;
    QString error;
    std::optional<ProductionInput::Archived> archived
        = ProductionInput::archiveController(controller, &error);
    // The archiving error travels to secondHalf so it can be logged there.
    return secondHalf(std::move(archived), error);
}

std::function<std::optional<std::function<std::shared_ptr<DVDLibrary>()>>()>
prepareDVDObjInSteps(MainWindowControllerInterface &controller, ProjectEditWatch edits)
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    using Work = std::function<std::shared_ptr<DVDLibrary>()>;
    // A host without a project tells of no edits to watch for: its copy is made in one step.
    if (!edits.changeGeneration || !edits.onAboutToChange) {
        // The controller is captured by reference, so the returned function must not outlive it.
        // Its first call does the whole copy and answers the work at once.
        return [&controller]() -> std::optional<Work> { return prepareDVDObj(controller); };
    }
    // The walk and its watch of the project's edits, which go with the steps.
    struct Copy
    {
        // The walk is created on the first call and kept for the later ones.
        std::unique_ptr<ProductionInputWalk> walk;
        QMetaObject::Connection ending;
        // The hook ends when the last copy of the returned function releases this state, even when
        // no step ever finished.
        ~Copy() { QObject::disconnect(ending); }
    };
    // This state is shared, so copies of the returned function drive one walk.
    auto copy = std::make_shared<Copy>();
    return [&controller, edits = std::move(edits), copy]() -> std::optional<Work> {
        DW_ASSERT_MAIN_THREAD(return Work());
        // Setup happens on the first call only. An empty Work, not nullopt, means the steps are
        // over and there is no disc.
        if (!copy->walk) {
            if (!updatePagesForProduction(controller))
                return Work();
            copy->walk = std::make_unique<ProductionInputWalk>(
                [&controller] {
                    return ProductionInputWalk::Source{controller.dvd(),
                                                       controller.tempDataArray(),
                                                       controller.tempDvdData(),
                                                       controller.pathForResourcePath(QString())};
                },
                edits.changeGeneration);
            // An edit made before the last step finds the copy made of the project as it was.
            copy->ending = edits.onAboutToChange([walk = copy->walk.get()] { walk->finishNow(); });
        }
        const std::unique_ptr<ProductionInputWalk> &walk = copy->walk;
        // While the walk has steps left, the caller gets nullopt and must call again.
        if (!walk->step())
            return std::nullopt;
        // The hook is dropped before the result is taken, so later edits no longer cut the walk
        // short.
        QObject::disconnect(copy->ending);
        QString error;
        std::optional<ProductionInput::Archived> archived = walk->takeResult(&error);
        // Only reported when the walk began again at least once.
        if (walk->restarts() > 0)
            qCDebug(lcProduction) << "the copy of the project began again" << walk->restarts()
                                  << "times";
        return secondHalf(std::move(archived), error);
    };
}

std::shared_ptr<DVDLibrary> getDVDObj(const ProductionInput &input)
{
    const auto editing = input.dvd;
    if (!editing)
        return nullptr;
    // The disc is new, with automatic menus off and menu looping always on, whatever the editing
    // disc says.
    auto disc = std::make_shared<DVDLibrary>();
    disc->setAutoMenus(false);
    disc->setNoMenu(editing->noMenu());
    disc->setAspectType(editing->aspectType());
    disc->setDvdBitrate(editing->dvdBitrate());
    disc->setPlayFirstTitle(editing->playFirstTitle());
    disc->setPlayTitleSequence(editing->playTitleSequence());
    disc->setMenuLoop(true);
    disc->setFormat(editing->format());
    disc->setLoopVideo(editing->loopVideo());
    // The input's settings, records and editing disc are attached to the new disc.
    input.carryIn(*disc);

    const bool noMenu = editing->noMenu();
    // Without menus the disc keeps no pages, so no elements are looked up below.
    if (!noMenu)
        disc->setMenus(editing->menus());

    ObjectList titles;
    std::shared_ptr<DVDTitleVideo> allInOne;
    // Without menus, one title gathers every chapter of every project title, in title order.
    if (noMenu) {
        allInOne = std::make_shared<DVDTitleVideo>();
        titles.append(allInOne);
    }
    const DVDMenuList pages = disc->menus();
    for (const ObjectRef &object : editing->titles()) {
        const auto title = platform::objectCast<DVDTitleData>(object);
        if (!title)
            continue;
        const ObjectList items = noMenu ? ObjectList() : findMenuItemsByTitle(object, pages);
        // This sets the image time on the input's title object itself. Without menus it is 0,
        // since items is empty.
        title->setMenuImageTimeUs(menuImageTimeUs(items, input.records));
        DVDChapterVideoList chapters;
        for (const VCMovieList &pieces : title->chapterMovies()) {
            // With menus, a title that no element points at gets no chapters and is left off the
            // disc. For example, a three-chapter title with no button is dropped.
            if (!noMenu && items.isEmpty())
                continue;
            chapters.append(DVDChapterVideo::chapterWithMovies(pieces, items));
        }
        if (noMenu) {
            for (const DVDChapterVideoRef &chapter : chapters)
                allInOne->appendChapter(chapter);
        } else if (!chapters.isEmpty()) {
            // A title whose chapter list is empty is not added.
            titles.append(DVDTitleVideo::titleWithChapters(chapters));
        }
    }
    if (input.settings) {
        // The warning title always comes after every project title.
        if (auto warning = warningTitle(*input.settings, disc->aspectType()))
            titles.append(warning);
    }
    disc->setTitles(titles);
    return disc;
}

} // namespace Discwright::ProductionDiscModel
