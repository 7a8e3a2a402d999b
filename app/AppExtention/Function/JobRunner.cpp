/*
 * Runs each background job on its own std::thread held in a list of entries, and hands results to
 * the main thread through the job's token. The thread catches anything thrown, delivers the result
 * or the failure, then marks its entry ended under the lock. Later starts and finish move ended
 * entries out and join them outside the lock.
 */
#include "app/AppExtention/Function/JobRunner.h"

#include "app/AppExtention/Function/AppLog.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <cstdlib>
#include <exception>

namespace Discwright {

JobToken::JobToken()
    : m_state(std::make_shared<State>())
{}

void JobToken::deliver(std::function<void()> work) const
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!work || !app)
        return;
    // Posted to the application object, which outlives every window: the receiver may go while
    // this runs, so it is looked at only on the main thread.
    platform::postToMainThread(app, [state = m_state, work = std::move(work)] {
        // The lambda holds the shared state, not the token, so this check works after every token
        // copy is gone; the QPointer reads null once its receiver is destroyed.
        if (state->hasReceiver && state->receiver)
            work();
    });
}

QObject *JobToken::receiver() const
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    return m_state->receiver.data();
}

JobRunner::~JobRunner()
{
    cancelAll();
    std::list<Entry> all;
    {
        std::lock_guard guard(m_lock);
        all.swap(m_jobs);
    }
    for (Entry &entry : all) {
        if (entry.thread.joinable())
            entry.thread.join();
    }
}

JobRunner &JobRunner::shared()
{
    static JobRunner *runner = [] {
        auto *made = new JobRunner;
        // A program that ends without finish (a test, a quit from a signal) still joins the
        // jobs that have ended and gives the rest their time.
        std::atexit([] { shared().finish(); });
        return made;
    }();
    return *runner;
}

void JobRunner::reapEnded(std::list<Entry> &out)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->ended) {
            // The next iterator is taken before splice, which moves it into out.
            auto next = std::next(it);
            out.splice(out.end(), m_jobs, it);
            it = next;
        } else {
            ++it;
        }
    }
}

JobToken JobRunner::start(QObject *receiver, Work work, Failure failed)
{
    JobToken token;
    if (receiver) {
        DW_ASSERT_MAIN_THREAD();
        token.m_state->receiver = receiver;
        token.m_state->hasReceiver = true;
    }
    std::list<Entry> ended;
    std::unique_lock guard(m_lock);
    reapEnded(ended);
    m_jobs.emplace_back();
    // The pointer stays valid because list nodes never move, and reapEnded takes this node only
    // after the job has set ended.
    Entry *entry = &m_jobs.back();
    entry->token = token;
    entry->thread
        = std::thread([this, entry, token, work = std::move(work), failed = std::move(failed)] {
              Delivery delivery;
              QString why;
              // Everything thrown is caught here, since an exception leaving a std::thread
              // function ends the program.
              try {
                  if (work)
                      delivery = work(token);
              } catch (const std::exception &error) {
                  why = QString::fromUtf8(error.what());
              } catch (...) {
                  why = QStringLiteral("unknown error");
              }
              if (!why.isEmpty()) {
                  qCWarning(lcKit) << "background job failed:" << why;
                  if (failed)
                      token.deliver([failed, why] { failed(why); });
              } else if (delivery) {
                  token.deliver(std::move(delivery));
              }
              // The job's own captures go here, on its thread, before it counts as ended.
              delivery = nullptr;
              // ended is set and the signal sent under the lock, so finish's wait predicate cannot
              // miss it.
              std::lock_guard endGuard(m_lock);
              entry->ended = true;
              m_endedSignal.notify_all();
          });
    guard.unlock();
    for (Entry &done : ended)
        done.thread.join();
    return token;
}

void JobRunner::cancelAll()
{
    std::lock_guard guard(m_lock);
    for (const Entry &entry : m_jobs)
        entry.token.cancel();
}

bool JobRunner::finish(std::chrono::milliseconds limit)
{
    cancelAll();
    std::list<Entry> ended;
    bool allEnded = false;
    {
        std::unique_lock guard(m_lock);
        // With a predicate, wait_for answers its last value: true only when every entry ended
        // within limit; entries still running stay listed and unjoined.
        allEnded = m_endedSignal.wait_for(guard, limit, [this] {
            for (const Entry &entry : m_jobs) {
                if (!entry.ended)
                    return false;
            }
            return true;
        });
        reapEnded(ended);
    }
    for (Entry &done : ended)
        done.thread.join();
    if (!allEnded)
        qCWarning(lcKit) << "background work still running at exit:" << activeCount();
    return allEnded;
}

int JobRunner::activeCount() const
{
    std::lock_guard guard(m_lock);
    int count = 0;
    for (const Entry &entry : m_jobs)
        count += entry.ended ? 0 : 1;
    return count;
}

} // namespace Discwright
