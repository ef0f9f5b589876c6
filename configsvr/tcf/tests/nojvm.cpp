// Test stand-in for a libjvm.so that loads but has no JNI_CreateJavaVM.
extern "C" __attribute__((visibility("default"))) int nojvm_marker() { return 1; }
