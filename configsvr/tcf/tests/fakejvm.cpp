// Test stand-in for an installation's libjvm.so: JNI_CreateJavaVM records
// what the host gave it and answers with the status the test chose; it never
// makes a virtual machine. Answering 0 hands out a stand-in machine that only
// knows DestroyJavaVM (answering as chosen) and DetachCurrentThread.
#include <jni.h>

#include <string>
#include <vector>

namespace {

jint answer = -1;
int calls;
JavaVMInitArgs received;
std::vector<std::string> texts;
std::vector<void *> extras;
jint destroyAnswer = JNI_OK;
int detaches;

jint JNICALL destroyVm(JavaVM *) { return destroyAnswer; }
jint JNICALL detachThread(JavaVM *) {
    detaches++;
    return JNI_OK;
}
const JNIInvokeInterface_ kInvoke = {nullptr, nullptr, nullptr, destroyVm, nullptr, detachThread, nullptr, nullptr};
JavaVM standIn = {&kInvoke};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) jint JNICALL JNI_CreateJavaVM(JavaVM **vm, void **env, void *args) {
    calls++;
    received = *static_cast<JavaVMInitArgs *>(args);
    texts.clear();
    extras.clear();
    for (jint i = 0; i < received.nOptions; i++) {
        texts.push_back(received.options[i].optionString);
        extras.push_back(received.options[i].extraInfo);
    }
    *vm = answer == JNI_OK ? &standIn : nullptr;
    *env = nullptr;
    return answer;
}

__attribute__((visibility("default"))) void fakejvm_answer(int status) { answer = status; }
__attribute__((visibility("default"))) int fakejvm_calls() { return calls; }
__attribute__((visibility("default"))) void fakejvm_destroyAnswer(int status) { destroyAnswer = status; }
__attribute__((visibility("default"))) int fakejvm_detaches() { return detaches; }
__attribute__((visibility("default"))) void *fakejvm_vm() { return &standIn; }
__attribute__((visibility("default"))) int fakejvm_version() { return received.version; }
__attribute__((visibility("default"))) int fakejvm_ignoreUnrecognized() { return received.ignoreUnrecognized; }
__attribute__((visibility("default"))) int fakejvm_optionCount() { return static_cast<int>(texts.size()); }
__attribute__((visibility("default"))) const char *fakejvm_option(int i) { return texts.at(i).c_str(); }
__attribute__((visibility("default"))) void *fakejvm_extra(int i) { return extras.at(i); }

}  // extern "C"
