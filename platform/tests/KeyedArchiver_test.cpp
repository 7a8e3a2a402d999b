// Round trips through the keyed archive: object graphs, every value type, records' typed
// properties, and the top-level key form that record files use.

#include "platform/ClassRegistry.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedObject.h"
#include "platform/KeyedUnarchiver.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <thread>

// The forward declaration lets the list alias name ArchiveNode before the class is defined, so the
// children property can hold the record's own type.
class ArchiveNode;
using ArchiveNodeList = QList<std::shared_ptr<ArchiveNode>>;

// A record with one property of each kind the graph tests need: plain values, one object reference
// that may point anywhere in the graph, and a list of children. Its keys are what the archiver
// writes and the unarchiver sets, so each key must match a property name.
class ArchiveNode : public platform::KeyedObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(double weight MEMBER m_weight)
    Q_PROPERTY(int count MEMBER m_count)
    Q_PROPERTY(ObjectRef partner MEMBER m_partner)
    Q_PROPERTY(ArchiveNodeList children MEMBER m_children)
public:
    // A key listed here without a matching property makes archiving fail, as ArchiveBrokenKeys
    // shows.
    QStringList allCoderKeys() const override
    {
        return {"name", "weight", "count", "partner", "children"};
    }

    QString m_name;
    // Non-zero defaults, so the alias test can tell that keys absent from an archive keep these
    // initial values rather than being zeroed.
    double m_weight = 1.5;
    int m_count = 7;
    ObjectRef m_partner;
    ArchiveNodeList m_children;
};
// ArchiveOldNode and ArchiveBrokenKeys have no such line; the old node comes back only through the
// alias set in its test.
DW_REGISTER_CLASS(ArchiveNode)

// Stands for an older record layout: it holds only some of ArchiveNode's keys plus one that
// ArchiveNode no longer has, and archives decode it as ArchiveNode through an alias.
class ArchiveOldNode : public platform::KeyedObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(QString retired MEMBER m_retired)
public:
    QStringList allCoderKeys() const override { return {"name", "retired"}; }
    QString m_name;
    QString m_retired;
};

// Holds one property of each typed value a record may carry, including an enum, a nested map and
// two colours, so one round trip checks each conversion between property and archive.
class ArchiveTyped : public platform::KeyedObject
{
    Q_OBJECT
public:
    enum class Shape { Round, Square, Star };
    // Makes Shape known to Qt's meta-object system, which an enum-typed property needs to be read
    // and written through a QVariant.
    Q_ENUM(Shape)
private:
    Q_PROPERTY(float opacity MEMBER m_opacity)
    Q_PROPERTY(bool hidden MEMBER m_hidden)
    Q_PROPERTY(qint64 durationUs MEMBER m_durationUs)
    Q_PROPERTY(QRectF frame MEMBER m_frame)
    Q_PROPERTY(QSize videoSize MEMBER m_videoSize)
    Q_PROPERTY(QColor color MEMBER m_color)
    Q_PROPERTY(QColor outline MEMBER m_outline)
    Q_PROPERTY(QStringList tags MEMBER m_tags)
    Q_PROPERTY(Shape shape MEMBER m_shape)
    Q_PROPERTY(QVariantMap extra MEMBER m_extra)
public:
    QStringList allCoderKeys() const override
    {
        return {"opacity",
                "hidden",
                "durationUs",
                "frame",
                "videoSize",
                "color",
                "outline",
                "tags",
                "shape",
                "extra"};
    }
    float m_opacity = 1.0f;
    bool m_hidden = false;
    qint64 m_durationUs = 0;
    QRectF m_frame;
    QSize m_videoSize;
    QColor m_color;
    // Red by default, so the typed test, which stores a null colour, proves that the archived null
    // is written back rather than the initial red kept.
    QColor m_outline = Qt::red;
    QStringList m_tags;
    Shape m_shape = Shape::Round;
    QVariantMap m_extra;
};
DW_REGISTER_CLASS(ArchiveTyped)

// A record whose key list names a key it has no property for.
class ArchiveBrokenKeys : public platform::KeyedObject
{
    Q_OBJECT
public:
    // Names a key with no property and so serves only to be refused, alone or deep inside another
    // record's graph.
    QStringList allCoderKeys() const override { return {"missing"}; }
};

