// Generator runs (UCDB_gen, GEN_config) with the test generator libraries
// of testgen.cpp: the stamps, the "validate" pass and its buffer rule,
// loading by name through the search path, CFG_exit before the next load,
// and every failure with its text.
#include "session_support.h"

#include "gen.h"
#include "gld.h"
#include "testutil.h"
#include "timestamps.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace sessiontest;

namespace {

// The directory comes from the build as a macro. It serves as the search path and for building
// full library paths.
const std::string kGenLibs = TESTGEN_DIR;

class GenTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        log_ = dir_ + "/calls.log";
        setenv("ORV_TESTGEN_LOG", log_.c_str(), 1);
        searchPath_ = kGenLibs;
        GLD_setpath(searchPath_.c_str());
    }
    void TearDown() override {
        SessionTest::TearDown();   // unloads the generator left loaded
        GLD_setpath(nullptr);
        unsetenv("ORV_TESTGEN_LOG");
    }

    // The calls the generators logged so far.
    std::string calls() {
        // A log that was never written reads as an empty string, which the tests use to show that
        // no generator was called.
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Stores a string into a field of GlobalStatus or an instance, directly.
    void put(UCDB_Session *s, const char *module, const char *instance, const char *name, const char *text) {
        // The field is looked up in the module but set on the instance, so both elements are
        // needed. CDB_set bypasses UCDB_set and its checks. The assertions leave only this helper,
        // not the test that called it.
        CDB_Elem object{}, f{}, m{};
        ASSERT_EQ(UCDB_getElem(s, module, instance, &object), 1);
        UCDB_getElem(s, module, nullptr, &m);
        ASSERT_EQ(CDB_find(name, &m, &f), CDB_OK);
        CDB_Value v = textValue(CDB_TAG_STRING, text);
        ASSERT_EQ(CDB_set(&object, &f, &v), CDB_OK);
    }

    // Builds a path in the test's directory without creating the file, so exists() can tell
    // whether a run saved anything.
    std::string out(const char *name = "out.cdb") { return dir_ + "/" + name; }
    bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

    testutil::ScratchFolder scratch_{"gen"};
    const std::string dir_ = scratch_.dir();
    std::string log_, searchPath_;
};

// GlobalStatus gets the tool set's version stamp and the local time of the
// generation in ctime's layout, and the generator is told the same stamp.
TEST_F(GenTest, StampsGeneratesAndSaves) {
    testutil::TimeZone zone(testutil::kEastOfUtc);
    UCDB_Session *s = open("gen.cdb");
    std::time_t before = std::time(nullptr);
    EXPECT_STREQ(UCDB_gen(s, out().c_str(), "target=1"), "ok");
    std::time_t after = std::time(nullptr);
    const std::string stamp = "jcdb (Orvane host tools) " ORV_EXPECT_VERSION;
    EXPECT_STREQ(GEN_versionStamp(), stamp.c_str());
    EXPECT_EQ(calls(), "ok init\nok generate " + out() + " [target=1] 0 " + stamp + "\n");

    UCDB_Session *saved = UCDB_create(nullptr);
    ASSERT_STREQ(UCDB_load(saved, out().c_str()), "ok");
    EXPECT_EQ(read(saved, "STATUS", "GlobalStatus", "VELLVERS"), "str " + stamp);
    std::string date = read(saved, "STATUS", "GlobalStatus", "DATE");
    ASSERT_EQ(date.rfind("str ", 0), 0u) << date;
    std::set<std::string> expected = testutil::ctimeTexts(before, after);
    EXPECT_EQ(expected.count(date.substr(4)), 1u) << date << " is no local time of the generation, such as "
                                                   << *expected.begin();
    UCDB_delete(saved);
}

