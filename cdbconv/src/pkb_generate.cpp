// Converter layer: generatePkb, the chip-support sources in the order
// the user finds them: banner, includes, finishing comment, the modules'
// templates, then (pkb_objects.cpp) structures, handles and the calls of
// pkbCfgInit(). Reads the application database through the engine; writes
// only the two streams.
#include "pkb_generate.h"

#include <cstdio>
#include <cstring>

#include "cdbconv.h"
#include "gs.h"
#include "pkb_elements.h"
#include "pkb_module_set.h"
#include "pkb_objects.h"
#include "pkb_props.h"
#include "pkb_template.h"
#include "pkb_walk.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

constexpr int kFarDspType = 89;  // the processor whose init function is declared far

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
        // No bounds test: allocate() was given the number of modules, and writeIncludes offers one
        // header at most per visited module, so there is room. Offering more names per module
        // would need a larger table. The pointer is stored as given, without copying the text.
        names_[count_++] = name;
        return true;
    }

private:
    const char **names_ = nullptr;
    int count_ = 0;
};

// The modules of the chip-support set in database order.
int collectModules(const PkbModuleSet &set, PkbElemList &modules) {
    // The scan is finished into a list of its own before the names are looked at. An element that
    // at() no longer finds is passed over, as is a module outside the set.
    PkbElemList all;
    if (!all.collect(CDB_KIND_MODULE, nullptr)) return UPD_NO_MEMORY;
    CDB_Elem module;
    for (int i = 0; i < all.size(); i++)
        if (all.at(i, module) && set.contains(module.name) && !modules.append(module)) return UPD_NO_MEMORY;
    return 0;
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

// SUPPORTPKB stops the define just when it is readable and the integer 0; a missing parameter does
// not. CHIPTYPE may be a number or a text: the integer 6713 and the string "6713" both give
// "#define CHIP_6713 1". Other kinds of value leave the header untouched, without the blank line.
void writeChipDefine(TextStream &h) {
    CDB_Value support{}, chip{};
    if (pkbReadGlobal("GBL", "SUPPORTPKB", support) && support.tag == CDB_TAG_INTEGER && support.ival == 0)
        return;
    if (!pkbReadGlobal("GBL", "CHIPTYPE", chip)) return;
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
    // Modules that answer the same header name share one #include, placed where the first of them
    // comes. The callback returns 0 for each module, so a nonzero status comes from the walk
    // itself.
    int status = forEachPkbModule(modules, [&](CDB_Elem &module) {
        const char *header = pkbPropText("cHeaderName", module, module);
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
        // The line itself is the format. A line may hold one %s at most, since one argument is
        // passed; lines without %s ignore it. A literal percent sign in the table would have to be
        // doubled.
        c.writef(line, configName);
        c.newline();
    }
    c.newline();
    c.write("#pragma CODE_SECTION(pkbCfgInit,\".text:pkbCfgInit\")");
    c.newline();
}

// Opens the linkage block that writeHeaderClosing ends; the declarations written to the header in
// between fall inside it.
void writeExternCOpening(TextStream &h) {
    for (const char *line : {"#ifdef __cplusplus", "extern \"C\" {", "#endif"}) {
        h.write(line);
        h.newline();
    }
    h.newline();
}

// The template steps of every module (object: the module): `cProperty` to
// the C file and then, when given, `hProperty` to the header.
int writeModuleTemplates(PkbGeneration &gen, PkbElemList &modules, const char *cProperty,
                         const char *hProperty = nullptr) {
    // The module is passed twice, as the one asked and as the object, so argument 0 of these
    // templates refers to the module itself. A failing C template keeps the header template of
    // that module from being tried.
    return forEachPkbModule(modules, [&](CDB_Elem &module) {
        int status = writeTemplateStep(*gen.c, cProperty, module, module);
        if (status == 0 && hProperty != nullptr) status = writeTemplateStep(*gen.h, hProperty, module, module);
        return status;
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
    // The order is that of a C file. Structures and handles have to stand at file level before the
    // body that uses them, so writeInitOpening comes after the epilogue templates, and the
    // function templates and calls follow it.
    TextStream &c = *gen.c, &h = *gen.h;
    if (int status = writeModuleTemplates(gen, modules, "cGenCPrologue", "cGenHPrologue"); status != 0)
        return status;
    int status = forEachPkbModule(modules, [&](CDB_Elem &module) {
        return forEachPkbInstance(module, [&](CDB_Elem &instance) {
            if (!isConfigurable(module, instance)) return 0;
            int status = writeTemplateStep(c, "cGenCInst", module, instance);
            return status != 0 ? status : writeTemplateStep(h, "cGenHInst", module, instance);
        });
    });
    if (status != 0) return status;
    if (int status = writePkbStructures(gen, modules); status != 0) return status;
    if (int status = writePkbHandles(gen, modules); status != 0) return status;
    if (int status = writeModuleTemplates(gen, modules, "cGenCEpilogue", "cGenHEpilogue"); status != 0)
        return status;
    writeInitOpening(c);
    if (int status = writeModuleTemplates(gen, modules, "cGenFxnPrologue"); status != 0) return status;
    // Opening and configuring are two walks over the modules, so the open calls of the whole set
    // precede the first configure call, and a handle that is opened here has been assigned before
    // a configure call receives it.
    if (int status = writePkbOpenCalls(gen, modules); status != 0) return status;
    if (int status = writePkbConfigureCalls(gen, modules); status != 0) return status;
    if (int status = writeModuleTemplates(gen, modules, "cGenFxnEpilogue"); status != 0) return status;
    c.write("}");
    c.newline();
    return 0;
}

// True when both streams reached their files whole.
bool streamsWritten(PkbGeneration &gen) {
    // Buffered text may meet a write error only when flushed. Both flushes run before the results
    // are combined, so a failure of the C file does not leave the header unflushed.
    bool flushedC = std::fflush(gen.c->file()) == 0;
    bool flushedH = std::fflush(gen.h->file()) == 0;
    return flushedC && flushedH && !gen.c->failed() && !gen.h->failed();
}

}  // namespace

int generatePkb(PkbGeneration &gen) {
    TextStream &c = *gen.c, &h = *gen.h;
    gen.generated = false;
    PkbModuleSet set;
    // The result is kept until the banners are out, so that the header can carry the notice below.
    // build() does its own module scans and has to finish before collectModules starts another.
    bool complete = set.build();
    PkbElemList modules;
    if (int status = collectModules(set, modules); status != 0) return status;

    writeBanner(c, gen.fileName);
    writeBanner(h, gen.fileName);
    HeaderTable headers;
    // Taken when more than 103 modules belong to the set, in which case the table is not even
    // requested, or when the table cannot be allocated. The C file then holds its banner alone. An
    // empty set passes, because allocate(0) succeeds.
    if (!complete || !headers.allocate(modules.size())) {
        h.write("/*  Error in generation  */");
        h.newline();
        h.write("/*  Include files may be incorrect  */");
        h.newline();
        return UPD_PKB_NO_MEMORY;
    }
    writeChipDefine(h);
    if (int status = writeIncludes(h, modules, headers); status != 0) return status;
    writeFinishingComment(c, gen.configName);
    writeExternCOpening(h);
    if (int status = writeModuleParts(gen, modules); status != 0) return status;
    writeHeaderClosing(h, gen.dspType);
    return streamsWritten(gen) ? 0 : UPD_FILE_FAILED;
}

}  // namespace cdbconv
