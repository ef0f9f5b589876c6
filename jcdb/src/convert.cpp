// Java bridge: conversions between engine records (CDB_Value, CDB_Elem)
// and the Java objects Value and Elem, Java texts, and pending exceptions.
// No conversion throws: exceptions the virtual machine raises are
// described and cleared.
#include "bridge.h"

#include "gs.h"
#include "orvjtext.h"

namespace jcdb {

namespace {

// A new object of a class through its no-argument constructor; null when
// the constructor is missing or the construction raised an exception.
jobject construct(JNIEnv *env, jclass cls) {
    // A null class means JCDB_initIDs has not resolved it, since it resets gIds before the lookup.
    // JNI must not be called with a null class, so the callers get null here instead.
    if (cls == nullptr) return nullptr;
    jmethodID init = env->GetMethodID(cls, "<init>", "()V");
    if (init == nullptr) {
        // A failed lookup leaves a NoSuchMethodError pending, and few JNI calls are allowed until
        // it is cleared.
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
    // From here the element is all or nothing: if the name cannot be made, the half-built object
    // is released and null goes up to c2jElemArray, which then gives up its whole array.
    jobject object = mkElem(env);
    if (object == nullptr) return nullptr;
    jstring name = newJavaString(env, elem->name ? elem->name : "");
    if (name == nullptr) {
        env->DeleteLocalRef(object);
        return nullptr;
    }
    env->SetIntField(object, gIds.elemKind, elem->kind);
    // Java has no unsigned int, so a descriptor of 0x80000000 or more shows as a negative number
    // there; the bits stay the same.
    env->SetIntField(object, gIds.elemDesc, jint(elem->desc));
    env->SetObjectField(object, gIds.elemName, name);
    // The object now holds the name itself. Without this release a long array would pile up one
    // local reference per element until the native method returns.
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

// The text is copied into text_, so get() stays valid until the holder goes or takes another
// string. The reference itself is only borrowed unless j2cValue sets ownsRef_.
void JavaText::take(JNIEnv *env, jstring string) {
    env_ = env;
    string_ = string;
    if (string == nullptr) return;
    text_ = orv::text::utf8Of(env, string);
    obtained_ = !clearException(env);
}

JavaText::~JavaText() {
    // Strings passed in as native method arguments belong to the virtual machine; only the
    // reference j2cValue got from GetObjectField is released here.
    if (ownsRef_ && string_ != nullptr) env_->DeleteLocalRef(string_);
}

jstring newJavaString(JNIEnv *env, const char *text) {
    // A null text becomes the empty string, so a null result means failure and not a missing text.
    jstring s = orv::text::newJavaString(env, text ? text : "");
    if (clearException(env)) return nullptr;
    return s;
}

jobject c2jValue(JNIEnv *env, const CDB_Value &v) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "c2jValue(0x%lx, 0x%lx)\n", addr(env), addr(&v));
    // The range test takes CDB_TAG_STRING as the highest tag. A tag added above it would give null
    // until this line is changed.
    if (v.tag == CDB_TAG_SEQUENCE || v.tag < 0 || v.tag > CDB_TAG_STRING) return nullptr;
    if (gIds.valueDesc == nullptr) return nullptr;   // the Value fields were not all found
    jobject object = mkValue(env);
    if (object == nullptr) return nullptr;
    // Only the fields that belong to the tag are set. An integer 5 sets tag and ival, and the
    // others keep what the constructor gave them.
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
    out = CDB_Value{};
    // A non-null sval from the start lets the trace below print it with %s when the object has no
    // text.
    out.sval = "";
    if (value == nullptr || gIds.valueDesc == nullptr) return;   // err
    jint tag = env->GetIntField(value, gIds.valueTag);
    bool known = tag == CDB_TAG_INTEGER || tag == CDB_TAG_FLOAT || tag == CDB_TAG_EXTERN || tag == CDB_TAG_NIL ||
                 tag == CDB_TAG_REFERENCE || tag == CDB_TAG_STRING;
    // A sequence or an unknown tag turns into err, but its number and text fields are still copied
    // below; nil alone skips them.
    out.tag = known ? tag : CDB_TAG_ERR;
    if (out.tag != CDB_TAG_NIL) {
        if (out.tag == CDB_TAG_REFERENCE) out.desc = uint32_t(env->GetIntField(value, gIds.valueDesc));
        out.ival = env->GetIntField(value, gIds.valueIval);
        // Java holds a double and the engine a float, so precision is lost: 0.1 comes back as the
        // nearest float, about 0.100000001.
        out.fval = float(env->GetDoubleField(value, gIds.valueFval));
        auto sval = static_cast<jstring>(env->GetObjectField(value, gIds.valueSval));
        if (sval != nullptr) {
            holder.take(env, sval);
            // GetObjectField made a new local reference, so the holder must release it. The holder
            // also has to outlive `out`, whose sval points into it, and must not be reused for a
            // second value meanwhile.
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
    // A count of 0 with a non-null pointer gives an empty array, so callers can tell "no elements"
    // from the null of a failure.
    if (elems != nullptr && count >= 0 && gIds.elemClass != nullptr) {
        array = env->NewObjectArray(count, gIds.elemClass, nullptr);
        if (clearException(env)) array = nullptr;
        for (int i = 0; array != nullptr && i < count; i++) {
            jobject elem = c2jElem(env, &elems[i]);
            if (elem == nullptr) {
                // One element that cannot be made drops the whole array, so Java does not see an
                // array with null gaps.
                env->DeleteLocalRef(array);
                array = nullptr;
                break;
            }
            env->SetObjectArrayElement(array, i, elem);
            env->DeleteLocalRef(elem);
        }
    }
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "c2jElemArray(0x%lx, 0x%lx, %d): 0x%lx\n", addr(env), addr(elems), count, addr(array));
    return array;
}

}  // namespace jcdb
