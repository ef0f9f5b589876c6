// Saving tests: the exact text of a saved file, and save -> load -> compare
// of structure and every value (through CDB_get and property calls) on the
// sample installation's databases and on a database changed through the
// interface.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine_support.h"
#include "testutil.h"

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

using testutil::readFile;

// A value for comparison: floats by their exact bits.
std::string exact(const CDB_Value &v) {
    if (v.tag != CDB_TAG_FLOAT) return show(v);
    if (std::isnan(v.fval)) return "float nan";   // a NaN comes back as a NaN, not bit for bit
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "float %a", double(v.fval));
    return buffer;
}

std::vector<CDB_Elem> scanAll(int kind, const CDB_Elem *scope = nullptr) {
    std::vector<CDB_Elem> elements;
    CDB_scan(kind, const_cast<CDB_Elem *>(scope));
    CDB_Elem out{};
    while (CDB_next(kind, &out) > 0) elements.push_back(out);
    return elements;
}

// Properties a seed's tools ask for; those a module lacks answer -5 on both sides.
const char *const kProperties[] = {"Label", "Visible", "Writable", "Type", "Format", "JSName",
                                   "IsConfObj", "CanCreate", "MemberTest", "Name", "Check", "Prio", "Pick"};

std::string propertyText(CDB_Elem owner, CDB_Elem self) {
    std::string text;
    for (const char *name : kProperties) {
        CDB_Value out{};
        int status = CDB_prop(name, &owner, &self, &out);
        if (status == CDB_NOTFOUND) continue;
        text += std::string(" ") + name + "=" + (status == 0 ? exact(out) : std::to_string(status));
    }
    return text;
}

// Everything the interface shows of the current database, as text: modules,
// fields, instances, every value, the answers of the usual properties and
// the extern names.
std::string snapshot() {
    std::string text;
    CDB_Value arg = intValue(1);
    CDB_bind(1, &arg);
    for (CDB_Elem module : scanAll(CDB_KIND_MODULE)) {
        text += std::string("type ") + module.name + propertyText(module, module) + "\n";
        std::vector<CDB_Elem> instFields = scanAll(CDB_KIND_INSTFIELD, &module);
        for (CDB_Elem field : scanAll(CDB_KIND_GLOBAL, &module)) {
            CDB_Value value{};
            EXPECT_EQ(CDB_get(&module, &field, &value), 0);
            text += std::string("  global ") + field.name + " = " + exact(value) + propertyText(field, module) + "\n";
        }
        for (CDB_Elem field : instFields) text += std::string("  inst ") + field.name + "\n";
        for (CDB_Elem instance : scanAll(CDB_KIND_INSTANCE, &module)) {
            text += std::string("  object ") + instance.name + propertyText(module, instance) + "\n";
            for (CDB_Elem field : instFields) {
                CDB_Value value{};
                EXPECT_EQ(CDB_get(&instance, &field, &value), 0);
                text += std::string("    ") + field.name + " = " + exact(value) + propertyText(field, instance) + "\n";
            }
        }
    }
    // A reload lists each extern name once, in order of first use in the
    // file, where "<user>" entries came last: the names are compared as a set.
    std::vector<std::string> externs;
    for (CDB_Elem name : scanAll(CDB_KIND_EXTERN)) externs.push_back(name.name);
    std::sort(externs.begin(), externs.end());
    for (const std::string &name : externs) text += "extern " + name + "\n";
    return text;
}

