/*
 * Finds the blank page in the template library, reports which templates the library could not
 * read, and edits the disc model, the title list and the style records together. To find the blank
 * page, templatePagesForAspect picks out one aspect's pages, and the blank template's name is
 * preferred over its position among them. A sub-menu page is a copy of that page:
 * removeAllTitlesInNewMenu strips its title items, and the page is then appended to the disc. New
 * titles from cut clips use itemLeadingTo and recordForItem to copy an existing item and its
 * record. The namespace keeps no state, so each call reads the shared library again.
 */
#include "app/AppExtention/TitlePageEdits.h"

#include "Platterkit/templates/DVDLibraryResource.h"
#include "app/AppExtention/Convert/DVDMenuItemFindTempEditData.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/MenuTitleItems.h"

#include <algorithm>

namespace TitlePageEdits {

// Pages keep the library's order, so the blank index counts among this one aspect's pages only;
// null pages are skipped rather than listed.
QList<DVDMenuRef> templatePagesForAspect(qint64 aspectType)
{
    QList<DVDMenuRef> pages;
    const auto library = DVDLibraryResource::share();
    if (!library)
        return pages;
    for (const auto &page : library->menus()) {
        if (page && page->aspectType() == aspectType)
            pages.append(page);
    }
    return pages;
}

namespace {

// The name of the template the blank page comes from; empty when the library read too few
// templates or kept no names (its pages were set directly).
QString blankTemplateName(const DVDLibraryResource &library)
{
    // QStringList::value gives an empty string when the index is out of range, e.g. a library
    // holding 15 names has no index 15.
    return library.templateNames().value(kBlankTemplateIndex);
}

} // namespace

DVDMenuRef blankTemplatePage(qint64 aspectType)
{
    const auto pages = templatePagesForAspect(aspectType);
    if (const auto library = DVDLibraryResource::share()) {
        // Found by its template's name: an unreadable template before it gives no page and
        // would otherwise make another template the blank one.
        if (const QString name = blankTemplateName(*library); !name.isEmpty()) {
            if (library->unreadableTemplates().contains(name))
                return nullptr;
            for (const auto &page : pages)
                if (DVDLibraryResource::templateNameOf(*page) == name)
                    return page;
        }
    }
    // Reached when the library keeps no names, or no page of this aspect carries the blank
    // template's name: with 16 such pages index 15 is the last, and 15 pages give null.
    return pages.size() > kBlankTemplateIndex ? pages[kBlankTemplateIndex] : nullptr;
}

QString unreadableBlankTemplate()
{
    const auto library = DVDLibraryResource::share();
    if (!library)
        return {};
    const QString name = blankTemplateName(*library);
    // A non-empty result means blankTemplatePage gives null for either aspect, since it checks
    // this same name before looking at any page.
    return library->unreadableTemplates().contains(name) ? name : QString();
}

QStringList unreadableTemplatesOfPages(const QList<DVDMenuRef> &pages)
{
    QStringList names;
    const auto library = DVDLibraryResource::share();
    if (!library)
        return names;
    // The map is read once, before the loop; a name shared by several pages is added at its first
    // page only, keeping first-seen order.
    const QMap<QString, QString> unreadable = library->unreadableTemplates();
    for (const auto &page : pages) {
        if (!page)
            continue;
        const QString name = DVDLibraryResource::templateNameOf(*page);
        if (unreadable.contains(name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

AlertMessage unreadableTemplateAlert(const QStringList &templateNames)
{
    // An empty list yields a default AlertMessage with no key or names.
    if (templateNames.isEmpty())
        return {};
    AlertMessage alert;
    alert.key = QStringLiteral("These menu templates could not be read:");
    alert.names = templateNames;
    alert.informativeKey = QStringLiteral(
        "A page made from them has no places for titles. Install the program again to repair its "
        "menu templates.");
    if (const auto library = DVDLibraryResource::share()) {
        QStringList reasons;
        // Reasons line up with templateNames, one per line; a name the library no longer lists
        // gives an empty line, so positions stay aligned.
        for (const QString &name : templateNames)
            reasons << library->unreadableTemplates().value(name);
        alert.reason = reasons.join(u'\n');
    }
    return alert;
}

// The item returned is the one held by the library's page; no copy of the page or the item is made
// here.
DVDMenuItemRef aNewMenuTitleItem(qint64 aspectType)
{
    const auto page = blankTemplatePage(aspectType);
    if (!page)
        return nullptr;
    for (const auto &item : page->items()) {
        if (item && DVDMenuItemExtention::isFrameTitle(*item))
            return item;
    }
    return nullptr;
}

void removeAllTitlesInNewMenu(DVDMenu &page, bool holdOne, TempEditDataList &records)
{
    // Title items are collected in this pass and removed after it, so the list being walked is not
    // changed; buttons are prepared in the same pass.
    DVDMenuItemList doomed;
    for (const auto &item : page.items()) {
        if (!item)
            continue;
        if (DVDMenuItemExtention::isTitle(*item)) {
            doomed.append(item);
        } else if (item->isButtonItem()) {
            MenuTitleItems::createTempEditDataWhenAddMenuItem(item, records);
            FindTempEditData::updateItemFrameAutoFit(*item);
        }
    }
    // With holdOne, the first title item in page order survives, e.g. three title items leave one;
    // when there are none, nothing is held back.
    if (holdOne && !doomed.isEmpty())
        doomed.removeFirst();
    DVDMenuItemList kept;
    for (const auto &item : page.items()) {
        if (item && !doomed.contains(item))
            kept.append(item);
    }
    page.setItems(kept);
    // The shift is applied after setItems, to kept buttons only, so each button moves once by
    // fixed points whatever the page size.
    for (const auto &item : kept) {
        if (item->isButtonItem())
            item->setFrame(item->frame().translated(-80, 30));
    }
}

DVDMenuRef createNewSubMenuPageForItem(DVDLibrary &dvd,
                                       const DVDMenuItemRef &item,
                                       const DVDTitleDataRef &title,
                                       TempEditDataList &records)
{
    // Any non-zero disc aspect maps to 1, so templates are looked up only as aspect 0 or 1.
    const auto blank = blankTemplatePage(dvd.aspectType() == 0 ? 0 : 1);
    if (!blank)
        return nullptr;
    // Only the copy is edited, never the library's page; a copy that is not a DVDMenu gives null
    // and leaves dvd unchanged.
    auto page = std::dynamic_pointer_cast<DVDMenu>(blank->copy());
    if (!page)
        return nullptr;
    // With a title, one title item is held back, and the loop below gives the first frame title
    // the jump and a style record of its own.
    removeAllTitlesInNewMenu(*page, bool(title), records);
    if (title) {
        for (const auto &candidate : page->items()) {
            if (DVDMenuItemExtention::isFrameTitle(*candidate)) {
                candidate->setJump(title);
                candidate->setUseFrame(true);
                MenuTitleItems::createTempEditDataWhenAddMenuItem(candidate, records);
                break;
            }
        }
    }
    page->setParent(item);
    // The menus list is copied, extended and set back as a whole; since this is the last step,
    // every null return above leaves dvd's pages as they were.
    auto menus = dvd.menus();
    menus.append(page);
    dvd.setMenus(menus);
    return page;
}

TempEditDataRef recordForItem(const DVDMenuItem &item, const TempEditDataList &records)
{
    // Walks from the end, so the most recently appended record wins when several point at the
    // item; the match is by object identity, not by content.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        if ((*it)->currentMedia().get() == &item)
            return *it;
    }
    return nullptr;
}

std::pair<DVDMenuItemRef, DVDMenuRef> itemLeadingTo(const DVDLibrary &dvd, const ObjectRef &title)
{
    // Only title items count, so a button that leads to the same object is passed over; pages are
    // walked in disc order.
    if (!title)
        return {nullptr, nullptr};
    for (const auto &page : dvd.menus()) {
        if (!page)
            continue;
        for (const auto &item : page->items()) {
            if (item && DVDMenuItemExtention::isTitle(*item) && item->jump() == title)
                return {item, page};
        }
    }
    return {nullptr, nullptr};
}

QList<DVDTitleDataRef> addNewMenuTitleWithMedias(DVDLibrary &dvd,
                                                 QList<DVDTitleDataRef> &titleArray,
                                                 const MediaDataList &clips,
                                                 const DVDTitleDataRef &title,
                                                 TempEditDataList &records)
{
    QList<DVDTitleDataRef> made;
    if (!title)
        return made;
    const auto [item, page] = itemLeadingTo(dvd, title);
    const TempEditDataRef record = item ? recordForItem(*item, records) : nullptr;
    const qsizetype position = titleArray.indexOf(title);
    // Example: a title at position 3 of 10 gives index 5; at position 9 of 10, min(11, 10) gives
    // 10, the end; an unlisted title starts at the end.
    qsizetype index = position < 0 ? titleArray.size() : std::min(position + 2, titleArray.size());
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const auto &clip = clips[i];
        auto newTitle = std::make_shared<DVDTitleData>();
        newTitle->setName(title->name());
        newTitle->setMediaArray({clip});
        clip->setSuperData(newTitle);
        titleArray.insert(std::min(index, titleArray.size()), newTitle);
        ++index;
        made.append(newTitle);
        // Without an item the titles are still made and inserted; no page or record changes.
        if (!item)
            continue;
        auto itemCopy = std::dynamic_pointer_cast<DVDMenuItem>(item->copy());
        if (!itemCopy)
            continue;
        itemCopy->setJump(newTitle);
        if (page) {
            // Offsets grow per clip: the first copy moves 10 points, the third 30. Each copy is
            // then pushed back inside the page's top edge and its right edge.
            const double shift = 10.0 * double(i + 1);
            QRectF frame = item->frame().translated(shift, -shift);
            if (frame.y() < 0)
                frame.moveTop(0);
            const double pageWidth = page->menuSize().width();
            if (frame.x() + frame.width() > pageWidth)
                frame.moveLeft(pageWidth - frame.width());
            itemCopy->setFrame(frame);
            auto items = page->items();
            items.append(itemCopy);
            page->setItems(items);
        }
        if (record) {
            auto recordCopy = std::dynamic_pointer_cast<TempEditData>(record->copy());
            // A failed record copy skips only this clip's record; its title and the item copy are
            // already added.
            if (!recordCopy)
                continue;
            recordCopy->setCurrentMedia(itemCopy);
            records.append(recordCopy);
            const auto movie = clip->movie();
            const auto pieces = movie ? movie->validVCMovies() : QList<VCMovieRef>();
            // The picture time starts at the first valid piece's trim start, so the still is taken
            // from footage that is kept.
            if (!pieces.isEmpty())
                recordCopy->setVideoImageTime(pieces.first()->trimStart());
            recordCopy->updateAllEditToItem();
        }
    }
    return made;
}

void updateMenuItemTitleImage(const DVDMenuItem &item, const TempEditDataList &records)
{
    const auto title = std::dynamic_pointer_cast<DVDTitleData>(item.jump());
    if (!title || title->mediaArray().isEmpty())
        return;
    const auto record = recordForItem(item, records);
    const auto movie = title->mediaArray().first()->movie();
    if (!record || !movie)
        return;
    const MovieTrimItemList trims = movie->validTrimArray();
    if (trims.isEmpty())
        return;
    const qint64 time = record->titleVideoImageTime();
    const qint64 inside = DVDTitleData::pictureTimeInTrims(trims, time);
    // The record is written only when the time found in the trims differs, so a time already
    // inside a kept piece leaves the record untouched.
    if (inside != time)
        record->setTitleVideoImageTime(inside);
}

void updateMenuItemTitleImageWithMedia(const DVDLibrary &dvd,
                                       const MediaData &clip,
                                       const TempEditDataList &records)
{
    const auto title = clip.superData();
    // Only a title's first clip decides its items' pictures, so a change to any later clip does
    // nothing here.
    if (!title || title->mediaArray().isEmpty() || title->mediaArray().first().get() != &clip)
        return;
    for (const auto &page : dvd.menus()) {
        if (!page)
            continue;
        for (const auto &item : page->items()) {
            // The test is the jump alone, so buttons that lead to the title are updated too; each
            // item looks up its own record.
            if (item && item->jump() == title)
                updateMenuItemTitleImage(*item, records);
        }
    }
}

} // namespace TitlePageEdits
