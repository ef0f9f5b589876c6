// Model layer: the memory account of a database.
// Every block the engine makes for a database is charged to that database and
// freed at its reset or deletion; sits on the runtime allocator (gs.h) only.
#pragma once
#include <cstddef>
#include <cstdint>

struct CDB_Db;

namespace cdb {

// Large blocks come straight from GS_alloc with this header, linked into the
// account so that a reset can free them all.
struct BlockHeader {
    BlockHeader *prev;
    BlockHeader *next;
    size_t size;         // bytes asked for, header excluded
};

// Small objects are carved from arena chunks; freed ones go to a free list
// per 8-byte size class and are reused. Chunks are blocks of the account.
constexpr size_t kSmallLimit = 1024;       // larger requests get a block of their own
                                           // (an instance's cells for ~30 fields still fit)
constexpr size_t kSizeClasses = kSmallLimit / 8;
constexpr size_t kChunkMin = 16 * 1024;    // first chunk; later chunks double
constexpr size_t kChunkMax = 1024 * 1024;  // chunk growth stops here to keep waste small

// A run of chunks carved from the front, each chunk used up before the next.
struct ChunkRun {
    char *next;                         // bump pointer in the current chunk
    char *end;
    size_t nextChunkSize;
};

struct MemoryAccount {
    BlockHeader blocks;                 // ring head of all blocks (sentinel)
    size_t bytesInUse;                  // sum of the sizes of live blocks
    ChunkRun records;                   // records, nodes, lists, cells...
    ChunkRun texts;                     // the name table's entries, kept apart (dbAllocText)
    void *freeLists[kSizeClasses];      // one per size class, singly linked
};

// Account set-up and teardown (teardown frees every block it holds).
void memInit(MemoryAccount *account);
void memFreeAll(MemoryAccount *account);

// Zero-filled memory of `size` bytes charged to the current database, or null
// (and the database's out-of-memory flag is set). Without a current database
// the result is null.
void *dbAlloc(size_t size);
// The same for an entry of the name table: entries are carved from chunks of
// their own, so that the texts a load looks up again and again stand close
// together instead of among the records and nodes between them.
void *dbAllocText(size_t size);
// Gives back memory from dbAlloc or dbAllocText of the same database; `size`
// must be the size asked for. Null is ignored.
void dbFree(void *block, size_t size);

// For failure-injection tests: every allocation becomes a runtime block of
// its own, so that GS_failAfter can fail each one. Switch it only while no
// database exists.
void memSetBlockPerAllocation(bool on);

// Typed helpers.
template <typename T> T *dbNew() { return static_cast<T *>(dbAlloc(sizeof(T))); }
template <typename T> void dbDelete(T *object) { dbFree(object, sizeof(T)); }

} // namespace cdb