// Each test works on a database of its own, so that a round trip can load
// the saved file into a second one and come back.
class Save : public EngineTest {
protected:
    testutil::ScratchFolder scratch{"cdb-save"};
    const fs::path folder = scratch.path();
    CDB_Handle db = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        db = CDB_create();
        CDB_setHandle(db);
    }
    void TearDown() override {
        CDB_delete(db);
        EngineTest::TearDown();
    }

    std::string saveText() {
        fs::path file = folder / "saved.cdb";
        EXPECT_EQ(CDB_namedSave(file.c_str()), 0);
        return readFile(file);
    }

    // Saves the current database, loads the file into a second database and
    // saves that one at once, which must give the same text (less the
    // comments that name classes copied into a module); then compares what
    // both databases show. The first database stays current.
    void expectRoundTrip(const std::string &what) {
        fs::path first = folder / "first.cdb", second = folder / "second.cdb";
        ASSERT_EQ(CDB_namedSave(first.c_str()), 0) << what;
        CDB_Handle copy = CDB_create();
        CDB_setHandle(copy);
        std::string messages = stderrOf([&] { EXPECT_EQ(CDB_namedLoad(first.c_str()), 0) << what; });
        EXPECT_EQ(messages, "") << what;
        CDB_setDiagLevel(0);
        EXPECT_EQ(CDB_namedSave(second.c_str()), 0) << what;
        EXPECT_EQ(readFile(second), withoutCopyComments(readFile(first))) << what;
        std::string copied = snapshot();
        CDB_setHandle(db);
        EXPECT_EQ(snapshot(), copied) << what;
        CDB_delete(copy);
        CDB_setHandle(db);
    }

    static std::string withoutCopyComments(const std::string &text) {
        std::string kept;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("    // isa ", 0) != 0) kept += line + "\n";
        return kept;
    }
};

TEST_F(Save, WritesTheLayoutWithHeaderLinesAndCellValues) {
    ASSERT_EQ(loadText("//! hand 1.0\n"
                       "//#  t.cdb 1.2 k1\n"
                       "class Base { global G :: 7 { prop Type :: \"int\" } inst tag :: 1 }\n"
                       "type M {\n"
                       "  isa Base\n"
                       "  inst a :: (1 + 2) * -3\n"
                       "  inst d :: = .a + 1 { prop Check :: $1 > 0 prop Neg :: - -$1 }\n"
                       "  inst s :: \"q\\\"\\\\\"\n"
                       "  inst none\n"
                       "  global H :: 2.5\n"
                       "  prop P :: $1 ? .a : .d\n"
                       "}\n"
                       "object m1 :: M { param a :: 0x10 }\n"
                       "object m2 :: M { }\n"),
              0);
    // Headers come from CDB_namedLoad; CDB_load keeps the texts of the last one.
    EXPECT_EQ(saveText(),
              "//!\n"
              "//#\n"
              "\n"
              "class Base {\n"
              "    global G :: 7 {\n"
              "        prop Type :: \"int\"\n"
              "    }\n"
              "    inst tag :: 1\n"
              "}\n"
              "\n"
              "type M {\n"
              "    isa Base\n"
              "    inst a :: (1 + 2) * -3\n"
              "    inst d :: = .a + 1 {\n"
              "        prop Check :: $1 > 0\n"
              "        prop Neg :: - -$1\n"
              "    }\n"
              "    inst s :: \"q\\\"\\\\\"\n"
              "    inst none\n"
              "    global H :: 2.5\n"
              "    prop P :: if $1 {.a} else {.d}\n"
              "}\n"
              "\n"
              "object m1 :: M {\n"
              "    param a :: 0x10\n"
              "}\n"
              "object m2 :: M { }\n");

    // Values computed or stored since are written as constants; a global
    // field inherited from a class with a value of its own copies the
    // class's members into the module.
    CDB_setDiagLevel(0);
    get("m2", "a");
    set("m1", "s", textValue(CDB_TAG_STRING, "x\"y\\"));
    set("m1", "none", textValue(CDB_TAG_EXTERN, "_fx"));
    set("M", "H", CDB_Value{CDB_TAG_FLOAT, 0, 100.0f, nullptr, 0});
    set("M", "G", intValue(-8));
    CDB_Value m2 = {CDB_TAG_REFERENCE, 0, 0, nullptr, find("m2").desc};
    set("m2", "d", m2);
    EXPECT_EQ(saveText().substr(saveText().find("type M")),
              "type M {\n"
              "    // isa Base: copied in, since a field of it holds a value of its own here\n"
              "    global H :: 100.0\n"
              "    global G :: -8 {\n"
              "        prop Type :: \"int\"\n"
              "    }\n"
              "    inst a :: (1 + 2) * -3\n"
              "    inst d :: = .a + 1 {\n"
              "        prop Check :: $1 > 0\n"
              "        prop Neg :: - -$1\n"
              "    }\n"
              "    inst s :: \"q\\\"\\\\\"\n"
              "    inst none\n"
              "    inst tag :: 1\n"
              "    prop P :: if $1 {.a} else {.d}\n"
              "}\n"
              "\n"
              "object m1 :: M {\n"
              "    param a :: 0x10\n"
              "    param s :: \"x\\\"y\\\\\"\n"
              "    param none :: @_fx\n"
              "}\n"
              "object m2 :: M {\n"
              "    param a :: -9\n"
              "    param d :: m2\n"
              "}\n");
}

