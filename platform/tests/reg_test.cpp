// Registry: case rules, the classes root, enumeration order, buffer rules,
// tree deletion, stale handles, damaged files and two writers at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "orvreg.h"
#include "testutil.h"

namespace {

using testutil::Scratch;

// Counts the terminating NUL in the size, so "one" is stored as 4 bytes and "hello" as 6. The
// status is returned rather than asserted, because several tests expect the write to fail. A null
// name passes straight through and stands for the default value.
LONG setText(HKEY key, const char *name, const std::string &text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Hands over the DWORD's own bytes, so the size always matches the type; the test of a REG_DWORD
// with a wrong size therefore has to call RegSetValueExA itself.
LONG setNumber(HKEY key, const char *name, DWORD n) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), sizeof n);
}

// Turns each outcome into one string, so that a single comparison checks status, type and content:
// a missing value gives "<2>", a number "<type 4>". The value and its NUL must fit in 512 bytes.
std::string text(HKEY key, const char *name) {
    char buf[512];
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    if (rc != ERROR_SUCCESS) return "<" + std::to_string(rc) + ">";
    // Building the string from buf stops at the first NUL, so this relies on the query to
    // terminate the text even when it was stored without one, as "raw" is in the buffer test.
    return type == REG_SZ ? std::string(buf) : "<type " + std::to_string(type) + ">";
}

// Missing levels of the path are made on the way, so "a\\b\\c" needs one call. A failure is
// recorded but does not end the test, and the caller then gets whatever the call left in key. The
// caller closes the handle.
HKEY create(HKEY root, const char *path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS) << path;
    return key;
}

// Asks for index 0, 1, 2 and so on until a call fails. An end other than ERROR_NO_MORE_ITEMS is
// recorded as a failure, and the names found up to then are still returned.
std::vector<std::string> subKeys(HKEY key) {
    std::vector<std::string> names;
    char buf[300];
    for (DWORD i = 0;; i++) {
        // Set again on each round because the call replaces it with the length of the name: after
        // "Alpha" it would be 5, and "ALPHA2" would no longer fit.
        DWORD n = sizeof buf;
        LONG rc = RegEnumKeyExA(key, i, buf, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            return names;
        }
        EXPECT_EQ(n, std::string(buf).size());
        names.push_back(buf);
    }
}

// The same walk as subKeys, over values. Type and data are passed as null, so texts and numbers
// are listed alike and the size of their data does not matter.
std::vector<std::string> valueNames(HKEY key) {
    std::vector<std::string> names;
    char buf[300];
    for (DWORD i = 0;; i++) {
        DWORD n = sizeof buf;
        LONG rc = RegEnumValueA(key, i, buf, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            return names;
        }
        names.push_back(buf);
    }
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    Scratch s;
    DWORD disposition = 0;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\MixedCase", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(setText(key, "ValueName", "one"), ERROR_SUCCESS);
    ASSERT_EQ(setText(key, "VALUENAME", "two"), ERROR_SUCCESS);  // the same value
    RegCloseKey(key);

    HKEY again = nullptr;
    // The disposition variable still holds REG_CREATED_NEW_KEY from the first call, so the check
    // below passes only if this call writes its own answer.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\ACME\\mixedcase", 0, nullptr, 0,
                              KEY_READ, nullptr, &again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(text(again, "valuename"), "two");
    // The second write replaced the data but not the name: there is one entry, spelt as it was
    // first written.
    EXPECT_EQ(valueNames(again), std::vector<std::string>{"ValueName"});
    RegCloseKey(again);

    HKEY acme = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\acme", 0, KEY_READ, &acme), ERROR_SUCCESS);
    // Reopening the key as "mixedcase" did not change its stored spelling either.
    EXPECT_EQ(subKeys(acme), std::vector<std::string>{"MixedCase"});
    RegCloseKey(acme);

    // Letters beyond ASCII fold too.
    HKEY u = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ärger\\Ωmega");
    RegCloseKey(u);
    // Both levels are asked for in the opposite case. Opening never creates a key, so success
    // means that folding led to the key made above.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\äRGER\\ωMEGA", 0, KEY_READ, &u), ERROR_SUCCESS);
    RegCloseKey(u);
}