namespace {

// Makes one QGuiApplication for the whole process on the first call and does nothing afterwards,
// also when an application already exists; a QT_QPA_PLATFORM already set is left alone.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    // Fonts need a GUI application, and a library test has no display to give it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps referring to argc and argv after construction, so they
    // must outlive it.
    static int argc = 1;
    static char name[] = "platform_test";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

std::shared_ptr<ArchiveNode> node(const QString &name)
{
    auto made = std::make_shared<ArchiveNode>();
    made->m_name = name;
    return made;
}

// Archives root as an object reference and reads it back, returning null when decoding fails or
// the result is no ArchiveNode, so callers must assert before using it.
std::shared_ptr<ArchiveNode> roundTrip(const std::shared_ptr<ArchiveNode> &root)
{
    QString error;
    const QByteArray data
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(root)), &error);
    // EXPECT, not ASSERT, since a gtest ASSERT cannot appear in a function returning a value; a
    // failure shows up as a null result.
    EXPECT_FALSE(data.isEmpty()) << error.toStdString();
    const QVariant decoded = platform::KeyedUnarchiver::unarchive(data, &error);
    EXPECT_TRUE(decoded.isValid()) << error.toStdString();
    return std::dynamic_pointer_cast<ArchiveNode>(decoded.value<ObjectRef>());
}

TEST(KeyedArchive, SharedObjectComesBackAsTheSameInstance)
{
    auto root = node("root");
    auto a = node("a");
    auto b = node("b");
    root->m_weight = 2.25;
    root->m_count = -3;
    root->m_children = {a, b};
    // b is reachable twice as well, as a child and as a's partner, so both kinds of sharing are
    // checked.
    root->m_partner = a; // shared: a is also a child
    a->m_partner = b;

    auto decoded = roundTrip(root);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->m_name, "root");
    EXPECT_EQ(decoded->m_weight, 2.25);
    EXPECT_EQ(decoded->m_count, -3);
    ASSERT_EQ(decoded->m_children.size(), 2);
    auto a2 = decoded->m_children[0];
    auto b2 = decoded->m_children[1];
    EXPECT_EQ(a2->m_name, "a");
    EXPECT_EQ(b2->m_name, "b");
    // Identity, not equal names: the partner must be the very object found among the children.
    EXPECT_EQ(decoded->m_partner, a2);
    EXPECT_EQ(a2->m_partner, b2);
    // The decoded graph is made of new objects, not the ones archived.
    EXPECT_NE(a2, a);
}

// Records that hold each other strongly can be written, but reading them back would make a graph
// that is never freed: the reader refuses it and frees what it made (the leak checker watches).
TEST(KeyedArchive, StrongCyclesAreRefusedWhenRead)
{
    struct Row
    {
        const char *name;
        // Each row builds a fresh graph, so each row's originals are freed before the next.
        std::function<std::shared_ptr<ArchiveNode>()> make;
    };
    const Row rows[] = {
        {"a record holding itself",
         [] {
             auto loop = node("loop");
             loop->m_partner = loop;
             return loop;
         }},
        {"two records holding each other below a root",
         [] {
             auto root = node("root");
             auto a = node("a");
             auto b = node("b");
             root->m_children = {a, b};
             a->m_partner = b;
             b->m_partner = a;
             return root;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto root = row.make();
        QString error;
        const QByteArray data
            = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(root)), &error);
        // Break the originals up so that only the reader's objects could leak.
        for (const auto &child : root->m_children)
            child->m_partner.reset();
        // The resets come before the assertion, since a failing ASSERT returns from the test and
        // would leave the originals' cycle alive for the leak checker.
        root->m_partner.reset();
        ASSERT_FALSE(data.isEmpty()) << error.toStdString();
        // Reading fails as a whole, returning an invalid variant rather than a partial graph.
        EXPECT_FALSE(platform::KeyedUnarchiver::unarchive(data, &error).isValid());
        EXPECT_TRUE(error.contains("reference cycle")) << error.toStdString();
    }
}

TEST(KeyedArchive, NullObjectAndEmptyListDecodeAsNullAndEmpty)
{
    // An empty name must come back as an empty string, not as the archive's null marker.
    auto root = node("");
    auto decoded = roundTrip(root);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->m_partner, nullptr);
    EXPECT_TRUE(decoded->m_children.isEmpty());
    EXPECT_EQ(decoded->m_name, "");
}