TEST_F(Save, HeaderLinesReadBackThroughGetVersionAndNamedLoad) {
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    fs::path file = folder / "saved.cdb";
    ASSERT_EQ(CDB_namedSave(file.c_str()), 0);
    EXPECT_EQ(readFile(file).rfind("//! save writer 1.0\n//# save.cdb 3.10 k33\n\n", 0), 0u);
    char version[80];
    ASSERT_EQ(CDB_getVersion(file.c_str(), version), 0);
    EXPECT_STREQ(version, "save.cdb 3.10 k33\n");
    // A named load of the saved file keeps carrying both lines.
    ASSERT_EQ(loadText("type T { inst x :: 1 }\n"), 0);
    ASSERT_EQ(CDB_namedLoad(file.c_str()), 0);
    fs::path again = folder / "again.cdb";
    ASSERT_EQ(CDB_namedSave(again.c_str()), 0);
    EXPECT_EQ(readFile(again).rfind("//! save writer 1.0\n//# save.cdb 3.10 k33\n\n", 0), 0u);
}

// Saving reads cells and never computes one: a default that would create
// an instance when computed stays uncomputed.
TEST_F(Save, SavingComputesNothing) {
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    CDB_Elem log = find("LOG");
    int before = CDB_scan(CDB_KIND_INSTANCE, &log);
    std::string text = saveText();
    EXPECT_EQ(CDB_scan(CDB_KIND_INSTANCE, &log), before);
    EXPECT_EQ(text.find("param made"), text.find("param made :: nil"));   // only TSK_idle's parameter
}

TEST_F(Save, EverySampleDatabaseComesBackTheSame) {
    int loaded = 0;
    for (const auto &entry : fs::recursive_directory_iterator(CDB_EXAMPLES)) {
        if (entry.path().extension() != ".cdb") continue;
        if (stderrOf([&] { CDB_namedLoad(entry.path().c_str()); }).size() > 0) continue;   // legacy inputs may not load
        CDB_setDiagLevel(0);
        ++loaded;
        // Untouched (defaults uncomputed), then with every value computed.
        expectRoundTrip(entry.path().string());
        expectRoundTrip(entry.path().string() + " (computed)");
    }
    EXPECT_GT(loaded, 0);
}

TEST_F(Save, ADatabaseChangedThroughTheInterfaceComesBackTheSame) {
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    CDB_setDiagLevel(0);
    expectRoundTrip("untouched");
    CDB_Elem tsk = find("TSK"), t1{}, t2{};
    ASSERT_EQ(CDB_new("t1", &tsk, &t1), 0);   // its default "made" creates a LOG instance
    ASSERT_EQ(CDB_new("t2", &tsk, &t2), 0);
    set("TSK", "SEG", CDB_Value{CDB_TAG_REFERENCE, 0, 0, nullptr, find("SARAM").desc});   // inherited global
    set("MEM", "COUNT", intValue(5));
    set("t1", "link", CDB_Value{CDB_TAG_REFERENCE, 0, 0, nullptr, t2.desc});
    set("t1", "note", textValue(CDB_TAG_STRING, "a \"b\" \\\\ c\\"));
    set("t1", "fxn", textValue(CDB_TAG_EXTERN, "_userFxn"));
    set("t1", "pri", intValue(INT32_MIN));
    set("TSK_idle", "seq", get("t1", "seq"));
    set("TSK_idle", "note", textValue(CDB_TAG_STRING, "line\nbreak /* not a comment */ //# not a version"));
    ASSERT_EQ(CDB_rem(&t2), 0);   // t1.link now reads as nil
    EXPECT_EQ(show(get("t1", "link")), "nil");
    CDB_Elem sys = find("LOG_sys");
    ASSERT_EQ(CDB_rem(&sys), 0);
    expectRoundTrip("changed");

    // Floats of every sort come back with the same bits.
    for (float f : {0.1f, -0.0f, 1e10f, 3.4028235e38f, 1e-45f, 16777216.0f, -2.5f, INFINITY, -INFINITY, NAN}) {
        set("t1", "ratio", CDB_Value{CDB_TAG_FLOAT, 0, f, nullptr, 0});
        expectRoundTrip("float " + std::to_string(f));
    }
}

