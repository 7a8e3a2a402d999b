// Damaged, truncated, foreign and hostile archives: each is refused with a readable reason, and
// none crashes or hangs the reader.

#include "platform/ClassRegistry.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedObject.h"
#include "platform/KeyedUnarchiver.h"
#include "testsupport/HostilePropertyLists.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <plist/plist.h>

// Checks that the keyed unarchiver refuses damaged, truncated, foreign and hostile archives with
// an error naming the cause, using a registered test record type and archives built by hand.
// Builder writes the archive dictionary directly: `$objects` starts with `$null` at index 0, and
// every index that `add` returns is the uid other entries use to point at that object. The table
// test runs each damaged archive through the static `unarchive` and then through an opened coder,
// so that both paths must fail in agreement. The remaining tests cover a weak link that is not a
// cycle, a `$null` root, a key holding a NUL, every truncation of a real archive, random byte
// damage, and one bad top-level key among good ones.
class DamageNode;
using DamageNodeList = QList<std::shared_ptr<DamageNode>>;

// A keyed record with one property of each kind the cases need: plain values, a strong object
// reference, a record list, a dictionary, a list and a weak link.
class DamageNode : public platform::KeyedObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int count MEMBER m_count)
    Q_PROPERTY(ObjectRef partner MEMBER m_partner)
    Q_PROPERTY(DamageNodeList children MEMBER m_children)
    Q_PROPERTY(QVariantMap storage MEMBER m_storage)
    Q_PROPERTY(QVariantList values MEMBER m_values)
    // Held weakly, as a page holds its parent.
    Q_PROPERTY(ObjectRef link READ link WRITE setLink)
public:
    // The keys the coder reads and writes for this record, including the weak `link`, so that
    // damage under any of them reaches the decoder.
    QStringList allCoderKeys() const override
    {
        return {"name", "count", "partner", "children", "link", "storage", "values"};
    }
    // Returns null once the linked object has been freed, because only a weak pointer is kept.
    ObjectRef link() const { return m_link.lock(); }
    void setLink(const ObjectRef &link) { m_link = link; }
    QString m_name;
    int m_count = 0;
    ObjectRef m_partner;
    DamageNodeList m_children;
    QVariantMap m_storage;
    QVariantList m_values;
    // Weak, so that a link back up the graph neither keeps its target alive nor forms an owning
    // cycle.
    std::weak_ptr<QObject> m_link;
};
// Registers the class under the name "DamageNode", which the hand-built archives use as their
// `$classname`.
DW_REGISTER_CLASS(DamageNode)

namespace {

// Builds archives by hand, so that each case can break exactly one thing.
class Builder
{
public:
    // Starts a minimal archive with archiver name, version, an empty `$top` and an objects array,
    // so that each case changes only the one part it breaks.
    Builder()
    {
        m_root = plist_new_dict();
        plist_dict_set_item(m_root, "$archiver", plist_new_string("DWKeyedArchiver"));
        // The "wrong version" case overwrites this with 3 to trigger the version check.
        plist_dict_set_item(m_root, "$version", plist_new_uint(100000));
        m_top = plist_new_dict();
        plist_dict_set_item(m_root, "$top", m_top);
        m_objects = plist_new_array();
        // Index 0 must be `$null`, so uid 0 means a null reference and real objects start at index
        // 1.
        plist_array_append_item(m_objects, plist_new_string("$null"));
        plist_dict_set_item(m_root, "$objects", m_objects);
    }
    // `m_top` and `m_objects` were set into `m_root`, so freeing the root releases the whole tree.
    ~Builder() { plist_free(m_root); }

