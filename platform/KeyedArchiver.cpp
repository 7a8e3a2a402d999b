/*
 * Builds a keyed archive, a binary property list whose top dictionary holds an archiver name, a
 * version, a top dictionary and an object table, from QVariant values and keyed QObjects. Private
 * walks each value, appends one node per archived item to objects and uses that item's index there
 * as its UID, which dictionaries then reference. A KeyedObject's encodeWithCoder calls back into
 * KeyedArchiver::encodeObject, which writes into the innermost open dictionary. The first error is
 * kept and stops all further encoding. Later and Pending defer PNG encoding of pictures until
 * Pending::data, which runs under a mutex and does the work once.
 */
#include "platform/KeyedArchiver.h"

#include "platform/ArchiveFormat.h"
#include "platform/ArchiveTree.h"
#include "platform/AtomicFile.h"
#include "platform/GeometryText.h"
#include "platform/KeyedObject.h"
#include "platform/Log.h"
#include "platform/Object.h"

#include <QAssociativeIterable>
#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QPoint>
#include <QRect>
#include <QSequentialIterable>
#include <QSize>
#include <mutex>
#include <plist/plist.h>
#include <vector>

namespace platform {

using namespace archive;

// The archiving state behind KeyedArchiver, Later and, until it is handed over, the tree that
// Pending finishes.
struct KeyedArchiver::Private
{
    using Node = ArchiveTree::Node;
    static constexpr Node kNoNode = ArchiveTree::kNoNode;

    // Every node of the archive; handed to Pending when the walk ends.
    ArchiveTree tree;
    // $objects in the making; a slot stays kNoNode while its object is being encoded.
    std::vector<Node> objects;
    // Dictionaries that encodeObject writes into: $top first, then the objects being encoded.
    std::vector<Node> open;
    // Maps an object's address to its UID, so an object reached twice, including one reached from
    // inside its own graph, is archived once.
    QHash<const QObject *, quint64> objectUids;
    // One class description per class name, shared by every object and value of that class.
    QHash<QString, quint64> classUids;
    // Holds every encoded object until the end, so that no address is reused mid-archive.
    std::vector<ObjectRef> keepAlive;
    // Only the first failure is kept; once it is set, encodeValue and KeyedArchiver::encodeObject
    // add nothing more.
    QString error;
    // The key being encoded, used only in error messages; nested encodes save and restore it.
    QString currentKey;
    // Passed to encodeWithCoder so that a keyed object's fields come back through the public
    // encodeObject.
    KeyedArchiver *q = nullptr;
    // Counts nested objects, lists and dictionaries; at kMaxDepth encoding fails instead of
    // recursing further.
    int depth = 0;
    // Set by finishTop; any encode after it records an error.
    bool finished = false;
    // archivedDataLater: each picture's dictionary (held in objects) waits for its PNG.
    bool deferImages = false;
    // Each deferred picture's dictionary paired with the image that Pending::data will turn into
    // PNG.
    std::vector<std::pair<Node, QImage>> deferredImages;

    // Slot 0 is the null string, so UID 0 is the null reference that every failed, empty or
    // invalid value returns; open starts with the dictionary that becomes $top.
    Private()
    {
        objects.push_back(tree.string(kNull));
        open.push_back(tree.dict());
    }

    void fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
    }

    QString where() const
    {
        return currentKey.isEmpty() ? QString() : QStringLiteral(" (key \"%1\")").arg(currentKey);
    }

    // The UID is the node's index in objects: in a fresh archiver, which already holds the null
    // slot, the first add returns 1.
    quint64 add(Node node)
    {
        objects.push_back(node);
        return objects.size() - 1;
    }

    // Class descriptions are objects themselves, added the first time a class name appears; the
    // chain lists the class and its ancestors.
    quint64 classUid(const QString &className, const QStringList &classes)
    {
        const auto found = classUids.constFind(className);
        if (found != classUids.constEnd())
            return *found;
        const Node dict = tree.dict();
        tree.set(dict, kClassNameKey, tree.string(className.toUtf8()));
        const Node chain = tree.array();
        for (const QString &name : classes)
            tree.append(chain, tree.string(name.toUtf8()));
        tree.set(dict, kClassesKey, chain);
        const quint64 uid = add(dict);
        classUids.insert(className, uid);
        return uid;
    }

