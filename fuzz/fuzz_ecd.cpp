// Fuzzing target fuzz_ecd: our extension library on any database and module
// file. The bytes before the first NUL are a database, those after it a
// module file (without a NUL the module file is the sample zed_link.xmod).
// Promises: a module the library accepts adds, and removing it again gives
// the database back (with the line end or comment end the addition put at
// its end; unless the database may hold objects of the module's types,
// which go with it), and its module data adds it back to the same bytes; every module
// marked in the database that ECD_rem takes out goes back in with ECD_add
// from the data ECD_rem wrote; a call that fails writes no output; the
// inputs never change.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ecd.h"
#include "support.h"

namespace {

constexpr size_t kMaxMarkedModules = 4;   // modules of one database taken out and put back

std::string gDatabase, gModule, gAdded, gRemoved, gData, gAddedAgain, gSample;

std::string status(int code) { return std::to_string(code); }

void removeOutputs() {
    for (const std::string *path : {&gAdded, &gRemoved, &gData, &gAddedAgain}) std::remove(path->c_str());
}

void expectNoOutput(const char *call, int code, const std::string &output) {
    if (fuzz::fileExists(output)) fuzz::violated(std::string(call) + " failed with " + status(code) + " but wrote output");
}

// The name of the first "//@ module NAME ..." line, or "" (the words after
// "//@" may be parted by any blanks, as the library reads them).
std::string firstModuleName(const std::string &text) {
    for (size_t at = 0; at < text.size();) {
        size_t feed = text.find('\n', at);
        std::string line = text.substr(at, feed == std::string::npos ? std::string::npos : feed - at);
        if (line.compare(0, 3, "//@") == 0) {
            std::istringstream words(line.substr(3));
            std::string keyword, name;
            if (words >> keyword >> name && keyword == "module") return name;
        }
        at = feed == std::string::npos ? text.size() : feed + 1;
    }
    return "";
}

// The texts of "XmodName :: "..."" markers in the database, at most a few.
std::vector<std::string> markedNames(const std::string &text) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    const std::string marker = "XmodName :: \"";
    for (size_t at = text.find(marker); at != std::string::npos && names.size() < kMaxMarkedModules;
         at = text.find(marker, at + 1)) {
        size_t begin = at + marker.size(), end = text.find('"', begin);
        if (end == std::string::npos) break;
        std::string name = text.substr(begin, end - begin);
        if (!name.empty() && name.find('\0') == std::string::npos && seen.insert(name).second) names.push_back(name);
    }
    return names;
}

bool isNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The names after the word "type" in a text (a rough scan: comments count).
std::vector<std::string> typeNames(const std::string &text) {
    std::vector<std::string> names;
    for (size_t at = text.find("type"); at != std::string::npos; at = text.find("type", at + 4)) {
        if ((at > 0 && isNamePart(text[at - 1])) || at + 4 >= text.size() || isNamePart(text[at + 4])) continue;
        size_t begin = text.find_first_not_of(" \t\r\n", at + 4), end = begin;
        while (end < text.size() && isNamePart(text[end])) ++end;
        if (begin != std::string::npos && end > begin) names.push_back(text.substr(begin, end - begin));
    }
    return names;
}

// Whether the database may hold objects of one of the types: ECD_rem takes
// those out with the module.
bool mayHoldObjectsOf(const std::string &database, const std::vector<std::string> &types) {
    for (const std::string &type : types)
        for (size_t at = database.find(type); at != std::string::npos; at = database.find(type, at + 1))
            if (at + type.size() >= database.size() || !isNamePart(database[at + type.size()])) return true;
    return false;
}

bool startsWith(const std::string &text, const std::string &head) { return text.compare(0, head.size(), head) == 0; }

