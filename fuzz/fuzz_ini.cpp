// Fuzzing target fuzz_ini: INI files of any bytes, read and written through
// the profile calls. The input is a request and a file: its first byte picks
// the write (a value, a removed key or a removed section), the next three
// lines are the section, the key and the value, the rest is the file.
// Promises: every read hands out a NUL-terminated text within its buffer
// (cut reads are prefixes of whole ones, name lists end in two NULs); a
// write with a line break changes nothing; a write that succeeds keeps every
// other line of the file byte for byte and every other value as it read,
// and the value reads back as written (trimmed, one pair of quotes off).
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fold.h"
#include "orvini.h"
#include "support.h"

namespace {

constexpr DWORD kCutSizes[] = {1, 2, 3, 8, 64};  // buffers that cut
constexpr size_t kGuard = 8;                     // bytes behind a buffer that must stay untouched
constexpr char kAbsent[] = "\x01" "absent";        // a default no file holds

std::string gFile;
DWORD gWholeBuffer = 2;   // larger than anything the file can hand out

// Reads into a buffer of `size` with guard bytes behind it: the text handed
// out (up to its NUL, or the whole list for name lists) and checks.
std::string readInto(const char *section, const char *key, const char *fallback, DWORD size, bool list) {
    std::vector<char> buffer(size + kGuard, '\x5a');
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, gFile.c_str());
    for (size_t i = size; i < buffer.size(); ++i)
        if (buffer[i] != '\x5a') fuzz::violated("a read wrote past its buffer of " + std::to_string(size));
    if (n >= size) fuzz::violated("a read returned " + std::to_string(n) + " for a buffer of " + std::to_string(size));
    if (buffer[n] != '\0') fuzz::violated("a read's text does not end in a NUL");
    // A list ends in two NULs: the last name's and the list's own (cut: the
    // cut name's and one more).
    bool twoNuls = (n > 0 && buffer[n - 1] == '\0') || (n + 1 < size && buffer[n + 1] == '\0');
    if (list && size >= 2 && !twoNuls) fuzz::violated("a name list does not end in two NULs");
    return std::string(buffer.data(), n);
}

std::string readWhole(const char *section, const char *key, const char *fallback = kAbsent) {
    std::string whole = readInto(section, key, fallback, gWholeBuffer, !section || !key);
    for (DWORD size : kCutSizes) {
        std::string cut = readInto(section, key, fallback, size, !section || !key);
        if (whole.compare(0, cut.size(), cut) != 0) fuzz::violated("a cut read is no prefix of the whole one");
    }
    return whole;
}

