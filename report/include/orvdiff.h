// Report layer: the values two databases differ in. The one comparison the
// tool set makes: cdbtool diff prints it and the migration report lists it,
// so the two never disagree. Works through libcdb.so's public interface:
// each database is loaded into an engine database of its own and read
// whole; nothing is changed or saved.
#pragma once

#include <string>
#include <vector>

#include "cdb.h"

namespace orv::diff {

// One difference: a value that differs, or an element only one side has.
struct Difference {
    enum Kind { kValue, kOnlyInFirst, kOnlyInSecond };
    Kind kind = kValue;
    // The value's place ("MEM.SEG0.base", "MEM.SEGCOUNT"), or the element
    // one side lacks ("module GONE", "field MEM.OLD", "instance MEM.ONLYA").
    std::string what;
    // The two values in the printed form (ucdbtext::printedValue; kValue
    // only): floats that differ but print alike carry all their digits.
    std::string before, after;
};

// Compares the databases in the files `first` and `second`, in the first's
// order of modules, fields and instances, the second's own elements after.
// Texts compare as characters (orvtext.h); sequences count as equal. False
// when a file does not load, with `problem` saying which and why
// ("a.cdb: does not load: No such file or directory"). `traces` leaves the
// evaluator's failing-expression traces on. Afterwards no database is
// current in libcdb.so.
bool Compare(const std::string &first, const std::string &second, std::vector<Difference> &out,
             std::string &problem, bool traces = false);

// True when `file` loads as a database (into an engine database of its
// own; afterwards no database is current in libcdb.so).
bool Loads(const std::string &file);

// The line cdbtool diff prints for a difference, with the files' names as
// given: "MEM.SEG0.base: 256 -> 512", "only in a.cdb: module GONE".
std::string Line(const Difference &difference, const std::string &first, const std::string &second);

// Why `file` cannot be read as a database file (the system's words), or ""
// when it can be opened for reading and is no folder.
std::string UnreadableReason(const std::string &file);

}  // namespace orv::diff
