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
    static const double ticks = double(sysconf(_SC_CLK_TCK));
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
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        Thread &thread = m_threads[task.toLong()];
        thread.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        thread.cpu = double(fields[11].toLongLong() + fields[12].toLongLong()) / ticks;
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
        if (group.cpu < 0.05)
            continue;
        std::printf("  thread %-16s %6.2f CPU-s in %d threads\n",
                    qPrintable(QStringLiteral("\"%1\"").arg(name)),
                    group.cpu,
                    group.threads);
    }
}

} // namespace bench
