// Extension library, module file layer: a module file's sections (a
// "//@ module NAME VERSION" line followed by declarations), checked against
// the rules of README.md. Works on text; the caller reads the file.
#pragma once

#include <string>
#include <vector>

#include "decls.h"
#include "lexer.h"

namespace ecd {

// Module names are registry key names too, and the registry refuses
// longer ones.
constexpr size_t kMaxModuleName = 255;

// The marker properties every type and class of a module carries in a
// database.
constexpr const char kNameMarker[] = "XmodName";
constexpr const char kVersionMarker[] = "XmodVersion";

struct Section {
    std::string name;
    std::string version;
    std::vector<Decl> decls;
};

struct ModuleText {
    std::string text;
    Lexed lexed;
    std::vector<Section> sections;
};

// Parses `text` (moved into `out`) as a module file: ECD_OK, or
// ECD_EFORMAT with the reason in `why`. A text without any section is
// accepted here (an empty module data file); callers that need a module
// check `sections`.
int parseModuleText(std::string text, ModuleText &out, std::string &why);

// The section named `name` (case ignored), or null.
const Section *findSection(const ModuleText &module, const std::string &name);

// Names of modules are compared ignoring case, as registry keys are.
bool sameModuleName(const std::string &a, const std::string &b);

// True for a version text a head line can carry: 1 to ECD_VERSION_MAX
// letters, digits and . _ - +.
bool isVersionText(const std::string &version);

// The head line of a section.
std::string headLine(const std::string &name, const std::string &version);

}  // namespace ecd