    // Appends the node and returns its index, which is the uid that refers to it; in a fresh
    // Builder the first `add` returns 1.
    uint64_t add(plist_t node)
    {
        plist_array_append_item(m_objects, node);
        return plist_array_get_size(m_objects) - 1;
    }
    // Adds a class description whose `$classes` chain holds only the class name itself.
    uint64_t addClass(const char *name)
    {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$classname", plist_new_string(name));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name));
        plist_dict_set_item(dict, "$classes", chain);
        return add(dict);
    }
    // An object dictionary of the named class; fields are set by the caller.
    plist_t object(const char *className)
    {
        plist_t dict = plist_new_dict();
        // The class entry is appended first, so an object added right after gets the index one
        // past its class: in a fresh Builder the class is 1 and the object 2.
        plist_dict_set_item(dict, "$class", plist_new_uid(addClass(className)));
        return dict;
    }
    // Builds an array of uid references, the form `NS.objects` and `NS.keys` take.
    static plist_t uidArray(std::initializer_list<uint64_t> uids)
    {
        plist_t array = plist_new_array();
        for (uint64_t uid : uids)
            plist_array_append_item(array, plist_new_uid(uid));
        return array;
    }
    // Points `$top.root` at an object by uid.
    void setRoot(uint64_t uid) { plist_dict_set_item(m_top, "root", plist_new_uid(uid)); }
    // Stores a raw node as the root, for the case where a value sits where a reference belongs.
    void setRootNode(plist_t node) { plist_dict_set_item(m_top, "root", node); }

    plist_t root() const { return m_root; }
    plist_t objects() const { return m_objects; }

    // The archive is serialised only when bytes are asked for, so changes made to nodes after
    // `add` still reach the output.
    QByteArray bytes() const { return binaryOf(m_root); }

    static QByteArray binaryOf(plist_t node)
    {
        char *bin = nullptr;
        uint32_t length = 0;
        // `plist_to_bin` allocates the buffer, so it is copied into the QByteArray and then
        // released with its matching free function.
        plist_to_bin(node, &bin, &length);
        QByteArray out(bin, length);
        plist_to_bin_free(bin);
        return out;
    }

private:
    plist_t m_root;
    plist_t m_top;
    plist_t m_objects;
};

// A real archive from the archiver, in which one child is held twice in `children` and again as
// `partner`, so the reader has to resolve shared references.
QByteArray validArchive()
{
    auto root = std::make_shared<DamageNode>();
    root->m_name = "root";
    auto child = std::make_shared<DamageNode>();
    child->m_name = "child";
    child->m_count = 3;
    root->m_children = {child, child};
    root->m_partner = child;
    return platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(root)));
}

// Used to show that an XML property list is refused even when its content is a well-formed
// archive.
QByteArray xmlOf(plist_t node)
{
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    QByteArray out(xml, length);
    plist_to_xml_free(xml);
    return out;
}

// An archive whose root record has one field under key (UTF-8), with the bytes of that key in the
// written document replaced: libplist's writer cannot write every key a reader may meet.
QByteArray recordWithKeyBytes(const char *key, const QByteArray &written, const QByteArray &damaged)
{
    Builder b;
    plist_t record = b.object("DamageNode");
    plist_dict_set_item(record, key, plist_new_string("value"));
    b.setRoot(b.add(record));
    QByteArray data = b.bytes();
    const qsizetype at = data.indexOf(written);
    // An empty result is returned when the written bytes are missing or occur more than once, so
    // the replacement cannot land on the wrong bytes; an empty result is then refused as "empty"
    // and the row fails its "NUL" check.
    if (at < 0 || data.indexOf(written, at + 1) >= 0)
        return {};
    // The replacement keeps the length, so every offset in the binary file still holds.
    return data.replace(at, written.size(), damaged);
}

// One damage case: a trace name, a function that builds the bytes, and the text the error must
// contain.
struct DamageRow
{
    const char *name;
    std::function<QByteArray()> make;
    const char *errorPart;
};

