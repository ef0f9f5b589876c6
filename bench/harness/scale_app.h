// Benchmark harness: grows a legacy application by repeating its instances.
#pragma once

namespace bench {

// Writes `in` to `out` with every top-level "object NAME :: MODULE { ... }"
// followed by factor-1 copies named NAME_x2, NAME_x3, ...; 0 or 1 (message).
int scaleApp(const char *in, const char *out, int factor);

}  // namespace bench
