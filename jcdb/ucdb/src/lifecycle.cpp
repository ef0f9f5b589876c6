// Session layer: counted start and stop, sessions and their databases, and
// the small helpers every operation uses. Touches the engine through cdb.h,
// memory through the runtime allocator, and the generator layer's start/stop.
#include "gen.h"
#include "gs.h"
#include "member_cache.h"
#include "session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ucdb {

// Registered under "UC" by the first UCDB_init; the load and generate operations in the other
// files trace through it too.
GT_Obj gTraceUC;

namespace {

constexpr int32_t kFirstChanges = 64;      // change records made with a session
constexpr int32_t kFirstMemberTests = 32;  // member-test records made with a session
constexpr int kTagNames = 16;              // tags 0-15 have a name in messages

// Counts starts not yet matched by a stop. Only the steps from 0 to 1 and from 1 to 0 do work, so
// two UCDB_init calls need two UCDB_exit calls.
int gUseCount;

// The names of the tags in messages: the engine's eight, then 8 to 15 as
// numbers.
const char *const kTagNameTable[kTagNames] = {"err",      "integer", "float", "extern", "nil", "reference",
                                              "sequence", "string",  "8",     "9",      "10",  "11",
                                              "12",       "13",      "14",    "15"};

const UCDB_Opts kDefaultOpts = {1, 1, 1};

}  // namespace

void tracePrint(const char *format, ...) {
    va_list args;
    va_start(args, format);
    GT_hooks()->print(format, args);
    va_end(args);
}

// The suffix follows the value in the same print call, so a caller can pass a separator: integer 5
// with ", " prints as 5 and then the comma.
void tracePrintValue(const CDB_Value &v, const char *suffix) {
    switch (v.tag) {
    case CDB_TAG_ERR: tracePrint("<error>%s", suffix); break;
    case CDB_TAG_INTEGER: tracePrint("%d%s", v.ival, suffix); break;
    case CDB_TAG_FLOAT: tracePrint("%g%s", double(v.fval), suffix); break;
    case CDB_TAG_EXTERN: tracePrint("@%s%s", text(v.sval), suffix); break;
    case CDB_TAG_NIL: tracePrint("nil%s", suffix); break;
    case CDB_TAG_REFERENCE: tracePrint("&%s%s", text(v.sval), suffix); break;
    case CDB_TAG_STRING: tracePrint("\"%s\"%s", text(v.sval), suffix); break;
    default: tracePrint("<invalid argument>%s", suffix); break;
    }
}

const char *tagName(int32_t tag) {
    if (tag < 0 || tag >= kTagNames) return "???";
    return kTagNameTable[tag];
}

// CDB calls that take no database act on the current one, so an operation selects its session
// first. The session must not be null, as it is dereferenced here.
void select(UCDB_Session *session) { CDB_setHandle(session->cdb); }

int bindNone() {
    // The count passed is 0; this value only gives the call a real address.
    CDB_Value none{};
    none.tag = CDB_TAG_NIL;
    return CDB_bind(0, &none);
}

}  // namespace ucdb

using namespace ucdb;

extern "C" {

void UCDB_init(void) {
    if (gUseCount++ > 0) return;
    GT_init();
    CDB_init();
    // GEN_init calls CDB_init as well, on its own first use. UCDB_exit mirrors this by calling
    // both CDB_exit and GEN_exit.
    GEN_init();
    GT_create(&gTraceUC, "UC");
}

void UCDB_exit(void) {
    if (gUseCount == 0) return;  // an extra stop leaves the count alone
    if (--gUseCount > 0) return;
    CDB_exit();
    GEN_exit();
}

UCDB_Session *UCDB_create(const UCDB_Opts *opts) {
    // Replaced before the trace below, which reads the options.
    if (opts == nullptr) opts = &kDefaultOpts;
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceUC, "UCDB_create(): check = %d, error = %d, level = %d\n", opts->check,
                 opts->error, opts->level);
    auto *session = static_cast<UCDB_Session *>(GS_alloc(sizeof(UCDB_Session)));
    if (session == nullptr) return nullptr;
    session->level = opts->level;
    session->check = opts->check;
    session->error = opts->error;
    session->cdb = CDB_create();
    session->changes = static_cast<UCDB_Change *>(GS_alloc(sizeof(UCDB_Change) * kFirstChanges));
    session->memberTests =
        static_cast<UCDB_MemberTest *>(GS_alloc(sizeof(UCDB_MemberTest) * kFirstMemberTests));
    // The three results are tested together so that one block releases whatever was made. The
    // member cache does not exist yet and needs no release here.
    if (session->cdb == nullptr || session->changes == nullptr || session->memberTests == nullptr) {
        CDB_delete(session->cdb);
        GS_free(session->changes);
        GS_free(session->memberTests);
        GS_free(session);
        return nullptr;
    }
    session->changeCapacity = kFirstChanges;
    session->memberCache = memberCacheNew();   // none: every check runs every test
    session->watcher = nullptr;
    session->watcherData = nullptr;
    session->memberTestCapacity = kFirstMemberTests;
    std::snprintf(session->message, sizeof session->message, "ok");
    // Must come before the next two calls, which name no database. The new session stays selected
    // on return.
    select(session);
    CDB_argUpdate(sideEffect, session);
    CDB_setDiagLevel(session->level);
    return session;
}

void UCDB_delete(UCDB_Session *session) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceUC, "UCDB_delete(0x%lx)\n", traceAddress(session));
    if (session == nullptr) return;
    popChanges(session);
    if (session->cdb != nullptr) {
        select(session);
        // The engine was given this session's address in UCDB_create, so the callback is detached
        // before the session is freed.
        CDB_argUpdate(nullptr, nullptr);
        CDB_delete(session->cdb);
    }
    GS_free(session->changes);
    GS_free(session->memberTests);
    memberCacheFree(session->memberCache);
    GS_free(session);
}

int UCDB_setDiagLevel(UCDB_Session *session, int level) {
    if (session == nullptr) return 0;
    select(session);
    // Returns what the engine returns; session->level keeps the value given at creation.
    return CDB_setDiagLevel(level);
}

// Arrays from the runtime allocator must come back through it, not through the caller's own free.
void UCDB_free(CDB_Elem *array) { GS_free(array); }

void UCDB_select(UCDB_Session *session) {
    if (session != nullptr) select(session);
}

}  // extern "C"
