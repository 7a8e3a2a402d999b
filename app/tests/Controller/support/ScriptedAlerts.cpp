/*
 * A scripted alert presenter: every alert shown is recorded in asked, and button titles queued in
 * answers reply to them in order. An alert with no queued reply stays in m_open under its id until
 * answer is called; a modal one meanwhile blocks its caller in a nested event loop, and a sheet
 * returns at once. ScopedAlerts installs one for its own lifetime.
 */
#include "ScriptedAlerts.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <gtest/gtest.h>

namespace shell_testing {

// The queued title is used up even when the alert has no button of that name; a failure is added
// and noButton becomes the answer.
bool ScriptedAlerts::takeScripted(const Alert &alert, int *button)
{
    if (answers.empty())
        return false;
    const QString title = answers.front();
    answers.pop_front();
    *button = alert.buttonTitled(title);
    if (*button == Alert::noButton)
        ADD_FAILURE() << "no button " << title.toStdString() << " on "
                      << alert.messageText.toStdString();
    return true;
}

int ScriptedAlerts::showModal(const Alert &alert, QWidget *window)
{
    asked.append({alert, window, false, Alert::noButton});
    const qsizetype index = asked.size() - 1;
    int button = Alert::noButton;
    if (takeScripted(alert, &button)) {
        asked[index].answer = button;
        return button;
    }
    const int id = nextId();
    // The result is shared with the entry in m_open, so answer can write the chosen button there
    // before the nested loop is quit.
    auto result = std::make_shared<int>(Alert::noButton);
    QEventLoop loop;
    m_open.insert(id, {alert, index, [&loop](int) { loop.quit(); }, result});
    loop.exec();
    return *result;
}

int ScriptedAlerts::showSheet(const Alert &alert, QWidget *window, Answer answer)
{
    asked.append({alert, window, true, Alert::noButton});
    const qsizetype index = asked.size() - 1;
    const int id = nextId();
    int button = Alert::noButton;
    if (takeScripted(alert, &button)) {
        asked[index].answer = button;
        // Later, as a person's answer comes.
        if (answer)
            platform::postToMainThread(QCoreApplication::instance(),
                                       [answer, button] { answer(button); });
        return id;
    }
    m_open.insert(id, {alert, index, std::move(answer), {}});
    return id;
}

void ScriptedAlerts::update(int id, const QString &informativeText, bool defaultButtonEnabled)
{
    const auto found = m_open.find(id);
    if (found == m_open.end())
        return;
    found->alert.informativeText = informativeText;
    found->alert.defaultButtonEnabled = defaultButtonEnabled;
}

bool ScriptedAlerts::answer(int id, int button)
{
    const auto found = m_open.find(id);
    if (found == m_open.end())
        return false;
    // The entry is copied before it is erased, so its callback can still run and may open or
    // answer other alerts without touching the erased entry.
    const Open open = *found;
    m_open.erase(found);
    // The index is checked against asked's current size before the recorded answer is written.
    if (open.asked < asked.size())
        asked[open.asked].answer = button;
    if (open.result)
        *open.result = button;
    if (open.answer)
        open.answer(button);
    return true;
}

QList<AlertPresenter::OpenAlert> ScriptedAlerts::openAlerts() const
{
    QList<OpenAlert> open;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it)
        open.append({it.key(), it->alert});
    // Sorted by id so callers see the same order whatever order the container yields its entries
    // in.
    std::sort(open.begin(), open.end(), [](const OpenAlert &a, const OpenAlert &b) {
        return a.id < b.id;
    });
    return open;
}

ScopedAlerts::ScopedAlerts()
    : alerts(std::make_shared<ScriptedAlerts>())
{
    AlertPresenter::install(alerts);
}

ScopedAlerts::~ScopedAlerts()
{
    AlertPresenter::install(nullptr);
}

} // namespace shell_testing
