// Fuzzing target fuzz_props: a database that loads answers every read of a
// field, every property call (with a few argument sets), instance creation
// and removal, stores and saving with a status and a well-formed value;
// never a crash or a hang (the step limit stops loops that never end), and
// no memory is kept once the database is deleted.
#include <cstring>
#include <string>
#include <vector>

#include "cdb.h"
#include "engine.h"
#include "support.h"

namespace {

constexpr long kStepLimit = 20000;   // per evaluation; keeps the work of one input bounded
constexpr size_t kMaxNames = 48;     // candidate property names taken from the input
constexpr int kMaxElements = 16;     // elements of each kind visited per module

volatile size_t gTextBytes = 0;   // texts are measured, so a bad pointer shows under the sanitizers

struct Module {
    CDB_Elem elem;
    std::vector<CDB_Elem> globals, fields, instances;
};

std::vector<CDB_Elem> scanAll(int kind, CDB_Elem *scope) {
    std::vector<CDB_Elem> elements;
    int count = CDB_scan(kind, scope);
    if (count < 0) fuzz::violated("CDB_scan returned " + std::to_string(count));
    CDB_Elem out{};
    while (int(elements.size()) < kMaxElements && CDB_next(kind, &out) > 0) {
        if (out.kind != kind || !out.name || out.desc == 0) fuzz::violated("CDB_next gave a malformed element");
        gTextBytes = gTextBytes + std::strlen(out.name);
        elements.push_back(out);
    }
    return elements;
}

// A value's texts must be readable and its tag one of the eight.
void checkValue(const CDB_Value &value, const char *what) {
    if (value.tag < CDB_TAG_ERR || value.tag > CDB_TAG_STRING)
        fuzz::violated(std::string(what) + " gave the tag " + std::to_string(value.tag));
    bool named = value.tag == CDB_TAG_EXTERN || value.tag == CDB_TAG_STRING || value.tag == CDB_TAG_REFERENCE;
    if (named && !value.sval) fuzz::violated(std::string(what) + " gave a value without its text");
    if (value.sval) gTextBytes = gTextBytes + std::strlen(value.sval);
    if (value.tag == CDB_TAG_REFERENCE) {
        CDB_Elem elem{-1, "<Unknown>", 0};
        CDB_desc2Elem(value.desc, &elem);
    }
}

void expectStatus(int status, std::initializer_list<int> allowed, const char *what) {
    for (int ok : allowed)
        if (status == ok) return;
    fuzz::violated(std::string(what) + " returned " + std::to_string(status));
}

CDB_Value read(CDB_Elem owner, CDB_Elem field) {
    CDB_Value value{};
    int status = CDB_get(&owner, &field, &value);
    expectStatus(status, {CDB_OK, CDB_INVALID}, "CDB_get");
    if (status == CDB_OK) checkValue(value, "CDB_get");
    return value;
}

std::vector<Module> walk() {
    std::vector<Module> modules;
    for (CDB_Elem &m : scanAll(CDB_KIND_MODULE, nullptr)) {
        Module module{m, scanAll(CDB_KIND_GLOBAL, &m), scanAll(CDB_KIND_INSTFIELD, &m),
                      scanAll(CDB_KIND_INSTANCE, &m)};
        modules.push_back(module);
    }
    return modules;
}

// Every global field of every module, every instance field of every instance.
void readEverything(const std::vector<Module> &modules, CDB_Value *sequence) {
    for (const Module &m : modules) {
        for (const CDB_Elem &g : m.globals) read(m.elem, g);
        for (const CDB_Elem &i : m.instances)
            for (const CDB_Elem &f : m.fields) {
                CDB_Value value = read(i, f);
                if (value.tag == CDB_TAG_SEQUENCE) *sequence = value;
            }
    }
}

CDB_Value value(int tag, int ival = 0, const char *sval = nullptr, uint32_t desc = 0) {
    CDB_Value v{};
    v.tag = tag;
    v.ival = ival;
    v.fval = 2.5f;
    v.sval = sval;
    v.desc = desc;
    return v;
}

// Calls `name` on each module and field, for the module and its first instances.
void callEverywhere(const std::string &name, const std::vector<Module> &modules) {
    auto call = [&](CDB_Elem owner, CDB_Elem self) {
        CDB_Value out{};
        int status = CDB_prop(name.c_str(), &owner, &self, &out);
        expectStatus(status, {CDB_OK, CDB_INVALID, CDB_NOTFOUND}, "CDB_prop");
        if (status == CDB_OK) checkValue(out, "CDB_prop");
        return status;
    };
    for (const Module &m : modules) {
        std::vector<CDB_Elem> selves{m.elem};
        for (size_t i = 0; i < m.instances.size() && i < 3; ++i) selves.push_back(m.instances[i]);
        std::vector<CDB_Elem> owners{m.elem};
        owners.insert(owners.end(), m.globals.begin(), m.globals.end());
        owners.insert(owners.end(), m.fields.begin(), m.fields.end());
        for (const CDB_Elem &owner : owners) {
            if (call(owner, m.elem) == CDB_NOTFOUND) continue;
            for (size_t s = 1; s < selves.size(); ++s) call(owner, selves[s]);
        }
    }
}

// Stores of each kind of value: an integer or a text comes back as stored.
void storeAndReadBack(const std::vector<Module> &modules) {
    for (const Module &m : modules) {
        if (m.instances.empty() || m.fields.empty()) continue;
        CDB_Elem owner = m.instances[0], field = m.fields[0];
        CDB_Value seven = value(CDB_TAG_INTEGER, 7), text = value(CDB_TAG_STRING, 0, "fuzz \"text\"\\");
        if (CDB_set(&owner, &field, &seven) != CDB_OK) continue;   // removed by a property
        CDB_Value back = read(owner, field);
        if (back.tag != CDB_TAG_INTEGER || back.ival != 7) fuzz::violated("a stored integer did not come back");
        expectStatus(CDB_set(&owner, &field, &text), {CDB_OK, CDB_NOMEMORY}, "CDB_set");
        back = read(owner, field);
        if (back.tag != CDB_TAG_STRING || std::strcmp(back.sval, text.sval) != 0)
            fuzz::violated("a stored text did not come back");
        CDB_Value nil = value(CDB_TAG_NIL);
        expectStatus(CDB_set(&owner, &field, &nil), {CDB_OK}, "CDB_set");
        read(owner, field);
    }
}

// An instance of every module, read and removed again.
void createAndRemove(const std::vector<Module> &modules) {
    for (const Module &m : modules) {
        CDB_Elem module = m.elem, made{};
        int status = CDB_new("fuzz_made", &module, &made);
        expectStatus(status, {CDB_OK, CDB_NAMEUSED, CDB_INVALID}, "CDB_new");
        if (status != CDB_OK) continue;
        for (const CDB_Elem &f : m.fields) read(made, f);
        expectStatus(CDB_rem(&made), {CDB_OK}, "CDB_rem of a new instance");
    }
}

void exercise(const uint8_t *data, size_t size) {
    std::vector<Module> modules = walk();
    CDB_Value sequence = value(CDB_TAG_INTEGER, 3);
    readEverything(modules, &sequence);

    uint32_t someInstance = 0;
    for (const Module &m : modules)
        if (!m.instances.empty()) someInstance = m.instances[0].desc;
    std::vector<std::vector<CDB_Value>> argumentSets = {
        {},
        {value(CDB_TAG_INTEGER, 1)},
        {value(CDB_TAG_INTEGER, 0), value(CDB_TAG_STRING, 0, "x"), value(CDB_TAG_NIL), value(CDB_TAG_FLOAT),
         value(CDB_TAG_EXTERN, 0, "_fuzz"), value(CDB_TAG_INTEGER, -1), value(CDB_TAG_INTEGER, 0x7fffffff),
         value(CDB_TAG_STRING, 0, ""), value(CDB_TAG_INTEGER, int32_t(0x80000000u))},
        {sequence, someInstance ? value(CDB_TAG_REFERENCE, 0, nullptr, someInstance) : value(CDB_TAG_ERR)},
    };
    std::vector<std::string> names = fuzz::identifiersIn(data, size, kMaxNames);
    fuzz::note(std::to_string(modules.size()) + " modules, " + std::to_string(names.size()) + " names tried");
    for (auto &arguments : argumentSets) {
        expectStatus(CDB_bind(int(arguments.size()), arguments.data()), {CDB_OK, CDB_INVALID, CDB_NOMEMORY},
                     "CDB_bind");
        for (const std::string &name : names) callEverywhere(name, modules);
    }
    CDB_bind(0, nullptr);

    // Properties may have removed instances or made new ones: walk again.
    modules = walk();
    readEverything(modules, &sequence);
    storeAndReadBack(modules);
    createAndRemove(modules);
    if (FILE *sink = std::fopen("/dev/null", "w")) {
        CDB_save(sink);
        std::fclose(sink);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    fuzz::startEngine(kStepLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::InputDatabase db;
    fuzz::QuietStreams quiet;
    int status = fuzz::loadBytes(data, size, "fuzz.cdb");
    fuzz::note("loaded: " + std::to_string(status));
    if (status == 0) exercise(data, size);
    return 0;
}
