// Report layer: the migration report of a conversion (cdbupd) or an update
// (cfgupdate, Update::WriteReport): JSON for programs, a self-contained HTML
// page for people, made from the same facts. The converter's record
// (UPD_conversionRecord) says what the conversion decided; the program adds
// how the run ended, the extension modules and the differences between the
// backup and the new database. docs/report.md describes every member.
#pragma once

#include <string>
#include <vector>

#include "orvdiff.h"

namespace orv::report {

enum class Format { kJson, kHtml };

// The format the name of a report file asks for: ".json" or ".html" at its
// end; false for any other name.
bool FormatFor(const std::string &path, Format &format);

// What the program knows beside the converter's record.
struct Facts {
    std::string tool;             // the program: "cdbupd" or "cfgupdate"
    std::string application;      // the application's path as given
    std::string converterRecord;  // UPD_conversionRecord()'s text; "" when the converter did not run
    bool succeeded = false;       // the program ends with success
    bool upToDate = false;        // nothing to convert: the application is up to date
    // Why the run failed when the converter's status does not say it (Quarn
    // wrote no database that loads, an update step failed); "" for none.
    std::string failure;
    bool hasUpdateStatus = false;  // cfgupdate: DoUpdate's result
    long updateStatus = 0;
    std::string backup;       // the backup as it now is ("" none)
    std::string script;       // the script as it now is ("" none)
    std::string newDatabase;         // the database Quarn was to write
    bool newDatabaseWritten = false;  // Quarn wrote it
    bool newDatabaseLoads = false;    // and it loads (with the modules back, for an update)
    bool compared = false;       // `differences` holds the comparison
    std::string compareProblem;  // why there is none, when it was tried
    std::vector<orv::diff::Difference> differences;
    std::vector<std::string> modulesRemoved;   // extension modules taken out
    std::vector<std::string> modulesRestored;  // and put back
    std::vector<std::string> notes;            // what the program said to the user
};

// Fills in what the files say once the run is over: the script and the
// backup the converter put in place, as far as they are still there, and the
// differences between the backup and the new database (cdbtool diff's
// comparison) when the program found that the new database loads. The
// program sets newDatabaseWritten and newDatabaseLoads itself: only it
// knows what Quarn left before anything was put back.
void ObserveFiles(Facts &facts);

// The first line of the report: what happened, in words.
std::string Headline(const Facts &facts);
// The report as JSON text (UTF-8).
std::string Json(const Facts &facts);
// The report as an HTML page (UTF-8, no outside assets, no script).
std::string Html(const Facts &facts);

// Writes the report whole into `path`, in the format its name asks for:
// "" on success, else why it could not be written.
std::string Write(const std::string &path, const Facts &facts);

}  // namespace orv::report
