// Java bridge: the natives of config.CDBFile that work on a session. Each
// converts its arguments, forwards to the session layer (ucdb.h) and
// converts the result; none throws a Java exception.
#include "bridge.h"

#include "gs.h"

#include <memory>

// extern "C" keeps the C++ compiler from mangling the names, and default visibility keeps the
// functions exported even in a build that hides symbols; without either, the JVM could not find
// them by name. In those names "_1" is the JNI spelling of an underscore, so JCDB_1load implements
// the Java method JCDB_load.
#define JCDB_EXPORT extern "C" __attribute__((visibility("default")))

using namespace jcdb;

namespace {

// A status text as a new Java string (null only when it cannot be made).
jstring statusText(JNIEnv *env, const char *text) { return newJavaString(env, text); }

// Lists: the native array becomes an Elem[] and is freed.
jobjectArray elemArray(JNIEnv *env, CDB_Elem *elems, int count) {
    // A null list gives Java a null array, not an empty one. The conversion reads elems, so it has
    // to come before the free.
    jobjectArray array = elems ? c2jElemArray(env, elems, count) : nullptr;
    UCDB_free(elems);
    return array;
}

// Converts a zeroed CDB_Value. JCDB_prop returns it for refused arguments, so Java receives
// whatever c2jValue makes of an empty value; JCDB_get reaches the same result through its own
// zeroed value.
jobject errValue(JNIEnv *env) {
    CDB_Value err{};
    return c2jValue(env, err);
}

}  // namespace

// Java can see two kinds of failure: a null reference when the path could not be converted, and a
// status text for everything else, including a null path.
JCDB_EXPORT jstring JNICALL Java_config_CDBFile_JCDB_1load(JNIEnv *env, jobject obj, jint session, jstring path) {
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "JCDB_load(0x%lx, 0x%lx, 0x%lx, 0x%lx)\n", addr(env), addr(obj),
                 static_cast<unsigned long>(unsigned(session)), addr(path));
    JavaText file(env, path);
    if (file.failed()) return nullptr;
    UCDB_Session *s = sessionOf(session);
    // Both tests come before file.get() is used. sessionOf gives null for a handle it can't
    // resolve.
    if (s == nullptr || file.isNull()) return statusText(env, "invalid parameters passed to JNI JCDB_load()");
    return statusText(env, UCDB_load(s, file.get()));
}

// Follows the same null-or-text contract as JCDB_load, but writes no entry trace.
JCDB_EXPORT jstring JNICALL Java_config_CDBFile_JCDB_1save(JNIEnv *env, jobject, jint session, jstring path) {
    JavaText file(env, path);
    if (file.failed()) return nullptr;
    UCDB_Session *s = sessionOf(session);
    if (s == nullptr || file.isNull()) return statusText(env, "invalid parameters passed to JNI JCDB_save()");
    return statusText(env, UCDB_save(s, file.get()));
}

JCDB_EXPORT jstring JNICALL Java_config_CDBFile_JCDB_1gen(JNIEnv *env, jobject obj, jint session, jstring cdbPath,
                                                          jstring genArg) {
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "JCDB_gen(0x%lx, 0x%lx, 0x%lx, 0x%lx, 0x%lx)\n", addr(env), addr(obj),
                 static_cast<unsigned long>(unsigned(session)), addr(cdbPath), addr(genArg));
    JavaText path(env, cdbPath);
    if (path.failed()) return nullptr;
    JavaText arg(env, genArg);
    if (arg.failed()) return nullptr;
    UCDB_Session *s = sessionOf(session);
    if (s == nullptr || path.isNull()) return statusText(env, "invalid parameters passed to JNI JCDB_gen()");
    // Only the path is mandatory. A null generator argument is passed on as an empty string, so
    // UCDB_gen gets a real string in both cases.
    return statusText(env, UCDB_gen(s, path.get(), arg.isNull() ? "" : arg.get()));
}