// Each failure: its status, the text UCDB_gen returns, and no saved file.
TEST_F(GenTest, FailuresSayWhy) {
    struct Failure {
        const char *genlib;
        int status;
        const char *text;
        // The expected start of the log, not all of it: "fail generate" is followed by the path
        // and more. An empty string therefore matches any log.
        const char *calls;
    } failures[] = {
        {"testgen_fail", 3, "Failed to generate config files.", "fail init\nfail generate"},
        {"testgen_nogen", 5, "Failed to generate config files: can't load the generator library 'testgen_nogen'.",
         "fail exit\nnogen init\n"},   // the failing generator stayed loaded until this run
        {"testgen_noinit", 5, "Failed to generate config files: can't load the generator library 'testgen_noinit'.",
         ""},
        {"nosuchlib", 5, "Failed to generate config files: can't load the generator library 'nosuchlib'.", ""},
        {"", 5, "Failed to generate config files: can't load the generator library ''.", ""},
    };
    // All rows share one session and depend on their order. testgen_fail is left loaded by the
    // first row, so the second row's log starts with its "fail exit".
    UCDB_Session *s = open("gen.cdb");
    for (const Failure &f : failures) {
        put(s, "STATUS", "GlobalStatus", "GENLIB", f.genlib);
        // Removes what earlier runs logged, so the comparison sees only this row's UCDB_gen call.
        unlink(log_.c_str());
        EXPECT_STREQ(UCDB_gen(s, out().c_str(), ""), f.text) << f.genlib;
        EXPECT_EQ(calls().substr(0, std::strlen(f.calls)), f.calls) << f.genlib;
        EXPECT_FALSE(exists(out())) << f.genlib;
        char buffer[UCDB_MESSAGE_SIZE];
        // Runs the same failure again one layer down, because UCDB_gen returns only the text and
        // GEN_config also gives the number.
        EXPECT_EQ(GEN_config(out().c_str(), "", buffer), f.status) << f.genlib;
        EXPECT_STREQ(buffer, f.text) << f.genlib;
    }
    // A library without CFG_generate is not left loaded.
    std::string nogen = kGenLibs + "/libtestgen_nogen.so";
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in the process,
    // so null proves it was unloaded.
    EXPECT_EQ(dlopen(nogen.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(GenTest, ValidateCollectsOneLinePerProblem) {
    UCDB_Session *s = open("gen.cdb");
    put(s, "VAL", "V1", "msg", "%s: bad value (100%%), %d stays");
    put(s, "VAL", "V2", "msg", "%s: bad value (100%%), %d stays");
    put(s, "OTHER", "O1", "msg", "ok, but more text");
    // In a message "%s" becomes the instance name and "%%" a single percent sign, while "%d" is
    // copied as it stands. O1 adds no line because its text begins with "ok".
    EXPECT_STREQ(UCDB_gen(s, out().c_str(), ""),
                 "V1: bad value (100%), %d stays\nV2: bad value (100%), %d stays\n");
    EXPECT_EQ(calls(), "") << "the generator is not called";
    EXPECT_FALSE(exists(out()));
    char buffer[UCDB_MESSAGE_SIZE];
    EXPECT_EQ(GEN_config(out().c_str(), "", buffer), GEN_INVALID);
}

// A line is written while name + template + buffer text + 2 <= 1024; when
// one does not fit, the rest of its module is skipped, the next module not.
TEST_F(GenTest, ValidateLinesStopAtTheLimit) {
    UCDB_Session *s = open("gen.cdb");
    std::string big(1000, 'x');
    put(s, "VAL", "V1", "msg", big.c_str());   // 2 + 1000 + 2 ("ok") + 2 = 1006: fits
    put(s, "VAL", "V2", "msg", big.c_str());   // 2 + 1000 + 1001 + 2: does not
    put(s, "OTHER", "O1", "msg", "%s short");  // 2 + 8 + 1001 + 2 = 1013: fits
    // The text has no "%s", so V1 does not appear in the output, although its 2 characters count
    // towards the limit. The first line leaves 1000 + 1 characters in the buffer, the 1001 used in
    // the sums above.
    EXPECT_EQ(std::string(UCDB_gen(s, out().c_str(), "")), big + "\nO1 short\n");
    std::string edge(1018, 'y');                // 2 + 1018 + 2 + 2 = 1024: fits exactly
    put(s, "VAL", "V1", "msg", edge.c_str());
    put(s, "VAL", "V2", "msg", "ok");
    put(s, "OTHER", "O1", "msg", "ok");
    EXPECT_EQ(std::string(UCDB_gen(s, out().c_str(), "")), edge + "\n");
    put(s, "VAL", "V1", "msg", (edge + "y").c_str());   // 1025: skipped, nothing written
    EXPECT_STREQ(UCDB_gen(s, out().c_str(), ""), "ok");
}

// The library of one run is told to exit before the next one loads.
TEST_F(GenTest, RunsInARow) {
    // One session throughout; only the GENLIB field changes between runs, and the log is never
    // cleared, so it shows the order across all four.
    UCDB_Session *s = open("gen.cdb");
    std::string stamp = GEN_versionStamp();
    for (const char *genlib : {"testgen_ok", "testgen_noexit", "testgen_ok", "testgen_fail"}) {
        put(s, "STATUS", "GlobalStatus", "GENLIB", genlib);
        UCDB_gen(s, out().c_str(), "");
    }
    std::string p = out();
    // testgen_noexit leaves no exit line, yet the next library still loads after it. The last one
    // has no exit line yet because nothing has replaced it.
    EXPECT_EQ(calls(), "ok init\nok generate " + p + " [] 0 " + stamp + "\nok exit\n" +
                           "noexit init\nnoexit generate " + p + " [] 0 " + stamp + "\n" +
                           "ok init\nok generate " + p + " [] 0 " + stamp + "\nok exit\n" +
                           "fail init\nfail generate " + p + " [] 0 " + stamp + "\n");
    UCDB_exit();   // the layer's stop unloads the last one
    // Started again at once, so that TearDown finds the layer running as it does in the other
    // tests.
    UCDB_init();
    // The last 10 characters are exactly the length of "fail exit" with its newline.
    EXPECT_EQ(calls().substr(calls().size() - 10), "fail exit\n");
}

TEST_F(GenTest, WithoutGlobalStatusTheDefaultLibraryRuns) {
    UCDB_Session *s = open("gen.cdb");
    EXPECT_STREQ(UCDB_remove(s, "GlobalStatus"), "ok");
    // The assignment may move the string's characters, so GLD_setpath must follow with the new
    // pointer before anything is loaded.
    searchPath_ = kGenLibs + "/default";
    GLD_setpath(searchPath_.c_str());
    EXPECT_STREQ(UCDB_gen(s, out().c_str(), ""), "ok");
    // Without a GlobalStatus instance the log shows "-" in the place where other runs show the
    // version stamp.
    EXPECT_EQ(calls(), "default init\ndefault generate " + out() + " [] 0 -\n") << "no stamps";
}

TEST_F(GenTest, DateThatCannotBeSet) {
    UCDB_Session *s = open("nodate.cdb");
    EXPECT_STREQ(UCDB_gen(s, out().c_str(), ""), "Failed to generate config files: can't set GlobalStatus.DATE.");
    // The run ends at the date, before any generator is loaded, so even the init call is absent.
    EXPECT_EQ(calls(), "");
    UCDB_Session *t = open("gen.cdb");
    EXPECT_EQ(GEN_config(out().c_str(), "", nullptr), GEN_NOBUFFER) << "no buffer";
    EXPECT_EQ(calls(), "");
    EXPECT_STREQ(UCDB_gen(nullptr, out().c_str(), ""), "invalid parameters passed to UCDB_gen()");
    EXPECT_STREQ(UCDB_gen(t, nullptr, ""), "invalid parameters passed to UCDB_gen()");
}

TEST_F(GenTest, Traces) {
    UCDB_Session *s = open("gen.cdb");
    put(s, "STATUS", "GlobalStatus", "GENLIB", "testgen_nogen");
    // Switched on after the first put, so that the UCDB_gen line can be expected at the very start
    // of the text.
    Traces traces("GN=01,UC=0");
    // A relative path does no harm here: both runs fail, and a failed run saves no file.
    UCDB_gen(s, "p.cdb", "a");
    put(s, "STATUS", "GlobalStatus", "GENLIB", "testgen_fail");
    UCDB_gen(s, "p.cdb", "a");
    char session[128];
    std::snprintf(session, sizeof session, "UC - 0: UCDB_gen(0x%lx, p.cdb, a)\n", reinterpret_cast<unsigned long>(s));
    const std::string &lines = traces.lines();
    EXPECT_EQ(lines.rfind(session, 0), 0u) << lines;
    // Searched for one by one, so other lines may stand between them. The two load failures come
    // from testgen_nogen; the returned 3 comes from testgen_fail, as in the failure table.
    for (const char *line : {"GN - 0: GEN_config('p.cdb', 'a')\n", "GN - 0: GLD_getFxn('CFG_generate') failed\n",
                             "GN - 0: GEN_config failed to load testgen_nogen\n", "GN - 0: GEN_config returned 3\n"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << lines;
    EXPECT_EQ(lines.find("GEN_config(p.cdb, a).\n"), std::string::npos) << "only after a generator succeeded";
}

}  // namespace
