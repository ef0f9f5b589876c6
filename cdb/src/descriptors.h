// Interface layer: descriptors, the 32-bit handles of records and sequences.
// A process-wide table of slots with generations: 0 is none, and a stale
// (removed, reset) or foreign (another database's) descriptor is refused.
#pragma once
#include <cstdint>

#include "database.h"
#include "lists.h"
#include "records.h"

namespace cdb {

// The descriptor of a record or sequence of the current database, made on
// first use; 0 when the table cannot grow.
uint32_t descOfRecord(Record *record);
uint32_t descOfSequence(ExprList *sequence);

// The record or sequence a descriptor names in the current database; null
// when it is 0, stale, foreign or of the other sort.
Record *recordOfDesc(uint32_t desc);
ExprList *sequenceOfDesc(uint32_t desc);

// Invalidates one descriptor (a removed record), or all of a database's.
void descRelease(uint32_t desc);
void descReleaseAll(Db *db);

} // namespace cdb
