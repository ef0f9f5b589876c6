// Java bridge: the library's own start and stop (JCDB_init, JCDB_exit),
// the class and field identifiers, the generator search path, sessions and
// traces (JCDB_initIDs, JCDB_create, JCDB_delete, JCDB_setDiagLevel,
// JCDB_status). Touches the session layer, the generator layer, the engine
// and the runtime.
#include "bridge.h"
#include "jcdb.h"
#include "cdb_diag.h"

#include "gen.h"
#include "gld.h"
#include "gs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#define JCDB_EXPORT extern "C" __attribute__((visibility("default")))

namespace jcdb {

GT_Obj gTraceJC;
JavaIds gIds;

namespace {

int gUseCount;
std::string gSearchPath;   // the generator search path; the loader keeps a pointer into it
bool gHavePath;

// The bridge's trace lines: printf to standard output, flushed at each
// line, so that they keep their place among the virtual machine's output.
int printAndFlush(const char *format, va_list args) {
    int n = std::vprintf(format, args);
    if (std::strchr(format, '\n') != nullptr) std::fflush(stdout);
    return n;
}

// One class as a global reference; null after an assertion report.
jclass findClass(JNIEnv *env, const char *name) {
    jclass local = env->FindClass(name);
    if (local == nullptr) {
        clearException(env);
        GT_assert("jcdb", __LINE__);
        return nullptr;
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// Resolves the eight field identifiers in their fixed order; stops at the
// first that is missing, with an assertion report.
void findFields(JNIEnv *env) {
    struct Wanted {
        jfieldID *id;
        jclass *cls;
        const char *name;
        const char *signature;
    };
    const Wanted fields[] = {
        {&gIds.elemDesc, &gIds.elemClass, "desc", "I"},     {&gIds.elemName, &gIds.elemClass, "name", "Ljava/lang/String;"},
        {&gIds.elemKind, &gIds.elemClass, "kind", "I"},     {&gIds.valueTag, &gIds.valueClass, "tag", "I"},
        {&gIds.valueIval, &gIds.valueClass, "ival", "I"},   {&gIds.valueFval, &gIds.valueClass, "fval", "D"},
        {&gIds.valueSval, &gIds.valueClass, "sval", "Ljava/lang/String;"},
        {&gIds.valueDesc, &gIds.valueClass, "desc", "I"},
    };
    int index = 0;
    for (const Wanted &f : fields) {
        *f.id = env->GetFieldID(*f.cls, f.name, f.signature);
        if (*f.id == nullptr) {
            clearException(env);
            GT_assert("jcdb", __LINE__);
            return;
        }
        if (traceOn(kTraceDetail)) GT_trace(&gTraceJC, "%d.%s FID = 0x%lx\n", index, f.name, addr(*f.id));
        index++;
    }
}

}  // namespace

}  // namespace jcdb

using namespace jcdb;

extern "C" {

__attribute__((visibility("default"))) void JCDB_init(void) {
    if (gUseCount++ > 0) return;
    GT_init();
    GT_Hooks hooks = *GT_serverHooks();
    hooks.print = printAndFlush;
    GT_setHooks(&hooks);
    CDB_init();
    GEN_init();
    GLD_init();
    UCDB_init();
    GT_create(&gTraceJC, "JC");
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "JCDB_init()\n");
    if (gHavePath) GLD_setpath(gSearchPath.c_str());
}

__attribute__((visibility("default"))) void JCDB_exit(void) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "JCDB_exit()\n");
    if (gUseCount == 0) return;   // an extra stop leaves the count alone
    if (--gUseCount > 0) return;
    CDB_exit();
    GEN_exit();
    GLD_exit();
    UCDB_exit();
    if (traceOn(kTraceDetail)) GT_trace(&gTraceJC, "JCDB_exit(): GS_size() == %d\n", int(GS_size()));
}

}  // extern "C"

JCDB_EXPORT void JNICALL Java_config_CDBFile_JCDB_1initIDs(JNIEnv *env, jobject, jstring libPath) {
    if (libPath != nullptr) {
        JavaText path(env, libPath);
        if (path.failed()) return;
        gSearchPath = path.get();
        gHavePath = true;
        // The first JCDB_init hands the path to the loader; after that the
        // loader must not keep a pointer into the replaced text.
        if (gUseCount > 0) GLD_setpath(gSearchPath.c_str());
    }
    JCDB_init();
    for (jclass cls : {gIds.valueClass, gIds.elemClass})
        if (cls != nullptr) env->DeleteGlobalRef(cls);
    gIds = JavaIds{};
    gIds.valueClass = findClass(env, "config/CDBFile$Value");
    if (gIds.valueClass == nullptr) return;
    gIds.elemClass = findClass(env, "config/CDBFile$Elem");
    if (gIds.elemClass == nullptr) return;
    if (traceOn(kTraceDetail))
        GT_trace(&gTraceJC, "class ids: value = 0x%lx, elem = 0x%lx\n", addr(gIds.valueClass), addr(gIds.elemClass));
    findFields(env);
}

JCDB_EXPORT jint JNICALL Java_config_CDBFile_JCDB_1create(JNIEnv *, jobject, jint flags) {
    if (traceOn(kTraceEntry)) GT_trace(&gTraceJC, "JCDB_create(0x%lx)\n", static_cast<unsigned long>(unsigned(flags)));
    UCDB_Opts opts{};
    opts.check = (flags & 1) ? 1 : 0;
    opts.error = (flags & 2) ? 1 : 0;
    opts.level = (flags & 4) ? 1 : 0;
    UCDB_Session *session = UCDB_create(&opts);
    jint handle = handleOf(session);
    if (handle == 0) UCDB_delete(session);
    return handle;
}

JCDB_EXPORT void JNICALL Java_config_CDBFile_JCDB_1delete(JNIEnv *env, jobject obj, jint session) {
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "JCDB_delete(0x%lx, 0x%lx, 0x%lx)\n", addr(env), addr(obj),
                 static_cast<unsigned long>(unsigned(session)));
    if (session == 0) return;
    UCDB_delete(releaseHandle(session));
}

JCDB_EXPORT void JNICALL Java_config_CDBFile_JCDB_1exit(JNIEnv *, jobject) { JCDB_exit(); }

JCDB_EXPORT jint JNICALL Java_config_CDBFile_JCDB_1setDiagLevel(JNIEnv *env, jobject, jint session, jint level) {
    if (traceOn(kTraceEntry))
        GT_trace(&gTraceJC, "JCDB_setDiagLevel(0x%lx, 0x%lx, 0x%lx)\n", addr(env),
                 static_cast<unsigned long>(unsigned(session)), static_cast<unsigned long>(unsigned(level)));
    UCDB_Session *s = sessionOf(session);
    return s ? UCDB_setDiagLevel(s, level) : 0;
}

JCDB_EXPORT jint JNICALL Java_config_CDBFile_JCDB_1status(JNIEnv *env, jobject, jstring traceMask) {
    JavaText mask(env, traceMask);
    if (mask.failed()) return 0;
    GT_set(mask.get());
    CDB_setTraceMask(mask.get());  // the engine's "CD" and "YM" live in libcdb.so's own copy
    return jint(GS_size());
}
