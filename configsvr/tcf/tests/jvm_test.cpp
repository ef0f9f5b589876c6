// Script shell host with a real Java virtual machine (JDK 17) and our
// config.Shell on Rhino. A process can create its machine only once, so each
// suite is one host configuration over a scratch installation, its tests
// share that host, and CTest runs each suite in a process of its own.
#include "gs.h"
#include "tcf.h"
#include "tcf_internal.h"
#include "orvlayout.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using tcftest::captured;
using tcftest::ScratchFolder;

// Each scenario is handed to createHost, which builds a scratch folder from it and then creates
// the process's one host over that folder.
struct Scenario {
    std::vector<std::pair<std::string, std::string>> links;  // name in the installation -> target
    // A copy rather than a link, so the scratch installation has a file of its own that a test can
    // rename away.
    bool quarnini;           // a copy of our quarnini.tcf
    // Names for the host's jar list. When empty, createHostIn leaves the list that TCF_ATTRS
    // already holds.
    std::vector<std::string> jars;
    // Passed through as attrs.noInit. The scenarios that set it to 1 are the ones whose folder
    // holds no quarnini.tcf.
    int16_t noInit;
};

// The full set: runtime, Rhino, config.jar and quarnini.tcf. kNoConfigJar and kNoRhino are this
// scenario with one link taken away, so a failure there can be put down to the one jar.
const Scenario kReal = {
    {{"jre", TCF_JDK_HOME}, {"js.jar", TCF_RHINO_JAR}, {"config.jar", TCF_CONFIG_JAR}}, true, {}, 0};
// Names its jar explicitly, because odd.jar takes the place of both js.jar and config.jar.
const Scenario kOdd = {
    {{"jre", TCF_JDK_HOME}, {"odd.jar", TCF_ODD_SHELL_JAR}}, false, {"odd.jar"}, 1};
const Scenario kBroken = {
    {{"jre", TCF_JDK_HOME}, {"broken.jar", TCF_BROKEN_SHELL_JAR}}, false, {"broken.jar"}, 1};
const Scenario kNoConfigJar = {
    {{"jre", TCF_JDK_HOME}, {"js.jar", TCF_RHINO_JAR}}, true, {}, 0};
const Scenario kNoRhino = {
    {{"jre", TCF_JDK_HOME}, {"config.jar", TCF_CONFIG_JAR}}, true, {}, 0};

// What one input line produced: the status TCF_process returned, then the whole of streams 1 and
// 2.
struct LineResult {
    int status;
    std::string out;
    std::string err;
};

// Everything pending on a stream, read with buffers of `size` bytes; the
// lengths each call reported go to `pieces`. Bounded: a shell that never
// runs dry fails the test instead of hanging it.
std::string drain(TCF_Shell *shell, int stream, int size = 1023, std::vector<int> *pieces = nullptr) {
    std::string text;
    std::vector<char> buffer(static_cast<size_t>(size));
    for (int calls = 0; calls < 100000; calls++) {
        // Each call consumes what it returns, so the loop gets the next piece each time and a
        // return of 0 means that nothing is left.
        int n = TCF_getOutput(shell, stream, buffer.data(), size);
        if (n == 0) return text;
        if (pieces) pieces->push_back(n);
        // The returned length must equal the text up to its terminator. A piece that was cut, left
        // unterminated or holds a zero byte would differ here.
        EXPECT_EQ(std::strlen(buffer.data()), static_cast<size_t>(n));
        text += buffer.data();
    }
    ADD_FAILURE() << "stream " << stream << " never ran dry";
    return text;
}

LineResult run(TCF_Shell *shell, const std::string &line) {
    LineResult r;
    // The line runs first and then both streams are emptied, even when the caller looks at only
    // one, so that output left over from this line can't be mistaken for the next line's.
    r.status = TCF_process(shell, line.c_str());
    r.out = drain(shell, 1);
    r.err = drain(shell, 2);
    return r;
}

// Reads a short value with a single call instead of draining. The tests use it for stream 3, the
// status of the start arguments, and stream 4, the exit code, which is empty until the script
// calls exit.
std::string state(TCF_Shell *shell, int stream) {
    char buffer[32];
    TCF_getOutput(shell, stream, buffer, sizeof buffer);
    return buffer;
}

// The line of quarnini.tcf on which utils.importFile throws.
std::string quarniniThrowLine() {
    // The number is looked up in the file itself, counting from 1, so edits to quarnini.tcf that
    // move the throw don't break the expected report. With no such line, or an unreadable file,
    // the result is "?", which makes the comparison in the test fail visibly.
    std::ifstream in(TCF_QUARNINI);
    std::string text;
    for (int number = 1; std::getline(in, text); number++)
        if (text.find("throw new Error(") != std::string::npos) return std::to_string(number);
    return "?";
}

