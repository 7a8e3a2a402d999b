#pragma once

// The alert presenter of the tests: it shows nothing, records every alert asked and answers as
// the test's script says. An alert without a scripted answer stays open (a modal one waits in an
// event loop of its own, as a shown one would) until the test answers it.
//
// Main thread only.

#include "app/AppExtention/Function/AlertPresenter.h"

#include <QHash>
#include <QString>
#include <deque>
#include <memory>

namespace shell_testing {

class ScriptedAlerts : public AlertPresenter
{
public:
    void update(int id, const QString &informativeText, bool defaultButtonEnabled) override;
    bool answer(int id, int button) override;
    QList<OpenAlert> openAlerts() const override;
    QWidget *window(int) const override { return nullptr; }

    // The next alerts are answered with the buttons of these titles, in order; a title the alert
    // lacks fails the test and ends the alert without a button.
    std::deque<QString> answers;
    // Every alert asked, in order, with the window it was asked over.
    struct Asked
    {
        Alert alert;
        QWidget *window = nullptr;
        bool sheet = false;
        // The button it ended with; Alert::noButton while open or when ended without one.
        int answer = Alert::noButton;
    };
    QList<Asked> asked;

protected:
    int showModal(const Alert &alert, QWidget *window) override;
    int showSheet(const Alert &alert, QWidget *window, Answer answer) override;

private:
    struct Open
    {
        Alert alert;
        qsizetype asked = 0;
        Answer answer;
        // The modal alert's answer, read by its waiting loop.
        std::shared_ptr<int> result;
    };
    // The scripted answer's index for the alert, when one is scripted.
    bool takeScripted(const Alert &alert, int *button);

    QHash<int, Open> m_open;
};

// Installs a ScriptedAlerts for the test's life; after it, the program's own presenter is made
// afresh when next asked for.
struct ScopedAlerts
{
    ScopedAlerts();
    ~ScopedAlerts();
    std::shared_ptr<ScriptedAlerts> alerts;
};

} // namespace shell_testing
