#pragma once

// A piece of work that runs once, after the operations it depends on have run: what an alert's
// button starts (AlertExtention) through the main operation queue (OperationQueue).
//
// Built and run on the main thread; its dependencies are set before it is queued.

#include <QList>
#include <functional>
#include <memory>

class Operation
{
public:
    explicit Operation(std::function<void()> block);

    void addDependency(std::shared_ptr<Operation> operation);
    const QList<std::shared_ptr<Operation>> &dependencies() const { return m_dependencies; }
    // Whether every dependency has run.
    bool isReady() const;
    bool isFinished() const { return m_finished; }
    // Runs the block, once; a second start does nothing.
    void start();

private:
    std::function<void()> m_block;
    QList<std::shared_ptr<Operation>> m_dependencies;
    bool m_finished = false;
};

using OperationRef = std::shared_ptr<Operation>;
