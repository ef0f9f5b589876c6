// Session layer internals: the member tests' results kept between checks.
// A check runs every member test over every value (checks.cpp); a result
// stays valid until a cell its evaluation read is written or a name it looked
// up is taken, which the engine notes (cdb_tracking.h). So a check computes
// again only what a write may have changed, in the same order, and stops at
// the same first violation as running them all would.
#pragma once

#include "session.h"

namespace ucdb {

struct MemberCache;

// A cache for a session; null when memory runs out (checks then run every
// test). Freed with memberCacheFree.
MemberCache *memberCacheNew();
void memberCacheFree(MemberCache *cache);
// Forgets every result (the member-test table changed).
void memberCacheClear(MemberCache *cache);

// The member-test part of checkChanges through the cache: null or the
// violation text of the first record (from the last to the first) and value
// (in engine order) that fails, as checking them all gives.
const char *checkMemberTestsKept(UCDB_Session *session, MemberCache *cache);

// The same by running every test (the definition the cache must agree with).
const char *checkMemberTestsAll(UCDB_Session *session);

}  // namespace ucdb
