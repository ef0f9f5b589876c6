// cdbtool: finding the elements a command names (OWNER, OWNER.FIELD) in the
// loaded database, through the public interface only.
#pragma once

#include "cdb.h"

#include <string>

namespace cdbtool {

// What OWNER[.FIELD] names: the owner (a module or an instance), the owner's
// module, and the field when one was named.
struct Target {
    CDB_Elem owner{};
    CDB_Elem module{};
    CDB_Elem field{};
    bool hasField = false;
};

// Resolves "OWNER" or "OWNER.FIELD"; on failure `error` says what is missing.
bool resolveTarget(const std::string &text, bool fieldRequired, Target &target,
                   std::string &error);

// Finds a module by name; on failure `error` says why.
bool findModule(const std::string &name, CDB_Elem &module, std::string &error);

}  // namespace cdbtool
