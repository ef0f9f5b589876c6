// Platform layer: the registry's SQLite storage (regstore.h). Owns the one
// connection of the process to the registry file and its prepared
// statements; opens it lazily, again when ORVANE_REGISTRY names another
// file or another file was put in its place (checked before every
// transaction), and never in a process forked from the one that opened it.
#include "regstore.h"

#include <pthread.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "fold.h"

namespace orvreg {

namespace {

constexpr int kBusyTimeoutMs = 10000;          // another process's write waits this long
constexpr int32_t kApplicationId = 0x4F525247; // "ORRG": marks a file as our registry
constexpr int kSchemaVersion = 2;             // 2: names folded by Unicode's simple case folding
constexpr int kFirstFoldedSchema = 1;         // version 1 folded fewer letters: its names are folded again
constexpr int kOpenAttempts = 3;              // a file replaced while it was being opened is opened again
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 1970-01-01 in FILETIME units

// `name` keeps the spelling first given, and `folded` is the form that lookups compare. The unique
// indexes allow one key per parent, and one value per key, for each folded name.
const char kSchema[] =
    "CREATE TABLE regkey("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"   // never reused: a stale handle stays stale
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  written INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX regkey_child ON regkey(parent, folded);"
    "CREATE TABLE regvalue("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"   // the order values were first written
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX regvalue_of_key ON regvalue(key, folded);";

LONG statusOf(int rc) {
    // The low byte of an extended SQLite code is its primary code, so 517 (SQLITE_BUSY_SNAPSHOT)
    // is treated as 5, SQLITE_BUSY.
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ERROR_SUCCESS;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return ERROR_BADDB;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
    case SQLITE_IOERR: return ERROR_CANTWRITE;
    default: return ERROR_CANTREAD;
    }
}

const char *const kStatements[] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT 1 FROM regkey WHERE id = ?1",
    "SELECT id FROM regkey WHERE parent = ?1 AND folded = ?2",
    "UPDATE regkey SET written = ?2 WHERE id = ?1",
    "INSERT INTO regkey(parent, name, folded, written) VALUES(?1, ?2, ?3, ?4)",
    "SELECT id, name, written FROM regkey WHERE parent = ?1 ORDER BY folded",
    "SELECT name, type, data FROM regvalue WHERE key = ?1 ORDER BY id",
    "SELECT name, type, data FROM regvalue WHERE key = ?1 AND folded = ?2",
    "UPDATE regvalue SET type = ?3, data = ?4 WHERE key = ?1 AND folded = ?2",
    "INSERT INTO regvalue(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)",
    "DELETE FROM regvalue WHERE key = ?1 AND folded = ?2",
    "SELECT parent FROM regkey WHERE id = ?1",
    // UNION (not UNION ALL): a damaged file whose keys form a loop still ends.
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION SELECT k.id FROM regkey k JOIN tree"
    " ON k.parent = tree.id) DELETE FROM regvalue WHERE key IN (SELECT id FROM tree)",
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION SELECT k.id FROM regkey k JOIN tree"
    " ON k.parent = tree.id) DELETE FROM regkey WHERE id IN (SELECT id FROM tree)"
    " AND (?2 = 0 OR id <> ?1)",
    "SELECT written FROM regkey WHERE id = ?1",
    "SELECT name FROM regkey WHERE id = ?1",
};
static_assert(sizeof kStatements / sizeof kStatements[0] == static_cast<size_t>(Sql::Count),
              "one text per statement");

