/*
 * Builds the contents of a new project: a fresh TempDvdData and a DVDLibrary with fixed playback,
 * format and aspect settings, holding one page. The page is a copy of the blank template page with
 * its titles stripped through TitlePageEdits. Failing that, it is an empty page sized for aspect
 * type 1, and a warning is logged.
 */
#include "app/AppExtention/Document/NewProjectBuilder.h"

#include "app/AppExtention/Document/DocumentLog.h"
#include "app/AppExtention/TitlePageEdits.h"

namespace NewProjectBuilder {

ProjectContents build(qint64 bitrateKbps)
{
    ProjectContents contents;
    contents.tempDvdData = std::make_shared<TempDvdData>();
    auto dvd = std::make_shared<DVDLibrary>();
    dvd->setAutoMenus(false);
    dvd->setDvdBitrate(bitrateKbps);
    dvd->setPlayFirstTitle(false);
    dvd->setPlayTitleSequence(true);
    dvd->setMenuLoop(true);
    dvd->setFormat(1);
    dvd->setAspectType(1);
    DVDMenuRef page;
    if (const auto blank = TitlePageEdits::blankTemplatePage(1))
        page = std::dynamic_pointer_cast<DVDMenu>(blank->copy());
    if (page) {
        TitlePageEdits::removeAllTitlesInNewMenu(*page, false, contents.tempDataArray);
    } else {
        page = std::make_shared<DVDMenu>();
        page->setMenuSize(DVDMenu::menuSizeForAspectType(1));
        if (const QString unreadable = TitlePageEdits::unreadableBlankTemplate();
            !unreadable.isEmpty()) {
            // Named after its template, so that the page says later why it holds no titles.
            const qsizetype slash = unreadable.indexOf(u'/');
            page->setCategory(slash < 0 ? QString() : unreadable.left(slash));
            page->setName(unreadable.mid(slash + 1));
            qCWarning(Discwright::lcDocument).noquote()
                << QStringLiteral("the menu template %1 could not be read: the new project's "
                                  "page is empty")
                       .arg(unreadable);
        } else {
            qCWarning(Discwright::lcDocument)
                << "no blank template page: the new project's page is empty";
        }
    }
    dvd->setMenus({page});
    contents.dvd = dvd;
    return contents;
}

} // namespace NewProjectBuilder
