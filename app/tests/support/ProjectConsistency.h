#pragma once

// The project's own consistency, which the tests check after each request and after each dialog's
// close: every jump of a page's element names a title of the list or a page of the disc; every
// title element has its style record; no element is on two pages and no style record is in the
// project twice or styles an element of no page (a page's music object and its picture items may
// be shared between pages, so they are not looked at); and the gauge, when its label is given,
// shows a fresh estimate of the project as it is. Header only: the tests of app/ and of its
// controllers share it. Main thread.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/production/DiscSizeEstimate.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace project_consistency {

// The faults found, each said in a line; empty when the project is consistent.
inline QStringList faults(const EditingProject &project,
                          const std::optional<QString> &gaugeLabel = std::nullopt)
{
    QStringList out;
    const DVDLibraryRef dvd = project.dvd();
    QSet<const QObject *> titles;
    for (const DVDTitleDataRef &title : project.titles())
        titles.insert(title.get());
    QSet<const QObject *> pages;
    for (const DVDMenuRef &page : dvd->menus())
        pages.insert(page.get());

    QHash<const QObject *, int> pageOfItem;
    int pageIndex = 0;
    for (const DVDMenuRef &page : dvd->menus()) {
        ++pageIndex;
        if (!page) {
            out << QStringLiteral("page %1 is null").arg(pageIndex);
            continue;
        }
        for (const DVDMenuItemRef &item : page->items()) {
            if (!item)
                continue;
            if (pageOfItem.contains(item.get()))
                out << QStringLiteral("an element is on pages %1 and %2")
                           .arg(pageOfItem.value(item.get()))
                           .arg(pageIndex);
            pageOfItem.insert(item.get(), pageIndex);
            if (const ObjectRef jump = item->jump()) {
                if (std::dynamic_pointer_cast<DVDTitleData>(jump)) {
                    if (!titles.contains(jump.get()))
                        out << QStringLiteral("an element of page %1 leads to a title not in the "
                                              "list")
                                   .arg(pageIndex);
                } else if (std::dynamic_pointer_cast<DVDMenu>(jump)) {
                    if (!pages.contains(jump.get()))
                        out << QStringLiteral("an element of page %1 leads to a page not on the "
                                              "disc")
                                   .arg(pageIndex);
                }
            }
        }
    }

    QHash<const QObject *, int> recordsOfItem;
    QSet<const QObject *> records;
    for (const TempEditDataRef &record : project.tempDataArray()) {
        if (!record)
            continue;
        if (records.contains(record.get()))
            out << QStringLiteral("a style record is in the project twice");
        records.insert(record.get());
        if (const ObjectRef styled = record->currentMedia())
            ++recordsOfItem[styled.get()];
    }
    pageIndex = 0;
    for (const DVDMenuRef &page : dvd->menus()) {
        ++pageIndex;
        if (!page)
            continue;
        for (const DVDMenuItemRef &item : DVDMenuExtention::titleItems(*page))
            if (item && !recordsOfItem.contains(item.get()))
                out << QStringLiteral("a title element of page %1 has no style record")
                           .arg(pageIndex);
    }

    if (gaugeLabel) {
        const QString fresh = Discwright::DiscSizeEstimate::capacityLabel(project.estimatedBytes(),
                                                                          project.discType());
        if (*gaugeLabel != fresh)
            out << QStringLiteral("the gauge shows \"%1\", a fresh estimate \"%2\"")
                       .arg(*gaugeLabel, fresh);
    }
    return out;
}

} // namespace project_consistency
