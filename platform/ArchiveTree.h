#pragma once

// The keyed archive in the making: the property-list nodes of its objects, kept in a few large
// blocks (one table of nodes, one buffer of their text and bytes) rather than as a heap block or
// two per node. A thousand-title project's archive is some half a million nodes; made as libplist
// nodes on the thread that owns the graph (the main thread), they were as many small blocks among
// that thread's long-lived ones, whose pages the blocks made meanwhile could pin once the nodes
// were freed. This store's blocks go back whole, and the libplist form that the binary writer
// needs is made from it only for the writing, on the writer's thread, and freed straight after.
//
// Internal to the platform library. One thread at a time; a store may be handed to another
// thread between uses.

#include <QByteArray>
#include <cstdint>
#include <vector>

using plist_t = void *;

namespace platform {

class ArchiveTree
{
public:
    using Node = uint32_t;
    static constexpr Node kNoNode = UINT32_MAX;

    // A string ends at its first NUL, as a C string handed to libplist does.
    Node string(const char *text);
    Node string(const QByteArray &text) { return string(text.constData()); }
    Node data(const QByteArray &bytes);
    Node integer(uint64_t value);
    Node real(double value);
    Node boolean(bool value);
    Node uid(uint64_t value);
    Node dict();
    Node array();

    // Sets key (a C string, so again up to its first NUL) of a dictionary to value: a key it holds
    // already keeps its place and takes the new value, a new one goes last.
    void set(Node dict, const char *key, Node value);
    void append(Node array, Node item);

    // The libplist form of node and everything under it, owned by the caller.
    plist_t toPlist(Node node) const;

    // Gives the blocks back, once the libplist form is made.
    void clear();

private:
    enum class Kind : uint8_t { String, Data, Integer, Real, Boolean, Uid, Dict, Array, Key };
    struct Record
    {
        uint64_t value = 0;
        uint32_t text = 0;
        uint32_t length = 0;
        // A container's first and last entry; a dictionary's entries alternate key and value.
        Node first = kNoNode;
        Node last = kNoNode;
        // The entry after this one in its container.
        Node next = kNoNode;
        Kind kind = Kind::String;
    };

    Node add(Kind kind, uint64_t value = 0);
    Node addText(Kind kind, const char *bytes, uint32_t length);
    void link(Node container, Node entry);
    QByteArray textOf(const Record &record) const;

    std::vector<Record> m_records;
    QByteArray m_text;
};

} // namespace platform
