/*
 * Builds the application's ready-made alerts and opens sheets whose pressed button picks an
 * operation from a list. beginSheet and beginSheetWithAction both lead to
 * beginSheetModalForWindow. It hands AlertPresenter a callback that holds the operations and
 * queues the chosen one on the main operation queue.
 */
#include "app/AppExtention/Function/AlertExtention.h"

#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/ArrayExtention.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/Function/OperationQueue.h"
#include "platform/StringTable.h"

#include <QCoreApplication>

namespace AlertExtention {
namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

} // namespace

Alert saveAlert()
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.title = QCoreApplication::applicationName();
    alert.messageText = text("Do you want to save the changes you made in the Document?");
    // Indices 0, 1 and 2 give Save, Don't Save and Cancel; asksToSave makes quitAnswer pick 1
    // rather than the Cancel at 2.
    alert.buttons = {text("Save"), text("Don't Save"), text("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 2;
    alert.asksToSave = true;
    alert.name = QStringLiteral("saveAlert");
    return alert;
}

Alert alertWarnBrokenFiles()
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.title = QCoreApplication::applicationName();
    alert.messageText = text("The Follow files in your project can not be opened.");
    alert.informativeText = text("please make sure the file were not changed.");
    // The empty alternate keeps "Cancel" the third answer, as the callers number them.
    alert.buttons = {text("Continue"), QString(), text("Cancel")};
    alert.defaultButton = 0;
    alert.cancelButton = 2;
    alert.name = QStringLiteral("brokenFilesAlert");
    return alert;
}

int beginSheetModalForWindow(AlertPresenter &alerts,
                             const Alert &alert,
                             QWidget *window,
                             QList<OperationRef> actions)
{
    // The list lives in the answer until the sheet ends, and goes with it.
    return alerts.beginSheet(alert, window, [actions = std::move(actions)](int button) {
        // A negative answer, such as noButton when the alert closed without a button, runs no
        // operation.
        if (button < 0)
            return;
        // Only a non-null operation found at the pressed button's index is queued, together with
        // its dependencies.
        if (OperationRef chosen = ArrayExtention::safeObjectAtIndex(actions, std::uint64_t(button)))
            OperationQueue::mainQueue().addOperationWithDependency(chosen);
    });
}

int beginSheetWithAction(AlertPresenter &alerts, const Alert &alert, QList<OperationRef> actions)
{
    // Without a main window controller the parent is null, and the presenter then shows a
    // free-standing alert.
    const auto main = ControllerFunction::mainWndController();
    return beginSheetModalForWindow(
        alerts, alert, main ? main->sheetParent() : nullptr, std::move(actions));
}

int beginSheet(AlertPresenter &alerts, const Alert &alert)
{
    return beginSheetWithAction(alerts, alert, {});
}

} // namespace AlertExtention
