/*
 * Shows a production run: one reusable window-modal `ProgressDialog` under the main window,
 * holding a status label, a bar scaled 0–1000 and Cancel. Both the Cancel button and the dialog's
 * own reject path call the cancel handler. The window itself is only ever hidden by
 * `closeProgressWindow`. Questions go to the shared `MessageBoxAlerts` presenter. Their ids are
 * kept per helper pointer, so `updateAlert` and `dismissAlert` reach the right sheet. Each sheet's
 * answer callback drops its entry and passes the answer to its helper.
 */
#include "app/View/MainView/ConvertProgressWindow.h"

#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/Panels/Workspace.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The run closes the window; Escape or the close box would leave the run going without a window.
class ProgressDialog : public QDialog
{
public:
    using QDialog::QDialog;
    std::function<void()> onCancel;

protected:
    // `QDialog::reject` is not called, so the dialog stays up; only the handler runs.
    void reject() override
    {
        if (onCancel)
            onCancel();
    }
};

} // namespace

ConvertProgressWindow::ConvertProgressWindow(QWidget *parentWindow)
    : m_parentWindow(parentWindow)
{
    auto *dialog = new ProgressDialog(parentWindow);
    dialog->onCancel = [this] {
        if (m_cancel)
            m_cancel();
    };
    m_window = dialog;
    m_window->setObjectName(QStringLiteral("ConvertProgressWindowController"));
    m_window->setWindowTitle(platform::localizedString("Burn DVD"));
    m_window->setWindowModality(Qt::WindowModal);
    m_progressIndicator = new QProgressBar(m_window);
    // A 0–1000 range gives the bar tenths of a percent.
    m_progressIndicator->setRange(0, 1000);
    m_progressIndicator->setTextVisible(false);
    m_convertVideoStatus = new QLabel(m_window);
    m_cancelButton = new QPushButton(platform::localizedString("Cancel"), m_window);
    auto *layout = new QVBoxLayout(m_window);
    layout->addWidget(m_convertVideoStatus);
    layout->addWidget(m_progressIndicator);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    m_window->setMinimumWidth(420);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancel)
            m_cancel();
    });
}

ConvertProgressWindow::~ConvertProgressWindow() = default;

void ConvertProgressWindow::openProgressWindow()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The window is reused across runs, so the bar starts from zero on each open.
    m_progressIndicator->setValue(0);
    m_window->open();
}

void ConvertProgressWindow::closeProgressWindow()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The window is hidden rather than closed: `QDialog`'s close path goes through `reject()`,
    // which here would run the cancel handler.
    m_window->hide();
}

void ConvertProgressWindow::showProgress(double progress)
{
    // Out-of-range values are clamped, and `int()` truncates. For example, 0.4567 gives 456, 1.2
    // gives 1000 and -0.1 gives 0.
    m_progressIndicator->setValue(int(std::clamp(progress, 0.0, 1.0) * 1000));
}

void ConvertProgressWindow::showStatus(const QString &status)
{
    m_convertVideoStatus->setText(status);
}

QWidget *ConvertProgressWindow::alertParent() const
{
    // Once `closeProgressWindow` has hidden the window, later alerts attach to the main window.
    return m_window->isVisible() ? m_window : m_parentWindow;
}

void ConvertProgressWindow::openAlert(const ProductionAlert &alert,
                                      const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper)
{
    // The run waits for the answer on its own thread; the sheet itself never blocks.
    beginAlert(alert, helper);
}

void ConvertProgressWindow::beginAlert(const ProductionAlert &alert,
                                       const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper)
{
    DW_ASSERT_MAIN_THREAD(return );
    Alert question;
    question.style = Alert::Style::Plain;
    question.title = alert.message;
    question.messageText = alert.message;
    question.informativeText = alert.informativeText;
    // The default answer is button 0. An alternate, when present, becomes button 1 and the cancel
    // button. The callback maps 0 to DefaultReturn and every other answer to AlternateReturn,
    // including the one `dismissAlert` sends.
    question.buttons = {alert.defaultButton};
    question.defaultButton = 0;
    question.defaultButtonEnabled = alert.defaultButtonEnabled;
    if (!alert.alternateButton.isEmpty()) {
        question.buttons.append(alert.alternateButton);
        question.cancelButton = 1;
    }
    question.name = QStringLiteral("productionAlert");
    // The lambda keeps the helper alive, so this raw key stays valid until the callback removes
    // it.
    BurnDVDWorkflowAlertHelper *key = helper.get();
    // The guard lets the answer still reach the helper after this object is gone; only the
    // bookkeeping is skipped.
    const QPointer<ConvertProgressWindow> self(this);
    const int id = MessageBoxAlerts::presenter().beginSheet(
        question, alertParent(), [self, helper, key](int button) {
            if (self)
                self->m_openAlerts.remove(key);
            helper->alertDidEnd(button == 0 ? BurnDVDWorkflowAlertHelper::DefaultReturn
                                            : BurnDVDWorkflowAlertHelper::AlternateReturn);
        });
    // Entries are keyed by helper. A second question from the same helper replaces its earlier id.
    m_openAlerts.insert(key, id);
    m_alert = id;
}

void ConvertProgressWindow::updateAlert(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
                                        const QString &informativeText,
                                        bool defaultButtonEnabled)
{
    // A helper with no entry, whether already answered or never asked, is ignored.
    const auto open = m_openAlerts.constFind(helper.get());
    if (open != m_openAlerts.cend())
        MessageBoxAlerts::presenter().update(*open, informativeText, defaultButtonEnabled);
}

void ConvertProgressWindow::dismissAlert(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper)
{
    // `take` yields 0 for an absent helper, which here means no open sheet. Answering with
    // `noButton` runs the sheet's callback, so the helper still gets AlternateReturn.
    const int open = m_openAlerts.take(helper.get());
    if (open)
        MessageBoxAlerts::presenter().answer(open, Alert::noButton);
}

QWidget *ConvertProgressWindow::currentAlert() const
{
    return MessageBoxAlerts::presenter().window(m_alert);
}

void ConvertProgressWindow::revealFile(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return );
    // When the file viewer could show the result, nothing else is needed.
    if (Workspace::shared().selectFile(path))
        return;
    // Without a file viewer to show it, the run would end with the progress window gone and
    // nothing else; the person is told it finished and where the result is.
    const QString finished = platform::localizedString(QStringLiteral("The run has finished."));
    Alert alert = Alert::ok(Alert::Style::Information, finished, finished);
    alert.name = QStringLiteral("revealFallbackAlert");
    alert.informativeText
        = platform::localizedString(QStringLiteral("The result is at \"%@\"."), {path});
    // This sheet has no callback and no entry in `m_openAlerts`. Only `m_alert` records it, so
    // `currentAlert` can find it.
    m_alert = MessageBoxAlerts::presenter().beginSheet(alert, alertParent());
}