// One use of a cached statement: bound, stepped, and reset (its bindings
// cleared) when it goes, so the next use finds it fresh.
class Stmt {
public:
    Stmt(Store &store, Sql which) { st_ = store.statement(which, rc_); }
    ~Stmt() {
        if (st_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        }
    }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    LONG status() const { return statusOf(rc_); }
    Stmt &bind(int i, int64_t v) {
        if (ok()) rc_ = sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Stmt &bind(int i, std::string_view v) {
        if (ok()) rc_ = sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        return *this;
    }
    Stmt &blob(int i, const std::string &v) {
        if (ok()) rc_ = sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (kept for status()).
    int step() {
        if (!ok()) return rc_;
        int rc = sqlite3_step(st_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) rc_ = rc;
        return rc;
    }
    // Runs a statement that returns no rows.
    LONG run() {
        int rc = step();
        return rc == SQLITE_DONE ? ERROR_SUCCESS : statusOf(rc);
    }
    int64_t integer(int col) { return sqlite3_column_int64(st_, col); }
    std::string text(int col) {
        const void *p = sqlite3_column_blob(st_, col);
        int n = sqlite3_column_bytes(st_, col);
        return p ? std::string(static_cast<const char *>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt *st_ = nullptr;
    int rc_ = SQLITE_OK;
};

// A statement used once (opening, checking the schema): prepared, finalized.
class OneShot {
public:
    OneShot(sqlite3 *db, const char *sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~OneShot() { sqlite3_finalize(st_); }
    OneShot(const OneShot &) = delete;
    OneShot &operator=(const OneShot &) = delete;
    int step() { return rc_ == SQLITE_OK ? sqlite3_step(st_) : rc_; }
    LONG status(int rc) const { return statusOf(rc_ != SQLITE_OK ? rc_ : rc); }
    int64_t integer(int col) { return sqlite3_column_int64(st_, col); }

private:
    sqlite3_stmt *st_ = nullptr;
    int rc_ = SQLITE_OK;
};

LONG exec(sqlite3 *db, const char *sql) { return statusOf(sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

LONG pragmaInt(sqlite3 *db, const char *sql, int64_t &out) {
    OneShot st(db, sql);
    int rc = st.step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_BADDB : st.status(rc);
    out = st.integer(0);
    return ERROR_SUCCESS;
}

// orv_fold(name): the folded form of a name, for folding a file's names again.
void sqlFold(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const unsigned char *text = sqlite3_value_text(argv[0]);
    int n = sqlite3_value_bytes(argv[0]);
    try {
        std::string folded = orvplat::foldName(std::string_view(reinterpret_cast<const char *>(text), n));
        sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
}

// Folds the names of a file of an earlier schema again, as names fold now.
// Two names that now fold alike keep the earlier folding of the second, so
// nothing is lost; only their case no longer tells them apart.
LONG refoldNames(sqlite3 *db) {
    int rc = sqlite3_create_function(db, "orv_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlFold,
                                     nullptr, nullptr);
    if (rc != SQLITE_OK) return statusOf(rc);
    LONG status = exec(db,
                       "UPDATE OR IGNORE regkey SET folded = orv_fold(name) WHERE folded <> orv_fold(name);"
                       "UPDATE OR IGNORE regvalue SET folded = orv_fold(name) WHERE folded <> orv_fold(name);");
    sqlite3_create_function(db, "orv_fold", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    return exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

// Makes the folders above `path` (mkdir -p).
void makeParentFolders(const std::string &path) {
    // Starting at 1 skips the leading slash: "/a/b/registry.db" makes "/a" and then "/a/b", and
    // never the file name itself.
    for (size_t i = 1; i < path.size(); i++) {
        if (path[i] != '/') continue;
        std::string dir = path.substr(0, i);
        // Other failures are not reported from here. The opening of the file that follows will
        // fail and give the status.
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return;
    }
}

// What marks the file: its application id, schema version and number of
// schema objects, read in one snapshot (another process may be making the
// tables meanwhile).
LONG readMarks(sqlite3 *db, int64_t &id, int64_t &version, int64_t &objects) {
    LONG rc = pragmaInt(db, "PRAGMA application_id", id);
    if (rc == ERROR_SUCCESS) rc = pragmaInt(db, "PRAGMA user_version", version);
    if (rc == ERROR_SUCCESS) rc = pragmaInt(db, "SELECT count(*) FROM sqlite_master", objects);
    return rc;
}

// Checks that the file holds our registry, making the tables in a file that
// holds nothing yet. Any other database is refused, never changed.
LONG checkSchema(sqlite3 *db) {
    int64_t id = 0, version = 0, objects = 0;
    LONG rc = exec(db, "BEGIN");
    if (rc != ERROR_SUCCESS) return rc;
    rc = readMarks(db, id, version, objects);
    exec(db, "COMMIT");
    if (rc != ERROR_SUCCESS) return rc;
    if (id == kApplicationId && version == kSchemaVersion) return ERROR_SUCCESS;
    if (id == kApplicationId && version != kFirstFoldedSchema) return ERROR_BADDB;
    if (id != kApplicationId && (id != 0 || objects != 0)) return ERROR_BADDB;

    rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != ERROR_SUCCESS) return rc;
    rc = readMarks(db, id, version, objects);  // again, now that no one else writes
    if (rc == ERROR_SUCCESS && id == kApplicationId) {
        rc = version == kSchemaVersion       ? ERROR_SUCCESS
             : version == kFirstFoldedSchema ? refoldNames(db)
                                             : ERROR_BADDB;
    } else if (rc == ERROR_SUCCESS && id == 0 && objects == 0) {
        rc = exec(db, kSchema);
        if (rc == ERROR_SUCCESS) {
            std::string now = std::to_string(fileTimeNow());
            std::string roots =
                "INSERT INTO regkey(id, parent, name, folded, written) VALUES"
                " (1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', " + now + "),"
                " (2, 1, 'SOFTWARE', 'SOFTWARE', " + now + "),"
                " (3, 2, 'Classes', 'CLASSES', " + now + ");"
                "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
                "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
            rc = exec(db, roots.c_str());
        }
    } else if (rc == ERROR_SUCCESS) {
        rc = ERROR_BADDB;
    }
    if (rc == ERROR_SUCCESS) return exec(db, "COMMIT");
    exec(db, "ROLLBACK");
    return rc;
}

// Closes a connection. One whose file was replaced, or whose write-ahead
// files were cleared away for another file, is closed without a checkpoint
// and keeps the write-ahead files: those at the path are not its own.
void closeConnection(sqlite3 *db, bool stale) {
    if (stale) {
        int on = 1;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);
    }
    sqlite3_close(db);
}

// The identity of the file an open connection has: the path's, when the
// connection's file has not moved since.
bool openedIdentity(sqlite3 *db, const std::string &path, FileIdentity &out) {
    if (!identityOf(path, out)) return false;
    int moved = 1;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved;
}

// Opens the file once under the side-file lock; kReplacedWhileOpening when
// another file took its place meanwhile.
constexpr LONG kReplacedWhileOpening = -1;

LONG openOnce(const std::string &path, std::unique_ptr<SideFileLock> &lockOut, std::unique_ptr<Store> &out,
              SideFileOwner &joined) {
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(db);
            return ERROR_CANTOPEN;
        }
    }
    // SQLite names the write-ahead files after the file a symbolic link
    // leads to; the lock file lies beside them.
    const char *resolved = sqlite3_db_filename(db, "main");
    auto lock = std::make_unique<SideFileLock>(resolved && *resolved ? std::string(resolved) : path);
    LONG status = lock->lock(kBusyTimeoutMs);
    FileIdentity identity;
    if (status == ERROR_SUCCESS && !openedIdentity(db, path, identity)) status = kReplacedWhileOpening;
    if (status != ERROR_SUCCESS) {
        sqlite3_close(db);  // nothing read yet: no write-ahead file touched
        return status;
    }
    // Before the first read, which opens the write-ahead files.
    status = lock->adopt(identity, joined);
    if (status == ERROR_ACCESS_DENIED) status = ERROR_SUCCESS;  // a lock file we may not write: as before it
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file is checked before anything is set, so another database stays untouched.
    if (status == ERROR_SUCCESS) status = checkSchema(db);
    if (status == ERROR_SUCCESS) {
        status = exec(db, "PRAGMA journal_mode=WAL");
        if (status == ERROR_ACCESS_DENIED) status = ERROR_SUCCESS;  // a read-only file keeps its mode
    }
    if (status == ERROR_SUCCESS) status = exec(db, "PRAGMA synchronous=NORMAL");
    if (status != ERROR_SUCCESS) {
        closeConnection(db, true);
        return status;
    }
    lock->unlock();
    lockOut = std::move(lock);
    out = std::make_unique<Store>(db, path, identity);
    return ERROR_SUCCESS;
}

LONG openStore(const std::string &path, std::unique_ptr<SideFileLock> &lock, std::unique_ptr<Store> &out,
               SideFileOwner &joined) {
    makeParentFolders(path);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return ERROR_CANTOPEN;
    LONG rc = ERROR_CANTOPEN;
    for (int attempt = 0; attempt < kOpenAttempts; attempt++) {
        rc = openOnce(path, lock, out, joined);
        if (rc != kReplacedWhileOpening) break;
        rc = ERROR_CANTOPEN;
    }
    return rc;
}

struct Connection {
    std::mutex mutex;
    std::unique_ptr<Store> store;
    std::unique_ptr<SideFileLock> lock;  // of the store's file
    SideFileOwner joined;                // the lock's record when the store was opened
    unsigned forks = 0;                  // forkCount when the store was opened
    std::vector<Store *> parents;        // a forked parent's stores: kept, never used or closed
    std::map<std::string, std::string> absolute;  // ORVANE_REGISTRY text -> absolute path
};

// Kept outside connection() because an atexit handler takes no argument.
Connection *theConnection;

// How many times this process is a fork of the one before it; a connection
// opened before a fork is the parent's (a counter, not a getpid call, on
// every transaction).
std::atomic<unsigned> forkCount{0};
void countFork() { forkCount++; }

// Whether the connection still has the file at its path, with the
// write-ahead files it opened: two cheap calls (a statx and a pread).
bool stillCurrent(Connection &c) {
    FileIdentity now;
    if (!identityOf(c.store->path(), now) || now != c.store->identity()) return false;
    return !c.lock->usable() || c.lock->owner() == c.joined;
}

// Lets go of the connection: a checkpoint and the removal of the
// write-ahead files only when they are still its own (under the lock, so
// no other process makes new ones meanwhile).
void dropConnection(Connection &c) {
    if (!c.store) return;
    bool stale = !stillCurrent(c);
    if (!stale && c.lock->lock(kBusyTimeoutMs) == ERROR_SUCCESS) {
        stale = !stillCurrent(c);
        sqlite3 *db = c.store->db();
        c.store->forget();
        closeConnection(db, stale);
        c.lock->unlock();
    } else {
        sqlite3 *db = c.store->db();
        c.store->forget();
        closeConnection(db, true);
    }
    c.store.reset();
    c.lock.reset();
}

// Closes the file at exit, so SQLite folds its write-ahead log back in.
void closeAtExit() {
    Connection &c = *theConnection;
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.store && c.forks == forkCount.load()) dropConnection(c);
}

Connection &connection() {
    static Connection *c = [] {
        theConnection = new Connection;  // lives to the end of the process
        std::atexit(closeAtExit);
        ::pthread_atfork(nullptr, nullptr, countFork);
        return theConnection;
    }();
    return *c;
}

// The path, made absolute once per value of ORVANE_REGISTRY, so a later
// change of the current folder does not move the registry.
std::string resolvedPath(Connection &c) {
    // The caller must hold c.mutex, since the map may be changed below.
    std::string path = registryPath();
    if (path.empty() || path[0] == '/') return path;
    auto it = c.absolute.find(path);
    if (it != c.absolute.end()) return it->second;
    char cwd[4096];
    // With "reg.db" set and /home/a as the current folder this gives "/home/a/reg.db", and keeps
    // giving it after a chdir.
    std::string abs = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
    c.absolute.emplace(path, abs);
    return abs;
}

// The connection for `path`, opened or opened again as needed.
LONG currentStore(Connection &c, const std::string &path) {
    if (c.store && c.forks != forkCount.load()) {
        // The parent's connection: never used, finalized or closed here. The
        // lock file's descriptor may go (a flock stays with the parent's).
        c.parents.push_back(c.store.release());
        c.lock.reset();
    }
    if (c.store && (c.store->path() != path || !stillCurrent(c))) dropConnection(c);
    if (c.store) return ERROR_SUCCESS;
    LONG rc = openStore(path, c.lock, c.store, c.joined);
    if (rc != ERROR_SUCCESS) {
        c.lock.reset();
        return rc;
    }
    c.forks = forkCount.load();
    return ERROR_SUCCESS;
}

}  // namespace

std::string registryPath() {
    const char *explicitPath = std::getenv("ORVANE_REGISTRY");
    // An explicit path wins, then XDG_DATA_HOME if it is absolute, then the home folder. With
    // HOME=/home/u the last gives /home/u/.local/share/orvane/registry.db.
    if (explicitPath && *explicitPath) return explicitPath;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/orvane/registry.db";
    const char *home = std::getenv("HOME");
    std::string base;
    if (home && *home) {
        base = home;
    } else {
        struct passwd *pw = ::getpwuid(::getuid());
        base = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    return base + "/.local/share/orvane/registry.db";
}

int64_t fileTimeNow() {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    // FILETIME counts steps of 100 ns, so a second is 10000000 of them and a microsecond is 10.
    return kUnixEpochAsFileTime + static_cast<int64_t>(tv.tv_sec) * 10000000 + tv.tv_usec * 10;
}

LONG splitPath(const char *path, std::vector<std::string> &names) {
    names.clear();
    if (!path || !*path) return ERROR_SUCCESS;
    std::string_view p(path);
    if (p.back() == '\\') p.remove_suffix(1);
    while (true) {
        size_t cut = p.find('\\');
        std::string_view name = p.substr(0, cut);
        if (name.empty()) return ERROR_BAD_PATHNAME;
        if (orvplat::nameLength(name) > ORV_REG_MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
        if (names.size() >= ORV_REG_MAX_DEPTH) return ERROR_BAD_PATHNAME;
        names.emplace_back(name);
        if (cut == std::string_view::npos) return ERROR_SUCCESS;
        p.remove_prefix(cut + 1);
    }
}

Store::~Store() {
    sqlite3 *db = db_;
    forget();
    if (db) closeConnection(db, true);  // not closed through dropConnection: keep every file as it is
}

void Store::forget() {
    for (sqlite3_stmt *&st : statements_) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    db_ = nullptr;
}

sqlite3_stmt *Store::statement(Sql which, int &rc) {
    sqlite3_stmt *&st = statements_[static_cast<int>(which)];
    rc = SQLITE_OK;
    if (!st) rc = sqlite3_prepare_v3(db_, kStatements[static_cast<int>(which)], -1, SQLITE_PREPARE_PERSISTENT, &st,
                                     nullptr);
    return st;
}

LONG Store::exists(KeyId key) {
    Stmt st(*this, Sql::KeyExists);
    int rc = st.bind(1, key).step();
    if (rc == SQLITE_ROW) return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : st.status();
}

LONG Store::child(KeyId parent, std::string_view name, KeyId &out) {
    std::string folded = orvplat::foldName(name);
    Stmt st(*this, Sql::Child);
    int rc = st.bind(1, parent).bind(2, folded).step();
    if (rc == SQLITE_ROW) {
        out = st.integer(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : st.status();
}

LONG Store::touch(KeyId key) {
    return Stmt(*this, Sql::Touch).bind(1, key).bind(2, fileTimeNow()).run();
}

LONG Store::makeChild(KeyId parent, std::string_view name, KeyId &out, bool &created) {
    created = false;
    LONG rc = child(parent, name, out);
    if (rc != ERROR_FILE_NOT_FOUND) return rc;
    std::string folded = orvplat::foldName(name);
    rc = Stmt(*this, Sql::InsertKey).bind(1, parent).bind(2, name).bind(3, folded).bind(4, fileTimeNow()).run();
    if (rc != ERROR_SUCCESS) return rc;
    out = sqlite3_last_insert_rowid(db_);
    created = true;
    return touch(parent);
}

LONG Store::classesRoot(bool make, KeyId &out) {
    KeyId software = 0;
    bool created = false;
    LONG rc = make ? makeChild(kMachineRoot, "SOFTWARE", software, created)
                   : child(kMachineRoot, "SOFTWARE", software);
    if (rc != ERROR_SUCCESS) return rc;
    // When making, `created` ends up describing Classes, but it is dropped: callers learn only the
    // id.
    return make ? makeChild(software, "Classes", out, created) : child(software, "Classes", out);
}

LONG Store::subKeys(KeyId key, std::vector<SubKey> &out) {
    out.clear();
    Stmt st(*this, Sql::SubKeys);
    st.bind(1, key);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back({st.integer(0), st.text(1), st.integer(2)});
    return rc == SQLITE_DONE ? ERROR_SUCCESS : st.status();
}

LONG Store::values(KeyId key, std::vector<Value> &out) {
    out.clear();
    Stmt st(*this, Sql::Values);
    st.bind(1, key);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        out.push_back({st.text(0), static_cast<DWORD>(st.integer(1)), st.text(2)});
    }
    return rc == SQLITE_DONE ? ERROR_SUCCESS : st.status();
}

LONG Store::value(KeyId key, std::string_view name, Value &out) {
    std::string folded = orvplat::foldName(name);
    Stmt st(*this, Sql::Value);
    int rc = st.bind(1, key).bind(2, folded).step();
    if (rc == SQLITE_ROW) {
        out = {st.text(0), static_cast<DWORD>(st.integer(1)), st.text(2)};
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : st.status();
}

LONG Store::setValue(KeyId key, std::string_view name, DWORD type, const std::string &data) {
    std::string folded = orvplat::foldName(name);
    LONG rc = Stmt(*this, Sql::UpdateValue).bind(1, key).bind(2, folded).bind(3, type).blob(4, data).run();
    if (rc != ERROR_SUCCESS) return rc;
    if (sqlite3_changes(db_) == 0) {
        rc = Stmt(*this, Sql::InsertValue).bind(1, key).bind(2, name).bind(3, folded).bind(4, type).blob(5, data).run();
        if (rc != ERROR_SUCCESS) return rc;
    }
    return touch(key);
}

LONG Store::deleteValue(KeyId key, std::string_view name) {
    std::string folded = orvplat::foldName(name);
    LONG rc = Stmt(*this, Sql::DeleteValue).bind(1, key).bind(2, folded).run();
    if (rc != ERROR_SUCCESS) return rc;
    if (sqlite3_changes(db_) == 0) return ERROR_FILE_NOT_FOUND;
    return touch(key);
}

LONG Store::deleteTree(KeyId key, bool keepKey) {
    KeyId parent = 0;
    {
        Stmt st(*this, Sql::Parent);
        int rc = st.bind(1, key).step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : st.status();
        parent = st.integer(0);
    }
    LONG rc = Stmt(*this, Sql::DeleteTreeValues).bind(1, key).run();
    if (rc != ERROR_SUCCESS) return rc;
    rc = Stmt(*this, Sql::DeleteTreeKeys).bind(1, key).bind(2, keepKey ? 1 : 0).run();
    if (rc != ERROR_SUCCESS) return rc;
    return touch(keepKey ? key : parent);
}

LONG Store::depth(KeyId key, size_t &out) {
    out = 0;
    // Bounded: the keys of a damaged file may form a loop.
    for (KeyId at = key; at != kMachineRoot; out++) {
        if (out > ORV_REG_MAX_DEPTH) return ERROR_REGISTRY_CORRUPT;
        Stmt st(*this, Sql::Parent);
        int rc = st.bind(1, at).step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : st.status();
        at = st.integer(0);
    }
    return ERROR_SUCCESS;
}

LONG Store::written(KeyId key, int64_t &out) {
    Stmt st(*this, Sql::Written);
    int rc = st.bind(1, key).step();
    if (rc == SQLITE_ROW) {
        out = st.integer(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : st.status();
}

LONG Store::name(KeyId key, std::string &out) {
    Stmt st(*this, Sql::Name);
    int rc = st.bind(1, key).step();
    if (rc == SQLITE_ROW) {
        out = st.text(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : st.status();
}

std::string fileProblem(LONG status) {
    switch (status) {
    case ERROR_SUCCESS:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_KEY_DELETED:
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_PATHNAME:
    case ERROR_MORE_DATA:
    case ERROR_NO_MORE_ITEMS: return "";
    case ERROR_OUTOFMEMORY: return "out of memory";
    default: break;
    }
    std::string path = registryPath();
    switch (status) {
    case ERROR_BADDB: return path + ": not a registry database";
    case ERROR_CANTOPEN: return path + ": the registry file cannot be opened";
    case ERROR_BUSY: return path + ": the registry file stays locked by another process";
    case ERROR_ACCESS_DENIED: return path + ": access denied";
    case ERROR_CANTWRITE: return path + ": the registry file cannot be written";
    case ERROR_REGISTRY_CORRUPT: return path + ": the registry's keys are damaged";
    default: return path + ": registry error " + std::to_string(status);
    }
}

LONG transact(bool write, const std::function<LONG(Store &)> &work) {
    Connection &c = connection();
    std::lock_guard<std::mutex> lock(c.mutex);
    try {
        LONG rc = currentStore(c, resolvedPath(c));
        if (rc != ERROR_SUCCESS) return rc;
        Store &store = *c.store;
        rc = Stmt(store, write ? Sql::BeginWrite : Sql::Begin).run();
        if (rc != ERROR_SUCCESS) return rc;
        try {
            rc = work(store);
        } catch (...) {
            Stmt(store, Sql::Rollback).run();
            throw;
        }
        if (rc == ERROR_SUCCESS) {
            rc = Stmt(store, Sql::Commit).run();
            if (rc == ERROR_SUCCESS) return rc;
        }
        Stmt(store, Sql::Rollback).run();
        return rc;
    } catch (const std::bad_alloc &) {
        return ERROR_OUTOFMEMORY;
    }
}

}  // namespace orvreg
