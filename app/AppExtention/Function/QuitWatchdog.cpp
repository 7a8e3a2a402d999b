/*
 * One thread per instance waits on a pipe: signalArrived writes each signal's number to it as a
 * byte, and the destructor writes a 0 byte that ends the thread. watch waits without a timeout
 * until the first signal, then only until that signal's deadline, and calls m_exit when the
 * deadline passes or another signal comes.
 */
#include "app/AppExtention/Function/QuitWatchdog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The write end of the live instance's pipe; -1 while none is alive.
std::atomic<int> g_writeEnd{-1};

// The byte that stops the thread; signal numbers are never 0.
constexpr unsigned char kStop = 0;

// A line on stderr without Qt's logging, whose lock the main thread may hold while it is stuck.
void say(const char *text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

} // namespace

QuitWatchdog::QuitWatchdog(int deadlineMs, Exit exit)
    : m_deadlineMs(deadlineMs)
    , m_exit(exit ? std::move(exit) : Exit([](int code) { ::_exit(code); }))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    int expected = -1;
    // Fails when another instance holds the global end; the pipe is closed and no thread starts,
    // so isRunning stays false.
    if (!g_writeEnd.compare_exchange_strong(expected, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    m_thread = std::thread([this] { watch(); });
}

QuitWatchdog::~QuitWatchdog()
{
    if (m_writeEnd < 0)
        return;
    // Cleared before the stop byte so that signalArrived no longer writes into a pipe that is
    // about to be closed.
    g_writeEnd = -1;
    const unsigned char stop = kStop;
    [[maybe_unused]] const ssize_t written = ::write(m_writeEnd, &stop, 1);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_readEnd);
    ::close(m_writeEnd);
}

void QuitWatchdog::signalArrived(int signalNumber)
{
    // errno is kept because write may change it under the code the signal interrupted.
    const int saved = errno;
    const int fd = g_writeEnd.load();
    // Numbers outside 1 to 255 do not fit one byte or would read as the stop byte, so they are
    // dropped.
    if (fd >= 0 && signalNumber > 0 && signalNumber < 256) {
        const auto number = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

void QuitWatchdog::watch()
{
    using Clock = std::chrono::steady_clock;
    int first = 0;
    Clock::time_point deadline;
    for (;;) {
        int timeoutMs = -1;
        if (first != 0) {
            // Rounded up: poll waits whole milliseconds, and the deadline is never cut short.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            timeoutMs = int(std::max<long long>(0, left.count()));
        }
        pollfd waiting{m_readEnd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        if (ready == 0 && first != 0 && Clock::now() < deadline)
            continue;
        if (ready == 0 && first != 0) {
            char line[128];
            std::snprintf(line,
                          sizeof line,
                          "still not closed %d ms after signal %d: leaving\n",
                          m_deadlineMs,
                          first);
            say(line);
            // The exit code is 128 plus the first signal's number, for example 143 for signal 15.
            m_exit(128 + first);
            return;
        }
        unsigned char numbers[16];
        const ssize_t count = ::read(m_readEnd, numbers, sizeof numbers);
        for (ssize_t i = 0; i < count; ++i) {
            // A stop byte ends the thread even when signal bytes come before it in the same read.
            if (numbers[i] == kStop)
                return;
            // The first signal starts the deadline; a second one, in the same read or a later one,
            // ends the process at once.
            if (first == 0) {
                first = numbers[i];
                deadline = Clock::now() + std::chrono::milliseconds(m_deadlineMs);
                continue;
            }
            char line[64];
            std::snprintf(line, sizeof line, "signal %d again: leaving at once\n", int(numbers[i]));
            say(line);
            m_exit(128 + numbers[i]);
            return;
        }
    }
}
