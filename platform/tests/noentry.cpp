// Platform tests: a library without self-registration entry points.
extern "C" __attribute__((visibility("default"))) int orvNoEntry() { return 1; }