TEST(Registry, ClassesRootIsSoftwareClassesOfTheMachine) {
    Scratch s;
    HKEY key = create(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}");
    ASSERT_EQ(setText(key, nullptr, "A class"), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY same = nullptr;
    // What was written through one root is read through the other, with "clsid" in lower case to
    // show that folding applies across the two roots as well.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SOFTWARE\\Classes\\clsid\\{00000000-0000-0000-0000-000000000001}", 0,
                            KEY_READ, &same), ERROR_SUCCESS);
    EXPECT_EQ(text(same, ""), "A class");  // the default value: empty or null name
    RegCloseKey(same);
}

TEST(Registry, SubkeysEnumerateAlphabeticallyValuesInTheOrderFirstWritten) {
    Scratch s;
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Order");
    for (const char *name : {"beta", "_under", "Alpha", "gamma", "ALPHA2"}) {
        RegCloseKey(create(key, name));
    }
    // Case is ignored, and "Alpha" comes before "ALPHA2" as its prefix. "_under" goes last, as it
    // does when letters compare as upper case: '_' is 0x5F, above 'Z' at 0x5A but below 'a' at
    // 0x61.
    EXPECT_EQ(subKeys(key), (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma", "_under"}));

    for (const char *name : {"z", "a", "m"}) ASSERT_EQ(setText(key, name, name), ERROR_SUCCESS);
    ASSERT_EQ(setNumber(key, "A", 7), ERROR_SUCCESS);   // rewritten: keeps its place
    ASSERT_EQ(RegDeleteValueA(key, "z"), ERROR_SUCCESS);
    ASSERT_EQ(setText(key, "Z", "back"), ERROR_SUCCESS);  // written anew: goes last
    // Written as z, a, m. Rewriting "a" as "A" with another type moves nothing and keeps the old
    // spelling; deleting "z" leaves a, m; "Z" is then a new value with a new spelling at the end.
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"a", "m", "Z"}));

    // The longest names are counted without a NUL, but the longest data is counted in stored
    // bytes: 4 for the number, 2 for "m" and 5 for "back".
    DWORD subkeys = 0, values = 0, maxSub = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values,
                               &maxName, &maxData, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 5u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxSub, 6u);   // "_under", "ALPHA2"
    EXPECT_EQ(maxName, 1u);
    EXPECT_EQ(maxData, 5u);  // "back" and its NUL
    RegCloseKey(key);
}

TEST(Registry, QueryAndEnumerationFollowTheBufferRules) {
    Scratch s;
    // The three values are written in the order t, raw, n, and the enumeration further down relies
    // on it: index 0 is "t" and index 1 is "raw".
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Buffers");
    ASSERT_EQ(setText(key, "t", "hello"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "raw", 0, REG_SZ, reinterpret_cast<const BYTE *>("abc"), 3),
              ERROR_SUCCESS);  // no NUL counted: still read back with one
    ASSERT_EQ(setNumber(key, "n", 0xDEADBEEF), ERROR_SUCCESS);

    DWORD type = 0, size = 0;  // the Windows names without the A suffix reach the same calls
    ASSERT_EQ(RegQueryValueEx(key, "t", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 6u);
    char small[3] = {'x', 'x', 'x'};
    // Three bytes for a text that needs six: the call must report the full 6 and not hand over a
    // part of the text.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, "t", nullptr, nullptr, reinterpret_cast<BYTE *>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(small[0], 'x');  // nothing written
    EXPECT_EQ(text(key, "raw"), "abc");
    DWORD n = 0;
    size = sizeof n;
    ASSERT_EQ(RegQueryValueExA(key, "n", nullptr, &type, reinterpret_cast<BYTE *>(&n), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(n, 0xDEADBEEFu);
    EXPECT_EQ(RegQueryValueExA(key, "absent", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // Room for one character and its NUL. "t" just fits and comes back with length 1; "raw" needs
    // four places and gets ERROR_MORE_DATA.
    char name[2];
    DWORD cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(cch, 1u);
    // The successful call left 1 here, so the size of the buffer has to be given again.
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // Writes the layer refuses, each changing nothing.
    WORD two = 2;
    EXPECT_EQ(RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&two), 2),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "b", 0, 3 /* REG_BINARY */, reinterpret_cast<const BYTE *>("x"), 1),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, std::string(ORV_REG_MAX_VALUE_NAME + 1, 'v').c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE *>(""), 1), ERROR_INVALID_PARAMETER);
    // The refused write to "n" neither removed nor moved it, and neither "b" nor the overlong name
    // was added.
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"t", "raw", "n"}));
    RegCloseKey(key);
}

