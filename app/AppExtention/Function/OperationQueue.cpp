/*
 * Keeps queued operations in order and runs the ready ones on the main thread through one posted
 * call per batch; m_scheduled stands for a call that is posted and not yet run.
 */
#include "app/AppExtention/Function/OperationQueue.h"

#include "platform/MainThread.h"

#include <QCoreApplication>

OperationQueue &OperationQueue::mainQueue()
{
    static OperationQueue queue;
    return queue;
}

void OperationQueue::addOperation(const OperationRef &operation)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!operation || operation->isFinished() || m_waiting.contains(operation))
        return;
    m_waiting.append(operation);
    // Only the first addition since the last pass posts a call; exchange returns the flag's
    // earlier value.
    if (std::exchange(m_scheduled, true))
        return;
    platform::postToMainThread(QCoreApplication::instance(), [this] { runReady(); });
}

void OperationQueue::addOperationWithDependency(const OperationRef &operation)
{
    if (!operation)
        return;
    addOperation(operation);
    for (const OperationRef &dependency : operation->dependencies())
        addOperationWithDependency(dependency);
}

void OperationQueue::runReady()
{
    m_scheduled = false;
    // An operation may queue others; they run in this same pass once ready.
    for (bool ran = true; ran;) {
        ran = false;
        for (qsizetype index = 0; index < m_waiting.size(); ++index) {
            const OperationRef operation = m_waiting.at(index);
            if (!operation->isReady())
                continue;
            m_waiting.removeAt(index);
            operation->start();
            ran = true;
            // Back to the front after each run: start may have changed the list and made earlier
            // operations ready.
            break;
        }
    }
}
