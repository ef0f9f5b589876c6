// Fuzzing target fuzz_regimport: the bytes are a .reg text for regtool
// import. A text that does not parse names a line of the text (1 to its last
// line) and a reason; one that parses is applied to an empty scratch
// registry, and the export of HKEY_LOCAL_MACHINE must parse again into the
// same keys and values the import asked for (a model kept beside it), with
// every key within the registry's depth. Works inside one transaction that
// is rolled back, so each input starts from an empty registry.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fold.h"
#include "regstore.h"
#include "regtext.h"
#include "support.h"

namespace {

// What a work function returns to have its transaction rolled back.
constexpr LONG kRollBack = 0x4F525600;

// HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes.
const std::vector<std::string> kClassesRoot = {"SOFTWARE", "Classes"};

struct StoredValue {
    DWORD type;
    std::string data;
    bool operator==(const StoredValue &o) const { return type == o.type && data == o.data; }
};

// The registry as the changes leave it: each key by its path below HKLM
// ("" for HKLM, "\\A\\B" below it, names folded) to its values (folded
// name to value).
using Model = std::map<std::string, std::map<std::string, StoredValue>>;

std::string foldedPath(const regtext::KeyPath &key) {
    std::string path;
    if (key.classesRoot)
        for (const std::string &name : kClassesRoot) path += "\\" + orvplat::foldName(name);
    for (const std::string &name : key.names) path += "\\" + orvplat::foldName(name);
    return path;
}

// Makes a key and every key above it.
void makeKey(Model &model, const std::string &path) {
    for (size_t end = path.size();; end = path.rfind('\\', end - 1)) {
        if (!model.emplace(path.substr(0, end), std::map<std::string, StoredValue>()).second || end == 0) return;
    }
}

// Applies the changes to the model as regtext::apply does to the store.
Model modelOf(const std::vector<regtext::Change> &changes) {
    Model model;
    model[""];   // HKEY_LOCAL_MACHINE is always there
    std::string current;
    for (const regtext::Change &c : changes) {
        std::string path = foldedPath(c.key);
        switch (c.kind) {
        case regtext::Change::OpenKey:
            makeKey(model, path);
            current = path;
            break;
        case regtext::Change::DeleteKey:
            // Keys that begin with the path lie together; those below it are gone.
            for (auto it = model.lower_bound(path); it != model.end() && it->first.compare(0, path.size(), path) == 0;) {
                const std::string &key = it->first;
                it = key.size() == path.size() || key[path.size()] == '\\' ? model.erase(it) : std::next(it);
            }
            break;
        case regtext::Change::SetValue:
            model[current][orvplat::foldName(c.name)] = {c.type, c.data};
            break;
        case regtext::Change::DeleteValue:
            model[current].erase(orvplat::foldName(c.name));
            break;
        }
    }
    return model;
}

size_t depthOf(const std::string &path) { return std::count(path.begin(), path.end(), '\\'); }

size_t linesIn(const std::string &text) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

LONG importAndExport(orvreg::Store &store, const std::vector<regtext::Change> &changes) {
    LONG rc = store.deleteTree(orvreg::kMachineRoot, true);
    if (rc != ERROR_SUCCESS) fuzz::violated("the scratch registry cannot be emptied (" + std::to_string(rc) + ")");
    rc = regtext::apply(store, changes);
    if (rc != ERROR_SUCCESS) fuzz::violated("a text that parses is not applied (" + std::to_string(rc) + ")");
    std::string exported = std::string(regtext::kHeader) + "\n\n";
    std::string badKey;
    rc = regtext::exportTree(store, orvreg::kMachineRoot, "HKEY_LOCAL_MACHINE", exported, badKey);
    if (rc != ERROR_SUCCESS)
        fuzz::violated("the export after an import fails (" + std::to_string(rc) + ", key '" + badKey + "')");

    std::vector<regtext::Change> again;
    int line = 0;
    std::string problem;
    if (!regtext::parseRegText(exported, again, line, problem))
        fuzz::violated("the export does not parse: line " + std::to_string(line) + ": " + problem);
    for (const regtext::Change &c : again)
        if (c.kind == regtext::Change::DeleteKey || c.kind == regtext::Change::DeleteValue)
            fuzz::violated("the export deletes something");
    Model wanted = modelOf(changes), got = modelOf(again);
    for (const auto &entry : wanted)
        if (depthOf(entry.first) > ORV_REG_MAX_DEPTH) fuzz::violated("a key deeper than the registry holds was made");
    if (wanted != got) fuzz::violated("the export does not give back the keys and values imported");
    fuzz::note(std::to_string(changes.size()) + " changes, " + std::to_string(got.size()) + " keys exported");
    return kRollBack;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    setenv("ORVANE_REGISTRY", (fuzz::scratchFolder("regimport") + "/registry.db").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<regtext::Change> changes;
    int line = 0;
    std::string problem;
    if (!regtext::parseRegText(text, changes, line, problem)) {
        // A UTF-16 text has half as many bytes per line; the byte count bounds both.
        if (line < 1 || size_t(line) > linesIn(text)) fuzz::violated("a refusal names line " + std::to_string(line));
        if (problem.empty()) fuzz::violated("a refusal gives no reason");
        fuzz::note("refused at line " + std::to_string(line) + ": " + problem);
        return 0;
    }
    LONG rc = orvreg::transact(true, [&](orvreg::Store &store) { return importAndExport(store, changes); });
    if (rc != kRollBack) fuzz::violated("the scratch registry cannot be used (" + std::to_string(rc) + ")");
    return 0;
}
