// Converter layer, shared with its callers (cdbupd, the update of the
// user-interface library): the conversion journal, a small file beside the
// application (".APP.cdb.conversion") that says which backup and which
// script a conversion made, so that its caller can check the outcome, and a
// run that was killed can be rolled back by the next one. Compiled hidden
// into each library or program that links it (target cdbconvjournal).
//
// A caller that checks the outcome itself claims the journal before it calls
// the converter (Claim): the converter then keeps the journal after Quarn
// has run, and the caller removes it once it judged the new database, or
// rolls back. Unclaimed, the converter removes it once Quarn has run.
//
// File form, one line each: "orvane conversion journal 1", "claimed" (when
// claimed), "backup NAME", "script NAME DEVICE INODE TIME" (names without
// folder: both lie beside the application; the script's device, inode and
// write time tell it from a file someone wrote under that name later), once
// Quarn runs
// "quarn PID START" (its process and start time), and once Quarn has run for
// a claimed journal "outcome loads|missing|broken" (the converter's own
// engine tried the new database). A claim alone has the first two lines.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <string>

namespace convjournal {

// What Quarn left under the application's name, as the converter found it.
enum class Outcome { kUnknown, kLoads, kMissing, kBroken };

// Everything a rollback needs, in fixed buffers: a rollback may run in a
// signal handler.
struct Journal {
    char application[PATH_MAX] = "";  // the application database
    char journal[PATH_MAX] = "";      // this journal's file
    char backup[PATH_MAX] = "";       // the backup the application is renamed to
    char script[PATH_MAX] = "";       // the script the conversion put in place
    dev_t scriptDevice = 0;           // the script's file: device, inode and the
    ino_t scriptInode = 0;            // time of its last write (ns), which together
    unsigned long long scriptTime = 0;  // tell it from a file made there later
    bool claimed = false;             // a caller judges the outcome
    Outcome outcome = Outcome::kUnknown;
    pid_t quarn = 0;                  // the Quarn process the conversion started (0: none yet)
    unsigned long long quarnStart = 0;  // its start time (/proc), against a reused pid
};

// The journal's file for an application database.
std::string PathFor(const std::string &application);

// Fills the paths of a journal for `application` with the backup and the
// script named (beside it): false when a path is too long.
bool Prepare(Journal &journal, const std::string &application, const std::string &backupName,
             const std::string &scriptName);

// Records the script's file identity from its stat.
void SetScript(Journal &journal, const struct stat &info);

// Writes the journal whole (orvfile.h): 0 or errno.
int Write(const Journal &journal);

// Writes a claim for a conversion of `application` about to start: 0 or
// errno (EEXIST: a journal is there, which Recover has to deal with first).
int Claim(const std::string &application);

// Removes the journal file `path` when it holds a claim alone (the
// converter never wrote into it). Async-signal-safe.
void RemoveClaim(const char *path);

// Undoes what the journal file `path` records, reading it without
// allocating: a claim alone is removed; a conversion's journal puts the
// application back (RollBack). For an interruption, which may come at any
// moment of a caller's run. Async-signal-safe.
void RollBackRecorded(const char *path);

// True when the journal is a claim alone (no conversion wrote into it).
bool IsClaimOnly(const Journal &journal);

// Reads the journal of `application`: false when there is none (or it is
// damaged, which is treated the same: nothing to undo is known).
bool Read(const std::string &application, Journal &journal);

// Removes the journal's file: 0 or errno.
int Remove(const Journal &journal);

// True when the backup the journal names exists.
bool HasBackup(const Journal &journal);

// Puts the application back as it was before the conversion: the backup (if
// it was made) renamed over the application, the script removed when it is
// the one the conversion wrote, the journal removed. Async-signal-safe.
// 0, or the errno of the rename that failed (the backup then stays).
int RollBack(const Journal &journal);

// Whether the conversion a journal records finished: the new database is
// there as it should be (its caller's rule: loads, has its modules...).
typedef bool (*FinishedTest)(const char *application, void *data);

enum class Recovery {
    kNothing,      // no journal, or a claim alone (removed)
    kFinished,     // the earlier conversion had finished: its journal is removed
    kRolledBack,   // the application is back under its own name
    kStuck         // the backup could not be put back (the errno in `error`)
};

// The start time of process `pid` (from /proc), 0 when there is none.
unsigned long long ProcessStart(pid_t pid);

// Called while Recover waits for the Quarn of a killed run, once.
typedef void (*WaitingNote)(const Journal &journal);

// Before a new conversion of `application`: deals with the journal a killed
// earlier run left. When that run's Quarn still runs (its caller was killed
// alone), it is waited for first (`waiting` is told), since it may still
// write the new database. `error` gets the errno of a rollback that failed
// (EBUSY: that Quarn did not end).
Recovery Recover(const std::string &application, FinishedTest finished, void *data, Journal &journal,
                 int &error, WaitingNote waiting = nullptr);

}  // namespace convjournal
