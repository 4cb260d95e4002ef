#include "model/SharedOptional.h"

#include <unordered_map>

namespace {

// The values shared within the document being decoded on this thread, by
// content and type.
struct SharedRecords
{
    struct Entry
    {
        const void *type;
        JsonView value;
        const void *shared;
        void (*release)(const void *);
    };

    std::uint64_t serial = 0;
    std::unordered_multimap<size_t, Entry> byContent;

    void clear()
    {
        for (auto &[hash, entry] : byContent)
            entry.release(entry.shared);
        byContent.clear();
        serial = 0;
    }
    ~SharedRecords() { clear(); }
};
thread_local SharedRecords sharedRecords;

} // namespace

size_t JsonSharing::keyOf(const void *type, const JsonView &value, std::uint32_t entries)
{
    return value.contentHash(entries) ^ (std::hash<const void *>()(type) * 0x9E3779B97F4A7C15ull);
}

const void *JsonSharing::find(const void *type, const JsonView &value, size_t key)
{
    SharedRecords &shared = sharedRecords;
    if (shared.serial != value.documentSerial()) {
        shared.clear();
        shared.serial = value.documentSerial();
        return nullptr;
    }
    const auto [first, last] = shared.byContent.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second.type == type && it->second.value.sameContent(value))
            return it->second.shared;
    }
    return nullptr;
}

void JsonSharing::remember(const void *type, const JsonView &value, size_t key, const void *shared,
                           void (*release)(const void *))
{
    SharedRecords &records = sharedRecords;
    if (records.serial != value.documentSerial()) {
        records.clear();
        records.serial = value.documentSerial();
    }
    records.byContent.emplace(key, SharedRecords::Entry{type, value, shared, release});
}

void JsonSharing::forget(std::uint64_t documentSerial)
{
    SharedRecords &shared = sharedRecords;
    if (shared.serial == documentSerial)
        shared.clear();
}