TEST(KeyedArchive, AliasDecodesOldClassAndAbsentKeysKeepTheirInitialValues)
{
    // Maps the old class name to ArchiveNode, so a record written as ArchiveOldNode is built as
    // ArchiveNode; its retired key has nowhere to go there.
    platform::ClassRegistry::instance().registerAlias("ArchiveOldNode", "ArchiveNode");
    auto old = std::make_shared<ArchiveOldNode>();
    old->m_name = "legacy";
    old->m_retired = "ignored";
    QString error;
    const QVariant decoded = platform::KeyedUnarchiver::unarchive(
        platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(old))), &error);
    auto record = std::dynamic_pointer_cast<ArchiveNode>(decoded.value<ObjectRef>());
    ASSERT_TRUE(record) << error.toStdString();
    EXPECT_EQ(record->m_name, "legacy");
    // Only name is in the archive, so weight and count keep the defaults 1.5 and 7.
    EXPECT_EQ(record->m_weight, 1.5);
    EXPECT_EQ(record->m_count, 7);
}

TEST(KeyedArchive, TypedPropertiesRoundTripThroughARecord)
{
    ensureGuiApplication();
    auto typed = std::make_shared<ArchiveTyped>();
    typed->m_opacity = 0.25f;
    typed->m_hidden = true;
    // Nine billion is past the 32-bit range, so the 64-bit property must not be narrowed on the
    // way.
    typed->m_durationUs = 9'000'000'000LL;
    typed->m_frame = QRectF(10, 20.5, 300, 40);
    typed->m_videoSize = QSize(720, 576);
    // Built from float components, so it is compared with the original colour rather than a
    // literal.
    typed->m_color = QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.5f);
    typed->m_outline = QColor(); // archived as null: comes back as the property's null form
    typed->m_tags = {"one", "two"};
    typed->m_shape = ArchiveTyped::Shape::Star;
    typed->m_extra = {{"n", 3}, {"s", "text"}};

    QString error;
    const QByteArray data
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(typed)), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    auto decoded = std::dynamic_pointer_cast<ArchiveTyped>(
        platform::KeyedUnarchiver::unarchive(data, &error).value<ObjectRef>());
    ASSERT_TRUE(decoded) << error.toStdString();
    // 0.25 is exact in float and double, so an exact comparison holds for the float property.
    EXPECT_EQ(decoded->m_opacity, 0.25f);
    EXPECT_TRUE(decoded->m_hidden);
    EXPECT_EQ(decoded->m_durationUs, 9'000'000'000LL);
    EXPECT_EQ(decoded->m_frame, QRectF(10, 20.5, 300, 40));
    EXPECT_EQ(decoded->m_videoSize, QSize(720, 576));
    EXPECT_EQ(decoded->m_color, typed->m_color);
    EXPECT_FALSE(decoded->m_outline.isValid());
    EXPECT_EQ(decoded->m_tags, QStringList({"one", "two"}));
    EXPECT_EQ(decoded->m_shape, ArchiveTyped::Shape::Star);
    // A small int inside a map comes back widened to qint64, as every integer in the value test
    // does.
    EXPECT_EQ(decoded->m_extra.value("n"), QVariant(qint64(3)));
    EXPECT_EQ(decoded->m_extra.value("s"), QVariant(QString("text")));
}

struct ValueRow
{
    const char *name;
    QVariant input;
    // May differ from input in type: int and unsigned widen to qint64, float to double, a string
    // list to a plain list and an integer rect to QRectF.
    QVariant expected; // what the unarchiver gives back
};

