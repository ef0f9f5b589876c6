// Sessions: names under the JSName rule, lists, reading values, creating
// and removing instances through the modules' own properties, loading,
// saving, property calls, several sessions side by side, and the traces.
#include "session_support.h"

#include "gs.h"
#include "testutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace sessiontest;

namespace {

// The names of a list, blank-separated; "(none)" for no array. The count
// is read after the list call has filled it.
std::string names(CDB_Elem *elems, const int &count) {
    // A null array and an empty one must stay apart: null gives "(none)", an array with count 0
    // falls through the loop and gives "". `count` is a reference because the calls pass the list
    // call and `count` as arguments of one call, whose evaluation order is unspecified; a copy
    // could be taken before the list call writes it.
    if (elems == nullptr) return "(none)";
    std::string text;
    // The names point into the engine and last until the next call on the session, so they are
    // copied here at once.
    for (int i = 0; i < count; i++) text += (i ? " " : "") + std::string(elems[i].name);
    // The array is freed here, so a caller hands over its list and must not use or free it
    // afterwards.
    UCDB_free(elems);
    return text;
}

using testutil::ScratchFolder;

using testutil::readFile;

TEST_F(SessionTest, ModulesFollowTheJSNameRule) {
    UCDB_Session *s = open("session.cdb");
    // Capture starts after the load, so the renaming and hiding lines checked below come from the
    // list call itself.
    Traces traces("UC=2");
    int count = -1;
    EXPECT_EQ(names(UCDB_getInstances(s, nullptr, &count), count), "GBL MEM TSK SWI NewName PLAIN");
    EXPECT_NE(traces.lines().find("UC - 0: renaming OLDNAME to NewName\n"), std::string::npos) << traces.lines();
    EXPECT_NE(traces.lines().find("UC - 0: hiding HIDDEN\n"), std::string::npos);
    EXPECT_NE(traces.lines().find("UC - 0: hiding SECRET\n"), std::string::npos);
}

TEST_F(SessionTest, LookupByVisibleNameOnly) {
    UCDB_Session *s = open("session.cdb");
    CDB_Elem e{};
    struct Lookup {
        const char *module, *instance;
        int found;
    } lookups[] = {
        {"NewName", nullptr, 1}, {"OLDNAME", nullptr, 0}, {"HIDDEN", nullptr, 0}, {"SECRET", nullptr, 0},
        {"NewName", "ON0", 1},   {"MEM", "CODE0", 1},     {"MEM", "TSK_idle", 0}, {"MEM", "nosuch", 0},
        {"mem", nullptr, 0},     {"GBL", nullptr, 1},     {"OLDNAME", "ON0", 0},  {"NewName", "CODE0", 0},
        {"MEM", "MEM", 0},       {"MEM", "", 0},
    };
    for (const Lookup &l : lookups)
        EXPECT_EQ(UCDB_getElem(s, l.module, l.instance, &e), l.found) << l.module << " " << (l.instance ? l.instance : "");
    EXPECT_EQ(UCDB_getElem(s, nullptr, nullptr, &e), 0);
    EXPECT_EQ(UCDB_getElem(nullptr, "GBL", nullptr, &e), 0);
    // The element found is the one the module's list holds.
    int listed = 0;
    CDB_Elem *mem = UCDB_getInstances(s, "MEM", &listed);
    ASSERT_EQ(listed, 2);
    ASSERT_EQ(UCDB_getElem(s, "MEM", "DATA0", &e), 1);
    EXPECT_EQ(e.kind, mem[1].kind);
    EXPECT_STREQ(e.name, mem[1].name);
    EXPECT_EQ(e.desc, mem[1].desc);
    UCDB_free(mem);

    int count = -1;
    EXPECT_EQ(names(UCDB_getInstances(s, "MEM", &count), count), "CODE0 DATA0");
    EXPECT_EQ(names(UCDB_getInstances(s, "OLDNAME", &count), count), "(none)");
    EXPECT_EQ(count, 0);
    CDB_Elem *none = UCDB_getInstances(s, "SWI", &count);
    EXPECT_NE(none, nullptr) << "a known module without instances gives an empty array";
    EXPECT_EQ(names(none, count), "");
}

TEST_F(SessionTest, FieldsFollowTheJSNameRule) {
    UCDB_Session *s = open("session.cdb");
    Traces traces("UC=2");
    int count = -1;
    EXPECT_EQ(names(UCDB_getFields(s, "NewName", CDB_KIND_GLOBAL, &count), count), "zed V");
    // The hidden field is reported under the visible module name, NewName.W, not under OLDNAME.
    EXPECT_NE(traces.lines().find("UC - 0: hiding NewName.W\n"), std::string::npos) << traces.lines();
    EXPECT_EQ(names(UCDB_getFields(s, "MEM", CDB_KIND_INSTFIELD, &count), count), "space len");
    // An instance kind is not a field kind, so the module is known and there is still no array.
    EXPECT_EQ(names(UCDB_getFields(s, "MEM", CDB_KIND_INSTANCE, &count), count), "(none)");
    EXPECT_EQ(names(UCDB_getFields(s, "OLDNAME", CDB_KIND_GLOBAL, &count), count), "(none)");
    EXPECT_EQ(names(UCDB_getFields(s, nullptr, CDB_KIND_GLOBAL, &count), count), "(none)");
    EXPECT_EQ(names(UCDB_getExterns(s, &count), count), "_main");
}

TEST_F(SessionTest, ReadsReferencesUnderVisibleNames) {
    UCDB_Session *s = open("session.cdb");
    EXPECT_EQ(read(s, "PLAIN", nullptr, "TORENAMED"), "ref NewName");
    EXPECT_EQ(read(s, "PLAIN", nullptr, "TOINSTANCE"), "ref CODE0");
    EXPECT_EQ(read(s, "PLAIN", nullptr, "LIST"), "seq");
    EXPECT_EQ(read(s, "PLAIN", nullptr, "SYMBOL"), "extern _main");
    // `v` is preset to int 1 before each failing read, so an untouched result cannot pass for err.
    CDB_Value v = intValue(1);
    UCDB_get(s, desc(s, "PLAIN"), field(s, "PLAIN", "TOHIDDEN"), &v);
    EXPECT_EQ(v.tag, CDB_TAG_ERR) << "a reference to a hidden module reads as err";
    EXPECT_EQ(v.desc, 0u);
    // Two passes with one bad descriptor each: object 0 with a valid field, then a valid object
    // with field 0.
    for (uint32_t object : {0u, desc(s, "PLAIN")}) {
        v = intValue(1);
        UCDB_get(s, object, object ? 0 : field(s, "PLAIN", "LIST"), &v);
        EXPECT_EQ(show(v), "err");
    }
    v = intValue(1);
    UCDB_get(nullptr, desc(s, "PLAIN"), field(s, "PLAIN", "LIST"), &v);
    EXPECT_EQ(show(v), "err");
}

// Each refusal names its reason; the database is as before.
TEST_F(SessionTest, NewAndRemoveAskTheModule) {
    UCDB_Session *s = open("session.cdb");
    EXPECT_STREQ(UCDB_new(s, "SEG2", "MEM"), "ok");
    EXPECT_EQ(read(s, "MEM", "SEG2", "len"), "int 16") << "Create's side effect";
    // The fixture's MEM starts with CODE0 and DATA0, so creating SEG2 raises COUNT from 2 to 3;
    // removing it below must bring back 2.
    EXPECT_EQ(read(s, "MEM", nullptr, "COUNT"), "int 3");
    // `type` is used by "new" rows and stays null for "remove". The rows cover an unknown and a
    // renamed-away type, a name already taken, a malformed name, a module given where an instance
    // is wanted, and refusals that come from the module: DATA0's own text, or the general message
    // for TSK_idle.
    struct Refusal {
        const char *action, *name, *type, *status;
    } refusals[] = {
        {"new", "x", "NOPE", "Can't find type"},
        {"new", "x", "OLDNAME", "Can't find type"},
        {"new", "CODE0", "MEM", "CDB_new failed to create object"},
        {"new", "9bad", "MEM", "CDB_new failed to create object"},
        {"remove", "nosuch", nullptr, "Can't find object"},
        {"remove", "MEM", nullptr, "Can't find object"},
        {"remove", "DATA0", nullptr, "DATA0 holds the stack"},
        {"remove", "TSK_idle", nullptr, "Module can't delete instance"},
    };
    for (const Refusal &r : refusals) {
        bool isNew = std::string(r.action) == "new";
        EXPECT_STREQ(isNew ? UCDB_new(s, r.name, r.type) : UCDB_remove(s, r.name), r.status) << r.action << " " << r.name;
    }
    // With ENABLED at 0 the refusal carries the module's own text. It is set back to 1 before the
    // next case, so that t2 is refused because of NEXTPRI and not for this reason again.
    EXPECT_STREQ(write(s, "TSK", nullptr, "ENABLED", intValue(0)).c_str(), "ok");
    EXPECT_STREQ(UCDB_new(s, "t1", "TSK"), "Enable the task manager first");
    EXPECT_STREQ(write(s, "TSK", nullptr, "ENABLED", intValue(1)).c_str(), "ok");
    EXPECT_STREQ(write(s, "TSK", nullptr, "NEXTPRI", intValue(0)).c_str(), "ok");
    EXPECT_STREQ(UCDB_new(s, "t2", "TSK"), "Can't create new instance");
    CDB_Elem e{};
    EXPECT_EQ(UCDB_getElem(s, "TSK", "t2", &e), 0) << "a refused instance is removed again";
    EXPECT_STREQ(UCDB_remove(s, "SEG2"), "ok");
    EXPECT_EQ(UCDB_getElem(s, "MEM", "SEG2", &e), 0);
    EXPECT_EQ(read(s, "MEM", nullptr, "COUNT"), "int 2") << "Delete's side effect";
    EXPECT_STREQ(UCDB_new(nullptr, "x", "MEM"), "invalid parameters passed to UCDB_new()");
    EXPECT_STREQ(UCDB_new(s, nullptr, "MEM"), "invalid parameters passed to UCDB_new()");
    EXPECT_STREQ(UCDB_remove(s, nullptr), "invalid parameters passed to UCDB_remove()");
}

// Records of an instance that is gone are dropped; records of live
// elements stay for the next write, which checks them and undoes them.
TEST_F(SessionTest, RecordsOfRemovedInstancesAreNeverWrittenBack) {
    UCDB_Session *s = open("session.cdb");
    // An empty mailbox makes the creation of swi1 fail, which leaves an instance that existed
    // briefly; SEG2 below is the other kind, created and then removed normally.
    EXPECT_EQ(write(s, "SWI", nullptr, "MAILBOX", intValue(0)), "ok");
    EXPECT_STREQ(UCDB_new(s, "swi1", "SWI"), "A software interrupt needs a mailbox");
    EXPECT_STREQ(UCDB_new(s, "SEG2", "MEM"), "ok");
    EXPECT_STREQ(UCDB_remove(s, "SEG2"), "ok");
    // Capture begins just before the failing write. Started earlier, it could hold lines from
    // creating swi1 and SEG2, and the two searches for those names would prove nothing.
    Traces traces("UC=6");
    // 3 is outside "1,2,4", so with errors on this write fails and undoes its own change together
    // with the records still kept.
    EXPECT_EQ(write(s, "GBL", nullptr, "MODE", intValue(3)),
              "Illegal enumeration value: GBL.MODE set to a value outside the range \"1,2,4\"");
    const std::string &lines = traces.lines();
    EXPECT_NE(lines.find("undoing 3 changes"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("swi1"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("SEG2"), std::string::npos) << lines;
    EXPECT_EQ(read(s, "MEM", nullptr, "COUNT"), "int 2");
}

TEST_F(SessionTest, LoadChecksAndReplaces) {
    std::string status;
    // Flags 3 mean check and error, so the violation is the plain status; flags 1 below leave
    // error off and the same text comes back with "Warning: " in front. Passing `status` keeps
    // open() from expecting "ok".
    UCDB_Session *strict = open("violating.cdb", 3, &status);
    EXPECT_EQ(status, "Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG");
    open("violating.cdb", 1, &status);
    EXPECT_EQ(status, "Warning: Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG");
    testing::internal::CaptureStderr();
    EXPECT_STREQ(UCDB_load(strict, (kFixtures + "nosuch.cdb").c_str()), "Can't load CDB file");
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(UCDB_load(nullptr, "x.cdb"), "invalid parameters passed to UCDB_load()");
    EXPECT_STREQ(UCDB_load(strict, nullptr), "invalid parameters passed to UCDB_load()");

    // A second load registers the member tests afresh instead of adding to them.
    UCDB_Session *s = open("session.cdb");
    EXPECT_STREQ(UCDB_load(s, (kFixtures + "session.cdb").c_str()), "ok");
    Traces traces("UC=6");
    EXPECT_EQ(write(s, "GBL", nullptr, "COUNT", intValue(6)), "ok");
    size_t checks = 0;
    // Counts the occurrences by searching on from one character past the last hit. Member tests
    // registered twice would raise the number above 2.
    for (size_t at = traces.lines().find("checkConstraint("); at != std::string::npos;
         at = traces.lines().find("checkConstraint(", at + 1))
        checks++;
    EXPECT_EQ(checks, 2u) << traces.lines();
}

TEST_F(SessionTest, GblTraceSwitchesTracesOnAtLoad) {
    // The mask names no trace classes, so the push line below can appear only because loading
    // trace.cdb applied the mask stored in the file.
    Traces traces("UC=");
    UCDB_Session *s = open("trace.cdb");
    EXPECT_EQ(write(s, "MEM", nullptr, "SIZE", intValue(5)), "ok");
    EXPECT_NE(traces.lines().find("UC - 0: push(1): MEM.SIZE = 5, was 4\n"), std::string::npos) << traces.lines();
}

TEST_F(SessionTest, SaveWritesWholeFilesOnly) {
    ScratchFolder dir;
    UCDB_Session *s = open("session.cdb");
    EXPECT_EQ(write(s, "GBL", nullptr, "COUNT", intValue(42)), "ok");
    EXPECT_STREQ(UCDB_save(s, (dir / "out.cdb").c_str()), "ok");
    UCDB_Session *again = UCDB_create(nullptr);
    EXPECT_STREQ(UCDB_load(again, (dir / "out.cdb").c_str()), "ok");
    EXPECT_EQ(read(again, "GBL", nullptr, "COUNT"), "int 42");
    EXPECT_EQ(readFile(dir / "out.cdb").rfind("//! jcdb tests 1.0", 0), 0u) << "the header lines stay";
    UCDB_delete(again);

    EXPECT_STREQ(UCDB_save(s, "/nonexistent/out.cdb"), "Can't open database file (CDB file not saved).");
    EXPECT_STREQ(UCDB_save(s, ""), "Can't open database file (CDB file not saved).");
    mkdir((dir / "folder").c_str(), 0755);
    EXPECT_STREQ(UCDB_save(s, (dir / "folder").c_str()), "Can't open database file (CDB file not saved).");
    if (access("/dev/full", W_OK) == 0) {   // opens, but every write fails
        EXPECT_STREQ(UCDB_save(s, "/dev/full"), "CDB can't save database file");
    }
    EXPECT_STREQ(UCDB_save(nullptr, (dir / "x.cdb").c_str()), "invalid parameters passed to UCDB_save()");

    // A read-only file is not replaced, whoever runs the save (root too),
    // as every writer of the tool set treats one.
    std::string readOnly = dir / "ro.cdb";
    {
        std::FILE *f = std::fopen(readOnly.c_str(), "w");
        std::fputs("// mine\n", f);
        std::fclose(f);
    }
    chmod(readOnly.c_str(), 0444);
    EXPECT_STREQ(UCDB_save(s, readOnly.c_str()), "Can't open database file (CDB file not saved).");
    EXPECT_EQ(readFile(readOnly), "// mine\n");
}

// Two sessions used in turn from one thread each keep their own database.
TEST_F(SessionTest, SessionsKeepTheirOwnDatabases) {
    UCDB_Session *a = open("session.cdb");
    UCDB_Session *b = open("session.cdb");
    Traces quiet("UC=");   // trace.cdb switches traces on; they are kept from the output
    UCDB_Session *c = open("trace.cdb");
    EXPECT_EQ(write(a, "GBL", nullptr, "COUNT", intValue(11)), "ok");
    EXPECT_EQ(write(b, "GBL", nullptr, "COUNT", intValue(22)), "ok");
    // `b` was the last session used, so this creation lands in the right database only if the call
    // selects that of `a` first; the lookup in `b` below confirms it.
    EXPECT_STREQ(UCDB_new(a, "ONLYA", "MEM"), "ok");
    EXPECT_EQ(read(a, "GBL", nullptr, "COUNT"), "int 11");
    EXPECT_EQ(read(b, "GBL", nullptr, "COUNT"), "int 22");
    CDB_Elem e{};
    EXPECT_EQ(UCDB_getElem(b, "MEM", "ONLYA", &e), 0);
    int count = 0;
    EXPECT_EQ(names(UCDB_getInstances(c, nullptr, &count), count), "GBL MEM");
    EXPECT_EQ(names(UCDB_getInstances(a, "MEM", &count), count), "CODE0 DATA0 ONLYA");
}

TEST_F(SessionTest, PropertyCalls) {
    UCDB_Session *s = open("session.cdb");
    uint32_t mem = desc(s, "MEM"), data0 = desc(s, "MEM", "DATA0"), stackseg = field(s, "MEM", "STACKSEG");
    CDB_Value out{};
    // The owner is the module that defines the property and self the instance asked about. The
    // result is the same text that UCDB_remove returns for DATA0.
    UCDB_prop(s, "CanDelete", mem, data0, nullptr, 0, &out);
    EXPECT_EQ(show(out), "str DATA0 holds the stack");
    CDB_Value arg{};
    arg.tag = CDB_TAG_REFERENCE;
    arg.desc = desc(s, "MEM", "CODE0");
    // Here the owner is the field whose member test runs, and self is the module holding it. int 0
    // means CODE0 is not accepted as STACKSEG.
    UCDB_prop(s, "MemberTest", stackseg, mem, &arg, 1, &out);
    EXPECT_EQ(show(out), "int 0");
    UCDB_prop(s, "NoSuchProperty", mem, mem, nullptr, 0, &out);
    EXPECT_EQ(show(out), "nil") << "the result as the engine leaves it";
    CDB_Value many[10] = {};
    for (CDB_Value &m : many) m = intValue(1);
    UCDB_prop(s, "MemberTest", stackseg, mem, many, 10, &out);
    EXPECT_EQ(show(out), "err") << "ten arguments cannot be bound";
    // Each case lacks one thing: the session, the owner or self. The first tuple is written out
    // because it fixes the element type for the braced ones, and its cast makes the null a session
    // pointer.
    for (auto [session, owner, self] : {std::tuple{(UCDB_Session *)nullptr, mem, mem}, {s, 0u, mem}, {s, mem, 0u}}) {
        out = intValue(1);
        UCDB_prop(session, "CanDelete", owner, self, nullptr, 0, &out);
        EXPECT_EQ(show(out), "err");
    }
}

TEST_F(SessionTest, OptionsAndTraces) {
    Traces traces("UC=01");
    // The members are in the order level, check, error, so this is level 1, check 1, error 0, as
    // the first trace line expects.
    UCDB_Opts opts = {1, 1, 0};
    UCDB_Session *s = UCDB_create(&opts);
    ASSERT_NE(s, nullptr);
    // The call returns the level that was in force, 1 from the options, and not the new one.
    EXPECT_EQ(UCDB_setDiagLevel(s, 0), 1);
    EXPECT_EQ(UCDB_setDiagLevel(nullptr, 0), 0);
    std::string path = kFixtures + "gen.cdb";
    EXPECT_STREQ(UCDB_load(s, path.c_str()), "ok");
    int count = 0;
    // The list itself is not looked at; the call is made for its trace line ending in "(len = 3)".
    UCDB_free(UCDB_getFields(s, "STATUS", CDB_KIND_INSTFIELD, &count));
    UCDB_delete(s);
    UCDB_delete(nullptr);
    // `at` moves forward by the length each sprintf returns, so `at - expected` is the length of
    // the whole text, and the captured lines are compared over just that prefix.
    char expected[1024], *at = expected;
    unsigned long address = reinterpret_cast<unsigned long>(s);
    at += std::sprintf(at, "UC - 0: UCDB_create(): check = 1, error = 0, level = 1\n");
    at += std::sprintf(at, "UC - 0: UCDB_load(0x%lx, '%s')\n", address, path.c_str());
    at += std::sprintf(at, "UC - 0: scanning all global fields ...\n");
    at += std::sprintf(at, "UC - 0: UCDB_load(0x%lx, '%s') done.\n", address, path.c_str());
    EXPECT_EQ(traces.lines().substr(0, size_t(at - expected)), expected);
    EXPECT_NE(traces.lines().find("(len = 3)\n"), std::string::npos) << traces.lines();
    // The buffer is reused, which is possible because the prefix comparison is finished.
    std::snprintf(expected, sizeof expected, "UC - 0: UCDB_delete(0x%lx)\n", address);
    EXPECT_NE(traces.lines().find(expected), std::string::npos);
}

// The stack grows by 64 records; when memory runs out while it grows, the
// record is dropped with an assertion report and the write goes on.
TEST_F(SessionTest, ChangeStackGrowsAndSurvivesMemoryExhaustion) {
    UCDB_Session *s = open("session.cdb");
    {
        // The block ends this capture before the next begins. All Traces objects share one text
        // and the same hooks, so an overlapping one would reset them on its way out.
        Traces traces("UC=6");
        // One write of 70 leads to a record per step, the last going from 69 to 70. That passes 64
        // and needs one growth, to 128.
        EXPECT_EQ(write(s, "GBL", nullptr, "STEPS", intValue(70)), "ok");
        EXPECT_NE(traces.lines().find("UC - 0: push(70): GBL.STEPS = 70, was 69\n"), std::string::npos);
        EXPECT_NE(traces.lines().find("UC - 0: change stack realloc to 128 records ...\n"), std::string::npos);
    }
    // A fresh session, because the stack of `s` has already grown and would take 70 records
    // without allocating.
    UCDB_Session *t = open("session.cdb");
    Traces traces("UC=6");
    // The descriptors are looked up before allocation starts to fail, so UCDB_set is the only call
    // made under failure; the write() helper would do its lookups inside that window.
    uint32_t gbl = desc(t, "GBL"), steps = field(t, "GBL", "STEPS");
    CDB_Value seventy = intValue(70);
    GS_failAfter(0, -1);   // every allocation of the session layer from here on fails
    std::string status = UCDB_set(t, gbl, steps, &seventy);
    // Allocation must work again before the checks, since read() calls the session layer.
    GS_failAfter(-1, 0);
    EXPECT_EQ(status, "ok");
    EXPECT_EQ(read(t, "GBL", nullptr, "STEPS"), "int 70");
    EXPECT_NE(traces.lines().find("assertion violation: ucdb, line "), std::string::npos) << traces.lines();
    // With room for 64 records, the 65th is the first that cannot be stored, yet the value still
    // reaches 70.
    EXPECT_EQ(traces.lines().find("push(65)"), std::string::npos) << "the records beyond the stack are dropped";
}

// Everything a session takes from the runtime allocator goes back.
TEST_F(SessionTest, NothingLeaks) {
    // Measured after SetUp has started the layer, so what the layer itself holds is in both
    // numbers.
    size_t before = GS_size();
    {
        // open() would leave the deletion to TearDown, after the final measurement; here the
        // session has to be gone before it.
        UCDB_Session *s = UCDB_create(nullptr);
        EXPECT_STREQ(UCDB_load(s, (kFixtures + "session.cdb").c_str()), "ok");
        // A refused write and a creation are included so that the memory taken for undo and for
        // new instances is counted as well.
        EXPECT_EQ(write(s, "GBL", nullptr, "TURBO", intValue(1)).substr(0, 9), "Illegal e");
        EXPECT_STREQ(UCDB_new(s, "SEG2", "MEM"), "ok");
        UCDB_delete(s);
    }
    EXPECT_EQ(GS_size(), before);
}

}  // namespace
