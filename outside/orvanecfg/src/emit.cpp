// Generator library: the generated header and linker command file.
#include "emit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#ifndef ORV_TOOLSET_VERSION
#define ORV_TOOLSET_VERSION "0"
#endif

namespace orvanecfg {

namespace {

constexpr const char *kObjectCount = "_NUMOBJECTS";   // suffix of a module's object count

// A text as it may stand inside a comment: "*/" cannot end it early.
std::string comment(const std::string &note) {
    std::string safe = note;
    for (size_t at = safe.find("*/"); at != std::string::npos; at = safe.find("*/", at)) safe.replace(at, 2, "* /");
    return safe;
}

std::string banner(const std::string &fileName, const std::string &what, const std::string &database) {
    return "/*\n *  " + comment(fileName + ": " + what + " of " + database) + ".\n" +
           " *  Written by orvanecfg (Orvane host tools " ORV_TOOLSET_VERSION ") -- do not edit.\n */\n";
}

std::string guardOf(const std::string &fileName) {
    std::string guard = "ORVANECFG_";
    for (char c : fileName) guard += std::isalnum(static_cast<unsigned char>(c)) ? char(std::toupper(c)) : '_';
    return guard;
}

}  // namespace

std::string headerText(const Configuration &c, const std::string &fileName, const std::string &database) {
    std::string guard = guardOf(fileName);
    std::string text = banner(fileName, "the configured objects", database);
    text += "\n#ifndef " + guard + "\n#define " + guard + "\n";
    for (const Module &m : c.modules) {
        if (m.constants.empty() && m.instances.empty()) continue;
        text += "\n/* " + m.name + " */\n";
        std::set<std::string> defined;
        for (const Constant &k : m.constants) {
            text += "#define " + m.name + "_" + k.field + " " + k.literal + "\n";
            defined.insert(k.field);
        }
        if (m.instances.empty()) continue;
        if (!defined.count(kObjectCount + 1))
            text += "#define " + m.name + kObjectCount + " " + std::to_string(m.instances.size()) + "\n";
        text += "typedef struct " + m.name + "_Obj " + m.name + "_Obj;\n";
        for (const std::string &i : m.instances) text += "extern " + m.name + "_Obj " + i + ";\n";
    }
    text += "\n#endif\n";
    return text;
}

std::string linkerText(const Configuration &c, const std::string &fileName, const std::string &database) {
    std::string text = banner(fileName, "the memory map", database);
    size_t width = 0;
    for (const Segment &s : c.segments) width = std::max(width, s.name.size());
    text += "\nMEMORY\n{\n";
    char line[512];
    for (const Segment &s : c.segments) {
        std::snprintf(line, sizeof line, "    %-*s : origin = 0x%08x, length = 0x%08x", int(width), s.name.c_str(),
                      unsigned(s.base), unsigned(s.length));
        text += line;
        if (!s.note.empty()) text += "  /* " + comment(s.note) + " */";
        text += "\n";
    }
    text += "}\n\nSECTIONS\n{\n";
    width = 0;
    for (const Placement &p : c.placements) width = std::max(width, p.section.size());
    for (const Placement &p : c.placements) {
        std::snprintf(line, sizeof line, "    %-*s > %s\n", int(width), p.section.c_str(), p.segment.c_str());
        text += line;
    }
    text += "}\n";
    return text;
}

}  // namespace orvanecfg