// The depth limit counts from HKEY_LOCAL_MACHINE whichever root or open key
// a path starts from, as an export writes the keys: what can be made can be
// exported.
TEST(Registry, TheDepthLimitCountsFromTheMachineRoot) {
    Scratch s;
    // Builds a relative path of the given number of levels, at least one: deep(3) is "k\\k\\k".
    auto deep = [](size_t levels) {
        std::string path = "k";
        for (size_t i = 1; i < levels; i++) path += "\\k";
        return path;
    };
    HKEY key = nullptr;
    // HKEY_CLASSES_ROOT is SOFTWARE\Classes, two levels down.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, deep(ORV_REG_MAX_DEPTH - 1).c_str(), 0, nullptr, 0, 0, nullptr,
                              &key, nullptr),
              ERROR_BAD_PATHNAME);
    // A refused create hands out no handle: key is still null as it was set above.
    EXPECT_EQ(key, nullptr);
    // The two levels of SOFTWARE\\Classes plus ORV_REG_MAX_DEPTH - 2 make exactly the limit, which
    // is allowed; one level more, as tried above, is not.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, deep(ORV_REG_MAX_DEPTH - 2).c_str(), 0, nullptr, 0, 0, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY open = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Deep");
    // The same sum from an open key: SOFTWARE\\Deep is two levels down as well, so the limit
    // cannot be stretched by starting from a handle.
    EXPECT_EQ(RegCreateKeyExA(open, deep(ORV_REG_MAX_DEPTH - 1).c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    ASSERT_EQ(RegCreateKeyExA(open, deep(ORV_REG_MAX_DEPTH - 2).c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(open);
    // The two deepest keys allowed are now in the file, and an export by a separate process has to
    // get through both of them.
    testutil::Result r = testutil::run({REGTOOL, "export"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Registry, BadPathsAndHandlesGetAStatus) {
    Scratch s;
    HKEY key = nullptr;
    struct Case {
        const char *path;
        LONG status;
    } cases[] = {
        {"SOFTWARE\\\\Twice", ERROR_BAD_PATHNAME},
        {"\\Leading", ERROR_BAD_PATHNAME},
        {"SOFTWARE\\Trailing\\", ERROR_SUCCESS},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  c.status) << c.path;
        // The case that succeeds comes last. Closing does not clear key, so a failing case placed
        // after it would find the old handle value there unless the call itself resets it.
        if (c.status == ERROR_SUCCESS) RegCloseKey(key);
        else EXPECT_EQ(key, nullptr);
    }
    // The limit holds for each name in a path, not for the path as a whole: only the part after
    // the backslash is one character too long.
    std::string longName = "SOFTWARE\\" + std::string(ORV_REG_MAX_KEY_NAME + 1, 'k');
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, longName.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Closed");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // key still holds the old value, so a second close and a write through it must both be
    // recognised as using a handle that is no longer open.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(setText(key, "v", "x"), ERROR_INVALID_HANDLE);
    // A number that was never handed out as a handle must get a status too, so handles cannot
    // simply be followed as pointers.
    HKEY madeUp = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x12345));
    EXPECT_EQ(setText(madeUp, "v", "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)), "x", 0, 0, &key),
              ERROR_INVALID_HANDLE);  // HKEY_CURRENT_USER is not kept
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "x", 0, nullptr, 0, 0, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST(Registry, TreesAreDeletedWholeAndTheirHandlesGoStale) {
    Scratch s;
    HKEY top = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree");
    HKEY deep = create(top, "a\\b\\c");
    ASSERT_EQ(setText(deep, "v", "x"), ERROR_SUCCESS);
    ASSERT_EQ(setText(top, "kept", "x"), ERROR_SUCCESS);
    RegCloseKey(create(top, "z"));

    // RegDeleteKeyA removes only a key without subkeys: "a" is refused because of "b", while the
    // childless "z" goes and is then not found.
    EXPECT_EQ(RegDeleteKeyA(top, "a"), ERROR_ACCESS_DENIED);  // it has subkeys
    EXPECT_EQ(RegDeleteKeyA(top, "z"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(top, "z"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeA(top, "A"), ERROR_SUCCESS);
    // The handle outlives its key: a write reports ERROR_KEY_DELETED rather than an invalid
    // handle, and the handle can still be closed normally.
    EXPECT_EQ(setText(deep, "v", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    EXPECT_TRUE(subKeys(top).empty());
    EXPECT_EQ(text(top, "kept"), "x");

    // A null or an empty subkey: the contents go, the key stays (as on Windows).
    for (const char *itself : {static_cast<const char *>(nullptr), ""}) {
        // Each round builds a subkey with a child and a value again, so there is something to
        // delete. The second round also has to clear the value "still" left by the first.
        RegCloseKey(create(top, "again\\below"));
        ASSERT_EQ(setText(top, "v", "x"), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteTreeA(top, itself), ERROR_SUCCESS);
        EXPECT_TRUE(subKeys(top).empty());
        EXPECT_TRUE(valueNames(top).empty());
        // Writing through the old handle shows that it did not go stale, and the open by path
        // below shows that the key is still in its place.
        EXPECT_EQ(setText(top, "still", "there"), ERROR_SUCCESS);
        HKEY again = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree", 0, KEY_READ, &again), ERROR_SUCCESS);
        RegCloseKey(again);
    }
    RegCloseKey(top);

    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
}

TEST(Registry, AFileThatIsNoRegistryIsRefusedAndKept) {
    Scratch s;
    struct Case {
        const char *what;
        LONG status;
    } cases[] = {{"garbage", ERROR_BADDB}, {"folder", ERROR_CANTOPEN}, {"other database", ERROR_BADDB}};
    for (const Case &c : cases) {
        std::string path = s.path(std::string(c.what) + ".db");
        // Stays empty for the folder, which has no bytes to compare; the check at the end of the
        // loop is skipped for it.
        std::string before;
        if (std::string(c.what) == "garbage") {
            before = std::string(5000, 'g');
            testutil::writeFile(path, before);
        } else if (std::string(c.what) == "folder") {
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        } else {
            // A sound SQLite database, but with a table of another program and no registry mark:
            // being readable by SQLite is not enough to be accepted.
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other(x); INSERT INTO other VALUES(1);", nullptr,
                                   nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            before = testutil::readFile(path);
        }
        ::setenv("ORVANE_REGISTRY", path.c_str(), 1);
        HKEY key = nullptr;
        // Creating is tried first because it is the call that may set up a new registry; it must
        // not do so over a file that is already there.
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  c.status) << c.what;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, 0, &key), c.status) << c.what;
        if (!before.empty()) {
            // Compared inside EXPECT_TRUE so that a failure prints the short message and not the
            // whole content of both files.
            EXPECT_TRUE(testutil::readFile(path) == before) << c.what << ": the file was changed";
        }
    }
}

// Deleting a value that is not there says so and changes nothing: the
// other values, their order and the key's write time stay as they were.
TEST(Registry, DeletingAMissingValueIsNotFoundAndChangesNothing) {
    Scratch s;
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Values");
    ASSERT_EQ(setText(key, "first", "1"), ERROR_SUCCESS);
    ASSERT_EQ(setNumber(key, "second", 2), ERROR_SUCCESS);
    {  // an old write time, so that a new one would show
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(s.registry().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE regkey SET written = 1234567 WHERE name = 'Values'", nullptr, nullptr,
                               nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Exactly one row must have been hit. Had the name matched nothing, the key would keep its
        // recent write time and the comparison below would prove less.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    FILETIME before{}, after{};
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, &before), ERROR_SUCCESS);
    // "firs" and "first2" would catch a match by prefix; the empty and the null name both mean the
    // default value, which was never written here.
    for (const char *name : {"missing", "firs", "first2", "", static_cast<const char *>(nullptr)})
        EXPECT_EQ(RegDeleteValueA(key, name), ERROR_FILE_NOT_FOUND) << (name ? name : "(null)");
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, &after), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(text(key, "first"), "1");
    // The time comes back just as it was stored; 1234567 fits in 32 bits, so the low half holds
    // all of it.
    EXPECT_EQ(before.dwLowDateTime, 1234567u);
    EXPECT_EQ(after.dwLowDateTime, before.dwLowDateTime);
    EXPECT_EQ(after.dwHighDateTime, before.dwHighDateTime);
    // Deleted once, the value is missing the second time.
    EXPECT_EQ(RegDeleteValueA(key, "FIRST"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "first"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(valueNames(key), std::vector<std::string>{"second"});
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteValueA(key, "second"), ERROR_INVALID_HANDLE);  // a closed handle
}

// A file marked as our registry but of another schema version (a later
// release's, or none) is refused as no registry of ours and never changed.
TEST(Registry, AFileOfAnotherSchemaVersionIsRefusedAndKept) {
    Scratch s;
    // Version 1 is not in the list because such a file is accepted and its names are folded again
    // when it is opened.
    for (int version : {0, 3, 99}) {
        std::string path = s.path("schema" + std::to_string(version) + ".db");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The application_id is the one an accepted file of schema 1 carries, so a refusal cannot
        // be put down to a foreign mark.
        std::string make = "CREATE TABLE regkey(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT, folded TEXT,"
                           " written INTEGER);"
                           "INSERT INTO regkey VALUES (1, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine', 0);"
                           "PRAGMA application_id = 1330795079; PRAGMA user_version = " +
                           std::to_string(version) + ";";
        ASSERT_EQ(sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        // Read only after the connection is closed, so that this is the finished file the later
        // comparisons are held against.
        const std::string before = testutil::readFile(path);
        ::setenv("ORVANE_REGISTRY", path.c_str(), 1);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB) << version;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  ERROR_BADDB) << version;
        EXPECT_EQ(key, nullptr) << version;
        char why[512];
        ORV_RegFileProblem(ERROR_BADDB, why, sizeof why);
        EXPECT_EQ(std::string(why), path + ": not a registry database") << version;
        EXPECT_TRUE(testutil::readFile(path) == before) << version << ": the file was changed";
        // The same refusal seen from a separate process: regtool must exit with 1, give the same
        // text after its own prefix, and leave the bytes alone as well.
        testutil::Result r = testutil::run({REGTOOL, "export"});
        EXPECT_EQ(r.status, 1) << version;
        EXPECT_EQ(r.err, "regtool: " + path + ": not a registry database\n") << version;
        EXPECT_TRUE(testutil::readFile(path) == before) << version << ": regtool changed the file";
    }
}

TEST(Registry, HandlesOfAnotherRegistryFileAreRefused) {
    Scratch s;
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\First");
    ::setenv("ORVANE_REGISTRY", s.path("second.db").c_str(), 1);
    // The handle belongs to the file it was opened in. While the variable names another file the
    // handle is refused, but it is not dropped: it works again once the variable points back.
    EXPECT_EQ(setText(key, "v", "x"), ERROR_INVALID_HANDLE);
    ::setenv("ORVANE_REGISTRY", s.registry().c_str(), 1);
    EXPECT_EQ(setText(key, "v", "x"), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(Registry, AForkedChildOpensTheRegistryForItselfAndLeavesTheParentsAlone) {
    Scratch s;
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Fork");
    ASSERT_EQ(setText(key, "v", "parent"), ERROR_SUCCESS);
    // Empties the stdio buffers before the fork; otherwise the child would inherit unwritten
    // output and print it a second time when it exits.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HKEY mine = nullptr;
        // The child opens the key anew instead of using the inherited handle. Its result travels
        // in the exit code, since a failure recorded in the child's memory would never reach the
        // parent.
        bool ok = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Fork", 0, KEY_ALL_ACCESS, &mine) == ERROR_SUCCESS &&
                  text(mine, "v") == "parent" && setText(mine, "child", "yes") == ERROR_SUCCESS;
        // std::exit runs the exit handlers but does not destroy local objects, so the child's copy
        // of s is not torn down while the parent still uses its own.
        std::exit(ok ? 0 : 1);  // its exit closes its own connection only
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's handle dates from before the fork; it must see what the child wrote and still
    // be able to write after the child has ended.
    EXPECT_EQ(text(key, "child"), "yes");
    EXPECT_EQ(setText(key, "after", "fork"), ERROR_SUCCESS);
    EXPECT_EQ(text(key, "after"), "fork");
    RegCloseKey(key);
}

TEST(Registry, TwoProcessesWritingAtOnceBothSucceed) {
    Scratch s;
    constexpr int kKeys = 150;
    // Real processes, so the two compete for the file through separate connections. Each gets its
    // own tag and the same number of keys to write.
    int a = testutil::spawn({REG_WRITER, "a", std::to_string(kKeys)});
    int b = testutil::spawn({REG_WRITER, "b", std::to_string(kKeys)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(testutil::waitChild(a, 60000), 0);
    EXPECT_EQ(testutil::waitChild(b, 60000), 0);
    HKEY race = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race", 0, KEY_READ, &race), ERROR_SUCCESS);
    auto names = subKeys(race);
    // With 150 keys from each writer there must be 300 different names; a write lost to the other
    // process would show as a smaller count.
    EXPECT_EQ(names.size(), 2u * kKeys);
    RegCloseKey(race);
}

}  // namespace