TEST(KeyedArchive, EveryValueTypeRoundTrips)
{
    ensureGuiApplication();
    QImage image(5, 3, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30, 128));
    image.setPixelColor(4, 2, QColor(255, 0, 0, 255));
    QFont font(QStringLiteral("DejaVu Sans"), 17);
    font.setBold(true);
    // A fixed instant in UTC with milliseconds, so sub-second parts must survive.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL, Qt::UTC);
    // A date before 2001 with half a second, checking dates earlier than the archive's reference
    // date and their fraction.
    const QDateTime before2001 = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 500), Qt::UTC);
    const QVariantList nested{qint64(1), QString("two"), QVariantList{true, 2.5}, QVariant()};
    // The "$dollar" key begins like the archive's own keys and must come back as an ordinary key.
    const QVariantMap map{{"a", qint64(1)}, {"$dollar", QString("kept")}, {"list", nested}};

    const std::vector<ValueRow> rows = {
        {"true", true, true},
        {"false", false, false},
        {"int", 42, qint64(42)},
        {"negative int", -5, qint64(-5)},
        {"largest int64", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"smallest int64", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
        {"unsigned", 7u, qint64(7)},
        {"double", 2.5, 2.5},
        {"float", 0.5f, 0.5},
        {"string", QString("Ünïcode ✓ \"quoted\""), QString("Ünïcode ✓ \"quoted\"")},
        {"empty string", QString(""), QString("")},
        {"string spelled like the null marker", QString("$null"), QString("$null")},
        {"binary data", QByteArray("\x00\x01\xff", 3), QByteArray("\x00\x01\xff", 3)},
        {"empty data", QByteArray(""), QByteArray("")},
        {"date", when, when},
        {"date before the reference date", before2001, before2001},
        {"a second, different date", when.addDays(400), when.addDays(400)},
        {"nested list", nested, nested},
        {"string list", QStringList{"x", "y"}, QVariantList{QString("x"), QString("y")}},
        {"map", map, map},
        {"rect", QRectF(1.5, -2, 300, 0.25), QRectF(1.5, -2, 300, 0.25)},
        {"integer rect", QRect(1, 2, 3, 4), QRectF(1, 2, 3, 4)},
        {"size", QSizeF(720, 480), QSizeF(720, 480)},
        {"point", QPointF(-3, 4.75), QPointF(-3, 4.75)},
        {"colour", QColor(12, 34, 56, 78), QColor(12, 34, 56, 78)},
        {"font", font, font},
        {"image", image, image},
        {"null", QVariant(), QVariant()},
    };
    for (const ValueRow &row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        const QByteArray data = platform::KeyedArchiver::archivedData(row.input, &error);
        ASSERT_FALSE(data.isEmpty()) << error.toStdString();
        const QVariant decoded = platform::KeyedUnarchiver::unarchive(data, &error);
        // A null root gives nothing, and says so.
        if (row.expected.isValid())
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        else
            EXPECT_TRUE(error.contains("root object is $null")) << error.toStdString();
        // The type is checked apart from equality, since QVariant can compare numbers equal across
        // types, as with int 42 and qint64(42).
        EXPECT_EQ(decoded.metaType(), row.expected.metaType())
            << decoded.metaType().name() << " vs " << row.expected.metaType().name();
        EXPECT_EQ(decoded, row.expected);
    }
}

// A save walks the project on the main thread and leaves its pictures to the writer's thread: a
// thousand titles' stills made PNG on the main thread held the window for seconds.
TEST(KeyedArchive, AnArchiveFinishedLaterOnAnotherThreadHasTheSameBytesAndThePicturesAsWalked)
{
    ensureGuiApplication();
    QImage first(40, 30, QImage::Format_RGB888);
    first.fill(QColor(200, 40, 10));
    QImage second(7, 5, QImage::Format_ARGB32);
    second.fill(QColor(0, 90, 200, 100));
    // first appears twice, so the archive must handle one picture referred to from two places.
    const QVariantMap root{{"pictures", QVariantList{first, second, first}},
                           {"name", QString("stills")}};
    QString error;
    // Archived at once, giving the reference bytes the later archive must match.
    const QByteArray now = platform::KeyedArchiver::archivedData(root, &error);
    ASSERT_FALSE(now.isEmpty()) << error.toStdString();
    // Walks the value now and returns an object that makes the bytes on request, so the pictures
    // are encoded when data() is called.
    const auto later = platform::KeyedArchiver::archivedDataLater(root, &error);
    ASSERT_TRUE(later) << error.toStdString();

    // Edits after the walk detach from what the archive keeps.
    first.fill(Qt::green);
    QByteArray bytes;
    // data() runs on another thread, as the writer's would, and reports through the same error
    // string.
    std::thread writer([&] { bytes = later->data(&error); });
    writer.join();
    EXPECT_EQ(bytes, now);
    EXPECT_EQ(later->data(), bytes) << "a second question gives the same bytes";
    const QVariantList pictures
        = platform::KeyedUnarchiver::unarchive(bytes, &error).toMap().value("pictures").toList();
    ASSERT_EQ(pictures.size(), 3);
    // The kept copy still has the colour from before the fill.
    EXPECT_EQ(pictures[0].value<QImage>().pixelColor(3, 3), QColor(200, 40, 10));
    // The format survives, so the picture is not converted to a common format on the way.
    EXPECT_EQ(pictures[1].value<QImage>().format(), QImage::Format_ARGB32);

    // A value the archive cannot hold is refused during the walk, before any data() call.
    EXPECT_FALSE(platform::KeyedArchiver::archivedDataLater(QVariantList{QUrl("x:y")}, &error));
    EXPECT_TRUE(error.contains("QUrl")) << error.toStdString();
}

