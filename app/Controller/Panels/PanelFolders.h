#pragma once

#include <QString>
#include <QStringList>

/**
 * The folder each kind of file panel starts in: the one a person last chose from for that kind,
 * in this run and the next. Kept under one settings key of the program's own, "PanelFolders", a
 * map from the kind's name ("clips", "pictures", "subtitles", "music", "projects") to a folder.
 *
 * No state of its own beyond the settings. Main thread (the panels that use it run there).
 */
class PanelFolders
{
public:
    enum class Kind { Clips, Pictures, Subtitles, Music, Projects };

    static QString settingsKey() { return QStringLiteral("PanelFolders"); }
    static QString kindName(Kind kind);

    // The folder last recorded for kind while it still is a folder; empty otherwise (the panel
    // then starts where it would by itself).
    static QString startFolder(Kind kind);
    // Records the folder the chosen paths lie in (the first one's; all of a panel's choice share
    // it). An empty choice leaves the record as it was.
    static void remember(Kind kind, const QStringList &chosenPaths);
};
