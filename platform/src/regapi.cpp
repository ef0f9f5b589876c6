// Platform layer: the Reg* calls of orvreg.h over the registry store. Keeps
// the table of open handles (numbers, never addresses, so a closed or made-up
// handle is refused instead of followed); each call is one store transaction.
// A handle names its key in the one file it was opened in: once another file
// takes that file's place, its key is gone (ERROR_KEY_DELETED).
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "fold.h"
#include "orvreg.h"
#include "regstore.h"

using orvreg::KeyId;
using orvreg::Store;

namespace {

// Carries out registry calls by checking arguments, splitting any path into names, and working on
// the store inside orvreg::transact, where resolve turns the caller's handle into a KeyId. What a
// query finds is gathered in locals and copied to the caller's buffers once the transaction is
// over. The handle table is the state kept between calls; its mutex is held just to look up, add
// or erase an entry, not during store work. Closing a handle needs the table alone. Exhausted
// memory inside guarded becomes a status instead of an exception crossing the C boundary.
constexpr uintptr_t kClassesRoot = 0x80000000u;
// A handle value. orvreg::kMachineRoot has the same name but is a KeyId of the store, so the two
// must not be mixed.
constexpr uintptr_t kMachineRoot = 0x80000002u;
constexpr uintptr_t kFirstHandle = 0x1000;  // open handles count up from here, 16 apart
constexpr uintptr_t kHandleStep = 16;

// What resolve needs to judge a handle later: the KeyId has a meaning only in the file whose path
// and identity are kept with it.
struct OpenKey {
    std::string file;               // the registry path it was opened through
    orvreg::FileIdentity identity;  // the file that was at that path
    KeyId key;
};

// The mutex guards both the map and the counter, so two threads opening keys at once get different
// numbers.
struct HandleTable {
    std::mutex mutex;
    std::map<uintptr_t, OpenKey> open;
    uintptr_t next = kFirstHandle;
};

// As the table is never destroyed, calls made while static objects are torn down still find a
// usable mutex.
HandleTable &handles() {
    static HandleTable *table = new HandleTable;  // lives to the end of the process
    return *table;
}

// The roots are fixed numbers that have no table entry, so they need no opening and closing them
// changes nothing.
bool isRoot(HKEY h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    return v == kClassesRoot || v == kMachineRoot;
}

// The key a handle stands for, in the store of this transaction.
LONG resolve(Store &store, HKEY h, bool make, KeyId &out) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v == kMachineRoot) {
        out = orvreg::kMachineRoot;
        return ERROR_SUCCESS;
    }
    // The KeyId of HKEY_CLASSES_ROOT is asked of the store each time; `make` tells the store
    // whether it may create the key.
    if (v == kClassesRoot) return store.classesRoot(make, out);
    // The entry is copied under the lock, so another thread may close the handle while the checks
    // below still use the copy.
    OpenKey found;
    {
        HandleTable &t = handles();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.open.find(v);
        if (it == t.open.end()) return ERROR_INVALID_HANDLE;
        found = it->second;
    }
    // The path is compared before the identity: a handle opened through another path is invalid,
    // while the same path with a different file behind it means the key is gone.
    if (found.file != store.path()) return ERROR_INVALID_HANDLE;
    if (found.identity != store.identity()) return ERROR_KEY_DELETED;
    out = found.key;
    // The key may have been deleted through another handle since it was opened, so having a table
    // entry is not enough.
    return store.exists(out);
}

// The first handle is 0x1000, the next 0x1010. A closed number does not come back until the
// counter wraps, so a stale handle is normally refused instead of reaching a newer key.
HKEY newHandle(const OpenKey &key) {
    HandleTable &t = handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    uintptr_t v = t.next;
    t.next += kHandleStep;
    // Restarting below kClassesRoot keeps ordinary handles from ever equalling a root's number.
    if (t.next >= kClassesRoot) t.next = kFirstHandle;  // after 134 million opens
    t.open[v] = key;
    return reinterpret_cast<HKEY>(v);
}

