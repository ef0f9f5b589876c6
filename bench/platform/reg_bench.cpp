// Benchmark harness: the registry's calls beside plain SQLite doing the same
// work with prepared statements and one transaction per change, on the same
// kind of file (WAL, synchronous=NORMAL). Each mode prints one line:
// "<CPU microseconds per operation> <peak kB>" (sqlite-import: nothing; its
// caller times the whole run).
//   reg-bench set N | query N            N RegSetValueEx / RegQueryValueEx on one key
//   reg-bench sqlite-set N | sqlite-query N
//   reg-bench sqlite-import N            N values in one transaction (what
//                                        regtool import of N values does), whole run
//   reg-bench reg-text N                 a .reg text of N values on standard output
// The registry file is ORVANE_REGISTRY; the SQLite file is the next argument.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "measure.h"
#include "orvreg.h"

namespace {

int usage() {
    std::fputs("usage: reg-bench set|query|sqlite-set|sqlite-query|sqlite-import N [SQLITE_FILE]\n"
               "       reg-bench reg-text N\n", stderr);
    return 2;
}

std::string valueName(int i) { return "value" + std::to_string(i % 100); }

int registry(bool set, int n) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 1;
    const std::string text = "a value of some thirty characters";
    for (int i = 0; i < 100; i++) {  // the values the reads find
        RegSetValueExA(key, valueName(i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }
    bench::Stopwatch watch;
    for (int i = 0; i < n; i++) {
        std::string name = valueName(i);
        LONG rc;
        if (set) {  // a new text each time, so that every write changes the file
            std::string data = text + std::to_string(i);
            rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                                static_cast<DWORD>(data.size() + 1));
        } else {
            char buf[64];
            DWORD size = sizeof buf;
            rc = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size);
        }
        if (rc != ERROR_SUCCESS) {
            std::fprintf(stderr, "reg-bench: status %ld\n", static_cast<long>(rc));
            return 1;
        }
    }
    std::printf("%.3f %ld\n", watch.seconds() / n * 1e6, bench::peakKb());
    RegCloseKey(key);
    return 0;
}

bool exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

sqlite3 *openPlain(const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) return nullptr;
    if (!exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                  "CREATE TABLE IF NOT EXISTS v(key INTEGER, name TEXT, type INTEGER, data BLOB,"
                  " PRIMARY KEY(key, name));")) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The same work on plain SQLite: a prepared upsert, each in a transaction of
// its own, or a prepared select.
int plain(bool set, int n, const char *path) {
    sqlite3 *db = openPlain(path);
    if (!db) return 1;
    const std::string text = "a value of some thirty characters";
    sqlite3_stmt *write = nullptr, *read = nullptr, *begin = nullptr, *commit = nullptr;
    sqlite3_prepare_v3(db, "INSERT INTO v VALUES(1, ?1, 1, ?2) ON CONFLICT(key, name) DO UPDATE SET type = 1, data = ?2", -1, SQLITE_PREPARE_PERSISTENT, &write,
                       nullptr);
    sqlite3_prepare_v3(db, "SELECT type, data FROM v WHERE key = 1 AND name = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                       &read, nullptr);
    sqlite3_prepare_v3(db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin, nullptr);
    sqlite3_prepare_v3(db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &commit, nullptr);
    auto step = [](sqlite3_stmt *st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
    };
    for (int i = 0; i < 100; i++) {
        std::string name = valueName(i);
        sqlite3_bind_text(write, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(write, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        step(write);
    }
    bench::Stopwatch watch;
    for (int i = 0; i < n; i++) {
        std::string name = valueName(i);
        if (set) {  // a write transaction of its own
            step(begin);
            std::string data = text + std::to_string(i);
            sqlite3_bind_text(write, 1, name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_blob(write, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
            if (step(write) != SQLITE_DONE) return 1;
            if (step(commit) != SQLITE_DONE) return 1;
        } else {  // one statement, its own implicit transaction
            sqlite3_bind_text(read, 1, name.c_str(), -1, SQLITE_STATIC);
            if (step(read) != SQLITE_ROW) return 1;
        }
    }
    std::printf("%.3f %ld\n", watch.seconds() / n * 1e6, bench::peakKb());
    for (sqlite3_stmt *st : {write, read, begin, commit}) sqlite3_finalize(st);
    sqlite3_close(db);
    return 0;
}

// N values under keys of 100 values each, in one transaction, the whole
// run measured by the caller.
int plainImport(int n, const char *path) {
    sqlite3 *db = openPlain(path);
    if (!db) return 1;
    sqlite3_stmt *write = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO v VALUES(?1, ?2, 1, ?3)", -1, &write, nullptr);
    exec(db, "BEGIN IMMEDIATE");
    for (int i = 0; i < n; i++) {
        std::string name = valueName(i), data = "text " + std::to_string(i);
        sqlite3_bind_int(write, 1, i / 100);
        sqlite3_bind_text(write, 2, name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_blob(write, 3, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        if (sqlite3_step(write) != SQLITE_DONE) return 1;
        sqlite3_reset(write);
    }
    bool ok = exec(db, "COMMIT");
    sqlite3_finalize(write);
    sqlite3_close(db);
    return ok ? 0 : 1;
}

// The same N values as a .reg text for regtool import.
int regText(int n) {
    std::string out = "Windows Registry Editor Version 5.00\n\n";
    for (int i = 0; i < n; i++) {
        if (i % 100 == 0) out += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench\\Key" + std::to_string(i / 100) + "]\n";
        out += "\"" + valueName(i) + "\"=\"text " + std::to_string(i) + "\"\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return usage();
    std::string mode = argv[1];
    int n = std::atoi(argv[2]);
    if (n <= 0) return usage();
    const char *file = argc > 3 ? argv[3] : nullptr;
    if (mode == "set" || mode == "query") return registry(mode == "set", n);
    if (mode == "reg-text") return regText(n);
    if (!file) return usage();
    if (mode == "sqlite-set" || mode == "sqlite-query") return plain(mode == "sqlite-set", n, file);
    if (mode == "sqlite-import") return plainImport(n, file);
    return usage();
}
