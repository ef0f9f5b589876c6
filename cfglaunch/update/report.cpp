// User-interface library: Update::WriteReport, the migration report of the
// last update (orvreport.h). Gathers what the update knows (the converter's
// record, the boxes it showed, the extension modules, what Quarn left) and
// has the report library look at the files and write the report whole.
// Reads databases through the engine (libcdb.so); writes only the report.
#include <filesystem>

#include "CfgLaunch.h"
#include "boxes.h"
#include "files.h"
#include "orvreport.h"

namespace {

// What the boxes from `from` on said, one after the other ("" none).
std::string joined(const std::vector<std::string> &texts, size_t from) {
    std::string all;
    for (size_t i = from; i < texts.size(); i++) all += (all.empty() ? "" : " ") + texts[i];
    return all;
}

}  // namespace

int Update::WriteReport(const char *path) {
    orv::report::Facts facts;
    facts.tool = "cfgupdate";
    facts.application = appPath_.c_str();
    std::error_code ignored;
    facts.newDatabase = std::filesystem::absolute(appPath_, ignored).lexically_normal().string();
    facts.notes = boxTexts_;
    facts.modulesRemoved = modulesRemoved_;
    facts.modulesRestored = modulesRestored_;
    if (!updateRan_) {
        facts.succeeded = upToDate_;
        facts.upToDate = upToDate_;
        if (!upToDate_) facts.failure = boxTexts_.empty() ? "the update was not run" : boxTexts_.back();
    } else {
        facts.hasUpdateStatus = true;
        facts.updateStatus = updateStatus_;
        facts.succeeded = updateStatus_ == 0;
        facts.converterRecord = conversionRecord_;
        facts.newDatabaseWritten = quarnWroteDatabase_;
        facts.newDatabaseLoads = updateStatus_ == 0;
        // A failure the converter's status does not tell: before it ran,
        // or after it succeeded (no new database, modules not put back).
        bool converterFailed = !conversionRecord_.empty() && conversionStatus_ != 0;
        if (updateStatus_ != 0 && !converterFailed) {
            std::string why = joined(boxTexts_, firstUpdateBox_);
            facts.failure = why.empty() ? cfgupd::Format("the update ended with %ld", updateStatus_) : why;
        }
    }
    orv::report::ObserveFiles(facts);
    std::string problem = orv::report::Write(path ? path : "", facts);
    if (problem.empty()) return 1;
    cfgupd::ErrorBox(cfgupd::Format("The update report cannot be written to %s: %s", path ? path : "", problem.c_str()));
    return 0;
}