// Walks `path` down from `base`, making the missing keys when `make`.
LONG walk(Store &store, KeyId base, const std::vector<std::string> &names, bool make, KeyId &out,
          bool &created) {
    created = false;
    // With no names the result is `base` itself and nothing counts as created.
    out = base;
    for (const std::string &name : names) {
        // `out` is both parent and result, so each key found becomes the parent for the next name:
        // "A\B" takes two steps. After a failure it is not a usable result.
        LONG rc = make ? store.makeChild(out, name, out, created) : store.child(out, name, out);
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}

// Runs one registry call, turning memory exhaustion into its status.
template <class F> LONG guarded(F &&f) {
    // Only bad_alloc is caught; any other exception passes through.
    try {
        return f();
    } catch (const std::bad_alloc &) {
        return ERROR_OUTOFMEMORY;
    }
}

// Runs `work` on the key of `h` in one transaction (a write one when `write`).
template <class F> LONG onKey(HKEY h, bool write, F &&work) {
    // `write` also serves as resolve's `make`, so a writing call on HKEY_CLASSES_ROOT may have
    // that key created, while a reading call may not.
    return orvreg::transact(write, [&](Store &store) {
        KeyId key = 0;
        LONG r = resolve(store, h, write, key);
        return r != ERROR_SUCCESS ? r : work(store, key);
    });
}

// A null name and "" both mean the key's default value.
std::string valueName(LPCSTR name) { return name ? name : ""; }

// Strings are stored without their NUL but counted with it: "abc" has size 4, as a REG_DWORD has.
DWORD dataSize(const orvreg::Value &v) { return static_cast<DWORD>(v.data.size() + (v.type == REG_SZ ? 1 : 0)); }

// Copies a value's bytes as RegQueryValueExA hands them out: the type and
// the size always, the bytes when they fit (else ERROR_MORE_DATA).
LONG handOut(const orvreg::Value &v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    if (lpType) *lpType = v.type;
    DWORD size = dataSize(v);
    // Without a size pointer the caller wants the type at most, and there is nothing more to hand
    // out.
    if (!lpcbData) return ERROR_SUCCESS;
    if (lpData) {
        // The needed size is reported and no byte is copied, so the caller can retry with a larger
        // buffer: "abc" offered 3 bytes fails and reports 4.
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, v.data.data(), v.data.size());
        if (v.type == REG_SZ) lpData[v.data.size()] = 0;
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
}

// A name of 5 bytes needs room for 6. The pointer is read unchecked, so callers test it for null
// first.
bool nameFits(const std::string &name, LPDWORD lpcch) { return name.size() + 1 <= *lpcch; }

// Copies a name into a caller's buffer of *lpcch characters (NUL included).
LONG nameOut(const std::string &name, LPSTR buffer, LPDWORD lpcch) {
    if (!buffer || !lpcch) return ERROR_INVALID_PARAMETER;
    // Unlike handOut, this leaves the count as it was and does not tell the needed size. On
    // success the count excludes the NUL: 6 goes in, 5 comes out.
    if (!nameFits(name, lpcch)) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *lpcch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

void fileTimeOut(int64_t t, PFILETIME ft) {
    if (!ft) return;
    // Going through uint64_t makes the shift below a plain move of the upper 32 bits, without sign
    // extension.
    ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) & 0xFFFFFFFFu);
    ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
}

LONG openOrCreate(HKEY hKey, LPCSTR lpSubKey, bool make, PHKEY phkResult, LPDWORD disposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::string> names;
    // A malformed path is refused before any transaction begins.
    LONG rc = orvreg::splitPath(lpSubKey, names);
    if (rc != ERROR_SUCCESS) return rc;
    OpenKey opened;
    bool created = false;
    rc = orvreg::transact(make, [&](Store &store) {
        KeyId base = 0;
        LONG r = resolve(store, hKey, make, base);
        if (r != ERROR_SUCCESS) return r;
        // Path and identity are taken in the same transaction as the key, so all three describe
        // one file.
        opened.file = store.path();
        opened.identity = store.identity();
        if (make && !names.empty()) {
            // The limit counts from HKEY_LOCAL_MACHINE, as an export writes the
            // keys, also for a path below HKEY_CLASSES_ROOT or an open key.
            size_t below = 0;
            // Checked before walk, so a path that is too deep leaves no keys made halfway. A base
            // at depth 3 with two names counts as 5, whether or not those keys exist already.
            if ((r = store.depth(base, below)) != ERROR_SUCCESS) return r;
            if (below + names.size() > ORV_REG_MAX_DEPTH) return static_cast<LONG>(ERROR_BAD_PATHNAME);
        }
        return walk(store, base, names, make, opened.key, created);
    });
    // The handle is made only after the transaction has succeeded, so a failed open or create
    // leaves no table entry behind.
    if (rc != ERROR_SUCCESS) return rc;
    *phkResult = newHandle(opened);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

// The unnamed arguments, among them options, access rights and security attributes, have no
// effect.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM,
                     const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return guarded([&] { return openOrCreate(hKey, lpSubKey, true, phkResult, lpdwDisposition); });
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, phkResult, nullptr);
}

// Differs from creating in passing false for `make`: the transaction only reads, and a missing key
// is an error.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    return guarded([&] { return openOrCreate(hKey, lpSubKey, false, phkResult, nullptr); });
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

