// Script server: how Start turns its argument text into the shell's
// arguments. Pure text work; touches nothing else.
#ifndef ORV_CFGSVR_START_ARGS_H
#define ORV_CFGSVR_START_ARGS_H

#include <cstddef>
#include <string>
#include <vector>

namespace cfgsvr {

// Argument starts one text may have (a "-e environment['...']" split counts
// as two). A text with more is refused as a whole rather than cut, so no
// argument is ever silently dropped.
constexpr size_t kMaxArgStarts = 128;

// Splits Start's text into arguments; a null text gives none. The text is
// trimmed of white space at both ends. An argument begins at the first
// character when it is "-" and at every "-" that directly follows a space,
// and runs to the space before the next argument start (text between them
// that does not begin with "-" stays with the argument before; text before
// the first start is dropped). An argument that begins with
// "-e environment['" becomes "-e" and an expression from "environment['"
// on, in which no argument starts until the closing "'" of the value after
// "']='" has been passed (so the value may hold spaces and "-"); without
// "']='" the expression runs to the end of the text.
// False (and no arguments) when the text has more than kMaxArgStarts starts.
bool SplitStartArgs(const char *text, std::vector<std::string> &args);

}  // namespace cfgsvr

#endif
