/*
 * Puts the quit rules in front of the concrete presenter. runModal and beginSheet first ask
 * answeredByQuit whether the current Answering mode covers the alert. If it does, they answer with
 * Alert::quitAnswer and show nothing; otherwise they pass on to showModal or showSheet.
 * answerOpenAlerts ends alerts already up through the subclass's answer(). The installed presenter
 * is held in one function-local static shared pointer.
 */
#include "app/AppExtention/Function/AlertPresenter.h"

#include "app/AppExtention/Function/AppLog.h"
#include "platform/MainThread.h"

#include <QCoreApplication>

namespace {

std::shared_ptr<AlertPresenter> &installedPresenter()
{
    static std::shared_ptr<AlertPresenter> presenter;
    return presenter;
}

} // namespace

bool AlertPresenter::answeredByQuit(const Alert &alert) const
{
    switch (m_quitAnswers) {
    case Answering::None:
        return false;
    case Answering::AllButSaving:
        return !alert.asksToSave;
    case Answering::All:
        return true;
    }
    return false;
}

int AlertPresenter::runModal(const Alert &alert, QWidget *window)
{
    DW_ASSERT_MAIN_THREAD(return Alert::noButton);
    if (answeredByQuit(alert)) {
        qCInfo(Discwright::lcShell).noquote() << "quitting: answered" << alert.messageText;
        return alert.quitAnswer();
    }
    return showModal(alert, window);
}

int AlertPresenter::beginSheet(const Alert &alert, QWidget *window, Answer answer)
{
    DW_ASSERT_MAIN_THREAD(return 0);
    if (answeredByQuit(alert)) {
        qCInfo(Discwright::lcShell).noquote() << "quitting: answered" << alert.messageText;
        // Later, as a sheet's answer always comes: the caller finishes its own step first.
        if (answer)
            platform::postToMainThread(QCoreApplication::instance(),
                                       [answer, button = alert.quitAnswer()] { answer(button); });
        // The id still comes fresh from nextId, though no alert stays open under it.
        return nextId();
    }
    return showSheet(alert, window, std::move(answer));
}

int AlertPresenter::answerOpenAlerts(Answering which)
{
    DW_ASSERT_MAIN_THREAD(return 0);
    if (which == Answering::None)
        return 0;
    int answered = 0;
    // Newest first: a question over another ends before the one below it. An answer may open or
    // end others, so the list is read afresh after each.
    for (int guard = 0; guard < 256; ++guard) {
        const QList<OpenAlert> open = openAlerts();
        const OpenAlert *next = nullptr;
        // Walks from the back, the newest, and stops at the first alert the mode covers; with
        // AllButSaving a save question is passed over and an older alert may be taken.
        for (auto it = open.crbegin(); it != open.crend() && !next; ++it)
            if (which == Answering::All || !it->alert.asksToSave)
                next = &*it;
        if (!next)
            break;
        qCInfo(Discwright::lcShell).noquote()
            << "quitting: answering" << next->alert.name << next->alert.messageText;
        // A false answer means that alert was no longer open; the loop stops instead of trying it
        // again.
        if (!answer(next->id, next->alert.quitAnswer()))
            break;
        ++answered;
    }
    return answered;
}

AlertPresenter *AlertPresenter::installed()
{
    return installedPresenter().get();
}

void AlertPresenter::install(std::shared_ptr<AlertPresenter> presenter)
{
    installedPresenter() = std::move(presenter);
}
