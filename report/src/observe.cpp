// Report layer: what the files say once a run is over (orvreport.h). Looks
// at the script and the backup; compares the backup with the new database
// through libcdb.so. Changes no file.
#include <sys/stat.h>

#include "document.h"

namespace orv::report {

namespace {

bool exists(const std::string &path) {
    struct stat info;
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

// A path member of the converter's record, or "".
std::string recordedPath(const Document &record, const char *name) {
    if (!record.is_object()) return "";
    auto found = record.find(name);
    return found != record.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace

void ObserveFiles(Facts &facts) {
    Document record = facts.converterRecord.empty() ? Document(nullptr)
                                                    : Document::parse(facts.converterRecord, nullptr, false);
    if (facts.script.empty() && exists(recordedPath(record, "script"))) facts.script = recordedPath(record, "script");
    if (facts.backup.empty() && exists(recordedPath(record, "backup"))) facts.backup = recordedPath(record, "backup");
    facts.differences.clear();
    facts.compared = false;
    if (facts.backup.empty() || !facts.newDatabaseLoads) return;
    facts.compared = orv::diff::Compare(facts.backup, facts.newDatabase, facts.differences, facts.compareProblem);
    if (!facts.compared) facts.differences.clear();
}

}  // namespace orv::report
