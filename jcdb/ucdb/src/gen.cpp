// Generator layer: validation of every instance, the GlobalStatus stamps,
// and the generator library (loaded through the runtime loader, called on
// the engine's current database); and UCDB_gen, the session operation over
// it. Touches the engine through cdb.h only.
#include "gen.h"

#include "gld.h"
#include "gs.h"
#include "session.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#ifndef ORV_TOOLSET_VERSION
#define ORV_TOOLSET_VERSION "0"
#endif

namespace {

constexpr size_t kValidateLimit = 1024;  // name + template + buffer text + 2 must stay within this
constexpr size_t kDateSize = 32;         // the DATE text, terminating NUL included

using InitFxn = void (*)(void);
using GenerateFxn = int (*)(char *, char *, int);
using ExitFxn = void (*)(void);

int gUseCount;
GT_Obj gTraceGN;
GLD_Handle gLoaded;   // the generator left loaded by the last successful load

const char kVersionStamp[] = "jcdb (Orvane host tools) " ORV_TOOLSET_VERSION;

bool genTraceOn(int bit) { return GT_query(&gTraceGN, bit) != 0; }

// Calls CFG_exit of the loaded generator, if it has one, and unloads it.
void unloadGenerator() {
    if (gLoaded == nullptr) return;
    if (auto exitFxn = reinterpret_cast<ExitFxn>(GLD_getFxn(gLoaded, "CFG_exit"))) exitFxn();
    GLD_delete(gLoaded);
    gLoaded = nullptr;
}

// The instance "GlobalStatus" and its module; false when there is none.
bool findGlobalStatus(CDB_Elem *object, CDB_Elem *module) {
    return CDB_find("GlobalStatus", nullptr, object) == CDB_OK && object->kind == CDB_KIND_INSTANCE &&
           CDB_getType(object, module) == CDB_OK;
}

// Stores a text into a string field of GlobalStatus; false when it cannot.
bool setStatusText(CDB_Elem *object, CDB_Elem *module, const char *field, const char *text) {
    CDB_Elem f{};
    if (CDB_find(field, module, &f) != CDB_OK) return false;
    CDB_Value v{};
    v.tag = CDB_TAG_STRING;
    v.sval = text;
    return CDB_set(object, &f, &v) == CDB_OK;
}

// The local time in the layout of ctime, without its line end, in English
// whatever the locale.
std::string dateText() {
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (localtime_r(&now, &t) == nullptr) return "";
    char buffer[kDateSize];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.tm_wday % 7],
                  kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return buffer;
}

// The stamps: VELLVERS (a failure is ignored) and DATE. False when DATE
// cannot be set; true also when there is no GlobalStatus.
bool stampGlobalStatus() {
    CDB_Elem object{}, module{};
    if (!findGlobalStatus(&object, &module)) return true;
    setStatusText(&object, &module, "VELLVERS", kVersionStamp);
    std::string date = dateText();
    return !date.empty() && setStatusText(&object, &module, "DATE", date.c_str());
}

// A "validate" template made a line: "%s" becomes the instance's name,
// "%%" a percent sign, the rest is copied.
std::string expandTemplate(const char *tmpl, const char *name) {
    std::string line;
    for (const char *p = tmpl; *p != '\0'; p++) {
        if (p[0] == '%' && p[1] == 's') {
            line += name;
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            line += '%';
            p++;
        } else {
            line += *p;
        }
    }
    return line;
}

// Told of each instance whose "validate" reports a problem, with its
// module, its name and the template; false skips the rest of the module.
using ProblemVisitor = bool (*)(void *data, const CDB_Elem &instance, const char *name, const char *tmpl);

// Calls "validate" for every instance of every module (engine order,
// hidden modules too); returns how many reported a problem.
int visitValidation(ProblemVisitor visit, void *data) {
    int problems = 0;
    int n = 0;
    CDB_Elem *modules = ucdb::scanAll(CDB_KIND_MODULE, nullptr, &n);
    for (int m = 0; m < n; m++) {
        int count = 0;
        CDB_Elem *instances = ucdb::scanAll(CDB_KIND_INSTANCE, &modules[m], &count);
        for (int i = 0; i < count; i++) {
            std::string name = instances[i].name;   // "validate" may remove the instance
            CDB_Value arg{}, result{};
            arg.tag = CDB_TAG_REFERENCE;
            arg.desc = instances[i].desc;
            arg.sval = instances[i].name;
            if (CDB_bind(1, &arg) != CDB_OK) continue;
            if (CDB_prop("validate", &modules[m], &instances[i], &result) != CDB_OK) continue;
            if (result.tag != CDB_TAG_STRING || result.sval == nullptr || std::strncmp(result.sval, "ok", 2) == 0)
                continue;
            std::string tmpl = result.sval;
            CDB_Elem instance = instances[i];
            instance.name = name.c_str();
            problems++;
            if (!visit(data, instance, name.c_str(), tmpl.c_str())) break;
        }
        GS_free(instances);
    }
    GS_free(modules);
    return problems;
}

struct BufferLines {
    char *buffer;
    bool wrote = false;
};

// Appends the line of one problem to the buffer while the name, the
// template and the text already there fit in kValidateLimit.
bool appendProblem(void *data, const CDB_Elem &, const char *name, const char *tmpl) {
    auto *lines = static_cast<BufferLines *>(data);
    if (std::strlen(name) + std::strlen(tmpl) + std::strlen(lines->buffer) + 2 > kValidateLimit)
        return false;   // no room: the rest of this module is skipped
    std::string line = expandTemplate(tmpl, name) + "\n";
    size_t used = lines->wrote ? std::strlen(lines->buffer) : 0;
    std::snprintf(lines->buffer + used, UCDB_MESSAGE_SIZE - used, "%s", line.c_str());
    lines->wrote = true;
    return true;
}

