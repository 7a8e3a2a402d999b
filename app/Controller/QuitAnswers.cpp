#include "app/Controller/QuitAnswers.h"

#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/View/MainView/OpenProgressWindow.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace QuitAnswers {
namespace {

// Whether the window shows one of the presenter's open alerts: those end through the presenter.
bool isAlert(const QWidget &window)
{
    const AlertPresenter *alerts = AlertPresenter::installed();
    if (!alerts)
        return false;
    for (const AlertPresenter::OpenAlert &open : alerts->openAlerts())
        if (alerts->window(open.id) == &window)
            return true;
    return false;
}

void answer(QDialog &dialog)
{
    qCInfo(Discwright::lcShell).noquote()
        << "quitting: closing" << dialog.metaObject()->className() << dialog.objectName();
    dialog.reject();
}

} // namespace

bool isAnswered(const QWidget &window)
{
    return window.isWindow() && window.isVisible() && qobject_cast<const QDialog *>(&window)
           && !qobject_cast<const OpenProgressWindow *>(&window) && !isAlert(window);
}

int answerOpenWindows(bool saveQuestion)
{
    DW_ASSERT_MAIN_THREAD(return 0);
    int answered = 0;
    // The questions first: they stand over the dialogs that asked them.
    if (AlertPresenter *alerts = AlertPresenter::installed())
        answered
            += alerts->answerOpenAlerts(saveQuestion ? AlertPresenter::Answering::All
                                                     : AlertPresenter::Answering::AllButSaving);
    // The modal window in front first: a dialog over a sheet ends before the sheet.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !isAnswered(*modal))
            break;
        answer(*static_cast<QDialog *>(modal));
        ++answered;
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    QList<QPointer<QDialog>> rest;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (isAnswered(*window))
            rest.append(static_cast<QDialog *>(window));
    for (const QPointer<QDialog> &dialog : rest)
        if (dialog && isAnswered(*dialog)) {
            answer(*dialog);
            ++answered;
        }
    return answered;
}

} // namespace QuitAnswers
