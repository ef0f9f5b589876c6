// Platform layer: private-profile (INI) files (orvini.h). Reads a whole file
// (a regular file of settings size) into lines, finds or edits lines in
// memory, and writes a changed file whole through the file module
// (orvfile.h). Touches only the file it is given.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fold.h"
#include "orvfile.h"
#include "orvini.h"

namespace {

constexpr const char kUtf8Bom[] = "\xEF\xBB\xBF";  // a file may begin with it; it is no part of the first line

// One line: its text and its own line end, written back as it was read:
// "\n", "\r\n", or for the last line of a file also "\r" or nothing.
struct Line {
    std::string text;
    std::string end;
};

struct IniFile {
    std::vector<Line> lines;
    std::string eol = "\n";  // the file's line end (its first line's), for new lines
    bool bom = false;        // began with a UTF-8 byte-order mark, kept when writing
};

std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A settings file is a few hundred lines; anything beyond this is no
// settings file (a link to /dev/zero, a log put in its place) and is refused
// rather than read into memory.
constexpr size_t kMaxSettingsFile = 1 << 20;

// The last-error code for what the file module reports (an errno value).
DWORD fileError(int error, DWORD otherwise) {
    switch (error) {
    case ENOENT: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ENODEV: case ENXIO: return ERROR_ACCESS_DENIED;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_OUTOFMEMORY;
    default: return otherwise;
    }
}

// ERROR_FILE_NOT_FOUND for a missing file; another error when it cannot be
// read: what is not a regular file (a FIFO is never waited for) or is larger
// than a settings file.
DWORD readFile(const char *path, IniFile &ini) {
    std::string text;
    if (int error = orvplat::ReadWholeFile(path, kMaxSettingsFile, text); error != 0)
        return fileError(error, ERROR_READ_FAULT);
    if (text.compare(0, 3, kUtf8Bom) == 0) {
        ini.bom = true;
        text.erase(0, 3);
    }
    size_t firstEol = text.find('\n');
    if (firstEol != std::string::npos && firstEol > 0 && text[firstEol - 1] == '\r') ini.eol = "\r\n";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t feed = text.find('\n', pos);
        size_t stop = feed == std::string::npos ? text.size() : feed + 1;
        size_t textEnd = feed == std::string::npos ? text.size() : feed;
        if (textEnd > pos && text[textEnd - 1] == '\r') textEnd--;  // one CR belongs to the line end
        ini.lines.push_back({text.substr(pos, textEnd - pos), text.substr(textEnd, stop - textEnd)});
        pos = stop;
    }
    return ERROR_SUCCESS;
}