JCDB_EXPORT jobjectArray JNICALL Java_config_CDBFile_JCDB_1instances(JNIEnv *env, jobject, jint session,
                                                                     jstring module) {
    JavaText name(env, module);
    if (name.failed()) return nullptr;
    // Starts at 0 so that elemArray has a defined count even if the session layer returns without
    // writing one.
    int count = 0;
    // Neither the session nor a null module name is refused here; both go on to the session layer,
    // whose answer decides. JCDB_moduleFields, in contrast, returns early on a null name.
    CDB_Elem *elems = UCDB_getInstances(sessionOf(session), name.get(), &count);
    return elemArray(env, elems, count);
}

JCDB_EXPORT jobjectArray JNICALL Java_config_CDBFile_JCDB_1moduleFields(JNIEnv *env, jobject, jint session,
                                                                        jstring module, jint kind) {
    JavaText name(env, module);
    // A failed conversion and a null name look alike to the Java caller: both give a null array.
    if (name.failed() || name.isNull()) return nullptr;
    int count = 0;
    CDB_Elem *elems = UCDB_getFields(sessionOf(session), name.get(), kind, &count);
    return elemArray(env, elems, count);
}

JCDB_EXPORT jobjectArray JNICALL Java_config_CDBFile_JCDB_1externs(JNIEnv *env, jobject, jint session) {
    int count = 0;
    CDB_Elem *elems = UCDB_getExterns(sessionOf(session), &count);
    return elemArray(env, elems, count);
}

// Returns 0 for each failure, whether a bad conversion, a null module or an element that isn't
// found. JCDB_get, JCDB_set and JCDB_prop refuse 0 as an object, so the result can be passed to
// them unchecked. A null instance is not refused but handed to UCDB_getElem.
JCDB_EXPORT jint JNICALL Java_config_CDBFile_JCDB_1getElemDesc(JNIEnv *env, jobject, jint session, jstring module,
                                                               jstring instance) {
    JavaText moduleName(env, module);
    if (moduleName.failed() || moduleName.isNull()) return 0;
    JavaText instanceName(env, instance);
    if (instanceName.failed()) return 0;
    CDB_Elem found{};
    if (!UCDB_getElem(sessionOf(session), moduleName.get(), instanceName.get(), &found)) return 0;
    // Java has no unsigned int, so a descriptor above 0x7fffffff would show there as a negative
    // number. The uint32_t casts in JCDB_get, JCDB_set and JCDB_prop restore the same bits.
    return jint(found.desc);
}

JCDB_EXPORT jobject JNICALL Java_config_CDBFile_JCDB_1get(JNIEnv *env, jobject, jint session, jint object,
                                                          jint field) {
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "JCDB_get(0x%lx, 0x%lx, 0x%lx, 0x%lx)\n", addr(env),
                 static_cast<unsigned long>(unsigned(session)), static_cast<unsigned long>(unsigned(object)),
                 static_cast<unsigned long>(unsigned(field)));
    // Zeroed first because it is converted on every path: with a zero argument UCDB_get is
    // skipped, and its return value is not looked at otherwise.
    CDB_Value value{};
    if (session != 0 && object != 0 && field != 0)
        UCDB_get(sessionOf(session), uint32_t(object), uint32_t(field), &value);
    return c2jValue(env, value);
}

JCDB_EXPORT jstring JNICALL Java_config_CDBFile_JCDB_1set(JNIEnv *env, jobject, jint session, jint object,
                                                          jint field, jobject value) {
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "JCDB_set(0x%lx, 0x%lx, 0x%lx, 0x%lx, 0x%lx)\n", addr(env),
                 static_cast<unsigned long>(unsigned(session)), static_cast<unsigned long>(unsigned(object)),
                 static_cast<unsigned long>(unsigned(field)), addr(value));
    // The raw handles are tested before anything is converted, and a null value is stopped here so
    // that j2cValue isn't called with it.
    if (session == 0 || object == 0 || field == 0 || value == nullptr)
        return statusText(env, "invalid parameters passed to JNI JCDB_set()");
    // j2cValue keeps converted text in the holder, so the holder must live until UCDB_set has
    // returned.
    JavaText holder;
    CDB_Value native{};
    j2cValue(env, value, native, holder);
    if (holder.failed()) return nullptr;
    return statusText(env, UCDB_set(sessionOf(session), uint32_t(object), uint32_t(field), &native));
}

