/*
 * Carries a production thread's dialogue to the main thread. post hands work over without waiting,
 * and askVoid waits for the work unless the run is cancelled before the main thread takes it up.
 * showAlert and runAlertWindow open an alert through the presenter, then poll its helper every
 * waitSliceMs until it is answered or the run is cancelled. On the main thread, work runs at once
 * instead of being posted.
 */
#include "app/production/ProductionDialogue.h"

#include "app/production/ProductionLog.h"
#include "platform/MainThread.h"

#include <QElapsedTimer>
#include <chrono>
#include <thread>

using Discwright::lcProduction;

namespace {

// How often a wait looks whether an answer came or the run was cancelled.
constexpr int waitSliceMs = 50;

// One piece of work handed to the main thread: taken there unless the waiter gave up first.
struct Handover
{
    // taken and abandoned are each set under lock only after checking the other, so either the
    // main thread runs the work or the waiter gives it up, never both.
    std::mutex lock;
    std::condition_variable changed;
    bool taken = false;
    bool done = false;
    bool abandoned = false;
};

} // namespace

ProductionDialogue::ProductionDialogue(QObject *receiver,
                                       std::shared_ptr<ConvertProgressPresenter> presenter,
                                       std::function<bool()> cancelled)
    : m_receiver(receiver)
    , m_presenter(std::move(presenter))
    , m_cancelled(std::move(cancelled))
{}

void ProductionDialogue::post(std::function<void()> work)
{
    if (platform::isMainThread()) {
        work();
        return;
    }
    platform::postToMainThread(m_receiver, std::move(work));
}

bool ProductionDialogue::askVoid(std::function<void()> work)
{
    // Posting and then waiting on the main thread itself would block the very thread that must run
    // the work.
    if (platform::isMainThread()) {
        work();
        return true;
    }
    // Shared with the posted call, so a waiter that gave up can return while the call is still
    // queued.
    auto handover = std::make_shared<Handover>();
    platform::postToMainThread(m_receiver, [handover, work = std::move(work)] {
        {
            std::lock_guard guard(handover->lock);
            if (handover->abandoned)
                return;
            handover->taken = true;
        }
        work();
        std::lock_guard guard(handover->lock);
        handover->done = true;
        handover->changed.notify_all();
    });
    std::unique_lock lock(handover->lock);
    for (;;) {
        if (handover->done)
            return true;
        // Work the main thread has taken up ends soon; work not yet taken up is given up.
        if (!handover->taken && m_cancelled()) {
            handover->abandoned = true;
            return false;
        }
        // The timed wait lets m_cancelled be checked again even when no notify comes.
        handover->changed.wait_for(lock, std::chrono::milliseconds(waitSliceMs));
    }
}

qint64 ProductionDialogue::showAlert(const ProductionAlert &alert)
{
    if (!m_presenter) {
        qCWarning(lcProduction).noquote() << "alert:" << alert.message << alert.informativeText;
        return BurnDVDWorkflowAlertHelper::DefaultReturn;
    }
    const auto helper = std::make_shared<BurnDVDWorkflowAlertHelper>();
    post([presenter = m_presenter, alert, helper] { presenter->openAlert(alert, helper); });
    // Without a refresh, refreshMs is never read.
    return waitForAnswer(helper, {}, 0);
}

bool ProductionDialogue::runAlertWindow(const ProductionAlert &alert,
                                        const std::function<Refresh()> &refresh,
                                        int refreshMs)
{
    if (!m_presenter) {
        qCWarning(lcProduction).noquote() << "nobody to ask:" << alert.message;
        return false;
    }
    const auto helper = std::make_shared<BurnDVDWorkflowAlertHelper>();
    ProductionAlert shown = alert;
    // The caller's own text wins; only an alert without one opens with the first refresh's text
    // and button state.
    if (refresh && alert.informativeText.isEmpty()) {
        const Refresh now = refresh();
        shown.informativeText = now.text;
        shown.defaultButtonEnabled = now.ready;
    }
    post([presenter = m_presenter, shown, helper] { presenter->beginAlert(shown, helper); });
    // Any other answer, or a cancel that came after the answer, counts as false.
    return waitForAnswer(helper, refresh, refreshMs) == BurnDVDWorkflowAlertHelper::DefaultReturn
           && !m_cancelled();
}

qint64 ProductionDialogue::waitForAnswer(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
                                         const std::function<Refresh()> &refresh,
                                         int refreshMs)
{
    QElapsedTimer sinceRefresh;
    bool refreshed = false;
    while (!helper->alertReturn()) {
        // The helper is ended here as well as dismissed, so the loop stops without waiting for the
        // posted dismissal.
        if (m_cancelled()) {
            post([presenter = m_presenter, helper] { presenter->dismissAlert(helper); });
            helper->alertDidEnd(BurnDVDWorkflowAlertHelper::AlternateReturn);
            break;
        }
        // The first pass refreshes at once; after that, with refreshMs 1000 and 50 ms slices,
        // about every twentieth pass refreshes.
        if (refresh && (!refreshed || sinceRefresh.elapsed() >= refreshMs)) {
            // Asked here: the answers may come from a slow drive, which the window must not wait for.
            const Refresh now = refresh();
            post([presenter = m_presenter, helper, now] {
                // A refresh posted before the answer may run after it; it then leaves the closed
                // alert alone.
                if (helper->alertReturn())
                    return;
                presenter->updateAlert(helper, now.text, now.ready);
            });
            sinceRefresh.start();
            refreshed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(waitSliceMs));
    }
    return helper->returnCode();
}