// One host for the suite, over a scratch installation made for its scenario.
class JvmHost : public ::testing::Test {
protected:
    // These static members belong to JvmHost itself, not to the suites derived from it, so every
    // suite in the process sees the same ones. That is how a second suite finds out that the
    // machine has already been tried.
    static inline TCF_Host *host;
    static inline ScratchFolder *install;
    // GS_size() just before TCF_create. After TCF_delete the size has to be back at this value.
    static inline size_t baseline;
    static inline std::string createdIn;  // the current folder at creation
    static inline bool tried;  // a process tries to make its machine once

    // Shown by SetUp whenever host is null. StagedInstall replaces the text with the list of parts
    // it couldn't find.
    static inline std::string skipReason =
        "no host: a process makes one Java virtual machine, so each suite runs in a process of its "
        "own (as CTest runs them)";

    // A scratch installation with what the scenario links in; "@" in an
    // option stands for its folder.
    static void createHost(const Scenario &scenario, std::vector<std::string> options = {}) {
        // Returning here leaves install null, so a derived SetUpTestSuite has to check it before
        // writing files into the folder.
        if (tried) return;  // another suite of this process made the machine
        install = new ScratchFolder;
        for (const auto &[name, target] : scenario.links) install->link(name, target);
        if (scenario.quarnini) std::filesystem::copy_file(TCF_QUARNINI, *install / "quarnini.tcf");
        for (std::string &option : options) {
            // Replaces every "@", searching from the start again after each one: "@/lib;@/lib2"
            // takes two rounds. The loop ends only because the folder's own path holds no "@".
            for (size_t at; (at = option.find("@")) != std::string::npos;)
                option.replace(at, 1, install->path());
        }
        createHostIn({install->path()}, scenario.jars, options, scenario.noInit, ".");
    }

    // The host over these folders (jars empty: the defaults).
    static void createHostIn(const std::vector<std::string> &folders, const std::vector<std::string> &jarNames,
                             const std::vector<std::string> &options, int16_t noInit, const char *rootDir) {
        TCF_init();
        if (tried) return;
        // Set before the attempt, not after it succeeds, so a creation that fails isn't tried a
        // second time in this process.
        tried = true;
        // The attribute arrays hold bare pointers into these strings. They are static so that the
        // pointers stay good after this function returns, while the host lives on.
        static std::vector<std::string> keep;
        static std::vector<const char *> dirs, jars, optionTexts;
        // All strings must be in place before the first c_str() is taken, since a growing vector
        // moves its strings and would leave earlier pointers dangling.
        keep = folders;
        keep.insert(keep.end(), jarNames.begin(), jarNames.end());
        keep.insert(keep.end(), options.begin(), options.end());
        // Builds one null-terminated pointer array from a slice of keep. For kOdd, keep is the
        // folder followed by "odd.jar": dirs takes 1 from index 0, jars takes 1 from index 1, and
        // the options take 0 from index 2, which leaves just the null.
        auto texts = [](std::vector<const char *> &out, size_t from, size_t count) {
            out.clear();
            for (size_t i = from; i < from + count; i++) out.push_back(keep[i].c_str());
            out.push_back(nullptr);
        };
        texts(dirs, 0, folders.size());
        texts(jars, folders.size(), jarNames.size());
        texts(optionTexts, folders.size() + jarNames.size(), options.size());
        TCF_Attrs attrs = TCF_ATTRS;
        attrs.dirs = dirs.data();
        // An empty list must not be passed on, as it would replace the default jars with none at
        // all.
        if (!jarNames.empty()) attrs.jars = jars.data();
        attrs.options = optionTexts.data();
        attrs.rootDir = rootDir;
        attrs.noInit = noInit;
        // A recognisable value that StartRunsQuarniniThenTheArguments reads back as
        // environment['config.gopts'].
        attrs.gopts = "-q";
        // Taken as late as possible, so that what TCF_create adds is all that lies between this
        // value and the size while the host exists.
        baseline = GS_size();
        createdIn = std::filesystem::current_path().string();
        const char *error = nullptr;
        host = TCF_create(nullptr, &attrs, &error);
        // A fatal failure here only leaves this function. The host stays null, and SetUp then
        // skips the suite's tests.
        ASSERT_NE(host, nullptr) << error;
    }
    static void TearDownTestSuite() {
        // The host may be gone already, since the last RealShell test deletes it and clears the
        // pointer. It is deleted before the folder it was created over.
        if (host != nullptr) TCF_delete(host);
        host = nullptr;
        delete install;
        install = nullptr;
        TCF_exit();
    }
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, which is
        // why it checks host again.
        if (host == nullptr) GTEST_SKIP() << skipReason;
        bytesBefore = GS_size();
    }
    void TearDown() override {
        // Done for every test here, so a test that calls captureTraces need not undo it, even when
        // an assertion ends it early.
        tcftest::stopCapturing();
        // A test that deletes the host also gives back the host's own bytes, so the per-test
        // figure no longer applies. Such a test compares with baseline instead.
        if (host != nullptr) {
            EXPECT_EQ(GS_size(), bytesBefore);  // every shell gave its bytes back
        }
    }
    // The level with the host alive and no shell started by this test. Any shell a test leaves
    // running shows up as a difference in TearDown.
    size_t bytesBefore = 0;

    TCF_Shell *start(std::vector<std::string> args = {}) {
        // The pointers refer to the strings in args and last only until this function returns, and
        // the array has no closing null, as the count is passed beside it.
        std::vector<const char *> argv;
        for (const std::string &arg : args) argv.push_back(arg.c_str());
        // A non-null starting value proves that a successful TCF_start sets the error to null
        // rather than leaving it alone.
        const char *error = "not cleared";
        TCF_Shell *shell = TCF_start(host, static_cast<int>(argv.size()), argv.data(), &error);
        EXPECT_NE(shell, nullptr) << error;
        EXPECT_EQ(error, nullptr);
        return shell;
    }
    const char *startFails(std::vector<const char *> argv = {}) {
        // Starts as null, so if a failing start sets no message the caller's EXPECT_STREQ fails.
        const char *error = nullptr;
        EXPECT_EQ(TCF_start(host, static_cast<int>(argv.size()), argv.data(), &error), nullptr);
        return error;
    }
};

