// Converter layer: the per-instance parts of the chip-support sources:
// configuration structures with their comment blocks, handles, and the open
// and configure calls of pkbCfgInit(). Reads the application database
// through the engine; writes only the generation's two streams.
#include "pkb_objects.h"

#include <cstdio>
#include <cstring>

#include "cdbconv.h"
#include "pkb_elements.h"
#include "pkb_props.h"
#include "pkb_template.h"
#include "pkb_values.h"
#include "pkb_walk.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

constexpr int kCallArgs = 4;             // "cOpenArg0".."cOpenArg3", "cConfigArg0".."cConfigArg3"
constexpr size_t kCallArgNameSize = 16;  // "cConfigArg" + a digit + end
const char kOldLabel[] = "(Old - should not be visible)";

// A name property's text, or the instance's own name.
const char *nameOf(const char *property, CDB_Elem &module, CDB_Elem &instance) {
    // An empty answer counts as a name; just a missing or non-text answer falls back. The handle's
    // definition and its open call both come through here with "cHandleName", which keeps the two
    // names equal.
    const char *name = pkbPropText(property, module, instance);
    return name != nullptr ? name : instance.name;
}

// The members of one configuration structure, each "    " and its value,
// separated by "," and the previous member's label.
int writeMembers(TextStream &c, CDB_Elem &module, CDB_Elem &instance) {
    PkbElemList fields;
    if (!fields.collect(CDB_KIND_INSTFIELD, &module)) return UPD_NO_MEMORY;
    bool first = true;
    const char *label = nullptr;  // the label of the member written last
    CDB_Elem field;
    for (int i = 0; i < fields.size(); i++) {
        CDB_Value value{};
        // A skipped field is passed over before the separator is written, so it leaves no stray
        // comma. The field answers "cGen" for the instance, so two instances of a module may list
        // different members.
        if (!fields.at(i, field) || !pkbPropIsOne("cGen", field, instance) ||
            !pkbRead(instance, field, value))
            continue;
        // The previous line is finished only now, when it is known that a comma must follow. With
        // values 1 and 2 labelled Alpha and Beta, the first line is 1, a comma, 8 blanks and the
        // Alpha comment; the last is 2, 9 blanks and the Beta comment. The ninth blank takes the
        // comma's place and keeps the comments aligned.
        if (!first) {
            c.write(",");
            if (label != nullptr) c.writef("        /*  %s  */", label);
            c.newline();
        }
        c.write("    ");
        writePkbArgument(c, field, instance, value);
        label = pkbPropText("Label", field, instance);
        first = false;
    }
    if (!first && label != nullptr) c.writef("         /*  %s  */", label);
    c.newline();
    c.write("};\n");
    c.newline();
    return 0;
}

// The "extern" declaration of a structure or handle in the header.
void writeDeclaration(TextStream &h, CDB_Elem &module, const char *type, const char *name) {
    h.write("extern ");
    if (const char *qualifier = pkbPropText("cStructQual", module, module)) h.writef("%s ", qualifier);
    h.writef("%s %s;", type, name);
    h.newline();
}

// The arguments of an open or configure call: those of "<prefix>0".."3"
// that the module has and that can be read on the instance, joined by ", ".
void writeCallArguments(TextStream &c, CDB_Elem &module, CDB_Elem &instance, const char *prefix) {
    bool first = true;
    for (int i = 0; i < kCallArgs; i++) {
        char name[kCallArgNameSize];
        // The longest name, "cConfigArg3", takes 12 of the 16 bytes with its end. A much longer
        // prefix would be cut and another field looked up.
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        CDB_Elem field;
        CDB_Value value{};
        if (!pkbInstanceField(module, name, field) || !pkbRead(instance, field, value)) continue;
        // The comma depends on what was written and not on the index: with arguments 0 and 2
        // readable and 1 and 3 absent, the call gets two arguments with one comma.
        if (!first) c.write(", ");
        writePkbArgument(c, field, instance, value);
        first = false;
    }
}

// Runs `step(module, instance, type)` for every configured instance that
// answers `flagProperty` with the integer 1, in the modules that answer
// `typeProperty` with a text; each one counts as generated.
template <typename Step>
int forEachDeclared(PkbGeneration &gen, PkbElemList &modules, const char *typeProperty, const char *flagProperty,
                    Step step) {
    return forEachPkbModule(modules, [&](CDB_Elem &module) {
        const char *type = pkbPropText(typeProperty, module, module);
        if (type == nullptr) return 0;
        return forEachPkbInstance(module, [&](CDB_Elem &instance) {
            if (!pkbPropIsOne(flagProperty, module, instance) || !isConfigurable(module, instance))
                return 0;
            // Set before the step runs, so it stays true when the step then fails; callers have to
            // look at the status first.
            gen.generated = true;
            return step(module, instance, type);
        });
    });
}

}  // namespace