// The preview's copy of a large project is walked a part at a time across turns of the event
// loop: objects walked ahead are written once and referred to from the rest, as in an archive
// walked at once, and their pictures still wait for the reading thread.
TEST(KeyedArchive, AGraphWalkedInPartsReadsBackAsTheGraphWalkedAtOnce)
{
    ensureGuiApplication();
    auto root = node("root");
    auto a = node("a");
    auto b = node("b");
    auto shared = node("shared");
    root->m_children = {a, b};
    a->m_partner = shared;
    b->m_partner = shared;
    auto typed = std::make_shared<ArchiveTyped>();
    QImage still(12, 8, QImage::Format_RGB32);
    still.fill(QColor(10, 120, 30));
    typed->m_extra = {{"still", still}};
    root->m_partner = typed;

    QString error;
    // Objects encoded ahead are written once and referred to from the rest of the graph when
    // finish walks the root; b is passed twice to check that a repeat is harmless.
    platform::KeyedArchiver::Later later;
    later.encodeAhead(b);
    later.encodeAhead(typed);
    later.encodeAhead(b);
    // Changed after its part was walked: the archive keeps the picture as walked.
    still.fill(Qt::white);
    typed->m_extra = {{"still", still}};
    // finish walks the root, reusing what was walked ahead, and returns the pending bytes or null
    // on failure.
    const auto pending = later.finish(QVariant::fromValue(ObjectRef(root)), &error);
    ASSERT_TRUE(pending) << error.toStdString();
    QByteArray bytes;
    std::thread writer([&] { bytes = pending->data(&error); });
    writer.join();
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const auto decoded = std::dynamic_pointer_cast<ArchiveNode>(
        platform::KeyedUnarchiver::unarchive(bytes, &error).value<ObjectRef>());
    ASSERT_TRUE(decoded) << error.toStdString();

    ASSERT_EQ(decoded->m_children.size(), 2);
    const auto a2 = decoded->m_children[0];
    const auto b2 = decoded->m_children[1];
    EXPECT_EQ(a2->m_name, "a");
    EXPECT_EQ(b2->m_name, "b");
    ASSERT_TRUE(a2->m_partner);
    // shared was walked inside b ahead and reached again through a during finish, yet it decodes
    // as one object.
    EXPECT_EQ(a2->m_partner, b2->m_partner) << "one object, walked ahead or not";
    EXPECT_EQ(std::dynamic_pointer_cast<ArchiveNode>(a2->m_partner)->m_name, "shared");
    const auto typed2 = std::dynamic_pointer_cast<ArchiveTyped>(decoded->m_partner);
    ASSERT_TRUE(typed2);
    // The still as walked, not the white fill made afterwards.
    EXPECT_EQ(typed2->m_extra.value("still").value<QImage>().pixelColor(2, 2), QColor(10, 120, 30));

    // The same graph walked at once reads back alike: same names, one shared object.
    const auto once = roundTrip(root);
    ASSERT_TRUE(once);
    EXPECT_EQ(once->m_children.size(), decoded->m_children.size());
    EXPECT_EQ(once->m_children[0]->m_partner, once->m_children[1]->m_partner);

    // A part the archive cannot hold fails the whole, as at once.
    auto refused = std::make_shared<ArchiveTyped>();
    refused->m_extra = {{"link", QUrl("x:y")}};
    platform::KeyedArchiver::Later failing;
    failing.encodeAhead(refused);
    // The failure surfaces from finish, naming the type, as archiving at once would.
    EXPECT_FALSE(failing.finish(QVariant::fromValue(ObjectRef(root)), &error));
    EXPECT_TRUE(error.contains("QUrl")) << error.toStdString();
}