// A suite whose host is made for one scenario and nothing more.
template <const Scenario &scenario> class ScenarioHost : public JvmHost {
protected:
    // Each scenario makes a separate class and so a separate suite with its own setup, while the
    // host and the other static members are still the shared ones in JvmHost.
    static void SetUpTestSuite() { createHost(scenario); }
};

// ---- our config.Shell ------------------------------------------------------

class RealShell : public JvmHost {
protected:
    static void SetUpTestSuite() {
        // Two import folders, so that searches have to go past the first. The second option mixes
        // a lone 0xE9 byte with a UTF-8 pair; TextsComeInByTheTextRule reads it back.
        createHost(kReal, {"-Dconfig.importPath=@/lib;@/lib2", "-Dtcf.test.text=m\xe9moire \xc3\xa9"});
        if (install == nullptr) return;
        // Loading a.tcf from lib pulls in b.tcf, which exists only in lib2, so fromB is defined
        // only if the nested load goes on along the import path.
        install->write("lib/a.tcf", "var fromA = 'A';\nload('b.tcf');\n");
        install->write("lib2/b.tcf", "var fromB = 'B';\n");
        install->write("lib/bad.tcf", "var ok = 1;\nnosuch();\n");
        install->write("lib/self.tcf", "load('self.tcf');\n");
        install->write("lib3/c.tcf", "var fromC = 'C';\n");
        install->write("lib3/outer.tcf", "load('inner.tcf');\n");
        // There are two files called inner.tcf with different values. After outer.tcf is loaded,
        // fromInner tells whether the one beside it or the one on the import path was picked.
        install->write("lib3/inner.tcf", "var fromInner = 'beside';\n");
        install->write("lib/inner.tcf", "var fromInner = 'import path';\n");
        install->write("good.tcf", "print('good', arguments.length);\n");
        install->write("good2.tcf", "print('good2');\n");
        install->write("broken.tcf", "var a = 1;\n\nvar = 2;\n");
        install->write("throws.tcf", "print('before');\nthrow new Error('from the file');\n");
    }
};

TEST_F(RealShell, StartRunsQuarniniThenTheArguments) {
    // Covers both spellings of an option: "-e" with the statement as the next argument, and "-e"
    // with the statement in the same one. The second statement prints what the first one set,
    // which shows their order.
    TCF_Shell *shell = start({"-e", "environment['X']='a b'", "-e print(environment['X'])", "one", "two"});
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(drain(shell, 1), "a b\n");
    EXPECT_EQ(drain(shell, 2), "");
    EXPECT_EQ(state(shell, 3), "0");
    EXPECT_EQ(state(shell, 4), "");
    // The only folder of this host. The expected config.path below is this path with a ';' after
    // it.
    std::string dir = install->path();
    struct Case {
        std::string line, out;
    } cases[] = {
        {"print(arguments.length, arguments[0], arguments[1])", "2 one two\n"},
        {"print(typeof utils.findFile, typeof utils.importFile)", "function function\n"},
        {"print(environment['config.path'], environment['config.rootDir'], environment['config.gopts'])",
         dir + "; . -q\n"},
        {"print(environment['config.scriptName'] === '', environment['config.importPath'])",
         "true " + dir + "/lib;" + dir + "/lib2\n"},
        {"print(environment['user.dir'])", createdIn + "\n"},
        {"print(java.lang.Math.max(2, 3))", "3\n"},
    };
    for (const Case &c : cases) {
        LineResult r = run(shell, c.line);
        EXPECT_EQ(r.status, 0) << c.line << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.line;
    }
    TCF_stop(shell);
}