TEST(KeyedUnarchiver, DamagedArchivesAreRefusedWithAReason)
{
    // A class that builds a plain QObject rather than a keyed record, used by the "no keyed
    // record" case.
    platform::ClassRegistry::instance().registerClass(QStringLiteral("DamagePlainObject"),
                                                      [] { return std::make_shared<QObject>(); });

    const std::vector<DamageRow> rows = {
        {"empty data", [] { return QByteArray(); }, "empty"},
        {"random bytes",
         [] {
             QByteArray bytes(4096, '\0');
             // A fixed seed, so the same 4096 bytes come out on every run.
             QRandomGenerator generator(7);
             for (char &c : bytes)
                 c = char(generator.bounded(256));
             return bytes;
         },
         "no binary property list"},
        {"binary magic followed by garbage",
         [] { return QByteArray("bplist00") + QByteArray(200, '\x5a'); },
         "damaged or truncated"},
        {"xml property list",
         [] {
             Builder b;
             // The XML form of an otherwise well-formed archive, so only the format is wrong.
             return xmlOf(b.root());
         },
         "no binary property list"},
        {"foreign archiver",
         [] {
             Builder b;
             plist_dict_set_item(b.root(), "$archiver", plist_new_string("OtherKeyedArchiver"));
             // A root is set, so the foreign archiver name is the only fault and must appear in
             // the error.
             b.setRoot(b.add(plist_new_string("x")));
             return b.bytes();
         },
         "OtherKeyedArchiver"},
        {"valid plist that is an array",
         [] {
             plist_t array = plist_new_array();
             plist_array_append_item(array, plist_new_string("$null"));
             // A valid binary property list whose top level is an array, not a dictionary.
             const QByteArray out = Builder::binaryOf(array);
             plist_free(array);
             return out;
         },
         "not a dictionary"},
        {"valid plist with no archive keys",
         [] {
             plist_t dict = plist_new_dict();
             plist_dict_set_item(dict, "Name", plist_new_string("settings"));
             const QByteArray out = Builder::binaryOf(dict);
             plist_free(dict);
             return out;
         },
         "no $archiver"},
        {"wrong version",
         [] {
             Builder b;
             plist_dict_set_item(b.root(), "$version", plist_new_uint(3));
             return b.bytes();
         },
         "version"},
        {"no $top",
         [] {
             Builder b;
             plist_dict_remove_item(b.root(), "$top");
             return b.bytes();
         },
         "$top"},
        {"objects not beginning with $null",
         [] {
             Builder b;
             // Replaces the leading `$null` with the string "null", which is not the same value.
             plist_array_set_item(b.objects(), plist_new_string("null"), 0);
             return b.bytes();
         },
         "$null"},
        {"no root object",
         [] {
             Builder b;
             // A fresh Builder sets no `root` in `$top`.
             return b.bytes();
         },
         "no root"},
        {"root reference past the end",
         [] {
             Builder b;
             // Only index 0 exists, so uid 99 points past the end and the error must name it.
             b.setRoot(99);
             return b.bytes();
         },
         "reference 99"},
        {"root stored inline instead of as a reference",
         [] {
             Builder b;
             b.setRootNode(plist_new_string("inline"));
             return b.bytes();
         },
         "where a reference belongs"},
        {"unknown class",
         [] {
             Builder b;
             // The class name is not registered, so the error must quote it.
             b.setRoot(b.add(b.object("NoSuchRecord")));
             return b.bytes();
         },
         "\"NoSuchRecord\""},
        {"class that is no keyed record",
         [] {
             Builder b;
             b.setRoot(b.add(b.object("DamagePlainObject")));
             return b.bytes();
         },
         "no keyed record"},
        {"object without $class",
         [] {
             Builder b;
             plist_t dict = plist_new_dict();
             // A dictionary that has no `$class`; its uid 0 field plays no part in the failure.
             plist_dict_set_item(dict, "name", plist_new_uid(0));
             b.setRoot(b.add(dict));
             return b.bytes();
         },
         "no $class"},
        {"$class pointing at a string",
         [] {
             Builder b;
             // `$class` points at a string rather than a class dictionary, so no `$classname` can
             // be read.
             const uint64_t text = b.add(plist_new_string("DamageNode"));
             plist_t dict = plist_new_dict();
             plist_dict_set_item(dict, "$class", plist_new_uid(text));
             b.setRoot(b.add(dict));
             return b.bytes();
         },
         "$classname"},
        {"list without its objects array",
         [] {
             Builder b;
             plist_t list = b.object("DWArray");
             plist_dict_set_item(list, "NS.objects", plist_new_string("not an array"));
             b.setRoot(b.add(list));
             return b.bytes();
         },
         "NS.objects"},
        {"list holding an inline value",
         [] {
             Builder b;
             plist_t list = b.object("DWArray");
             plist_t items = plist_new_array();
             // A plain integer in `NS.objects` where a uid belongs.
             plist_array_append_item(items, plist_new_uint(5));
             plist_dict_set_item(list, "NS.objects", items);
             b.setRoot(b.add(list));
             return b.bytes();
         },
         "where a reference belongs"},
        {"list that contains itself",
         [] {
             Builder b;
             plist_t list = b.object("DWArray");
             // The size is taken after `object()` added the class, so it equals the index the list
             // gets: class 1, list 2, and the list holds uid 2.
             const uint64_t self = plist_array_get_size(b.objects());
             plist_dict_set_item(list, "NS.objects", Builder::uidArray({self}));
             EXPECT_EQ(b.add(list), self);
             b.setRoot(self);
             return b.bytes();
         },
         "contains itself"},
        {"dictionary with mismatched keys and values",
         [] {
             Builder b;
             const uint64_t key = b.add(plist_new_string("k"));
             plist_t map = b.object("DWDictionary");
             // Two keys but one value; using the same key twice does not matter, because the
             // counts differ first.
             plist_dict_set_item(map, "NS.keys", Builder::uidArray({key, key}));
             plist_dict_set_item(map, "NS.objects", Builder::uidArray({key}));
             b.setRoot(b.add(map));
             return b.bytes();
         },
         "matching key and value"},
        {"dictionary with a key that is no string",
         [] {
             Builder b;
             // The number 1 serves as both key and value, so only the key type is wrong.
             const uint64_t number = b.add(plist_new_uint(1));
             plist_t map = b.object("DWDictionary");
             plist_dict_set_item(map, "NS.keys", Builder::uidArray({number}));
             plist_dict_set_item(map, "NS.objects", Builder::uidArray({number}));
             b.setRoot(b.add(map));
             return b.bytes();
         },
         "no string"},
        {"colour with three components",
         [] {
             Builder b;
             plist_t color = b.object("DWColor");
             plist_t rgba = plist_new_array();
             // Three reals where four are required.
             for (int i = 0; i < 3; ++i)
                 plist_array_append_item(rgba, plist_new_real(0.5));
             plist_dict_set_item(color, "DW.rgba", rgba);
             b.setRoot(b.add(color));
             return b.bytes();
         },
         "four components"},
        {"rectangle without its text",
         [] {
             Builder b;
             b.setRoot(b.add(b.object("DWRect")));
             return b.bytes();
         },
         "DW.text"},
        {"image whose PNG is garbage",
         [] {
             Builder b;
             plist_t image = b.object("DWImage");
             // The length 12 covers the whole literal except its terminating NUL.
             plist_dict_set_item(image, "DW.png", plist_new_data("\x89PNG garbage", 12));
             b.setRoot(b.add(image));
             return b.bytes();
         },
         "image"},
        {"date that is not a number",
         [] {
             Builder b;
             plist_t date = b.object("DWDate");
             plist_dict_set_item(date, "DW.time", plist_new_string("yesterday"));
             b.setRoot(b.add(date));
             return b.bytes();
         },
         "date"},
        {"reference to an array node",
         [] {
             Builder b;
             // The root uid points at a bare array node, not at an object dictionary.
             b.setRoot(b.add(plist_new_array()));
             return b.bytes();
         },
         "is a array"},
        {"record key holding the wrong type",
         [] {
             Builder b;
             plist_t record = b.object("DamageNode");
             // `count` refers to a string object, so the error must name that key.
             plist_dict_set_item(record, "count", plist_new_uid(b.add(plist_new_string("many"))));
             b.setRoot(b.add(record));
             return b.bytes();
         },
         "\"count\""},
        {"record list holding a string",
         [] {
             Builder b;
             const uint64_t text = b.add(plist_new_string("not a node"));
             plist_t list = b.object("DWArray");
             // A list whose one element is a string, set under `children`, which takes a list of
             // records.
             plist_dict_set_item(list, "NS.objects", Builder::uidArray({text}));
             const uint64_t listUid = b.add(list);
             plist_t record = b.object("DamageNode");
             plist_dict_set_item(record, "children", plist_new_uid(listUid));
             b.setRoot(b.add(record));
             return b.bytes();
         },
         "\"children\""},
        {"cycle of records, then a bad key (the discarded records must not leak)",
         [] {
             Builder b;
             const uint64_t aUid = plist_array_get_size(b.objects());
             // aUid is the object count before `object()`, which adds the class at that index
             // first; `realA` is therefore aUid + 1, which the EXPECT_GT below checks.
             plist_t a = b.object("DamageNode"); // takes aUid + 1 for its class
             const uint64_t realA = b.add(a);
             plist_t bee = b.object("DamageNode");
             plist_dict_set_item(bee, "partner", plist_new_uid(realA));
             const uint64_t beeUid = b.add(bee);
             const uint64_t text = b.add(plist_new_string("not a node"));
             plist_t list = b.object("DWArray");
             plist_dict_set_item(list, "NS.objects", Builder::uidArray({text}));
             const uint64_t listUid = b.add(list);
             // `a` is filled only now, because it needs the indices of `bee` and the list, which
             // were added after it.
             plist_dict_set_item(a, "partner", plist_new_uid(beeUid));
             plist_dict_set_item(a, "children", plist_new_uid(listUid));
             EXPECT_GT(realA, aUid);
             b.setRoot(realA);
             return b.bytes();
         },
         "\"children\""},
        {"record that holds itself",
         [] {
             Builder b;
             plist_t record = b.object("DamageNode");
             // Taken after the class was added, so it is the index the record gets; the record's
             // `partner` points at itself.
             const uint64_t self = plist_array_get_size(b.objects());
             plist_dict_set_item(record, "partner", plist_new_uid(self));
             EXPECT_EQ(b.add(record), self);
             b.setRoot(self);
             return b.bytes();
         },
         "reference cycle"},
        {"two records holding each other, one inside the other's list",
         [] {
             Builder b;
             plist_t outer = b.object("DamageNode");
             const uint64_t outerUid = b.add(outer);
             plist_t inner = b.object("DamageNode");
             plist_dict_set_item(inner, "partner", plist_new_uid(outerUid));
             plist_t list = b.object("DWArray");
             // outer holds `children`, a list holding inner, whose `partner` points back at outer.
             plist_dict_set_item(list, "NS.objects", Builder::uidArray({b.add(inner)}));
             plist_dict_set_item(outer, "children", plist_new_uid(b.add(list)));
             b.setRoot(outerUid);
             return b.bytes();
         },
         "reference cycle"},
        // Regression: a record holding itself through a plain dictionary or list value escaped
        // the cycle check and leaked with everything it held.
        {"record that holds itself in a dictionary",
         [] {
             Builder b;
             plist_t record = b.object("DamageNode");
             const uint64_t self = plist_array_get_size(b.objects());
             EXPECT_EQ(b.add(record), self);
             plist_t map = b.object("DWDictionary");
             plist_dict_set_item(
                 map, "NS.keys", Builder::uidArray({b.add(plist_new_string("originTitleData"))}));
             // The record's `storage` dictionary holds the record itself as a value.
             plist_dict_set_item(map, "NS.objects", Builder::uidArray({self}));
             plist_dict_set_item(record, "storage", plist_new_uid(b.add(map)));
             b.setRoot(self);
             return b.bytes();
         },
         "reference cycle"},
        {"record that holds itself in a list inside a dictionary",
         [] {
             Builder b;
             plist_t record = b.object("DamageNode");
             const uint64_t self = plist_array_get_size(b.objects());
             EXPECT_EQ(b.add(record), self);
             plist_t list = b.object("DWArray");
             // One level deeper: record, then `storage` dictionary, then list, then the record
             // again.
             plist_dict_set_item(list, "NS.objects", Builder::uidArray({self}));
             const uint64_t listUid = b.add(list);
             plist_t map = b.object("DWDictionary");
             plist_dict_set_item(
                 map, "NS.keys", Builder::uidArray({b.add(plist_new_string("held"))}));
             plist_dict_set_item(map, "NS.objects", Builder::uidArray({listUid}));
             plist_dict_set_item(record, "storage", plist_new_uid(b.add(map)));
             b.setRoot(self);
             return b.bytes();
         },
         "reference cycle"},
        {"two records holding each other through a list value",
         [] {
             Builder b;
             plist_t outer = b.object("DamageNode");
             const uint64_t outerUid = b.add(outer);
             plist_t inner = b.object("DamageNode");
             plist_t list = b.object("DWArray");
             // The list under inner's `values` holds outer, and outer's `partner` is inner.
             plist_dict_set_item(list, "NS.objects", Builder::uidArray({outerUid}));
             plist_dict_set_item(inner, "values", plist_new_uid(b.add(list)));
             plist_dict_set_item(outer, "partner", plist_new_uid(b.add(inner)));
             b.setRoot(outerUid);
             return b.bytes();
         },
         "reference cycle"},
        {"bad reference deep inside a record",
         [] {
             Builder b;
             plist_t inner = b.object("DamageNode");
             // Uid 5000 is past the end, two records down, and the error must still name it.
             plist_dict_set_item(inner, "partner", plist_new_uid(5000));
             const uint64_t innerUid = b.add(inner);
             plist_t outer = b.object("DamageNode");
             plist_dict_set_item(outer, "partner", plist_new_uid(innerUid));
             b.setRoot(b.add(outer));
             return b.bytes();
         },
         "reference 5000"},
        {"lists nested thousands deep",
         [] {
             Builder b;
             uint64_t previous = 0;
             // Each round adds a class and a list, and each list holds the one before it; the
             // first holds uid 0 (`$null`).
             for (int i = 0; i < 3000; ++i) {
                 plist_t list = b.object("DWArray");
                 plist_dict_set_item(list, "NS.objects", Builder::uidArray({previous}));
                 previous = b.add(list);
             }
             b.setRoot(previous);
             return b.bytes();
         },
         "too deeply"},
        {"records chained thousands deep",
         [] {
             Builder b;
             uint64_t previous = 0;
             // The same depth made of records linked through `partner`, rather than of lists.
             for (int i = 0; i < 3000; ++i) {
                 plist_t record = b.object("DamageNode");
                 plist_dict_set_item(record, "partner", plist_new_uid(previous));
                 previous = b.add(record);
             }
             b.setRoot(previous);
             return b.bytes();
         },
         "too deeply"},
        // libplist would recurse once per level and overflow the stack before any check of ours.
        {"binary property list nested 100,000 deep",
         [] { return testsupport::nestedBinaryPropertyList(100000); },
         "nested too deeply"},
        {"binary property list nested just past the limit",
         [] { return testsupport::nestedBinaryPropertyList(512); },
         "nested too deeply"},
        // libplist would copy each shared array once per reference: 2^64 arrays.
        {"binary property list of arrays sharing arrays",
         [] { return testsupport::ladderBinaryPropertyList(64); },
         "too often"},
        // libplist cuts the first short at the NUL; the second it keeps whole, then aborts the
        // process when the key is read back.
        {"a record key holding a NUL byte",
         [] {
             // The byte before the key is part of the search, so only the key object matches; "X"
             // becomes NUL and the length stays five bytes.
             return recordWithKeyBytes("nXme", QByteArray("\x54nXme"), QByteArray("\x54n\0me", 5));
         },
         "NUL"},
        {"a record key in UTF-16 holding a NUL character",
         [] {
             // The key's UTF-16 units are searched; zeroing the last byte turns the second
             // character into NUL.
             return recordWithKeyBytes(
                 "n\u00e4me", QByteArray("\x00n\x00\xe4", 4), QByteArray("\x00n\x00\x00", 4));
         },
         "NUL"},
    };

    // Each row runs through two paths: the static call, and an opened coder reading "root".
    for (const DamageRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh archive is built for every row.
        const QByteArray data = row.make();
        QString error;
        const QVariant result = platform::KeyedUnarchiver::unarchive(data, &error);
        EXPECT_FALSE(result.isValid());
        EXPECT_TRUE(error.contains(QLatin1String(row.errorPart))) << error.toStdString();

        platform::KeyedUnarchiver coder;
        if (coder.openData(data)) {
            EXPECT_FALSE(coder.decodeObjectForKey("root").isValid());
            // When the archive opens, a root that is present must fail the coder, but an absent
            // root, as in "no root object", must read as nothing without setting `failed()`.
            EXPECT_EQ(coder.failed(), coder.containsValueForKey("root"));
        } else {
            // When opening is refused, nothing from the archive can be read.
            EXPECT_FALSE(coder.containsValueForKey("root"));
            EXPECT_FALSE(coder.decodeObjectForKey("root").isValid());
        }
    }
}

