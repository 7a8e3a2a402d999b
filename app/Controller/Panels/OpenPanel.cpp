/*
 * Provides the default OpenPanel, a file-dialog panel built on FileChoiceDialog, together with the
 * process-wide slot that shared and install both use. shared creates the file-dialog panel
 * whenever it finds the slot empty, so install(nullptr) brings it back on the next call. Each
 * choose method builds a dialog on the stack, sets its file mode, filter or button text, and runs
 * it to the end before returning.
 */
#include "app/Controller/Panels/OpenPanel.h"

#include "app/Controller/Panels/FileChoiceDialog.h"
#include "platform/MainThread.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace {

// A dialog filter that shows only those suffixes, in either case; none: every file.
QString nameFilter(const QStringList &suffixes)
{
    // Example: {"png","JPG"} gives "(*.png *.PNG *.jpg *.JPG)". removeDuplicates drops repeats,
    // such as a suffix given twice or given in both cases.
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix.toLower()
                 << QStringLiteral("*.") + suffix.toUpper();
    patterns.removeDuplicates();
    return patterns.isEmpty() ? QString()
                              : QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

class FileDialogOpenPanel : public OpenPanel
{
public:
    QStringList chooseFiles(QWidget *parent, Kind kind, const QString &title) override
    {
        FileChoiceDialog dialog(parent, title, kind);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        return dialog.run();
    }

    QStringList chooseFilesWithPrompt(QWidget *parent,
                                      Kind kind,
                                      const QString &title,
                                      const QString &prompt) override
    {
        FileChoiceDialog dialog(parent, title, kind);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        return dialog.run();
    }

    QStringList chooseImageFiles(QWidget *parent, const QString &title) override
    {
        FileChoiceDialog dialog(parent, title, Kind::Pictures);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(nameFilter(imageSuffixes()));
        return dialog.run();
    }

    QString chooseFile(QWidget *parent,
                       Kind kind,
                       const QString &title,
                       const QStringList &suffixes) override
    {
        FileChoiceDialog dialog(parent, title, kind);
        dialog.setFileMode(QFileDialog::ExistingFile);
        const QString filter = nameFilter(suffixes);
        // An empty suffix list leaves the dialog's default filter, so every file shows.
        if (!filter.isEmpty())
            dialog.setNameFilter(filter);
        // value(0) gives an empty string when run returned nothing.
        return dialog.run().value(0);
    }

    QString chooseDirectory(QWidget *parent,
                            const QString &title,
                            const QString &prompt,
                            const QString &startFolder) override
    {
        // A plain QFileDialog: the start folder comes from the caller, and nothing is recorded in
        // PanelFolders.
        QFileDialog dialog(parent, title, startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // canonicalFilePath resolves links; it is empty if the folder no longer exists.
        return QFileInfo(dialog.selectedFiles().first()).canonicalFilePath();
    }
};

std::shared_ptr<OpenPanel> &installedPanel()
{
    // Function-local static, so the slot is created on first use.
    static std::shared_ptr<OpenPanel> panel;
    return panel;
}

} // namespace

OpenPanel &OpenPanel::shared()
{
    DW_ASSERT_MAIN_THREAD();
    if (!installedPanel())
        installedPanel() = std::make_shared<FileDialogOpenPanel>();
    return *installedPanel();
}

void OpenPanel::install(std::shared_ptr<OpenPanel> panel)
{
    installedPanel() = std::move(panel);
}

QStringList OpenPanel::imageSuffixes()
{
    QStringList suffixes;
    // Format names are byte strings, read here as Latin-1.
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        suffixes << QString::fromLatin1(suffix);
    return suffixes;
}