// processLine in one shell, line after line: statuses, output and reports
// (input lines are numbered from 1 over the shell's life).
TEST_F(RealShell, LineStatusesAndReports) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    struct Case {
        std::string line;
        int status;
        std::string out, err;
    } cases[] = {
        {"print('hi', 1 + 1)", 0, "hi 2\n", ""},
        {"", 0, "", ""},
        {"function twice(a) {", 0, "", ""},  // unfinished: waits for the rest
        {"  return a * 2;", 0, "", ""},
        {"}", 0, "", ""},
        {"print(twice(21))", 0, "42\n", ""},
        {"x = ;", 2, "", "input, line 7: syntax error\n"},
        {"var s = 'abc", 2, "", "input, line 8: unterminated string literal\n"},
        {"throw new Error('boom')", 3, "", "input, line 9: Error: boom\n"},
        {"java.lang.Integer.parseInt('zz')", 3, "",
         "input, line 10: java.lang.NumberFormatException: For input string: \"zz\"\n"},
        {"function bad() {", 0, "", ""},
        {"  return nosuch;", 0, "", ""},
        {"}; bad()", 3, "",
         "input, line 12: ReferenceError: \"nosuch\" is not defined. (called from input, line 13)\n"},
        {"function deep(n) { return deep(n + 1) } deep(0)", 3, "",
         "input, line 14: Exceeded maximum stack depth\n"},
        {"print('still', 'here')", 0, "still here\n", ""},
        {"let q = [1, 2].map(v => v * 2); print(q)", 0, "2,4\n", ""},
        {"print('two\\nlines'); throw 'multi\\nline'", 3, "two\nlines\n",
         "input, line 17: multi line\n"},  // a report stays one line
    };
    for (const Case &c : cases) {
        LineResult r = run(shell, c.line);
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.out, c.out) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
    }
    TCF_stop(shell);
}

TEST_F(RealShell, ExitEndsTheShell) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    // exit unwinds the script so that finally blocks still run, and the line itself counts as a
    // success. Only the next line is refused, with status 4; the code is then read from stream 4,
    // while stream 3 keeps the start status.
    LineResult r = run(shell, "try { exit(5) } finally { print('finally') }");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "finally\n");
    EXPECT_EQ(run(shell, "print(1)").status, 4);
    EXPECT_EQ(state(shell, 4), "5");
    EXPECT_EQ(state(shell, 3), "0");
    TCF_stop(shell);
}

TEST_F(RealShell, LoadFollowsTheImportPath) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    std::string dir = install->path();
    // The order of the rows matters: reports name the input line by its position here, and the
    // rows that assign config.importPath change it for the rest of the shell's life. The failing
    // rows come first, while the path is still lib and lib2.
    struct Case {
        std::string line;
        int status;
        std::string out, err;
    } cases[] = {
        {"load('a.tcf'); print(fromA + fromB)", 0, "AB\n", ""},
        {"print(utils.findFile('b.tcf'), utils.findFile('none.tcf'))", 0, dir + "/lib2/b.tcf null\n", ""},
        {"print(utils.findFile('c.tcf', '" + dir + "/lib3'))", 0, dir + "/lib3/c.tcf\n", ""},
        {"utils.importFile('none.tcf')", 3, "",
         dir + "/quarnini.tcf, line " + quarniniThrowLine() + ": Error: can't find file 'none.tcf' along the import path '" +
             dir + "/lib;" + dir + "/lib2' (called from input, line 4)\n"},
        {"load('bad.tcf')", 3, "",
         dir + "/lib/bad.tcf, line 2: ReferenceError: \"nosuch\" is not defined. (called from input, line 5)\n"},
        {"load('nowhere.tcf')", 3, "",
         "input, line 6: load: can't find file 'nowhere.tcf' (looked in " + createdIn + ", " + dir + "/lib, " + dir +
             "/lib2)\n"},
        {"load('self.tcf')", 3, "",
         dir + "/lib/self.tcf, line 1: load: files nested more than 64 deep at 'self.tcf' (called from input, line 7)\n"},
        {"environment['config.importPath'] = '" + dir + "/lib3'; utils.importFile('c.tcf'); print(fromC)", 0,
         "C\n", ""},
        {"load('" + dir + "/good2.tcf')", 0, "good2\n", ""},
        // A loaded file's own load looks beside it first.
        {"environment['config.importPath'] = '" + dir + "/lib'; load('" + dir + "/lib3/outer.tcf'); print(fromInner)",
         0, "beside\n", ""},
    };
    for (const Case &c : cases) {
        LineResult r = run(shell, c.line);
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.out, c.out) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
    }
    TCF_stop(shell);
}