// A record held strongly from below a weak link is no cycle: the root holds a list of A and then
// B; A links weakly to B, which is decoded there and holds A. Everything decodes, and releasing
// the root frees it all (the leak checker watches).
TEST(KeyedUnarchiver, StrongHoldBelowAWeakLinkIsNoCycle)
{
    // Object order is root, A, B, then the list. Root's `children` list holds A and root's
    // `partner` is B; A links weakly to B, and B's `partner` is A.
    Builder b;
    plist_t root = b.object("DamageNode");
    const uint64_t rootUid = b.add(root);
    plist_t a = b.object("DamageNode");
    const uint64_t aUid = b.add(a);
    plist_t bee = b.object("DamageNode");
    // B's name is stored as a referenced string, so the test can tell which decoded object is B.
    plist_dict_set_item(bee, "name", plist_new_uid(b.add(plist_new_string("B"))));
    plist_dict_set_item(bee, "partner", plist_new_uid(aUid));
    const uint64_t beeUid = b.add(bee);
    plist_dict_set_item(a, "link", plist_new_uid(beeUid));
    plist_t list = b.object("DWArray");
    plist_dict_set_item(list, "NS.objects", Builder::uidArray({aUid}));
    plist_dict_set_item(root, "children", plist_new_uid(b.add(list)));
    plist_dict_set_item(root, "partner", plist_new_uid(beeUid));
    b.setRoot(rootUid);

    QString error;
    const auto decoded = std::dynamic_pointer_cast<DamageNode>(
        platform::KeyedUnarchiver::unarchive(b.bytes(), &error).value<ObjectRef>());
    ASSERT_TRUE(decoded) << error.toStdString();
    ASSERT_EQ(decoded->m_children.size(), 1);
    const auto decodedBee = std::dynamic_pointer_cast<DamageNode>(decoded->m_partner);
    ASSERT_TRUE(decodedBee);
    EXPECT_EQ(decodedBee->m_name, QStringLiteral("B"));
    // Identity checks: B's partner is the same A object held in root's list, and A's weak link
    // reaches the very same B that root holds.
    EXPECT_EQ(decodedBee->m_partner, decoded->m_children[0]);
    EXPECT_EQ(decoded->m_children[0]->link(), decodedBee);
}

