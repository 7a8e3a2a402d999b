#pragma once

// The one way the program tells a person something or asks a question: an Alert, asked modally
// (the caller waits for the answer) or as a sheet (the answer comes later, through a callback).
// The program's windows use the installed presenter (the shell installs its message boxes,
// MessageBoxAlerts, when first asked); tests install a scripted one that answers as told. Usable
// before any window exists: a null window gives a free-standing alert.
//
// A quit that cannot wait for the person answers every open alert through the presenter, and from
// then on answers at once whatever a closing window still asks (answerOpenAlerts,
// answerFromNowOn).
//
// Main thread only.

#include "app/AppExtention/Function/Alert.h"

#include <QList>
#include <functional>
#include <memory>

class QWidget;

class AlertPresenter
{
public:
    // Called once, on the main thread, with the index of the pressed button (Alert::noButton when
    // the alert went without one).
    using Answer = std::function<void(int button)>;

    struct OpenAlert
    {
        int id = 0;
        Alert alert;
    };

    // Which open questions a quit answers of itself.
    enum class Answering {
        None,
        // Every alert but the save-changes question, which waits until the edits are kept.
        AllButSaving,
        All,
    };

    virtual ~AlertPresenter() = default;

    // Shows the alert over window (application-modal without one) and waits for the answer.
    int runModal(const Alert &alert, QWidget *window);
    // Shows the alert as a sheet on window and returns its id at once; answer runs when it ends.
    int beginSheet(const Alert &alert, QWidget *window, Answer answer = {});

    // Changes the informative text and whether the default button can be pressed of an open
    // alert; nothing for an alert that has ended.
    virtual void update(int id, const QString &informativeText, bool defaultButtonEnabled) = 0;
    // Ends the open alert as if button were pressed (Alert::noButton: closed); its answer runs.
    // False when no such alert is open.
    virtual bool answer(int id, int button) = 0;
    // The alerts up now, the oldest first.
    virtual QList<OpenAlert> openAlerts() const = 0;
    // The window that shows the open alert, for screenshots and stacking; null when none does
    // (a scripted presenter).
    virtual QWidget *window(int id) const = 0;

    // Answers every open alert as a quit does (Alert::quitAnswer), the newest first; the
    // save-changes question only when which is All. Answers how many ended.
    int answerOpenAlerts(Answering which);
    // From now on every alert asked is answered at once as a quit would answer it: a close that a
    // quit runs cannot wait behind a new question.
    void answerFromNowOn(Answering which) { m_quitAnswers = which; }
    Answering answersFromNowOn() const { return m_quitAnswers; }

    // The presenter the program's windows use; install() replaces it (null: back to none).
    static AlertPresenter *installed();
    static void install(std::shared_ptr<AlertPresenter> presenter);

protected:
    virtual int showModal(const Alert &alert, QWidget *window) = 0;
    virtual int showSheet(const Alert &alert, QWidget *window, Answer answer) = 0;
    // Fresh ids for the alerts a presenter opens: never 0, never reused.
    int nextId() { return ++m_lastId; }

private:
    bool answeredByQuit(const Alert &alert) const;

    Answering m_quitAnswers = Answering::None;
    int m_lastId = 0;
};