// "-f FILE" runs a file at start; stream 3 tells the host how the start
// arguments went, and the first one that fails stops the rest.
TEST_F(RealShell, MinusFStatusIsVisible) {
    std::string dir = install->path();
    // In the first row good.tcf prints 1 because only "x" is left as a script argument once both
    // -f options are taken out. In the last row exit(2) keeps the following -e from running, yet
    // the start status is 0, since leaving on purpose is no failure.
    struct Case {
        std::vector<std::string> args;
        std::string status, out, err;
    } cases[] = {
        {{"-f", dir + "/good.tcf", "-f " + dir + "/good2.tcf", "x"}, "0", "good 1\ngood2\n", ""},
        {{"-f", dir + "/broken.tcf", "-e print('not run')"}, "2", "", dir + "/broken.tcf, line 3: missing variable name\n"},
        {{"-f", dir + "/throws.tcf"}, "3", "before\n", dir + "/throws.tcf, line 2: Error: from the file\n"},
        {{"-f", dir + "/missing.tcf", "-e print('not run')"}, "5", "", dir + "/missing.tcf: can't read file\n"},
        {{"-e"}, "2", "", "-e: no statement given\n"},
        {{"-e", "exit(2)", "-e print('not run')"}, "0", "", ""},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &arg : c.args) what += arg + " ";
        // A fresh shell for each row, because stream 3 describes one start.
        TCF_Shell *shell = start(c.args);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(state(shell, 3), c.status) << what;
        EXPECT_EQ(drain(shell, 1), c.out) << what;
        EXPECT_EQ(drain(shell, 2), c.err) << what;
        TCF_stop(shell);
    }
}

// Every way into the shell (a -f file, load(), -e, a line, a -D option) reads bytes by
// the one text rule: UTF-8 as UTF-8, any other byte as its Windows-1252
// character, never U+FFFD; and what the shell prints comes back as UTF-8.
TEST_F(RealShell, TextsComeInByTheTextRule) {
    // The bytes in turn: a lone 0xE9 is é; C3 A9 is a valid pair; 0x80 is the euro sign and 0x81
    // becomes U+0081; the four-byte group is one emoji; ED A0 80 would encode a surrogate, which
    // UTF-8 forbids, so its three bytes are read singly.
    const std::string mixed = "m\xe9moire \xc3\xa9 \x80\x81 \xf0\x9f\x98\x80 \xed\xa0\x80";
    const std::string utf8 =
        "m\xc3\xa9moire \xc3\xa9 \xe2\x82\xac\xc2\x81 \xf0\x9f\x98\x80 \xc3\xad\xc2\xa0\xe2\x82\xac\n";
    std::string file = install->write("accents.tcf", "var fromFile = '" + mixed + "';\n");
    install->write("lib/accents_loaded.tcf", "var fromLoad = '" + mixed + "';\n");
    TCF_Shell *shell = start({"-f", file, "-e", "var fromE = '" + mixed + "'"});
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(state(shell, 3), "0");
    EXPECT_EQ(drain(shell, 2), "");
    // The third line also defines fromLoad, which the comparison after the loop needs.
    for (const std::string &line : {std::string("print(fromFile)"), std::string("print(fromE)"),
                                    std::string("load('accents_loaded.tcf'); print(fromLoad)"),
                                    "print('" + mixed + "')"}) {
        LineResult r = run(shell, line);
        EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
        EXPECT_EQ(r.out, utf8) << line;
    }
    // Comparing inside the script rules out differences that the output conversion might hide. The
    // length of 19 is 7 for the first word, 1 for the second é, 2 for 0x80 and 0x81, 2 for the
    // emoji's surrogate pair, 3 for the last bytes and 4 spaces.
    EXPECT_EQ(run(shell, "print(fromFile == fromE && fromE == fromLoad, fromFile.length, fromFile.indexOf('\\ufffd'))").out,
              "true 19 -1\n");
    // A -D option's value, which the machine itself reads.
    EXPECT_EQ(run(shell, "print(environment['tcf.test.text'], java.lang.System.getProperty('tcf.test.text').length())").out,
              "m\xc3\xa9moire \xc3\xa9 9\n");
    TCF_stop(shell);
}

// Output arrives in pieces of at most size - 1 bytes, whole characters only.
TEST_F(RealShell, OutputInPiecesOfTheBuffer) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    // The sizes include the line feed. 600 two-byte characters make 1201 bytes, that is 1022 +
    // 179. With an 'a' in front, the first piece holds 1 + 510 * 2 = 1021 bytes, as one more
    // character would need 1023, and 181 remain. With a buffer of 6 there is room for 5 bytes, so
    // one four-byte character goes out at a time and the last takes the line feed along.
    struct Case {
        std::string print;  // the expression printed (print adds a line feed)
        int size;
        std::vector<int> pieces;
    } cases[] = {
        {"'x'.repeat(1021)", 1023, {1022}},
        {"'x'.repeat(1022)", 1023, {1022, 1}},
        {"'x'.repeat(4999)", 1023, {1022, 1022, 1022, 1022, 912}},
        {"'ab'", 2, {1, 1, 1}},
        {"'\\u00e9'.repeat(600)", 1023, {1022, 179}},
        {"'a' + '\\u00e9'.repeat(600)", 1023, {1021, 181}},  // no character is split
        {"String.fromCharCode(0xD83D, 0xDE00).repeat(3)", 6, {4, 4, 5}},  // a pair is never split
    };
    for (const Case &c : cases) {
        ASSERT_EQ(TCF_process(shell, ("print(" + c.print + ")").c_str()), 0) << c.print;
        std::vector<int> pieces;
        std::string text = drain(shell, 1, c.size, &pieces);
        EXPECT_EQ(pieces, c.pieces) << c.print;
        size_t total = 0;
        for (int n : pieces) total += static_cast<size_t>(n);
        EXPECT_EQ(text.size(), total) << c.print;
    }
    EXPECT_EQ(TCF_process(shell, "print('\\u00e9', String.fromCharCode(0xD83D, 0xDE00))"), 0);
    EXPECT_EQ(drain(shell, 1), "\xC3\xA9 \xF0\x9F\x98\x80\n");
    // The source bytes are put straight into the line: the pair counts as one character, and the
    // lone 0xFF arrives as character 255.
    EXPECT_EQ(run(shell, "print('\xC3\xA9'.length, '\xFF'.charCodeAt(0))").out, "1 255\n");

    // A buffer of one byte asks nothing and leaves the output pending.
    ASSERT_EQ(TCF_process(shell, "print('kept')"), 0);
    char one[1] = {'z'};
    EXPECT_EQ(TCF_getOutput(shell, 1, one, 1), 0);
    EXPECT_EQ(one[0], 'z');
    EXPECT_EQ(drain(shell, 1), "kept\n");
    TCF_stop(shell);
}

