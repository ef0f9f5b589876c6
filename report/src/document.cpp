// Report layer: the report's model (document.h). Takes the converter's
// record as it is and adds what the program knows; counts the outcomes for
// the summary. Texts from the program are made UTF-8 by the tool set's text
// rule, as the converter's are.
#include "document.h"

#include "cdbconv_status.h"
#include "orv_version.h"
#include "orvtext.h"

namespace orv::report {

namespace {

constexpr int kFormatVersion = 1;   // raised when a member changes its meaning

// By default nlohmann's dump() throws on a string that is not valid UTF-8, so bytes from the
// program are converted before they enter the document.
Document text(const std::string &bytes) { return orv::text::toUtf8(bytes); }
Document pathOrNull(const std::string &path) { return path.empty() ? Document(nullptr) : text(path); }

// The converter's record, or null when the converter did not run (or its
// record cannot be read, which the notes then say).
Document readRecord(const Facts &facts, Document &notes) {
    if (facts.converterRecord.empty()) return nullptr;
    // With exceptions turned off, text that is not JSON comes back as a discarded value instead of
    // a throw, so a damaged record costs the report its converter part and not the whole run. JSON
    // that is no object is refused too, since member() looks names up in an object.
    Document record = Document::parse(facts.converterRecord, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        notes.push_back("the converter's record could not be read");
        return nullptr;
    }
    return record;
}

// A member of the record, or `otherwise` when there is no such member.
// Taken out of the record: a large application's lists are not copied.
Document member(Document &record, const char *name, Document otherwise = nullptr) {
    if (!record.is_object()) return otherwise;
    auto found = record.find(name);
    // Moving leaves null under the name in the record, so each name can be read once: a second
    // read would give null, not `otherwise`. A member that is present but null also comes back as
    // null.
    return found == record.end() ? otherwise : std::move(*found);
}

size_t countOutcome(const Document &changes, const char *outcome) {
    size_t count = 0;
    if (changes.is_array())
        for (const Document &change : changes)
            if (change.value("outcome", "") == outcome) count++;
    return count;
}

Document differences(const Facts &facts) {
    // Null means that no comparison was made, an empty list that it found nothing; the summary and
    // the HTML page tell the two apart by this.
    if (!facts.compared) return nullptr;
    Document list = Document::array();
    for (const orv::diff::Difference &d : facts.differences) {
        bool value = d.kind == orv::diff::Difference::kValue;
        Document only = nullptr;
        if (d.kind == orv::diff::Difference::kOnlyInFirst) only = "backup";
        if (d.kind == orv::diff::Difference::kOnlyInSecond) only = "new";
        // For an element one side lacks, before and after are null and `only` names the side that
        // has it: kOnlyInFirst with "module GONE" gives "backup". For kValue both texts are set
        // and `only` is null.
        list.push_back(Document{{"what", text(d.what)},
                                {"before", value ? text(d.before) : Document(nullptr)},
                                {"after", value ? text(d.after) : Document(nullptr)},
                                {"only", only}});
    }
    return list;
}

Document texts(const std::vector<std::string> &list) {
    Document out = Document::array();
    for (const std::string &item : list) out.push_back(text(item));
    return out;
}

// size() of a nlohmann value is 1 for a number or a string and the member count for an object, so
// what is not a list counts as 0 here.
size_t sizeOf(const Document &list) { return list.is_array() ? list.size() : 0; }

// The counts of a report whose lists are in place.
Document summary(const Document &report) {
    const Document &changes = report["changes"];
    const Document &removals = report["removals"];
    size_t removed = countOutcome(removals, "removed");
    const Document &diffs = report["differences"];
    // "written" leaves out the changes written with a warning, which HeadlineOf adds back: 12
    // written and 2 warned make "14 changes written" there. A removal with an outcome other than
    // "removed" counts as not removed, so 5 removals with 3 removed give 2.
    return Document{
        {"written", countOutcome(changes, "written")},
        {"warned", countOutcome(changes, "warned")},
        {"dropped", countOutcome(changes, "dropped")},
        {"kept", sizeOf(report["kept"])},
        {"created", sizeOf(report["created"])},
        {"notCreated", sizeOf(report["notCreated"])},
        {"removed", removed},
        {"notRemoved", sizeOf(removals) - removed},
        {"differences", diffs.is_array() ? Document(diffs.size()) : Document(nullptr)},
    };
}

}  // namespace

Document MakeDocument(const Facts &facts) {
    // Made before the record is read, because readRecord may append a note of its own.
    Document notes = texts(facts.notes);
    Document record = readRecord(facts, notes);
    Document status = member(record, "status");
    std::string message;
    if (status.is_number_integer() && status.get<long>() != 0) message = UPD_statusText(status.get<long>());
    Document diffs = differences(facts);

    // The document keeps its members in the order written here, so summary and headline are
    // entered as placeholders that hold their places until they are filled in below. Without a
    // record, member() gives null or an empty list, which lets the HTML sections loop over the
    // lists without asking whether the converter ran.
    Document report{
        {"format", "orvane-migration-report"},
        {"formatVersion", kFormatVersion},
        {"tool", text(facts.tool)},
        {"toolVersion", ORV_VERSION},
        {"application", text(facts.application)},
        {"succeeded", facts.succeeded},
        {"upToDate", facts.upToDate},
        {"status", status},
        {"message", message},
        {"failure", facts.failure.empty() ? Document(nullptr) : text(facts.failure)},
        {"updateStatus", facts.hasUpdateStatus ? Document(facts.updateStatus) : Document(nullptr)},
        {"headline", ""},
        {"summary", nullptr},
        {"script", pathOrNull(facts.script)},
        {"backup", pathOrNull(facts.backup)},
        {"tcfopts", member(record, "tcfopts")},
        {"pkbFiles", member(record, "pkbFiles", Document::array())},
        {"pkbUserCopies", member(record, "pkbUserCopies", Document::array())},
        {"newDatabase", Document{{"path", pathOrNull(facts.newDatabase)},
                                 {"written", facts.newDatabaseWritten},
                                 {"loads", facts.newDatabaseLoads}}},
        {"seeds", Document{{"original", member(record, "originalSeed")}, {"new", member(record, "newSeed")}}},
        {"versionLine", member(record, "versionLine")},
        {"device", member(record, "device")},
        {"platform", member(record, "platform")},
        {"extensionModules", Document{{"removed", texts(facts.modulesRemoved)},
                                      {"restored", texts(facts.modulesRestored)}}},
        {"quarn", member(record, "quarn")},
        {"changes", member(record, "changes", Document::array())},
        {"kept", member(record, "kept", Document::array())},
        {"created", member(record, "created", Document::array())},
        {"notCreated", member(record, "notCreated", Document::array())},
        {"removals", member(record, "removals", Document::array())},
        {"rules", member(record, "rules", Document::array())},
        {"differences", std::move(diffs)},
        {"differencesProblem", facts.compareProblem.empty() ? Document(nullptr) : text(facts.compareProblem)},
        {"messages", member(record, "messages", Document::array())},
        {"notes", notes},
        {"steps", member(record, "steps", Document::array())},
        {"converter", record.is_object() ? Document{{"input", member(record, "input")},
                                                    {"application", member(record, "application")},
                                                    {"seedArgument", member(record, "seedArgument")},
                                                    {"complete", member(record, "complete", true)}}
                                         : Document(nullptr)},
    };
    // The summary has to come first: for a status of 0, HeadlineOf reads its written, warned and
    // dropped counts.
    report["summary"] = summary(report);
    report["headline"] = HeadlineOf(report);
    return report;
}

}  // namespace orv::report
