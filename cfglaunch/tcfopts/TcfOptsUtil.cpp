// User-interface library: CTcfOptsUtil, the operations on a script's local
// options file (X.tcf -> X.tco): create, read, copy with relative paths made
// absolute, and environment references resolved. Reads and writes only the
// options files it is given; reports failures in message boxes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "optsfile.h"
#include "paths.h"
#include "uiservices.h"

namespace {

constexpr unsigned kErrorBox = cfgui::MB_OK | cfgui::MB_ICONSTOP | cfgui::MB_TASKMODAL;
constexpr unsigned kInformationBox = cfgui::MB_OK | cfgui::MB_ICONINFORMATION | cfgui::MB_TASKMODAL;
constexpr const char kCaption[] = "Config";

constexpr const char kUnableToCreate[] = "Unable to create file %s";
constexpr const char kFailedToOpen[] = "Failed to open %s";
constexpr const char kMemoryError[] = "Memory error. File: %s may be too large to read.";

constexpr const char kGeneratedHead[] = "# GENERATED FILE -- DO NOT EDIT!\n";
constexpr const char kImportPathOption[] = "-Dconfig.importPath=";
constexpr const char kOptionPrefix[] = "-D";

std::string text(const char *s) { return s ? s : ""; }

void replaceAll(std::string &in, const std::string &what, const std::string &with) {
    if (what.empty()) return;
    for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + with.size()))
        in.replace(at, what.size(), with);
}

void showError(const char *format, const std::string &path) {
    std::string message = format;
    message.replace(message.find("%s"), 2, path);
    cfgui::MessageBox(nullptr, message.c_str(), kCaption, kErrorBox);
}

// The options file of a script: every ".tcf" of the path becomes ".tco".
std::string optionsFileOf(const char *script) {
    std::string path = cfgpath::ForwardSlashes(text(script));
    replaceAll(path, ".tcf", ".tco");
    return path;
}

// One line of a file: its text and its own line break ("\n", "\r\n", or ""
// for a last line without one).
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> splitLines(const std::string &file) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < file.size()) {
        size_t feed = file.find('\n', start);
        if (feed == std::string::npos) {
            lines.push_back({file.substr(start), ""});
            break;
        }
        size_t textEnd = feed > start && file[feed - 1] == '\r' ? feed - 1 : feed;
        lines.push_back({file.substr(start, textEnd - start), file.substr(textEnd, feed + 1 - textEnd)});
        start = feed + 1;
    }
    return lines;
}

// The options line: not empty, not a comment, and holding "-D".
bool isOptionsLine(const std::string &line) {
    return !line.empty() && line[0] != '#' && line.find(kOptionPrefix) != std::string::npos;
}

// Where an option lies in a line and what it holds.
struct Option {
    bool found = false;  // prefix and "=" present
    size_t begin = 0;    // index of the prefix
    size_t end = 0;      // index where the value ended
    std::string name;
    std::string value;
};

Option scanOption(const std::string &line, const std::string &prefix, size_t start) {
    Option option;
    if (start > line.size()) return option;
    size_t at = line.find(prefix, start);
    if (at == std::string::npos) return option;
    size_t nameStart = at + prefix.size();
    size_t equals = line.find('=', nameStart);
    if (equals == std::string::npos) return option;
    option.found = true;
    option.begin = at;
    option.name = line.substr(nameStart, equals - nameStart);
    size_t valueStart = equals + 1;
    size_t valueEnd;
    if (valueStart < line.size() && line[valueStart] == '"') {
        ++valueStart;
        valueEnd = line.find('"', valueStart);
    } else {
        valueEnd = line.find(' ', valueStart);
    }
    if (valueEnd == std::string::npos) valueEnd = line.size();
    option.end = valueEnd;
    option.value = line.substr(valueStart, valueEnd - valueStart);
    size_t keep = option.value.find_last_not_of("; \"");
    option.value.erase(keep == std::string::npos ? 0 : keep + 1);
    return option;
}