TEST_F(RealShell, LongLinesAndLargeOutput) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    std::string literal = "var big = '" + std::string(1 << 20, 'x') + "'; print(big.length)";
    LineResult r = run(shell, literal);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1048576\n");
    // A million open brackets overflow the parser's recursion. That must come back as an ordinary
    // status 2, with the shell still able to run the next statement.
    r = run(shell, std::string(1 << 20, '('));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "input, line 2: Too deep recursion while parsing\n");
    // Each print gives 1023 characters and a line feed, so the total is 3000 * 1024 = 3072000
    // bytes.
    ASSERT_EQ(TCF_process(shell, "for (var i = 0; i < 3000; i++) print('y'.repeat(1023))"), 0);
    std::vector<int> pieces;
    std::string text = drain(shell, 1, 1023, &pieces);
    EXPECT_EQ(text.size(), 3000u * 1024u);
    // The total divided by 1022, rounded up: 3072000 bytes make 3006 pieces. It holds exactly
    // because the text is plain ASCII, so no piece is shortened to keep a character whole.
    EXPECT_EQ(pieces.size(), (text.size() + 1021) / 1022);
    TCF_stop(shell);
}

TEST_F(RealShell, MissingQuarniniThenStartWorks) {
    std::string ini = *install / "quarnini.tcf";
    // The host already exists at this point, so the failure and the recovery show that
    // quarnini.tcf is looked for at every start, not once at creation.
    std::filesystem::rename(ini, ini + ".away");
    tcftest::captureTraces("TC=1");
    EXPECT_STREQ(startFails(), "can't create configuration shell");
    EXPECT_NE(captured().find("TC - 0: Can't find file quarnini.tcf\n"), std::string::npos) << captured();
    std::filesystem::rename(ini + ".away", ini);
    // Drops the traces of the failed start, so the search below sees those of the second one only.
    captured().clear();
    TCF_Shell *shell = start({"one"});
    ASSERT_NE(shell, nullptr);
    // The host puts "-f" and the path of quarnini.tcf in front of the caller's arguments, which is
    // why its definitions are there when the caller's own options run.
    EXPECT_NE(captured().find("TC - 0: JVM arg[0] = -f\n"
                              "TC - 0: JVM arg[1] = " + ini + "\n"
                              "TC - 0: JVM arg[2] = one\n"),
              std::string::npos)
        << captured();
    EXPECT_EQ(run(shell, "print(typeof utils)").out, "object\n");
    TCF_stop(shell);
}

// The configuration library runs when a line first uses one of the names it
// defines, once per shell; a shell whose folders hold none still has utils.
TEST_F(RealShell, TheLibraryRunsWhenFirstUsed) {
    std::string library = *install / "configlib.tci";
    // The print makes the moment of running visible in the output, and utils.extra checks that the
    // library adds to the utils object from quarnini.tcf instead of replacing it.
    install->write("configlib.tci", "print('library runs');\norvane = 'o';\nprog = 'p';\nconfig = {};\n"
                                    "nil = null;\nutils.extra = 'x';\n");
    // The first row uses none of the library's names and must not print "library runs". The second
    // triggers it, and the third must not trigger it again.
    struct Case {
        std::string line, out;
    } cases[] = {
        {"print(1)", "1\n"},
        {"print(typeof orvane, utils.extra, typeof utils.findFile)", "library runs\nstring x function\n"},
        {"print(prog, typeof config, nil)", "p object null\n"},
    };
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    for (const Case &c : cases) {
        LineResult r = run(shell, c.line);
        EXPECT_EQ(r.status, 0) << c.line << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.line;
    }
    TCF_stop(shell);
    // A name written first runs the library too, and keeps what was written.
    shell = start();
    ASSERT_NE(shell, nullptr);
    // The library itself sets nil to null. Printing 7 shows that the script's assignment outlasts
    // the run it set off.
    LineResult r = run(shell, "nil = 7; print(nil, orvane)");
    EXPECT_EQ(r.out, "library runs\n7 o\n") << r.err;
    TCF_stop(shell);

    // Removed before the third shell starts, which also leaves the shared folder without a library
    // for the tests that follow.
    std::filesystem::remove(library);
    shell = start();
    ASSERT_NE(shell, nullptr);
    r = run(shell, "print(typeof utils.importFile, typeof prog)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "function undefined\n");
    // typeof on an unknown name is harmless, as the line before shows. Using the name has to throw
    // like any undefined variable.
    r = run(shell, "orvane.MEM");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("ReferenceError: \"orvane\" is not defined."), std::string::npos) << r.err;
    TCF_stop(shell);
}