// Adds the module file's first module, removes it, adds it back from its data.
void addRemoveAdd(const std::string &database, const std::string &moduleFile) {
    char version[ECD_VERSION_SIZE];
    if (ECD_getVersion(moduleFile.c_str(), version) != ECD_OK) return;
    std::string name = firstModuleName(fuzz::readFile(moduleFile));
    if (name.empty()) fuzz::violated("a module file the library accepts has no head line");

    int added = ECD_add(name.c_str(), gDatabase.c_str(), moduleFile.c_str(), gAdded.c_str());
    if (added != ECD_OK) {
        expectNoOutput("ECD_add", added, gAdded);
        fuzz::note("add refused: " + status(added));
        return;
    }
    std::string withModule = fuzz::readFile(gAdded);
    bool ownObjects = mayHoldObjectsOf(database, typeNames(fuzz::readFile(moduleFile)));
    int removed = ECD_rem(name.c_str(), gAdded.c_str(), gRemoved.c_str(), gData.c_str());
    if (removed == ECD_EDATABASE && ownObjects) {
        // The database's own objects of the module's types go with it, and
        // may not add back (two of one name): refused, nothing written.
        expectNoOutput("ECD_rem", removed, gRemoved);
        expectNoOutput("ECD_rem", removed, gData);
        return;
    }
    if (removed != ECD_OK) fuzz::violated("a module just added cannot be removed (" + status(removed) + ")");
    std::string without = fuzz::readFile(gRemoved);
    bool original = without == database || without == database + "\n" || without == database + "*/" ||
                    without == database + "*/\n";
    if (!ownObjects && (!original || !startsWith(withModule, without)))
        fuzz::violated("adding and removing a module did not give the database back");
    int again = ECD_add(name.c_str(), gRemoved.c_str(), gData.c_str(), gAddedAgain.c_str());
    if (again != ECD_OK) fuzz::violated("the module data ECD_rem wrote does not add (" + status(again) + ")");
    if (!ownObjects && fuzz::readFile(gAddedAgain) != withModule)
        fuzz::violated("adding the module back from its data gave other bytes");
    fuzz::note("module " + name + " added, removed and added back");
}

// Takes each marked module out of the database and puts it back.
void removeAdd(const std::string &database) {
    for (const std::string &name : markedNames(database)) {
        removeOutputs();
        int removed = ECD_rem(name.c_str(), gDatabase.c_str(), gRemoved.c_str(), gData.c_str());
        if (removed != ECD_OK) {
            expectNoOutput("ECD_rem", removed, gRemoved);
            expectNoOutput("ECD_rem", removed, gData);
            continue;
        }
        int again = ECD_add(name.c_str(), gRemoved.c_str(), gData.c_str(), gAddedAgain.c_str());
        if (again != ECD_OK)
            fuzz::violated("ECD_rem of " + name + " wrote module data that ECD_add refuses (" + status(again) + ")");
        fuzz::note("module " + name + " removed and added back");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    std::string scratch = fuzz::scratchFolder("ecd");
    gDatabase = scratch + "/app.cdb";
    gModule = scratch + "/module.xmod";
    gAdded = scratch + "/added.cdb";
    gRemoved = scratch + "/removed.cdb";
    gData = scratch + "/data.xmod";
    gAddedAgain = scratch + "/again.cdb";
    gSample = std::string(ECD_SAMPLES) + "/zed_link.xmod";
    ECD_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string bytes(reinterpret_cast<const char *>(data), size);
    size_t cut = bytes.find('\0');
    std::string database = bytes.substr(0, cut);
    fuzz::writeFile(gDatabase, database);
    std::string moduleFile = gSample;
    if (cut != std::string::npos) {
        fuzz::writeFile(gModule, bytes.substr(cut + 1));
        moduleFile = gModule;
    }
    std::string moduleText = fuzz::readFile(moduleFile);

    removeOutputs();
    addRemoveAdd(database, moduleFile);
    removeAdd(database);
    if (fuzz::readFile(gDatabase) != database || fuzz::readFile(moduleFile) != moduleText)
        fuzz::violated("an input file changed");
    return 0;
}
