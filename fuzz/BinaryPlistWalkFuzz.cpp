// The shape check that runs before libplist parses a binary property list, on inputs up to 2 MB
// (deep nesting needs room). Whatever the check passes is then parsed by libplist and freed: a
// document the check lets through that still overflows libplist's stack, or expands beyond
// memory, is a finding; so is one whose dictionary keys libplist cannot hand back (every key is
// read, as the keyed-archive reader reads them).

#include "platform/BinaryPropertyListWalk.h"
#include "support/FuzzSupport.h"

#include <plist/plist.h>

namespace {

// Reads every key of every dictionary below node. The walk has bounded the depth, so recursion is
// safe here.
void readEveryKey(plist_t node)
{
    if (plist_get_node_type(node) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            readEveryKey(plist_array_get_item(node, i));
        return;
    }
    if (plist_get_node_type(node) != PLIST_DICT)
        return;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (!iter)
        return;
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        if (!key)
            break;
        free(key);
        readEveryKey(value);
    }
    free(iter);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzing::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::bytesOf(data, size);
    QString error;
    const platform::BinaryPropertyListShape shape
        = platform::BinaryPropertyListWalk{}.check(bytes, &error);
    if (shape != platform::BinaryPropertyListShape::Readable) {
        if (error.isEmpty())
            qFatal("a property list was refused without a reason");
        return 0;
    }
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    if (root) {
        readEveryKey(root);
        plist_free(root);
    }
    return 0;
}