// Shells of one host are independent; the thread stays attached while one
// is started, and a thread that is not attached gets status 7.
TEST_F(RealShell, ShellsAndThreads) {
    // Both shells run at once on this thread. A variable set in the first must not be seen in the
    // second, and stopping the first must not disturb the second.
    TCF_Shell *first = start();
    TCF_Shell *second = start();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(run(first, "var v = 1").status, 0);
    EXPECT_EQ(run(second, "print(typeof v)").out, "undefined\n");
    TCF_stop(first);
    EXPECT_EQ(TCF_process(first, "1"), 7);  // a stopped shell's handle
    EXPECT_EQ(run(second, "print('second')").out, "second\n");

    // Starting values that differ from the expected 7 and 0, so calls that never ran can't pass.
    int status = 0, length = -1;
    char buffer[16];
    tcftest::captureTraces("TC=1");
    std::thread other([&] {
        status = TCF_process(second, "print('elsewhere')");
        length = TCF_getOutput(second, 1, buffer, sizeof buffer);
    });
    // The results and the captured traces are read only after the join, so nothing is shared while
    // the other thread runs.
    other.join();
    EXPECT_EQ(status, 7);
    EXPECT_EQ(length, 0);
    // One trace for each of the two calls made on the other thread.
    EXPECT_EQ(captured(), "TC - 0: Thread not attached to JVM\nTC - 0: Thread not attached to JVM\n");

    // This was the last running shell, so stopping it detaches the thread. GetEnv is asked
    // directly, because it reports the state without attaching.
    TCF_stop(second);
    JNIEnv *env = nullptr;
    EXPECT_EQ(host->vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_2), JNI_EDETACHED);
    TCF_Shell *again = start();  // attaches again
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(run(again, "print('again')").out, "again\n");
    TCF_stop(again);
}

TEST_F(RealShell, ASecondMachineIsRefused) {
    const char *error = nullptr;
    // Refused even with no attributes given, and the existing host has to go on working, which the
    // shell below checks.
    EXPECT_EQ(TCF_create(nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error, "JVM already created in this process");
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(run(shell, "print('first host')").out, "first host\n");
    TCF_stop(shell);
}

// The suite's last test: deleting the host stops its shells and gives back
// every byte; the process cannot make another machine.
TEST_F(RealShell, DeleteStopsShellsAndReleasesEverything) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    TCF_delete(host);
    // Cleared at once, so that TearDown skips its byte count and TearDownTestSuite doesn't delete
    // the host again. Any test run after this one would be skipped.
    host = nullptr;
    EXPECT_EQ(TCF_process(shell, "1"), 7);
    EXPECT_EQ(GS_size(), baseline);
    const char *error = nullptr;
    EXPECT_EQ(TCF_create(nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error, "JVM already created in this process");
}

// ---- shells of the tests' own -------------------------------------------

using OddShell = ScenarioHost<kOdd>;

TEST_F(OddShell, ThrowingConstructorLeavesTheHostUsable) {
    EXPECT_STREQ(startFails({"-throw"}), "exception occured");
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    TCF_stop(shell);
}

TEST_F(OddShell, StatusesPassThrough) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    // Numbers come back unchanged, negative ones included, even those that have a meaning
    // elsewhere, such as 7. An exception thrown by the shell turns into status 1, and a null line
    // gives 7.
    std::pair<const char *, int> cases[] = {{"0", 0}, {"2", 2}, {"7", 7}, {"-3", -3}, {"throw", 1}};
    for (const auto &[line, status] : cases) EXPECT_EQ(TCF_process(shell, line), status) << line;
    EXPECT_EQ(TCF_process(shell, nullptr), 7);
    TCF_stop(shell);
}

