// cdbtool: resolving OWNER[.FIELD] names to elements.
#include "elements.h"

namespace cdbtool {

// A lookup by name alone can also yield an instance, so the kind is tested as well. In that case
// `module` has already been filled with the wrong element; use it only when the result is true.
bool findModule(const std::string &name, CDB_Elem &module, std::string &error) {
    if (CDB_find(name.c_str(), nullptr, &module) != CDB_OK || module.kind != CDB_KIND_MODULE) {
        error = "no module named '" + name + "'";
        return false;
    }
    return true;
}

bool resolveTarget(const std::string &text, bool fieldRequired, Target &t, std::string &error) {
    // The first dot splits the text, so "A.B.C" looks for a field "B.C" of A. Without a dot,
    // substr takes the whole text as the owner.
    size_t dot = text.find('.');
    std::string ownerName = text.substr(0, dot);
    std::string fieldName = (dot == std::string::npos) ? "" : text.substr(dot + 1);
    // Rejects ".F", "M." and the empty text. A plain "M" gets past this test and fails at the next
    // one only when a field is required.
    if (ownerName.empty() || (dot != std::string::npos && fieldName.empty())) {
        error = "'" + text + "' is not of the form OWNER" + (fieldRequired ? ".FIELD" : "[.FIELD]");
        return false;
    }
    if (fieldRequired && fieldName.empty()) {
        error = "'" + text + "' names no field (OWNER.FIELD)";
        return false;
    }
    if (CDB_find(ownerName.c_str(), nullptr, &t.owner) != CDB_OK) {
        error = "no module or instance named '" + ownerName + "'";
        return false;
    }
    // Fields are looked up in a module's scope, so an instance is first replaced by its module for
    // the search below, while `owner` keeps the instance.
    if (t.owner.kind == CDB_KIND_INSTANCE) {
        if (CDB_getType(&t.owner, &t.module) != CDB_OK) {
            error = "the module of '" + ownerName + "' cannot be found";
            return false;
        }
    } else {
        t.module = t.owner;
    }
    // `hasField` is only ever set to true in this function, so callers should pass a fresh Target.
    if (fieldName.empty()) return true;
    if (CDB_find(fieldName.c_str(), &t.module, &t.field) != CDB_OK ||
        (t.field.kind != CDB_KIND_GLOBAL && t.field.kind != CDB_KIND_INSTFIELD)) {
        error = "module '" + std::string(t.module.name) + "' has no field '" + fieldName + "'";
        return false;
    }
    // A module carries global fields, an instance its module's instance fields.
    bool matches = (t.owner.kind == CDB_KIND_MODULE) == (t.field.kind == CDB_KIND_GLOBAL);
    // Module with global field compares true to true and instance with instance field false to
    // false. Both mixed pairs differ and are refused, with a hint naming the owner to use.
    if (!matches) {
        error = "'" + fieldName + "' is " +
                (t.field.kind == CDB_KIND_GLOBAL ? "a global field; name the module '" +
                                                       std::string(t.module.name) + "'"
                                                 : "an instance field; name an instance of '" +
                                                       std::string(t.module.name) + "'");
        return false;
    }
    t.hasField = true;
    return true;
}

}  // namespace cdbtool
