// Platform layer, internal: the registry's storage, one SQLite file, behind
// the Reg* calls (regapi.cpp) and regtool. Everything here runs inside one
// transaction that `transact` opens; nothing else touches the database.
#ifndef ORV_PLAT_REGSTORE_H
#define ORV_PLAT_REGSTORE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "orvreg.h"
#include "regfile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvreg {

using KeyId = int64_t;
constexpr KeyId kMachineRoot = 1;  // HKEY_LOCAL_MACHINE

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;  // REG_SZ: the text without NUL; REG_DWORD: 4 bytes
};

struct SubKey {
    KeyId id = 0;
    std::string name;
    int64_t written = 0;  // FILETIME units
};

// The registry file's path: ORVANE_REGISTRY, else the XDG default.
std::string registryPath();

// The statements of the store, prepared once per connection.
enum class Sql {
    Begin, BeginWrite, Commit, Rollback,
    KeyExists, Child, Touch, InsertKey, SubKeys, Values, Value, UpdateValue, InsertValue,
    DeleteValue, Parent, DeleteTreeValues, DeleteTreeKeys, Written, Name,
    Count
};

// One open registry file. Every member is called inside a transaction.
class Store {
public:
    Store(sqlite3 *db, std::string path, const FileIdentity &identity)
        : db_(db), path_(std::move(path)), identity_(identity) {}
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    const std::string &path() const { return path_; }
    // The file this connection has open (a handle remembers it).
    const FileIdentity &identity() const { return identity_; }
    sqlite3 *db() { return db_; }
    // The prepared statement, made on first use; null (with `rc`) when it
    // cannot be.
    sqlite3_stmt *statement(Sql which, int &rc);
    // Finalizes the statements and lets go of the connection without
    // closing it (the caller closes it, or must not).
    void forget();

    LONG exists(KeyId key);
    LONG child(KeyId parent, std::string_view name, KeyId &out);
    // Finds or makes a child; `created` tells which.
    LONG makeChild(KeyId parent, std::string_view name, KeyId &out, bool &created);
    // How many levels `key` lies below HKEY_LOCAL_MACHINE (HKEY_CLASSES_ROOT
    // is two), the measure of the depth limit whichever root a path names.
    LONG depth(KeyId key, size_t &out);
    // The key of HKEY_CLASSES_ROOT (SOFTWARE\Classes), made when `make`.
    LONG classesRoot(bool make, KeyId &out);
    LONG subKeys(KeyId key, std::vector<SubKey> &out);  // case-insensitive order
    LONG values(KeyId key, std::vector<Value> &out);     // order first written
    LONG value(KeyId key, std::string_view name, Value &out);
    LONG setValue(KeyId key, std::string_view name, DWORD type, const std::string &data);
    LONG deleteValue(KeyId key, std::string_view name);
    // Removes the key's subkeys and values, and the key itself unless keepKey.
    LONG deleteTree(KeyId key, bool keepKey);
    LONG written(KeyId key, int64_t &out);
    LONG name(KeyId key, std::string &out);  // as first written

private:
    LONG touch(KeyId key);
    sqlite3 *db_;
    std::string path_;
    FileIdentity identity_;
    sqlite3_stmt *statements_[static_cast<int>(Sql::Count)] = {};
};

// Runs `work` on the registry file of registryPath() in one transaction
// (a write transaction when `write`), committing when it returns
// ERROR_SUCCESS and rolling back otherwise. Serialised within the process.
LONG transact(bool write, const std::function<LONG(Store &)> &work);

// Splits a key path at "\" into names: one trailing "\" is dropped, an empty
// name is ERROR_BAD_PATHNAME, one of more than ORV_REG_MAX_KEY_NAME
// characters ERROR_INVALID_PARAMETER.
LONG splitPath(const char *path, std::vector<std::string> &names);

// A FILETIME value of the current time.
int64_t fileTimeNow();

// What a status that concerns the registry file itself says about it
// ("PATH: not a registry database", ...); "" for statuses about keys and
// values (ERROR_FILE_NOT_FOUND, ERROR_KEY_DELETED, ...).
std::string fileProblem(LONG status);

}  // namespace orvreg

#endif
