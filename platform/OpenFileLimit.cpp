/*
 * Raises and probes the process's descriptor budget with POSIX calls. raiseOpenFileLimit lifts the
 * soft RLIMIT_NOFILE to the hard limit, openFilesAvailable takes real descriptors and hands them
 * straight back, and openFilesExhausted tells a full descriptor table from other open failures by
 * errno. The functions share no state and may be called in any order.
 */
#include "platform/OpenFileLimit.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

std::int64_t raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // An unlimited soft limit is reported as INT64_MAX, so callers see a very large count rather
    // than a cast of RLIM_INFINITY.
    return limit.rlim_cur == RLIM_INFINITY ? INT64_MAX : std::int64_t(limit.rlim_cur);
}

bool openFilesAvailable(int count)
{
    if (count <= 0)
        return true;
    const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (first < 0)
        return false;
    int taken = 1;
    // Copies take descriptors as opening would, without a path lookup each.
    int copies[256];
    // The probe is capped at 256 descriptors, so a count above 256 only tells whether 256 are
    // free.
    const int wanted = count > 256 ? 256 : count;
    while (taken < wanted) {
        const int copy = ::fcntl(first, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            break;
        copies[taken - 1] = copy;
        ++taken;
    }
    for (int i = 0; i < taken - 1; ++i)
        ::close(copies[i]);
    ::close(first);
    return taken == wanted;
}

bool openFilesExhausted()
{
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

} // namespace platform
