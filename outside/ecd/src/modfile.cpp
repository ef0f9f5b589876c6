// Extension library, module file layer: sections and their rules (see
// modfile.h and README.md).
#include "modfile.h"

#include <strings.h>

#include <set>

#include "ecd.h"

namespace ecd {
namespace {

// Blanks are left out so that a version stays one word of the head line, and quotes so that
// markedText can put it between quotes without escaping.
bool isVersionChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '+';
}

// Splits a head line ("//@ module NAME VERSION") into name and version.
bool parseHead(const std::string &line, std::string &name, std::string &version, std::string &why) {
    std::vector<std::string> words;
    std::string word;
    // Starts after "//@" and runs one step past the end, where a pretended blank flushes the last
    // word of a line without a line feed. "//@ module Foo 1.2" gives "module", "Foo" and "1.2".
    for (size_t i = 3; i <= line.size(); ++i) {
        char c = i < line.size() ? line[i] : ' ';
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (words.size() != 3 || words[0] != "module") {
        why = "a \"//@\" line that is not \"//@ module NAME VERSION\"";
        return false;
    }
    name = words[1];
    version = words[2];
    if (!isName(name) || name.size() > kMaxModuleName) {
        why = "\"" + name + "\" cannot name a module";
        return false;
    }
    if (!isVersionText(version)) {
        why = "the version of " + name + " is not made of letters, digits and . _ - + (at most " +
              std::to_string(ECD_VERSION_MAX) + ")";
        return false;
    }
    return true;
}

// The rules a section's declarations follow (README.md).
bool checkSection(const ModuleText &module, const Section &section, std::string &why) {
    std::set<std::string> globals, classes, types;
    for (const Decl &decl : section.decls) {
        std::set<std::string> &scope = decl.kind == DeclKind::Class ? classes : globals;
        if (!scope.insert(decl.name).second) {
            why = section.name + " declares " + decl.name + " twice";
            return false;
        }
        if (decl.kind == DeclKind::Type) types.insert(decl.name);
    }
    if (types.empty()) {
        why = section.name + " declares no type";
        return false;
    }
    for (const Decl &decl : section.decls) {
        if (decl.kind == DeclKind::Object) {
            if (!types.count(decl.typeName)) {
                why = "object " + decl.name + " of " + section.name + " is of " + decl.typeName +
                      ", which the module does not declare";
                return false;
            }
            continue;
        }
        std::string value;
        Marker name = findMarker(module.text, module.lexed, decl, kNameMarker, value);
        if (name == Marker::Other || (name == Marker::Text && !sameModuleName(value, section.name))) {
            why = decl.name + " is marked as part of another module than " + section.name;
            return false;
        }
        // A version marker may be any expression the engine reads (ECD_rem
        // copies it as the database holds it); the head line says the version.
    }
    return true;
}

// The head lines that begin sections: those where a declaration may begin
// (before the first token, or after a closing brace that ends one). A "//@"
// line inside a declaration is an ordinary comment, as the reader takes it.
std::vector<HeadLine> sectionHeads(const std::string &text, const Lexed &lexed) {
    std::vector<bool> between(lexed.tokens.size() + 1, false);   // a declaration may begin before token k
    between[0] = true;
    int depth = 0;
    for (size_t k = 0; k < lexed.tokens.size(); ++k) {
        const Token &token = lexed.tokens[k];
        bool open = text.compare(token.begin, token.end - token.begin, "{") == 0;
        bool close = text.compare(token.begin, token.end - token.begin, "}") == 0;
        depth += open ? 1 : close ? -1 : 0;
        between[k + 1] = close && depth == 0;
    }
    std::vector<HeadLine> heads;
    for (const HeadLine &head : lexed.heads)
        if (between[head.nextToken]) heads.push_back(head);
    return heads;
}

}  // namespace

bool isVersionText(const std::string &version) {
    // ECD_getVersion copies a version with strcpy, so this upper bound limits what it writes.
    bool ok = !version.empty() && version.size() <= ECD_VERSION_MAX;
    for (char c : version) ok = ok && isVersionChar(c);
    return ok;
}

bool sameModuleName(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The reverse of parseHead. Name and version must have passed isName and isVersionText, as
// removeModule checks, or the line would not parse back.
std::string headLine(const std::string &name, const std::string &version) {
    return "//@ module " + name + " " + version + "\n";
}

int parseModuleText(std::string text, ModuleText &out, std::string &why) {
    out = ModuleText();
    out.text = std::move(text);
    if (!lex(out.text, out.lexed, why)) return ECD_EFORMAT;
    const std::vector<HeadLine> heads = sectionHeads(out.text, out.lexed);
    size_t firstSectionToken = heads.empty() ? out.lexed.tokens.size() : heads[0].nextToken;
    if (firstSectionToken != 0) {
        why = "declarations before the first \"//@ module\" line";
        return ECD_EFORMAT;
    }
    for (size_t h = 0; h < heads.size(); ++h) {
        Section section;
        std::string line = out.text.substr(heads[h].begin, heads[h].end - heads[h].begin);
        if (!parseHead(line, section.name, section.version, why)) return ECD_EFORMAT;
        if (findSection(out, section.name)) {
            why = "module " + section.name + " appears twice";
            return ECD_EFORMAT;
        }
        size_t to = h + 1 < heads.size() ? heads[h + 1].nextToken : out.lexed.tokens.size();
        if (!splitDeclarations(out.text, out.lexed, heads[h].nextToken, to, section.decls, why)) return ECD_EFORMAT;
        if (!checkSection(out, section, why)) return ECD_EFORMAT;
        out.sections.push_back(std::move(section));
    }
    return ECD_OK;
}

// The pointer goes into module.sections, so it holds only while that vector is alive and
// unchanged.
const Section *findSection(const ModuleText &module, const std::string &name) {
    for (const Section &section : module.sections)
        if (sameModuleName(section.name, name)) return &section;
    return nullptr;
}

}  // namespace ecd
