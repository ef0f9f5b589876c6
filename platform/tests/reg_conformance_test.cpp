// Registry: the Windows behaviours a peer's conformance tests hold us to —
// buffer rules of RegEnumValueA and RegQueryValueExA, name limits counted in
// characters, Unicode case folding — and a file of the earlier schema,
// whose names are folded again when it is opened.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "orvreg.h"
#include "testutil.h"

namespace {

using testutil::Scratch;

HKEY create(HKEY root, const std::string &path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS) << path;
    return key;
}

std::string repeat(const std::string &piece, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += piece;
    return out;
}

TEST(RegistryConformance, EnumValueTellsTypeAndSizeWhicheverBufferIsTooSmall) {
    Scratch s;
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Enum");
    ASSERT_EQ(RegSetValueExA(key, "Test", 0, REG_SZ, reinterpret_cast<const BYTE *>("foobar"), 7), ERROR_SUCCESS);
    struct Case {
        const char *what;
        DWORD nameBuffer, dataBuffer;
        LONG status;
        DWORD nameAfter, dataAfter;
        const char *name, *data;  // the buffers afterwards
    } cases[] = {
        {"both too small", 2, 2, ERROR_MORE_DATA, 2, 7, "xxxxxxxxxx", "xxxxxxxxxx"},
        {"name too small", 3, 20, ERROR_MORE_DATA, 3, 7, "xxxxxxxxxx", "xxxxxxxxxx"},
        {"empty name buffer", 0, 20, ERROR_MORE_DATA, 0, 7, "xxxxxxxxxx", "xxxxxxxxxx"},
        {"data too small", 20, 2, ERROR_MORE_DATA, 20, 7, "Test", "xxxxxxxxxx"},
        {"both fit", 20, 20, ERROR_SUCCESS, 4, 7, "Test", "foobar"},
    };
    for (const Case &c : cases) {
        char name[20], data[20];
        std::strcpy(name, "xxxxxxxxxx");
        std::strcpy(data, "xxxxxxxxxx");
        DWORD nameCount = c.nameBuffer, dataCount = c.dataBuffer, type = 1234;
        EXPECT_EQ(RegEnumValueA(key, 0, name, &nameCount, nullptr, &type, reinterpret_cast<BYTE *>(data), &dataCount),
                  c.status) << c.what;
        EXPECT_EQ(nameCount, c.nameAfter) << c.what;
        EXPECT_EQ(dataCount, c.dataAfter) << c.what;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << c.what;
        EXPECT_STREQ(name, c.name) << c.what;
        EXPECT_STREQ(data, c.data) << c.what;
    }
    RegCloseKey(key);
}

