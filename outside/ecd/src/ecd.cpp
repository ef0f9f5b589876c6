// Extension library (libecd.so): the ECD_ calls. ECD_add and ECD_rem are
// text operations on files: the declarations of a module are spliced into
// or cut out of a database's text, everything else is kept byte for byte.
// ECD_xmods reads the engine's current database through libcdb.so.
#include "ecd.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "cdb.h"
#include "decls.h"
#include "lexer.h"
#include "modfile.h"
#include "textfile.h"

namespace {

using namespace ecd;

int gStarted = 0;   // ECD_init calls not yet ended by ECD_exit

// A database file's text and its top-level declarations.
struct Database {
    std::string text;
    Lexed lexed;
    std::vector<Decl> decls;
};

int readDatabase(const char *path, Database &db) {
    if (int status = readWhole(path, db.text); status != ECD_OK) return status;
    std::string why;
    if (!lex(db.text, db.lexed, why) ||
        !splitDeclarations(db.text, db.lexed, 0, db.lexed.tokens.size(), db.decls, why))
        return ECD_EDATABASE;
    return ECD_OK;
}

int readModuleFile(const char *path, ModuleText &module, bool *missing = nullptr) {
    std::string text;
    if (int status = readWhole(path, text, missing); status != ECD_OK) return status;
    std::string why;
    return parseModuleText(std::move(text), module, why);
}

bool bad(const char *text) { return text == nullptr || *text == '\0'; }

// The text of `decl` with the marker properties put in after its opening
// brace (types and classes that do not carry them yet).
std::string markedText(const std::string &text, const Lexed &lexed, const Decl &decl, const Section &section) {
    std::string out = text.substr(decl.begin, decl.end - decl.begin);
    if (decl.kind == DeclKind::Object) return out;
    std::string value, markers;
    if (findMarker(text, lexed, decl, kNameMarker, value) == Marker::Absent)
        markers += std::string("\n    prop ") + kNameMarker + " :: \"" + section.name + "\"";
    if (findMarker(text, lexed, decl, kVersionMarker, value) == Marker::Absent)
        markers += std::string("\n    prop ") + kVersionMarker + " :: \"" + section.version + "\"";
    out.insert(decl.bodyBegin - decl.begin, markers);
    return out;
}

// True when `decl` belongs to the module: a type or class marked with its name.
bool markedFor(const Database &db, const Decl &decl, const std::string &module, std::string &name) {
    return decl.kind != DeclKind::Object && findMarker(db.text, db.lexed, decl, kNameMarker, name) == Marker::Text &&
           sameModuleName(name, module);
}

// The span a removed declaration leaves: with the blanks before it and the
// line end after it when it stands on lines of its own, and one blank line
// before it (the one ECD_add puts there).
void removalSpan(const std::string &text, const Decl &decl, size_t &from, size_t &to) {
    from = decl.begin;
    while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) --from;
    if (from == 0 || text[from - 1] == '\n') {
        // The blank line before it: between two line ends, or at the very
        // start of the file (where ECD_add puts one on an empty database).
        if ((from >= 2 && text[from - 2] == '\n') || from == 1) --from;
    } else {
        from = decl.begin;
    }
    to = decl.end;
    while (to < text.size() && (text[to] == ' ' || text[to] == '\t' || text[to] == '\r')) ++to;
    if (to < text.size() && text[to] == '\n') ++to;
    else if (to < text.size()) to = decl.end;
}

// Whether the cut declarations, as the section of a module data file, add
// back to what the database keeps: a valid section (one type at least,
// each name once) whose names the kept declarations do not use.
bool addsBack(const Database &db, const std::vector<const Decl *> &removed, const std::string &section) {
    ModuleText module;
    std::string why;
    if (parseModuleText(section, module, why) != ECD_OK || module.sections.size() != 1) return false;
    std::set<const Decl *> cut(removed.begin(), removed.end());
    std::set<std::string> globals, classes;
    for (const Decl &decl : db.decls)
        if (!cut.count(&decl)) (decl.kind == DeclKind::Class ? classes : globals).insert(decl.name);
    for (const Decl *gone : removed)
        if ((gone->kind == DeclKind::Class ? classes : globals).count(gone->name)) return false;
    return true;
}