TEST(KeyedArchive, LayoutIsTheKeyedArchiverLayout)
{
    auto root = node("root");
    root->m_children = {node("child")};
    const QByteArray data
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(root)));
    plist_t plist = nullptr;
    // libplist reads the binary property list; the checks below walk the keys of the keyed archive
    // layout.
    plist_from_bin(data.constData(), uint32_t(data.size()), &plist);
    ASSERT_TRUE(plist);
    char *archiver = nullptr;
    plist_get_string_val(plist_dict_get_item(plist, "$archiver"), &archiver);
    ASSERT_TRUE(archiver);
    // The archiver's name as this library writes it; libplist hands back malloc'd strings, hence
    // each free.
    EXPECT_STREQ(archiver, "DWKeyedArchiver");
    free(archiver);
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(plist, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    plist_t rootRef = plist_access_path(plist, 2, "$top", "root");
    ASSERT_TRUE(rootRef);
    // The root is a reference into $objects, not an inline value.
    EXPECT_EQ(plist_get_node_type(rootRef), PLIST_UID);
    plist_t objects = plist_dict_get_item(plist, "$objects");
    char *null = nullptr;
    // Entry 0 of $objects is the "$null" marker that null references point at.
    plist_get_string_val(plist_array_get_item(objects, 0), &null);
    EXPECT_STREQ(null, "$null");
    free(null);

    // The root's class dictionary names the class chain, and each class is written once.
    uint64_t rootUid = 0;
    plist_get_uid_val(rootRef, &rootUid);
    // Follows the root's UID into $objects, then its $class UID to the class dictionary.
    plist_t rootDict = plist_array_get_item(objects, uint32_t(rootUid));
    uint64_t classUid = 0;
    plist_get_uid_val(plist_dict_get_item(rootDict, "$class"), &classUid);
    plist_t classes = plist_access_path(objects, 2, uint32_t(classUid), "$classes");
    ASSERT_TRUE(classes);
    QStringList chain;
    for (uint32_t i = 0; i < plist_array_get_size(classes); ++i) {
        char *name = nullptr;
        plist_get_string_val(plist_array_get_item(classes, i), &name);
        chain.append(QString::fromUtf8(name));
        free(name);
    }
    // The chain runs from the record's class up through its bases to QObject.
    EXPECT_EQ(chain, QStringList({"ArchiveNode", "platform::KeyedObject", "QObject"}));
    int classDicts = 0;
    for (uint32_t i = 0; i < plist_array_get_size(objects); ++i) {
        plist_t item = plist_array_get_item(objects, i);
        if (plist_get_node_type(item) == PLIST_DICT && plist_dict_get_item(item, "$classname")) {
            char *name = nullptr;
            plist_get_string_val(plist_dict_get_item(item, "$classname"), &name);
            // Counts class dictionaries for ArchiveNode; root and child share one class, so
            // exactly one must exist.
            classDicts += QString::fromUtf8(name) == "ArchiveNode";
            free(name);
        }
    }
    EXPECT_EQ(classDicts, 1);
    plist_free(plist);
}

