#include "app/Controller/SourceListMoves.h"

#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "platform/Assert.h"
#include "platform/MainThread.h"

namespace SourceListMoves {

using Kind = SourceListGeometry::DropAction::Kind;

void removeTitleWithItems(EditingProject &project, qsizetype row)
{
    DW_ASSERT_MAIN_THREAD(return );
    const auto titles = project.titles();
    DW_ASSERT(row >= 0 && row < titles.size(), return );
    const DVDTitleDataRef title = titles[row];
    // One item per round: a title may be played from several pages. Bounded, so that a page that
    // refuses the edit cannot hold the loop.
    for (int guard = 0; guard < 1000; ++guard) {
        const auto [item, page] = TitlePageEdits::itemLeadingTo(*project.dvd(), title);
        if (!item || !page)
            break;
        // With its sub-menu pages and its style record, as Delete on the canvas takes it.
        if (!project.requestDeleteItem(item))
            break;
    }
    project.removeTitles(row);
}

void removeClip(EditingProject &project, qsizetype row, qsizetype clip)
{
    DW_ASSERT_MAIN_THREAD(return );
    const bool removed = project.requestRemoveClip(row, clip);
    DW_ASSERT(removed, return );
}

bool applyDrop(EditingProject &project, const SourceListGeometry::DropAction &action)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const auto titles = project.titles();
    const auto validTitle = [&](int index) { return index >= 0 && index < titles.size(); };
    switch (action.kind) {
    case Kind::None:
        return false;
    case Kind::RemoveTitle:
        DW_ASSERT(validTitle(action.title), return false);
        removeTitleWithItems(project, action.title);
        return true;
    case Kind::RemoveClip:
        DW_ASSERT(validTitle(action.title), return false);
        removeClip(project, action.title, action.clip);
        return true;
    case Kind::MoveTitle:
        DW_ASSERT(validTitle(action.title) && validTitle(action.toTitle), return false);
        project.moveTitle(action.title, action.toTitle);
        return action.title != action.toTitle;
    case Kind::MergeTitle:
        DW_ASSERT(validTitle(action.title) && validTitle(action.toTitle)
                      && action.title != action.toTitle,
                  return false);
        // The clips go first; the emptied title then leaves with its items.
        if (!project.requestMoveClipsIntoTitle(action.title, action.toTitle, action.toClip))
            return false;
        removeTitleWithItems(project, action.title);
        return true;
    case Kind::MoveClip:
        DW_ASSERT(validTitle(action.title) && validTitle(action.toTitle), return false);
        return project.requestMoveClip(action.title, action.clip, action.toTitle, action.toClip);
    case Kind::ClipToNewTitle:
        DW_ASSERT(validTitle(action.title), return false);
        return project.requestClipToNewTitle(action.title, action.clip, action.toTitle);
    }
    return false;
}

} // namespace SourceListMoves
