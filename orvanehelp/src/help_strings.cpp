// Help registration control: the string table.
#include "help_strings.h"

namespace orvanehelp {

namespace {

// The index is the string number, so the empty entry 0 keeps numbering from 1. Inserting or moving
// an entry shifts the numbers used by the enum and by StandardHelpFamilySteps.
const char *const kStrings[kStrLast + 1] = {
    "",
    "../doc/k95xorvane.hlp",  // 1
    "../doc/k95xorvane.cnt",  // 2
    "../doc/k36xorvane.hlp",  // 3
    "../doc/k36xorvane.cnt",  // 4
    "../doc/k33xorvane.hlp",  // 5
    "../doc/k33xorvane.cnt",  // 6
    "../doc/k8xorvane.hlp",   // 7
    "../doc/k8xorvane.cnt",   // 8
    "../doc/k8xorvane.hlp",   // 9
    "../doc/k8xorvane.cnt",   // 10
    "../doc/k8xorvane.hlp",   // 11
    "../doc/k8xorvane.cnt",   // 12
    "VQ900K95XX",             // 13
    "VQ900K36XX",             // 14
    "VQ900K33XX",             // 15
    "VQ900K89XX",             // 16
    "VQ900K86XX",             // 17
    "VQ900K80XX",             // 18
    // 19
    "Command Object used to register Orvane help files for a stand alone Orvane intallation",
    "Orvane Help",  // 20
    "Orvane Help",  // 21
    "Orvane",       // 22
};

}  // namespace

// Both ends are inclusive: 1 and 22 are read from the table, 0 and 23 give "". The result is never
// null, so callers can build a std::string from it.
const char *HelpString(int id) {
    return id >= kStrFirst && id <= kStrLast ? kStrings[id] : "";
}

}  // namespace orvanehelp
