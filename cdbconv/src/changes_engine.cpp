// Converter layer: small reads of the loaded database for the change rules.
// Calls the engine only.
#include "changes_engine.h"

#include <cstring>

namespace cdbconv {

std::vector<CDB_Elem> scanAll(int kind, CDB_Elem *scope) {
    std::vector<CDB_Elem> elements;
    int count = CDB_scan(kind, scope);
    if (count > 0) elements.reserve(static_cast<size_t>(count));
    CDB_Elem element;
    while (count-- > 0 && CDB_next(kind, &element) > 0) elements.push_back(element);
    return elements;
}

bool findModule(const char *name, CDB_Elem &out) {
    return CDB_find(name, nullptr, &out) == CDB_OK && out.kind == CDB_KIND_MODULE;
}

bool findInstance(const char *name, CDB_Elem &out) {
    return CDB_find(name, nullptr, &out) == CDB_OK && out.kind == CDB_KIND_INSTANCE;
}

bool callProp(const char *prop, CDB_Elem &owner, CDB_Elem &self, CDB_Value &out) {
    if (CDB_prop(prop, &owner, &self, &out) == CDB_OK) return true;
    out = CDB_Value{};
    out.tag = CDB_TAG_NIL;
    return false;
}

const char *propText(const char *prop, CDB_Elem &owner, CDB_Elem &self) {
    CDB_Value result;
    if (!callProp(prop, owner, self, result) || result.tag != CDB_TAG_STRING) return nullptr;
    return result.sval;
}

const char *scriptName(CDB_Elem &elem, CDB_Elem &self) {
    if (elem.kind == CDB_KIND_INSTANCE) return elem.name;
    const char *jsName = propText("JSName", elem, self);
    return jsName != nullptr && jsName[0] != '\0' ? jsName : elem.name;
}

bool readField(CDB_Elem &owner, CDB_Elem &field, CDB_Value &out) {
    return CDB_get(&owner, &field, &out) == CDB_OK;
}

bool readNamed(CDB_Elem &module, CDB_Elem &owner, const char *name, CDB_Value &out) {
    CDB_Elem field;
    return CDB_find(name, &module, &field) == CDB_OK && readField(owner, field, out);
}

bool isInteger(const CDB_Value &value, int32_t number) {
    return value.tag == CDB_TAG_INTEGER && value.ival == number;
}

bool isString(const CDB_Value &value, const char *text) {
    return value.tag == CDB_TAG_STRING && value.sval != nullptr && std::strcmp(value.sval, text) == 0;
}

bool refersTo(const CDB_Value &value, const CDB_Elem &target) {
    return value.tag == CDB_TAG_REFERENCE && value.desc == target.desc;
}

CDB_Value integerValue(int32_t number) {
    CDB_Value value{};
    value.tag = CDB_TAG_INTEGER;
    value.ival = number;
    return value;
}

CDB_Value stringValue(const char *text) {
    CDB_Value value{};
    value.tag = CDB_TAG_STRING;
    value.sval = text;
    return value;
}

CDB_Value referenceValue(const CDB_Elem &target) {
    CDB_Value value{};
    value.tag = CDB_TAG_REFERENCE;
    value.sval = target.name;
    value.desc = target.desc;
    return value;
}

}  // namespace cdbconv
