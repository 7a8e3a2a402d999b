/*
 * Event-loop helpers and fakes shared by the application tests. One QGuiApplication is made
 * lazily, and each helper calls application() first so the loop exists before events are
 * processed. runUntil polls a condition between event batches, and the posted-call and job waits
 * build on it with a queued marker that runs after calls posted earlier. ProjectOwner wraps a real
 * EditingProject and counts its redraw requests, while the make functions build menu elements with
 * named resources.
 */
#include "AppFakes.h"

#include "Platterkit/model/DVDLibraryButtonResource.h"
#include "Platterkit/model/DVDLibraryFrameResource.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Function/JobRunner.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <memory>

namespace app_testing {

QGuiApplication &application()
{
    // argc and argv are static because QGuiApplication keeps references to them; the application
    // is never deleted and lasts until the process exits.
    static int argc = 1;
    static char name[] = "app_test";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    return *app;
}

namespace {

class LibraryEnvironment : public ::testing::Environment
{
public:
    // Runs once, before the program's first test.
    void SetUp() override
    {
        application();
        DVDLibraryExtention::install(QStringLiteral(DW_BINARY_DIR "/resources"));
    }
};

} // namespace

bool installLibraryEnvironment()
{
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
    return true;
}

bool runUntil(const std::function<bool()> &done, int limitMs)
{
    application();
    QDeadlineTimer deadline(limitMs);
    // done is checked before any wait, so a condition already true returns at once even with
    // limitMs 0; each round processes events for at most 20 ms.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void drainEvents()
{
    application();
    // Three passes also run calls posted by the calls of an earlier pass, up to two levels deep.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool runUntilPostedCallsHaveRun(int limitMs)
{
    application();
    // Shared with the marker, which may outlive this call when the limit passes first.
    const auto marked = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &application(), [marked] { *marked = true; }, Qt::QueuedConnection);
    return runUntil([&] { return *marked; }, limitMs);
}

bool runUntilJobsHaveEnded(int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    const auto idle = [] { return Discwright::JobRunner::shared().activeCount() == 0; };
    // A job posts its delivery before it counts as ended, so the marker runs after it; a delivery
    // may start the next job (a queue working through its requests).
    do {
        // Each round waits for the runner to go idle, then for the deliveries posted before the
        // marker. If a delivery started another job, idle() is false again and the loop repeats,
        // all within the one deadline.
        if (!runUntil(idle, int(deadline.remainingTime()))
            || !runUntilPostedCallsHaveRun(int(deadline.remainingTime())))
            return false;
    } while (!idle());
    return true;
}

ProjectOwner::ProjectOwner()
{
    application();
    // A redraw queued by an earlier test must not reach this test's project.
    drainEvents();
    m_project = std::make_unique<EditingProject>();
    // An empty disc with fresh settings, in a package that was saved once, as the records' tests
    // have always started from.
    m_project->setContents(
        {std::make_shared<DVDLibrary>(), TempEditDataList(), std::make_shared<TempDvdData>()});
    m_project->setPackagePath(QStringLiteral("/projects/test.dwproj"));
    // A record's new look asks its own element's redraw; either is a redraw of the page.
    const auto counted = [this] {
        ++redraws;
        // A redraw off the main thread counts in both counters; both are atomic because the lambda
        // may run on any thread.
        if (QThread::currentThread() != application().thread())
            ++redrawsOffMainThread;
    };
    QObject::connect(m_project.get(), &EditingProject::recordsRedrawRequested, counted);
    QObject::connect(m_project.get(), &EditingProject::recordItemsRedrawRequested, counted);
}

ProjectOwner::~ProjectOwner()
{
    // Drains before the members are destroyed, so queued redraws reach the project while it still
    // exists.
    drainEvents();
}

QList<std::shared_ptr<TempEditData>> ProjectOwner::tempDataArray() const
{
    return m_project->tempDataArray();
}

QString ProjectOwner::pathForResourcePath(const QString &relativePath) const
{
    return m_project->pathForResourcePath(relativePath);
}

void ProjectOwner::setDvd(const std::shared_ptr<DVDLibrary> &dvd)
{
    // Replaces only the disc and keeps the current style records and settings.
    m_project->setContents({dvd, m_project->tempDataArray(), m_project->tempDvdData()});
}

void ProjectOwner::joinTitles(const QList<std::shared_ptr<DVDTitleData>> &titles)
{
    const auto disc = m_project->dvd();
    ObjectList list = disc->titles();
    for (const auto &title : titles)
        list.append(title);
    disc->setTitles(list);
    // The same disc goes back through setContents so the project takes in the longer title list.
    setDvd(disc);
}

void ProjectOwner::setTempDataArray(const TempEditDataList &records)
{
    m_project->setContents({m_project->dvd(), records, m_project->tempDvdData()});
}

void ProjectOwner::addTempEditData(const TempEditDataRef &record)
{
    m_project->appendStyleRecord(record);
}

void ProjectOwner::setPackagePath(const QString &path)
{
    m_project->setPackagePath(path);
}

QImage FakeText::textSourceImage() const
{
    QImage image(m_size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

QVariantList FakeTitle::vcmovies() const
{
    QVariantList out;
    // Each call makes new placeholder objects, so two calls never share clips.
    for (int i = 0; i < m_clipCount; ++i)
        out.append(QVariant::fromValue(ObjectRef(std::make_shared<QObject>())));
    return out;
}

std::shared_ptr<FakeTitle> makeTitle(int clipCount)
{
    return std::make_shared<FakeTitle>(clipCount);
}

DVDMenuItemRef makeTitleSlot(const QRectF &frame)
{
    auto item = std::make_shared<DVDMenuItem>();
    item->setFrame(frame);
    auto resource = std::make_shared<DVDLibraryFrameResource>();
    resource->setName(QStringLiteral("gold"));
    item->setFrameResource(resource);
    return item;
}

DVDMenuItemRef makeButton(const QString &type, const QRectF &frame)
{
    auto item = std::make_shared<DVDMenuItem>();
    item->setFrame(frame);
    auto resource = std::make_shared<DVDLibraryButtonResource>();
    resource->setName(QStringLiteral("Blue-%1").arg(type));
    resource->setPath(QStringLiteral("Button/Blue/%1Btn.png").arg(type));
    item->setButtonResource(resource);
    return item;
}

DVDMenuItemRef makeStaticText(const QRectF &frame)
{
    auto item = std::make_shared<DVDMenuItem>();
    item->setFrame(frame);
    auto text = std::make_shared<FakeText>(QSize(160, 30));
    item->setTextSource(text);
    // The text holds only a weak link back to the item, so the two do not keep each other alive.
    text->setMenuItem(item);
    item->setIs_text_item(true);
    return item;
}

DVDMenuItemRef makeDecoration()
{
    auto item = std::make_shared<DVDMenuItem>();
    item->setFrame(QRectF(0, 440, 640, 40));
    return item;
}

} // namespace app_testing