// A name or a text exactly as long as the caller's buffer has no place for
// its NUL: the calls answer ERROR_MORE_DATA with the size needed and leave
// the buffer alone, as for any longer one; one place more and it fits.
// Nothing is ever written past the size the caller gave.
TEST(RegistryConformance, ANameOrTextExactlyAsLongAsTheBufferDoesNotFit) {
    Scratch s;
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\Exact");
    RegCloseKey(create(key, "Child"));
    ASSERT_EQ(RegSetValueExA(key, "Test", 0, REG_SZ, reinterpret_cast<const BYTE *>("foobar"), 7), ERROR_SUCCESS);
    const std::string untouched(16, '#');
    struct Case {
        const char *what;
        DWORD nameBuffer, dataBuffer;  // 0 data: no data buffer
        LONG status;
        DWORD nameAfter, dataAfter;
        std::string name, data;  // the first 16 bytes of each buffer afterwards
    } values[] = {
        {"name of 4 in 4", 4, 0, ERROR_MORE_DATA, 4, 7, untouched, untouched},
        {"name of 4 in 5", 5, 0, ERROR_SUCCESS, 4, 7, std::string("Test\0", 5) + std::string(11, '#'), untouched},
        {"text of 6 in 6", 5, 6, ERROR_MORE_DATA, 5, 7, std::string("Test\0", 5) + std::string(11, '#'), untouched},
        {"text of 6 in 7", 5, 7, ERROR_SUCCESS, 4, 7, std::string("Test\0", 5) + std::string(11, '#'),
         std::string("foobar\0", 7) + std::string(9, '#')},
    };
    for (const Case &c : values) {
        char name[16], data[16];
        std::memset(name, '#', sizeof name);
        std::memset(data, '#', sizeof data);
        DWORD nameCount = c.nameBuffer, dataCount = c.dataBuffer, type = 1234;
        EXPECT_EQ(RegEnumValueA(key, 0, name, &nameCount, nullptr, &type,
                                c.dataBuffer ? reinterpret_cast<BYTE *>(data) : nullptr, &dataCount),
                  c.status) << c.what;
        EXPECT_EQ(nameCount, c.nameAfter) << c.what;
        EXPECT_EQ(dataCount, c.dataAfter) << c.what;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << c.what;
        EXPECT_EQ(std::string(name, sizeof name), c.name) << c.what;
        EXPECT_EQ(std::string(data, sizeof data), c.data) << c.what;
    }

    for (DWORD size : {6u, 7u}) {
        char data[16];
        std::memset(data, '#', sizeof data);
        DWORD count = size, type = 0;
        EXPECT_EQ(RegQueryValueExA(key, "Test", nullptr, &type, reinterpret_cast<BYTE *>(data), &count),
                  size == 6 ? ERROR_MORE_DATA : ERROR_SUCCESS) << size;
        EXPECT_EQ(count, 7u) << size;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << size;
        EXPECT_EQ(std::string(data, sizeof data),
                  size == 6 ? untouched : std::string("foobar\0", 7) + std::string(9, '#')) << size;
    }

    for (DWORD size : {5u, 6u}) {
        char name[16];
        std::memset(name, '#', sizeof name);
        DWORD count = size;
        EXPECT_EQ(RegEnumKeyExA(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr),
                  size == 5 ? ERROR_MORE_DATA : ERROR_SUCCESS) << size;
        EXPECT_EQ(count, 5u) << size;  // left as given, or the length without its NUL
        EXPECT_EQ(std::string(name, sizeof name),
                  size == 5 ? untouched : std::string("Child\0", 6) + std::string(10, '#')) << size;
        std::memset(name, '#', sizeof name);
        EXPECT_EQ(RegEnumKeyA(key, 0, name, size), size == 5 ? ERROR_MORE_DATA : ERROR_SUCCESS) << size;
        EXPECT_EQ(std::string(name, sizeof name),
                  size == 5 ? untouched : std::string("Child\0", 6) + std::string(10, '#')) << size;
    }
    RegCloseKey(key);
}

// A text about the registry file is cut to the buffer and terminated, its
// whole length returned, also when it is exactly as long as the buffer.
TEST(RegistryConformance, AFileProblemExactlyAsLongAsTheBufferIsCutAndTerminated) {
    Scratch s;
    std::string bad = s.path("bad.db");
    testutil::writeFile(bad, std::string(5000, 'g'));
    ::setenv("ORVANE_REGISTRY", bad.c_str(), 1);
    const std::string text = bad + ": not a registry database";
    for (size_t size : {text.size(), text.size() + 1}) {
        std::string buffer(text.size() + 8, '#');
        EXPECT_EQ(ORV_RegFileProblem(ERROR_BADDB, buffer.data(), static_cast<DWORD>(size)), text.size()) << size;
        std::string shown = size > text.size() ? text : text.substr(0, size - 1);
        EXPECT_EQ(buffer, shown + std::string(1, '\0') + std::string(buffer.size() - shown.size() - 1, '#')) << size;
    }
}

