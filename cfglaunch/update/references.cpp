// User-interface library, update part: recording extension modules'
// references before a seed update and pointing them at what replaced their
// objects afterwards. Reads and stores values of the engine's current
// database (libcdb.so); touches no file.
#include "references.h"

#include <algorithm>

#include "cdb.h"

namespace cfgupd {
namespace {

// The marker property ECD_add gives every type of a module.
constexpr char kModuleMarker[] = "XmodName";
constexpr char kMemberTest[] = "MemberTest";
// The fields that give an object its place in memory.
constexpr char kBaseField[] = "base";
constexpr char kLengthField[] = "len";

std::vector<CDB_Elem> elements(int kind, CDB_Elem *scope) {
    std::vector<CDB_Elem> found;
    int count = CDB_scan(kind, scope);
    CDB_Elem each{};
    while (count-- > 0 && CDB_next(kind, &each) > 0) found.push_back(each);
    return found;
}

// The module name a type is marked with, "" for the kernel's own types.
std::string markerOf(CDB_Elem &type) {
    CDB_Value value{};
    if (CDB_prop(kModuleMarker, &type, &type, &value) != CDB_OK || value.tag != CDB_TAG_STRING || !value.sval)
        return "";
    return value.sval;
}

bool integerField(CDB_Elem &owner, CDB_Elem &module, const char *name, long long &out) {
    CDB_Elem field{};
    CDB_Value value{};
    if (CDB_find(name, &module, &field) != CDB_OK || CDB_get(&owner, &field, &value) != CDB_OK ||
        value.tag != CDB_TAG_INTEGER)
        return false;
    out = value.ival;
    return true;
}

// The address range of an object with integer "base" and "len".
bool rangeOf(CDB_Elem &object, std::pair<long long, long long> &range) {
    CDB_Elem module{};
    long long base, length;
    if (CDB_getType(&object, &module) != CDB_OK || !integerField(object, module, kBaseField, base) ||
        !integerField(object, module, kLengthField, length) || length <= 0)
        return false;
    range = {base, base + length};
    return true;
}

std::set<std::string> instanceNames(const std::string &moduleName) {
    std::set<std::string> names;
    CDB_Elem module{};
    if (CDB_find(moduleName.c_str(), nullptr, &module) != CDB_OK || module.kind != CDB_KIND_MODULE) return names;
    for (const CDB_Elem &each : elements(CDB_KIND_INSTANCE, &module)) names.insert(each.name);
    return names;
}

// Notes the reference `field` of `owner` holds, when it is one to an
// object outside the modules.
void noteReference(ReferenceRecord &record, CDB_Elem &owner, CDB_Elem &field,
                   const std::set<std::string> &moduleObjects) {
    CDB_Value value{};
    if (CDB_get(&owner, &field, &value) != CDB_OK || value.tag != CDB_TAG_REFERENCE || !value.sval) return;
    std::string target = value.sval;
    CDB_Elem object{}, module{};
    if (moduleObjects.count(target) || CDB_find(target.c_str(), nullptr, &object) != CDB_OK ||
        object.kind != CDB_KIND_INSTANCE || CDB_getType(&object, &module) != CDB_OK)
        return;
    record.references.push_back({owner.name, field.name, target});
    record.targetModule[target] = module.name;
    if (!record.instances.count(module.name)) record.instances[module.name] = instanceNames(module.name);
    std::pair<long long, long long> range;
    if (rangeOf(object, range)) record.ranges[target] = range;
}

// Whether `field` of `owner` accepts `candidate` (its MemberTest, when it
// has one, answers 1).
bool accepts(CDB_Elem &owner, CDB_Elem &field, CDB_Elem &candidate) {
    CDB_Value argument{CDB_TAG_REFERENCE, 0, 0.0f, candidate.name, candidate.desc};
    if (CDB_bind(1, &argument) != CDB_OK) return false;
    CDB_Value answer{};
    int status = CDB_prop(kMemberTest, &field, &owner, &answer);
    CDB_bind(0, nullptr);
    if (status == CDB_NOTFOUND) return true;  // no test: anything goes
    return status == CDB_OK && answer.tag == CDB_TAG_INTEGER && answer.ival == 1;
}

// The object of `moduleName` that took the place of `target`, or "".
std::string replacementOf(const ReferenceRecord &record, const std::string &target, const std::string &moduleName) {
    std::set<std::string> now = instanceNames(moduleName);
    const std::set<std::string> &before = record.instances.at(moduleName);
    std::vector<std::string> holders;
    auto old = record.ranges.find(target);
    if (old != record.ranges.end()) {
        for (const std::string &name : now) {
            CDB_Elem object{};
            std::pair<long long, long long> range;
            if (CDB_find(name.c_str(), nullptr, &object) == CDB_OK && rangeOf(object, range) &&
                range.first <= old->second.first && old->second.second <= range.second)
                holders.push_back(name);
        }
        if (holders.size() == 1) return holders[0];
    }
    std::vector<std::string> gone, came;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(came));
    if (gone.size() == 1 && came.size() == 1) return came[0];
    return "";
}

}  // namespace

ReferenceRecord RecordModuleReferences(const std::vector<std::string> &modules) {
    ReferenceRecord record;
    std::vector<CDB_Elem> types;
    for (CDB_Elem &type : elements(CDB_KIND_MODULE, nullptr)) {
        std::string marker = markerOf(type);
        if (!marker.empty() && std::find(modules.begin(), modules.end(), marker) != modules.end())
            types.push_back(type);
    }
    // The modules' own objects are put back with them: no reference to one
    // of them needs following.
    std::set<std::string> moduleObjects;
    for (CDB_Elem &type : types)
        for (const CDB_Elem &object : elements(CDB_KIND_INSTANCE, &type)) moduleObjects.insert(object.name);
    for (CDB_Elem &type : types) {
        for (CDB_Elem &field : elements(CDB_KIND_GLOBAL, &type)) noteReference(record, type, field, moduleObjects);
        std::vector<CDB_Elem> fields = elements(CDB_KIND_INSTFIELD, &type);
        for (CDB_Elem &object : elements(CDB_KIND_INSTANCE, &type))
            for (CDB_Elem &field : fields) noteReference(record, object, field, moduleObjects);
    }
    return record;
}

std::vector<std::string> FollowRenames(const ReferenceRecord &record, bool &changed) {
    changed = false;
    std::vector<std::string> lost;
    for (const ModuleReference &reference : record.references) {
        CDB_Elem owner{}, module{}, field{}, object{};
        if (CDB_find(reference.owner.c_str(), nullptr, &owner) != CDB_OK) continue;  // not put back
        if (owner.kind == CDB_KIND_INSTANCE) {
            if (CDB_getType(&owner, &module) != CDB_OK) continue;
        } else {
            module = owner;
        }
        if (CDB_find(reference.field.c_str(), &module, &field) != CDB_OK) continue;
        if (CDB_find(reference.target.c_str(), nullptr, &object) == CDB_OK) continue;  // still there
        std::string replacement = replacementOf(record, reference.target, record.targetModule.at(reference.target));
        CDB_Elem candidate{};
        if (!replacement.empty() && CDB_find(replacement.c_str(), nullptr, &candidate) == CDB_OK &&
            accepts(owner, field, candidate)) {
            CDB_Value value{CDB_TAG_REFERENCE, 0, 0.0f, candidate.name, candidate.desc};
            if (CDB_set(&owner, &field, &value) == CDB_OK) {
                changed = true;
                continue;
            }
        }
        lost.push_back(reference.owner + "." + reference.field + " (" + reference.target + ")");
    }
    return lost;
}

}  // namespace cfgupd
