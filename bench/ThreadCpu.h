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

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QString>
#include <vector>

namespace bench {

class ThreadCpu
{
public:
    // Reads every thread of this process once.
    void sample();
    // One line per thread name, busiest first: CPU seconds and how many threads had that name;
    // processCpu (user + system of the whole process, in seconds) gives the unaccounted rest.
    void print(double processCpu) const;
    // The cores busy in each second since the first sample, all threads together and by thread
    // name (the groups above a tenth of a core that second): where the run left cores idle, and
    // which job had them; and the resident memory, so that a peak is seen beside the jobs that
    // made it. CPU a thread spent between its last reading and its end is missing.
    void printTimeline() const;

private:
    struct Thread
    {
        QString name;
        double cpu = 0.0;
    };
    QHash<long, Thread> m_threads;
    QElapsedTimer m_clock;
    // Per second since the first sample: CPU seconds by thread name, and the largest resident
    // memory read in it (MB).
    std::vector<QMap<QString, double>> m_seconds;
    std::vector<double> m_residentMb;
    double m_firstResidentMb = -1.0;
};

} // namespace bench
