// Script shell host: the virtual machine's option list, built without a
// virtual machine: attributes and environment in, exact options out.
#include "gs.h"
#include "tcf_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using tcftest::captured;
using tcftest::ScratchFolder;

// Stands in for the process environment: build() hands testEnv to the code under test, so real
// variables of the machine cannot change a result. SetUp clears it, and the table test replaces it
// whole for each case, so no variable carries over.
std::map<std::string, std::string> environment;

// Gives null for a name that is not in the map, but "" for one stored with an empty text. The
// table depends on the difference: YNKPATH set to "" must give the option "-DYNKPATH=", while no
// YNKPATH must give no such option. The pointer leads into the map, so the map must not change
// while build() runs.
const char *testEnv(const char *name) {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

// The two hooks are never meant to run; the table test only compares their addresses with the
// extraInfo of the "exit" and "abort" options.
void exitHook(int) {}
void abortHook() {}

// A copy of the option list that stays valid after the owned texts are freed. texts and extras run
// in parallel: extras[i] belongs to texts[i]. error is null on success.
struct Options {
    std::vector<std::string> texts;
    std::vector<void *> extras;
    const char *error = nullptr;
};

// Runs the two steps in the order they need: scanOptions fills `passed` from the caller's options,
// and buildOptions then reads it. If the scan fails, the result carries the error and empty lists,
// and the second step does not run.
Options build(const TCF_Attrs &attrs, const char *script = nullptr) {
    tcf::PassedOptions passed;
    Options result;
    result.error = tcf::scanOptions(attrs.options, passed);
    if (result.error != nullptr) return result;
    tcf::OwnedOptions owned;
    std::vector<tcf::VmOption> options;
    result.error = tcf::buildOptions(script, attrs, passed, testEnv, owned, options);
    // Texts are copied into strings here, before freeOwnedOptions, because an option's text may
    // lie in memory which that call releases.
    for (const tcf::VmOption &o : options) {
        result.texts.push_back(o.text);
        result.extras.push_back(o.extraInfo);
    }
    // Reached after a failed buildOptions too, so a list that was only partly built is released as
    // well and the size check in TearDown holds for the error cases.
    tcf::freeOwnedOptions(owned);
    return result;
}

class OptionList : public ::testing::Test {
protected:
    // Makes a folder below `base` whose path has exactly `length` characters.
    std::string folderOfLength(const std::string &base, size_t length) {
        constexpr size_t kPart = 200;  // below any file system's limit for one name
        std::string path = base;
        while (path.size() < length) {
            size_t room = length - path.size() - 1;
            if (room > kPart && room < kPart + 2) room = kPart - 10;  // never leave one character alone
            path += "/" + std::string(std::min(room, kPart), 'k');
        }
        std::filesystem::create_directories(path);
        EXPECT_EQ(path.size(), length);
        EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
        return path;
    }
    void SetUp() override {
        TCF_init();
        environment.clear();
        jars = scratch.mkdir("jars");
        scratch.write("jars/js.jar", "");
        scratch.write("jars/config.jar", "");
        debugJars = scratch.mkdir("debug");
        scratch.write("debug/jsd.jar", "");
        empty = scratch.mkdir("empty");
        kor = scratch.mkdir("kor");
        baseline = GS_size();
    }
    void TearDown() override {
        EXPECT_EQ(GS_size(), baseline);
        tcftest::stopCapturing();
        TCF_exit();
    }
    ScratchFolder scratch;
    std::string jars, debugJars, empty, kor;
    size_t baseline = 0;
};

// Every step of the list in one table: what goes in, the options that come
// out, in their order.
TEST_F(OptionList, OrderAndContent) {
    std::string missing = scratch / "no-such-folder";
    // Real folders whose -Dconfig.korRoot= option has 1667 characters (it
    // fits with its NUL) and 1668 (it does not).
    const std::string korOption = "-Dconfig.korRoot=";
    std::string exactKor = folderOfLength(kor + "/exact", 1667 - korOption.size());
    std::string longKor = folderOfLength(kor + "/long", 1668 - korOption.size());
    struct Case {
        const char *what;
        std::vector<std::string> dirs = {};
        std::vector<std::string> jars = {};  // empty: the defaults
        std::vector<std::string> options = {};
        std::map<std::string, std::string> env = {};
        const char *script = nullptr;
        const char *rootDir = ".";
        const char *classPath = nullptr;
        const char *libPath = nullptr;
        int16_t debug = 0;
        bool hooks = false;
        const char *gopts = "";
        std::vector<std::string> expect = {};
    };
    const std::string lib = "-Djava.library.path=.:";
    std::vector<Case> cases = {
        {.what = "defaults over one folder",
         .dirs = {jars},
         .expect = {"-Djava.class.path=" + jars + "/js.jar:" + jars + "/config.jar:",
                    lib + jars + ":" + jars + "/../bin:", "-Dconfig.scriptName=",
                    "-Dconfig.rootDir=.", "-Dconfig.path=" + jars + ";", "-Dconfig.gopts=",
                    "vfprintf"}},
        {.what = "no jars anywhere: an empty class path",
         .dirs = {empty},
         .expect = {"-Djava.class.path=", lib, "-Dconfig.scriptName=", "-Dconfig.rootDir=.",
                    "-Dconfig.path=" + empty + ";", "-Dconfig.gopts=", "vfprintf"}},
        {.what = "every attribute given",
         .dirs = {empty, jars},
         .jars = {"config.jar", "js.jar", "none.jar"},
         .options = {"-Xmx64m", "-Dconfig.importPath=/imp"},
         .script = "/tmp/app.tcf",
         .rootDir = "/root dir",
         .classPath = "/extra/a.jar",
         .libPath = "/first",
         .hooks = true,
         .gopts = "-g a b",
         .expect = {"-Xmx64m", "-Dconfig.importPath=/imp",
                    "-Djava.class.path=" + jars + "/config.jar:" + jars + "/js.jar:/extra/a.jar",
                    "-Djava.library.path=/first:/root dir:" + jars + ":" + jars + "/../bin:.",
                    "-Dconfig.scriptName=/tmp/app.tcf", "-Dconfig.rootDir=/root dir",
                    "-Dconfig.path=" + empty + ";" + jars + ";", "-Dconfig.gopts=-g a b",
                    "vfprintf", "exit", "abort"}},
        {.what = "debug with jsd.jar found",
         .dirs = {debugJars, jars},
         .debug = 1,
         .expect = {"-Djava.class.path=" + debugJars + "/jsd.jar:" + jars + "/config.jar:",
                    lib + jars + ":" + jars + "/../bin:", "-Dconfig.scriptName=",
                    "-Dconfig.rootDir=.", "-Dconfig.path=" + debugJars + ";" + jars + ";",
                    "-Dconfig.gopts=", "vfprintf"}},
        {.what = "debug without jsd.jar keeps js.jar",
         .dirs = {empty},
         .jars = {"js.jar"},
         .classPath = "/x.jar",
         .debug = 1,
         .expect = {"-Djava.class.path=/x.jar", lib, "-Dconfig.scriptName=", "-Dconfig.rootDir=.",
                    "-Dconfig.path=" + empty + ";", "-Dconfig.gopts=", "vfprintf"}},
        {.what = "KOR_DIR and YNKPATH",
         .dirs = {empty},
         .env = {{"KOR_DIR", kor}, {"YNKPATH", "/y1;/y2"}},
         .expect = {"-Djava.class.path=", lib, "-Dconfig.scriptName=", "-Dconfig.rootDir=.",
                    "-Dconfig.path=" + empty + ";", "-Dconfig.korRoot=" + kor, "-DYNKPATH=/y1;/y2",
                    "-Dconfig.gopts=", "vfprintf"}},
        {.what = "KOR_DIR: the first folder when it exists",
         .dirs = {empty},
         .env = {{"KOR_DIR", kor + ";" + missing}, {"YNKPATH", ""}},
         .expect = {"-Djava.class.path=", lib, "-Dconfig.scriptName=", "-Dconfig.rootDir=.",
                    "-Dconfig.path=" + empty + ";", "-Dconfig.korRoot=" + kor, "-DYNKPATH=",
                    "-Dconfig.gopts=", "vfprintf"}},
        {.what = "KOR_DIR: nothing when the first folder does not exist",
         .dirs = {empty},
         .env = {{"KOR_DIR", missing + ";" + kor}},
         .expect = {"-Djava.class.path=", lib, "-Dconfig.scriptName=", "-Dconfig.rootDir=.",
                    "-Dconfig.path=" + empty + ";", "-Dconfig.gopts=", "vfprintf"}},
        {.what = "KOR_DIR: nothing when its first folder is empty",
         .dirs = {empty},
         .env = {{"KOR_DIR", ";" + kor}},
         .expect = {"-Djava.class.path=", lib, "-Dconfig.scriptName=", "-Dconfig.rootDir=.",
                    "-Dconfig.path=" + empty + ";", "-Dconfig.gopts=", "vfprintf"}},
        {.what = "exactly -Dconfig.korRoot= suppresses the root option and is not passed on",
         .dirs = {empty},
         .options = {"-Dconfig.korRoot="},
         .env = {{"KOR_DIR", kor}},
         .expect = {"-Djava.class.path=", lib, "-Dconfig.scriptName=", "-Dconfig.rootDir=.",
                    "-Dconfig.path=" + empty + ";", "-Dconfig.gopts=", "vfprintf"}},
        {.what = "root and YNKPATH supplied by the options win",
         .dirs = {empty},
         .options = {"-Dconfig.korRoot=/mine", "-DYNKPATH=/ours"},
         .env = {{"KOR_DIR", kor}, {"YNKPATH", "/theirs"}},
         .expect = {"-Dconfig.korRoot=/mine", "-DYNKPATH=/ours", "-Djava.class.path=", lib,
                    "-Dconfig.scriptName=", "-Dconfig.rootDir=.", "-Dconfig.path=" + empty + ";",
                    "-Dconfig.gopts=", "vfprintf"}},
        {.what = "gopts of 1635 characters is left out",
         .dirs = {},
         .rootDir = "/r",
         .gopts = nullptr,  // filled below
         .expect = {"-Djava.class.path=", "-Djava.library.path=/r:.", "-Dconfig.scriptName=",
                    "-Dconfig.rootDir=/r", "-Dconfig.path=", "vfprintf"}},
    };
    std::string gopts1635(1635, 'g');
    cases.back().gopts = gopts1635.c_str();
    std::string tooLong = "KOR_DIR: nothing when the option would not fit";
    cases.push_back(cases[8]);
    cases.back().what = tooLong.c_str();
    cases.back().env = {{"KOR_DIR", longKor}};
    std::string exact = "KOR_DIR: an option of 1667 characters fits";
    cases.push_back(cases[5]);
    cases.back().what = exact.c_str();
    cases.back().env = {{"KOR_DIR", exactKor}, {"YNKPATH", "/y1;/y2"}};
    cases.back().expect[5] = korOption + exactKor;
    ASSERT_EQ(cases.back().expect[5].size(), 1667u);

    for (const Case &c : cases) {
        std::vector<const char *> dirs, jarList, options;
        for (const std::string &d : c.dirs) dirs.push_back(d.c_str());
        dirs.push_back(nullptr);
        for (const std::string &j : c.jars) jarList.push_back(j.c_str());
        jarList.push_back(nullptr);
        for (const std::string &o : c.options) options.push_back(o.c_str());
        options.push_back(nullptr);
        TCF_Attrs attrs = TCF_ATTRS;
        attrs.dirs = dirs.data();
        if (!c.jars.empty()) attrs.jars = jarList.data();
        attrs.options = options.data();
        attrs.rootDir = c.rootDir;
        attrs.classPath = c.classPath;
        attrs.libPath = c.libPath;
        attrs.debug = c.debug;
        attrs.gopts = c.gopts;
        if (c.hooks) {
            attrs.exitFxn = exitHook;
            attrs.abortFxn = abortHook;
        }
        environment = c.env;
        Options got = build(attrs, c.script);
        EXPECT_EQ(got.error, nullptr) << c.what;
        EXPECT_EQ(got.texts, c.expect) << c.what;
        if (got.texts.size() == c.expect.size() && c.hooks) {
            size_t n = got.extras.size();
            EXPECT_EQ(got.extras[n - 3], reinterpret_cast<void *>(&tcf::vmMessage)) << c.what;
            EXPECT_EQ(got.extras[n - 2], reinterpret_cast<void *>(&exitHook)) << c.what;
            EXPECT_EQ(got.extras[n - 1], reinterpret_cast<void *>(&abortHook)) << c.what;
        }
    }
}

TEST_F(OptionList, GoptsJustBelowTheLimitIsPassed) {
    std::string gopts(1634, 'g');
    TCF_Attrs attrs = TCF_ATTRS;
    attrs.gopts = gopts.c_str();
    Options got = build(attrs);
    // Fatal on failure, because the next line indexes from the end. The gopts option is second to
    // last, just before "vfprintf", as no hooks are set. At 1634 characters the whole option is
    // 1649 long.
    ASSERT_GE(got.texts.size(), 2u);
    EXPECT_EQ(got.texts[got.texts.size() - 2], "-Dconfig.gopts=" + gopts);
}

// Class path: a jar that would make the text 1539 characters or more ends
// the list; classPath still joins when it fits.
TEST_F(OptionList, ClassPathStopsAtItsLimit) {
    // Folders about 880 characters long, so that two jars fit and the third does not.
    auto padded = [&](char c) {
        // Five nested folders of 170 characters, 854 with the slashes, because a single file name
        // is commonly limited to 255 bytes.
        std::string part(170, c), name = part + "/" + part + "/" + part + "/" + part + "/" + part;
        scratch.write(name + "/" + (c == 'a' ? "one.jar" : "two.jar"), "");
        return scratch / name;
    };
    std::string padA = padded('a');
    std::string padB = padded('b');
    const char *dirs[] = {padA.c_str(), padB.c_str(), jars.c_str(), nullptr};
    // config.jar comes last to show that the list ends at two.jar: its own short path is not tried
    // after the first jar that does not fit.
    const char *jarList[] = {"one.jar", "js.jar", "two.jar", "config.jar", nullptr};
    TCF_Attrs attrs = TCF_ATTRS;
    attrs.dirs = dirs;
    attrs.jars = jarList;
    attrs.classPath = "/c";
    std::string one = padA + "/one.jar:", js = jars + "/js.jar:";
    // Checks the test's own premise, since the length of the temporary folder's path differs
    // between systems. The 9 in the next check is the length of "/two.jar:".
    ASSERT_LT(one.size() + js.size(), 1539u);
    ASSERT_GE(one.size() + js.size() + padB.size() + 9, 1539u);
    tcftest::captureTraces("TC=6");
    Options got = build(attrs);
    EXPECT_EQ(got.texts.at(0), "-Djava.class.path=" + one + js + "/c");
    EXPECT_EQ(captured(), "TC - 0: truncating CLASSPATH: not enough space\n");
}

// config.path: folders join while the option stays shorter than 1667
// characters; the first that does not fit ends it.
TEST_F(OptionList, ConfigPathStopsAtItsLimit) {
    std::string prefix = "-Dconfig.path=";
    std::string first(1666 - prefix.size() - 1, 'x');  // with its ";": 1666 characters
    std::string second = "y";
    const char *fits[] = {first.c_str(), nullptr};
    const char *over[] = {first.c_str(), second.c_str(), "z", nullptr};
    TCF_Attrs attrs = TCF_ATTRS;
    attrs.jars = nullptr;
    attrs.dirs = fits;
    EXPECT_EQ(build(attrs).texts.at(4), prefix + first + ";");
    // A folder that would make the option exactly 1667 characters is left out.
    std::string exact = first + "x";
    const char *atLimit[] = {exact.c_str(), "z", nullptr};
    attrs.dirs = atLimit;
    EXPECT_EQ(build(attrs).texts.at(4), prefix);
    const char *afterFirst[] = {first.c_str(), "", nullptr};  // "" and its ";" make 1667
    attrs.dirs = afterFirst;
    EXPECT_EQ(build(attrs).texts.at(4), prefix + first + ";");
    attrs.dirs = over;
    EXPECT_EQ(build(attrs).texts.at(4), prefix + first + ";");
    std::string shorter(first.size() - 2, 'x');  // leaves room for "y;"
    const char *both[] = {shorter.c_str(), second.c_str(), "z", nullptr};
    attrs.dirs = both;
    EXPECT_EQ(build(attrs).texts.at(4), prefix + shorter + ";y;");
}

// The limit counts the caller's options that are passed on; the options which buildOptions adds
// itself come on top, so 53 still succeeds.
TEST_F(OptionList, AtMostFiftyThreeOptionsGoToTheMachine) {
    std::vector<const char *> options(53, "-Dx=1");
    options.push_back(nullptr);
    TCF_Attrs attrs = TCF_ATTRS;
    attrs.options = options.data();
    EXPECT_EQ(build(attrs).error, nullptr);
    // Overwrites the null end mark with a 54th option, then adds a new mark. The push may move the
    // array, so attrs.options is set again below.
    options.back() = "-Dx=2";
    options.push_back(nullptr);
    attrs.options = options.data();
    EXPECT_STREQ(build(attrs).error, "too many options for JVM");
    options[0] = "-Dconfig.korRoot=";  // not passed on, so 53 again
    EXPECT_EQ(build(attrs).error, nullptr);
}

TEST_F(OptionList, OutOfMemory) {
    TCF_Attrs attrs = TCF_ATTRS;
    environment = {{"YNKPATH", "/y"}};
    // The failure is aimed by position: 0 hits the first allocation and 1 the second. A new
    // allocation earlier in buildOptions would shift both targets. Losing the library path is an
    // error, while losing YNKPATH only drops that option.
    GS_failAfter(0, 1);  // the library path text
    EXPECT_STREQ(build(attrs).error, "can't create JVM library path");
    // Capturing starts after the first failure, so the text compared at the end comes from the
    // second build alone.
    tcftest::captureTraces("TC=6");
    GS_failAfter(1, 1);  // the YNKPATH text: the variable is ignored
    Options got = build(attrs);
    GS_failAfter(-1, 0);
    EXPECT_EQ(got.error, nullptr);
    for (const std::string &text : got.texts) EXPECT_EQ(text.find("-DYNKPATH"), std::string::npos);
    EXPECT_EQ(captured(), "TC - 0: ignoring YNKPATH environment variable: out of memory\n");
}

}  // namespace
