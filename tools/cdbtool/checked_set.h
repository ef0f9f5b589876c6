// cdbtool: `set` as a checked write through the session layer (ucdb.h), the
// same rules the Java bridge applies; `--unchecked` stores directly (cmdSet).
#pragma once

#include "commands.h"

namespace cdbtool {

// cdbtool set FILE OWNER.FIELD VALUE [-o OUT] [--unchecked]
int cmdCheckedSet(const Args &args);

}  // namespace cdbtool
