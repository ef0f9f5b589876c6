// Help registration control: the library's string table, numbered as in the
// original resources (help and contents files relative to the library's own
// folder, written with "/"; family names; group texts).
#ifndef ORVANEHELP_HELP_STRINGS_H
#define ORVANEHELP_HELP_STRINGS_H

namespace orvanehelp {

enum {
    kStrFirst = 1,
    kStrCommandDescription = 19,  // the group description
    kStrGroupName = 20,
    kStrDisplayName = 21,         // also the plug-in's key name
    kStrIndexTitle = 22,
    kStrLast = 22
};

// The text of string `id`, or "" for a number outside the table.
const char *HelpString(int id);

}  // namespace orvanehelp

#endif
