/* Runtime layer: counting allocator (GS_).
 * Every block carries a header (size, older, newer) and sits in one ring per
 * component, so GS_size() is a stored total and leaks show. Not thread-safe. */
#ifndef ORV_GS_H
#define ORV_GS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void GS_init(void);
void GS_exit(void);
/* A zero-filled block of `size` bytes, or null (sets the out-of-memory flag). */
void *GS_alloc(size_t size);
/* Frees a block from GS_alloc / GS_grow of this component; null is ignored. */
void GS_free(void *block);
/* As GS_free; a size other than the recorded one sets the mismatch flag. */
void GS_freeSized(void *block, size_t size);
/* Enlarges a block (contents kept, new bytes not cleared). Null when `size`
 * is not larger than the block (the block is unchanged) or on failure (the
 * out-of-memory flag is set and the old block stays valid). */
void *GS_grow(void *block, size_t size);
/* The newest block, as a mark for GS_release (null when there is none). */
void *GS_mark(void);
/* Frees every block newer than `mark`, newest first; null frees all. */
void GS_release(void *mark);
/* Total of the sizes of all live blocks. */
size_t GS_size(void);
/* Non-zero when the out-of-memory or the size-mismatch flag is set. */
int GS_status(void);
void GS_clear(void);

/* For tests of out-of-memory paths: after `after` more successful
 * allocations (GS_alloc or GS_grow), the next `count` ones fail (a negative
 * count: all following ones). A negative `after` switches failures off. */
void GS_failAfter(long after, long count);
/* How many allocations failed by GS_failAfter since it was last called. */
long GS_failuresInjected(void);

#ifdef __cplusplus
}
#endif

#endif
