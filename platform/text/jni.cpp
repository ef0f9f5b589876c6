// Platform layer: Java strings made and read under the text rule, and the
// decoder handed to Java classes as a native method. Touches only the Java
// objects it is given.
#include "orvjtext.h"

#include "orvtext.h"

#include <climits>

namespace orv::text {

namespace {

constexpr size_t kMaxJavaLength = INT_MAX;   // a Java string or array holds at most this many units

jstring fromUnits(JNIEnv *env, const std::u16string &units) {
    if (units.size() > kMaxJavaLength) {
        if (jclass error = env->FindClass("java/lang/OutOfMemoryError"))
            env->ThrowNew(error, "text too long for a Java string");
        return nullptr;
    }
    return env->NewString(reinterpret_cast<const jchar *>(units.data()), static_cast<jsize>(units.size()));
}

// config.ShellFiles.decode(byte[]): the bytes of a file as a string, read
// in place (a script may be tens of megabytes).
jstring JNICALL decodeBytes(JNIEnv *env, jclass, jbyteArray bytes) {
    if (bytes == nullptr) return nullptr;
    jsize length = env->GetArrayLength(bytes);
    void *data = env->GetPrimitiveArrayCritical(bytes, nullptr);
    if (data == nullptr) return nullptr;   // OutOfMemoryError pending
    std::u16string units = toUtf16(std::string_view(static_cast<const char *>(data), static_cast<size_t>(length)));
    env->ReleasePrimitiveArrayCritical(bytes, data, JNI_ABORT);
    return fromUnits(env, units);
}

}  // namespace

jstring newJavaString(JNIEnv *env, std::string_view bytes) { return fromUnits(env, toUtf16(bytes)); }

std::string utf8Of(JNIEnv *env, jstring text) {
    if (text == nullptr) return {};
    jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar *>(units.data()));
    return fromUtf16(units);
}

jint registerDecoder(JNIEnv *env, jclass cls) {
    static const JNINativeMethod kDecode[] = {
        {const_cast<char *>("decode"), const_cast<char *>("([B)Ljava/lang/String;"),
         reinterpret_cast<void *>(decodeBytes)},
    };
    return env->RegisterNatives(cls, kDecode, 1);
}

}  // namespace orv::text