// The distinct names of a name list (a name holding a NUL reads as several).
std::set<std::string> namesIn(const std::string &list) {
    std::set<std::string> names;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos) end = list.size();
        names.insert(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// Every value the file gives by section and key names, as read.
std::map<std::pair<std::string, std::string>, std::string> allValues() {
    std::map<std::pair<std::string, std::string>, std::string> values;
    for (const std::string &section : namesIn(readWhole(nullptr, nullptr))) {
        for (const std::string &key : namesIn(readWhole(section.c_str(), nullptr)))
            values[{section, key}] = readInto(section.c_str(), key.c_str(), kAbsent, gWholeBuffer, false);
    }
    return values;
}

// Lines with their line feed (the last one may have none).
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// An old line stands in the new file as it was; a last line without a line
// feed may have gained one when lines were added after it.
bool sameLine(const std::string &old, const std::string &now, bool oldIsLast) {
    if (old == now) return true;
    bool unended = old.empty() || old.back() != '\n';
    return oldIsLast && unended && (now == old + "\n" || now == old + "\r\n");
}

// `longer` is `shorter` with at most `extra` lines put in (or taken out, read
// the other way round), every other line the same bytes.
bool keptAround(const std::vector<std::string> &shorter, const std::vector<std::string> &longer, size_t extra) {
    if (longer.size() < shorter.size() || longer.size() - shorter.size() > extra) return false;
    size_t j = 0;
    for (size_t i = 0; i < shorter.size(); ++i, ++j) {
        while (j < longer.size() && !sameLine(shorter[i], longer[j], i + 1 == shorter.size())) ++j;
        if (j == longer.size()) return false;
    }
    return true;
}

size_t differingLines(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

std::string trimmed(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string unquoted(const std::string &v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

// Section and key names as the profile calls compare them.
bool sameName(const std::string &a, const std::string &b) { return orvplat::sameName(trimmed(a), trimmed(b)); }

constexpr char kBom[] = "\xEF\xBB\xBF";
bool startsWithBom(const std::string &text) { return text.compare(0, 3, kBom) == 0; }
std::string withoutBom(const std::string &text) { return startsWithBom(text) ? text.substr(3) : text; }

bool hasBreak(const std::string &s) { return s.find_first_of("\r\n") != std::string::npos; }

enum class Write { Value, RemoveKey, RemoveSection };

struct Request {
    Write what = Write::Value;
    std::string section, key, value, file;
};

Request requestOf(const uint8_t *data, size_t size) {
    Request r;
    if (size == 0) return r;
    r.what = data[0] % 8 == 6 ? Write::RemoveKey : data[0] % 8 == 7 ? Write::RemoveSection : Write::Value;
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string *fields[] = {&r.section, &r.key, &r.value};
    size_t at = 0;
    for (std::string *field : fields) {
        size_t end = rest.find('\n', at);
        if (end == std::string::npos) end = rest.size();
        *field = rest.substr(at, end - at);
        *field = field->substr(0, field->find('\0'));   // what the call sees of it
        at = end < rest.size() ? end + 1 : rest.size();
    }
    r.file = rest.substr(at);
    return r;
}

void checkWrite(const Request &r) {
    const std::string before = fuzz::readFile(gFile);
    auto valuesBefore = allValues();
    const char *key = r.what == Write::RemoveSection ? nullptr : r.key.c_str();
    const char *value = r.what == Write::Value ? r.value.c_str() : nullptr;
    std::string oldValue = readWhole(r.section.c_str(), r.key.c_str());

    BOOL ok = WritePrivateProfileStringA(r.section.c_str(), key, value, gFile.c_str());
    const std::string after = fuzz::readFile(gFile);
    bool breaks = hasBreak(r.section) || (key && hasBreak(r.key)) || (value && hasBreak(r.value));
    if (!ok || breaks) {
        if (ok) fuzz::violated("a write with a line break succeeded");
        if (after != before) fuzz::violated("a refused write changed the file");
        fuzz::note("refused");
        return;
    }

    // A byte-order mark stays where it was and is no part of the first line.
    if (startsWithBom(before) != startsWithBom(after)) fuzz::violated("the write added or dropped the byte-order mark");
    std::vector<std::string> old = linesOf(withoutBom(before)), now = linesOf(withoutBom(after));
    std::string readBack = readWhole(r.section.c_str(), r.key.c_str());
    switch (r.what) {
    case Write::Value:
        if (readBack != unquoted(trimmed(r.value))) fuzz::violated("the value written does not read back");
        if (oldValue != kAbsent ? now.size() != old.size() || differingLines(old, now) > 1 : !keptAround(old, now, 3))
            fuzz::violated("the write did not keep the other lines of the file");
        break;
    case Write::RemoveKey:
    case Write::RemoveSection:
        if (!keptAround(now, old, old.size())) fuzz::violated("the removal did not keep the other lines of the file");
        if (r.what == Write::RemoveKey && oldValue != kAbsent && now.size() + 1 != old.size())
            fuzz::violated("the removal of a key took other lines with it");
        break;
    }
    auto valuesAfter = allValues();
    for (const auto &entry : valuesBefore) {
        const auto &[section, name] = entry.first;
        if (sameName(section, r.section) && (r.what == Write::RemoveSection || sameName(name, r.key)))
            continue;
        auto found = valuesAfter.find(entry.first);
        if (found == valuesAfter.end() || found->second != entry.second)
            fuzz::violated("the write changed the value of another key");
    }
    fuzz::note("written");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::keepReportsVisible();
    gFile = fuzz::scratchFolder("ini") + "/fuzz.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Request r = requestOf(data, size);
    fuzz::writeFile(gFile, r.file);
    gWholeBuffer = static_cast<DWORD>(r.file.size() + r.value.size() + r.section.size() + r.key.size() + 16);
    readWhole(r.section.c_str(), r.key.c_str(), "  default  ");
    checkWrite(r);
    return 0;
}
