// Java bridge: conversions between engine records (CDB_Value, CDB_Elem)
// and the Java objects Value and Elem, Java texts, and pending exceptions.
// No conversion throws: exceptions the virtual machine raises are
// described and cleared.
#include "bridge.h"

#include "gs.h"

#include <cstring>
#include <vector>

namespace jcdb {

namespace {

// Decodes UTF-8 into UTF-16; a byte that starts no valid sequence is taken
// as a Latin-1 character, so any native text makes a Java string. The
// forms of Java's own UTF-8 (a surrogate as three bytes, NUL as C0 80) are
// read too, so a text taken from Java comes back unchanged.
std::vector<jchar> toUtf16(const char *text) {
    std::vector<jchar> out;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        // least is the smallest code point that a sequence of this length may encode; it serves to
        // reject overlong forms below.
        unsigned c = p[i], code = c, least = 0;
        size_t extra = 0;
        // The one overlong form let through: least stays 0, so C0 80 passes the later check as
        // code 0. Any other C0, and every C1, keeps extra at 0 and becomes a Latin-1 character.
        if (c == 0xC0 && i + 1 < n && p[i + 1] == 0x80) extra = 1, code = 0, least = 0;
        else if (c >= 0xC2 && c <= 0xDF) extra = 1, code = c & 0x1F, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2, code = c & 0x0F, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3, code = c & 0x07, least = 0x10000;
        // The last byte of the sequence must lie inside the text. For C3 A9 with n = 2, 0 + 1 < 2
        // holds and the loop below builds (3 << 6) | 0x29 = 0xE9.
        bool valid = extra > 0 && i + extra < n;
        for (size_t k = 1; valid && k <= extra; k++) {
            valid = (p[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // E0 80 80 decodes to 0, below its least of 0x800, and is refused. Surrogate codes are not
        // refused here: ED A0 80 gives the single unit D800, which keeps Java's three-byte halves
        // intact.
        valid = valid && code >= least && code <= 0x10FFFF;
        if (!valid) {
            // Only the first byte is consumed, so decoding resumes at the very next one: C3 41
            // gives U+00C3 and then the letter A.
            out.push_back(jchar(c));
            i++;
            continue;
        }
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D
            // give D83D and whose low ten bits 0x200 give DE00.
            code -= 0x10000;
            out.push_back(jchar(0xD800 + (code >> 10)));
            out.push_back(jchar(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(jchar(code));
        }
        i += extra + 1;
    }
    return out;
}

// A new object of a class through its no-argument constructor; null when
// the constructor is missing or the construction raised an exception.
jobject construct(JNIEnv *env, jclass cls) {
    if (cls == nullptr) return nullptr;
    jmethodID init = env->GetMethodID(cls, "<init>", "()V");
    if (init == nullptr) {
        // A failed lookup leaves an exception pending, and most JNI calls are not allowed until it
        // is cleared.
        clearException(env);
        return nullptr;
    }
    jobject object = env->NewObject(cls, init);
    if (clearException(env)) {
        if (object != nullptr) env->DeleteLocalRef(object);
        return nullptr;
    }
    return object;
}

jobject mkValue(JNIEnv *env) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "mkValue(0x%lx)\n", addr(env));
    return construct(env, gIds.valueClass);
}

jobject mkElem(JNIEnv *env) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "mkElem(0x%lx): elem class = 0x%lx\n", addr(env), addr(gIds.elemClass));
    return construct(env, gIds.elemClass);
}

// A native element as a new Elem; a missing element is kind 0, "", desc 0.
jobject c2jElem(JNIEnv *env, const CDB_Elem *elem) {
    static const CDB_Elem kNone = {0, "", 0};
    if (elem == nullptr) elem = &kNone;
    if (gIds.elemKind == nullptr) return nullptr;   // the Elem fields were not all found
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "c2jElem(0x%lx): name = '%s', desc = 0x%lx\n", addr(elem), elem->name ? elem->name : "",
                 static_cast<unsigned long>(elem->desc));
    jobject object = mkElem(env);
    if (object == nullptr) return nullptr;
    jstring name = newJavaString(env, elem->name ? elem->name : "");
    if (name == nullptr) {
        // Local references are dropped by hand on each path, because c2jElemArray calls this once
        // per element and they would otherwise pile up until the native method returns.
        env->DeleteLocalRef(object);
        return nullptr;
    }
    env->SetIntField(object, gIds.elemKind, elem->kind);
    env->SetIntField(object, gIds.elemDesc, jint(elem->desc));
    env->SetObjectField(object, gIds.elemName, name);
    env->DeleteLocalRef(name);
    return object;
}

}  // namespace

