/*
 * Measures where the process's CPU time and resident memory went while a run goes on, from /proc.
 * sample() keeps each thread's latest cumulative CPU reading by thread id and adds the growth
 * since that thread's previous reading to the bucket of the current second, under the thread's
 * name. It also keeps the largest resident memory read in that second. The clock starts at the
 * first sample, so second 0 is the first call. print() groups the latest readings by name, and
 * printTimeline() prints the per-second buckets.
 */
#include "bench/ThreadCpu.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace bench {

void ThreadCpu::sample()
{
    // Computed once. utime and stime come in clock ticks, so 250 ticks at 100 ticks per second is
    // 2.5 CPU-s.
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    if (!m_clock.isValid())
        m_clock.start();
    // Whole seconds since the first sample: 2350 ms elapsed gives bucket 2.
    const size_t second = size_t(m_clock.elapsed() / 1000);
    // Both vectors grow together, so printTimeline can index m_residentMb by every second of
    // m_seconds. A second with no sample gets an empty map and 0 MB.
    if (m_seconds.size() <= second) {
        m_seconds.resize(second + 1);
        m_residentMb.resize(second + 1, 0.0);
    }
    // statm's second field: resident pages. In MB of 2^20 bytes, as the runs' peak figures are
    // (in millions of bytes, a peak of 392 read 411 here).
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        // A missing field gives an empty array, which reads as 0 pages.
        const double pages = statm.readAll().split(' ').value(1).toDouble();
        // For example, 100000 pages of 4096 bytes is 390.6 MB.
        const double megabytes = pages * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
        // A negative value means no reading yet, so only the first successful reading is kept.
        if (m_firstResidentMb < 0)
            m_firstResidentMb = megabytes;
        m_residentMb[second] = std::max(m_residentMb[second], megabytes);
    }
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!file.open(QIODevice::ReadOnly))
            continue; // the thread ended since the listing
        const QByteArray stat = file.readAll();
        // "tid (name) state ...": the name may hold spaces and parentheses, so it ends at the
        // last ')'; utime and stime are the 14th and 15th fields.
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " makes fields[0] the state, the 3rd field. So utime (14th) is fields[11]
        // and stime (15th) is fields[12], which is why 13 fields are required.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        // This is checked before operator[] below, which inserts the id.
        const bool seen = m_threads.contains(task.toLong());
        Thread &thread = m_threads[task.toLong()];
        // The name is read again each time, so CPU after a rename goes to the new name, and
        // print() groups by the last name seen.
        thread.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        const double cpu = double(fields[11].toLongLong() + fields[12].toLongLong()) / ticks;
        // A thread seen first counts from its start: before the first sample it is the process's
        // start, which belongs to no second of the run.
        if (seen || m_clock.elapsed() > 0)
            m_seconds[second][thread.name] += cpu - (seen ? thread.cpu : 0.0);
        // Only the cumulative figure is stored. For example, 3.2 then 3.5 adds 0.3 to this second
        // under the thread's name.
        thread.cpu = cpu;
    }
}

void ThreadCpu::print(double processCpu) const
{
    struct Group
    {
        double cpu = 0.0;
        int threads = 0;
    };
    QMap<QString, Group> groups;
    // The sum of every thread's last reading, including threads that have since ended.
    double all = 0.0;
    for (const Thread &thread : m_threads) {
        Group &group = groups[thread.name];
        group.cpu += thread.cpu;
        ++group.threads;
        all += thread.cpu;
    }
    std::vector<std::pair<QString, Group>> sorted;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        sorted.emplace_back(it.key(), it.value());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.second.cpu > b.second.cpu;
    });
    std::printf("CPU by thread: %.1f CPU-s in %lld threads seen, %.1f CPU-s of the process not "
                "seen (threads that ended between readings)\n",
                all,
                static_cast<long long>(m_threads.size()),
                std::max(0.0, processCpu - all));
    for (const auto &[name, group] : sorted) {
        // Groups under 0.05 CPU-s are left out of the list but still count in the total above.
        if (group.cpu < 0.05)
            continue;
        std::printf("  thread %-16s %6.2f CPU-s in %d threads\n",
                    qPrintable(QStringLiteral("\"%1\"").arg(name)),
                    group.cpu,
                    group.threads);
    }
}

void ThreadCpu::printTimeline() const
{
    // Prints -1 if /proc/self/statm was never read.
    std::printf(
        "cores busy per second (by thread name, above 0.1), resident memory at most (%.0f MB "
        "at the first reading):\n",
        m_firstResidentMb);
    for (size_t second = 0; second < m_seconds.size(); ++second) {
        // The total includes groups below 0.1 even though they are not listed. For example, 3.4
        // CPU-s in one second means 3.4 cores busy on average.
        double all = 0.0;
        std::vector<std::pair<QString, double>> busy;
        for (auto it = m_seconds[second].cbegin(); it != m_seconds[second].cend(); ++it) {
            all += it.value();
            if (it.value() >= 0.1)
                busy.emplace_back(it.key(), it.value());
        }
        std::sort(busy.begin(), busy.end(), [](const auto &a, const auto &b) {
            return a.second > b.second;
        });
        QString line;
        for (const auto &[name, cpu] : busy)
            line += QStringLiteral(" %1 %2").arg(name).arg(cpu, 0, 'f', 1);
        std::printf(
            "  %3zu s: %4.1f %4.0f MB |%s\n", second, all, m_residentMb[second], qPrintable(line));
    }
}

} // namespace bench