// A key holding $null reads as absent, but an archive whose root is $null has nothing to give:
// the caller hears why.
TEST(KeyedUnarchiver, NullRootIsRefusedWithAReason)
{
    Builder b;
    // Uid 0 is the `$null` entry, so the root is null.
    b.setRoot(0);
    QString error;
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchive(b.bytes(), &error).isValid());
    EXPECT_TRUE(error.contains(QLatin1String("root object is $null"))) << error.toStdString();

    platform::KeyedUnarchiver coder;
    ASSERT_TRUE(coder.openData(b.bytes()));
    EXPECT_FALSE(coder.decodeObjectForKey("root").isValid());
    // Through the coder a `$null` key reads as absent, not as a failure, unlike the static call
    // above.
    EXPECT_FALSE(coder.failed());
}

// Listing the top-level keys of an archive with a UTF-16 key holding a NUL character aborted the
// process inside libplist; the archive is now refused before libplist parses it.
TEST(KeyedUnarchiver, AllKeysNoLongerAbortsOnAKeyHoldingANul)
{
    Builder b;
    plist_t top = plist_dict_get_item(b.root(), "$top");
    // The key "näme" is written as UTF-16, because it holds a non-ASCII character.
    plist_dict_set_item(top, "n\u00e4me", plist_new_uid(b.add(plist_new_string("fine"))));
    QByteArray data = b.bytes();
    const QByteArray written("\x00n\x00\xe4", 4);
    const qsizetype at = data.indexOf(written);
    ASSERT_GE(at, 0);
    // Index 3 is the last byte of the second UTF-16 unit, so that character becomes NUL.
    data[at + 3] = '\0';

    platform::KeyedUnarchiver coder;
    // Opening must refuse the archive, and after that `allKeys` must stay empty instead of
    // reaching the damaged dictionary.
    EXPECT_FALSE(coder.openData(data));
    EXPECT_TRUE(coder.lastError().contains(QLatin1String("NUL"))) << qPrintable(coder.lastError());
    EXPECT_TRUE(coder.allKeys().isEmpty());
}

