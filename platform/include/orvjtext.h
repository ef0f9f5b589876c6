/* Platform layer: the text rule (orvtext.h) at the Java Native Interface,
 * for every native component that hands texts to Java or takes them back.
 * Touches only the Java objects it is given. C++ only; needs jni.h. */
#ifndef ORV_JTEXT_H
#define ORV_JTEXT_H

#include <jni.h>

#include <string>
#include <string_view>

namespace orv::text {

// A new Java string of the characters of `bytes` (orvtext.h: UTF-8, and a
// byte that is no part of valid UTF-8 as its Windows-1252 character). Null,
// with the virtual machine's exception pending, when it cannot be made.
jstring newJavaString(JNIEnv *env, std::string_view bytes);

// The text of a Java string as standard UTF-8 ("" for null; a NUL character
// is a zero byte, an unpaired surrogate U+FFFD).
std::string utf8Of(JNIEnv *env, jstring text);

// Gives `cls` the rule's decoder as its native method
//   static String decode(byte[] bytes)
// (null for a null array), so that Java code reads file contents as the
// natives read every other text. JNI_OK, or the failure of RegisterNatives
// with its exception pending.
jint registerDecoder(JNIEnv *env, jclass cls);

}  // namespace orv::text

#endif