TEST(KeyedArchive, ValuesThatCannotBeArchivedAreRefused)
{
    struct Row
    {
        const char *name;
        QVariant value;
        const char *errorPart;
    };
    // A plain QObject is an object but no keyed record, so archiving it must be refused.
    auto plainObject = std::make_shared<QObject>();
    auto broken = std::make_shared<ArchiveBrokenKeys>();
    // holder is valid itself; the broken record is one reference away, so refusal must travel up
    // from deep in the graph.
    auto holder = node("holder");
    holder->m_partner = broken;
    const std::vector<Row> rows = {
        {"unsupported type", QUrl("file:///tmp"), "QUrl"},
        {"object that is no keyed record",
         QVariant::fromValue(ObjectRef(plainObject)),
         "no keyed record"},
        {"record with a key it has no property for",
         QVariant::fromValue(ObjectRef(broken)),
         "missing"},
        {"unsupported value nested in a list", QVariantList{1, QUrl("x:y")}, "QUrl"},
        {"bad record deep in the graph", QVariant::fromValue(ObjectRef(holder)), "missing"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        // Each refusal gives empty bytes and an error naming the cause.
        EXPECT_TRUE(platform::KeyedArchiver::archivedData(row.value, &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(row.errorPart))) << error.toStdString();
    }
}

TEST(KeyedArchive, TopLevelKeysWithoutARoot)
{
    // Used without a root: each encodeObject adds a top-level key, in the form record files use.
    platform::KeyedArchiver coder;
    coder.encodeObject(QString("Disc"), "name");
    // A null value still makes the key present, unlike a key never written.
    coder.encodeObject(QVariant(), "nothing");
    coder.encodeObject(QVariant::fromValue(ObjectRef(node("child"))), "child");
    // A key beginning with $ is kept as an ordinary key beside the archive's own.
    coder.encodeObject(qint64(5), "$count");
    QString error;
    const QByteArray data = coder.encodedData(&error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();

    platform::KeyedUnarchiver decoder;
    ASSERT_TRUE(decoder.openData(data, &error)) << error.toStdString();
    EXPECT_TRUE(decoder.containsValueForKey("name"));
    EXPECT_TRUE(decoder.containsValueForKey("nothing"));
    EXPECT_FALSE(decoder.containsValueForKey("absent"));
    EXPECT_TRUE(decoder.containsValueForKey("$count"));
    QStringList keys = decoder.allKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"$count", "child", "name", "nothing"}));
    EXPECT_EQ(decoder.decodeObjectForKey("name"), QVariant(QString("Disc")));
    // A present null and an absent key both decode as invalid; only containsValueForKey tells them
    // apart.
    EXPECT_FALSE(decoder.decodeObjectForKey("nothing").isValid());
    EXPECT_FALSE(decoder.decodeObjectForKey("absent").isValid());
    EXPECT_EQ(decoder.decodeIntegerForKey("$count"), 5);
    auto child = std::dynamic_pointer_cast<ArchiveNode>(
        decoder.decodeObjectForKey("child").value<ObjectRef>());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->m_name, "child");
    // Reading absent or null keys does not put the decoder into failure.
    EXPECT_FALSE(decoder.failed());

    // Such an archive has no root, which the root reader says plainly.
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchive(data, &error).isValid());
    EXPECT_TRUE(error.contains("no root")) << error.toStdString();
}

TEST(KeyedArchive, EmptyRecordWritesAValidArchive)
{
    auto empty = std::make_shared<platform::KeyedObject>();
    platform::KeyedArchiver coder;
    // The test expects the base record to add no keys, so this loop writes nothing and the archive
    // holds an empty top level.
    for (const QString &key : empty->allCoderKeys())
        empty->encoderKey(coder, key);
    QString error;
    const QByteArray data = coder.encodedData(&error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    platform::KeyedUnarchiver decoder;
    EXPECT_TRUE(decoder.openData(data, &error)) << error.toStdString();
    EXPECT_TRUE(decoder.allKeys().isEmpty());
}

// A chain of records linked one to the next (pages whose buttons jump to the next page) nests as
// deep as it is long. Long real chains must work; absurd ones are refused, not a stack overflow.
TEST(KeyedArchive, LongChainsRoundTripAndAbsurdOnesAreRefused)
{
    // Builds length records, each the only child of the one before, so archiving nests as deep as
    // the chain is long.
    auto chain = [](int length) {
        auto head = node("0");
        auto current = head;
        for (int i = 1; i < length; ++i) {
            auto next = node(QString::number(i));
            current->m_children = {next};
            current = next;
        }
        return head;
    };
    auto decoded = roundTrip(chain(200));
    int length = 0;
    // Counts records by following the single child down until a record has none.
    for (auto current = decoded; current;
         current = current->m_children.isEmpty() ? nullptr : current->m_children.first())
        ++length;
    EXPECT_EQ(length, 200);

    QString error;
    // A chain 5000 deep is refused while archiving, with an error instead of running out of stack.
    EXPECT_TRUE(
        platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(chain(5000))), &error)
            .isEmpty());
    EXPECT_TRUE(error.contains("too deeply")) << error.toStdString();
}

TEST(KeyedArchive, FinishedArchiverRefusesMoreKeys)
{
    platform::KeyedArchiver coder;
    coder.encodeObject(1, "a");
    // encodedData finishes the archive; the later encodeObject then sets an error, and asking
    // again gives nothing.
    EXPECT_FALSE(coder.encodedData().isEmpty());
    coder.encodeObject(2, "b");
    EXPECT_TRUE(coder.hasError());
    EXPECT_TRUE(coder.encodedData().isEmpty());
}

} // namespace

#include "KeyedArchiver_test.moc"