TEST_F(Save, ScriptChangesAndTheirCreationsComeBack) {
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    CDB_setDiagLevel(0);
    CDB_Elem tsk = find("TSK"), idle = find("TSK_idle");
    CDB_Value out{};
    CDB_Value arg{CDB_TAG_REFERENCE, 0, 0, nullptr, find("LOG_sys").desc};
    ASSERT_EQ(CDB_bind(1, &arg), 0);
    ASSERT_EQ(CDB_prop("Kill", &tsk, &idle, &out), 0);
    EXPECT_EQ(CDB_scan(CDB_KIND_INSTANCE, &tsk), 1);
    expectRoundTrip("after a script removed an instance");
}

// Every instance name and extern name must come back through the reader:
// texts the file format cannot hold are refused where they come in.
TEST_F(Save, NamesTheFileCannotHoldAreRefused) {
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    CDB_setDiagLevel(0);
    CDB_Elem mem = find("MEM"), daram = find("DARAM"), base = find("base", &mem);
    struct Case {
        const char *text;
        int status;
    } cases[] = {{"", CDB_INVALID},      {"9lives", CDB_INVALID}, {"a b", CDB_INVALID},
                 {"a.b", CDB_INVALID},   {"a-b", CDB_INVALID},    {"if", CDB_INVALID},
                 {"remove", CDB_INVALID}, {"nil", CDB_INVALID},   {"_ok_9", 0}};
    for (const Case &c : cases) {
        CDB_Elem made{};
        EXPECT_EQ(CDB_new(c.text, &mem, &made), c.status) << c.text;
        CDB_Value ext = textValue(CDB_TAG_EXTERN, c.text);
        EXPECT_EQ(CDB_set(&daram, &base, &ext), c.status) << c.text;
        EXPECT_EQ(CDB_bind(1, &ext), c.status) << c.text;
    }
    EXPECT_EQ(scanNames(CDB_KIND_INSTANCE, &mem), "DARAM SARAM _ok_9 ");
    EXPECT_EQ(show(get("DARAM", "base")), "extern _ok_9");
    expectRoundTrip("accepted names");
}

TEST_F(Save, StreamsGetTheWholeTextOrAStatus) {
    EXPECT_EQ(CDB_save(stdout), CDB_NOTLOADED);
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    EXPECT_EQ(CDB_save(nullptr), CDB_FAILURE);
    // A stream whose writes fail: the failure is reported.
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(CDB_save(full), CDB_FAILURE);
    std::fclose(full);
    // The text on a stream is the text of a named save.
    char *text = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&text, &size);
    ASSERT_EQ(CDB_save(memory), 0);
    std::fclose(memory);
    EXPECT_EQ(std::string(text, size), saveText());
    std::free(text);
    // No database at all.
    CDB_setHandle(nullptr);
    EXPECT_EQ(CDB_save(stdout), CDB_FAILURE);
    EXPECT_EQ(CDB_namedSave((folder / "x.cdb").c_str()), CDB_FAILURE);
}

