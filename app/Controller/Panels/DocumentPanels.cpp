#include "app/Controller/Panels/DocumentPanels.h"

#include "app/AppExtention/Function/AlertMessage.h"
#include "app/Controller/Panels/PackageOpenDialog.h"
#include "app/Controller/Panels/PanelFolders.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

} // namespace

DocumentPanels::DocumentPanels(QWidget *window)
    : m_window(window)
{}

DocumentPanelsInterface::SaveChanges DocumentPanels::askSaveChanges()
{
    QMessageBox box(QMessageBox::Warning,
                    QApplication::applicationName(),
                    text("Do you want to save the changes you made in the Document?"),
                    QMessageBox::NoButton,
                    m_window);
    box.setObjectName(QStringLiteral("saveAlert"));
    box.setWindowModality(Qt::WindowModal);
    QPushButton *save = box.addButton(text("Save"), QMessageBox::AcceptRole);
    QPushButton *dontSave = box.addButton(text("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(text("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    // Waits: closing, quitting and opening another document decide on the answer before going on,
    // and no worker runs meanwhile.
    box.exec();
    if (box.clickedButton() == save)
        return SaveChanges::Save;
    if (box.clickedButton() == dontSave)
        return SaveChanges::DontSave;
    return SaveChanges::Cancel;
}

QString DocumentPanels::chooseOpenPath(const QString &extension)
{
    PackageOpenDialog dialog(m_window, text("Open"), extension);
    const QString start = PanelFolders::startFolder(PanelFolders::Kind::Projects);
    if (!start.isEmpty())
        dialog.setDirectory(start);
    // Waits: the document opens the chosen package right after, on this stack.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString chosen = dialog.chosenPath();
    if (chosen.isEmpty())
        return {};
    const QString path = QFileInfo(chosen).canonicalFilePath();
    if (!path.endsWith(QLatin1Char('.') + extension)) {
        showAlert(QStringLiteral("The project could not be opened."), chosen);
        return {};
    }
    PanelFolders::remember(PanelFolders::Kind::Projects, {path});
    return path;
}

QString DocumentPanels::chooseSavePath(const QString &suggestedPath, const QString &extension)
{
    // A project not saved before is offered a place beside the projects last opened or saved.
    QString suggested = suggestedPath;
    const QString projects = PanelFolders::startFolder(PanelFolders::Kind::Projects);
    if (!projects.isEmpty() && !QFileInfo::exists(suggestedPath))
        suggested = QDir(projects).filePath(QFileInfo(suggestedPath).fileName());
    // The document asks about replacing a package itself: the dialog's own question treats a
    // package as a folder and would not ask. Waits: the save writes to the chosen path right
    // after, on this stack.
    const QString chosen = QFileDialog::getSaveFileName(m_window,
                                                        text("Save"),
                                                        suggested,
                                                        QStringLiteral("*.%1").arg(extension),
                                                        nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    PanelFolders::remember(PanelFolders::Kind::Projects, {chosen});
    return chosen;
}

bool DocumentPanels::confirmReplace(const QString &path)
{
    QMessageBox box(QMessageBox::Warning,
                    QApplication::applicationName(),
                    platform::localizedString(
                        QStringLiteral("\"%@\" already exists. Do you want to replace it?"),
                        {QFileInfo(path).fileName()}),
                    QMessageBox::NoButton,
                    m_window);
    box.setObjectName(QStringLiteral("replaceAlert"));
    box.setWindowModality(Qt::WindowModal);
    QPushButton *replace = box.addButton(text("Replace"), QMessageBox::AcceptRole);
    box.setEscapeButton(box.addButton(text("Cancel"), QMessageBox::RejectRole));
    // Waits: the save in progress writes or stops on the answer.
    box.exec();
    return box.clickedButton() == replace;
}

void DocumentPanels::showAlert(const QString &message, const QString &informative)
{
    AlertMessage{message, {}, {}, {}, informative}.log();
    QMessageBox box(QMessageBox::Warning,
                    QApplication::applicationName(),
                    platform::localizedString(message),
                    QMessageBox::NoButton,
                    m_window);
    box.setObjectName(QStringLiteral("documentAlert"));
    box.setWindowModality(Qt::WindowModal);
    box.setDetailedText(informative);
    box.setDefaultButton(box.addButton(text("OK"), QMessageBox::AcceptRole));
    // Waits: the document's failed step reports before it unwinds.
    box.exec();
}

void DocumentPanels::showAlertMessage(const AlertMessage &alert)
{
    alert.log();
    QMessageBox box(QMessageBox::Warning,
                    QApplication::applicationName(),
                    alert.text(),
                    QMessageBox::NoButton,
                    m_window);
    box.setObjectName(QStringLiteral("documentAlert"));
    box.setWindowModality(Qt::WindowModal);
    box.setInformativeText(alert.informativeText());
    box.setDetailedText(alert.reason);
    box.setDefaultButton(box.addButton(text("OK"), QMessageBox::AcceptRole));
    // Waits, as the document's other alerts do: the job's end reports before it unwinds.
    box.exec();
}

bool DocumentPanels::askAlertMessage(const AlertMessage &alert,
                                     const QString &acceptButton,
                                     const QString &rejectButton)
{
    alert.log();
    QMessageBox box(QMessageBox::Question,
                    QApplication::applicationName(),
                    alert.text(),
                    QMessageBox::NoButton,
                    m_window);
    box.setObjectName(QStringLiteral("documentQuestion"));
    box.setWindowModality(Qt::WindowModal);
    box.setInformativeText(alert.informativeText());
    box.setDetailedText(alert.reason);
    QPushButton *accept
        = box.addButton(platform::localizedString(acceptButton), QMessageBox::AcceptRole);
    box.setDefaultButton(accept);
    box.setEscapeButton(
        box.addButton(platform::localizedString(rejectButton), QMessageBox::RejectRole));
    // Waits, as the document's other questions do: what follows depends on the answer.
    box.exec();
    return box.clickedButton() == accept;
}