// Works on the table alone, so a handle can be closed even after its key or file is gone. Closing
// it a second time gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY hKey) {
    if (isRoot(hKey)) return ERROR_SUCCESS;
    HandleTable &t = handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.open.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData,
                    DWORD cbData) {
    return guarded([&]() -> LONG {
        std::string name = valueName(lpValueName);
        // The limit is in UTF-16 units, not bytes: a two-byte UTF-8 letter counts one, a character
        // beyond U+FFFF two.
        if (orvplat::nameLength(name) > ORV_REG_MAX_VALUE_NAME) return ERROR_INVALID_PARAMETER;
        // After this test a non-zero cbData guarantees a non-null lpData, which the REG_DWORD
        // branch depends on.
        if (!lpData && cbData > 0) return ERROR_INVALID_PARAMETER;
        std::string data;
        if (dwType == REG_SZ) {
            const char *p = reinterpret_cast<const char *>(lpData);
            // The text ends at the first NUL or at cbData, whichever comes first, so "abc" passed
            // with size 3 or 4 is stored alike. Null data with size 0 gives an empty string.
            size_t n = p ? strnlen(p, cbData) : 0;
            data.assign(p ? p : "", n);
        } else if (dwType == REG_DWORD) {
            if (cbData != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
            data.assign(reinterpret_cast<const char *>(lpData), sizeof(DWORD));
        } else {
            return ERROR_INVALID_PARAMETER;
        }
        // The write transaction starts only once the arguments have passed, and `data` is already
        // a private copy.
        return onKey(hKey, true, [&](Store &store, KeyId key) {
            return store.setValue(key, name, dwType, data);
        });
    });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    return guarded([&]() -> LONG {
        // handOut tests this too, but here it comes before the lookup, so a bad argument is
        // reported even when the value is missing.
        if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
        orvreg::Value v;
        LONG rc = onKey(hKey, false, [&](Store &store, KeyId key) {
            return store.value(key, valueName(lpValueName), v);
        });
        // A missing value asked only for its size has size 0, as on Windows.
        if (rc == ERROR_FILE_NOT_FOUND && !lpData && lpcbData) *lpcbData = 0;
        return rc != ERROR_SUCCESS ? rc : handOut(v, lpType, lpData, lpcbData);
    });
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return guarded([&]() -> LONG {
        if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
        std::vector<orvreg::SubKey> subs;
        // The whole list is read anew on each call and no position is kept, so adding or deleting
        // subkeys between calls can shift what an index means.
        LONG rc = onKey(hKey, false, [&](Store &store, KeyId key) { return store.subKeys(key, subs); });
        if (rc != ERROR_SUCCESS) return rc;
        // Indexes start at 0: with three subkeys, index 3 ends the enumeration.
        if (dwIndex >= subs.size()) return ERROR_NO_MORE_ITEMS;
        rc = nameOut(subs[dwIndex].name, lpName, lpcchName);
        if (rc != ERROR_SUCCESS) return rc;
        // Class names are not kept, so the class is reported as empty.
        if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
        if (lpcchClass) *lpcchClass = 0;
        fileTimeOut(subs[dwIndex].written, lpftLastWriteTime);
        return ERROR_SUCCESS;
    });
}

// `cchName` is this function's own copy, so the length written back to it does not reach the
// caller.
LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return guarded([&]() -> LONG {
        if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
        if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
        std::vector<orvreg::Value> values;
        LONG rc = onKey(hKey, false, [&](Store &store, KeyId key) { return store.values(key, values); });
        if (rc != ERROR_SUCCESS) return rc;
        if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
        const orvreg::Value &v = values[dwIndex];
        // As on Windows: the type and the data size are told whichever
        // buffer is too small; a name that fits is written even when the
        // data does not, and *lpcchValueName then stays as it was.
        if (!nameFits(v.name, lpcchValueName)) {
            if (lpType) *lpType = v.type;
            if (lpcbData) *lpcbData = dataSize(v);
            return ERROR_MORE_DATA;
        }
        // lpData being set implies lpcbData is too, by the test above. With "abc" and 3 bytes of
        // room the name is written, then handOut reports size 4 and ERROR_MORE_DATA.
        if (lpData && *lpcbData < dataSize(v)) {
            std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
            return handOut(v, lpType, lpData, lpcbData);
        }
        // The name is known to fit by now; nameOut copies it and sets its length.
        rc = nameOut(v.name, lpValueName, lpcchValueName);
        return rc != ERROR_SUCCESS ? rc : handOut(v, lpType, lpData, lpcbData);
    });
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    return guarded([&]() -> LONG {
        std::vector<orvreg::SubKey> subs;
        std::vector<orvreg::Value> values;
        int64_t written = 0;
        // One transaction covers all the reads, so counts, lengths and time describe the same
        // state. The first failure skips the remaining reads.
        LONG rc = orvreg::transact(false, [&](Store &store) {
            KeyId key = 0;
            LONG r = resolve(store, hKey, false, key);
            if (r == ERROR_SUCCESS) r = store.subKeys(key, subs);
            if (r == ERROR_SUCCESS) r = store.values(key, values);
            if (r == ERROR_SUCCESS) r = store.written(key, written);
            return r;
        });
        if (rc != ERROR_SUCCESS) return rc;
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        // Name lengths are bytes without the NUL, data lengths include it for strings. A longest
        // name of 5 therefore needs a buffer of 6, while a data length can be used as it is.
        // Without entries the maximum stays 0.
        for (const auto &s : subs) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(s.name.size()));
        for (const auto &v : values) {
            maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
            maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size() + (v.type == REG_SZ)));
        }
        if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
        if (lpcchClass) *lpcchClass = 0;
        if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(subs.size());
        if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
        if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
        if (lpcValues) *lpcValues = static_cast<DWORD>(values.size());
        if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
        if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
        if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
        fileTimeOut(written, lpftLastWriteTime);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return guarded([&] {
        return onKey(hKey, true, [&](Store &store, KeyId key) {
            return store.deleteValue(key, valueName(lpValueName));
        });
    });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    return guarded([&]() -> LONG {
        if (!lpSubKey) return ERROR_INVALID_PARAMETER;
        std::vector<std::string> names;
        LONG rc = orvreg::splitPath(lpSubKey, names);
        if (rc != ERROR_SUCCESS) return rc;
        return orvreg::transact(true, [&](Store &store) {
            KeyId base = 0, key = 0;
            bool created = false;
            // `make` is false although the transaction writes: a deletion must not create the
            // classes root just to look below it.
            LONG r = resolve(store, hKey, false, base);
            if (r == ERROR_SUCCESS) r = walk(store, base, names, false, key, created);
            if (r != ERROR_SUCCESS) return r;
            KeyId classes = 0;
            // Compared by KeyId, so the machine root is refused by whatever route it was reached.
            // The classes root is refused when the handle itself stands for it, also an ordinary
            // opened handle.
            if (key == orvreg::kMachineRoot ||
                (store.classesRoot(false, classes) == ERROR_SUCCESS && key == classes && names.empty())) {
                return static_cast<LONG>(ERROR_ACCESS_DENIED);
            }
            std::vector<orvreg::SubKey> subs;
            r = store.subKeys(key, subs);
            if (r != ERROR_SUCCESS) return r;
            // A key that still has subkeys is refused; the caller removes those first or uses
            // RegDeleteTreeA.
            if (!subs.empty()) return static_cast<LONG>(ERROR_ACCESS_DENIED);
            return store.deleteTree(key, false);
        });
    });
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
    return guarded([&]() -> LONG {
        std::vector<std::string> names;
        LONG rc = orvreg::splitPath(lpSubKey, names);
        if (rc != ERROR_SUCCESS) return rc;
        // "" names the key itself, which is emptied and kept, as with null.
        bool keep = lpSubKey == nullptr || *lpSubKey == '\0';
        return orvreg::transact(true, [&](Store &store) {
            KeyId base = 0, key = 0;
            bool created = false;
            LONG r = resolve(store, hKey, false, base);
            if (r == ERROR_SUCCESS) r = walk(store, base, names, false, key, created);
            if (r != ERROR_SUCCESS) return r;
            // Emptying a root passes this test, because the key itself stays; only removing one is
            // refused.
            if (!keep && (key == orvreg::kMachineRoot || (isRoot(hKey) && names.empty()))) {
                return static_cast<LONG>(ERROR_ACCESS_DENIED);
            }
            return store.deleteTree(key, keep);
        });
    });
}

// Returns the full length even when the copy is cut: a text of 50 bytes in a buffer of 20 gives 19
// bytes, a NUL and the result 50. A null buffer asks for the length alone.
DWORD ORV_RegFileProblem(LONG status, LPSTR buffer, DWORD size) {
    try {
        std::string text = orvreg::fileProblem(status);
        if (buffer && size > 0) {
            size_t n = std::min<size_t>(text.size(), size - 1);
            std::memcpy(buffer, text.data(), n);
            buffer[n] = 0;
        }
        return static_cast<DWORD>(text.size());
    } catch (const std::bad_alloc &) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
}

// Writes nothing: the read transaction only resolves the handle, so the status tells whether its
// key can still be reached.
LONG RegFlushKey(HKEY hKey) {
    return guarded([&] {
        return orvreg::transact(false, [&](Store &store) {
            KeyId key = 0;
            return resolve(store, hKey, false, key);
        });
    });
}

}  // extern "C"
