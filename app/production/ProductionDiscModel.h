#pragma once

// The disc model that production and the preview window work on: a fresh DVDLibrary built from
// the project's editing disc, whose titles are production titles (Discwright::DVDTitleVideo of
// Discwright::DVDChapterVideo) and whose pages are the editing disc's own pages, with every play
// button pointed at a title and every page's duration fixed on the way.
//
// Functions over the main window controller's state. Main thread, except getDVDObj of an input:
// the play-button jumps and durations they need go onto the editing pages through the project,
// which tells the views; opening the preview or starting a run is no edit.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "platform/Object.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class MainWindowControllerInterface;
class TempDvdData;
struct ProductionInput;

namespace Discwright::ProductionDiscModel {

// The production disc of the controller's project, made from a copy of it (ProductionInput): the
// editing objects go on being edited while the run reads the copy. The play-button jumps and the
// page durations are set on the project first. Null when the controller has no disc or the copy
// cannot be made; then why says why (for the log and an alert's details), and lostTitles names the
// titles whose clips could not be opened again for the copy, with those clips, when that was the
// cause (ProductionInput::offlineTitleNames). Main thread.
std::shared_ptr<DVDLibrary> getDVDObj(MainWindowControllerInterface &controller,
                                      QString *why = nullptr,
                                      QStringList *lostTitles = nullptr);
// getDVDObj of the controller in two halves: the jumps and durations are set and the project is
// archived now, on the main thread; the function returned reads the copy back and makes the disc
// (null when it cannot), on any thread, once. Null when the controller has no disc or the project
// cannot be archived. A project of a thousand titles opens a thousand clips again in the second
// half, which a window must not wait for.
std::function<std::shared_ptr<DVDLibrary>()>
prepareDVDObj(MainWindowControllerInterface &controller);
// prepareDVDObj with its first half in steps, each a turn of the event loop of the main thread's
// (ProductionInputWalk): the function returned does a step at each call and answers nothing
// until the last, which answers the second half (null when there is no disc or the project
// cannot be archived). The copy is the project at the last step. The controller outlives the
// steps. Main thread.
// The project's edits reach the walk through edits: its count of changes, and a call made
// before each edit is applied (answering the connection to end when the walk ends). Without
// them the copy is made in one step.
struct ProjectEditWatch
{
    std::function<quint64()> changeGeneration;
    std::function<QMetaObject::Connection(std::function<void()>)> onAboutToChange;
};
std::function<std::optional<std::function<std::shared_ptr<DVDLibrary>()>>()>
prepareDVDObjInSteps(MainWindowControllerInterface &controller, ProjectEditWatch edits);
// The production disc of a production input; it takes the input's pages and titles as they are
// and carries its settings (ProductionInput::settingsOfDisc). Any thread that owns the input.
std::shared_ptr<DVDLibrary> getDVDObj(const ProductionInput &input);

// Every element of every page, in page order and element order, whose jump is title.
ObjectList findMenuItemsByTitle(const ObjectRef &title, const DVDMenuList &menus);
// The jump of the page's first element whose jump is a project title (DVDTitleData); null when
// none is.
ObjectRef getFirstTitleVideo(const DVDMenu &page);
// For every page of disc: its play button (the last button whose resource name ends with "play")
// jumps to getFirstTitleVideo of that page.
void updateDVDMenuPlayBtn(const DVDLibrary &disc);

// Sets every page's duration of editing: a page showing a slideshow that sets the page's length
// takes the show's length (when it is 1 s or more; otherwise the duration stays); else with
// settings' music-length flag (none: off), its music's trimmed length (15 s without music); else
// a duration below 1 s becomes 15 s. Answers the pages whose duration changed. Only the project
// (EditingProject::updateProductionPages), or a host without one, calls it. Main thread.
DVDMenuList updatePageDurations(const DVDLibrary &editing, const TempDvdData *settings);
// Production's updates of the editing pages before a copy is made: unless the disc has no menus,
// every page's play button leads to getFirstTitleVideo of its page and the last main page's to
// the first title, in title order, that some page places; then the durations. Answers every page
// that changed, once; with rewired, also every play button whose jump changed. Only the project,
// or a host without one, calls it. Main thread.
DVDMenuList updateProductionPages(const DVDLibrary &editing,
                                  const TempDvdData *settings,
                                  DVDMenuItemList *rewired = nullptr);

// The length a page gets when nothing else sets it.
inline constexpr double kDefaultMenuDurationSeconds = 15.0;

} // namespace Discwright::ProductionDiscModel
