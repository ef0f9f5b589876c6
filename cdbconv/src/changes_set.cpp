// Converter layer: setting a value and creating an instance in the new seed
// through the seed's own property scripts, as the graphical tool would.
// Changes the new seed; writes a create statement to the script.
#include "changes_engine.h"
#include "changes_rules.h"
#include "changes_text.h"
#include "text_stream.h"

namespace {

// What the last property answered: "ok" or nothing is a yes, another text a
// refusal, anything else means the parameter cannot be written.
int judge(const CDB_Value &answer) {
    if (answer.tag == CDB_TAG_STRING) return answer.sval != nullptr && UPD_sameText(answer.sval, "ok") ? 0 : -1;
    if (answer.tag == CDB_TAG_NIL) return 0;
    return -4;
}

// Marks a new instance as used: through the field's Set property, or by
// storing the value when it has none.
void markUsed(CDB_Elem &module, CDB_Elem &instance) {
    CDB_Elem used;
    if (CDB_find("iIsUsed", &module, &used) != CDB_OK) return;
    CDB_Value one = UPD_integerValue(1);
    CDB_bind(1, &one);
    CDB_Value answer;
    if (CDB_prop("Set", &used, &instance, &answer) == CDB_NOTFOUND) CDB_set(&instance, &used, &one);
}

}  // namespace

bool UPD_isForcedParam(const char *module, const char *param) {
    return UPD_sameText(module, "MEM") && (UPD_sameText(param, "SYSMEMSEG") || UPD_sameText(param, "LOADTRCINITSEG"));
}

int UPD_setField(const char *name, CDB_Elem &module, CDB_Elem &target, const CDB_Value &value) {
    if (target.kind == CDB_KIND_INSTANCE) {
        CDB_Value used;
        if (UPD_readNamed(module, target, "iIsUsed", used) && used.tag == CDB_TAG_INTEGER && used.ival != 1)
            return -1;
    }
    CDB_Elem param;
    if (int status = CDB_find(name, &module, &param); status != CDB_OK) return status;
    CDB_Value argument = value;
    if (int status = CDB_bind(1, &argument); status != CDB_OK) return status;

    CDB_Value answer;
    if (!UPD_callProp("Visible", param, target, answer)) return judge(answer);
    if (!UPD_isInteger(answer, 1) && !UPD_isForcedParam(module.name, name)) return judge(answer);
    if (!UPD_callProp("Writable", param, target, answer)) return judge(answer);
    if (answer.tag != CDB_TAG_INTEGER) return judge(answer);
    if (answer.ival != 1) return -4;
    int status = CDB_prop("Set", &param, &target, &answer);
    if (status == CDB_NOTFOUND) return CDB_set(&target, &param, &argument);
    if (status != CDB_OK) answer = CDB_Value{CDB_TAG_NIL, 0, 0.0f, nullptr, 0};
    return judge(answer);
}

int UPD_createInstance(TextStream &script, const char *name, CDB_Elem &module, CDB_Elem &out) {
    CDB_Value answer;
    if (!UPD_callProp("CanCreate", module, module, answer)) return -1;
    if (answer.tag == CDB_TAG_STRING && (answer.sval == nullptr || !UPD_sameText(answer.sval, "ok"))) return -1;
    if (int status = CDB_new(name, &module, &out); status != CDB_OK) return status;
    script.writef("orvane.%s = orvane.%s.create(\"%s\");\n\n", name, UPD_scriptName(module, module), name);
    CDB_bind(0, nullptr);
    if (int status = CDB_prop("Create", &module, &out, &answer); status != CDB_OK) return status;
    markUsed(module, out);
    return 0;
}
