// Session layer: values as text, for the tools people edit databases with
// (cdbtool, cfgedit). Prints values in the engine's printed form and reads
// constants written as in a .cdb file. Uses only the engine's interface.
#pragma once

#include "cdb.h"

#include <string>

namespace ucdbtext {

// The printed form: integer "%ld", float "%f", string quoted and escaped,
// extern "@name", reference by name, "nil", "err".
std::string printedValue(const CDB_Value &value);

// A string quoted with the writer's escape rule: one more backslash than
// stand before each inner quote, and trailing backslashes doubled.
std::string quoteString(const std::string &text);

// Reads a constant (5, 0x10, -3, 2.5, "text", @sym, nil, err, NAME) into a
// value. Texts are kept in `storage` so that the value may point into it.
// NAME is looked up among the loaded database's modules and instances.
// Returns false with a message in `error` when the text is no constant.
bool parseConstant(const std::string &text, CDB_Value &value, std::string &storage,
                   std::string &error);

}  // namespace ucdbtext
