// Converter layer: the record of the running conversion, for the migration
// report. The steps that decide something tell it here, as they decide it:
// the fate of each user change, the objects created and removed, the rules'
// statements, the platform, the files. Never prints, never changes the
// conversion: a record that runs out of memory only loses its own entries.
#pragma once

#include <string>

#include "cdb.h"

class ChangeRecord;
struct FieldChange;
class TextStream;

// Whether the calls from now on keep a record (none by default: a record of
// a large application costs time and memory that nobody asked for).
void UPD_recordWanted(bool wanted) noexcept;
// Starts a new record for a call of UPD_cdbupd2 (the caller's texts, before
// anything is normalised), when records are wanted; the last call's record
// is forgotten either way.
void UPD_recordBegin(const char *input, const char *application, const char *seed) noexcept;
// The call's status, once it returns.
void UPD_recordEnd(int status) noexcept;
// The record of the last call as JSON text (UTF-8); null when it kept none.
const char *UPD_recordJson() noexcept;

// A step of the driver that was reached (docs/report.md lists them).
void UPD_recordStep(const char *step) noexcept;
// A path or text of the conversion under a member name of the record
// ("script", "backup", "tcfopts", "versionLine"); null records null.
void UPD_recordMember(const char *member, const char *text) noexcept;
// A seed: `which` is "originalSeed" or "newSeed"; its version line is read.
void UPD_recordSeed(const char *which, const char *path) noexcept;
// The device step's outcome.
void UPD_recordDevice(const char *name, const char *familySeed, const char *originalChipType) noexcept;
// One parameter of the generic platform, as the script's "params" have it
// (`key` may be dotted: "regs.pllcr").
void UPD_recordPlatformNumber(const char *key, double number) noexcept;
void UPD_recordPlatformText(const char *key, const char *text) noexcept;
// One off-chip memory block of the platform's "params.mem".
void UPD_recordPlatformMemory(const char *name, const char *base, const char *len, const char *space) noexcept;
// A chip-support source that the conversion wrote, and a copy it kept of
// one the user had edited.
void UPD_recordPkbFile(const char *path) noexcept;
void UPD_recordPkbUserCopy(const char *path) noexcept;
// Quarn's process: started or not, and how it ended (`exitStatus` or
// `signal`, -1 when not known).
void UPD_recordQuarnRun(bool started, int exitStatus, int signal) noexcept;
// A warning or error as the converter prints it (a part of a line or more).
void UPD_recordProblem(const char *text) noexcept;

// What became of one user change.
enum class ChangeOutcome {
    written,  // a statement in the script
    warned,   // a statement, with a warning
    dropped,  // no statement: the value does not reach the new database
    kept,     // no statement needed: the new seed holds the value already
};

struct ChangeFate {
    ChangeOutcome outcome;
    const char *valueFormat = nullptr;       // the parameter's Format text, for the value's form
    long line = 0;                           // the statement's first line (written, warned)
    const std::string *statement = nullptr;  // the statement as written (written, warned)
};

// The fate of `field` of `record`, with the reason in words (printf form;
// null for none).
void UPD_recordChange(const ChangeRecord &record, const FieldChange &field, const ChangeFate &fate,
                      const char *reason, ...) noexcept __attribute__((format(printf, 4, 5)));
// An object the script creates (its create statement's line), or one the
// new seed would not create (`line` 0, with the reason).
void UPD_recordCreated(const char *object, const char *module, long line, const char *reason) noexcept;
// An object of the original seed that the application had removed: removed
// by the script (the line of its destroy statement), or kept with a reason.
void UPD_recordRemoval(const char *object, const char *module, long line, const char *reason) noexcept;

// The lines a converter rule writes to the script while the object lives
// (nothing is recorded when it writes none): `rule` says which, `object`
// what it is about (may be null).
class RuleLines {
public:
    RuleLines(TextStream &script, const char *rule, const char *object = nullptr) noexcept;
    ~RuleLines();
    RuleLines(const RuleLines &) = delete;
    RuleLines &operator=(const RuleLines &) = delete;

private:
    TextStream &script_;
    const char *rule_;
    const char *object_;
    long start_;
};

// A value in script syntax, as UPD_writeValue writes it; "" when memory
// runs out. Never throws.
std::string UPD_valueText(const CDB_Value &value, const char *format) noexcept;