// A shell that hands out more than it was asked for: the text is cut to the
// buffer (whole characters) and reported, and its full length returned.
TEST_F(OddShell, OutputLongerThanTheBuffer) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    tcftest::captureTraces("TC=");
    char buffer[1023];
    // This shell takes the stream number as the amount to hand out. Of 5000 characters, 1022 fit
    // beside the terminator, but the return value is still 5000.
    EXPECT_EQ(TCF_getOutput(shell, 5000, buffer, sizeof buffer), 5000);
    EXPECT_EQ(std::string(buffer), std::string(1022, 'y'));
    EXPECT_NE(captured().find("assertion violation: tcf, line "), std::string::npos);
    // A negative number gives two-byte characters: 600 of them are 1200 bytes. A buffer of 1022
    // has room for 1021, so 510 whole characters, 1020 bytes, are kept and the odd byte stays
    // unused.
    EXPECT_EQ(TCF_getOutput(shell, -600, buffer, 1022), 1200);
    EXPECT_EQ(std::strlen(buffer), 1020u);  // 510 two-byte characters
    // The exact fit: 1022 bytes and the terminator fill the buffer with nothing cut.
    EXPECT_EQ(TCF_getOutput(shell, 1022, buffer, sizeof buffer), 1022);
    EXPECT_EQ(TCF_getOutput(shell, 0, buffer, sizeof buffer), 0);  // null
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(TCF_getOutput(shell, INT_MIN, buffer, sizeof buffer), 0);  // threw
    EXPECT_STREQ(buffer, "");
    TCF_stop(shell);
}

TEST_F(OddShell, ExitThatThrowsIsReported) {
    TCF_Shell *shell = start();
    ASSERT_NE(shell, nullptr);
    // This only prepares the shell and succeeds. The exception comes when the shell is stopped, so
    // the capture begins just before TCF_stop.
    EXPECT_EQ(TCF_process(shell, "exit-throws"), 0);
    tcftest::captureTraces("TC=");
    TCF_stop(shell);
    EXPECT_NE(captured().find("assertion violation: tcf, line "), std::string::npos);
    // A stop that went wrong must not keep the host from starting another shell.
    shell = start();
    ASSERT_NE(shell, nullptr);
    TCF_stop(shell);
}

using BrokenShell = ScenarioHost<kBroken>;

TEST_F(BrokenShell, MissingMemberIsAnException) {
    // Tried twice, because the failed lookup has to leave the host in a state where the next start
    // fails in the same way, with the same message and trace.
    for (int attempt = 0; attempt < 2; attempt++) {
        tcftest::captureTraces("TC=1");
        EXPECT_STREQ(startFails(), "exception occured");
        EXPECT_NE(captured().find("TC - 0: Can't find method getOutput()\n"), std::string::npos) << captured();
    }
}

// ---- installations without one of the jars ---------------------------------

using NoConfigJar = ScenarioHost<kNoConfigJar>;

TEST_F(NoConfigJar, TheShellClassIsMissing) {
    tcftest::captureTraces("TC=1");
    EXPECT_STREQ(startFails(), "exception occured");
    EXPECT_NE(captured().find("TC - 0: Can't find class config/Shell\n"), std::string::npos) << captured();
}

using NoRhino = ScenarioHost<kNoRhino>;

TEST_F(NoRhino, TheShellCannotBeMade) {
    EXPECT_STREQ(startFails(), "exception occured");
    // Arguments make no difference, since the shell object can't be created to receive them.
    EXPECT_STREQ(startFails({"-e", "print(1)"}), "exception occured");
}

// ---- the staged installation ------------------------------------------------

// The host as the script server sets it up: the installation's ynktools and
// its shelf of jars, ynktools as the root folder.
class StagedInstall : public JvmHost {
protected:
    static void SetUpTestSuite() {
        std::string tools = testutil::stagedRoot() + "/" ORV_LAYOUT_YNKTOOLS;
        std::string missing;
        for (const char *part : {"jre", "quarnini.tcf", "packages/ynk/shelf/java/js.jar",
                                 "packages/ynk/shelf/java/config.jar"}) {
            // Collects every missing part instead of stopping at the first, so the skip message
            // gives the complete list.
            if (!std::filesystem::exists(tools + "/" + part)) missing += std::string(" ynktools/") + part;
        }
        if (!missing.empty()) {
            // Returning without a host makes SetUp skip the tests with this text, so a tree that
            // hasn't been staged gives skips and not failures.
            skipReason = testutil::notStaged(ORV_LAYOUT_YNKTOOLS) + ": it lacks" + missing;
            return;
        }
        // Here the jars lie in the shelf folder and not beside the runtime, so both folders go on
        // the search list.
        createHostIn({tools, tools + "/packages/ynk/shelf/java"}, {"js.jar", "config.jar"}, {}, 0, tools.c_str());
    }
};

TEST_F(StagedInstall, ShellStartsWithItsQuarnini) {
    std::string tools = testutil::stagedRoot() + "/" ORV_LAYOUT_YNKTOOLS;
    TCF_Shell *shell = start({"-e", "environment['X']='staged'"});
    ASSERT_NE(shell, nullptr);
    LineResult r = run(shell, "print(environment['X'], typeof utils.importFile, environment['config.rootDir'])");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "staged function " + tools + "\n");
    // The entry is compared as it is written, with its "/../" left in, so the host must build it
    // from the shelf folder without tidying the path.
    r = run(shell, "print(environment['java.library.path'].split(':').indexOf('" + tools +
                       "/packages/ynk/shelf/java/../bin') >= 0)");
    EXPECT_EQ(r.out, "true\n");  // where the installation keeps libjcdb.so
    TCF_stop(shell);
}

}  // namespace
