#include "app/Controller/QuitAnswers.h"

#include "app/AppExtention/Function/AppLog.h"
#include "app/View/MainView/OpenProgressWindow.h"
#include "platform/MainThread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>

namespace QuitAnswers {
namespace {

// The button of the box with the role, or null.
QAbstractButton *buttonWithRole(const QMessageBox &box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton *button : box.buttons())
        if (box.buttonRole(button) == role)
            return button;
    return nullptr;
}

QAbstractButton *answerOf(const QMessageBox &box)
{
    // The save-changes question: the edits were kept elsewhere, the document may go.
    if (box.objectName() == QLatin1String("saveAlert"))
        if (QAbstractButton *dontSave = buttonWithRole(box, QMessageBox::DestructiveRole))
            return dontSave;
    if (QAbstractButton *cancel = box.escapeButton())
        return cancel;
    if (QAbstractButton *cancel = buttonWithRole(box, QMessageBox::RejectRole))
        return cancel;
    const QList<QAbstractButton *> buttons = box.buttons();
    return buttons.size() == 1 ? buttons.first() : nullptr;
}

void answer(QDialog &dialog)
{
    qCInfo(Discwright::lcShell).noquote()
        << "quitting: closing" << dialog.metaObject()->className() << dialog.objectName();
    if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
        if (QAbstractButton *button = answerOf(*box)) {
            button->click();
            // A click on a button the box does not own as an answer (a Detail button) leaves it up.
            if (!box->isVisible())
                return;
        }
    }
    dialog.reject();
}

} // namespace

bool isAnswered(const QWidget &window)
{
    return window.isWindow() && window.isVisible() && qobject_cast<const QDialog *>(&window)
           && !qobject_cast<const OpenProgressWindow *>(&window);
}

int answerOpenWindows(bool saveQuestion)
{
    DW_ASSERT_MAIN_THREAD(return 0);
    const auto isSaveQuestion
        = [](const QWidget &window) { return window.objectName() == QLatin1String("saveAlert"); };
    int answered = 0;
    // The modal window in front first: a question over a sheet ends before the sheet.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !isAnswered(*modal) || (!saveQuestion && isSaveQuestion(*modal)))
            break;
        answer(*static_cast<QDialog *>(modal));
        ++answered;
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    QList<QPointer<QDialog>> rest;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (isAnswered(*window) && (saveQuestion || !isSaveQuestion(*window)))
            rest.append(static_cast<QDialog *>(window));
    for (const QPointer<QDialog> &dialog : rest)
        if (dialog && isAnswered(*dialog)) {
            answer(*dialog);
            ++answered;
        }
    return answered;
}

} // namespace QuitAnswers
