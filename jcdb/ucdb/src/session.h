// Session layer internals: the session record, the change stack, the member
// tests and the helpers the operations share. Only the files of ucdb/src
// include this; everything else goes through ucdb.h.
#pragma once

#include "cdb.h"
#include "elements.h"
#include "gt.h"
#include "ucdb.h"

#include <cstdint>

// One recorded field change. The value texts are copies owned by the record
// (an engine text can be freed when its cell is overwritten); element names
// point into the engine and are only used while the element lives.
struct UCDB_Change {
    CDB_Elem type;    // the module of the changed instance, or the module itself
    CDB_Elem object;  // the instance, or the module for a global field
    CDB_Elem field;
    CDB_Value oldValue;
    CDB_Value newValue;
};

namespace ucdb {
struct MemberCache;
}

// One reference field whose values are checked by its "MemberTest".
struct UCDB_MemberTest {
    CDB_Elem module;      // carries the module's visible name
    CDB_Elem field;       // kind 1 or 2
    CDB_Elem memberType;  // kind 0, the "MemberType" result's name and descriptor
};

struct UCDB_Session {
    CDB_Handle cdb;
    UCDB_Change *changes;
    int32_t changeTop;
    int32_t changeCapacity;
    UCDB_MemberTest *memberTests;
    int32_t memberTestEnd;
    int32_t memberTestCapacity;
    char message[UCDB_MESSAGE_SIZE];
    int32_t level;
    int16_t check;
    int16_t error;
    UCDB_ChangeFxn watcher;   // told of every change an operation keeps
    void *watcherData;
    ucdb::MemberCache *memberCache;   // the member tests' kept results (member_cache.h); may be null
};

namespace ucdb {

// Trace classes of "UC".
constexpr int kTraceEntry = 0;    // operations
constexpr int kTraceDetail = 1;   // details of lists and calls
constexpr int kTraceNames = 2;    // renaming, hiding, side effects
constexpr int kTraceChanges = 6;  // change stack, checks, undo

extern GT_Obj gTraceUC;

inline bool traceOn(int bit) { return GT_query(&gTraceUC, bit) != 0; }
inline unsigned long traceAddress(const void *p) { return reinterpret_cast<unsigned long>(p); }

// Prints through the trace facility's print hook, without a prefix.
void tracePrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Prints a value as the change traces show it, then `suffix`.
void tracePrintValue(const CDB_Value &value, const char *suffix);

// The name of a value tag in messages ("integer", "8", "???").
const char *tagName(int32_t tag);
// A text that is never null.
inline const char *text(const char *s) { return s ? s : ""; }

// Makes the session's database current.
void select(UCDB_Session *session);

// Binds the empty argument list; 0 on success.
int bindNone();
// Every element a scan of `kind` in `scope` delivers, in engine order, in
// an array from the runtime allocator, also when there are none; null with
// *count 0 only when memory runs out.
CDB_Elem *scanAll(int kind, CDB_Elem *scope, int *count);

// The "JSName" rule. For a module, owner and self are the module; for a
// field, the field and its module. True when visible, with *name the
// visible name (the engine name without a "JSName" property).
bool visibleName(CDB_Elem *owner, CDB_Elem *self, const char **name);
// The first visible module whose visible name is `name`; false when none.
bool findVisibleModule(const char *name, CDB_Elem *out);

// Change stack: records a change unless the values are equal.
void pushChange(UCDB_Session *session, const CDB_Elem &object, const CDB_Elem &field,
                const CDB_Value &newValue, const CDB_Value &oldValue);
// Empties the stack without undoing anything.
void popChanges(UCDB_Session *session);
// Tells the watcher of every record on the stack, oldest first, then
// empties it: the operation keeps what it changed.
void keepChanges(UCDB_Session *session);
// Drops the records whose object no longer exists (an instance removed by
// the operation that recorded its change).
void dropStaleChanges(UCDB_Session *session);
// Writes every record's old value back, newest first.
void undoChanges(UCDB_Session *session, const char *reason);
// The side-effect hook registered with the engine for each session.
void sideEffect(void *data, CDB_Elem *owner, CDB_Elem *field, CDB_Value *newValue,
                CDB_Value *oldValue);
// Value equality of the change stack.
bool sameValue(const CDB_Value &a, const CDB_Value &b);

// A string property of a field without arguments (owner the field, self
// `self`); the empty text when it fails or is no string.
const char *fieldText(const char *property, CDB_Elem *field, CDB_Elem *self);
// Runs "MemberTest" on one value; true when it says no (the integer 0).
bool memberTestFails(CDB_Elem *field, CDB_Elem *self, const CDB_Value &value);
// The trace line of one member-test record as a check reaches it.
void traceConstraint(UCDB_Session *session, const UCDB_MemberTest &test);
// True when `value` lies in the range text of an enumeration.
bool inRange(const char *range, const CDB_Value &value, bool isString);
// The kind of range a field's "Type" text gives: 0 none, 1 integer
// enumeration, 2 string enumeration.
int enumerationKind(const char *type);
// True when the "Type" text names a reference field with a member test.
bool isReferenceType(const char *type);
// The prefix of violation texts: "Warning: " with `error` off.
const char *violationPrefix(const UCDB_Session *session);
// The violation texts, formatted into the message buffer: a member test
// that fails for `value` (instance null for a global field), and an
// enumeration value outside `range`.
const char *memberTestViolation(UCDB_Session *session, const UCDB_MemberTest &test, const CDB_Elem *instance,
                                const CDB_Value &value);
const char *enumerationViolation(UCDB_Session *session, const char *object, const char *field, const char *range);

// Member tests: registration at load, and emptying before a new load.
void registerMemberTests(UCDB_Session *session);
void clearMemberTests(UCDB_Session *session);
// Checks the recorded changes and the member tests; undoes with `error` on;
// empties the stack. "ok" or the violation text (in the message buffer).
const char *checkChanges(UCDB_Session *session);

// Writes the database to `path` through a file beside it, renamed over it
// when complete; "ok" or the save texts.
const char *saveDatabase(const char *path);

}  // namespace ucdb
