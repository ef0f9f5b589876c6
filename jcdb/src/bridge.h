// Java bridge internals: the class and field identifiers, the session
// handles given to Java, and the conversions between engine records and the
// Java objects config.CDBFile$Value and config.CDBFile$Elem. Used by the
// files of jcdb/src only.
#pragma once

#include "cdb.h"
#include "gt.h"
#include "ucdb.h"

#include <jni.h>

#include <string>

namespace jcdb {

// Trace classes of "JC".
constexpr int kTraceEntry = 0;
constexpr int kTraceDetail = 1;

extern GT_Obj gTraceJC;

inline bool traceOn(int bit) { return GT_query(&gTraceJC, bit) != 0; }
inline unsigned long addr(const void *p) { return reinterpret_cast<unsigned long>(p); }

// The two classes and eight fields, resolved once by JCDB_initIDs in the
// order below; resolution stops at the first that is missing, so elemKind
// and valueDesc being set means all of a class's fields are.
struct JavaIds {
    jclass valueClass;
    jclass elemClass;
    jfieldID elemDesc, elemName, elemKind;
    jfieldID valueTag, valueIval, valueFval, valueSval, valueDesc;
};
extern JavaIds gIds;

// Describes and clears a pending Java exception; true when there was one.
bool clearException(JNIEnv *env);

// A Java text taken in its UTF-8 form (standard UTF-8) for the length of a
// call.
class JavaText {
public:
    JavaText() = default;
    JavaText(JNIEnv *env, jstring string) { take(env, string); }
    ~JavaText();
    JavaText(const JavaText &) = delete;
    JavaText &operator=(const JavaText &) = delete;
    void take(JNIEnv *env, jstring string);
    // The text; null for a null string or one whose text was not obtained.
    const char *get() const { return obtained_ ? text_.c_str() : nullptr; }
    bool isNull() const { return string_ == nullptr; }
    // A string was given but its text could not be obtained.
    bool failed() const { return string_ != nullptr && !obtained_; }

private:
    JNIEnv *env_ = nullptr;
    jstring string_ = nullptr;
    std::string text_;
    bool obtained_ = false;
    bool ownsRef_ = false;
    friend void j2cValue(JNIEnv *, jobject, CDB_Value &, JavaText &);
};

// A new Java string of a native text under the tool set's text rule
// (orvjtext.h); null when it cannot be made (the exception cleared).
jstring newJavaString(JNIEnv *env, const char *text);

// Engine value -> new Value; null for a sequence, an unknown tag or a failure.
jobject c2jValue(JNIEnv *env, const CDB_Value &value);
// Value -> engine value; the text of sval stays in `holder` until it goes.
// A null object gives err.
void j2cValue(JNIEnv *env, jobject value, CDB_Value &out, JavaText &holder);
// Engine elements -> new Elem[] of the same length; null on any failure.
// A null array gives null.
jobjectArray c2jElemArray(JNIEnv *env, const CDB_Elem *elems, int count);

// Session handles given to Java: non-zero 32-bit numbers that name a live
// session, or nothing once it is deleted.
jint handleOf(UCDB_Session *session);
UCDB_Session *sessionOf(jint handle);
// Forgets a handle; the session it named, or null.
UCDB_Session *releaseHandle(jint handle);

}  // namespace jcdb
