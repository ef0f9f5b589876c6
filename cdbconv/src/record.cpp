// Converter layer: the record of the running conversion (record.h), kept as
// a JSON document in process-wide state, like the converter's other state:
// one conversion at a time, the last one's record kept until the next call.
// Reads the seeds' version lines; writes nothing but its own memory. Every
// text from a database goes in under the tool set's text rule (orvtext.h),
// so the record is UTF-8 whatever the database's code page.
#include "record.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

#include "changes_model.h"
#include "changes_write.h"
#include "conversion.h"
#include "orvtext.h"
#include "text_stream.h"

namespace {

using Json = nlohmann::ordered_json;

// Reasons and other formatted texts are cut here: a reason names a few
// objects and values, and a value from a damaged database may be huge.
constexpr size_t kMaxFormatted = 4096;
// Numbers below this are exact in a double and in a JSON reader's integers.
constexpr double kLargestWhole = 9007199254740992.0;  // 2^53

struct Record {
    bool wanted = false;       // UPD_recordConversions asked for records
    Json doc;                  // the record; null before the first call and when none is kept
    std::string problem;       // the message line being printed
    std::string text;          // the finished record's text
    bool finished = false;     // `text` holds the last call's record
};

Record &state() {
    static Record record;
    return record;
}

Json text(const char *bytes) {
    if (bytes == nullptr) return nullptr;
    return orv::text::toUtf8(bytes);
}

// Runs `change` on the record; a record that runs out of memory marks itself
// incomplete and the conversion goes on.
template <class Change>
void amend(Change change) noexcept {
    Json &doc = state().doc;
    if (doc.is_null()) return;
    try {
        change(doc);
    } catch (...) {
        try {
            doc["complete"] = false;
        } catch (...) {
        }
    }
}

std::string formatted(const char *format, va_list args) {
    char buffer[kMaxFormatted];
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) return "";
    return std::string(buffer, static_cast<size_t>(length) < sizeof buffer ? length : sizeof buffer - 1);
}

const char *outcomeName(ChangeOutcome outcome) {
    switch (outcome) {
    case ChangeOutcome::written: return "written";
    case ChangeOutcome::warned: return "warned";
    case ChangeOutcome::dropped: return "dropped";
    case ChangeOutcome::kept: return "kept";
    }
    return "dropped";
}

// The word after the first blank of a version line ("k95xx.cdb 5.20.4"), or null.
Json versionWord(const std::string &line) {
    size_t start = line.find(' ');
    if (start == std::string::npos) return nullptr;
    start = line.find_first_not_of(' ', start);
    if (start == std::string::npos) return nullptr;
    size_t end = line.find_first_of(" \t\r\n", start);
    return orv::text::toUtf8(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// A version line without the line end the engine's buffer keeps.
Json versionLine(const char *line) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return orv::text::toUtf8(text);
}

// Sets `key` in `object`, a dotted key one level down per dot.
void setDotted(Json &object, const char *key, Json value) {
    Json *place = &object;
    std::string rest = key;
    for (size_t dot; (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1)) {
        Json &inner = (*place)[rest.substr(0, dot)];
        if (!inner.is_object()) inner = Json::object();
        place = &inner;
    }
    (*place)[rest] = std::move(value);
}

Json &platform(Json &doc) {
    Json &p = doc["platform"];
    if (!p.is_object()) p = Json::object();
    return p;
}

}  // namespace

void UPD_recordWanted(bool wanted) noexcept { state().wanted = wanted; }

void UPD_recordBegin(const char *input, const char *application, const char *seed) noexcept {
    Record &record = state();
    record.problem.clear();
    record.doc = nullptr;
    record.finished = false;
    std::string().swap(record.text);
    if (!record.wanted) return;
    try {
        record.doc = Json{
            {"status", nullptr},
            {"complete", true},
            {"input", text(input)},
            {"application", text(application)},
            {"seedArgument", text(seed)},
            {"steps", Json::array()},
            {"versionLine", nullptr},
            {"originalSeed", nullptr},
            {"newSeed", nullptr},
            {"device", nullptr},
            {"platform", nullptr},
            {"pkbFiles", Json::array()},
            {"pkbUserCopies", Json::array()},
            {"script", nullptr},
            {"backup", nullptr},
            {"tcfopts", nullptr},
            {"quarn", nullptr},
            {"changes", Json::array()},
            {"kept", Json::array()},
            {"created", Json::array()},
            {"notCreated", Json::array()},
            {"removals", Json::array()},
            {"rules", Json::array()},
            {"messages", Json::array()},
        };
    } catch (...) {
        record.doc = nullptr;
    }
}

