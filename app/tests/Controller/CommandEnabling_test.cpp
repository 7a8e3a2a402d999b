// The command rule of the main window, as a table of what the window is doing.

#include "app/Controller/CommandEnabling.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandEnabling, WhatTheWindowIsDoingDecidesEachCommand)
{
    // allowAll stands for a predicate that lets every document command through. allowOpenOnly
    // passes only "openDocument:", so in its row "openDocument:" is the one document command left
    // on.
    const auto allowAll = [](const QString &) { return true; };
    const auto allowOpenOnly = [](const QString &action) { return action == "openDocument:"; };
    // Each row gives a trace name, the state handed to enabledCommands and the commands expected
    // on. Every command name not in the list is expected off.
    struct Row
    {
        const char *name;
        CommandEnabling::State state;
        QStringList enabled;
    };
    const QStringList documents{"newDocument:",
                                "openDocument:",
                                "saveDocument:",
                                "saveDocumentAs:",
                                "revertDocumentToSaved:"};
    // Most rows expect these two commands on; only the rows whose first state field is true (the
    // sheet rows) expect none.
    const QStringList adding{"addVideoAction:", "addVideoButton"};
    // The state fields are positional. Neighbouring rows differ in one field, so comparing their
    // lists shows what that field adds. A default-built State, {}, leaves only the adding commands
    // on.
    const Row rows[] = {
        {"an empty window without a document controller", {}, adding},
        {"an empty window", {false, false, true, false, allowAll}, documents + adding},
        {"the document controller allows only open",
         {false, false, true, false, allowOpenOnly},
         QStringList{"openDocument:"} + adding},
        {"titles with clips",
         {false, false, true, true, allowAll},
         documents + adding + QStringList{"burnButton"}},
        {"a title selected in the list",
         {false, true, true, true, allowAll},
         documents + adding + QStringList{"delete:", "burnButton"}},
        {"a title selected while the list has no keyboard",
         {false, true, false, true, allowAll},
         documents + adding + QStringList{"burnButton"}},
        {"a sheet is up", {true, true, true, true, allowAll}, {}},
        // The canvas has the keyboard: Delete takes its selection unless only buttons are in it.
        {"a title item selected on the canvas",
         {false, true, false, false, allowAll, false, true, true, true},
         documents + adding
             + QStringList{"delete:", "editButtonMAction:", "createSubmenuButtonMAction:"}},
        {"buttons alone selected on the canvas",
         {false, false, false, false, allowAll, false, false, true, false},
         documents + adding + QStringList{"editButtonMAction:"}},
        {"a canvas selection while the list has the keyboard",
         {false, false, true, false, allowAll, false, true, false, false},
         documents + adding},
        // Without menus only the list is left, whoever has the keyboard.
        {"without menus, a title selected",
         {false, true, false, false, allowAll, true, true, true, false},
         documents + adding + QStringList{"delete:"}},
        {"a sheet is up over a canvas selection",
         {true, false, false, false, allowAll, false, true, true, true},
         {}},
    };
    for (const Row &row : rows) {
        // Each failure below is labelled with the row's name.
        SCOPED_TRACE(row.name);
        const QHash<QString, bool> enabled = CommandEnabling::enabledCommands(row.state);
        // QHash::value gives false for a missing key, so the per-command check alone would pass a
        // missing entry whose command is expected off. The size check catches a hash with more or
        // fewer entries than there are command names.
        EXPECT_EQ(enabled.size(), CommandEnabling::commandNames().size());
        // Every known command is checked, not only the listed ones, so a command turned on by
        // mistake fails too.
        for (const QString &command : CommandEnabling::commandNames())
            EXPECT_EQ(enabled.value(command), row.enabled.contains(command))
                << command.toStdString();
    }
}

} // namespace
