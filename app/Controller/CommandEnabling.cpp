/*
 * Works out which main-window commands are on from one State value. The five document commands
 * take the document controller's answer. Every other command needs a window that is not busy, plus
 * its own facts. The document command list is a function-local static that both commandNames and
 * enabledCommands read, so the two always name the same document commands.
 */
#include "app/Controller/CommandEnabling.h"

#include <QStringList>

namespace CommandEnabling {

namespace {

const QStringList &documentCommands()
{
    static const QStringList names{QStringLiteral("newDocument:"),
                                   QStringLiteral("openDocument:"),
                                   QStringLiteral("saveDocument:"),
                                   QStringLiteral("saveDocumentAs:"),
                                   QStringLiteral("revertDocumentToSaved:")};
    return names;
}

} // namespace

QStringList commandNames()
{
    return documentCommands()
           + QStringList{QStringLiteral("addVideoAction:"),
                         QStringLiteral("delete:"),
                         QStringLiteral("editButtonMAction:"),
                         QStringLiteral("createSubmenuButtonMAction:"),
                         QStringLiteral("addVideoButton"),
                         QStringLiteral("burnButton")};
}

QHash<QString, bool> enabledCommands(const State &state)
{
    QHash<QString, bool> enabled;
    // A busy window means a sheet, a modal window or the progress window is up, so free is anded
    // into every entry.
    const bool free = !state.windowBusy;
    // An empty documentCommandAllowed counts as a refusal; the test before the call keeps a State
    // without the callback from throwing std::bad_function_call.
    for (const QString &action : documentCommands())
        enabled.insert(
            action, free && state.documentCommandAllowed && state.documentCommandAllowed(action));
    enabled.insert(QStringLiteral("addVideoAction:"), free);
    enabled.insert(QStringLiteral("addVideoButton"), free);
    // Delete acts on the side that has the keyboard; without menus only the list is left.
    const bool deletes = state.noMenu
                             ? state.titleSelected
                             : (state.titleSelected && state.sourceHasFocus)
                                   || (state.canvasSelectionDeletable && !state.sourceHasFocus);
    // Example: with menus, a deletable canvas selection while the title list lacks the keyboard
    // enables delete even with no title selected; with noMenu only titleSelected matters and focus
    // is ignored.
    enabled.insert(QStringLiteral("delete:"), free && deletes);
    enabled.insert(QStringLiteral("editButtonMAction:"),
                   free && !state.noMenu && state.oneItemSelected);
    enabled.insert(QStringLiteral("createSubmenuButtonMAction:"),
                   free && state.subMenuCommandAllowed);
    // Adding video needs only a free window, but burning also needs at least one title with a
    // clip.
    enabled.insert(QStringLiteral("burnButton"), free && state.hasTitlesWithClips);
    return enabled;
}

} // namespace CommandEnabling