char *copyText(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// ECD_add: appends the declarations of the module file's section for the
// module to the database's text, each type and class marked with the
// module's name and version, and writes the result to `output`. Refuses a
// module already in the database, or one whose names the database uses.
int addModule(const char *moduleName, const char *input, const char *moduleFile, const char *output) {
    ModuleText module;
    if (int status = readModuleFile(moduleFile, module); status != ECD_OK) return status;
    const Section *section = findSection(module, moduleName);
    if (!section) return module.sections.empty() ? ECD_EFORMAT : ECD_ENOMODULE;

    Database db;
    if (int status = readDatabase(input, db); status != ECD_OK) return status;
    std::set<std::string> globals, classes;
    for (const Decl &decl : db.decls) {
        std::string marked;
        if (markedFor(db, decl, section->name, marked)) return ECD_EEXISTS;   // the module is there already
        (decl.kind == DeclKind::Class ? classes : globals).insert(decl.name);
    }
    for (const Decl &decl : section->decls)
        if ((decl.kind == DeclKind::Class ? classes : globals).count(decl.name)) return ECD_EEXISTS;

    std::string out = db.text;
    if (db.lexed.openComment) out += "*/";   // the reader would take what follows for the comment
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (const Decl &decl : section->decls) out += "\n" + markedText(module.text, module.lexed, decl, *section) + "\n";
    return writeWhole(output, out);
}

// ECD_rem: cuts the module out of the database's text — its marked types
// and classes and the objects of its types, each with the blank line
// ECD_add put before it — into a new section appended to the data file, and
// writes the rest to `output`. The data file is written first; when the
// output then cannot be written, the data file is put back as it was (or
// removed, when it did not exist).
int removeModule(const char *moduleName, const char *input, const char *output, const char *dataFile) {
    Database db;
    if (int status = readDatabase(input, db); status != ECD_OK) return status;

    // The module's types and classes, then the objects of its types.
    std::set<std::string> types;
    std::vector<const Decl *> removed;
    std::string name, version;
    for (const Decl &decl : db.decls) {
        std::string marked;
        if (!markedFor(db, decl, moduleName, marked)) continue;
        if (name.empty()) name = marked;
        if (version.empty()) {
            std::string v;
            if (findMarker(db.text, db.lexed, decl, kVersionMarker, v) == Marker::Text) version = v;
        }
        if (decl.kind == DeclKind::Type) types.insert(decl.name);
    }
    if (name.empty()) return ECD_ENOMODULE;
    for (const Decl &decl : db.decls) {
        std::string marked;
        if (markedFor(db, decl, moduleName, marked) || (decl.kind == DeclKind::Object && types.count(decl.typeName)))
            removed.push_back(&decl);
    }

    // A module file takes the name and version as a head line; what the
    // database holds may not fit there (a hand-made marker).
    if (!isVersionText(version)) version = "0";
    if (!isName(name) || name.size() > kMaxModuleName) return ECD_EDATABASE;

    std::string section = headLine(name, version);
    std::string rest;
    size_t kept = 0;
    for (const Decl *decl : removed) {
        size_t from, to;
        removalSpan(db.text, *decl, from, to);
        rest.append(db.text, kept, from - kept);
        kept = to;
        if (decl != removed.front() && decl->kind != DeclKind::Object) section += "\n";
        section += db.text.substr(decl->begin, decl->end - decl->begin) + "\n";
    }
    rest.append(db.text, kept, std::string::npos);
    if (!addsBack(db, removed, section)) return ECD_EDATABASE;

    // The data file gets the section appended; it must be a module file
    // (or empty) and must not hold the module already.
    ModuleText data;
    bool missing = false;
    if (int status = readModuleFile(dataFile, data, &missing); status != ECD_OK) return status;
    if (findSection(data, name)) return ECD_EEXISTS;
    std::string before = data.text;
    std::string after = before;
    if (!after.empty() && after.back() != '\n') after += '\n';
    if (!after.empty()) after += '\n';
    after += section;

    if (int status = writeWhole(dataFile, after); status != ECD_OK) return status;
    if (int status = writeWhole(output, rest); status != ECD_OK) {
        if (missing) removeQuietly(dataFile);
        else writeWhole(dataFile, before);
        return status;
    }
    return ECD_OK;
}

// ECD_xmods: the extension modules of the engine's current database, by
// the name and version markers its modules answer, each name once in module
// order, as a list of ECD_Obj that ECD_clean frees. When memory runs out
// nothing is handed out.
int listModules(ECD_Obj **list) {
    CDB_Elem probe{};
    if (CDB_find(kNameMarker, nullptr, &probe) == CDB_NOTLOADED) return ECD_ENOTLOADED;
    std::vector<CDB_Elem> modules;
    int count = CDB_scan(CDB_KIND_MODULE, nullptr);
    CDB_Elem module{};
    while (count-- > 0 && CDB_next(CDB_KIND_MODULE, &module) > 0) modules.push_back(module);

    std::vector<std::pair<std::string, std::string>> found;
    for (CDB_Elem &each : modules) {
        CDB_Value value{};
        if (CDB_prop(kNameMarker, &each, &each, &value) != CDB_OK || value.tag != CDB_TAG_STRING || !value.sval)
            continue;
        std::string name = value.sval;
        bool seen = false;
        for (const auto &entry : found) seen = seen || entry.first == name;
        if (seen || name.empty()) continue;
        std::string version;
        if (CDB_prop(kVersionMarker, &each, &each, &value) == CDB_OK && value.tag == CDB_TAG_STRING && value.sval)
            version = value.sval;
        found.emplace_back(name, version);
    }

    ECD_Obj *head = nullptr, **tail = &head;
    for (const auto &entry : found) {
        auto *node = static_cast<ECD_Obj *>(std::calloc(1, sizeof(ECD_Obj)));
        if (node) {
            *tail = node;
            tail = &node->next;
            node->name = copyText(entry.first);
            node->version = copyText(entry.second);
        }
        if (!node || !node->name || !node->version) {
            ECD_clean(&head);
            return ECD_ENOMEM;
        }
    }
    *list = head;
    return ECD_OK;
}

// Runs one call, turning a failed allocation into ECD_ENOMEM.
template <typename Call>
int guarded(Call call) {
    if (gStarted == 0) return ECD_ENOTINIT;
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return ECD_ENOMEM;
    }
}

}  // namespace

