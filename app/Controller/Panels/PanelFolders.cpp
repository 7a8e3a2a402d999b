/*
 * Keeps one folder per kind of panel in a single QSettings map, which is read and written as a
 * whole. startFolder returns a stored folder only while it still exists as a directory. remember
 * stores the cleaned absolute folder of the first chosen path and replaces only that kind's entry.
 */
#include "app/Controller/Panels/PanelFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariantMap>

QString PanelFolders::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Clips:
        return QStringLiteral("clips");
    case Kind::Pictures:
        return QStringLiteral("pictures");
    case Kind::Subtitles:
        return QStringLiteral("subtitles");
    case Kind::Music:
        return QStringLiteral("music");
    case Kind::Projects:
        return QStringLiteral("projects");
    }
    return {};
}

QString PanelFolders::startFolder(Kind kind)
{
    const QString folder
        = QSettings().value(settingsKey()).toMap().value(kindName(kind)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void PanelFolders::remember(Kind kind, const QStringList &chosenPaths)
{
    if (chosenPaths.isEmpty() || chosenPaths.first().isEmpty())
        return;
    // Example: /home/a/clips/x.mov gives /home/a/clips; a relative path resolves against the
    // current directory.
    const QString folder = QFileInfo(chosenPaths.first()).absolutePath();
    QSettings settings;
    // Reading the whole map and writing it back keeps the other kinds' entries.
    QVariantMap folders = settings.value(settingsKey()).toMap();
    folders.insert(kindName(kind), QDir::cleanPath(folder));
    settings.setValue(settingsKey(), folders);
}
