// Converter layer: UPD_generatePkb, the chip-support sources in the order
// the user finds them: banner, includes, finishing comment, the modules'
// templates, configuration structures, handles and pkbCfgInit(). Reads the
// application database through the engine; writes only the two streams.
#include "pkb_generate.h"

#include <cstdio>
#include <cstring>

#include "gs.h"
#include "pkb_elements.h"
#include "pkb_module_set.h"
#include "pkb_props.h"
#include "pkb_template.h"
#include "pkb_values.h"
#include "text_stream.h"

namespace {

constexpr int kCallArgs = 4;           // "cOpenArg0".."cOpenArg3", "cConfigArg0".."cConfigArg3"
constexpr size_t kCallArgNameSize = 16;  // "cConfigArg" + a digit + end
constexpr int kFarDspType = 89;        // the processor whose init function is declared far
const char kOldLabel[] = "(Old - should not be visible)";

// The finishing comment of the C file; every %s is the configuration name.
const char *const kFinishingComment[] = {
    "#error \"Please read the comment below to finish updating your project\"",
    "/*",
    " * The following steps are required to use this file:",
    " *",
    " * 1.  Modify any source files that use these structures to",
    " *     `#include <%s_pkb.h>`.  These structure definitions were",
    " *     previously contained in <%s.h>.",
    " * 2.  Call `PKB_init()` and `pkbCfgInit()` from your application's main()",
    " *     function.  This is necessary to initialize PKB and the assorted",
    " *     PKB handles.  These functions were previously called by ORVANE internally.",
    " * 3.  Remove the #error line above.",
    " * 4.  Update your linker options to include the PKB library for the device",
    " *     that you are using. This library name was listed in the original",
    " *     generated %s.cmd file (e.g., \"-lpkb8678.lib\").",
    " * 5.  If you are using the 36x or 33x, you will need to create an additional",
    " *     linker .cmd file that includes the generated %s.cmd file",
    " *     and adds section placement for the '.pkbdata' section.",
    " *",
    " * See the Orvane Setup Guide for more information.",
    " */",
};

// The table of header names already included; one entry per module of the set.
class HeaderTable {
public:
    ~HeaderTable() { GS_free(names_); }
    bool allocate(int capacity) {
        if (capacity == 0) return true;  // no module, no header
        names_ = static_cast<const char **>(GS_alloc(sizeof(const char *) * static_cast<size_t>(capacity)));
        return names_ != nullptr;
    }
    // Adds `name` unless listed: true when it was new.
    bool addNew(const char *name) {
        for (int i = 0; i < count_; i++)
            if (std::strcmp(names_[i], name) == 0) return false;
        names_[count_++] = name;
        return true;
    }

private:
    const char **names_ = nullptr;
    int count_ = 0;
};

// The modules of the chip-support set in database order.
int collectModules(const PkbModuleSet &set, PkbElemList &modules) {
    PkbElemList all;
    if (!all.collect(CDB_KIND_MODULE, nullptr)) return -2;
    CDB_Elem module;
    for (int i = 0; i < all.size(); i++)
        if (all.at(i, module) && set.contains(module.name) && !modules.append(module)) return -2;
    return 0;
}

// A template step: the property's text, when it is not empty, expanded with
// its arguments. 0, 4 or -2.
int writeTemplate(TextStream &out, const char *property, CDB_Elem &module, CDB_Elem &object) {
    const char *text = UPD_pkbPropText(property, module, object);
    if (text == nullptr || text[0] == '\0') return 0;
    TemplateArgs args;
    if (int status = UPD_evalTemplateArgs(module, object, text, args); status != 0) return status;
    UPD_expandTemplate(out, text, args);
    return 0;
}

// Runs `step` for every live instance of `module`: 0 or the first failure.
template <typename Step>
int forEachInstance(CDB_Elem &module, Step step) {
    PkbElemList instances;
    if (!instances.collect(CDB_KIND_INSTANCE, &module)) return -2;
    CDB_Elem instance;
    for (int i = 0; i < instances.size(); i++) {
        if (!instances.at(i, instance)) continue;
        if (int status = step(instance); status != 0) return status;
    }
    return 0;
}

// Runs `step` for every module of the set: 0 or the first failure.
template <typename Step>
int forEachModule(PkbElemList &modules, Step step) {
    CDB_Elem module;
    for (int i = 0; i < modules.size(); i++) {
        if (!modules.at(i, module)) continue;
        if (int status = step(module); status != 0) return status;
    }
    return 0;
}

// A name property's text, or the instance's own name.
const char *nameOf(const char *property, CDB_Elem &module, CDB_Elem &instance) {
    const char *name = UPD_pkbPropText(property, module, instance);
    return name != nullptr ? name : instance.name;
}

void writeBanner(TextStream &out, const char *fileName) {
    out.writef("%s  PKB configuration is no longer supported.   %s", "/* ", " */");
    out.newline();
    out.writef("%s  Your PKB configuration has been saved here as part %s", "/* ", " */");
    out.newline();
    out.writef("%s  of the process of converting cdb to tcf.   %s", "/* ", " */");
    out.newline();
    out.writef("/* INPUT %s */", fileName);
    out.newline();
    out.newline();
}

void writeChipDefine(TextStream &h) {
    CDB_Value support{}, chip{};
    if (UPD_pkbReadGlobal("GBL", "SUPPORTPKB", support) && support.tag == CDB_TAG_INTEGER && support.ival == 0)
        return;
    if (!UPD_pkbReadGlobal("GBL", "CHIPTYPE", chip)) return;
    if (chip.tag == CDB_TAG_INTEGER)
        h.writef("#define CHIP_%i 1", chip.ival);
    else if (chip.tag == CDB_TAG_STRING)
        h.writef("#define CHIP_%s 1", chip.sval);
    else
        return;
    h.newline();
    h.newline();
}

int writeIncludes(TextStream &h, PkbElemList &modules, HeaderTable &headers) {
    h.write("/*  Include Header Files  */");
    h.newline();
    int status = forEachModule(modules, [&](CDB_Elem &module) {
        const char *header = UPD_pkbPropText("cHeaderName", module, module);
        if (header != nullptr && header[0] != '\0' && headers.addNew(header)) {
            h.writef("#include <%s>", header);
            h.newline();
        }
        return 0;
    });
    h.newline();
    return status;
}

void writeFinishingComment(TextStream &c, const char *configName) {
    c.write("/*  Include Header File  */");
    c.newline();
    c.writef("#include \"%s_pkb.h\"", configName);
    c.newline();
    c.newline();
    for (const char *line : kFinishingComment) {
        c.writef(line, configName);
        c.newline();
    }
    c.newline();
    c.write("#pragma CODE_SECTION(pkbCfgInit,\".text:pkbCfgInit\")");
    c.newline();
}

void writeExternCOpening(TextStream &h) {
    for (const char *line : {"#ifdef __cplusplus", "extern \"C\" {", "#endif"}) {
        h.write(line);
        h.newline();
    }
    h.newline();
}

// The members of one configuration structure, each "    " and its value,
// separated by "," and the previous member's label.
int writeMembers(TextStream &c, CDB_Elem &module, CDB_Elem &instance) {
    PkbElemList fields;
    if (!fields.collect(CDB_KIND_INSTFIELD, &module)) return -2;
    bool first = true;
    const char *label = nullptr;  // the label of the member written last
    CDB_Elem field;
    for (int i = 0; i < fields.size(); i++) {
        CDB_Value value{};
        if (!fields.at(i, field) || !UPD_pkbPropIsOne("cGen", field, instance) ||
            !UPD_pkbRead(instance, field, value))
            continue;
        if (!first) {
            c.write(",");
            if (label != nullptr) c.writef("        /*  %s  */", label);
            c.newline();
        }
        c.write("    ");
        UPD_writePkbArgument(c, field, instance, value);
        label = UPD_pkbPropText("Label", field, instance);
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
    if (const char *qualifier = UPD_pkbPropText("cStructQual", module, module)) h.writef("%s ", qualifier);
    h.writef("%s %s;", type, name);
    h.newline();
}

int writeStructures(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    c.write("/*  Config Structures */\n");
    c.newline();
    return forEachModule(modules, [&](CDB_Elem &module) {
        const char *type = UPD_pkbPropText("cStructType", module, module);
        if (type == nullptr) return 0;
        return forEachInstance(module, [&](CDB_Elem &instance) {
            if (!UPD_pkbPropIsOne("cStruct", module, instance) || !UPD_isConfigurable(module, instance))
                return 0;
            gen.generated = true;
            if (int status = UPD_writeStructComment(gen, module, instance); status != 0) return status;
            const char *name = nameOf("cStructName", module, instance);
            writeDeclaration(*gen.h, module, type, name);
            c.writef("%s %s = {", type, name);
            c.newline();
            return writeMembers(c, module, instance);
        });
    });
}

int writeHandles(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    c.write("/*  Handles  */");
    c.newline();
    return forEachModule(modules, [&](CDB_Elem &module) {
        const char *type = UPD_pkbPropText("cHandleType", module, module);
        if (type == nullptr) return 0;
        return forEachInstance(module, [&](CDB_Elem &instance) {
            if (!UPD_pkbPropIsOne("cHandle", module, instance) || !UPD_isConfigurable(module, instance))
                return 0;
            gen.generated = true;
            const char *name = nameOf("cHandleName", module, instance);
            writeDeclaration(*gen.h, module, type, name);
            c.writef("%s %s;", type, name);
            c.newline();
            return 0;
        });
    });
}

// The template steps of every module (object: the module): `cProperty` to
// the C file and then, when given, `hProperty` to the header.
int writeModuleTemplates(PkbGeneration &gen, PkbElemList &modules, const char *cProperty,
                         const char *hProperty = nullptr) {
    return forEachModule(modules, [&](CDB_Elem &module) {
        int status = writeTemplate(*gen.c, cProperty, module, module);
        if (status == 0 && hProperty != nullptr) status = writeTemplate(*gen.h, hProperty, module, module);
        return status;
    });
}

// The arguments of an open or configure call: those of "<prefix>0".."3"
// that the module has and that can be read on the instance, joined by ", ".
void writeCallArguments(TextStream &c, CDB_Elem &module, CDB_Elem &instance, const char *prefix) {
    bool first = true;
    for (int i = 0; i < kCallArgs; i++) {
        char name[kCallArgNameSize];
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        CDB_Elem field;
        CDB_Value value{};
        if (!UPD_pkbInstanceField(module, name, field) || !UPD_pkbRead(instance, field, value)) continue;
        if (!first) c.write(", ");
        UPD_writePkbArgument(c, field, instance, value);
        first = false;
    }
}

int writeOpenCalls(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    return forEachModule(modules, [&](CDB_Elem &module) {
        return forEachInstance(module, [&](CDB_Elem &instance) {
            if (UPD_isConfigurable(module, instance))
                if (int status = writeTemplate(c, "cGenFxnPreInst", module, instance); status != 0) return status;
            const char *open = UPD_pkbPropText("cOpenName", module, instance);
            if (open == nullptr || !UPD_pkbFieldIsOne(module, instance, "cOpenGen")) return 0;
            c.writef("    %s = %s(", nameOf("cHandleName", module, instance), open);
            writeCallArguments(c, module, instance, "cOpenArg");
            c.write(");");
            c.newline();
            return 0;
        });
    });
}

int writeConfigureCalls(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c;
    return forEachModule(modules, [&](CDB_Elem &module) {
        return forEachInstance(module, [&](CDB_Elem &instance) {
            const char *configure = UPD_pkbPropText("cConfigName", module, instance);
            if (configure != nullptr && UPD_pkbFieldIsOne(module, instance, "cConfigGen")) {
                c.writef("    %s(", configure);
                writeCallArguments(c, module, instance, "cConfigArg");
                c.write(");");
                c.newline();
            }
            if (!UPD_isConfigurable(module, instance)) return 0;
            return writeTemplate(c, "cGenFxnPostInst", module, instance);
        });
    });
}

void writeInitOpening(TextStream &c) {
    c.newline();
    for (const char *line : {"/*", " *  ======== pkbCfgInit() ========  ", " */", "void pkbCfgInit()", "{"}) {
        c.write(line);
        c.newline();
    }
}

void writeHeaderClosing(TextStream &h, int dspType) {
    h.write(dspType == kFarDspType ? "extern far void pkbCfgInit();" : "extern void pkbCfgInit();");
    h.newline();
    h.newline();
    for (const char *line : {"#ifdef __cplusplus", "}", "#endif /* extern \"C\" */"}) {
        h.write(line);
        h.newline();
    }
}

// Steps 7 to 17: everything the modules' answers decide.
int writeModuleParts(PkbGeneration &gen, PkbElemList &modules) {
    TextStream &c = *gen.c, &h = *gen.h;
    if (int status = writeModuleTemplates(gen, modules, "cGenCPrologue", "cGenHPrologue"); status != 0)
        return status;
    int status = forEachModule(modules, [&](CDB_Elem &module) {
        return forEachInstance(module, [&](CDB_Elem &instance) {
            if (!UPD_isConfigurable(module, instance)) return 0;
            int status = writeTemplate(c, "cGenCInst", module, instance);
            return status != 0 ? status : writeTemplate(h, "cGenHInst", module, instance);
        });
    });
    if (status != 0) return status;
    if (int status = writeStructures(gen, modules); status != 0) return status;
    if (int status = writeHandles(gen, modules); status != 0) return status;
    if (int status = writeModuleTemplates(gen, modules, "cGenCEpilogue", "cGenHEpilogue"); status != 0)
        return status;
    writeInitOpening(c);
    if (int status = writeModuleTemplates(gen, modules, "cGenFxnPrologue"); status != 0) return status;
    if (int status = writeOpenCalls(gen, modules); status != 0) return status;
    if (int status = writeConfigureCalls(gen, modules); status != 0) return status;
    if (int status = writeModuleTemplates(gen, modules, "cGenFxnEpilogue"); status != 0) return status;
    c.write("}");
    c.newline();
    return 0;
}

// True when both streams reached their files whole.
bool streamsWritten(PkbGeneration &gen) {
    bool flushedC = std::fflush(gen.c->file()) == 0;
    bool flushedH = std::fflush(gen.h->file()) == 0;
    return flushedC && flushedH && !gen.c->failed() && !gen.h->failed();
}

}  // namespace

int UPD_generatePkb(PkbGeneration &gen) {
    TextStream &c = *gen.c, &h = *gen.h;
    gen.generated = false;
    PkbModuleSet set;
    bool complete = set.build();
    PkbElemList modules;
    if (int status = collectModules(set, modules); status != 0) return status;

    writeBanner(c, gen.fileName);
    writeBanner(h, gen.fileName);
    HeaderTable headers;
    if (!complete || !headers.allocate(modules.size())) {
        h.write("/*  Error in generation  */");
        h.newline();
        h.write("/*  Include files may be incorrect  */");
        h.newline();
        return 1;
    }
    writeChipDefine(h);
    if (int status = writeIncludes(h, modules, headers); status != 0) return status;
    writeFinishingComment(c, gen.configName);
    writeExternCOpening(h);
    if (int status = writeModuleParts(gen, modules); status != 0) return status;
    writeHeaderClosing(h, gen.dspType);
    return streamsWritten(gen) ? 0 : 3;
}

int UPD_writeStructComment(PkbGeneration &gen, CDB_Elem &module, CDB_Elem &instance) {
    TextStream &c = *gen.c;
    if (const char *type = UPD_pkbPropText("cStructType", module, module))
        c.writef("/* %s %s\n", type, instance.name);
    else
        c.write("/*\n");
    PkbElemList fields;
    if (!fields.collect(CDB_KIND_INSTFIELD, &module)) return -2;
    CDB_Elem field;
    for (int i = 0; i < fields.size(); i++) {
        CDB_Value visible{}, value{}, format{};
        if (!fields.at(i, field)) continue;
        if (UPD_pkbProp("Visible", field, instance, visible) && visible.tag == CDB_TAG_INTEGER && visible.ival == 0)
            continue;
        const char *label = UPD_pkbPropText("Label", field, instance);
        if (label == nullptr || std::strstr(label, kOldLabel) != nullptr || !UPD_pkbRead(instance, field, value))
            continue;
        c.writef(" * %-55.55s ", label);
        if (!UPD_pkbProp("Format", field, instance, format))
            UPD_writePkbValue(c, value);
        else if (format.tag == CDB_TAG_STRING && UPD_isIntegerFormat(format.sval))
            UPD_writeIntegerFormat(c, format.sval, value.ival);
        else
            c.writef("%d", value.ival);
        c.newline();
    }
    c.write(" */\n");
    return 0;
}
