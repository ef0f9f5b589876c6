// Model layer: the name table of the current database (see names.h).
// Chained hash buckets that double when the table is as full as it is wide,
// so entering and finding stay constant time on large files.
#include "names.h"

#include <cstring>

#include "database.h"
#include "memory.h"
#include "traces.h"

namespace cdb {
namespace {

constexpr uint32_t kFirstBuckets = 256;   // doubled whenever entries exceed buckets

uint32_t hashText(const char *text, size_t length) {
    uint32_t h = 2166136261u;             // FNV-1a: spreads short similar names well
    for (size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(text[i]);
        h *= 16777619u;
    }
    return h;
}

size_t entrySize(uint32_t length) { return offsetof(Name, text) + length + 1; }

// Doubles the bucket array; on failure the table keeps working, only longer chains.
void growBuckets(Db *db) {
    uint32_t newCount = db->nameBucketCount * 2;
    uint8_t wasOutOfMemory = db->outOfMemory;
    auto **fresh = static_cast<Name **>(dbAlloc(sizeof(Name *) * newCount));
    if (!fresh) {
        db->outOfMemory = wasOutOfMemory;   // not a failure of the caller's operation
        return;
    }
    for (uint32_t b = 0; b < db->nameBucketCount; ++b) {
        Name *entry = db->nameBuckets[b];
        while (entry) {
            Name *next = entry->next;
            uint32_t slot = entry->hash & (newCount - 1);
            entry->next = fresh[slot];
            fresh[slot] = entry;
            entry = next;
        }
    }
    dbFree(db->nameBuckets, sizeof(Name *) * db->nameBucketCount);
    db->nameBuckets = fresh;
    db->nameBucketCount = newCount;
}

Name *lookup(Db *db, const char *text, size_t length, uint32_t hash) {
    if (!db->nameBuckets) return nullptr;   // tables not made (out of memory at reset)
    for (Name *entry = db->nameBuckets[hash & (db->nameBucketCount - 1)]; entry; entry = entry->next) {
        if (entry->hash == hash && entry->length == length && std::memcmp(entry->text, text, length) == 0)
            return entry;
    }
    return nullptr;
}

void unlinkAndFree(Db *db, Name *name) {
    if (!db->nameBuckets) return;
    Name **link = &db->nameBuckets[name->hash & (db->nameBucketCount - 1)];
    while (*link && *link != name) link = &(*link)->next;
    if (!*link) return;
    *link = name->next;
    --db->nameCount;
    if (traceOn(gTraceYM, 1)) GT_trace(&gTraceYM, "removing '%s' ...\n", name->text);
    dbFree(name, entrySize(name->length));
}

} // namespace

// The table is made by the first entry, so that a reset cannot fail.
bool namesInit(Db *db) {
    db->nameBuckets = nullptr;
    db->nameBucketCount = 0;
    db->nameCount = 0;
    return true;
}

Name *nameEnter(const char *text, long length, bool permanent) {
    Db *db = currentDb();
    if (!db || !text) return nullptr;
    size_t len = length < 0 ? std::strlen(text) : size_t(length);
    if (len > UINT32_MAX - 64) {
        db->outOfMemory = 1;
        return nullptr;
    }
    uint32_t hash = hashText(text, len);
    if (!db->nameBuckets) {
        db->nameBuckets = static_cast<Name **>(dbAlloc(sizeof(Name *) * kFirstBuckets));
        if (!db->nameBuckets) return nullptr;
        db->nameBucketCount = kFirstBuckets;
    }
    Name *entry = lookup(db, text, len, hash);
    if (entry) {
        if (traceOn(gTraceYM, 0)) GT_trace(&gTraceYM, "enter('%s', %d)\n", entry->text, permanent ? 1 : 0);
        if (!entry->permanent) ++entry->count;
        return entry;
    }
    entry = static_cast<Name *>(dbAlloc(entrySize(uint32_t(len))));
    if (!entry) return nullptr;
    std::memcpy(entry->text, text, len);
    entry->text[len] = '\0';
    entry->hash = hash;
    entry->length = uint32_t(len);
    entry->permanent = permanent ? 1 : 0;
    entry->count = permanent ? 0 : 1;
    if (traceOn(gTraceYM, 0)) GT_trace(&gTraceYM, "enter('%s', %d)\n", entry->text, permanent ? 1 : 0);
    Name **bucket = &db->nameBuckets[hash & (db->nameBucketCount - 1)];
    entry->next = *bucket;
    *bucket = entry;
    if (++db->nameCount > db->nameBucketCount) growBuckets(db);
    return entry;
}

Name *nameFind(const char *text) {
    Db *db = currentDb();
    if (!db || !text) return nullptr;
    size_t len = std::strlen(text);
    return lookup(db, text, len, hashText(text, len));
}

void nameRemove(Name *name) {
    Db *db = currentDb();
    if (!db || !name) return;
    if (traceOn(gTraceYM, 0)) GT_trace(&gTraceYM, "YM_remove('%s')\n", name->text);
    if (name->permanent) return;
    if (name->count > 1) {
        --name->count;
        return;
    }
    unlinkAndFree(db, name);
}

void nameRemoveText(const char *text) {
    Db *db = currentDb();
    if (!db || !text) return;
    Name *entry = nameFind(text);
    if (!entry) {
        if (traceOn(gTraceYM, 0)) GT_trace(&gTraceYM, "YM_remove('%s')\n", text);
        return;
    }
    nameRemove(entry);
}

Token tokenMake(const char *text, long length, TokenCategory category, int code, uint32_t line) {
    Token token{};
    token.text = nameEnter(text, length, line >= 1);
    token.line = line;
    token.category = category;
    token.origin = TO_FILE;
    token.code = int16_t(code);
    return token;
}

} // namespace cdb
