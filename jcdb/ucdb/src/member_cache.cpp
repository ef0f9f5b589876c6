// Session layer: the member tests' results kept between checks
// (member_cache.h). One entry per value a member-test record checks (the
// module's for a global field, each instance's for an instance field, in
// engine order); an entry that passed stays passed until the engine notes a
// write of a cell its evaluation read, or the creation of an instance under
// a name it looked up. Entries that are not known to pass are kept in order,
// so a check evaluates exactly those, in the order checking them all would,
// and stops at the same first violation. Engine access through cdb.h and
// cdb_tracking.h only.
#include "member_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cdb_tracking.h"
#include "gs.h"

namespace ucdb {

namespace {

// Where an entry stands: record index and entry index.
struct EntryRef {
    int32_t record;
    int32_t entry;
};

struct Record {
    std::vector<CDB_Elem> selves;   // the module, or its instances in engine order
    std::vector<bool> passes;       // known to pass
    std::set<int32_t> pending;      // the entries not known to pass, in order
};

}  // namespace

struct MemberCache {
    bool built = false;
    std::vector<Record> records;   // as s->memberTests
    std::unordered_map<CDB_CellKey, std::vector<EntryRef>> dependents;
};

namespace {

void makePending(MemberCache &cache, const EntryRef &ref) {
    Record &r = cache.records[size_t(ref.record)];
    if (size_t(ref.entry) >= r.passes.size() || !r.passes[size_t(ref.entry)]) return;
    r.passes[size_t(ref.entry)] = false;
    r.pending.insert(ref.entry);
}

// The entries whose result may have changed by writing or taking `key`.
void keyChanged(MemberCache &cache, CDB_CellKey key) {
    auto found = cache.dependents.find(key);
    if (found == cache.dependents.end()) return;
    for (const EntryRef &ref : found->second) makePending(cache, ref);
    cache.dependents.erase(found);   // they note their reads again when computed
}

void addEntry(Record &r, const CDB_Elem &self) {
    r.selves.push_back(self);
    r.passes.push_back(false);
    r.pending.insert(int32_t(r.selves.size() - 1));
}

// Every entry afresh from the session's records, none known to pass.
bool rebuild(UCDB_Session *s, MemberCache &cache) {
    cache.records.clear();
    cache.dependents.clear();
    cache.records.resize(size_t(s->memberTestEnd));
    for (int32_t i = 0; i < s->memberTestEnd; i++) {
        UCDB_MemberTest &t = s->memberTests[i];
        Record &r = cache.records[size_t(i)];
        if (t.field.kind == CDB_KIND_GLOBAL) {
            addEntry(r, t.module);
            continue;
        }
        int n = 0;
        CDB_Elem *instances = scanAll(CDB_KIND_INSTANCE, &t.module, &n);
        if (instances == nullptr) return false;
        for (int k = 0; k < n; k++) addEntry(r, instances[k]);
        GS_free(instances);
    }
    cache.built = true;
    return true;
}

// What the engine noted since the last check.
bool takeWrites(UCDB_Session *s, MemberCache &cache) {
    CDB_Writes writes{};
    if (CDB_takeWrites(&writes) != CDB_OK || writes.all || !cache.built ||
        cache.records.size() != size_t(s->memberTestEnd))
        return rebuild(s, cache);
    for (int i = 0; i < writes.cellCount; i++) keyChanged(cache, writes.cells[i]);
    for (int i = 0; i < writes.createdCount; i++) {
        keyChanged(cache, writes.names[i]);
        CDB_Elem instance = writes.created[i], type{};
        if (CDB_getType(&instance, &type) != CDB_OK) return rebuild(s, cache);
        for (int32_t k = 0; k < s->memberTestEnd; k++) {
            const UCDB_MemberTest &t = s->memberTests[k];
            if (t.field.kind != CDB_KIND_GLOBAL && t.module.desc == type.desc)
                addEntry(cache.records[size_t(k)], instance);
        }
    }
    return true;
}

// Runs one entry's test as checkConstraint does: null when it passes, else
// the text. Keeps the result when the engine could follow every read.
const char *evaluate(UCDB_Session *s, MemberCache &cache, int32_t record, int32_t entry) {
    UCDB_MemberTest &t = s->memberTests[record];
    Record &r = cache.records[size_t(record)];
    CDB_Elem self = r.selves[size_t(entry)];
    bool global = t.field.kind == CDB_KIND_GLOBAL;
    bool noting = CDB_readsBegin() == 1;
    CDB_Value v{};
    bool readable = CDB_get(&self, &t.field, &v) == CDB_OK;
    bool fails = !readable || memberTestFails(&t.field, &self, v);
    const CDB_CellKey *keys = nullptr;
    int count = 0;
    bool followed = CDB_readsEnd(&keys, &count) == 1 && noting;
    if (!fails && followed) {
        try {
            for (int i = 0; i < count; i++) cache.dependents[keys[i]].push_back(EntryRef{record, entry});
            r.passes[size_t(entry)] = true;
            r.pending.erase(entry);
        } catch (const std::bad_alloc &) {
            r.passes[size_t(entry)] = false;   // stays pending: computed at every check
        }
    }
    if (!fails) return nullptr;
    if (!readable) return "Can't get previous value of field";
    return memberTestViolation(s, t, global ? nullptr : &self, v);
}

const char *checkKept(UCDB_Session *s, MemberCache &cache) {
    if (!takeWrites(s, cache)) {
        cache.built = false;
        return checkMemberTestsAll(s);
    }
    for (int32_t i = s->memberTestEnd - 1; i >= 0; i--) {
        traceConstraint(s, s->memberTests[i]);
        Record &r = cache.records[size_t(i)];
        // A copy: evaluating an entry takes it out of the set.
        std::vector<int32_t> pending(r.pending.begin(), r.pending.end());
        for (int32_t entry : pending)
            if (const char *result = evaluate(s, cache, i, entry)) return result;
    }
    return nullptr;
}

}  // namespace

MemberCache *memberCacheNew() { return new (std::nothrow) MemberCache; }

void memberCacheFree(MemberCache *cache) { delete cache; }

void memberCacheClear(MemberCache *cache) {
    cache->built = false;
    cache->records.clear();
    cache->dependents.clear();
}

const char *checkMemberTestsKept(UCDB_Session *s, MemberCache *cache) {
    const char *kept = nullptr;
    try {
        kept = checkKept(s, *cache);
    } catch (const std::bad_alloc &) {
        memberCacheClear(cache);
        return checkMemberTestsAll(s);
    }
    // ORVANE_UCDB_CHECK_KEPT=1 (for tests): every check also runs all tests
    // and stops the process when the two disagree.
    static const bool verify = std::getenv("ORVANE_UCDB_CHECK_KEPT") != nullptr;
    if (!verify) return kept;
    std::string keptText = kept != nullptr ? kept : "";
    const char *all = checkMemberTestsAll(s);
    if ((all == nullptr) != (kept == nullptr) || (all != nullptr && keptText != all)) {
        std::fprintf(stderr, "ucdb: kept member-test results disagree: \"%s\" where all give \"%s\"\n",
                     keptText.c_str(), all != nullptr ? all : "");
        std::abort();
    }
    return all;
}

}  // namespace ucdb
