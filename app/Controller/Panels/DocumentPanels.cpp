#include "app/Controller/Panels/DocumentPanels.h"

#include "app/AppExtention/Function/AlertExtention.h"
#include "app/AppExtention/Function/AlertMessage.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/Panels/PackageOpenDialog.h"
#include "app/Controller/Panels/PanelFolders.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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
    // Waits: closing, quitting and opening another document decide on the answer before going on,
    // and no worker runs meanwhile.
    switch (MessageBoxAlerts::presenter().runModal(AlertExtention::saveAlert(), m_window)) {
    case 0:
        return SaveChanges::Save;
    case 1:
        return SaveChanges::DontSave;
    default:
        return SaveChanges::Cancel;
    }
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
    Alert alert;
    alert.title = QApplication::applicationName();
    alert.messageText = platform::localizedString(
        QStringLiteral("\"%@\" already exists. Do you want to replace it?"),
        {QFileInfo(path).fileName()});
    alert.buttons = {text("Replace"), text("Cancel")};
    alert.cancelButton = 1;
    alert.name = QStringLiteral("replaceAlert");
    // Waits: the save in progress writes or stops on the answer.
    return MessageBoxAlerts::presenter().runModal(alert, m_window) == 0;
}

void DocumentPanels::showAlert(const QString &message, const QString &informative)
{
    AlertMessage{message, {}, {}, {}, informative}.log();
    Alert alert = Alert::ok(
        Alert::Style::Warning, QApplication::applicationName(), platform::localizedString(message));
    alert.detailedText = informative;
    alert.name = QStringLiteral("documentAlert");
    // Waits: the document's failed step reports before it unwinds.
    MessageBoxAlerts::presenter().runModal(alert, m_window);
}

void DocumentPanels::showAlertMessage(const AlertMessage &message)
{
    message.log();
    Alert alert = Alert::fromMessage(message);
    alert.name = QStringLiteral("documentAlert");
    // Waits, as the document's other alerts do: the job's end reports before it unwinds.
    MessageBoxAlerts::presenter().runModal(alert, m_window);
}

bool DocumentPanels::askAlertMessage(const AlertMessage &alert,
                                     const QString &acceptButton,
                                     const QString &rejectButton)
{
    alert.log();
    Alert question = Alert::fromMessage(alert);
    question.style = Alert::Style::Question;
    question.buttons
        = {platform::localizedString(acceptButton), platform::localizedString(rejectButton)};
    question.cancelButton = 1;
    question.name = QStringLiteral("documentQuestion");
    // Waits, as the document's other questions do: what follows depends on the answer.
    return MessageBoxAlerts::presenter().runModal(question, m_window) == 0;
}