// A value written into an options line: in double quotes when it holds a
// space after its first character, and also when it starts with one (only a
// quoted value can, and without its quotes it would end right there).
std::string optionValueText(const std::string &value) {
    return value.find(' ') != std::string::npos ? "\"" + value + "\"" : value;
}

std::vector<std::string> splitList(const std::string &list) {
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        size_t semi = list.find(';', start);
        std::string entry = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (!entry.empty()) entries.push_back(entry);
        if (semi == std::string::npos) return entries;
        start = semi + 1;
    }
}

// An entry with a "." (which "..", too, contains) is taken relative to the
// options file's folder.
std::string entryPath(const std::string &base, const std::string &entry) {
    return entry.find('.') != std::string::npos ? base + entry : entry;
}

void trimEnd(std::string &s, const char *characters) {
    size_t keep = s.find_last_not_of(characters);
    s.erase(keep == std::string::npos ? 0 : keep + 1);
}

}  // namespace

CTcfOptsUtil::CTcfOptsUtil() = default;
CTcfOptsUtil::~CTcfOptsUtil() = default;

int CTcfOptsUtil::CreateLocalOptionsFile(const char *script, const char *importPath) {
    std::string file = optionsFileOf(script);
    std::string line = kImportPathOption + text(importPath) + ";";
    std::string content = kGeneratedHead + cfgpath::ForwardSlashes(line) + "\n";
    if (!cfgopts::Replace(file, content)) {
        showError(kUnableToCreate, file);
        return 0;
    }
    return 1;
}

int CTcfOptsUtil::ReadLocalOptions(const char *script, CString &options) {
    options.Empty();
    std::string file = optionsFileOf(script);
    std::string content;
    switch (cfgopts::ReadWhole(file, content)) {
    case cfgopts::ReadResult::NotFound: return 0;
    case cfgopts::ReadResult::OpenFailed: showError(kFailedToOpen, file); return 1;
    case cfgopts::ReadResult::TooLarge: MemoryError(file.c_str()); return 1;
    case cfgopts::ReadResult::Read: break;
    }
    for (const Line &line : splitLines(content)) {
        if (isOptionsLine(line.text)) {
            options = line.text;
            break;
        }
    }
    return 1;
}

int CTcfOptsUtil::ReadLocalOptionsFile(const char *file, CString &head, CString &line, CString &tail) {
    head.Empty();
    line.Empty();
    tail.Empty();
    std::string path = text(file);
    std::string content;
    switch (cfgopts::ReadWhole(path, content)) {
    case cfgopts::ReadResult::NotFound:
    case cfgopts::ReadResult::OpenFailed: showError(kFailedToOpen, path); return 0;
    case cfgopts::ReadResult::TooLarge: MemoryError(path.c_str()); return 0;
    case cfgopts::ReadResult::Read: break;
    }
    // head + line + tail gives the file back; a last line without a line
    // break gets one.
    std::string before, options, after;
    bool found = false;
    for (const Line &l : splitLines(content)) {
        std::string end = l.end.empty() ? "\n" : l.end;
        if (found) {
            after += l.text + end;
        } else if (isOptionsLine(l.text)) {
            found = true;
            options = l.text;
            after = end;
        } else {
            before += l.text + end;
        }
    }
    head = before;
    line = options;
    tail = after;
    return 1;
}

int CTcfOptsUtil::WriteLocalOptionsFile(const char *file, const CString &head, const CString &line,
                                        const CString &tail) {
    std::string path = text(file);
    if (!cfgopts::Replace(path, head.str() + line.str() + tail.str())) {
        showError(kFailedToOpen, path);
        return 0;
    }
    return 1;
}

void CTcfOptsUtil::MemoryError(const char *file) { showError(kMemoryError, text(file)); }

int CTcfOptsUtil::ExtractOption(const char *line, const char *prefix, int start, CString &name,
                                CString &value) {
    name.Empty();
    value.Empty();
    if (!line || start < 0) return -1;
    Option option = scanOption(line, text(prefix), static_cast<size_t>(start));
    if (!option.found || option.name.empty() || option.value.empty()) return -1;
    name = option.name;
    value = option.value;
    return static_cast<int>(option.end);
}

