// The archive's node store must give libplist's writer the very tree it would have built itself:
// the archive's bytes are what earlier versions read, and what a test of equal saves compares.

#include "platform/ArchiveTree.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <plist/plist.h>

namespace {

using platform::ArchiveTree;

// Serialises a libplist tree and copies the bytes into a QByteArray before libplist's buffer is
// freed, so the result outlives it. The tree stays the caller's to free.
QByteArray binary(plist_t plist)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(plist, &bytes, &length);
    QByteArray data(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return data;
}

// Converts the store's subtree rooted at top into libplist nodes, serialises them and frees the
// converted copy. The store keeps its own nodes.
QByteArray binary(ArchiveTree &tree, ArchiveTree::Node top)
{
    plist_t plist = tree.toPlist(top);
    QByteArray data = binary(plist);
    plist_free(plist);
    return data;
}

// Builds the same document twice, once through the store and once as libplist nodes, with one
// set of calls.
struct Twin
{
    ArchiveTree tree;
    // One node from each build. The plist half is handed to a libplist container when set or
    // appended, so the caller frees only the top plist.
    struct Pair
    {
        ArchiveTree::Node node;
        plist_t plist;
    };
    Pair dict() { return {tree.dict(), plist_new_dict()}; }
    Pair array() { return {tree.array(), plist_new_array()}; }
    Pair string(const char *text) { return {tree.string(text), plist_new_string(text)}; }
    Pair data(const QByteArray &bytes)
    {
        return {tree.data(bytes), plist_new_data(bytes.constData(), uint64_t(bytes.size()))};
    }
    Pair integer(uint64_t value) { return {tree.integer(value), plist_new_uint(value)}; }
    Pair real(double value) { return {tree.real(value), plist_new_real(value)}; }
    Pair boolean(bool value) { return {tree.boolean(value), plist_new_bool(value ? 1 : 0)}; }
    Pair uid(uint64_t value) { return {tree.uid(value), plist_new_uid(value)}; }
    void set(const Pair &dict, const char *key, const Pair &value)
    {
        tree.set(dict.node, key, value.node);
        plist_dict_set_item(dict.plist, key, value.plist);
    }
    void append(const Pair &array, const Pair &item)
    {
        tree.append(array.node, item.node);
        plist_array_append_item(array.plist, item.plist);
    }
};

struct Case
{
    const char *name;
    std::function<Twin::Pair(Twin &)> build;
};

TEST(ArchiveTree, WritesTheBytesOfTheSameTreeBuiltAsLibplistNodes)
{
    const Case cases[] = {
        {"scalars of every kind and size",
         [](Twin &t) {
             auto top = t.dict();
             auto numbers = t.array();
             // The integers need different stored widths, from one byte up to eight. uint64_t(-7)
             // and the maximum set the top bit, so both writers must treat them as unsigned alike.
             for (const uint64_t value : {uint64_t(0),
                                          uint64_t(255),
                                          uint64_t(65536),
                                          uint64_t(1) << 40,
                                          uint64_t(-7),
                                          std::numeric_limits<uint64_t>::max()})
                 t.append(numbers, t.integer(value));
             // NaN and infinity have no ordinary decimal value, but compared as bytes they must
             // still come out identical.
             for (const double value : {0.5,
                                        -1e300,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity()})
                 t.append(numbers, t.real(value));
             t.set(top, "numbers", numbers);
             t.set(top, "yes", t.boolean(true));
             t.set(top, "no", t.boolean(false));
             t.set(top, "reference", t.uid(70000));
             t.set(top, "bytes", t.data(QByteArray("a\0b\0", 4)));
             t.set(top, "nothing", t.data(QByteArray()));
             t.set(top, "text", t.string("pâté \xF0\x9F\x8E\xAC"));
             return top;
         }},
        {"values shared by value and empty containers",
         [](Twin &t) {
             auto top = t.dict();
             auto list = t.array();
             // Three hundred entries draw on only three class UIDs, two names and two kinds of
             // empty container. Equal values therefore repeat many times, and the store must write
             // each repeat as libplist does for the bytes to match.
             for (int i = 0; i < 300; ++i) {
                 auto entry = t.dict();
                 t.set(entry, "$class", t.uid(uint64_t(i % 3)));
                 t.set(entry, "name", t.string(i % 2 ? "odd" : "even"));
                 t.set(entry, "empty", i % 5 ? t.array() : t.dict());
                 t.append(list, entry);
             }
             t.set(top, "$objects", list);
             return top;
         }},
        {"a key set again keeps its place and takes the new value",
         [](Twin &t) {
             auto top = t.dict();
             t.set(top, "first", t.integer(1));
             t.set(top, "picture", t.data(QByteArray()));
             t.set(top, "last", t.integer(3));
             // Setting "picture" and then "last" again must keep the first key order: first,
             // picture, last. Only the values change, in both builds.
             t.set(top, "picture", t.data(QByteArray("PNG", 3)));
             t.set(top, "last", t.string("again"));
             return top;
         }},
        {"texts end at their first NUL, as C strings do",
         [](Twin &t) {
             auto top = t.dict();
             // The length 12 keeps the NUL and "after" in the QByteArray. constData passes it as a
             // C string, though, so both the key and the text read as "before" in each build.
             const QByteArray cut("before\0after", 12);
             t.set(top, cut.constData(), t.string(cut.constData()));
             return top;
         }},
    };
    // Each case builds into a fresh Twin, so no node carries over between cases. The libplist tree
    // is freed once its bytes are taken, and the store's bytes are then compared with them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Twin twin;
        const Twin::Pair top = c.build(twin);
        const QByteArray expected = binary(top.plist);
        plist_free(top.plist);
        EXPECT_EQ(binary(twin.tree, top.node), expected);
    }
}

} // namespace
