#pragma once

// The answers a quit that cannot wait for the person gives (a termination signal): every window
// that holds the program up (an alert, a question, a file dialog, a sheet, the preview, an editor)
// ends now. The alerts and questions end through the alert presenter, each as its Cancel, except
// the save-changes question, which ends as "Don't Save" (the caller keeps the unsaved edits
// first), and an alert of one button, which ends as that button. A dialog without Cancel ends as
// its Done (its close runs its Done sequence); any other dialog ends rejected. The open/save sheet
// of a document job is left to the job: it goes when the job ends.
//
// Plain functions over the alert presenter and the process's top-level widgets. Main thread.

class QWidget;

namespace QuitAnswers {

// Answers every open alert, then every visible dialog, innermost first; without saveQuestion,
// the save-changes question is left up, so that edits the other windows commit as they close can
// be kept before it is answered. Returns how many it answered. A window shown in a nested event
// loop returns from it only once this returns and the loop runs again.
int answerOpenWindows(bool saveQuestion = true);

// Whether the window is a dialog that answerOpenWindows rejects (the alerts are the presenter's).
bool isAnswered(const QWidget &window);

} // namespace QuitAnswers