// A named save replaces the file only with a complete copy, keeps its
// permissions, follows a symbolic link and leaves no temporary file.
TEST_F(Save, NamedSavesReplaceTheFileWhole) {
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    fs::path file = folder / "app.cdb";
    std::ofstream(file) << "old text\n";
    fs::permissions(file, fs::perms(0640));
    ASSERT_EQ(CDB_namedSave(file.c_str()), 0);
    EXPECT_EQ(readFile(file).substr(0, 4), "//! ");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));

    fs::path link = folder / "link.cdb";
    fs::create_symlink(file, link);
    std::ofstream(file) << "old text\n";
    ASSERT_EQ(CDB_namedSave(link.c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(file).substr(0, 4), "//! ");

    // Failures leave the target as it was: not loaded, no folder, a folder
    // in the target's place, and a write that fails half-way (file size limit).
    std::ofstream(file) << "old text\n";
    struct Case {
        const char *what;
        fs::path target;
    } cases[] = {{"missing folder", folder / "none" / "x.cdb"}, {"folder as target", folder / "sub"}};
    fs::create_directory(folder / "sub");
    for (const Case &c : cases) EXPECT_NE(CDB_namedSave(c.target.c_str()), 0) << c.what;
    EXPECT_EQ(CDB_namedSave(""), CDB_FAILURE);
    EXPECT_EQ(CDB_namedSave(nullptr), CDB_FAILURE);

    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    int status = CDB_namedSave(file.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(status, CDB_FAILURE);
    EXPECT_EQ(readFile(file), "old text\n");

    CDB_Handle empty = CDB_create();
    CDB_setHandle(empty);
    EXPECT_EQ(CDB_namedSave(file.c_str()), CDB_NOTLOADED);
    EXPECT_EQ(readFile(file), "old text\n");
    CDB_delete(empty);

    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"app.cdb", "link.cdb", "sub"}));
}

// What is not a regular file is never replaced: a device or FIFO is written
// through, a socket and a folder are refused, and errno says why. Device
// nodes are made in the scratch folder where the test may (root), so a fault
// here cannot replace the machine's own; otherwise /dev's are used, which
// only root could replace.
TEST_F(Save, NamedSavesWriteThroughWhatIsNoRegularFile) {
    ASSERT_EQ(loadFixture("save.cdb"), 0);
    std::string text = saveText();
    auto kind = [](const fs::path &path) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    };
    fs::path null = folder / "null", full = folder / "full";
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        if (geteuid() == 0) GTEST_SKIP() << "root without mknod: /dev is not put at risk";
        null = "/dev/null";
        full = "/dev/full";
    }

    errno = 0;
    EXPECT_EQ(CDB_namedSave(null.c_str()), 0);
    EXPECT_EQ(kind(null), mode_t(S_IFCHR));
    errno = 0;
    EXPECT_EQ(CDB_namedSave(full.c_str()), CDB_FAILURE);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(kind(full), mode_t(S_IFCHR));

    // A FIFO whose reader is there already: the whole text comes through.
    fs::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_LT(text.size(), size_t(fcntl(reader, F_GETPIPE_SZ)));   // no reader thread needed
    EXPECT_EQ(CDB_namedSave(fifo.c_str()), 0);
    std::string received(text.size() + 1, '\0');
    received.resize(size_t(std::max<ssize_t>(0, read(reader, received.data(), received.size()))));
    close(reader);
    EXPECT_EQ(received, text);
    EXPECT_EQ(kind(fifo), mode_t(S_IFIFO));

    // A socket cannot be opened for writing; it stays a socket.
    fs::path socketPath = folder / "socket";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    errno = 0;
    EXPECT_EQ(CDB_namedSave(socketPath.c_str()), CDB_FAILURE);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(kind(socketPath), mode_t(S_IFSOCK));
    close(listener);

    // A folder, also through a symbolic link.
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink(folder / "sub", folder / "sublink");
    for (const fs::path &target : {folder / "sub", folder / "sublink"}) {
        errno = 0;
        EXPECT_EQ(CDB_namedSave(target.c_str()), CDB_FAILURE) << target;
        EXPECT_EQ(errno, EISDIR) << target;
    }
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    EXPECT_TRUE(fs::is_empty(folder / "sub"));

    // A missing folder says why too.
    errno = 0;
    EXPECT_EQ(CDB_namedSave((folder / "none" / "x.cdb").c_str()), CDB_FAILURE);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