void UPD_recordEnd(int status) noexcept {
    amend([&](Json &doc) {
        Record &record = state();
        if (!record.problem.empty()) doc["messages"].push_back(orv::text::toUtf8(record.problem));
        record.problem.clear();
        doc["status"] = status;
    });
    // The record is complete: its text is made now and the document freed,
    // so that a large application's record is not held twice.
    Record &record = state();
    if (record.doc.is_null()) return;
    try {
        record.text = record.doc.dump(2, ' ', false, Json::error_handler_t::replace);
        record.text += '\n';
    } catch (...) {
        record.doc = nullptr;
        try {
            record.text = "{\"status\": " + std::to_string(status) + ", \"complete\": false}\n";
        } catch (...) {
            return;   // no memory even for that: no record
        }
    }
    record.doc = nullptr;
    record.finished = true;
}

const char *UPD_recordJson() noexcept {
    Record &record = state();
    return record.finished ? record.text.c_str() : nullptr;
}

void UPD_recordStep(const char *step) noexcept {
    amend([&](Json &doc) { doc["steps"].push_back(step); });
}

void UPD_recordMember(const char *member, const char *value) noexcept {
    amend([&](Json &doc) {
        doc[member] = value != nullptr && std::strcmp(member, "versionLine") == 0 ? versionLine(value) : text(value);
    });
}

void UPD_recordSeed(const char *which, const char *path) noexcept {
    amend([&](Json &doc) {
        char version[kVersionTextSize] = "";
        bool read = CDB_getVersion(path, version) == 0;
        doc[which] = Json{{"path", text(path)},
                          {"versionLine", read ? versionLine(version) : Json(nullptr)},
                          {"version", read ? versionWord(version) : Json(nullptr)}};
    });
}

void UPD_recordDevice(const char *name, const char *familySeed, const char *originalChipType) noexcept {
    amend([&](Json &doc) {
        doc["device"] = Json{{"name", text(name)},
                             {"familySeed", familySeed != nullptr && familySeed[0] != '\0' ? text(familySeed)
                                                                                           : Json(nullptr)},
                             {"originalChipType", text(originalChipType)}};
    });
}

void UPD_recordPlatformNumber(const char *key, double number) noexcept {
    amend([&](Json &doc) {
        // Whole numbers stay integers, as the script writes them ("%g" of 150 is 150).
        bool whole = std::nearbyint(number) == number && std::fabs(number) < kLargestWhole;
        setDotted(platform(doc), key, whole ? Json(static_cast<long long>(number)) : Json(number));
    });
}

void UPD_recordPlatformText(const char *key, const char *value) noexcept {
    amend([&](Json &doc) { setDotted(platform(doc), key, text(value)); });
}

void UPD_recordPlatformMemory(const char *name, const char *base, const char *len, const char *space) noexcept {
    amend([&](Json &doc) {
        Json &memory = platform(doc)["mem"];
        if (!memory.is_array()) memory = Json::array();
        memory.push_back(Json{{"name", text(name)},
                              {"base", std::strtoul(base, nullptr, 0)},
                              {"len", std::strtoul(len, nullptr, 0)},
                              {"space", text(space)}});
    });
}

void UPD_recordPkbFile(const char *path) noexcept {
    amend([&](Json &doc) { doc["pkbFiles"].push_back(text(path)); });
}

void UPD_recordPkbUserCopy(const char *path) noexcept {
    amend([&](Json &doc) { doc["pkbUserCopies"].push_back(text(path)); });
}

void UPD_recordQuarnRun(bool started, int exitStatus, int signal) noexcept {
    amend([&](Json &doc) {
        doc["quarn"] = Json{{"started", started},
                            {"exitStatus", exitStatus >= 0 ? Json(exitStatus) : Json(nullptr)},
                            {"signal", signal > 0 ? Json(signal) : Json(nullptr)}};
    });
}