JCDB_EXPORT jstring JNICALL Java_config_CDBFile_JCDB_1new(JNIEnv *env, jobject, jint session, jstring name,
                                                          jstring type) {
    JavaText instance(env, name);
    if (instance.failed()) return nullptr;
    JavaText module(env, type);
    if (module.failed()) return nullptr;
    UCDB_Session *s = sessionOf(session);
    // Both names are required. The Java order is name, then type, which become the instance and
    // its module for UCDB_new.
    if (s == nullptr || instance.isNull() || module.isNull())
        return statusText(env, "invalid parameters passed to JNI JCDB_new()");
    return statusText(env, UCDB_new(s, instance.get(), module.get()));
}

JCDB_EXPORT jstring JNICALL Java_config_CDBFile_JCDB_1rem(JNIEnv *env, jobject, jint session, jstring name) {
    JavaText instance(env, name);
    if (instance.failed()) return nullptr;
    UCDB_Session *s = sessionOf(session);
    if (s == nullptr || instance.isNull()) return statusText(env, "invalid parameters passed to JNI JCDB_rem()");
    return statusText(env, UCDB_remove(s, instance.get()));
}

// Returns null only when a text cannot be converted or c2jValue gives null; refused arguments give
// errValue instead.
JCDB_EXPORT jobject JNICALL Java_config_CDBFile_JCDB_1prop(JNIEnv *env, jobject, jint session, jstring prop,
                                                           jint owner, jint self, jobjectArray args) {
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "JCDB_1prop(0x%lx, 0x%lx, 0x%lx, 0x%lx, 0x%lx, 0x%lx)\n", addr(env),
                 static_cast<unsigned long>(unsigned(session)), addr(prop), static_cast<unsigned long>(unsigned(owner)),
                 static_cast<unsigned long>(unsigned(self)), addr(args));
    if (session == 0 || owner == 0 || self == 0) return errValue(env);
    JavaText name(env, prop);
    if (name.failed()) return nullptr;
    if (name.isNull()) return errValue(env);
    int count = args != nullptr ? int(env->GetArrayLength(args)) : 0;
    auto *values = count > 0 ? static_cast<CDB_Value *>(GS_alloc(sizeof(CDB_Value) * size_t(count))) : nullptr;
    if (values == nullptr) count = 0;   // no memory, or nothing to convert: no arguments
    // One holder for each argument, at the same index as its value. They stay alive until the
    // function returns, and so through the UCDB_prop call that reads the values.
    std::unique_ptr<JavaText[]> holders(count > 0 ? new JavaText[size_t(count)] : nullptr);
    for (int i = 0; i < count; i++) {
        jobject element = env->GetObjectArrayElement(args, i);
        // Most JNI calls are not allowed while an exception is pending, so it is cleared before
        // the loop goes on. The argument is then converted as a null.
        if (clearException(env)) element = nullptr;
        j2cValue(env, element, values[i], holders[size_t(i)]);
        // Local references otherwise last until the native returns, so a long argument array could
        // fill the JVM's local reference table.
        if (element != nullptr) env->DeleteLocalRef(element);
        if (holders[size_t(i)].failed()) {
            // values is a raw block and needs freeing on this early return too; the holders are
            // released by their unique_ptr.
            GS_free(values);
            return nullptr;
        }
    }
    CDB_Value result{};
    UCDB_prop(sessionOf(session), name.get(), uint32_t(owner), uint32_t(self), values, count, &result);
    GS_free(values);
    return c2jValue(env, result);
}
