// Converter layer: names that changed between releases of the seeds. A fixed
// table; no engine calls.
#pragma once

namespace cdbconv {

// The name to use in the new seed for `name`: its new name when the table
// lists it, else `name` itself.
const char *mapName(const char *name);

}  // namespace cdbconv