bool clearException(JNIEnv *env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

void JavaText::take(JNIEnv *env, jstring string) {
    // Meant for a holder that is still empty: a text taken earlier would be overwritten here
    // without being released.
    env_ = env;
    string_ = string;
    chars_ = string ? env->GetStringUTFChars(string, nullptr) : nullptr;
    if (string != nullptr && chars_ == nullptr) clearException(env);
}

JavaText::~JavaText() {
    // The characters go first, since releasing them needs the string reference. That reference is
    // deleted only when ownsRef_ is set, as j2cValue does; a string passed in by a caller stays
    // the caller's.
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
    if (ownsRef_ && string_ != nullptr) env_->DeleteLocalRef(string_);
}

jstring newJavaString(JNIEnv *env, const char *text) {
    // Goes through UTF-16 and NewString because NewStringUTF expects Java's modified UTF-8, which
    // native text need not be.
    std::vector<jchar> chars = toUtf16(text ? text : "");
    jstring s = env->NewString(chars.data(), jsize(chars.size()));
    if (clearException(env)) return nullptr;
    return s;
}

jobject c2jValue(JNIEnv *env, const CDB_Value &v) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "c2jValue(0x%lx, 0x%lx)\n", addr(env), addr(&v));
    // Refused before any Java object is made, so there is nothing to release on this path.
    if (v.tag == CDB_TAG_SEQUENCE || v.tag < 0 || v.tag > CDB_TAG_STRING) return nullptr;
    if (gIds.valueDesc == nullptr) return nullptr;   // the Value fields were not all found
    jobject object = mkValue(env);
    if (object == nullptr) return nullptr;
    // Only the fields that belong to the tag are set below; the others keep what the Java
    // constructor gave them.
    env->SetIntField(object, gIds.valueTag, v.tag);
    switch (v.tag) {
    case CDB_TAG_INTEGER: env->SetIntField(object, gIds.valueIval, v.ival); break;
    case CDB_TAG_FLOAT: env->SetDoubleField(object, gIds.valueFval, double(v.fval)); break;
    case CDB_TAG_EXTERN:
    case CDB_TAG_REFERENCE:
    case CDB_TAG_STRING:
        if (jstring s = newJavaString(env, v.sval)) {
            env->SetObjectField(object, gIds.valueSval, s);
            env->DeleteLocalRef(s);
        }
        // A desc of 0x80000000 or more turns negative in Java but keeps its bits, and the uint32_t
        // cast in j2cValue restores it.
        if (v.tag == CDB_TAG_REFERENCE) env->SetIntField(object, gIds.valueDesc, jint(v.desc));
        break;
    default: break;
    }
    if (traceOn(kTraceDetail))
        GT_trace(&gTraceJC, "c2jValue: jval = 0x%lx; tag = %d, sval = 0x%lx, ival = %d, desc = 0x%lx\n", addr(object),
                 v.tag, addr(v.sval), v.ival, static_cast<unsigned long>(v.desc));
    return object;
}

void j2cValue(JNIEnv *env, jobject value, CDB_Value &out, JavaText &holder) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "j2cValue(0x%lx, 0x%lx)\n", addr(env), addr(value));
    // Reset before the early return, so that no old content survives in out. sval starts as an
    // empty literal, not null, because the trace at the end prints it with %s.
    out = CDB_Value{};
    out.sval = "";
    if (value == nullptr || gIds.valueDesc == nullptr) return;   // err
    jint tag = env->GetIntField(value, gIds.valueTag);
    // A sequence is not among the accepted tags, so it becomes err just like an unknown number.
    bool known = tag == CDB_TAG_INTEGER || tag == CDB_TAG_FLOAT || tag == CDB_TAG_EXTERN || tag == CDB_TAG_NIL ||
                 tag == CDB_TAG_REFERENCE || tag == CDB_TAG_STRING;
    out.tag = known ? tag : CDB_TAG_ERR;
    // Nil needs no more fields. The other tags, err included, get ival, fval and sval whether or
    // not the tag uses them, while desc is read for a reference alone.
    if (out.tag != CDB_TAG_NIL) {
        if (out.tag == CDB_TAG_REFERENCE) out.desc = uint32_t(env->GetIntField(value, gIds.valueDesc));
        out.ival = env->GetIntField(value, gIds.valueIval);
        out.fval = float(env->GetDoubleField(value, gIds.valueFval));
        auto sval = static_cast<jstring>(env->GetObjectField(value, gIds.valueSval));
        if (sval != nullptr) {
            holder.take(env, sval);
            // GetObjectField returned a new local reference, which the holder must now delete.
            // out.sval points into the holder's characters, so out may be used only while the
            // holder lives.
            holder.ownsRef_ = true;
            if (holder.get() != nullptr) out.sval = holder.get();
        }
    }
    if (traceOn(kTraceDetail))
        GT_trace(&gTraceJC, "j2cValue: tag = %d, ival = %d, sval = '%s', desc = 0x%lx\n", out.tag, out.ival, out.sval,
                 static_cast<unsigned long>(out.desc));
}

jobjectArray c2jElemArray(JNIEnv *env, const CDB_Elem *elems, int count) {
    jobjectArray array = nullptr;
    // A count of 0 with a non-null elems gives an empty array, not null.
    if (elems != nullptr && count >= 0 && gIds.elemClass != nullptr) {
        array = env->NewObjectArray(count, gIds.elemClass, nullptr);
        if (clearException(env)) array = nullptr;
        for (int i = 0; array != nullptr && i < count; i++) {
            jobject elem = c2jElem(env, &elems[i]);
            // All or nothing: one element that cannot be made discards the whole array, so Java
            // never sees one with gaps.
            if (elem == nullptr) {
                env->DeleteLocalRef(array);
                array = nullptr;
                break;
            }
            env->SetObjectArrayElement(array, i, elem);
            // The array keeps its own reference to the element, so the local one can go, and the
            // number of live local references does not grow with count.
            env->DeleteLocalRef(elem);
        }
    }
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "c2jElemArray(0x%lx, 0x%lx, %d): 0x%lx\n", addr(env), addr(elems), count, addr(array));
    return array;
}

}  // namespace jcdb
