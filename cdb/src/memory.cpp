// Model layer: the memory account of a database (see memory.h).
// Blocks come from the runtime allocator and are linked into the account of
// the current database; small objects are carved from chunks and recycled.
#include "memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "database.h"
#include "gs.h"

namespace cdb {
namespace {

size_t roundUp8(size_t size) { return (size + 7) & ~size_t(7); }

bool gBlockPerAllocation = false;   // tests of failed allocations only

// A block of its own, linked into the account; null when the runtime fails.
void *blockAlloc(MemoryAccount *account, size_t size) {
    auto *header = static_cast<BlockHeader *>(GS_alloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    header->prev = &account->blocks;
    header->next = account->blocks.next;
    account->blocks.next->prev = header;
    account->blocks.next = header;
    account->bytesInUse += size;
    return header + 1;
}

void blockFree(MemoryAccount *account, void *block) {
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    header->prev->next = header->next;
    header->next->prev = header->prev;
    account->bytesInUse -= header->size;
    GS_free(header);
}

// A chunk is used from end to end, so its pages are made present in one
// system call rather than one page fault at a time: on virtual machines a
// fault costs several microseconds (10,000 of them took 0.1 s of a 10 MB load).
// Kernels without the request (before 5.14) fault the pages in as before.
// A chunk the C library hands out again (a long-lived process loading again
// and again) is present already, cleared by calloc to its last page; asking
// for it again would walk its page tables for nothing. A fresh one is not
// present beyond its first page.
void prefault(void *block, size_t size) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = 4096;
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
    if (end <= start) return;
    unsigned char lastPresent = 0;
    if (mincore(reinterpret_cast<void *>(end - page), page, &lastPresent) == 0 && (lastPresent & 1)) return;
    madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

// Carves `size` (a multiple of 8) bytes from the current chunk of a run,
// starting a new chunk when it is used up.
void *chunkCarve(MemoryAccount *account, ChunkRun *run, size_t size) {
    if (size_t(run->end - run->next) < size) {
        size_t chunkSize = run->nextChunkSize;
        void *chunk = blockAlloc(account, chunkSize);
        if (!chunk) return nullptr;
        prefault(chunk, chunkSize);
        if (run->nextChunkSize < kChunkMax) run->nextChunkSize *= 2;
        run->next = static_cast<char *>(chunk);
        run->end = run->next + chunkSize;
    }
    void *result = run->next;
    run->next += size;
    return result;
}

// What dbAlloc and dbAllocText share: large blocks on their own, small ones
// from a free list (when `reuse`) or carved from `run`.
void *accountAlloc(size_t size, ChunkRun MemoryAccount::*run, bool reuse) {
    Db *db = currentDb();
    if (!db) return nullptr;
    MemoryAccount *account = &db->memory;
    size_t rounded = roundUp8(size ? size : 1);
    void *result;
    if (rounded > kSmallLimit || gBlockPerAllocation) {
        result = blockAlloc(account, rounded);   // GS_alloc clears it
    } else {
        void **freeList = &account->freeLists[rounded / 8 - 1];
        if (reuse && *freeList) {
            result = *freeList;
            *freeList = *static_cast<void **>(result);
            std::memset(result, 0, rounded);
        } else {
            result = chunkCarve(account, &(account->*run), rounded);   // chunks come cleared from GS_alloc
        }
    }
    if (!result) db->outOfMemory = 1;
    return result;
}

} // namespace

void memSetBlockPerAllocation(bool on) { gBlockPerAllocation = on; }

void memInit(MemoryAccount *account) {
    std::memset(account, 0, sizeof *account);
    account->blocks.prev = account->blocks.next = &account->blocks;
    account->records.nextChunkSize = kChunkMin;
    account->texts.nextChunkSize = kChunkMin;
}

void memFreeAll(MemoryAccount *account) {
    while (account->blocks.next != &account->blocks) blockFree(account, account->blocks.next + 1);
    memInit(account);
}

void *dbAlloc(size_t size) { return accountAlloc(size, &MemoryAccount::records, true); }

// Freed entries are left to dbAlloc, whose free lists they join: a text from
// a free list would stand among the records again.
void *dbAllocText(size_t size) { return accountAlloc(size, &MemoryAccount::texts, false); }

void dbFree(void *block, size_t size) {
    Db *db = currentDb();
    if (!block || !db) return;
    MemoryAccount *account = &db->memory;
    size_t rounded = roundUp8(size ? size : 1);
    if (rounded > kSmallLimit || gBlockPerAllocation) {
        blockFree(account, block);
        return;
    }
    void **freeList = &account->freeLists[rounded / 8 - 1];
    *static_cast<void **>(block) = *freeList;
    *freeList = block;
}

} // namespace cdb
