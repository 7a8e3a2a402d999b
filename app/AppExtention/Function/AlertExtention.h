#pragma once

// The application's ready-made alerts and the sheet whose buttons run operations: the operation
// for the pressed button (0 the default, 1 the alternate, 2 the other) goes with its dependencies
// to the main operation queue, so it runs on the main thread after the sheet has ended. Every
// text is looked up in the string table with the English text as key.
//
// Main thread only.

#include "app/AppExtention/Function/Alert.h"
#include "app/AppExtention/Function/Operation.h"

#include <QList>

class AlertPresenter;
class QWidget;

namespace AlertExtention {

// "Do you want to save the changes you made in the Document?": "Save" (default), "Don't Save"
// (alternate), "Cancel" (other, and the Cancel); no informative text.
Alert saveAlert();
// "The Follow files in your project can not be opened.": "Continue" (default), no alternate,
// "Cancel" (other); informative "please make sure the file were not changed.".
Alert alertWarnBrokenFiles();

// Shows the alert as a sheet on window and keeps actions (up to three) until it ends; then the
// operation at the pressed button's index, if any, is queued on the main operation queue with
// its dependencies. Answers the sheet's id.
int beginSheetModalForWindow(AlertPresenter &alerts,
                             const Alert &alert,
                             QWidget *window,
                             QList<OperationRef> actions);
// The same on the application's main window (free-standing without one).
int beginSheetWithAction(AlertPresenter &alerts, const Alert &alert, QList<OperationRef> actions);
// The same without operations.
int beginSheet(AlertPresenter &alerts, const Alert &alert);

} // namespace AlertExtention
