// Runtime layer: counting allocator. Owns one ring of blocks per component
// and its byte total; asks the C library for memory and nothing else.
#include "gs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Header in front of every block; the list head has the same shape and its
// size field holds the total of all live blocks.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
    BlockHeader *older;
    BlockHeader *newer;
};

BlockHeader head = {0, &head, &head};  // older: newest block; newer: oldest
bool outOfMemory;
bool sizeMismatch;

long failAfterCount = -1;  // successes still allowed before injected failures
long failRemaining;        // failures still to inject (negative: unlimited)
long failuresInjected;

BlockHeader *headerOf(void *block) { return static_cast<BlockHeader *>(block) - 1; }
void *blockOf(BlockHeader *h) { return h + 1; }

// Decides whether this allocation is one the test asked to fail.
bool injectFailure() {
    if (failAfterCount < 0) return false;
    if (failAfterCount > 0) {
        failAfterCount--;
        return false;
    }
    if (failRemaining == 0) {
        failAfterCount = -1;
        return false;
    }
    if (failRemaining > 0) failRemaining--;
    failuresInjected++;
    return true;
}

void linkNewest(BlockHeader *h) {
    h->older = head.older;
    h->newer = &head;
    head.older->newer = h;
    head.older = h;
}

void unlink(BlockHeader *h) {
    h->older->newer = h->newer;
    h->newer->older = h->older;
}

}  // namespace

extern "C" {

void GS_init(void) {}
void GS_exit(void) {}

void *GS_alloc(size_t size) {
    if (size > SIZE_MAX - sizeof(BlockHeader) || injectFailure()) {
        outOfMemory = true;
        return nullptr;
    }
    auto *h = static_cast<BlockHeader *>(std::calloc(1, sizeof(BlockHeader) + size));
    if (h == nullptr) {
        outOfMemory = true;
        return nullptr;
    }
    h->size = size;
    head.size += size;
    linkNewest(h);
    return blockOf(h);
}

void GS_free(void *block) {
    if (block == nullptr) return;
    BlockHeader *h = headerOf(block);
    head.size -= h->size;
    unlink(h);
    std::free(h);
}

void GS_freeSized(void *block, size_t size) {
    if (block != nullptr && headerOf(block)->size != size) sizeMismatch = true;
    GS_free(block);
}

void *GS_grow(void *block, size_t size) {
    if (block == nullptr) return nullptr;
    BlockHeader *h = headerOf(block);
    if (size <= h->size) return nullptr;
    if (size > SIZE_MAX - sizeof(BlockHeader) || injectFailure()) {
        outOfMemory = true;
        return nullptr;
    }
    // Unlink first: realloc may move the block, and the neighbours' links must
    // then point at the new place. On failure the old block is linked back.
    unlink(h);
    auto *moved = static_cast<BlockHeader *>(std::realloc(h, sizeof(BlockHeader) + size));
    if (moved == nullptr) {
        outOfMemory = true;
        moved = h;
        moved->older->newer = moved;
        moved->newer->older = moved;
        return nullptr;
    }
    head.size += size - moved->size;
    moved->size = size;
    moved->older->newer = moved;
    moved->newer->older = moved;
    return blockOf(moved);
}

void *GS_mark(void) { return head.older == &head ? nullptr : blockOf(head.older); }

void GS_release(void *mark) {
    BlockHeader *stop = mark ? headerOf(mark) : &head;
    while (head.older != stop && head.older != &head) GS_free(blockOf(head.older));
}

size_t GS_size(void) { return head.size; }
int GS_status(void) { return outOfMemory || sizeMismatch; }

void GS_clear(void) {
    outOfMemory = false;
    sizeMismatch = false;
}

void GS_failAfter(long after, long count) {
    failAfterCount = after;
    failRemaining = count;
    failuresInjected = 0;
}

long GS_failuresInjected(void) { return failuresInjected; }

}  // extern "C"
