// Options file utility: options taken apart, generated and read files,
// copies with relative paths made absolute, environment references, and
// the message boxes of each failure, as recorded in the UI log.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "support.h"

namespace {

constexpr const char kGenerated[] = "# GENERATED FILE -- DO NOT EDIT!\n";

class TcfOpts : public ::testing::Test {
protected:
    std::string at(const std::string &name) const { return (scratch / name).string(); }
    std::string s() const { return scratch.path().string(); }

    Scratch scratch;
    UiLog log;
    CTcfOptsUtil util;
};

// While alive, files this process writes may not grow beyond `bytes`
// (writes beyond fail with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

TEST_F(TcfOpts, ExtractOptionTakesOptionsApart) {
    struct Case {
        const char *line;
        const char *prefix;
        int start;
        int result;
        const char *name;
        const char *value;
    };
    const char *two = "-Dconfig.importPath=C:/a;C:/b; -Dx=\"a b\"";
    const Case cases[] = {
        {two, "-D", 0, 30, "config.importPath", "C:/a;C:/b"},
        {two, "-D", 30, 39, "x", "a b"},
        {two, "-D", 39, -1, "", ""},
        {"-Da=b", "-D", 0, 5, "a", "b"},
        {"-Da=x;; -Db=y", "-D", 0, 7, "a", "x"},
        {"-Da=\"q;\" ", "-D", 0, 7, "a", "q"},
        {"-Da=\"no end ;", "-D", 0, 13, "a", "no end"},
        {"text -Dk=v", "-D", 0, 10, "k", "v"},
        {"--opt=1", "--", 0, 7, "opt", "1"},
        {"-Dx= -Dy=1", "-D", 0, -1, "", ""},  // an empty value is no option
        {"-D=v", "-D", 0, -1, "", ""},
        {"-Dnoequals", "-D", 0, -1, "", ""},
        {"no options here", "-D", 0, -1, "", ""},
        {"-Da=b", "-D", -1, -1, "", ""},
        {"-Da=b", "-D", 6, -1, "", ""},
        {"", "-D", 0, -1, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " from " + std::to_string(c.start));
        CString name = "stale", value = "stale";
        EXPECT_EQ(util.ExtractOption(c.line, c.prefix, c.start, name, value), c.result);
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(std::string(value), c.value);
    }
}

TEST_F(TcfOpts, ExtractOptionChainsThroughALine) {
    const char *line = "-Dconfig.importPath=../lib; -Dx=\"a b\" -Dc=x;y; -Dlast=1";
    std::vector<std::string> found;
    CString name, value;
    for (int at = 0; (at = util.ExtractOption(line, "-D", at, name, value)) >= 0;)
        found.push_back(std::string(name) + "=" + std::string(value));
    EXPECT_EQ(found, (std::vector<std::string>{"config.importPath=../lib", "x=a b", "c=x;y", "last=1"}));
}

TEST_F(TcfOpts, CreateWritesTheTwoGeneratedLinesBesideTheScript) {
    struct Case {
        std::string script;
        std::string importPath;
        std::string optionsFile;
        std::string line;
    };
    fs::create_directories(scratch / "w/x.tcf.d");
    const Case cases[] = {
        {at("w/a.tcf"), "/lib/x", at("w/a.tco"), "-Dconfig.importPath=/lib/x;"},
        {at("w/b.tcf"), "C:\\lib\\x", at("w/b.tco"), "-Dconfig.importPath=C:/lib/x;"},
        {s() + "\\w\\c.tcf", "", at("w/c.tco"), "-Dconfig.importPath=;"},
        // every ".tcf" of the path changes, a folder's too
        {at("w/x.tcf.d/d.tcf"), "/p", at("w/x.tco.d/d.tco"), "-Dconfig.importPath=/p;"},
    };
    fs::create_directories(scratch / "w/x.tco.d");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(util.CreateLocalOptionsFile(c.script.c_str(), c.importPath.c_str()), 1);
        EXPECT_EQ(readFile(c.optionsFile), kGenerated + c.line + "\n");
    }
    // An existing options file is replaced; nothing is left beside it.
    writeFile(scratch / "w/a.tco", "old\n");
    EXPECT_EQ(util.CreateLocalOptionsFile(at("w/a.tcf").c_str(), "/new"), 1);
    EXPECT_EQ(readFile(scratch / "w/a.tco"), std::string(kGenerated) + "-Dconfig.importPath=/new;\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "w"), fs::directory_iterator()), 5);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TcfOpts, CreateThatFailsReportsAndLeavesTheOldFileWhole) {
    EXPECT_EQ(util.CreateLocalOptionsFile(at("missing/a.tcf").c_str(), "/lib"), 0);
    EXPECT_EQ(log.only(), "Config\terror\tUnable to create file " + at("missing/a.tco"));

    // A write that fails half-way (the file size limit) keeps the old file.
    writeFile(scratch / "a.tco", "# mine\n-Dconfig.importPath=/kept;\n");
    std::string longPath(400, 'p');
    int result;
    {
        FileSizeLimit limit(300);
        result = util.CreateLocalOptionsFile(at("a.tcf").c_str(), longPath.c_str());
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(scratch / "a.tco"), "# mine\n-Dconfig.importPath=/kept;\n");
    EXPECT_EQ(log.lines().back(), "Config\terror\tUnable to create file " + at("a.tco"));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

TEST_F(TcfOpts, ReadFindsTheFirstOptionsLine) {
    struct Case {
        const char *name;
        std::string content;
        const char *options;
    };
    const Case cases[] = {
        {"generated", std::string(kGenerated) + "-Dconfig.importPath=/lib;\n", "-Dconfig.importPath=/lib;"},
        {"skips", "\n# -Dcomment=1\nno option\n-Da=1 -Db=2\n-Dsecond=1\n", "-Da=1 -Db=2"},
        {"crlf", "# c\r\n\r\n-Da=1\r\n", "-Da=1"},
        {"no line end", "-Da=1", "-Da=1"},
        {"none", "# only comments\n\nplain\n", ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(scratch / (std::string(c.name) + ".tco"), c.content);
        CString options = "stale";
        EXPECT_EQ(util.ReadLocalOptions(at(std::string(c.name) + ".tcf").c_str(), options), 1);
        EXPECT_EQ(std::string(options), c.options);
    }
    CString options = "stale";
    EXPECT_EQ(util.ReadLocalOptions((s() + "\\generated.tcf").c_str(), options), 1);
    EXPECT_EQ(std::string(options), "-Dconfig.importPath=/lib;");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TcfOpts, ReadReportsEverythingButAMissingFile) {
    CString options = "stale";
    EXPECT_EQ(util.ReadLocalOptions(at("absent.tcf").c_str(), options), 0);
    EXPECT_TRUE(options.IsEmpty());
    EXPECT_TRUE(log.lines().empty());

    fs::create_directories(scratch / "dir.tco");
    writeFile(scratch / "big.tco", "");
    fs::resize_file(scratch / "big.tco", (16 << 20) + 1);  // sparse: costs no disk
    struct Case {
        const char *script;
        std::string message;
    };
    const Case cases[] = {
        {"nofolder/a.tcf", "Config\terror\tFailed to open " + at("nofolder/a.tco")},
        {"dir.tcf", "Config\terror\tFailed to open " + at("dir.tco")},
        {"big.tcf", "Config\terror\tMemory error. File: " + at("big.tco") + " may be too large to read."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        options = "stale";
        EXPECT_EQ(util.ReadLocalOptions(at(c.script).c_str(), options), 1);
        EXPECT_TRUE(options.IsEmpty());
        EXPECT_EQ(log.lines().back(), c.message);
    }
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(TcfOpts, ResolveRelativePathsMakesDottedEntriesAbsoluteAndDropsMissingOnes) {
    fs::create_directories(scratch / "w");
    fs::create_directories(scratch / "lib");
    fs::create_directories(scratch / "x.y");
    std::string opts = at("w/a.tco");
    struct Case {
        std::string list;
        std::string result;
    };
    const Case cases[] = {
        {"/a/b;/c; ;", "/a/b;/c"},                 // no dot: trimmed only
        {"C:\\x;D:\\y;", "C:/x;D:/y"},
        {"../lib;", s() + "/lib"},
        {"../lib;../missing;/abs/dir", s() + "/lib;/abs/dir"},
        {".", s() + "/w"},
        {"..\\lib", s() + "/lib"},
        {at("x.y") + ";" + at("lib"), at("lib")},  // a dotted absolute entry is taken as relative
        {"../missing", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(std::string(util.ResolveRelativePaths(opts.c_str(), c.list.c_str())), c.result);
    }
}

TEST_F(TcfOpts, CopyRebuildsTheOptionsLineAndKeepsEveryOtherLine) {
    fs::create_directories(scratch / "w");
    fs::create_directories(scratch / "v");
    fs::create_directories(scratch / "lib");
    fs::create_directories(scratch / "my lib");
    fs::create_directories(scratch / "x.y");
    struct Case {
        std::string options;
        std::string copied;
    };
    const Case cases[] = {
        {"-Dconfig.importPath=../lib;", "-Dconfig.importPath=" + s() + "/lib"},
        {"-Dconfig.importPath=../lib;../missing;/abs/dir", "-Dconfig.importPath=" + s() + "/lib;/abs/dir"},
        {"-Dp=" + at("lib") + ";" + at("x.y"), "-Dp=" + at("lib")},
        {"-Dp=../nothing -Dx=hello -Dy=\"a b\"", "-Dp=../nothing -Dx=hello -Dy=\"a b\""},
        {"-Dq=\"../my lib;\"", "-Dq=\"" + s() + "/my lib\""},
        {"-Dconfig.importPath=./;", "-Dconfig.importPath=" + s() + "/w"},
        {"-Da=1 junk   ", "-Da=1"},
        // an option without a value is kept, and so are the ones after it
        {"-Dempty= -Dconfig.importPath=../lib", "-Dempty= -Dconfig.importPath=" + s() + "/lib"},
        // a value that starts with a space keeps its quotes, or it would end there
        {"-Dy=\" lead\" -Dz=1", "-Dy=\" lead\" -Dz=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        writeFile(scratch / "w/a.tco", "# first\n\n" + c.options + "\n# after\nmore\n");
        EXPECT_EQ(util.CopyLocalOptionsFile(at("w/a.tcf").c_str(), at("v/b.tcf").c_str()), 1);
        EXPECT_EQ(readFile(scratch / "v/b.tco"), "# first\n\n" + c.copied + "\n# after\nmore\n");
    }
    // Windows line ends stay as they are.
    writeFile(scratch / "w/a.tco", "# first\r\n-Dconfig.importPath=../lib;\r\n# after\r\n");
    EXPECT_EQ(util.CopyLocalOptionsFile(at("w/a.tcf").c_str(), at("v/b.tcf").c_str()), 1);
    EXPECT_EQ(readFile(scratch / "v/b.tco"), "# first\r\n-Dconfig.importPath=" + s() + "/lib\r\n# after\r\n");
    // NUL bytes are copied like any other, and the options line stays on a
    // line of its own after the comment that holds one.
    const std::string withNuls("# GENERATED\0 FILE\n-Dconfig.importPath=../lib;\n# tail\0x\n", 55);
    writeFile(scratch / "w/n.tco", withNuls);
    EXPECT_EQ(util.CopyLocalOptionsFile(at("w/n.tcf").c_str(), at("v/n.tcf").c_str()), 1);
    EXPECT_EQ(readFile(scratch / "v/n.tco"), std::string("# GENERATED\0 FILE\n", 18) + "-Dconfig.importPath=" + s() +
                                                 "/lib\n" + std::string("# tail\0x\n", 9));
    // A copy onto itself rewrites the file in place.
    EXPECT_EQ(util.CopyLocalOptionsFile(at("w/a.tcf").c_str(), at("w/a.tcf").c_str()), 1);
    EXPECT_EQ(readFile(scratch / "w/a.tco"), "# first\r\n-Dconfig.importPath=" + s() + "/lib\r\n# after\r\n");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TcfOpts, CopyThatCannotReadOrWriteReportsAndTouchesNothing) {
    fs::create_directories(scratch / "w");
    EXPECT_EQ(util.CopyLocalOptionsFile(at("w/none.tcf").c_str(), at("w/b.tcf").c_str()), 0);
    EXPECT_EQ(log.only(), "Config\terror\tFailed to open " + at("w/none.tco"));
    EXPECT_FALSE(fs::exists(scratch / "w/b.tco"));

    writeFile(scratch / "w/a.tco", "-Dx=" + std::string(400, 'v') + "\n");
    writeFile(scratch / "w/b.tco", "# old\n-Dy=1\n");
    int result;
    {
        FileSizeLimit limit(300);
        result = util.CopyLocalOptionsFile(at("w/a.tcf").c_str(), at("w/b.tcf").c_str());
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(scratch / "w/b.tco"), "# old\n-Dy=1\n");
    EXPECT_EQ(log.lines().back(), "Config\terror\tFailed to open " + at("w/b.tco"));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "w"), fs::directory_iterator()), 2);
}

TEST_F(TcfOpts, EnvironmentReferencesAreReplacedOrReported) {
    EnvVar a("ORV_TEST_A", "/opt/a");
    EnvVar b("ORV_TEST_B", "C:\\x\\y");
    EnvVar none1("ORV_TEST_NONE1", nullptr);
    EnvVar none2("ORV_TEST_NONE2", nullptr);
    const char *singular =
        "Config\tinformation\tThe following environment variable could not be resolved:\\n\\n"
        "ORV_TEST_NONE1\\n\\nPlease verify that it has been set.";
    struct Case {
        const char *text;
        const char *result;
        const char *box;  // "" when none
    };
    const Case cases[] = {
        {"%ORV_TEST_A%/lib", "/opt/a/lib", ""},
        {"%ORV_TEST_B%;%ORV_TEST_A%;%ORV_TEST_B%", "C:/x/y;/opt/a;C:/x/y", ""},
        {"a%ORV_TEST_NONE1%b", "a%ORV_TEST_NONE1%b", singular},
        {"%ORV_TEST_NONE1%%ORV_TEST_NONE2%%ORV_TEST_NONE1% %ORV_TEST_A%",
         "%ORV_TEST_NONE1%%ORV_TEST_NONE2%%ORV_TEST_NONE1% /opt/a",
         "Config\tinformation\tThe following environment variables could not be resolved:\\n\\n"
         "ORV_TEST_NONE1, ORV_TEST_NONE2\\n\\nPlease verify that they have been set."},
        {"%orv_test_a%", "%orv_test_a%",  // names are case-sensitive
         "Config\tinformation\tThe following environment variable could not be resolved:\\n\\n"
         "orv_test_a\\n\\nPlease verify that it has been set."},
        {"100%% sure, 50% off", "100%% sure, 50% off", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        size_t before = log.lines().size();
        EXPECT_EQ(std::string(util.ResolveEnvironmentVariables(c.text)), c.result);
        std::vector<std::string> lines = log.lines();
        if (*c.box) {
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ(lines.back(), c.box);
        } else {
            EXPECT_EQ(lines.size(), before);
        }
    }
}

}  // namespace
