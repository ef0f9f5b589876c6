// User-interface library, update part: the references that extension
// modules hold to the kernel's objects, kept across a seed update
// (internal). The update moves the kernel's own references when it renames
// or removes an object (a memory segment M1SARAM merged into M0SARAM); the
// modules are put back as they were, so their references are pointed at
// what took the old object's place, or reported. Works on the engine's
// current database only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cfgupd {

// One reference held by a field of an extension module (a global field of
// one of its types, or a field of one of its objects).
struct ModuleReference {
    std::string owner;   // the object, or the type for a global field
    std::string field;
    std::string target;  // the object referred to
};

// What the database before the update held: the modules' references, and
// of each module referred to, its instances and their address ranges.
struct ReferenceRecord {
    std::vector<ModuleReference> references;
    std::map<std::string, std::string> targetModule;        // target -> its module
    std::map<std::string, std::set<std::string>> instances;  // module -> its instances before
    std::map<std::string, std::pair<long long, long long>> ranges;  // object -> [base, base + len)
};

// Reads the references that the types marked as one of `modules` (and
// their objects) hold to objects outside those modules, from the engine's
// current database.
ReferenceRecord RecordModuleReferences(const std::vector<std::string> &modules);

// In the engine's current database (the updated one, modules back): every
// recorded reference whose object is gone is pointed at the object that
// took its place, when one can be told: the one object of the same module
// whose address range holds the old one's, or, when exactly one object of
// that module went and one came, the one that came; and only when the
// field accepts it (its MemberTest). `changed` is set when a value was
// stored. The references that could not be kept, "OWNER.FIELD (TARGET)".
std::vector<std::string> FollowRenames(const ReferenceRecord &record, bool &changed);

}  // namespace cfgupd
