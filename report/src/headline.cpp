// Report layer: the report's first line, what happened in words, made from
// the report's model ("k95xx_blinky.cdb was converted to the 5.20.4 seed: 14
// changes written, 2 dropped, 1 warning; the new database loads"). Pure.
#include <string>

#include "document.h"

namespace orv::report {

namespace {

// "1 change", "2 changes"; `plural` is the word for more than one.
std::string counted(size_t count, const char *one, const char *plural) {
    return std::to_string(count) + " " + (count == 1 ? one : plural);
}

std::string fileName(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string textOf(const Document &value, const std::string &otherwise) {
    return value.is_string() ? value.get<std::string>() : otherwise;
}

// The new database's part: whether it is there and loads.
std::string newDatabasePart(const Document &report) {
    const Document &db = report["newDatabase"];
    if (db.value("loads", false)) return "the new database loads";
    if (db.value("written", false)) return "the new database does not load";
    return "Quarn wrote no new database";
}

}  // namespace

std::string HeadlineOf(const Document &report) {
    std::string name = fileName(textOf(report["application"], "the application"));
    const Document &status = report["status"];
    if (!status.is_number_integer()) {
        if (report["upToDate"].get<bool>()) return name + " is up to date: nothing was converted";
        std::string why = textOf(report["failure"], "the conversion did not run");
        return name + " was not converted: " + why;
    }
    long code = status.get<long>();
    if (code != 0)
        return name + " was not converted: " + report["message"].get<std::string>() + " (status " +
               std::to_string(code) + ")";

    const Document &summary = report["summary"];
    size_t written = summary["written"].get<size_t>() + summary["warned"].get<size_t>();
    std::string seed = "the new seed";
    const Document &seeds = report["seeds"];
    if (seeds["new"].is_object() && seeds["new"]["version"].is_string())
        seed = "the " + seeds["new"]["version"].get<std::string>() + " seed";
    std::string line = name + " was converted to " + seed + ": " +
                       counted(written, "change written", "changes written") + ", " +
                       std::to_string(summary["dropped"].get<size_t>()) + " dropped, " +
                       counted(summary["warned"].get<size_t>(), "warning", "warnings") + "; " +
                       newDatabasePart(report);
    if (!report["succeeded"].get<bool>() && report["failure"].is_string())
        line += "; " + report["failure"].get<std::string>();
    return line;
}

}  // namespace orv::report