extern "C" {

int ECD_init(void) {
    ++gStarted;
    return ECD_OK;
}

void ECD_exit(void) {
    if (gStarted > 0) --gStarted;
}

int ECD_add(const char *module, const char *input, const char *moduleFile, const char *output) {
    return guarded([&] {
        if (bad(module) || bad(input) || bad(moduleFile) || bad(output)) return int(ECD_EARG);
        return addModule(module, input, moduleFile, output);
    });
}

int ECD_rem(const char *module, const char *input, const char *output, const char *dataFile) {
    return guarded([&] {
        if (bad(module) || bad(input) || bad(output) || bad(dataFile)) return int(ECD_EARG);
        return removeModule(module, input, output, dataFile);
    });
}

int ECD_xmods(ECD_Obj **list) {
    if (list) *list = nullptr;
    return guarded([&] { return list ? listModules(list) : int(ECD_EARG); });
}

void ECD_clean(ECD_Obj **list) {
    if (!list) return;
    while (ECD_Obj *node = *list) {
        *list = node->next;
        std::free(node->name);
        std::free(node->version);
        std::free(node);
    }
}

int ECD_getVersion(const char *moduleFile, char *buffer) {
    if (buffer) buffer[0] = '\0';
    return guarded([&] {
        if (bad(moduleFile) || !buffer) return int(ECD_EARG);
        ModuleText module;
        if (int status = readModuleFile(moduleFile, module); status != ECD_OK) return status;
        if (module.sections.empty()) return int(ECD_EFORMAT);
        std::strcpy(buffer, module.sections.front().version.c_str());
        return int(ECD_OK);
    });
}

}  // extern "C"