// Validates every instance into the buffer; true when a line was written.
bool validateAll(char *buffer) {
    std::snprintf(buffer, UCDB_MESSAGE_SIZE, "ok");
    BufferLines lines{buffer};
    visitValidation(appendProblem, &lines);
    return lines.wrote;
}

struct ValidateCallback {
    GEN_ProblemFxn fxn;
    void *data;
};

bool reportProblem(void *data, const CDB_Elem &instance, const char *name, const char *tmpl) {
    auto *callback = static_cast<ValidateCallback *>(data);
    if (callback->fxn != nullptr) callback->fxn(callback->data, &instance, expandTemplate(tmpl, name).c_str());
    return true;
}

// Loads the generator, calls its CFG_init, and finds CFG_generate; null
// (with the library freed) when any of it fails.
GenerateFxn loadGenerator(const char *name) {
    GLD_Handle lib = (name != nullptr && *name != '\0') ? GLD_create(name) : nullptr;
    if (lib == nullptr) {
        if (genTraceOn(1)) GT_trace(&gTraceGN, "GLD_create('%s') failed\n", name ? name : "");
        return nullptr;
    }
    auto initFxn = reinterpret_cast<InitFxn>(GLD_getFxn(lib, "CFG_init"));
    if (initFxn == nullptr) {
        if (genTraceOn(1)) GT_trace(&gTraceGN, "GLD_getFxn('%s') failed\n", "CFG_init");
        GLD_delete(lib);
        return nullptr;
    }
    initFxn();
    auto generate = reinterpret_cast<GenerateFxn>(GLD_getFxn(lib, "CFG_generate"));
    if (generate == nullptr) {
        if (genTraceOn(1)) GT_trace(&gTraceGN, "GLD_getFxn('%s') failed\n", "CFG_generate");
        GLD_delete(lib);
        return nullptr;
    }
    gLoaded = lib;
    return generate;
}

// The generator's name: GlobalStatus.GENLIB when it holds a string.
std::string generatorName() {
    CDB_Elem object{}, module{}, field{};
    CDB_Value v{};
    if (findGlobalStatus(&object, &module) && CDB_find("GENLIB", &module, &field) == CDB_OK &&
        CDB_get(&object, &field, &v) == CDB_OK && v.tag == CDB_TAG_STRING && v.sval != nullptr)
        return v.sval;
    return GEN_DEFAULT_LIBRARY;
}

}  // namespace

extern "C" {

const char *GEN_versionStamp(void) { return kVersionStamp; }

int GEN_validate(GEN_ProblemFxn fxn, void *data) {
    ValidateCallback callback{fxn, data};
    return visitValidation(reportProblem, &callback);
}

void GEN_init(void) {
    if (gUseCount++ > 0) return;
    CDB_init();
    GT_init();
    GLD_init();
    GT_create(&gTraceGN, "GN");
}

void GEN_exit(void) {
    unloadGenerator();
    if (gUseCount == 0) return;
    if (--gUseCount > 0) return;
    GLD_exit();
    CDB_exit();
}

int GEN_config(const char *path, const char *arg, char *buffer) {
    if (genTraceOn(0)) GT_trace(&gTraceGN, "GEN_config('%s', '%s')\n", path ? path : "", arg ? arg : "");
    unloadGenerator();
    if (!stampGlobalStatus()) {
        if (genTraceOn(0)) GT_trace(&gTraceGN, "GEN_config failed to set date\n");
        if (buffer != nullptr)
            std::snprintf(buffer, UCDB_MESSAGE_SIZE, "Failed to generate config files: can't set GlobalStatus.DATE.");
        return GEN_NOBUFFER;
    }
    if (buffer == nullptr) return GEN_NOBUFFER;
    if (validateAll(buffer)) return GEN_INVALID;
    std::string name = generatorName();
    GenerateFxn generate = loadGenerator(name.c_str());
    if (generate == nullptr) {
        if (genTraceOn(0)) GT_trace(&gTraceGN, "GEN_config failed to load %s\n", name.c_str());
        std::snprintf(buffer, UCDB_MESSAGE_SIZE,
                      "Failed to generate config files: can't load the generator library '%s'.", name.c_str());
        return GEN_NOLIBRARY;
    }
    std::string pathText = path ? path : "", argText = arg ? arg : "";
    int status = generate(pathText.data(), argText.data(), 0);
    if (genTraceOn(0)) GT_trace(&gTraceGN, "GEN_config returned %d\n", status);
    std::snprintf(buffer, UCDB_MESSAGE_SIZE, "Failed to generate config files.");
    return status;
}

}  // extern "C"

extern "C" const char *UCDB_gen(UCDB_Session *s, const char *path, const char *arg) {
    if (s == nullptr || path == nullptr) return "invalid parameters passed to UCDB_gen()";
    ucdb::select(s);
    if (ucdb::traceOn(ucdb::kTraceEntry)) {
        GT_trace(&ucdb::gTraceUC, "UCDB_gen(0x%lx, %s, %s)\n", ucdb::traceAddress(s), path, ucdb::text(arg));
        GT_trace(&ucdb::gTraceUC, "gen(0x%x, %s, %s)\n", static_cast<unsigned>(ucdb::traceAddress(s->cdb)), path,
                 ucdb::text(arg));
    }
    if (GEN_config(path, arg, s->message) != 0) return s->message;
    if (ucdb::traceOn(ucdb::kTraceEntry)) GT_trace(&ucdb::gTraceUC, "GEN_config(%s, %s).\n", path, ucdb::text(arg));
    return ucdb::saveDatabase(path);
}