void UPD_recordProblem(const char *printed) noexcept {
    amend([&](Json &doc) {
        Record &record = state();
        for (const char *p = printed; *p != '\0'; p++) {
            if (*p != '\n') {
                record.problem.push_back(*p);
                continue;
            }
            if (!record.problem.empty()) doc["messages"].push_back(orv::text::toUtf8(record.problem));
            record.problem.clear();
        }
    });
}

void UPD_recordChange(const ChangeRecord &record, const FieldChange &field, const ChangeFate &fate,
                      const char *reason, ...) noexcept {
    std::string because;
    if (reason != nullptr) {
        va_list args;
        va_start(args, reason);
        try {
            because = formatted(reason, args);
        } catch (...) {
        }
        va_end(args);
    }
    std::string value = UPD_valueText(field.value, fate.valueFormat);
    amend([&](Json &doc) {
        Json entry{{"object", text(record.name())},
                   {"module", text(record.moduleName())},
                   {"kind", record.isModule() ? "module" : "instance"},
                   {"field", text(field.name.get())},
                   {"value", text(value.c_str())}};
        if (fate.outcome == ChangeOutcome::kept) {
            doc["kept"].push_back(std::move(entry));
            return;
        }
        bool written = fate.outcome != ChangeOutcome::dropped && fate.statement != nullptr;
        if (written && fate.statement->empty()) {   // the script's copy ran out of memory
            doc["complete"] = false;
            written = false;
        }
        entry["outcome"] = outcomeName(fate.outcome);
        entry["line"] = written && fate.line > 0 ? Json(fate.line) : Json(nullptr);
        entry["statement"] = written ? text(fate.statement->c_str()) : Json(nullptr);
        // The names the statement uses ("orvane.<object>.<field> = "): the
        // new seed's, which may differ from the application's.
        Json scriptObject = nullptr, scriptField = nullptr;
        const std::string &statement = written ? *fate.statement : std::string();
        size_t dot = statement.find('.', 7), equals = statement.find(" = ");
        if (statement.rfind("orvane.", 0) == 0 && dot != std::string::npos && equals != std::string::npos &&
            dot < equals) {
            scriptObject = text(statement.substr(7, dot - 7).c_str());
            scriptField = text(statement.substr(dot + 1, equals - dot - 1).c_str());
        }
        entry["scriptObject"] = scriptObject;
        entry["scriptField"] = scriptField;
        entry["reason"] = reason != nullptr ? text(because.c_str()) : Json(nullptr);
        doc["changes"].push_back(std::move(entry));
    });
}

void UPD_recordCreated(const char *object, const char *module, long line, const char *reason) noexcept {
    amend([&](Json &doc) {
        Json entry{{"object", text(object)}, {"module", text(module)}};
        if (reason == nullptr) {
            entry["line"] = line;
            doc["created"].push_back(std::move(entry));
        } else {
            entry["reason"] = text(reason);
            doc["notCreated"].push_back(std::move(entry));
        }
    });
}

void UPD_recordRemoval(const char *object, const char *module, long line, const char *reason) noexcept {
    amend([&](Json &doc) {
        doc["removals"].push_back(Json{{"object", text(object)},
                                       {"module", text(module)},
                                       {"outcome", reason == nullptr ? "removed" : "kept"},
                                       {"line", reason == nullptr ? Json(line) : Json(nullptr)},
                                       {"reason", text(reason)}});
    });
}

RuleLines::RuleLines(TextStream &script, const char *rule, const char *object) noexcept
    : script_(script), rule_(rule), object_(object), start_(script.feeds()) {}

RuleLines::~RuleLines() {
    long end = script_.feeds();
    if (end <= start_) return;
    amend([&](Json &doc) {
        doc["rules"].push_back(
            Json{{"rule", rule_}, {"object", text(object_)}, {"firstLine", start_ + 1}, {"lastLine", end}});
    });
}

std::string UPD_valueText(const CDB_Value &value, const char *format) noexcept {
    char *bytes = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&bytes, &size);
    if (memory == nullptr) return "";
    {
        TextStream out(memory);
        UPD_writeValue(out, value, format);
    }
    std::fclose(memory);
    std::string result;
    try {
        result.assign(bytes, size);
    } catch (...) {
    }
    std::free(bytes);
    return result;
}
