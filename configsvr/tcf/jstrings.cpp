// Script shell host: texts across JNI, under the tool set's text rule
// (orvjtext.h): the host's texts become Java strings by it, Java strings come
// back as UTF-8, and config.ShellFiles reads script files with the same
// decoder. Touches only the strings and the class it is given.
#include "tcf_internal.h"

#include "orvjtext.h"

namespace tcf {

namespace {

constexpr const char *kFilesClass = "config/ShellFiles";

}  // namespace

jstring javaString(JNIEnv *env, const char *bytes, size_t length) {
    return orv::text::newJavaString(env, std::string_view(bytes, length));
}

std::string utf8String(JNIEnv *env, jstring text) { return orv::text::utf8Of(env, text); }

void registerFileDecoder(JNIEnv *env) {
    jclass files = env->FindClass(kFilesClass);
    if (files == nullptr) {
        env->ExceptionClear();
        if (GT_query(&trace, 1)) GT_trace(&trace, "Can't find class %s\n", kFilesClass);
        return;
    }
    if (orv::text::registerDecoder(env, files) != JNI_OK) {
        env->ExceptionClear();
        if (GT_query(&trace, 1)) GT_trace(&trace, "Can't register %s.decode(byte[])\n", kFilesClass);
    }
    env->DeleteLocalRef(files);
}

}  // namespace tcf
