#pragma once

// A queue that runs its operations on the main thread, each in a later turn of the event loop
// than the one that queued it and only once its dependencies have run; the order of queueing
// decides among the ready ones.
//
// Main thread only.

#include "app/AppExtention/Function/Operation.h"

#include <QList>

class OperationQueue
{
public:
    // The queue of the main thread, where an alert's buttons run their operations.
    static OperationQueue &mainQueue();

    // Queues the operation unless it is queued or has run already.
    void addOperation(const OperationRef &operation);
    // Queues the operation, then each of its dependencies, theirs after them, depth first. A
    // dependency shared by two operations of one tree is not expected.
    void addOperationWithDependency(const OperationRef &operation);
    // The operations queued and not yet run, in the order queued.
    QList<OperationRef> operations() const { return m_waiting; }

private:
    void runReady();

    QList<OperationRef> m_waiting;
    bool m_scheduled = false;
};
