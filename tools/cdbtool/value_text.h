// cdbtool: values as text: reads constants written as in a .cdb file (the
// printed form is orv::diff::PrintedValue). Uses only the public interface.
#pragma once

#include "cdb.h"

#include <string>

namespace cdbtool {

// Reads a constant (5, 0x10, -3, 2.5, "text", @sym, nil, err, NAME) into a
// value. Texts are kept in `storage` so that the value may point into it.
// NAME is looked up among the loaded database's modules and instances.
// Returns false with a message in `error` when the text is no constant.
bool parseConstant(const std::string &text, CDB_Value &value, std::string &storage,
                   std::string &error);

}  // namespace cdbtool
