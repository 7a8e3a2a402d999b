#pragma once

// How deep a menu page lies in the chain of jumps a saved project nests: the keyed archive writes
// a page where it first meets it, so every page reached through a button of another page is
// written inside that page, three archive levels further in (the page, its items, the item). A
// main page lies at its place among the main pages (each leads on to the next); a sub-menu page
// one page below the page holding its title item, plus its place among that item's pages. The
// archive refuses a graph deeper than platform::archive::kMaxDepth, which is what keeps a hostile
// package from exhausting the stack; so a sub-menu is refused before it would nest the project
// past what can be saved, and the project stays one that saves, burns and is kept on a signal.
//
// Free functions over the disc model; the thread that owns it (the main thread while editing).

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Function/AlertMessage.h"
#include "platform/ArchiveFormat.h"

namespace SubMenuDepth {

// The archive levels a page adds to the chain: the page, its items list and the item whose jump
// leads on.
constexpr int kArchiveLevelsPerPage = 3;
// The levels the rest of the project takes around and below the deepest page: the archive's
// root, the disc, its lists, and below the last page an item's text, frame and style objects.
constexpr int kArchiveLevelsBesidePages = 32;
// The deepest page a project may hold: 160.
constexpr int kMaxPageDepth
    = (platform::archive::kMaxDepth - kArchiveLevelsBesidePages) / kArchiveLevelsPerPage;

// The depth of page in dvd: 1 for the first main page. A page whose parent item is on no page
// counts from its own sub-menu alone; parent links that form a loop stop at the pages of dvd.
int pageDepth(const DVDLibrary &dvd, const DVDMenuRef &page);
// The depth a new sub-menu page of item would have: after the pages item already leads to.
int newSubMenuPageDepth(const DVDLibrary &dvd, const DVDMenuItemRef &item);
// Whether a new sub-menu page of item stays within kMaxPageDepth.
bool canAddSubMenuPage(const DVDLibrary &dvd, const DVDMenuItemRef &item);
// What the person is told when a sub-menu is refused for its depth.
AlertMessage tooDeepAlert();

} // namespace SubMenuDepth
