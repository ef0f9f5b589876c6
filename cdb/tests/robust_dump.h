// Engine tests: the whole content of the current database as text, read
// through the interface (modules, their global values, instances with every
// field value, the extern list), to show that a call left a database as it
// was. Reading computes uncomputed cells, so take a dump before the call too.
#pragma once

#include <string>
#include <vector>

#include "engine_support.h"

namespace enginetest {

inline std::vector<CDB_Elem> scanAll(int kind, CDB_Elem *scope) {
    std::vector<CDB_Elem> elements;
    CDB_scan(kind, scope);
    CDB_Elem out{};
    while (CDB_next(kind, &out) > 0) elements.push_back(out);
    return elements;
}

// Descriptors are shown only where one database is compared with itself.
inline std::string valueText(CDB_Elem owner, CDB_Elem field, bool descriptors) {
    CDB_Value value{};
    int status = CDB_get(&owner, &field, &value);
    if (status != 0) return "status " + std::to_string(status);
    std::string text = show(value);
    if (descriptors && (value.tag == CDB_TAG_SEQUENCE || value.tag == CDB_TAG_REFERENCE))
        text += " #" + std::to_string(value.desc);
    return text;
}

inline std::string dumpDatabase(bool descriptors = true) {
    std::string dump;
    for (CDB_Elem module : scanAll(CDB_KIND_MODULE, nullptr)) {
        dump += std::string("type ") + module.name + "\n";
        for (CDB_Elem global : scanAll(CDB_KIND_GLOBAL, &module))
            dump += std::string("  global ") + global.name + " = " + valueText(module, global, descriptors) + "\n";
        std::vector<CDB_Elem> fields = scanAll(CDB_KIND_INSTFIELD, &module);
        for (CDB_Elem instance : scanAll(CDB_KIND_INSTANCE, &module)) {
            dump += std::string("  object ") + instance.name;
            dump += descriptors ? " #" + std::to_string(instance.desc) + "\n" : "\n";
            for (CDB_Elem field : fields)
                dump += std::string("    ") + field.name + " = " + valueText(instance, field, descriptors) + "\n";
        }
    }
    for (CDB_Elem name : scanAll(CDB_KIND_EXTERN, nullptr)) dump += std::string("extern ") + name.name + "\n";
    return dump;
}

} // namespace enginetest
