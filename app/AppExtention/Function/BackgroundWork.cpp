/*
 * Runs fire-and-forget work on the application's job runner, re-emits a QObject property's NOTIFY
 * signal on the main thread, and times blocks of work. flushObject posts a call that holds only a
 * weak pointer, so the signal is emitted only while the object lives. timeProfileBlock adds into
 * one mutex-guarded tally, which logs and resets itself once its window passes five seconds.
 */
#include "app/AppExtention/Function/BackgroundWork.h"

#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>

namespace Discwright::BackgroundWork {
namespace {

// Finds the property by name and emits its notify signal directly. A signal with no argument is
// emitted bare; one with a single argument of the property's own type carries the value read now.
// Any other signature emits nothing.
void emitNotify(QObject *object, const QByteArray &key)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(key.constData());
    if (index < 0)
        return;
    const QMetaProperty property = meta->property(index);
    if (!property.hasNotifySignal())
        return;
    const QMetaMethod signal = property.notifySignal();
    if (signal.parameterCount() == 0) {
        signal.invoke(object, Qt::DirectConnection);
        return;
    }
    if (signal.parameterCount() == 1 && signal.parameterMetaType(0) == property.metaType()) {
        QVariant value = property.read(object);
        signal.invoke(object,
                      Qt::DirectConnection,
                      QGenericArgument(property.metaType().name(), value.constData()));
    }
}

// The shared numbers of timeProfileBlock since its window last started; lock guards window, count
// and totalSeconds together.
struct ProfileTally
{
    QMutex lock;
    QElapsedTimer window;
    int count = 0;
    double totalSeconds = 0.0;
};

ProfileTally &tally()
{
    static ProfileTally instance;
    return instance;
}

} // namespace

void performInBackground(std::function<void()> work)
{
    if (!work)
        return;
    // Fire and forget for the caller; the runner still owns the thread, so that an exit waits for
    // it as for any other job.
    JobRunner::shared().start(nullptr, [work = std::move(work)](const JobToken &) {
        work();
        return JobRunner::Delivery();
    });
}

void flushObject(const ObjectRef &object, const QString &key)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!object || !app)
        return;
    // Only a weak reference goes into the posted call, so a pending notice does not keep the
    // object alive.
    const std::weak_ptr<QObject> weak = object;
    const QByteArray name = key.toUtf8();
    platform::postToMainThread(app, [weak, name] {
        if (const ObjectRef alive = weak.lock())
            emitNotify(alive.get(), name);
    });
}

void timeBlock(const std::function<void()> &block)
{
    QElapsedTimer timer;
    timer.start();
    if (block)
        block();
    qCInfo(lcKit).noquote() << QString::asprintf("%f", timer.nsecsElapsed() / 1e9);
}

void timeProfileBlock(const std::function<void()> &block)
{
    QElapsedTimer timer;
    timer.start();
    if (block)
        block();
    const double seconds = timer.nsecsElapsed() / 1e9;

    ProfileTally &t = tally();
    QMutexLocker locker(&t.lock);
    // The first profiled call starts the window, so it is measured from the end of that call's
    // work.
    if (!t.window.isValid())
        t.window.start();
    t.count += 1;
    t.totalSeconds += seconds;
    const double windowSeconds = t.window.elapsed() / 1000.0;
    // Example: 40 calls totalling 2 s in a 5.2 s window log a mean of 0.05 s and about 7.69 calls
    // per second.
    if (windowSeconds > 5.0) {
        qCInfo(lcKit).noquote() << QString::asprintf("%f %f %f %d",
                                                     t.totalSeconds / std::max(t.count, 1),
                                                     t.count / windowSeconds,
                                                     windowSeconds,
                                                     t.count);
        t.count = 0;
        t.totalSeconds = 0.0;
        t.window.restart();
    }
}

} // namespace Discwright::BackgroundWork
