// cdbtool: the checked `set`. Loads FILE into a checked session (read-only
// test, the field's "Set", type and enumeration checks, member tests, undo
// of every side effect on a refusal), writes OWNER.FIELD and saves as `save`
// does when the write is accepted. Refusals print the session's status text
// and exit 1.
#include "checked_set.h"

#include "elements.h"
#include "orvdiff.h"
#include "ucdb.h"
#include "value_text.h"

#include <cstring>

namespace cdbtool {

using ucdbtext::parseConstant;

namespace {

constexpr const char *kForm = "cdbtool set FILE OWNER.FIELD VALUE [-o OUT] [--unchecked]";

// One checked session for the length of the command: checks on, violations
// are errors; the evaluator's failing-expression traces only with --trace.
class Session {
public:
    Session() {
        UCDB_init();
        UCDB_Opts opts = {gOptions.trace ? 1 : 0, 1, 1};
        session_ = UCDB_create(&opts);
    }
    ~Session() {
        UCDB_delete(session_);
        UCDB_exit();
    }
    UCDB_Session *get() const { return session_; }

private:
    UCDB_Session *session_ = nullptr;
};

bool isOk(const char *status) { return std::strcmp(status, "ok") == 0; }

}  // namespace

int cmdCheckedSet(const Args &a) {
    Args direct, rest;   // direct: the arguments for cmdSet, without --unchecked
    std::string out;
    bool unchecked = false, missingOut = false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == "--unchecked") {
            unchecked = true;
            continue;
        }
        direct.push_back(a[i]);
        if (a[i] != "-o") {
            rest.push_back(a[i]);
        } else if (i + 1 < a.size()) {
            out = a[++i];
            direct.push_back(out);
        } else {
            missingOut = true;
        }
    }
    if (unchecked) return cmdSet(direct);
    if (missingOut || rest.size() != 3) {
        complain(std::string("usage: ") + kForm + " (see cdbtool --help)");
        return kUsage;
    }
    const std::string &file = rest[0], &target = rest[1];
    if (out.empty()) out = file;

    std::string reason = orv::diff::UnreadableReason(file);
    if (!reason.empty()) {
        complain(file + ": does not load: " + reason);
        return kNotFound;
    }
    Session session;
    if (session.get() == nullptr) {
        complain(file + ": no session can be made (out of memory)");
        return kNotFound;
    }
    const char *loaded = UCDB_load(session.get(), file.c_str());
    if (!isOk(loaded)) {
        if (std::strcmp(loaded, "Can't load CDB file") == 0) complain(file + ": does not load (messages above)");
        else complain(file + ": " + loaded + " (as loaded; --unchecked stores without the checks)");
        return kNotFound;
    }
    Target t;
    std::string error, storage;
    if (!resolveTarget(target, true, t, error)) {
        complain(file + ": " + error);
        return kNotFound;
    }
    CDB_Value v{};
    if (!parseConstant(rest[2], v, storage, error)) {
        complain(file + ": " + error);
        return kUsage;
    }
    const char *status = UCDB_set(session.get(), t.owner.desc, t.field.desc, &v);
    if (!isOk(status)) {
        complain(file + ": " + target + ": " + status);
        return kNotFound;
    }
    return saveTo(file, out);   // the session's database is the current one
}

}  // namespace cdbtool
