/*
 * A block that runs at most once, ready when each dependency has finished.
 */
#include "app/AppExtention/Function/Operation.h"

#include <algorithm>

Operation::Operation(std::function<void()> block)
    : m_block(std::move(block))
{}

void Operation::addDependency(std::shared_ptr<Operation> operation)
{
    if (operation && operation.get() != this && !m_dependencies.contains(operation))
        m_dependencies.append(std::move(operation));
}

bool Operation::isReady() const
{
    return std::all_of(m_dependencies.cbegin(), m_dependencies.cend(), [](const OperationRef &d) {
        return d->isFinished();
    });
}

void Operation::start()
{
    if (m_finished)
        return;
    // Marked finished before the block runs, so a start reached from inside the block returns at
    // once.
    m_finished = true;
    if (m_block)
        m_block();
}
