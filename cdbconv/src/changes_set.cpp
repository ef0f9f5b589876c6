// Converter layer: setting a value and creating an instance in the new seed
// through the seed's own property scripts, as the graphical tool would.
// Changes the new seed; writes a create statement to the script; says in
// words why the seed refused, for the conversion's record.
#include <cstdarg>
#include <cstdio>

#include "changes_engine.h"
#include "changes_rules.h"
#include "changes_text.h"
#include "text_stream.h"

namespace {

// Refusals name a property's answer and a few names: they fit in this.
constexpr size_t kMaxRefusal = 512;

// Puts the words of a refusal into `why` (when given) and returns `status`.
int refuse(std::string *why, int status, const char *format, ...) __attribute__((format(printf, 3, 4)));
int refuse(std::string *why, int status, const char *format, ...) {
    if (why == nullptr) return status;
    char text[kMaxRefusal];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    try {
        *why = text;
    } catch (...) {
        why->clear();
    }
    return status;
}

// A property's answer in a few words: a text quoted, a number as it is.
std::string answerText(const CDB_Value &answer) {
    char text[kMaxRefusal];
    switch (answer.tag) {
    case CDB_TAG_STRING: std::snprintf(text, sizeof text, "\"%s\"", answer.sval != nullptr ? answer.sval : ""); break;
    case CDB_TAG_INTEGER: std::snprintf(text, sizeof text, "%d", answer.ival); break;
    case CDB_TAG_NIL: return "nil";
    case CDB_TAG_ERR: return "err";
    default: return "a value that is neither a text nor a number";
    }
    return text;
}

// judge() with the words for a refusal: `prop` is the property that answered.
int judgeSaying(const CDB_Value &answer, const char *prop, std::string *why);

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

namespace {

int judgeSaying(const CDB_Value &answer, const char *prop, std::string *why) {
    int verdict = judge(answer);
    if (verdict == 0 || why == nullptr) return verdict;
    std::string said;
    try {
        said = answerText(answer);
    } catch (...) {
    }
    if (verdict == -1) return refuse(why, verdict, "the new seed's %s refused it: %s", prop, said.c_str());
    return refuse(why, verdict, "the new seed's %s answered %s, so it cannot be written", prop, said.c_str());
}

}  // namespace

int UPD_setField(const char *name, CDB_Elem &module, CDB_Elem &target, const CDB_Value &value,
                 std::string *why) {
    if (target.kind == CDB_KIND_INSTANCE) {
        CDB_Value used;
        if (UPD_readNamed(module, target, "iIsUsed", used) && used.tag == CDB_TAG_INTEGER && used.ival != 1)
            return refuse(why, -1, "%s is not in use in the new seed (its iIsUsed is %d)", target.name, used.ival);
    }
    CDB_Elem param;
    if (int status = CDB_find(name, &module, &param); status != CDB_OK)
        return refuse(why, status, "the new seed has no parameter %s", name);
    CDB_Value argument = value;
    if (int status = CDB_bind(1, &argument); status != CDB_OK)
        return refuse(why, status, "the value cannot be handed to the new seed (status %d)", status);

    CDB_Value answer;
    if (!UPD_callProp("Visible", param, target, answer)) return judgeSaying(answer, "Visible", why);
    if (!UPD_isInteger(answer, 1) && !UPD_isForcedParam(module.name, name)) {
        if (answer.tag == CDB_TAG_INTEGER)
            return refuse(why, judge(answer), "the parameter is hidden in the new seed (Visible answered %d)",
                          answer.ival);
        return judgeSaying(answer, "Visible", why);
    }
    if (!UPD_callProp("Writable", param, target, answer)) return judgeSaying(answer, "Writable", why);
    if (answer.tag != CDB_TAG_INTEGER) return judgeSaying(answer, "Writable", why);
    if (answer.ival != 1) return refuse(why, -4, "the parameter is read-only in the new seed");
    int status = CDB_prop("Set", &param, &target, &answer);
    if (status == CDB_NOTFOUND) {
        status = CDB_set(&target, &param, &argument);
        return status == CDB_OK ? status : refuse(why, status, "the new seed did not store it (status %d)", status);
    }
    if (status != CDB_OK) answer = CDB_Value{CDB_TAG_NIL, 0, 0.0f, nullptr, 0};
    return judgeSaying(answer, "Set", why);
}

int UPD_createInstance(TextStream &script, const char *name, CDB_Elem &module, CDB_Elem &out, std::string *why) {
    CDB_Value answer;
    if (!UPD_callProp("CanCreate", module, module, answer))
        return refuse(why, -1, "the new seed's module %s has no CanCreate: it creates no objects", module.name);
    if (answer.tag == CDB_TAG_STRING && (answer.sval == nullptr || !UPD_sameText(answer.sval, "ok")))
        return refuse(why, -1, "the new seed's CanCreate refused it: \"%s\"", answer.sval != nullptr ? answer.sval : "");
    if (int status = CDB_new(name, &module, &out); status != CDB_OK) {
        if (status == CDB_NAMEUSED) return refuse(why, status, "the name %s is taken in the new seed", name);
        return refuse(why, status, "the new seed could not make it (status %d)", status);
    }
    script.writef("orvane.%s = orvane.%s.create(\"%s\");\n\n", name, UPD_scriptName(module, module), name);
    CDB_bind(0, nullptr);
    if (int status = CDB_prop("Create", &module, &out, &answer); status != CDB_OK)
        return refuse(why, status, "the new seed's Create failed (status %d)", status);
    markUsed(module, out);
    return 0;
}
