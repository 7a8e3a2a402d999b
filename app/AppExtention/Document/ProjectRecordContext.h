#pragma once

// The editing project's answer to its records (RecordContext): it reads the project it was made
// for, and nothing once that project is gone.
//
// Made, answered and let go of on the main thread; redrawLater from any thread. It lives on the
// main thread as a QObject, so that a redraw asked from elsewhere is posted to it and reads the
// project there.

#include "app/AppExtention/Convert/RecordContext.h"

#include <atomic>
#include <mutex>

class EditingProject;

class ProjectRecordContext : public RecordContext
{
public:
    explicit ProjectRecordContext(EditingProject &project);

    // The project goes: every answer is empty from now on. Main thread.
    void forgetProject();

    DVDLibraryRef disc() const override;
    TempEditDataList styleRecords() const override;
    TempDvdDataRef discSettings() const override;
    QString packagePath() const override;
    void redrawLater() override;
    void redrawItemLater(const std::shared_ptr<DVDMenuItem> &item) override;
    // Through the project (EditingProject::takeTitleStill); a record the project no longer
    // holds, or one of a project that is gone, writes itself.
    void takeTitleStill(const std::shared_ptr<TempEditData> &record, const QImage &still) override;
    // How many redraws were asked so far, each counted when asked (before its redraw runs). Any
    // thread.
    quint64 redrawRequests() const { return m_redrawRequests.load(); }

private:
    EditingProject *m_project;
    std::atomic<bool> m_redrawPending{false};
    // The elements asked for until the redraw runs; all of them once one request named none.
    std::mutex m_redrawLock;
    DVDMenuItemList m_redrawItems;
    bool m_redrawAll = false;
    std::atomic<quint64> m_redrawRequests{0};
};