    // A value object of our own class: a dictionary with $class and its inline fields.
    Node valueObject(const char *className)
    {
        const Node dict = tree.dict();
        // A value class's chain is just its own name.
        tree.set(
            dict,
            kClassKey,
            tree.uid(classUid(QString::fromLatin1(className), {QString::fromLatin1(className)})));
        return dict;
    }

    quint64 encodeValue(const QVariant &value);
    quint64 encodeObject(const ObjectRef &object);
    quint64 encodeList(const QVariantList &list);
    quint64 encodeMap(const QVariantMap &map);
    quint64 encodeImage(const QImage &image);
    // Ends the archive: its top dictionary in tree, or kNoNode with *error set.
    Node finishTop(QString *error);
    quint64 encodeDate(const QDateTime &date);
    // Rectangles, sizes and points are stored as one text field in their own class.
    quint64 encodeText(const char *className, const QString &text)
    {
        const Node dict = valueObject(className);
        tree.set(dict, kTextField, tree.string(text.toUtf8()));
        return add(dict);
    }
};

// Dispatches on the value's meta type; every branch returns the UID of what it added, or 0 for a
// null value.
quint64 KeyedArchiver::Private::encodeValue(const QVariant &value)
{
    // After a failure nothing more is added and callers get the null UID.
    if (!error.isEmpty())
        return 0;
    if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return 0;
    // Object and object-list variants are tested first, since their meta types are not among the
    // cases below.
    if (isObjectVariant(value))
        return encodeObject(objectFromVariant(value));
    if (isObjectListVariant(value))
        return encodeList(value.toList());

    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        return add(tree.boolean(value.toBool()));
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // Signed values keep their 64 bits: -1 is passed as all bits set, which reads back as -1
        // as a signed 64-bit integer.
        return add(tree.integer(static_cast<uint64_t>(value.toLongLong())));
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Integers are signed 64-bit in the archive; the largest unsigned values come back as
        // their two's-complement bits, which convert back to the same unsigned property value.
        return add(tree.integer(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return add(tree.real(value.toDouble()));
    case QMetaType::QString:
    case QMetaType::QChar:
        return add(tree.string(value.toString().toUtf8()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return add(tree.data(bytes));
    }
    case QMetaType::QDateTime:
        return encodeDate(value.toDateTime());
    case QMetaType::QDate:
        // A plain date is stored as its UTC midnight.
        return encodeDate(value.toDate().startOfDay(Qt::UTC));
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QByteArrayList:
        return encodeList(value.toList());
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return encodeMap(value.toMap());
    case QMetaType::QRectF:
    case QMetaType::QRect:
        // Integer rectangles, sizes and points widen to their floating forms and share one class
        // with them.
        return encodeText(kRectClass, stringFromRect(value.toRectF()));
    case QMetaType::QSizeF:
    case QMetaType::QSize:
        return encodeText(kSizeClass, stringFromSize(value.toSizeF()));
    case QMetaType::QPointF:
    case QMetaType::QPoint:
        return encodeText(kPointClass, stringFromPoint(value.toPointF()));
    case QMetaType::QColor: {
        const QColor color = value.value<QColor>();
        // An invalid colour is archived as null.
        if (!color.isValid())
            return 0;
        float rgba[4];
        // Components are in the range 0 to 1, in red, green, blue, alpha order.
        color.getRgbF(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
        const Node dict = valueObject(kColorClass);
        const Node components = tree.array();
        for (float component : rgba)
            tree.append(components, tree.real(component));
        tree.set(dict, kRgbaField, components);
        return add(dict);
    }
    case QMetaType::QImage:
        return encodeImage(value.value<QImage>());
    case QMetaType::QFont: {
        const Node dict = valueObject(kFontClass);
        tree.set(dict, kFontField, tree.string(value.value<QFont>().toString().toUtf8()));
        return add(dict);
    }
    default:
        break;
    }
    // Enumerations not matched above are stored as their integer value.
    if (type.flags().testFlag(QMetaType::IsEnumeration))
        return add(tree.integer(static_cast<uint64_t>(value.toLongLong())));
    // Other registered containers are archived by converting them to a list or a map, when Qt can
    // both convert and iterate them.
    if (value.canConvert<QVariantList>()
        && QMetaType::canView(type, QMetaType::fromType<QSequentialIterable>()))
        return encodeList(value.toList());
    if (value.canConvert<QVariantMap>()
        && QMetaType::canView(type, QMetaType::fromType<QAssociativeIterable>()))
        return encodeMap(value.toMap());
    // Any other type fails the whole archive, naming the type and the key.
    fail(QStringLiteral("cannot archive a value of type %1%2")
             .arg(QString::fromLatin1(type.name() ? type.name() : "unknown"), where()));
    return 0;
}

quint64 KeyedArchiver::Private::encodeObject(const ObjectRef &object)
{
    // A null object is the null UID.
    if (!object)
        return 0;
    // Also found for an object whose encoding is still running, which is how a cycle closes.
    const auto found = objectUids.constFind(object.get());
    if (found != objectUids.constEnd())
        return *found;
    // Only keyed objects know how to encode their fields; anything else fails the archive.
    const auto *keyed = dynamic_cast<const KeyedObject *>(object.get());
    const QMetaObject *meta = object->metaObject();
    if (!keyed) {
        fail(QStringLiteral("cannot archive an object of class %1, which is no keyed record%2")
                 .arg(QString::fromLatin1(meta->className()), where()));
        return 0;
    }
    if (depth >= kMaxDepth) {
        fail(QStringLiteral("the object graph is nested too deeply to archive%1").arg(where()));
        return 0;
    }

    // The slot is taken before the contents are encoded, so that a reference back to this object
    // from inside its own graph finds its UID.
    objects.push_back(kNoNode);
    const quint64 uid = objects.size() - 1;
    objectUids.insert(object.get(), uid);
    keepAlive.push_back(object);

    QStringList classes;
    // Walks from the most derived class to the root, so the first name is the object's own class.
    for (const QMetaObject *m = meta; m; m = m->superClass())
        classes.append(QString::fromLatin1(m->className()));
    const Node dict = tree.dict();
    tree.set(dict, kClassKey, tree.uid(classUid(classes.first(), classes)));

    // encodeWithCoder sets currentKey for each field it encodes; the outer key is restored
    // afterwards.
    const QString outerKey = currentKey;
    ++depth;
    open.push_back(dict);
    // The object's fields land in dict, the back of open, while it is being encoded.
    keyed->encodeWithCoder(*q);
    open.pop_back();
    --depth;
    currentKey = outerKey;
    // Fills the slot reserved above, now that the contents are done.
    objects[uid] = dict;
    return uid;
}

// Items are encoded before the list's own dictionary is added, so a list's UID is above its
// items': in a fresh archiver [1, 2] gives the items UIDs 1 and 2, the array class description 3
// and the list 4.
quint64 KeyedArchiver::Private::encodeList(const QVariantList &list)
{
    if (depth >= kMaxDepth) {
        fail(QStringLiteral("a list is nested too deeply to archive%1").arg(where()));
        return 0;
    }
    ++depth;
    const Node uids = tree.array();
    for (const QVariant &item : list)
        tree.append(uids, tree.uid(encodeValue(item)));
    --depth;
    const Node dict = valueObject(kArrayClass);
    tree.set(dict, kObjectsField, uids);
    return add(dict);
}

// QVariantMap iterates in key order, so keys and values are written sorted; each key is its own
// string object with its own UID.
quint64 KeyedArchiver::Private::encodeMap(const QVariantMap &map)
{
    if (depth >= kMaxDepth) {
        fail(QStringLiteral("a dictionary is nested too deeply to archive%1").arg(where()));
        return 0;
    }
    ++depth;
    const Node keys = tree.array();
    const Node values = tree.array();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        tree.append(keys, tree.uid(add(tree.string(it.key().toUtf8()))));
        tree.append(values, tree.uid(encodeValue(it.value())));
    }
    --depth;
    const Node dict = valueObject(kDictionaryClass);
    tree.set(dict, kKeysField, keys);
    tree.set(dict, kObjectsField, values);
    return add(dict);
}

namespace {

// Writes image as PNG into png; on failure why holds the writer's message.
bool encodePng(const QImage &image, QByteArray *png, QString *why)
{
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (writer.write(image))
        return true;
    *why = writer.errorString();
    return false;
}

void setPng(ArchiveTree &tree, ArchiveTree::Node dict, const QByteArray &png)
{
    tree.set(dict, kPngField, tree.data(png));
}

// A writer that returns no bytes, or zero bytes, is treated as failure; its buffer is freed either
// way.
QByteArray binaryData(plist_t top, QString *error)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(top, &bytes, &length);
    if (!bytes || length == 0) {
        if (bytes)
            plist_to_bin_free(bytes);
        if (error)
            *error = QStringLiteral("the property list writer produced no data");
        return {};
    }
    QByteArray data(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return data;
}

// The binary property list of the archive whose top dictionary is top, through libplist's
// writer; the store is emptied once libplist's form is made from it, so that the two are not held
// at once longer than needed.
QByteArray binaryData(ArchiveTree &tree, ArchiveTree::Node top, QString *error)
{
    plist_t plist = tree.toPlist(top);
    tree.clear();
    QByteArray data = binaryData(plist, error);
    plist_free(plist);
    return data;
}

} // namespace

// A null image is archived as null.
quint64 KeyedArchiver::Private::encodeImage(const QImage &image)
{
    if (image.isNull())
        return 0;
    const Node dict = valueObject(kImageClass);
    if (deferImages) {
        // Its place in the dictionary is taken now, so that the keys come in the same order.
        setPng(tree, dict, QByteArray());
        deferredImages.emplace_back(dict, image);
    } else {
        QByteArray png;
        QString why;
        if (!encodePng(image, &png, &why)) {
            // The dictionary stays in the store unreferenced, and the failed archive is dropped.
            fail(QStringLiteral("cannot store an image as PNG: %1%2").arg(why, where()));
            return 0;
        }
        setPng(tree, dict, png);
    }
    // The QImage format enum value is stored beside the PNG.
    tree.set(dict, kFormatField, tree.integer(static_cast<uint64_t>(image.format())));
    return add(dict);
}

// Stored as seconds since the archive's reference date: a time one minute after it gives 60.0, and
// times before it are negative.
quint64 KeyedArchiver::Private::encodeDate(const QDateTime &date)
{
    if (!date.isValid())
        return 0;
    const double seconds = double(date.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
    const Node dict = valueObject(kDateClass);
    tree.set(dict, kTimeField, tree.real(seconds));
    return add(dict);
}

KeyedArchiver::KeyedArchiver()
    : d(std::make_unique<Private>())
{
    d->q = this;
}

KeyedArchiver::~KeyedArchiver() = default;

// Used both for the root and, through encodeWithCoder, for every field of a keyed object.
void KeyedArchiver::encodeObject(const QVariant &value, const QString &key)
{
    if (d->finished) {
        d->fail(QStringLiteral("encoding key \"%1\" after the archive was finished").arg(key));
        return;
    }
    if (!d->error.isEmpty())
        return;
    const QString outerKey = d->currentKey;
    d->currentKey = key;
    const quint64 uid = d->encodeValue(value);
    d->currentKey = outerKey;
    // The key is escaped before it goes into the innermost open dictionary, the object currently
    // being encoded or $top.
    d->tree.set(d->open.back(), archive::escapedKey(key).constData(), d->tree.uid(uid));
}

void KeyedArchiver::failWithError(const QString &error)
{
    d->fail(error);
}

bool KeyedArchiver::hasError() const
{
    return !d->error.isEmpty();
}

QString KeyedArchiver::lastError() const
{
    return d->error;
}

// A second call fails; the top dictionary takes over open.front() as $top and the filled objects
// as $objects.
ArchiveTree::Node KeyedArchiver::Private::finishTop(QString *error)
{
    if (finished && this->error.isEmpty())
        fail(QStringLiteral("the archive was already finished"));
    finished = true;
    if (!this->error.isEmpty()) {
        qCDebug(lcArchive) << "archive failed:" << this->error;
        if (error)
            *error = this->error;
        return kNoNode;
    }
    const Node top = tree.dict();
    tree.set(top, kArchiverKey, tree.string(kArchiverName));
    tree.set(top, kVersionKey, tree.integer(kVersion));
    tree.set(top, kTopKey, open.front());
    open.clear();
    const Node array = tree.array();
    for (const Node node : objects) {
        // Every reserved slot is filled once its object is done; an empty one here would mean an
        // object still open, which the call structure rules out.
        tree.append(array, node != kNoNode ? node : tree.string(kNull));
    }
    // Swapping with an empty vector frees its storage, not just its elements.
    std::vector<Node>().swap(objects);
    tree.set(top, kObjectsKey, array);
    return top;
}

// Finishes the archive and turns the tree into bytes; empty on failure with *error set.
QByteArray KeyedArchiver::encodedData(QString *error)
{
    const ArchiveTree::Node top = d->finishTop(error);
    if (top == ArchiveTree::kNoNode)
        return {};
    return binaryData(d->tree, top, error);
}

// The finished tree, its top, and the pictures still waiting for PNG; lock serialises calls to
// data.
struct KeyedArchiver::Pending::State
{
    std::mutex lock;
    ArchiveTree tree;
    ArchiveTree::Node top = ArchiveTree::kNoNode;
    std::vector<std::pair<ArchiveTree::Node, QImage>> images;
    bool done = false;
    QByteArray data;
    QString error;
};

KeyedArchiver::Pending::Pending()
    : s(std::make_unique<State>())
{}

KeyedArchiver::Pending::~Pending() = default;

// The first call encodes the pictures, writes the property list and frees the tree; later calls
// return the same data or the same error.
QByteArray KeyedArchiver::Pending::data(QString *error) const
{
    std::lock_guard guard(s->lock);
    if (!s->done) {
        s->done = true;
        for (const auto &[dict, image] : s->images) {
            QByteArray png;
            QString why;
            if (!encodePng(image, &png, &why)) {
                s->error = QStringLiteral("cannot store an image as PNG: %1").arg(why);
                // The first picture that fails to encode stops the rest, and no data is written.
                break;
            }
            setPng(s->tree, dict, png);
        }
        s->images.clear();
        if (s->error.isEmpty())
            s->data = binaryData(s->tree, s->top, &s->error);
        s->tree.clear();
        s->top = ArchiveTree::kNoNode;
    }
    // *error is set only when there is no data to return.
    if (s->data.isEmpty() && error)
        *error = s->error;
    return s->data;
}

// Like archivedData, except that pictures are encoded later, when the result's data is first asked
// for.
std::shared_ptr<const KeyedArchiver::Pending> KeyedArchiver::archivedDataLater(const QVariant &root,
                                                                               QString *error)
{
    Later later;
    return later.finish(root, error);
}

KeyedArchiver::Later::Later()
    : m_archiver(std::make_unique<KeyedArchiver>())
{
    // Makes encodeImage leave placeholders instead of writing PNG.
    m_archiver->d->deferImages = true;
}

KeyedArchiver::Later::~Later() = default;

// Encodes an object before the root, fixing its UID; when the root later reaches it, that UID is
// reused.
void KeyedArchiver::Later::encodeAhead(const ObjectRef &object)
{
    Private &d = *m_archiver->d;
    if (d.finished) {
        d.fail(QStringLiteral("encoding an object after the archive was finished"));
        return;
    }
    if (d.error.isEmpty())
        d.encodeObject(object);
}

std::shared_ptr<const KeyedArchiver::Pending> KeyedArchiver::Later::finish(const QVariant &root,
                                                                           QString *error)
{
    m_archiver->encodeObject(root, QString::fromLatin1(kRootKey));
    // Taken out before finishTop, which does not touch them, so they can travel with the tree.
    std::vector<std::pair<ArchiveTree::Node, QImage>> images
        = std::move(m_archiver->d->deferredImages);
    const ArchiveTree::Node top = m_archiver->d->finishTop(error);
    if (top == ArchiveTree::kNoNode)
        return nullptr;
    std::shared_ptr<Pending> pending(new Pending);
    // The tree, pictures included, moves into the Pending; the archiver keeps nothing.
    pending->s->tree = std::move(m_archiver->d->tree);
    pending->s->top = top;
    pending->s->images = std::move(images);
    return pending;
}

// The root is stored under the root key of $top.
QByteArray KeyedArchiver::archivedData(const QVariant &root, QString *error)
{
    KeyedArchiver archiver;
    archiver.encodeObject(root, QString::fromLatin1(kRootKey));
    return archiver.encodedData(error);
}

// Writes through writeFileAtomically; a failure is logged as a warning and reported in *error.
bool KeyedArchiver::writeDataToFile(const QByteArray &data, const QString &path, QString *error)
{
    QString message;
    if (writeFileAtomically(data, path, &message))
        return true;
    qCWarning(lcArchive).noquote() << message;
    if (error)
        *error = message;
    return false;
}

// An empty archive counts as failure; the message names the path and the archiver's reason.
bool KeyedArchiver::archiveToFile(const QVariant &root, const QString &path, QString *error)
{
    QString reason;
    const QByteArray data = archivedData(root, &reason);
    if (data.isEmpty()) {
        const QString message = QStringLiteral("cannot archive to %1: %2").arg(path, reason);
        qCWarning(lcArchive).noquote() << message;
        if (error)
            *error = message;
        return false;
    }
    return writeDataToFile(data, path, error);
}

} // namespace platform
