#include "app/Controller/Panels/OpenPanel.h"

#include "platform/MainThread.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace {

// A dialog filter that shows only those suffixes, in either case; none: every file.
QString nameFilter(const QStringList &suffixes)
{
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
    // Both wait for the choice: their callers (an import, the burn sheet's folder, a subtitle file)
    // take the paths on their own stack, and no worker runs meanwhile.
    QStringList chooseFiles(QWidget *parent, const QString &title) override
    {
        return QFileDialog::getOpenFileNames(parent, title);
    }

    QStringList
    chooseFilesWithPrompt(QWidget *parent, const QString &title, const QString &prompt) override
    {
        QFileDialog dialog(parent, title);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }

    QStringList chooseImageFiles(QWidget *parent, const QString &title) override
    {
        return QFileDialog::getOpenFileNames(parent, title, QString(), nameFilter(imageSuffixes()));
    }

    QString chooseFile(QWidget *parent, const QString &title, const QStringList &suffixes) override
    {
        return QFileDialog::getOpenFileName(parent, title, QString(), nameFilter(suffixes));
    }

    QString chooseDirectory(QWidget *parent,
                            const QString &title,
                            const QString &prompt,
                            const QString &startFolder) override
    {
        QFileDialog dialog(parent, title, startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return QFileInfo(dialog.selectedFiles().first()).canonicalFilePath();
    }
};

std::shared_ptr<OpenPanel> &installedPanel()
{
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
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        suffixes << QString::fromLatin1(suffix);
    return suffixes;
}
