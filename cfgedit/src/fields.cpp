// Editor, model layer: what the table knows of a field, read from the
// field's own properties ("Label", "Type", "Enum", "MemberType",
// "Writable", "Visible"), and the objects a reference field may take.
// Reads only; the session's rules decide as they do for a write.
#include "document.h"

#include "engine.h"
#include "ucdb.h"

#include <cstring>

namespace cfgedit {
namespace {

// The "Type" texts the checked session gives a meaning.
constexpr const char *kReferenceType = "{7BA2DA00-5A53-11d0-9BFE-0000C0AC14C7}";
constexpr const char *kIntEnumType = "{A11FE980-C07A-11cf-9BFE-0000C0AC14C7}";
constexpr const char *kStringEnumType = "{21455EA1-B96A-11cf-9BFE-0000C0AC14C7}";
constexpr const char *kVariableTypes[] = {"{7C434D01-1629-11d0-9BFE-0000C0AC14C7}",
                                          "{E91790E0-0456-11d2-B8D0-006008BDB66F}"};

// The pieces of a range text as the checks read it: split at commas, runs
// of commas one separator, empty pieces dropped, spaces kept.
QStringList rangePieces(const char *range) {
    QStringList pieces;
    for (const QString &piece : fromDatabase(range).split(',', Qt::SkipEmptyParts)) pieces.append(piece);
    return pieces;
}

// "a, b or c".
QString listed(const QStringList &items) {
    if (items.size() <= 1) return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(", ") + " or " + items.last();
}

// The kind of value a field holds, when its "Type" says nothing we know.
QString tagWords(int tag) {
    switch (tag) {
    case CDB_TAG_INTEGER: return "integer";
    case CDB_TAG_FLOAT: return "number";
    case CDB_TAG_EXTERN: return "external symbol";
    case CDB_TAG_NIL: return "no value";
    case CDB_TAG_REFERENCE: return "reference";
    case CDB_TAG_SEQUENCE: return "sequence";
    case CDB_TAG_STRING: return "text";
    default: return "error";
    }
}

// The plain "Type" texts of the seeds, for people.
QString plainTypeWords(const QString &type, int tag) {
    if (type == "int") return "integer";
    if (type == "float") return "number";
    if (type == "string") return "text";
    if (type == "boolean") return "yes/no (1 or 0)";
    if (type == "extern") return "external symbol";
    if (type == "bitmask") return "bit mask";
    if (type.isEmpty()) return tagWords(tag);
    return type;
}

// The session's read-only test: no "Writable" property, or one that yields
// the integer 0, makes the field read-only.
bool writableField(uint32_t field, uint32_t object) {
    CDB_Value v{};
    if (!engine::prop("Writable", field, object, v)) return false;
    return v.tag != CDB_TAG_INTEGER || v.ival != 0;
}

bool visibleField(uint32_t field, uint32_t object) {
    CDB_Value v{};
    if (!engine::prop("Visible", field, object, v)) return true;
    return v.tag != CDB_TAG_INTEGER || v.ival != 0;
}

void describe(FieldInfo &f, uint32_t object, uint32_t module, const Value &current) {
    f.label = fromDatabase(engine::propText("Label", f.desc, object));
    const char *type = engine::propText("Type", f.desc, module);
    f.typeText = fromDatabase(type);
    f.writable = writableField(f.desc, object);
    f.visible = visibleField(f.desc, object);
    if (std::strcmp(type, kReferenceType) == 0) {
        CDB_Value memberType{};
        if (engine::prop("MemberType", f.desc, module, memberType) && memberType.tag == CDB_TAG_REFERENCE) {
            f.memberType = memberType.desc;
            f.choice = Choice::Reference;
            f.typeWords = "reference to " + fromDatabase(memberType.sval);
        } else {
            f.typeWords = "reference";
        }
    } else if (std::strcmp(type, kIntEnumType) == 0 || std::strcmp(type, kStringEnumType) == 0) {
        bool isString = std::strcmp(type, kStringEnumType) == 0;
        f.choice = isString ? Choice::StringEnum : Choice::IntEnum;
        QStringList pieces = rangePieces(engine::propText("Enum", f.desc, module));
        for (const QString &piece : pieces) {
            if (isString) {
                std::string bytes = piece.toStdString();
                CDB_Value v{};
                v.tag = CDB_TAG_STRING;
                v.sval = bytes.c_str();
                f.range.append(Value(v).printed());
            } else {
                f.range.append(QString::number(piece.toLong()));
            }
        }
        f.typeWords = QString(isString ? "text: " : "integer: ") + (pieces.isEmpty() ? "any" : listed(f.range));
    } else if (std::strcmp(type, kVariableTypes[0]) == 0 || std::strcmp(type, kVariableTypes[1]) == 0) {
        f.typeWords = "any value";
    } else {
        f.typeWords = plainTypeWords(f.typeText, current.tag());
        if (f.typeText == "boolean") {
            f.choice = Choice::Boolean;
            f.range = QStringList{"0", "1"};
        }
    }
}

}  // namespace

QList<FieldInfo> Document::fields(uint32_t object) const {
    QList<FieldInfo> list;
    if (!session_ || object == 0) return list;
    uint32_t module = moduleOf(object);
    int kind = module == object ? CDB_KIND_GLOBAL : CDB_KIND_INSTFIELD;
    std::string moduleName = objectName(module).toStdString();
    int count = 0;
    CDB_Elem *all = UCDB_getFields(session_, moduleName.c_str(), kind, &count);
    std::vector<CDB_Elem> visible(all, all + count);
    std::vector<std::string> names;
    for (const CDB_Elem &e : visible) names.emplace_back(e.name ? e.name : "");
    UCDB_free(all);
    for (size_t i = 0; i < visible.size(); i++) {
        FieldInfo f;
        f.desc = visible[i].desc;
        f.kind = kind;
        f.name = fromDatabase(names[i].c_str());
        Value current = value(object, f.desc);
        select();
        f.engineName = fromDatabase(engine::elemOf(f.desc).name);
        describe(f, object, module, current);
        list.append(f);
    }
    return list;
}

QStringList Document::referenceChoices(uint32_t object, const FieldInfo &field) const {
    QStringList names;
    if (!session_ || field.memberType == 0) return names;
    select();
    CDB_Elem module = engine::elemOf(field.memberType);
    for (const CDB_Elem &candidate : engine::scan(CDB_KIND_INSTANCE, &module)) {
        CDB_Value arg{}, result{};
        arg.tag = CDB_TAG_REFERENCE;
        arg.desc = candidate.desc;
        arg.sval = candidate.name;
        std::string name = candidate.name ? candidate.name : "";
        if (engine::prop("MemberTest", field.desc, object, result, &arg) && result.tag == CDB_TAG_INTEGER &&
            result.ival == 0)
            continue;   // the member test refuses it
        names.append(fromDatabase(name.c_str()));
    }
    return names;
}

}  // namespace cfgedit
