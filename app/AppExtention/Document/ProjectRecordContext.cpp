#include "app/AppExtention/Document/ProjectRecordContext.h"

#include "app/AppExtention/Document/EditingProject.h"
#include "platform/MainThread.h"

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

void ProjectRecordContext::redrawLater()
{
    if (m_redrawPending.exchange(true))
        return;
    platform::postToMainThread(this, [this] {
        m_redrawPending.store(false);
        if (m_project)
            emit m_project->recordsRedrawRequested();
    });
}
