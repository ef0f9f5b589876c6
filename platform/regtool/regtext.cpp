// regtool: writing and reading the .reg text format (regtext.h). Works only
// inside a registry store transaction that the caller holds.
#include "regtext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fold.h"
#include "orvtext.h"

namespace regtext {

namespace {

// Writes a text between quotes: "\" and the quote get a backslash, and so do
// line breaks (as \n and \r), which would otherwise end the line.
std::string quoted(const std::string &s) {
    // unquote reverses these four escapes, so the two must change together or an exported text no
    // longer reads back as itself.
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text starting at s[i] == '"'; i ends after the closing quote.
bool unquote(const std::string &s, size_t &i, std::string &out) {
    out.clear();
    for (i++; i < s.size(); i++) {
        char c = s[i];
        if (c == '"') {
            i++;
            return true;
        }
        // A backslash before another character is kept with it, so `\t` reads as a backslash and a
        // t. A backslash that ends the line stands for itself, and the text then counts as
        // unterminated.
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            if (n == '\\' || n == '"') out += n;
            else if (n == 'n') out += '\n';
            else if (n == 'r') out += '\r';
            else { out += '\\'; out += n; }
            continue;
        }
        out += c;
    }
    return false;
}

std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// UTF-16LE text (after its mark) as UTF-8; false on a broken surrogate pair
// or an odd last byte, with `out` holding the text before it.
bool fromUtf16(const std::string &in, std::string &out) {
    out.clear();
    // Starts at 2 to skip the byte-order mark and reads whole 2-byte units; an odd last byte is
    // left over for the size check at the end.
    for (size_t i = 2; i + 1 < in.size(); i += 2) {
        uint32_t c = static_cast<unsigned char>(in[i]) | (static_cast<unsigned char>(in[i + 1]) << 8);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= in.size()) return false;
            uint32_t lo = static_cast<unsigned char>(in[i + 2]) | (static_cast<unsigned char>(in[i + 3]) << 8);
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
            // Example: the units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        orv::text::appendUtf8(c, out);
    }
    return in.size() % 2 == 0;
}

// The line of `text` that its end lies on (1-based).
int lineAtEnd(const std::string &text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// HKEY_CLASSES_ROOT lies this many levels below HKEY_LOCAL_MACHINE
// (SOFTWARE\Classes); the registry's depth counts from HKEY_LOCAL_MACHINE.
constexpr size_t kClassesRootDepth = 2;

// Reads one value line into `change`; false with `problem` set otherwise.
bool parseValueLine(const std::string &line, Change &change, std::string &problem) {
    // The caller passes a trimmed line that starts with @ or a quote, so line[0] exists and
    // unquote begins on a quote.
    size_t i = 0;
    if (line[0] == '@') {
        change.name.clear();
        i = 1;
    } else if (!unquote(line, i, change.name)) {
        problem = "unterminated value name";
        return false;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    if (i >= line.size() || line[i] != '=') {
        problem = "\"=\" expected after the value name";
        return false;
    }
    std::string rest = trim(line.substr(i + 1));
    // Only a bare - deletes the value; a quoted "-" is an ordinary text.
    if (rest == "-") {
        change.kind = Change::DeleteValue;
        return true;
    }
    change.kind = Change::SetValue;
    if (!rest.empty() && rest[0] == '"') {
        size_t j = 0;
        if (!unquote(rest, j, change.data)) {
            problem = "unterminated text value";
            return false;
        }
        if (!trim(rest.substr(j)).empty()) {
            problem = "unexpected text after the value";
            return false;
        }
        change.type = REG_SZ;
        return true;
    }
    if (orvplat::foldName(rest.substr(0, 6)) == "DWORD:") {
        std::string digits = rest.substr(6);
        // stoul would accept a sign, leading blanks or 0x and would throw on an empty text, so the
        // digits are checked first. Eight hexadecimal digits are the most that fit a DWORD;
        // `dword:2a` gives 42.
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            problem = "dword: needs 1 to 8 hexadecimal digits";
            return false;
        }
        DWORD v = static_cast<DWORD>(std::stoul(digits, nullptr, 16));
        change.type = REG_DWORD;
        // Stored as the number's 4 bytes in the machine's own order, the form that valueLine
        // copies back into a DWORD.
        change.data.assign(reinterpret_cast<const char *>(&v), sizeof v);
        return true;
    }
    problem = "unsupported value (only \"text\", dword:XXXXXXXX and - are read)";
    return false;
}

}  // namespace

bool parseKeyPath(const std::string &text, KeyPath &out, std::string &problem) {
    out = KeyPath();
    size_t cut = text.find('\\');
    // Without a backslash `cut` is npos, and the whole text is taken as the root name.
    std::string hive = orvplat::foldName(text.substr(0, cut));
    if (hive == "HKEY_LOCAL_MACHINE" || hive == "HKLM") {
        out.classesRoot = false;
    } else if (hive == "HKEY_CLASSES_ROOT" || hive == "HKCR") {
        out.classesRoot = true;
    } else {
        problem = "\"" + text + "\" does not start with HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT";
        return false;
    }
    if (cut == std::string::npos) return true;
    std::string rest = text.substr(cut + 1);
    // A lone carriage return is no line end, but a key named with one could
    // never be exported so that it reads back as itself.
    if (rest.find('\r') != std::string::npos) {
        problem = "a key name holds a carriage return";
        return false;
    }
    // A trailing backslash starts no further level: `SOFTWARE\Orvane\` has two backslashes and
    // counts as 2 names. Below HKEY_CLASSES_ROOT the same text counts as 4 levels. Checking before
    // splitPath gives a path that is too deep its own message.
    size_t names = std::count(rest.begin(), rest.end(), '\\') + 1 - (!rest.empty() && rest.back() == '\\');
    if (names + (out.classesRoot ? kClassesRootDepth : 0) > ORV_REG_MAX_DEPTH) {
        problem = "a key more than " + std::to_string(ORV_REG_MAX_DEPTH) + " levels below HKEY_LOCAL_MACHINE";
        return false;
    }
    LONG rc = orvreg::splitPath(rest.c_str(), out.names);
    if (rc != ERROR_SUCCESS || (rest.empty() && cut + 1 < text.size())) {
        problem = "\"" + text + "\" is not a valid key path";
        return false;
    }
    return true;
}

// Walks down one name at a time, with `key` as both parent and result. The first failing step ends
// the loop, and `out` is set only when the whole path was walked. A path without names gives the
// root it starts from. With `make`, missing levels are created on the way, so a failure can come
// after some were made.
LONG findKey(orvreg::Store &store, const KeyPath &path, bool make, orvreg::KeyId &out) {
    orvreg::KeyId key = orvreg::kMachineRoot;
    LONG rc = ERROR_SUCCESS;
    if (path.classesRoot) rc = store.classesRoot(make, key);
    for (size_t i = 0; rc == ERROR_SUCCESS && i < path.names.size(); i++) {
        bool created = false;
        rc = make ? store.makeChild(key, path.names[i], key, created) : store.child(key, path.names[i], key);
    }
    if (rc == ERROR_SUCCESS) out = key;
    return rc;
}

std::string valueLine(const orvreg::Value &v) {
    std::string line = v.name.empty() ? "@" : quoted(v.name);
    line += '=';
    if (v.type == REG_DWORD && v.data.size() == sizeof(DWORD)) {
        DWORD n;
        // Copied with memcpy because the bytes of a string need not be aligned for a DWORD.
        std::memcpy(&n, v.data.data(), sizeof n);
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        line += buf;
    } else {
        line += quoted(v.data);
    }
    return line;
}

// A key path as a message shows it: line breaks as \n and \r.
static std::string shown(const std::string &path) {
    std::string out;
    for (char c : path) out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return out;
}

// Depth-first, each key before its subkeys; depth bounded so that a damaged
// file whose keys loop ends with an error instead of overflowing the stack.
static LONG exportAt(orvreg::Store &store, orvreg::KeyId key, const std::string &printed, int depth,
                     std::string &out, std::string &badKey) {
    if (depth > ORV_REG_MAX_DEPTH) return ERROR_REGISTRY_CORRUPT;
    // A section line has no escapes: a line break would end it, and what
    // follows would be read as values and keys of their own.
    if (printed.find_first_of("\r\n") != std::string::npos) {
        badKey = shown(printed);
        return kUnwritableKeyName;
    }
    std::vector<orvreg::Value> values;
    std::vector<orvreg::SubKey> subs;
    LONG rc = store.values(key, values);
    if (rc == ERROR_SUCCESS) rc = store.subKeys(key, subs);
    if (rc != ERROR_SUCCESS) return rc;
    // A key without values still gets its section line, so an import makes it again. The values
    // must come before the subkeys, because a value line belongs to the last section line above
    // it.
    out += "[" + printed + "]\n";
    for (const auto &v : values) out += valueLine(v) + "\n";
    out += "\n";
    for (const auto &s : subs) {
        rc = exportAt(store, s.id, printed + "\\" + s.name, depth + 1, out, badKey);
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

LONG exportTree(orvreg::Store &store, orvreg::KeyId key, const std::string &printed,
                std::string &out, std::string &badKey) {
    // The depth starts at 0 for the exported key, wherever that key lies in the tree.
    return exportAt(store, key, printed, 0, out, badKey);
}

// Turns the text into a flat list of changes in file order, carrying the key of the last key line
// along for the value lines below it. On failure `changes` can still hold what was read before the
// error, so it must not be applied.
bool parseRegText(const std::string &raw, std::vector<Change> &changes, int &lineNo,
                  std::string &problem) {
    changes.clear();
    lineNo = 0;
    std::string text;
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        if (!fromUtf16(raw, text)) {
            // fromUtf16 leaves the text it decoded before the error, so the end of that text lies
            // on the faulty line.
            lineNo = lineAtEnd(text);
            problem = "malformed UTF-16 text";
            return false;
        }
    } else if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = raw.substr(3);
    } else {
        text = raw;
    }

    bool sawHeader = false;
    bool inKey = false;  // values may follow (not after a [-KEY] line)
    KeyPath current;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        lineNo++;
        // Dropping the carriage return here makes CRLF and LF files read alike; trim takes off
        // only spaces and tabs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) {
            problem = "a NUL character in the text";
            return false;
        }
        std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        // Blank lines and comments were skipped above, so they may stand before the header.
        if (!sawHeader) {
            if (t != kHeader && t != "REGEDIT4") {
                problem = std::string("not a registry file (the first line must be \"") + kHeader + "\")";
                return false;
            }
            sawHeader = true;
            continue;
        }
        if (t[0] == '[') {
            if (t.back() != ']') {
                problem = "a key line must end with \"]\"";
                return false;
            }
            bool remove = t.size() > 1 && t[1] == '-';
            // With both brackets present the text has at least 2 characters, or 3 with the minus,
            // so the length cannot wrap below zero. Example: `[-HKLM\A]` has 9 characters and
            // yields the 6 from index 2, `HKLM\A`.
            std::string path = t.substr(remove ? 2 : 1, t.size() - (remove ? 3 : 2));
            Change c{remove ? Change::DeleteKey : Change::OpenKey, {}, "", REG_SZ, ""};
            if (!parseKeyPath(path, c.key, problem)) return false;
            if (remove && c.key.names.empty()) {
                problem = "a root key cannot be deleted";
                return false;
            }
            current = c.key;
            // A [-KEY] line also closes the key above it, so value lines need a new key line
            // first. apply relies on this, since it sets values in the key opened last.
            inKey = !remove;
            changes.push_back(std::move(c));
            continue;
        }
        if (t[0] != '@' && t[0] != '"') {
            problem = "a key line, a value line or a comment expected";
            return false;
        }
        if (!inKey) {
            problem = "a value line outside a key";
            return false;
        }
        Change c{Change::SetValue, current, "", REG_SZ, ""};
        if (!parseValueLine(t, c, problem)) return false;
        if (c.name.size() > ORV_REG_MAX_VALUE_NAME) {
            problem = "value name too long";
            return false;
        }
        changes.push_back(std::move(c));
    }
    if (!sawHeader) {
        lineNo = lineNo > 0 ? lineNo : 1;
        problem = std::string("not a registry file (the first line must be \"") + kHeader + "\")";
        return false;
    }
    return true;
}

LONG apply(orvreg::Store &store, const std::vector<Change> &changes) {
    // The key that value changes act on, carried over from the last OpenKey; the path held in a
    // value change is not read here. The list must therefore stay in the order of the file.
    orvreg::KeyId key = 0;
    for (const Change &c : changes) {
        LONG rc = ERROR_SUCCESS;
        switch (c.kind) {
        case Change::OpenKey:
            rc = findKey(store, c.key, true, key);
            break;
        case Change::DeleteKey: {
            orvreg::KeyId gone = 0;
            rc = findKey(store, c.key, false, gone);
            // Deleting a key that is not there counts as done, as it does for a value below, so a
            // file with deletions can be imported twice.
            if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
            else if (rc == ERROR_SUCCESS) rc = store.deleteTree(gone, false);
            break;
        }
        case Change::SetValue:
            rc = store.setValue(key, c.name, c.type, c.data);
            break;
        case Change::DeleteValue:
            rc = store.deleteValue(key, c.name);
            if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
            break;
        }
        // The first failure ends the work; changes already made are not undone here but left to
        // the caller's transaction.
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

}  // namespace regtext
