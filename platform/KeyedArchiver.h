#pragma once

// Writes an object graph as a keyed archive: a binary property list in the keyed-archiver layout
// ($archiver, $version, $top, $objects with $null first, UID references, $class dictionaries with
// $classname and $classes). Every object is written once; later references to it are UIDs, so
// shared objects and cycles come back as they were.
//
// Values a record may encode: invalid/null QVariant, bool, integers, enums, double, QString,
// QByteArray, QDateTime, QVariantList (and QStringList, object lists), QVariantMap (and
// QVariantHash), QRectF/QSizeF/QPointF (and their integer forms), QColor, QImage (stored as PNG),
// QFont, and objects (ObjectRef, or any registered typed shared pointer) that derive from
// KeyedObject.
//
// Two ways to use it: the static archivedData / archiveToFile for a graph with one root object
// (stored in $top under "root"), or an instance whose encodeObject calls made before any object is
// open go straight into $top, for files whose top level holds a record's keys:
//
//     platform::KeyedArchiver coder;
//     for (const QString &key : record.allCoderKeys())
//         record.encoderKey(coder, key);
//     QByteArray data = coder.encodedData(&error);
//
// One archiver, one thread.

#include "platform/Object.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace platform {

class KeyedArchiver
{
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // Encodes a value under key in the object currently being encoded (the top level when no
    // object is open). A value the archive cannot store records an error (see lastError) and
    // leaves the archive without data.
    void encodeObject(const QVariant &value, const QString &key);

    // Marks the archive as failed, e.g. when a record cannot read one of its own keys. The first
    // error is the one reported.
    void failWithError(const QString &error);
    bool hasError() const;
    QString lastError() const;

    // Finishes the archive: its bytes, or empty with *error set when an error was recorded.
    // Further encodeObject calls after this are refused.
    QByteArray encodedData(QString *error = nullptr);

    // The archive of a graph whose root is value (usually an object). Empty with *error set when
    // the graph holds a value the archive cannot store.
    static QByteArray archivedData(const QVariant &root, QString *error = nullptr);

    // An archive walked already whose pictures are not yet PNG. Made by archivedDataLater.
    class Pending
    {
    public:
        ~Pending();
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;
        // The archive's bytes, the same as archivedData would have given when the graph was
        // walked; empty with *error set when a picture cannot be stored. The first call encodes
        // the pictures; later ones give the same answer. Any thread.
        QByteArray data(QString *error = nullptr) const;

    private:
        friend class KeyedArchiver;
        Pending();
        struct State;
        std::unique_ptr<State> s;
    };
    // archivedData in two halves: the graph is walked now, on the thread that owns it, and each
    // picture kept as a shared copy (an edit of the graph afterwards detaches from it); the PNG
    // encoding, most of the work for a graph of many pictures, waits for Pending::data, which may
    // run on another thread. Null with *error set when the graph cannot be archived.
    static std::shared_ptr<const Pending> archivedDataLater(const QVariant &root,
                                                            QString *error = nullptr);
    // archivedDataLater in parts, for a graph whose walk is too long for one turn of the event
    // loop: encodeAhead encodes an object of the graph (with what it refers to that is not encoded
    // yet) before the root, and a later reference to it, from the root's walk or another object's,
    // is its UID. The archive reads back as archivedDataLater's would; only the order of its
    // objects differs. The caller makes sure the graph is not edited between the parts.
    class Later
    {
    public:
        Later();
        ~Later();
        Later(const Later &) = delete;
        Later &operator=(const Later &) = delete;
        // Walks object now. Nothing after finish.
        void encodeAhead(const ObjectRef &object);
        // Walks root (what is left of the graph) and ends the walk: the archive, or null with
        // *error set when some part of the graph cannot be archived. Once.
        std::shared_ptr<const Pending> finish(const QVariant &root, QString *error = nullptr);

    private:
        std::unique_ptr<KeyedArchiver> m_archiver;
    };
    // Writes the archive atomically: the file is replaced whole or not at all. The folder must
    // exist.
    static bool archiveToFile(const QVariant &root, const QString &path, QString *error = nullptr);
    // Writes already encoded archive bytes atomically, with the same guarantee.
    static bool
    writeDataToFile(const QByteArray &data, const QString &path, QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
