// cdbtool: the commands, over the engine's public interface.
#include "commands.h"

#include "cdb.h"
#include "cdb_diag.h"
#include "cdb_files.h"
#include "orvfile.h"
#include "elements.h"
#include "orvdiff.h"
#include "value_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <sys/stat.h>
#include <unistd.h>

namespace cdbtool {

using ucdbtext::printedValue;
using ucdbtext::parseConstant;

namespace {

// Returns the status so that a command can print and leave in one statement. The commands here
// check their argument count before they load a file.
int usage(const std::string &what) {
    complain("usage: " + what + " (see cdbtool --help)");
    return kUsage;
}

}  // namespace

// Saves the loaded database to `out` (the engine replaces a file with a
// complete copy, writes a device or FIFO through and refuses a folder). A
// read-only file is replaced only with --force, as cp would ask first.
int saveTo(const std::string &file, const std::string &out) {
    // Both failures share this beginning, for example "a.cdb: cannot be saved to b.cdb: b.cdb is
    // read-only (--force replaces it)".
    std::string failed = file + ": cannot be saved to " + out + ": ";
    if (!gOptions.force && orvplat::IsReadOnlyFile(out)) {
        complain(failed + out + " is read-only (--force replaces it)");
        return kNotFound;
    }
    // Cleared so that an error number left by an earlier call is not reported as the reason for
    // this save. If it is still 0 after a failure, the general text is used.
    errno = 0;
    if ((gOptions.force ? CDB_namedSaveForced(out.c_str()) : CDB_namedSave(out.c_str())) != CDB_OK) {
        complain(failed + (errno != 0 ? std::strerror(errno) : "the database cannot be written"));
        return kNotFound;
    }
    return kSuccess;
}

namespace {

// Loads FILE into the engine's default database; false after a message.
// Without --trace the evaluator's failing-expression traces stay off.
bool loadFile(const std::string &file) {
    CDB_init();
    if (!gOptions.trace) CDB_setDiagLevel(0);
    // Asked before the load so that an unreadable file gets its reason in one line. A failure of
    // the load itself points to the messages already printed.
    std::string reason = orv::diff::UnreadableReason(file);
    if (!reason.empty()) {
        complain(file + ": does not load: " + reason);
        return false;
    }
    if (CDB_namedLoad(file.c_str()) != CDB_OK) {
        complain(file + ": does not load (messages above)");
        return false;
    }
    return true;
}

// One line on where a property call that yielded err failed (the full trace
// is --trace's); line ends inside the expressions are shown as \n.
void reportFailure(const std::string &file, const std::string &call) {
    char where[256], within[256];   // the engine cuts each text well before this
    std::string line = file + ": " + call + " yields err";
    // The one size given serves both buffers, so they must stay equally large. With any result but
    // 1 the texts are not used and the line goes out without a place.
    if (CDB_lastFailure(where, within, sizeof where) == 1) {
        auto oneLine = [](std::string text) {
            // Each line end becomes two characters, so the search resumes two further on: in
            // "a\nb" the break at 1 fills 1 and 2, and the search goes on at 3.
            for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
                text.replace(at, 1, "\\n");
            return text;
        };
        line += ": '" + oneLine(where) + "' fails";
        // When both texts are equal, the failing expression is the whole one and is not printed
        // twice.
        if (std::strcmp(where, within) != 0) line += " in '" + oneLine(within) + "'";
    }
    complain(line + " (--trace shows every step)");
}

// Prints the names of every element a scan of `kind` delivers, with a prefix.
void printScan(int kind, CDB_Elem *scope, const char *prefix) {
    // The scan hands back no handle: CDB_next continues the scan started last, so the two calls
    // belong together.
    CDB_scan(kind, scope);
    CDB_Elem e{};
    while (CDB_next(kind, &e) > 0) std::printf("%s%s\n", prefix, e.name);
}

}  // namespace

// main fills this before it runs a command; the commands only read it.
GlobalOptions gOptions;

void complain(const std::string &message) { std::fprintf(stderr, "cdbtool: %s\n", message.c_str()); }

int cmdCheck(const Args &a) {
    if (a.size() != 1) return usage("cdbtool check FILE");
    return loadFile(a[0]) ? kSuccess : kNotFound;
}

int cmdVersion(const Args &a) {
    if (a.size() != 1) return usage("cdbtool version FILE");
    char buffer[80] = {0};
    std::string reason = orv::diff::UnreadableReason(a[0]);
    // The version is read from the file without loading the database. An unreadable file is never
    // passed to CDB_getVersion, because the first test already decides.
    if (!reason.empty() || CDB_getVersion(a[0].c_str(), buffer) != CDB_OK) {
        complain(a[0] + ": cannot be opened" + (reason.empty() ? "" : ": " + reason));
        return kNotFound;
    }
    std::string text = buffer;
    // At most one line end is removed, "\n" before "\r", so a text ending in "\r\n" loses both
    // characters. In the other order the "\r" would be hidden behind the "\n" and stay.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::printf("%s\n", text.c_str());
    return kSuccess;
}

int cmdModules(const Args &a) {
    if (a.size() != 1) return usage("cdbtool modules FILE");
    if (!loadFile(a[0])) return kNotFound;
    printScan(CDB_KIND_MODULE, nullptr, "");
    return kSuccess;
}

int cmdInstances(const Args &a) {
    if (a.size() != 2) return usage("cdbtool instances FILE MODULE");
    if (!loadFile(a[0])) return kNotFound;
    CDB_Elem module{};
    std::string error;
    // The lookup works on the loaded database, so it has to follow loadFile. The element it fills
    // is the scope of the scan below.
    if (!findModule(a[1], module, error)) {
        complain(a[0] + ": " + error);
        return kNotFound;
    }
    printScan(CDB_KIND_INSTANCE, &module, "");
    return kSuccess;
}

int cmdFields(const Args &a) {
    if (a.size() != 2) return usage("cdbtool fields FILE MODULE");
    if (!loadFile(a[0])) return kNotFound;
    CDB_Elem module{};
    std::string error;
    if (!findModule(a[1], module, error)) {
        complain(a[0] + ": " + error);
        return kNotFound;
    }
    // Two scans, so the global fields are all listed before the instance fields, whatever their
    // order in the file.
    printScan(CDB_KIND_GLOBAL, &module, "global ");
    printScan(CDB_KIND_INSTFIELD, &module, "inst ");
    return kSuccess;
}

int cmdGet(const Args &a) {
    if (a.size() != 2) return usage("cdbtool get FILE OWNER.FIELD");
    if (!loadFile(a[0])) return kNotFound;
    Target t;
    std::string error;
    if (!resolveTarget(a[1], true, t, error)) {
        complain(a[0] + ": " + error);
        return kNotFound;
    }
    CDB_Value v{};
    if (CDB_get(&t.owner, &t.field, &v) != CDB_OK) {
        complain(a[0] + ": " + a[1] + " cannot be read");
        return kNotFound;
    }
    std::printf("%s\n", printedValue(v).c_str());
    return kSuccess;
}

int cmdProp(const Args &a) {
    const char *form = "cdbtool prop FILE OWNER[.FIELD] PROP [--self NAME] [ARG...]";
    if (a.size() < 3) return usage(form);
    std::string selfName;
    Args constants;
    // The first three arguments are FILE, the target and PROP. From there --self may stand between
    // the constants; if it is repeated, the last name counts.
    for (size_t i = 3; i < a.size(); i++) {
        if (a[i] == "--self") {
            if (i + 1 >= a.size()) return usage(form);
            selfName = a[++i];
        } else {
            constants.push_back(a[i]);
        }
    }
    // Checked before anything is loaded, and it keeps the loop that fills values within its
    // CDB_MAX_ARGS entries.
    if (constants.size() > CDB_MAX_ARGS) {
        complain("at most " + std::to_string(CDB_MAX_ARGS) + " property arguments");
        return kUsage;
    }
    if (!loadFile(a[0])) return kNotFound;
    Target t;
    std::string error;
    if (!resolveTarget(a[1], false, t, error)) {
        complain(a[0] + ": " + error);
        return kNotFound;
    }
    // Without --self the property runs on the owner named in the target. With it, CDB_find
    // replaces this element by the named module or instance.
    CDB_Elem self = t.owner;
    if (!selfName.empty() && CDB_find(selfName.c_str(), nullptr, &self) != CDB_OK) {
        complain(a[0] + ": no module or instance named '" + selfName + "'");
        return kNotFound;
    }
    std::list<std::string> storage;  // texts the bound values point into
    CDB_Value values[CDB_MAX_ARGS] = {};
    for (size_t i = 0; i < constants.size(); i++) {
        // A list does not move its elements as it grows, so values bound to earlier texts stay
        // valid; a vector could move them.
        storage.emplace_back();
        if (!parseConstant(constants[i], values[i], storage.back(), error)) {
            complain(a[0] + ": " + error);
            return kUsage;
        }
    }
    // The arguments are not parameters of CDB_prop, so they must be bound before the call. This
    // happens with a count of 0 too.
    CDB_bind(static_cast<int>(constants.size()), values);
    CDB_Elem owner = t.hasField ? t.field : t.module;
    CDB_Value out{};
    int status = CDB_prop(a[2].c_str(), &owner, &self, &out);
    // A missing property is a failure with status 1. A property that yields err is a result: it is
    // printed and the command succeeds.
    if (status != CDB_OK) {
        complain(a[0] + ": " + owner.name + " has no property '" + a[2] + "'");
        return kNotFound;
    }
    std::printf("%s\n", printedValue(out).c_str());
    // Flushed so that the value comes before the failure line on standard error when both streams
    // go to the same place.
    std::fflush(stdout);
    if (out.tag == CDB_TAG_ERR && !gOptions.trace) reportFailure(a[0], a[1] + "." + a[2]);
    return kSuccess;
}

int cmdSet(const Args &a) {
    const char *form = "cdbtool set FILE OWNER.FIELD VALUE [-o OUT]";
    std::string out;
    Args rest;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == "-o") {
            if (i + 1 >= a.size()) return usage(form);
            out = a[++i];
        } else {
            rest.push_back(a[i]);
        }
    }
    if (rest.size() != 3) return usage(form);
    // Without -o the input file is overwritten in place.
    if (out.empty()) out = rest[0];
    if (!loadFile(rest[0])) return kNotFound;
    Target t;
    // The value may point into storage, so storage has to live until CDB_set has been called.
    std::string error, storage;
    if (!resolveTarget(rest[1], true, t, error)) {
        complain(rest[0] + ": " + error);
        return kNotFound;
    }
    CDB_Value v{};
    if (!parseConstant(rest[2], v, storage, error)) {
        complain(rest[0] + ": " + error);
        return kUsage;
    }
    // Stores directly, without the session's checks; cmdCheckedSet comes here for --unchecked. The
    // change is in memory only until saveTo, so a failure up to this point leaves the file as it
    // was.
    if (CDB_set(&t.owner, &t.field, &v) != CDB_OK) {
        complain(rest[0] + ": " + rest[1] + " cannot be set");
        return kNotFound;
    }
    return saveTo(rest[0], out);
}

int cmdSave(const Args &a) {
    if (a.size() != 2) return usage("cdbtool save FILE OUT");
    if (!loadFile(a[0])) return kNotFound;
    // The first argument only names the file in messages; what is written is the database just
    // loaded.
    return saveTo(a[0], a[1]);
}

}  // namespace cdbtool
