// regtool: the .reg text format (export and import) over the registry
// store. Parsing checks a whole file before anything is applied, so a bad
// file changes nothing.
#ifndef ORV_REGTOOL_REGTEXT_H
#define ORV_REGTOOL_REGTEXT_H

#include <string>
#include <vector>

#include "regstore.h"

namespace regtext {

constexpr const char kHeader[] = "Windows Registry Editor Version 5.00";

// A full key path: which root it starts from and the names below it.
struct KeyPath {
    bool classesRoot = false;    // HKEY_CLASSES_ROOT (else HKEY_LOCAL_MACHINE)
    std::vector<std::string> names;
    std::string hive() const { return classesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE"; }
};

// Reads "HKEY_LOCAL_MACHINE\...", "HKLM\...", "HKEY_CLASSES_ROOT\..." or
// "HKCR\..." (root names in any case); false with a message otherwise.
bool parseKeyPath(const std::string &text, KeyPath &out, std::string &problem);

// Finds the key of a path (ERROR_FILE_NOT_FOUND when it is missing), making
// it when `make`.
LONG findKey(orvreg::Store &store, const KeyPath &path, bool make, orvreg::KeyId &out);

// Appends the sections of `key` and everything below it; `printed` is the
// key's path as written in its section line. A key whose name holds a line
// break cannot be written so that it reads back as itself: the export stops
// with kUnwritableKeyName and `badKey` holds its path (line breaks as \n, \r).
constexpr LONG kUnwritableKeyName = -1;
LONG exportTree(orvreg::Store &store, orvreg::KeyId key, const std::string &printed,
                std::string &out, std::string &badKey);

// One change a .reg file asks for.
struct Change {
    enum Kind { OpenKey, DeleteKey, SetValue, DeleteValue } kind;
    KeyPath key;
    std::string name;   // value name ("" for the default value)
    DWORD type = REG_SZ;
    std::string data;   // REG_SZ text or the 4 bytes of a REG_DWORD
};

// Parses a whole .reg text (UTF-8, with or without a byte-order mark, or
// UTF-16LE with its mark; CRLF or LF). On failure `problem` says what and
// `line` where (1-based).
bool parseRegText(const std::string &text, std::vector<Change> &changes, int &line,
                  std::string &problem);

// Applies parsed changes inside the caller's transaction.
LONG apply(orvreg::Store &store, const std::vector<Change> &changes);

// The value as it appears on its line: "name"="text", @=dword:0000002a, ...
std::string valueLine(const orvreg::Value &v);

}  // namespace regtext

#endif