// The section name of a "[name]" line, or false.
bool sectionOf(const std::string &line, std::string &name) {
    std::string t = trim(line);
    if (t.size() < 2 || t[0] != '[') return false;
    size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// The key of a "key=value" line (not a comment), or false.
bool keyOf(const std::string &line, std::string &key, std::string &value) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

// [begin, end) of the first section named `section`: begin is its header line.
bool findSection(const IniFile &ini, const std::string &section, size_t &begin, size_t &end) {
    std::string want = orvplat::foldName(trim(section));
    std::string name;
    for (size_t i = 0; i < ini.lines.size(); i++) {
        if (!sectionOf(ini.lines[i].text, name) || orvplat::foldName(name) != want) continue;
        begin = i;
        for (end = i + 1; end < ini.lines.size() && !sectionOf(ini.lines[end].text, name); end++) {}
        return true;
    }
    return false;
}

bool findKey(const IniFile &ini, size_t begin, size_t end, const std::string &key, size_t &at,
             std::string &value) {
    std::string want = orvplat::foldName(trim(key));
    std::string k;
    for (size_t i = begin + 1; i < end; i++) {
        if (keyOf(ini.lines[i].text, k, value) && orvplat::foldName(k) == want) {
            at = i;
            return true;
        }
    }
    return false;
}

// A value without one pair of enclosing quotes.
std::string unquoted(const std::string &v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

// Copies a text as GetPrivateProfileStringA hands it out.
DWORD copyOut(const std::string &text, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    if (text.size() + 1 > size) {
        std::memcpy(out, text.data(), size - 1);
        out[size - 1] = 0;
        return size - 1;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Copies a list of names, each with its NUL and the list with a second one.
DWORD copyList(const std::vector<std::string> &names, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    std::string all;
    for (const std::string &n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = 0;
        if (all.empty()) out[1 < size ? 1 : 0] = 0;
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

bool hasLineBreak(const char *s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// Names whose line would read as another section or key, or as none: a
// section name with "]", a key name with "=" or starting as a comment or a
// section does.
bool unwritableSection(const char *app) { return std::strchr(app, ']') != nullptr; }
bool unwritableKey(const char *key) {
    std::string k = trim(key);
    return k.find('=') != std::string::npos || (!k.empty() && (k[0] == ';' || k[0] == '['));
}

// Makes the last line of the file end in a line feed before lines follow it:
// nothing becomes the file's line end, a lone CR becomes CR LF.
void endLastLine(IniFile &ini) {
    if (ini.lines.empty()) return;
    std::string &end = ini.lines.back().end;
    if (end.empty()) end = ini.eol;
    else if (end == "\r") end = "\r\n";
}

// Puts a line in after line `at`; after the last line it becomes the last,
// with that line's old ending (a file that ended without a line feed still
// does).
void insertAfter(IniFile &ini, size_t at, const std::string &text) {
    Line line{text, ini.eol};
    if (at + 1 == ini.lines.size()) {
        line.end = ini.lines[at].end;
        endLastLine(ini);
        if (line.end == "\r\n" || line.end == "\n") line.end = ini.eol;
        else line.end.clear();
    }
    ini.lines.insert(ini.lines.begin() + static_cast<long>(at + 1), std::move(line));
}

std::string textOf(const IniFile &ini) {
    std::string text;
    for (const Line &line : ini.lines) text += line.text + line.end;
    return text;
}

// Writes the lines as the whole new file (orvfile.h: beside it, then renamed
// over it; a link stays a link, the file keeps its mode, a read-only file is
// refused). The old file stays whole when anything fails.
DWORD writeFile(const char *path, const IniFile &ini) {
    std::string text = (ini.bom ? kUtf8Bom : "") + textOf(ini);
    int error = orvplat::WriteWholeFile(path, text);
    if (error == ENOENT || error == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    return error == 0 ? ERROR_SUCCESS : fileError(error, ERROR_WRITE_FAULT);
}

DWORD writeProfile(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!app && !key && !value) return ERROR_SUCCESS;  // the flush request: nothing is cached
    if (!app || !file || !*file) return ERROR_INVALID_PARAMETER;
    if (hasLineBreak(app) || hasLineBreak(key) || hasLineBreak(value)) return ERROR_INVALID_PARAMETER;
    if (key && value && (unwritableSection(app) || unwritableKey(key))) return ERROR_INVALID_PARAMETER;
    IniFile ini;
    DWORD rc = readFile(file, ini);
    if (rc == ERROR_FILE_NOT_FOUND) {
        if (!key || !value) return ERROR_SUCCESS;  // nothing to remove from a missing file
        ini = IniFile();
    } else if (rc != ERROR_SUCCESS) {
        return rc;
    }
    size_t begin = 0, end = 0;
    bool haveSection = findSection(ini, app, begin, end);
    if (!key) {  // remove the section
        if (!haveSection) return ERROR_SUCCESS;
        ini.lines.erase(ini.lines.begin() + static_cast<long>(begin), ini.lines.begin() + static_cast<long>(end));
        return writeFile(file, ini);
    }
    size_t at = 0;
    std::string old;
    bool haveKey = haveSection && findKey(ini, begin, end, key, at, old);
    if (!value) {  // remove the key
        if (!haveKey) return ERROR_SUCCESS;
        ini.lines.erase(ini.lines.begin() + static_cast<long>(at));
        return writeFile(file, ini);
    }
    if (haveKey) {
        std::string k;
        keyOf(ini.lines[at].text, k, old);
        ini.lines[at].text = k + "=" + value;  // the key keeps its spelling and its line end
    } else if (haveSection) {
        size_t last = begin;  // after the section's last key, else right after its header
        std::string k, v;
        for (size_t i = begin + 1; i < end; i++) {
            if (keyOf(ini.lines[i].text, k, v)) last = i;
        }
        insertAfter(ini, last, trim(key) + "=" + value);
    } else {
        bool blankBefore = ini.lines.empty() || trim(ini.lines.back().text).empty();
        endLastLine(ini);
        if (!blankBefore) ini.lines.push_back({"", ini.eol});
        ini.lines.push_back({"[" + trim(app) + "]", ini.eol});
        ini.lines.push_back({trim(key) + "=" + value, ini.eol});
    }
    return writeFile(file, ini);
}

}  // namespace

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    try {
        IniFile ini;
        DWORD rc = lpFileName ? readFile(lpFileName, ini) : ERROR_INVALID_PARAMETER;
        SetLastError(rc);
        if (!lpAppName) {
            std::vector<std::string> names;
            std::string name;
            for (const auto &line : ini.lines) {
                if (sectionOf(line.text, name)) names.push_back(name);
            }
            return copyList(names, lpReturnedString, nSize);
        }
        size_t begin = 0, end = 0;
        bool haveSection = findSection(ini, lpAppName, begin, end);
        if (!lpKeyName) {
            std::vector<std::string> names;
            std::string k, v;
            for (size_t i = begin + 1; haveSection && i < end; i++) {
                if (keyOf(ini.lines[i].text, k, v)) names.push_back(k);
            }
            return copyList(names, lpReturnedString, nSize);
        }
        size_t at = 0;
        std::string value;
        if (haveSection && findKey(ini, begin, end, lpKeyName, at, value)) {
            return copyOut(unquoted(value), lpReturnedString, nSize);
        }
        std::string fallback = lpDefault ? lpDefault : "";
        size_t last = fallback.find_last_not_of(' ');
        fallback.erase(last == std::string::npos ? 0 : last + 1);
        if (rc == ERROR_SUCCESS) SetLastError(ERROR_FILE_NOT_FOUND);
        return copyOut(fallback, lpReturnedString, nSize);
    } catch (const std::bad_alloc &) {
        SetLastError(ERROR_OUTOFMEMORY);
        if (lpReturnedString && nSize > 0) lpReturnedString[0] = 0;
        return 0;
    }
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
    char marker[] = "\x01";  // a default no file can hold, to tell "absent" apart
    char buf[64];
    GetPrivateProfileStringA(lpAppName, lpKeyName, marker, buf, sizeof buf, lpFileName);
    if (std::strcmp(buf, marker) == 0) return static_cast<UINT>(nDefault);
    char *end = nullptr;
    long v = std::strtol(buf, &end, 10);
    return static_cast<UINT>(v);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                LPCSTR lpFileName) {
    try {
        DWORD rc = writeProfile(lpAppName, lpKeyName, lpString, lpFileName);
        SetLastError(rc);
        return rc == ERROR_SUCCESS ? TRUE : FALSE;
    } catch (const std::bad_alloc &) {
        SetLastError(ERROR_OUTOFMEMORY);
        return FALSE;
    }
}

}  // extern "C"
