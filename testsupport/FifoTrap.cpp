/*
 * Makes a FIFO at a path and, after a grace period, tries every 10 ms to open it for writing,
 * setting m_sprung once some reader holds it open. The destructor stops and joins the watcher
 * thread, then removes the FIFO.
 */
#include "testsupport/FifoTrap.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

FifoTrap::FifoTrap(const QString &path, int graceMs)
    : m_path(path)
{
    m_valid = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (m_valid)
        m_watcher = std::thread([this, graceMs] { watch(graceMs); });
}

FifoTrap::~FifoTrap()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_valid)
        ::unlink(QFile::encodeName(m_path).constData());
}

void FifoTrap::watch(int graceMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns at once if the destructor asks to stop during the grace period.
    if (m_wake.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return m_stop; }))
        return;
    const QByteArray name = QFile::encodeName(m_path);
    while (!m_stop) {
        // A non-blocking open for writing succeeds only while some reader holds the FIFO open.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_sprung = true;
            ::close(fd);
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; });
    }
}

} // namespace fixtures
