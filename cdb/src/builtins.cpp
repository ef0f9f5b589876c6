// Evaluator layer: the built-in functions (see builtins.h).
// Numeric conversions, and "new" / "remove", which reach the model through
// instances.h and the pending-removal list.
#include "builtins.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "eval.h"
#include "instances.h"
#include "records.h"

namespace cdb {

unsigned long gNewCounter = 0;

namespace {

struct BuiltinEntry {
    const char *name;
    BuiltinFxn fxn;
};
BuiltinEntry gBuiltins[kMaxBuiltins];
int gBuiltinCount = 0;

constexpr size_t kNewNamePrefix = 16;   // module names are cut to this many characters

// A float truncated toward zero to a 32-bit integer; out of range (and NaN)
// gives the "integer indefinite" -2147483648 as the target compiler did.
int32_t truncToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return int32_t(value);
}

bool oneFloat(const Value *args) { return args[0].kind == VK_INT && args[0].i >= 1 && args[1].kind == VK_FLOAT; }
bool oneNumber(const Value *args) {
    return args[0].kind == VK_INT && args[0].i >= 1 && (args[1].kind == VK_FLOAT || args[1].kind == VK_INT);
}

Value builtinCeil(const Value *args) {
    return oneFloat(args) ? valFloat(std::ceil(args[1].f)) : valErr();
}
Value builtinFloor(const Value *args) {
    return oneFloat(args) ? valFloat(std::floor(args[1].f)) : valErr();
}
Value builtinTrunc(const Value *args) {
    return oneFloat(args) ? valFloat(float(truncToInt32(args[1].f))) : valErr();
}
Value builtinRound(const Value *args) {
    return oneFloat(args) ? valFloat(float(truncToInt32(double(args[1].f) + 0.5))) : valErr();
}
Value builtinInt(const Value *args) {
    if (!oneNumber(args)) return valErr();
    return args[1].kind == VK_INT ? args[1] : valInt(truncToInt32(args[1].f));
}
Value builtinFloat(const Value *args) {
    if (!oneNumber(args)) return valErr();
    return args[1].kind == VK_FLOAT ? args[1] : valFloat(float(uint32_t(args[1].i)));
}
Value builtinFloati(const Value *args) {
    if (!oneNumber(args)) return valErr();
    return args[1].kind == VK_FLOAT ? args[1] : valFloat(float(args[1].i));
}

bool exactlyOneRef(const Value *args, RecordKind kind) {
    return args[0].kind == VK_INT && args[0].i == 1 && args[1].kind == VK_REF &&
           args[1].ref->kind == kind && !args[1].ref->removed;
}

// new(module): an instance named <module cut to 16>_<counter in hex>.
Value builtinNew(const Value *args) {
    if (!exactlyOneRef(args, RK_MODULE)) return valErr();
    auto *module = static_cast<Module *>(args[1].ref);
    Db *db = currentDb();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%lx", gNewCounter++);
    std::string name(tokenText(module->name), 0, kNewNamePrefix);
    name += suffix;
    uint8_t changeLog = db->changeLog;
    db->changeLog = 0;
    Instance *instance = nullptr;
    int status = instanceCreate(name.c_str(), module, &instance);
    db->changeLog = changeLog;
    return status == 0 ? valRef(instance) : valErr();
}

// remove(instance): asks for the removal at the end of the CDB_prop call.
Value builtinRemove(const Value *args) {
    if (!exactlyOneRef(args, RK_INSTANCE)) return valErr();
    return listAppend(&currentDb()->pendingRemoval, args[1].ref) ? valInt(1) : valErr();
}

} // namespace

bool builtinRegister(const char *name, BuiltinFxn fxn) {
    for (int i = 0; i < gBuiltinCount; ++i) {
        if (std::strcmp(gBuiltins[i].name, name) == 0) {
            gBuiltins[i].fxn = fxn;
            return true;
        }
    }
    if (gBuiltinCount == kMaxBuiltins) return false;
    gBuiltins[gBuiltinCount++] = {name, fxn};
    return true;
}

void builtinsRegister() {
    builtinRegister("new", builtinNew);
    builtinRegister("remove", builtinRemove);
    builtinRegister("ceil", builtinCeil);
    builtinRegister("float", builtinFloat);
    builtinRegister("floati", builtinFloati);
    builtinRegister("floor", builtinFloor);
    builtinRegister("int", builtinInt);
    builtinRegister("round", builtinRound);
    builtinRegister("trunc", builtinTrunc);
}

BuiltinFxn builtinFind(const char *name) {
    for (int i = 0; i < gBuiltinCount; ++i)
        if (std::strcmp(gBuiltins[i].name, name) == 0) return gBuiltins[i].fxn;
    return nullptr;
}

} // namespace cdb
