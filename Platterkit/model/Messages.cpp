/*
 * Delivers named messages to any QObject. A class declaring DVDTitleResource is called straight
 * through the protocol; any other object is first checked by answers for an invokable method with
 * the exact normalized signature, then called through QMetaObject::invokeMethod. Every call uses
 * Qt::DirectConnection, so the method runs synchronously on the sender's thread. A false or
 * std::nullopt result means the message was not delivered; it does not report what the receiver
 * did.
 */
#include "Platterkit/model/Messages.h"

#include "Platterkit/model/DVDTitleResource.h"
#include "Platterkit/model/ModelLog.h"

#include <QMetaMethod>
#include <QPainter>

namespace Platterkit {
namespace {

// True when object has an invokable method name(argTypes...) exactly; respondsTo only checks the name,
// and invokeMethod with mismatching arguments would fail with a warning instead of a clear answer.
bool answers(QObject *object, const char *name, const QByteArray &signature)
{
    if (!platform::respondsTo(object, name))
        return false;
    const QMetaObject *meta = object->metaObject();
    // For example, "setVideoSize" with "QSizeF" looks up "setVideoSize(QSizeF)", and an empty
    // signature looks up "validStaticImage()".
    const QByteArray normalized = QMetaObject::normalizedSignature(name + ("(" + signature + ")"));
    const int index = meta->indexOfMethod(normalized.constData());
    // The name exists but with other argument types: this is logged, so a receiver with a mistyped
    // method can be told apart from one that lacks the method.
    if (index < 0) {
        qCWarning(lcModel) << meta->className() << "has" << name << "but not as" << normalized;
        return false;
    }
    return true;
}

// Runs once, while this file's statics initialise, so that invokeMethod can carry QPainter* and
// ObjectRef arguments.
const bool metaTypesRegistered = [] {
    qRegisterMetaType<QPainter *>("QPainter*");
    qRegisterMetaType<ObjectRef>("ObjectRef");
    return true;
}();

} // namespace

bool sendSetVideoSize(QObject *target, QSizeF size)
{
    if (!target)
        return false;
    // The protocol path skips the meta-object lookup and its warning.
    if (auto *resource = platform::conformsTo<DVDTitleResource>(target)) {
        resource->setVideoSize(size);
        return true;
    }
    if (!answers(target, "setVideoSize", "QSizeF"))
        return false;
    return QMetaObject::invokeMethod(
        target, "setVideoSize", Qt::DirectConnection, Q_ARG(QSizeF, size));
}

bool answersItemFillImageAtTimeContext(QObject *target)
{
    return target
           && (platform::conformsTo<DVDTitleResource>(target)
               || answers(target, "itemFillImageAtTimeContext", "QObject*,qint64,QPainter*"));
}

bool sendItemFillImageAtTimeContext(QObject *target,
                                    QObject *item,
                                    qint64 timeUs,
                                    QPainter *context)
{
    if (!target)
        return false;
    if (auto *resource = platform::conformsTo<DVDTitleResource>(target)) {
        resource->itemFillImageAtTimeContext(item, timeUs, context);
        return true;
    }
    if (!answers(target, "itemFillImageAtTimeContext", "QObject*,qint64,QPainter*"))
        return false;
    return QMetaObject::invokeMethod(target,
                                     "itemFillImageAtTimeContext",
                                     Qt::DirectConnection,
                                     Q_ARG(QObject *, item),
                                     Q_ARG(qint64, timeUs),
                                     Q_ARG(QPainter *, context));
}

std::optional<QImage> sendValidStaticImage(QObject *target)
{
    if (!target || !answers(target, "validStaticImage", QByteArray()))
        return std::nullopt;
    QImage image;
    // std::nullopt covers both a receiver that does not answer and an invocation that fails; a
    // receiver that answers with no picture gives a null QImage instead.
    if (!QMetaObject::invokeMethod(
            target, "validStaticImage", Qt::DirectConnection, Q_RETURN_ARG(QImage, image)))
        return std::nullopt;
    return image;
}

bool sendSetJump(QObject *element, const ObjectRef &target)
{
    if (!element || !answers(element, "setJump", "ObjectRef"))
        return false;
    return QMetaObject::invokeMethod(
        element, "setJump", Qt::DirectConnection, Q_ARG(ObjectRef, target));
}

} // namespace Platterkit
