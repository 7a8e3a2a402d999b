/*
 * Builds property-list nodes as records in one vector, with the text of strings, keys and data
 * packed into one byte buffer that each record points into by offset and length. A node is its
 * record's index, so it stays valid as the vector grows, until clear. Containers are singly linked
 * lists through first, last and next, and a dictionary's entries alternate a key record and its
 * value record. toPlist turns a node and everything under it into libplist nodes by recursion, and
 * clear then frees both blocks.
 */
#include "platform/ArchiveTree.h"

#include <cstring>
#include <plist/plist.h>

namespace platform {

ArchiveTree::Node ArchiveTree::add(Kind kind, uint64_t value)
{
    Record record;
    record.kind = kind;
    record.value = value;
    m_records.push_back(record);
    return Node(m_records.size() - 1);
}

ArchiveTree::Node ArchiveTree::addText(Kind kind, const char *bytes, uint32_t length)
{
    // add runs before the reference is taken, because push_back may move the vector and would
    // leave an earlier reference dangling.
    const Node node = add(kind);
    Record &record = m_records[node];
    record.text = uint32_t(m_text.size());
    record.length = length;
    m_text.append(bytes, qsizetype(length));
    // Each text ends with a NUL of its own, so that libplist can take it where it lies.
    m_text.append('\0');
    return node;
}

ArchiveTree::Node ArchiveTree::string(const char *text)
{
    return addText(Kind::String, text, uint32_t(std::strlen(text)));
}

ArchiveTree::Node ArchiveTree::data(const QByteArray &bytes)
{
    return addText(Kind::Data, bytes.constData(), uint32_t(bytes.size()));
}

ArchiveTree::Node ArchiveTree::integer(uint64_t value)
{
    return add(Kind::Integer, value);
}

ArchiveTree::Node ArchiveTree::real(double value)
{
    uint64_t bits = 0;
    // The double's bits are kept in value; toPlist copies them back the same way, so the value
    // returns bit for bit.
    std::memcpy(&bits, &value, sizeof bits);
    return add(Kind::Real, bits);
}

ArchiveTree::Node ArchiveTree::boolean(bool value)
{
    return add(Kind::Boolean, value ? 1 : 0);
}

ArchiveTree::Node ArchiveTree::uid(uint64_t value)
{
    return add(Kind::Uid, value);
}

ArchiveTree::Node ArchiveTree::dict()
{
    return add(Kind::Dict);
}

ArchiveTree::Node ArchiveTree::array()
{
    return add(Kind::Array);
}

// Appends in constant time through last. A record has one next field, so a node can sit in only
// one container; linking it a second time would rewrite its next and join the two lists.
void ArchiveTree::link(Node container, Node entry)
{
    Record &owner = m_records[container];
    if (owner.last == kNoNode)
        owner.first = entry;
    else
        m_records[owner.last].next = entry;
    owner.last = entry;
}

void ArchiveTree::append(Node array, Node item)
{
    link(array, item);
}

void ArchiveTree::set(Node dict, const char *key, Node value)
{
    const uint32_t length = uint32_t(std::strlen(key));
    // Walks the entries in pairs: k is a key, v is its value, and the next key follows v.
    for (Node k = m_records[dict].first; k != kNoNode;) {
        const Node v = m_records[k].next;
        const Record &keyRecord = m_records[k];
        if (keyRecord.length == length
            && std::memcmp(m_text.constData() + keyRecord.text, key, length) == 0) {
            // The key keeps its place; the value after it is replaced.
            m_records[value].next = m_records[v].next;
            m_records[k].next = value;
            if (m_records[dict].last == v)
                m_records[dict].last = value;
            return;
        }
        k = m_records[v].next;
    }
    link(dict, addText(Kind::Key, key, length));
    link(dict, value);
}

plist_t ArchiveTree::toPlist(Node node) const
{
    const Record &record = m_records[node];
    const char *text = m_text.constData() + record.text;
    switch (record.kind) {
    case Kind::String:
    case Kind::Key:
        // The NUL that addText appends lets libplist read the text in place. Data passes its
        // length instead, so NUL bytes inside it are kept.
        return plist_new_string(text);
    case Kind::Data:
        return plist_new_data(text, record.length);
    case Kind::Integer:
        return plist_new_uint(record.value);
    case Kind::Real: {
        double value = 0;
        std::memcpy(&value, &record.value, sizeof value);
        return plist_new_real(value);
    }
    case Kind::Boolean:
        return plist_new_bool(record.value ? 1 : 0);
    case Kind::Uid:
        return plist_new_uid(record.value);
    case Kind::Dict: {
        plist_t dict = plist_new_dict();
        // Each step nests one more call of toPlist, so the stack depth follows the depth of
        // nesting.
        for (Node k = record.first; k != kNoNode;) {
            const Node v = m_records[k].next;
            plist_dict_set_item(dict, m_text.constData() + m_records[k].text, toPlist(v));
            k = m_records[v].next;
        }
        return dict;
    }
    case Kind::Array: {
        plist_t array = plist_new_array();
        for (Node item = record.first; item != kNoNode; item = m_records[item].next)
            plist_array_append_item(array, toPlist(item));
        return array;
    }
    }
    return nullptr;
}

void ArchiveTree::clear()
{
    // Swapping with an empty vector frees the capacity, which clear() on the vector would keep.
    std::vector<Record>().swap(m_records);
    m_text = QByteArray();
}

} // namespace platform
