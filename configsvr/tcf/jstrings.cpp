// Script shell host: texts across JNI, under the tool set's text rule
// (orvjtext.h): the host's texts (lines, arguments, -D property values)
// become Java strings by it, Java strings come back as UTF-8, and
// config.ShellFiles reads script files with the same decoder. Touches only
// the strings, the properties and the class it is given.
#include "tcf_internal.h"

#include "orvjtext.h"
#include "orvtext.h"

namespace tcf {

namespace {

constexpr const char *kFilesClass = "config/ShellFiles";

}  // namespace

jstring javaString(JNIEnv *env, const char *bytes, size_t length) {
    return orv::text::newJavaString(env, std::string_view(bytes, length));
}

std::string utf8String(JNIEnv *env, jstring text) { return orv::text::utf8Of(env, text); }

void setPropertyTexts(JNIEnv *env, const std::vector<VmOption> &options) {
    jclass system = nullptr;
    jmethodID set = nullptr;
    for (const VmOption &option : options) {
        const std::string &text = option.text;
        size_t equals = text.find('=');
        if (text.rfind("-D", 0) != 0 || equals == std::string::npos) continue;
        std::string_view name = std::string_view(text).substr(2, equals - 2);
        std::string_view value = std::string_view(text).substr(equals + 1);
        auto isUtf8 = [](std::string_view t) { return orv::text::toUtf8(t) == t; };
        if (isUtf8(name) && isUtf8(value)) continue;   // the machine read it alike
        if (system == nullptr) {
            system = env->FindClass("java/lang/System");
            if (system != nullptr)
                set = env->GetStaticMethodID(system, "setProperty",
                                             "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
            if (set == nullptr) break;
        }
        jstring key = orv::text::newJavaString(env, name);
        jstring characters = orv::text::newJavaString(env, value);
        if (key != nullptr && characters != nullptr) {
            jobject old = env->CallStaticObjectMethod(system, set, key, characters);
            if (old != nullptr) env->DeleteLocalRef(old);
        }
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (key != nullptr) env->DeleteLocalRef(key);
        if (characters != nullptr) env->DeleteLocalRef(characters);
    }
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (system != nullptr) env->DeleteLocalRef(system);
}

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