int writePkbStructures(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    c.write("/*  Config Structures */\n");
    c.newline();
    return forEachDeclared(gen, modules, "cStructType", "cStruct", [&](CDB_Elem &module, CDB_Elem &instance,
                                                                        const char *type) {
        // The comment block comes first so that it stands directly above the definition in the C
        // file. When it fails, neither the declaration nor the definition is started.
        if (int status = writeStructComment(gen, module, instance); status != 0) return status;
        const char *name = nameOf("cStructName", module, instance);
        writeDeclaration(*gen.h, module, type, name);
        // The brace opened here is closed by writeMembers.
        c.writef("%s %s = {", type, name);
        c.newline();
        return writeMembers(c, module, instance);
    });
}

int writePkbHandles(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    c.write("/*  Handles  */");
    c.newline();
    // The handle is defined without an initial value; the open call in pkbCfgInit(), when the
    // instance has one, assigns it under the same name.
    return forEachDeclared(gen, modules, "cHandleType", "cHandle", [&](CDB_Elem &module, CDB_Elem &instance,
                                                                        const char *type) {
        const char *name = nameOf("cHandleName", module, instance);
        writeDeclaration(*gen.h, module, type, name);
        c.writef("%s %s;", type, name);
        c.newline();
        return 0;
    });
}

int writePkbOpenCalls(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    return forEachPkbModule(modules, [&](CDB_Elem &module) {
        return forEachPkbInstance(module, [&](CDB_Elem &instance) {
            // Template and open call are decided separately: the first by the module accepting the
            // instance, the second by a "cOpenName" text and the instance parameter "cOpenGen"
            // holding the integer 1. An instance may get either, both or neither.
            if (isConfigurable(module, instance)) {
                int status = writeTemplateStep(c, "cGenFxnPreInst", module, instance);
                if (status != 0) return status;
            }
            const char *open = pkbPropText("cOpenName", module, instance);
            if (open == nullptr || !pkbFieldIsOne(module, instance, "cOpenGen")) return 0;
            c.writef("    %s = %s(", nameOf("cHandleName", module, instance), open);
            writeCallArguments(c, module, instance, "cOpenArg");
            c.write(");");
            c.newline();
            return 0;
        });
    });
}

int writePkbConfigureCalls(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    return forEachPkbModule(modules, [&](CDB_Elem &module) {
        return forEachPkbInstance(module, [&](CDB_Elem &instance) {
            // Reverses the order of writePkbOpenCalls: the call comes first, so the
            // "cGenFxnPostInst" text follows the configure call of its own instance.
            const char *configure = pkbPropText("cConfigName", module, instance);
            if (configure != nullptr && pkbFieldIsOne(module, instance, "cConfigGen")) {
                c.writef("    %s(", configure);
                writeCallArguments(c, module, instance, "cConfigArg");
                c.write(");");
                c.newline();
            }
            if (!isConfigurable(module, instance)) return 0;
            return writeTemplateStep(c, "cGenFxnPostInst", module, instance);
        });
    });
}

int writeStructComment(PkbGeneration &gen, CDB_Elem &module, CDB_Elem &instance) {
    TextStream &c = *gen.c;
    if (const char *type = pkbPropText("cStructType", module, module))
        c.writef("/* %s %s\n", type, instance.name);
    else
        c.write("/*\n");
    PkbElemList fields;
    if (!fields.collect(CDB_KIND_INSTFIELD, &module)) return UPD_NO_MEMORY;
    CDB_Elem field;
    for (int i = 0; i < fields.size(); i++) {
        CDB_Value visible{}, value{}, format{};
        if (!fields.at(i, field)) continue;
        // Only an integer 0 hides a field; one without a "Visible" answer is shown.
        if (pkbProp("Visible", field, instance, visible) && visible.tag == CDB_TAG_INTEGER && visible.ival == 0)
            continue;
        const char *label = pkbPropText("Label", field, instance);
        if (label == nullptr || std::strstr(label, kOldLabel) != nullptr || !pkbRead(instance, field, value))
            continue;
        // The label is padded or cut to 55 characters, which lines the values up: a label of 60
        // loses its last 5.
        c.writef(" * %-55.55s ", label);
        // Without a "Format" answer the value is written by its own kind. A format text from the
        // database reaches the formatter just when isIntegerFormat accepts it; other answers fall
        // back to plain decimal.
        if (!pkbProp("Format", field, instance, format))
            writePkbValue(c, value);
        else if (format.tag == CDB_TAG_STRING && isIntegerFormat(format.sval))
            writeIntegerFormat(c, format.sval, value.ival);
        else
            c.writef("%d", value.ival);
        c.newline();
    }
    c.write(" */\n");
    return 0;
}

}  // namespace cdbconv
