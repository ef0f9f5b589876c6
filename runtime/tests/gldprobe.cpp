// Test library for the loader: one exported function.
extern "C" __attribute__((visibility("default"))) int gld_probe_answer(void) { return 42; }
