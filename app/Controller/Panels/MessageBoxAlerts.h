#pragma once

// The alerts as the person sees them: a message box per alert, window-modal on the window given
// (a sheet), application-modal without one. The only place that builds a message box: every
// window of the program asks its questions through the presenter (AlertPresenter), and this is
// the presenter the program installs.
//
// Main thread only.

#include "app/AppExtention/Function/AlertPresenter.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QMessageBox;
class QAbstractButton;

class MessageBoxAlerts : public AlertPresenter
{
public:
    void update(int id, const QString &informativeText, bool defaultButtonEnabled) override;
    bool answer(int id, int button) override;
    QList<OpenAlert> openAlerts() const override;
    QWidget *window(int id) const override;

    // The installed presenter; without one, installs a MessageBoxAlerts first (the program's own
    // start, and tests that leave the real one in place).
    static AlertPresenter &presenter();

protected:
    int showModal(const Alert &alert, QWidget *window) override;
    int showSheet(const Alert &alert, QWidget *window, Answer answer) override;

private:
    struct Shown
    {
        Alert alert;
        QPointer<QMessageBox> box;
        QList<QAbstractButton *> buttons;
    };

    // Builds the box of the alert and records it as open under id.
    QMessageBox *make(int id, const Alert &alert, QWidget *window);
    // The index of the button the box ended with; Alert::noButton without one.
    int answerOf(int id) const;

    QHash<int, Shown> m_open;
    // The context of the boxes' connections: they end with the presenter.
    QObject m_context;
};
