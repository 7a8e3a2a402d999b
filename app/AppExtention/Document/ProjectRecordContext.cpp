/*
 * Answers a record's questions about the editing project on the main thread, and gives empty
 * answers once forgetProject clears the pointer. Redraw requests from any thread are queued under
 * a lock. The atomic pending flag lets only the first request of a batch post to the main thread.
 * The posted call takes the queue and emits one signal, either for everything or for the distinct
 * items asked.
 */
#include "app/AppExtention/Document/ProjectRecordContext.h"

#include "app/AppExtention/Document/EditingProject.h"
#include "platform/MainThread.h"

#include <utility>

ProjectRecordContext::ProjectRecordContext(EditingProject &project)
    : m_project(&project)
{
    DW_ASSERT_MAIN_THREAD();
}

void ProjectRecordContext::forgetProject()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_project = nullptr;
}

DVDLibraryRef ProjectRecordContext::disc() const
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    return m_project ? m_project->dvd() : nullptr;
}

TempEditDataList ProjectRecordContext::styleRecords() const
{
    DW_ASSERT_MAIN_THREAD(return {});
    return m_project ? m_project->tempDataArray() : TempEditDataList();
}

TempDvdDataRef ProjectRecordContext::discSettings() const
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    return m_project ? m_project->tempDvdData() : nullptr;
}

QString ProjectRecordContext::packagePath() const
{
    DW_ASSERT_MAIN_THREAD(return QString());
    return m_project ? m_project->packagePath() : QString();
}

void ProjectRecordContext::takeTitleStill(const std::shared_ptr<TempEditData> &record,
                                          const QImage &still)
{
    DW_ASSERT_MAIN_THREAD(return );
    // When there is no project, or the project refuses the still, the record writes it itself.
    if (!m_project || !m_project->takeTitleStill(record, still))
        RecordContext::takeTitleStill(record, still);
}

void ProjectRecordContext::redrawLater()
{
    redrawItemLater(nullptr);
}

void ProjectRecordContext::redrawItemLater(const std::shared_ptr<DVDMenuItem> &item)
{
    ++m_redrawRequests;
    {
        std::lock_guard guard(m_redrawLock);
        // Once one request named no item, a whole redraw covers every later item, so none are
        // listed.
        if (item && !m_redrawAll)
            m_redrawItems.append(item);
        else
            m_redrawAll = true;
    }
    // True means a posted call is already waiting, and it will take this request too.
    if (m_redrawPending.exchange(true))
        return;
    platform::postToMainThread(this, [this] {
        DVDMenuItemList items;
        bool all = false;
        {
            std::lock_guard guard(m_redrawLock);
            // Cleared under the lock, before the queue is taken, so a later request posts again
            // instead of waiting on a call that has already emptied the queue.
            m_redrawPending.store(false);
            items.swap(m_redrawItems);
            all = std::exchange(m_redrawAll, false);
        }
        if (!m_project)
            return;
        if (all) {
            emit m_project->recordsRedrawRequested();
            return;
        }
        // The same item asked for several times is emitted once, in the order first asked.
        DVDMenuItemList distinct;
        for (const DVDMenuItemRef &item : items) {
            if (!distinct.contains(item))
                distinct.append(item);
        }
        emit m_project->recordItemsRedrawRequested(distinct);
    });
}
