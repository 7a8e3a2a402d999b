#pragma once

// Where a process's CPU time went, thread by thread, grouped by the threads' names.
//
// The kernel keeps a thread's CPU time only while the thread lives: a decoder's frame threads end
// with their decoder, long before the run does. So the threads are read over and over while the
// run goes on (sample()), and each thread's last reading counts. Whatever ended between two
// readings is missing from the groups; print() names that rest beside the process's own figure.
//
// Main thread only (sample() reads /proc/self/task, which any thread may do, but the table is
// not guarded).

#include <QHash>
#include <QString>

namespace bench {

class ThreadCpu
{
public:
    // Reads every thread of this process once.
    void sample();
    // One line per thread name, busiest first: CPU seconds and how many threads had that name;
    // processCpu (user + system of the whole process, in seconds) gives the unaccounted rest.
    void print(double processCpu) const;

private:
    struct Thread
    {
        QString name;
        double cpu = 0.0;
    };
    QHash<long, Thread> m_threads;
};

} // namespace bench
