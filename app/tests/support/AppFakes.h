#pragma once

// What the application tests stand in for or build: a project with the face production asks of
// its window, a styled text object, a title with or without clips, and small menu elements.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/model/DVDMenuTextResource.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"

#include <QGuiApplication>
#include <QList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace app_testing {

// The process's one application object, made on first use on the calling (main) thread.
QGuiApplication &application();

// Registers a test environment that makes the application and installs the library's hooks over
// the build's resources before the first test, as the program does at start. Call it once, at
// namespace scope, in each program whose tests read or write a project.
bool installLibraryEnvironment();

// Runs the event loop until done() holds; false if it never does within limitMs.
bool runUntil(const std::function<bool()> &done, int limitMs = 10000);
// Lets queued calls already posted run.
void drainEvents();
// Runs the event loop until every call posted to the main thread before this one has run (the
// queue keeps the order of posting: a marker posted last runs after them); false when the marker
// did not run within limitMs.
bool runUntilPostedCallsHaveRun(int limitMs = 10000);
// Runs the event loop until no job of the application's runner is left and what the jobs handed
// to the main thread has run, the jobs those deliveries started included; false when that did
// not come within limitMs. What a check that a job brought nothing waits for: by then it could
// have.
bool runUntilJobsHaveEnded(int limitMs = 20000);

// A real editing project with the face production's entry points ask of the window that owns
// one (MainWindowControllerInterface), for the tests that drive production from a project. It is
// installed nowhere: the records reach the project through its context, as the application's
// do. Main thread.
class ProjectOwner : public MainWindowControllerInterface
{
public:
    ProjectOwner();
    ~ProjectOwner() override;

    std::shared_ptr<DVDLibrary> dvd() const override { return m_project->dvd(); }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override;
    std::shared_ptr<TempDvdData> tempDvdData() const override { return m_project->tempDvdData(); }
    QString pathForResourcePath(const QString &relativePath) const override;
    MenuEditControllerInterface *menuEditController() const override { return nullptr; }
    void changeCapacityValue() override { ++capacityRefreshes; }
    EditingProject *project() const override { return m_project.get(); }

    // The project edits dvd from now on, with the style records and settings it has.
    void setDvd(const std::shared_ptr<DVDLibrary> &dvd);
    // titles join the end of the project's title list as an opened project's titles are: the
    // pages are left as they are.
    void joinTitles(const QList<std::shared_ptr<DVDTitleData>> &titles);
    // The project's style records are these now.
    void setTempDataArray(const TempEditDataList &records);
    void addTempEditData(const TempEditDataRef &record);
    // The open package; empty stands for a document that was never saved.
    void setPackagePath(const QString &path);

    int capacityRefreshes = 0;
    // The redraws the project's records asked for (recordsRedrawRequested), and how many of
    // them reached the view off the main thread.
    std::atomic<int> redraws{0};
    std::atomic<int> redrawsOffMainThread{0};

private:
    std::unique_ptr<EditingProject> m_project;
};

// A text object whose rendered picture has a fixed size.
class FakeText : public QObject, public DVDMenuTextResource
{
    Q_OBJECT
public:
    Q_INVOKABLE FakeText() = default;
    explicit FakeText(QSize size)
        : m_size(size)
    {}
    ObjectRef menuItem() const override { return m_item.lock(); }
    void setMenuItem(const ObjectRef &item) override { m_item = item; }
    QImage textSourceImage() const override;
    ObjectRef copyTextResource() const override { return std::make_shared<FakeText>(m_size); }

private:
    QSize m_size{100, 20};
    std::weak_ptr<QObject> m_item;
};

// An editing title: it answers "vcmovies" with clipCount placeholder clips.
class FakeTitle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList vcmovies READ vcmovies)
public:
    explicit FakeTitle(int clipCount)
        : m_clipCount(clipCount)
    {}
    QVariantList vcmovies() const;

private:
    int m_clipCount;
};

std::shared_ptr<FakeTitle> makeTitle(int clipCount);

// Elements: a title slot (frame resource), a named button ("<set>-<type>"), a static text, a
// static decoration without text.
DVDMenuItemRef makeTitleSlot(const QRectF &frame = QRectF(40, 300, 160, 120));
DVDMenuItemRef makeButton(const QString &type, const QRectF &frame = QRectF(280, 20, 80, 50));
DVDMenuItemRef makeStaticText(const QRectF &frame = QRectF(40, 260, 160, 30));
DVDMenuItemRef makeDecoration();

} // namespace app_testing
