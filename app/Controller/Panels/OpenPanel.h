#pragma once

// The open panel: the one place where the shell asks the user for files or a folder. The process
// uses a file dialog that starts where the same kind of file was last chosen; tests install a
// scripted panel that answers at once. Main thread.

#include "app/Controller/Panels/PanelFolders.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

class OpenPanel
{
public:
    using Kind = PanelFolders::Kind;

    virtual ~OpenPanel() = default;

    // Files of kind to open, several allowed; empty when the user cancels. The panel starts in the
    // folder last chosen from for kind.
    virtual QStringList chooseFiles(QWidget *parent, Kind kind, const QString &title) = 0;
    // The same, with prompt as the text of the panel's accepting button. A panel without a button
    // of its own answers as chooseFiles.
    virtual QStringList
    chooseFilesWithPrompt(QWidget *parent, Kind kind, const QString &title, const QString &prompt)
    {
        (void)prompt;
        return chooseFiles(parent, kind, title);
    }
    // Picture files, limited to the types the platform reads; empty when the user cancels. A
    // panel without its own filter answers as chooseFiles.
    virtual QStringList chooseImageFiles(QWidget *parent, const QString &title)
    {
        return chooseFiles(parent, Kind::Pictures, title);
    }
    // One existing file whose name ends in "." and one of suffixes (any case; an empty list takes
    // any file); empty when the user cancels. A panel without its own filter answers with the
    // first of chooseFiles.
    virtual QString
    chooseFile(QWidget *parent, Kind kind, const QString &title, const QStringList &suffixes)
    {
        (void)suffixes;
        return chooseFiles(parent, kind, title).value(0);
    }
    // The suffixes of the picture types the platform reads, for chooseFile.
    static QStringList imageSuffixes();
    // One existing folder (links resolved), starting in startFolder; empty when the user cancels.
    virtual QString chooseDirectory(QWidget *parent,
                                    const QString &title,
                                    const QString &prompt,
                                    const QString &startFolder)
        = 0;

    // The installed panel (the file dialog until one is installed).
    static OpenPanel &shared();
    // Installs panel for the process; null puts the file dialog back.
    static void install(std::shared_ptr<OpenPanel> panel);
};