TEST(KeyedUnarchiver, EveryTruncationIsRefused)
{
    const QByteArray data = validArchive();
    // The whole archive must decode first, so each failure below comes from the truncation alone.
    ASSERT_TRUE(platform::KeyedUnarchiver::unarchive(data).isValid());
    // Every prefix from 0 bytes up to one byte short of the whole.
    for (qsizetype length = 0; length < data.size(); ++length) {
        SCOPED_TRACE(length);
        QString error;
        EXPECT_FALSE(platform::KeyedUnarchiver::unarchive(data.left(length), &error).isValid());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(KeyedUnarchiver, RandomlyCorruptedArchivesNeverCrash)
{
    const QByteArray data = validArchive();
    // Fixed seed, so any failing round can be reproduced.
    QRandomGenerator generator(12345);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = data;
        // One to four bytes change per round; a byte may be rewritten with its own value, so some
        // rounds still decode, but at least one round must be refused.
        const int flips = 1 + int(generator.bounded(4));
        for (int i = 0; i < flips; ++i)
            damaged[generator.bounded(int(damaged.size()))] = char(generator.bounded(256));
        QString error;
        const QVariant result = platform::KeyedUnarchiver::unarchive(damaged, &error);
        if (!result.isValid()) {
            ++refused;
            EXPECT_FALSE(error.isEmpty());
        }
        // Whatever decoded must be a graph of proper records: break its cycles so that the leak
        // checker sees only real leaks.
        if (auto root = std::dynamic_pointer_cast<DamageNode>(result.value<ObjectRef>())) {
            // Only the fields `validArchive` fills can hold references, so clearing the children's
            // and the root's partners is enough.
            for (const auto &child : root->m_children)
                if (child)
                    child->m_partner.reset();
            root->m_partner.reset();
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(KeyedUnarchiver, OneDamagedTopLevelKeyDoesNotSpoilTheOthers)
{
    Builder b;
    plist_t top = plist_dict_get_item(b.root(), "$top");
    plist_dict_set_item(top, "good", plist_new_uid(b.add(plist_new_string("fine"))));
    // Uid 777 points past the end; the two good keys around it must still decode.
    plist_dict_set_item(top, "bad", plist_new_uid(777));
    plist_dict_set_item(top, "alsoGood", plist_new_uid(b.add(plist_new_real(2.5))));

    platform::KeyedUnarchiver coder;
    ASSERT_TRUE(coder.openData(b.bytes()));
    EXPECT_EQ(coder.decodeObjectForKey("good"), QVariant(QString("fine")));
    EXPECT_FALSE(coder.failed());
    EXPECT_FALSE(coder.decodeObjectForKey("bad").isValid());
    // The failure and its message, which names the bad uid, belong to the latest decode only.
    EXPECT_TRUE(coder.failed());
    EXPECT_TRUE(coder.lastError().contains("777"));
    EXPECT_EQ(coder.decodeDoubleForKey("alsoGood"), 2.5);
    // A later good decode clears `failed()` again, so one bad key does not taint the keys read
    // after it.
    EXPECT_FALSE(coder.failed());
}

} // namespace

#include "KeyedUnarchiver_test.moc"