TEST(RegistryConformance, AMissingValueAskedForItsSizeHasSizeZero) {
    Scratch s;
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing");
    DWORD size = 0xdeadbeef;
    EXPECT_EQ(RegQueryValueExA(key, "Nonexistent Value", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(size, 0u);
    char buffer[8];
    size = sizeof buffer;  // with a buffer the size is left alone
    EXPECT_EQ(RegQueryValueExA(key, "Nonexistent Value", nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(size, sizeof buffer);
    RegCloseKey(key);
}

TEST(RegistryConformance, NameLimitsCountCharactersNotBytes) {
    Scratch s;
    const std::string e = "\xC3\xA9";             // é: two bytes, one character
    const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E: four bytes, two UTF-16 units
    struct Case {
        std::string name;
        LONG status;
    } keys[] = {
        {repeat(e, 128), ERROR_SUCCESS},
        {repeat(e, ORV_REG_MAX_KEY_NAME), ERROR_SUCCESS},
        {repeat(e, ORV_REG_MAX_KEY_NAME + 1), ERROR_INVALID_PARAMETER},
        {repeat(clef, 127) + "k", ERROR_SUCCESS},
        {repeat(clef, 128), ERROR_INVALID_PARAMETER},
    };
    for (const Case &c : keys) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + c.name).c_str(), 0, nullptr, 0, 0, nullptr,
                                  &key, nullptr),
                  c.status) << c.name.size() << " bytes";
        if (key) RegCloseKey(key);
    }
    HKEY key = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Values");
    for (int n : {ORV_REG_MAX_VALUE_NAME, ORV_REG_MAX_VALUE_NAME + 1}) {
        EXPECT_EQ(RegSetValueExA(key, repeat(e, n).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(""), 1),
                  n <= ORV_REG_MAX_VALUE_NAME ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER) << n;
    }
    RegCloseKey(key);
}

TEST(RegistryConformance, EveryLetterWithASimpleCaseFoldingFolds) {
    Scratch s;
    struct Case {
        const char *created, *opened;
    } cases[] = {
        {"\xD2\x90", "\xD2\x91"},              // Ґ ґ (Cyrillic beyond the basic block)
        {"\xC3\x84rger", "\xC3\xA4RGER"},      // Ä ä
        {"\xCE\xA3igma", "\xCF\x82IGMA"},      // Σ and the final ς
        {"\xE1\xBA\x9E", "\xC3\x9F"},          // ẞ ß
        {"\xE2\x84\xAA" "elvin", "kELVIN"},    // the Kelvin sign and K
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret 𐐀 𐐨, beyond U+FFFF
        {"\xE1\x8E\xA0", "\xEA\xAD\xB0"},      // Cherokee Ꭰ ꭰ
    };
    for (const Case &c : cases) {
        HKEY key = create(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\Fold\\") + c.created);
        RegCloseKey(key);
        DWORD disposition = 0;
        key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\Fold\\") + c.opened).c_str(), 0,
                                  nullptr, 0, 0, nullptr, &key, &disposition),
                  ERROR_SUCCESS) << c.opened;
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << c.created << " / " << c.opened;
        RegCloseKey(key);
    }
    // Different letters stay different, and so do bytes that are not UTF-8.
    for (const char *other : {"\xC3\xA5rger", "\xC3rger", "\xD2\x92"}) {
        DWORD disposition = 0;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\Fold\\") + other).c_str(), 0, nullptr,
                                  0, 0, nullptr, &key, &disposition), ERROR_SUCCESS);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY)) << other;
        RegCloseKey(key);
    }
}

TEST(RegistryConformance, AFileOfTheEarlierSchemaIsFoldedAgainAndKeepsItsKeys) {
    Scratch s;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(s.registry().c_str(), &db), SQLITE_OK);
    // Schema 1, as it was written: Latin-1 and Cyrillic folded to upper case,
    // Ґ not folded at all.
    const char *schema1 =
        "CREATE TABLE regkey(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name TEXT NOT NULL,"
        " folded TEXT NOT NULL, written INTEGER NOT NULL);"
        "CREATE UNIQUE INDEX regkey_child ON regkey(parent, folded);"
        "CREATE TABLE regvalue(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
        " folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
        "CREATE UNIQUE INDEX regvalue_of_key ON regvalue(key, folded);"
        "INSERT INTO regkey VALUES (1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0),"
        " (2, 1, 'SOFTWARE', 'SOFTWARE', 0), (3, 2, 'Classes', 'CLASSES', 0),"
        " (4, 2, '\xC3\x84rger', '\xC3\x84RGER', 0), (5, 4, '\xD2\x91', '\xD2\x91', 0);"
        "INSERT INTO regvalue VALUES (1, 4, 'W\xC3\xA9rt', 'W\xC3\x89RT', 1, 'x');"
        "PRAGMA application_id = 1330795079; PRAGMA user_version = 1;";
    ASSERT_EQ(sqlite3_exec(db, schema1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\\xC3\xA4rger\\\xD2\x90", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\\xC3\x84RGER", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buf[8];
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "W\xC3\x89RT", nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "x");
    RegCloseKey(key);
}

}  // namespace
