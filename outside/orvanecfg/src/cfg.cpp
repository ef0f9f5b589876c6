// Generator library liborvanecfg.so: the entry points CFG_init,
// CFG_generate and CFG_exit that the bridge calls by name. Reads the
// engine's current database, writes <name>cfg.h and <name>cfg.cmd beside
// the database, each whole or not at all.
#include "emit.h"
#include "model.h"
#include "output.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#define CFG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Results of CFG_generate besides 0.
constexpr int kCannotWrite = 1;   // an output file cannot be written
constexpr int kNoDatabase = 2;    // no path, or no database loaded

bool gStarted;

void complain(const std::string &message) { std::fprintf(stderr, "orvanecfg: %s\n", message.c_str()); }

// "dir/app.cdb" -> "dir/app" (a ".cdb" suffix in any case is dropped).
std::string stemOf(const std::string &path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && path.size() - dot == 4) {
        std::string suffix = path.substr(dot);
        for (char &c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (suffix == ".cdb") return path.substr(0, dot);
    }
    return path;
}

std::string baseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CFG_EXPORT void CFG_init(void) { gStarted = true; }

CFG_EXPORT void CFG_exit(void) { gStarted = false; }

// The generation argument is not used; it is accepted for the bridge's contract.
CFG_EXPORT int CFG_generate(char *path, char *arg, int reserved) {
    (void)arg;
    (void)reserved;
    if (path == nullptr || *path == '\0') {
        complain("no database path given");
        return kNoDatabase;
    }
    orvanecfg::Configuration config;
    if (!orvanecfg::readConfiguration(config)) {
        complain(std::string(path) + ": no database is loaded");
        return kNoDatabase;
    }
    std::string stem = stemOf(path), database = baseName(path);
    orvanecfg::OutputFile header(stem + "cfg.h"), linker(stem + "cfg.cmd");
    std::string h = orvanecfg::headerText(config, baseName(header.path()), database);
    std::string cmd = orvanecfg::linkerText(config, baseName(linker.path()), database);
    // Each file is written whole in turn: one that cannot be leaves the
    // other complete.
    std::string error;
    for (auto [file, text] : {std::pair{&header, &h}, std::pair{&linker, &cmd}}) {
        if (!file->open(error)) break;
        std::fputs(text->c_str(), file->stream());
        if (!file->commit(error)) break;
    }
    if (!error.empty()) {
        complain("cannot write " + error);
        return kCannotWrite;
    }
    return 0;
}
