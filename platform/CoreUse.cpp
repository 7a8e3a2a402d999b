#include "platform/CoreUse.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Clock ticks the machine's cores spent on anything but idling and waiting for the disk
// (/proc/stat's first line), or -1.
long long machineBusyTicks()
{
    std::FILE *file = std::fopen("/proc/stat", "re");
    if (!file)
        return -1;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                       steal = 0;
    const int read = std::fscanf(file,
                                 "cpu %llu %llu %llu %llu %llu %llu %llu %llu",
                                 &user,
                                 &nice,
                                 &system,
                                 &idle,
                                 &iowait,
                                 &irq,
                                 &softirq,
                                 &steal);
    std::fclose(file);
    if (read < 4)
        return -1;
    // Time another guest took from a virtual machine's cores is as lost to this run as time
    // another program took.
    return static_cast<long long>(user + nice + system + irq + softirq + steal);
}

double processSeconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return -1.0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

CoreUse coreUse(std::chrono::milliseconds window)
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const auto startWall = std::chrono::steady_clock::now();
    const long long startBusy = machineBusyTicks();
    const double startOwn = processSeconds();
    std::this_thread::sleep_for(window);
    const long long endBusy = machineBusyTicks();
    const double endOwn = processSeconds();
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
    CoreUse use;
    if (ticksPerSecond <= 0 || startBusy < 0 || endBusy < startBusy || startOwn < 0
        || endOwn < startOwn || seconds <= 0)
        return use;
    use.all = double(endBusy - startBusy) / double(ticksPerSecond) / seconds;
    use.own = (endOwn - startOwn) / seconds;
    return use;
}

} // namespace platform