int CTcfOptsUtil::HasPath(const char *optionsFile, const char *list) {
    std::string base = cfgpath::FolderOf(cfgpath::ForwardSlashes(text(optionsFile)));
    for (const std::string &entry : splitList(cfgpath::ForwardSlashes(text(list))))
        if (cfgpath::Exists(entryPath(base, entry))) return 1;
    return 0;
}

CString CTcfOptsUtil::ResolveRelativePaths(const char *optionsFile, const char *list) {
    std::string paths = text(list);
    if (paths.find('.') == std::string::npos) {
        trimEnd(paths, " ;");
        return cfgpath::ForwardSlashes(paths);
    }
    std::string base = cfgpath::FolderOf(cfgpath::ForwardSlashes(text(optionsFile)));
    std::string result;
    for (const std::string &entry : splitList(cfgpath::ForwardSlashes(paths))) {
        std::string path = entry;
        if (entry.find('.') != std::string::npos) {
            // Absolute and normalised; an entry that does not exist is dropped.
            path = cfgpath::Real(base + entry);
            if (path.empty()) continue;
        }
        result += path + ";";
    }
    trimEnd(result, ";");
    return result;
}

int CTcfOptsUtil::CopyLocalOptionsFile(const char *source, const char *destination) {
    std::string from = optionsFileOf(source);
    CString head, line, tail;
    if (!ReadLocalOptionsFile(from.c_str(), head, line, tail)) return 0;

    // The options line again, option by option, path values made absolute.
    // An option without a name or value is kept as it is written, so the
    // options after it are not lost.
    const std::string old = line.str();
    std::string rebuilt;
    for (size_t at = 0;;) {
        Option option = scanOption(old, kOptionPrefix, at);
        if (!option.found) break;
        at = option.end;
        if (option.name.empty() || option.value.empty()) {
            rebuilt += old.substr(option.begin, option.end - option.begin) + " ";
            continue;
        }
        std::string value = option.value;
        if (HasPath(from.c_str(), value.c_str()))
            value = ResolveRelativePaths(from.c_str(), value.c_str()).str();
        rebuilt += kOptionPrefix + option.name + "=" + optionValueText(value) + " ";
    }
    trimEnd(rebuilt, " ");

    std::string to = optionsFileOf(destination);
    return WriteLocalOptionsFile(to.c_str(), head, rebuilt, tail);
}

CString CTcfOptsUtil::ResolveEnvironmentVariables(const char *input) {
    const std::string source = text(input);
    std::string result = source;
    std::vector<std::string> unresolved;
    size_t at = 0;
    for (;;) {
        size_t open = source.find('%', at);
        if (open == std::string::npos) break;
        size_t close = source.find('%', open + 1);
        if (close == std::string::npos) break;
        at = close + 1;
        std::string name = source.substr(open + 1, close - open - 1);
        if (name.empty()) continue;
        const char *value = std::getenv(name.c_str());
        if (!value) {
            bool known = false;
            for (const std::string &seen : unresolved) known = known || seen == name;
            if (!known) unresolved.push_back(name);
            continue;
        }
        // Paths have no short names here: the value's long form is itself.
        replaceAll(result, "%" + name + "%", cfgpath::ForwardSlashes(value));
    }
    if (!unresolved.empty()) {
        bool one = unresolved.size() == 1;
        std::string message = one ? "The following environment variable could not be resolved:\n\n"
                                  : "The following environment variables could not be resolved:\n\n";
        for (size_t i = 0; i < unresolved.size(); ++i) message += (i ? ", " : "") + unresolved[i];
        message += one ? "\n\nPlease verify that it has been set." : "\n\nPlease verify that they have been set.";
        cfgui::MessageBox(nullptr, message.c_str(), kCaption, kInformationBox);
    }
    return result;
}
