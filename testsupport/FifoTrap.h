#pragma once

// A FIFO for the tests of readers that must refuse one. A reader that opens a FIFO for reading
// waits for a writer for ever; left alone, the test would hang until ctest kills it. After a grace
// time the trap plays the writer: each time a reader holds the FIFO open it opens the other end
// and closes it at once, so the reader wakes to an empty file, the test runs on, and sprung()
// tells it that something waited on the FIFO. A reader that refuses the FIFO at once never gets
// that far. Any thread.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fixtures {

class FifoTrap
{
public:
    // Makes a FIFO at path (which must not exist); graceMs is how long a reader may hold it open
    // before it counts as waiting on it.
    explicit FifoTrap(const QString &path, int graceMs = 5000);
    ~FifoTrap();
    FifoTrap(const FifoTrap &) = delete;
    FifoTrap &operator=(const FifoTrap &) = delete;

    bool isValid() const { return m_valid; }
    const QString &path() const { return m_path; }
    // Whether some reader was found waiting on the FIFO.
    bool sprung() const { return m_sprung.load(); }

private:
    void watch(int graceMs);

    QString m_path;
    bool m_valid = false;
    std::atomic<bool> m_sprung{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_watcher;
};

} // namespace fixtures
