// Converter layer: the steps of the three change phases, shared by the
// phase files and the memory rules. Each reads or changes the database the
// phase has loaded; the apply steps write statements to the given stream.
#pragma once

#include <string>

#include "cdb.h"
#include "changes_model.h"
#include "record.h"

class TextStream;

// Collect and find phases: whether a parameter of `owner` (a module or an
// instance) takes part in the conversion. With a module as both owner and
// parameter: whether the module takes part.
bool UPD_keepField(CDB_Elem &owner, CDB_Elem &param);

// Find phase: whether the application's value equals a value of the
// original seed (texts compared by content, since the two were loaded apart).
bool UPD_sameValue(const FieldChange &change, const CDB_Value &value);
// The same comparison for any two values: same tag and same payload; err and
// nil equal themselves.
bool UPD_sameValues(const CDB_Value &a, const CDB_Value &b);

// The MEM parameters that always accept a replacement segment.
bool UPD_isForcedParam(const char *module, const char *param);

// Apply phase: whether a value can be applied in the new seed. A reference
// must name an object there (directly or by its new name, which then
// replaces the text; the element found is kept in the value); a sequence
// never can. 1 applicable, 0 not, -2 when memory runs out.
int UPD_resolveReference(FieldChange &change);

// Apply phase: sets parameter `name` of `target` through the new seed's
// Visible, Writable and Set properties: 0 set, -1 refused, -4 not writable,
// -5 no such parameter, or another engine status. A refusal is told in
// words in `why` when it is given.
int UPD_setField(const char *name, CDB_Elem &module, CDB_Elem &target, const CDB_Value &value,
                 std::string *why = nullptr);

// Apply phase: writes "orvane.<target>.<param> = " for a statement about a
// parameter of `target` (a module or an instance of `module`); `param` is
// the parameter's script name.
void UPD_writeStatementHead(TextStream &out, CDB_Elem &module, CDB_Elem &target, const char *param);

// What UPD_emitValue did with an applied change, for the conversion's record.
struct Emitted {
    ChangeOutcome outcome = ChangeOutcome::kept;  // written, warned, or kept (no statement)
    long line = 0;                                // the statement's first line
    std::string statement;                        // the statement as written
    std::string reason;                           // why it was warned about
    const char *format = nullptr;                 // the parameter's Format text
};

// Apply phase: writes the statement for an applied change when the value
// differs from `previous` (what the new seed held before), or when the rules
// say it is written anyway; warns when the parameter's type changed. What
// it did goes to `emitted` when that is given.
void UPD_emitValue(TextStream &script, FieldChange &change, CDB_Elem &module, CDB_Elem &target,
                   CDB_Elem &param, const CDB_Value &previous, Emitted *emitted = nullptr);

// Apply phase: creates the instance `name` of `module` in the new seed and
// writes its create statement: 0 and the instance in `out`, -1 when the
// module refuses, or an engine status; a refusal is told in `why` when given.
int UPD_createInstance(TextStream &script, const char *name, CDB_Elem &module, CDB_Elem &out,
                       std::string *why = nullptr);

// Apply phase: applies every field of `record` to `target`; fields that
// cannot be applied yet stay for the next pass. 0 or a failure status.
int UPD_applyFields(TextStream &script, ChangeSet &changes, CDB_Elem &module, CDB_Elem &target,
                    ChangeRecord &record, int pass);
