// Converter layer: property calls and parameter reads of the chip-support
// source generator. Calls the engine only.
#include "pkb_props.h"

namespace cdbconv {

bool pkbProp(const char *name, CDB_Elem &owner, CDB_Elem &self, CDB_Value &answer) {
    return CDB_prop(name, &owner, &self, &answer) == CDB_OK;
}

const char *pkbPropText(const char *name, CDB_Elem &owner, CDB_Elem &self) {
    CDB_Value answer;
    // The kind is tested only after the call succeeded, since answer starts without a value. An
    // empty text is returned as it is, not as null.
    if (!pkbProp(name, owner, self, answer) || answer.tag != CDB_TAG_STRING) return nullptr;
    return answer.sval;
}

bool pkbPropIsOne(const char *name, CDB_Elem &owner, CDB_Elem &self) {
    CDB_Value answer;
    return pkbProp(name, owner, self, answer) && answer.tag == CDB_TAG_INTEGER && answer.ival == 1;
}

bool isConfigurable(CDB_Elem &module, CDB_Elem &object) {
    // Descriptors are compared, so a module passed as its own object is recognised whatever its
    // name. The module is the one asked in both cases.
    const char *question = object.desc == module.desc ? "IsConfMod" : "IsConfObj";
    return pkbPropIsOne(question, module, object);
}

bool pkbInstanceField(CDB_Elem &module, const char *name, CDB_Elem &field) {
    // A name found under the module with another kind, such as a module parameter, does not count.
    return CDB_find(name, &module, &field) == CDB_OK && field.kind == CDB_KIND_INSTFIELD;
}

bool pkbRead(CDB_Elem &instance, CDB_Elem &field, CDB_Value &value) {
    return CDB_get(&instance, &field, &value) == CDB_OK;
}

bool pkbFieldIsOne(CDB_Elem &module, CDB_Elem &instance, const char *name) {
    CDB_Elem field;
    CDB_Value value;
    return pkbInstanceField(module, name, field) && pkbRead(instance, field, value) &&
           value.tag == CDB_TAG_INTEGER && value.ival == 1;
}

bool pkbReadGlobal(const char *module, const char *field, CDB_Value &value) {
    CDB_Elem owner, parameter;
    // The field is looked up inside the module found first. When either lookup fails, value stays
    // as the caller set it.
    if (CDB_find(module, nullptr, &owner) != CDB_OK || owner.kind != CDB_KIND_MODULE) return false;
    if (CDB_find(field, &owner, &parameter) != CDB_OK || parameter.kind != CDB_KIND_GLOBAL) return false;
    return CDB_get(&owner, &parameter, &value) == CDB_OK;
}

}  // namespace cdbconv
