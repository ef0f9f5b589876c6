// Quarn tests: the program from the outside over the build tree's tools
// folder (the sample installation's seeds): the command line, a starter
// script with its options file and a logical platform, the configuration
// library's objects, and bad input. Each test that runs a script starts one
// Java virtual machine.
#include "as_user.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qtest;

const int kWait = 120;   // seconds a quarn run may take before the test fails

// Writes `script` as NAME in the scratch folder and runs quarn on it.
Result quarn(const ScratchFolder &scratch, const std::string &name, const std::string &script,
             std::vector<std::string> options = {}) {
    writeFile(scratch / name, script);
    std::vector<std::string> args = {QUARN_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(name);
    return run(args, scratch.path(), childEnvironment(scratch), kWait);
}

std::string get(const fs::path &db, const std::string &what) {
    Result r = run({CDBTOOL_PROGRAM, "get", db.string(), what}, db.parent_path(), {}, kWait);
    return r.status == 0 ? r.out : "(" + r.err + ")";
}

// ---- The command line (no virtual machine) ----

struct UsageCase {
    const char *name;
    std::vector<std::string> args;   // "@" stands for the scratch folder
    int status;
    std::string err;                 // expected standard error ("@" as above)
};

TEST(Quarn, RefusesWhatItCannotRun) {
    ScratchFolder scratch;
    writeFile(scratch / "a.tcf", "print(1);\n");
    const std::string hint = "(quarn --help shows the usage)\n";
    const UsageCase cases[] = {
        {"nothing", {}, 2, "quarn: no script given\n" + hint},
        {"missing script", {"nosuch.tcf"}, 2, "quarn: cannot read the script nosuch.tcf: No such file or directory\n" + hint},
        {"folder", {"@"}, 2, "quarn: cannot read the script @: Is a directory\n" + hint},
        {"two scripts", {"a.tcf", "b.tcf"}, 2, "quarn: one script at a time ('b.tcf' follows a.tcf)\n" + hint},
        {"unknown option", {"-x", "a.tcf"}, 2, "quarn: unknown option '-x'\n" + hint},
        {"nameless -D", {"-D=1", "a.tcf"}, 2, "quarn: '-D=1' names no property (-DNAME=VALUE)\n" + hint},
        {"bad limit", {"--time-limit", "soon", "a.tcf"}, 2,
         "quarn: --time-limit takes a number of seconds, 0 or more (0: no limit), not 'soon'\n" + hint},
        {"negative limit", {"--time-limit=-1", "a.tcf"}, 2,
         "quarn: --time-limit takes a number of seconds, 0 or more (0: no limit), not '-1'\n" + hint},
        {"missing import folder", {"-Dconfig.importPath=@/lib;@/nosuch", "a.tcf"}, 2,
         "quarn: the import path folder @/nosuch (config.importPath) does not exist\n" + hint},
        {"options file a folder", {"b.tcf"}, 2, "quarn: cannot read the options file @/b.tco: Is a directory\n" + hint},
        {"bad limit in the options file", {"c.tcf"}, 2,
         "quarn: -Dconfig.timeLimit takes a number of seconds, 0 or more (0: no limit), not 'never'\n" + hint},
        // An options file of exactly the size limit is read (its bad limit
        // shows it); one byte more is refused unread.
        {"options file at the size limit", {"d.tcf"}, 2,
         "quarn: -Dconfig.timeLimit takes a number of seconds, 0 or more (0: no limit), not 'never'\n" + hint},
        {"options file over the size limit", {"e.tcf"}, 2,
         "quarn: the options file @/e.tco is larger than 1048576 bytes\n" + hint},
    };
    fs::create_directories(scratch / "lib");
    writeFile(scratch / "b.tcf", "print(1);\n");
    fs::create_directories(scratch / "b.tco");
    writeFile(scratch / "c.tcf", "print(1);\n");
    writeFile(scratch / "c.tco", "# options\n\n-Dconfig.timeLimit=never\n");
    const size_t kOptionsFileLimit = 1 << 20;  // bytes
    std::string limited = "-Dconfig.timeLimit=never\n#";
    limited += std::string(kOptionsFileLimit - limited.size() - 1, ' ') + "\n";
    for (const char *name : {"d", "e"}) {
        writeFile(scratch / (std::string(name) + ".tcf"), "print(1);\n");
        writeFile(scratch / (std::string(name) + ".tco"), name[0] == 'd' ? limited : limited + "\n");
    }
    ASSERT_EQ(fs::file_size(scratch / "d.tco"), kOptionsFileLimit);
    auto place = [&](std::string text) {
        for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, scratch.path().string());
        return text;
    };
    for (const UsageCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {QUARN_PROGRAM};
        for (const std::string &arg : c.args) args.push_back(place(arg));
        Result r = run(args, scratch.path(), childEnvironment(scratch), kWait);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, place(c.err));
    }
}

// A script or options file this user cannot read is refused before any
// virtual machine starts, with the system's reason (as a user only: root
// reads every file).
TEST(QuarnAsUser, FilesItCannotReadAreRefused) {
    ORV_SKIP_AS_ROOT();
    ScratchFolder scratch;
    const std::string hint = "(quarn --help shows the usage)\n";
    writeFile(scratch / "secret.tcf", "print(1);\n");
    fs::permissions(scratch / "secret.tcf", fs::perms::owner_write);
    writeFile(scratch / "open.tcf", "print(1);\n");
    writeFile(scratch / "open.tco", "-Dconfig.timeLimit=5\n");
    fs::permissions(scratch / "open.tco", fs::perms::owner_write);
    const UsageCase cases[] = {
        {"unreadable script", {"secret.tcf"}, 2, "quarn: cannot read the script secret.tcf: Permission denied\n" + hint},
        {"unreadable options file", {"open.tcf"}, 2,
         "quarn: cannot read the options file " + (scratch / "open.tco").string() + ": Permission denied\n" + hint},
    };
    for (const UsageCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {QUARN_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args, scratch.path(), childEnvironment(scratch), kWait);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Quarn, HelpAndVersion) {
    ScratchFolder scratch;
    Result help = run({QUARN_PROGRAM, "--help"}, scratch.path(), {}, kWait);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: quarn [-DNAME=VALUE]... [--time-limit SECONDS] SCRIPT\n", 0), 0u) << help.out;
    Result version = run({QUARN_PROGRAM, "--version"}, scratch.path(), {}, kWait);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quarn (Orvane host tools) " ORV_EXPECT_VERSION "\n");
}

// ---- Scripts ----

// A starter script as the new configuration dialog writes it (CRLF line
// ends, feature lines) with its options file naming the platforms' folder
// relative to itself, and one more option in quotes: the logical platform
// loads the generic one, and prog.gen() writes the database and the
// generated files beside the script.
TEST(Quarn, StarterScriptWritesTheDatabase) {
    ScratchFolder scratch;
    fs::copy(std::string(QUARN_FIXTURES) + "/platforms", scratch / "platforms", fs::copy_options::recursive);
    writeFile(scratch / "work/start.tco",
              "# GENERATED FILE -- DO NOT EDIT!\n-Dconfig.importPath=../platforms; -Dboard.note=\"two words\"\n");
    writeFile(scratch / "work/start.tcf",
              "utils.loadPlatform(\"acme.boards.sim95\");\r\n\r\n"
              "/* The following Orvane Features are enabled.  */\r\n"
              "orvane.GBL.ENABLEINST = false;\r\n"
              "print(environment['board.note'], environment['config.importPath']);\r\n\r\n"
              "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\r\n\r\nprog.gen();\r\n\r\n");
    Result r = run({QUARN_PROGRAM, "work/start.tcf"}, scratch.path(), childEnvironment(scratch), kWait);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "two words " + (scratch / "platforms").string() + "\n");
    EXPECT_EQ(r.err, "");
    fs::path db = scratch / "work/start.cdb";
    ASSERT_TRUE(fs::exists(db));
    EXPECT_TRUE(fs::exists(scratch / "work/startcfg.h"));
    EXPECT_TRUE(fs::exists(scratch / "work/startcfg.cmd"));
    EXPECT_NE(readFile(db).find("//# k95xx.cdb 5.20.4\n"), std::string::npos);
    EXPECT_EQ(get(db, "GBL.CHIPTYPE"), "\"9579\"\n");
    EXPECT_EQ(get(db, "GBL.MIPS"), "150.000000\n");
    EXPECT_EQ(get(db, "GBL.PLLCR"), "10\n");
    EXPECT_EQ(get(db, "GBL.ENABLEINST"), "0\n");
    // Nothing is left beside the files that were written.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(scratch / "work")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"start.cdb", "start.tcf", "start.tco", "startcfg.cmd", "startcfg.h"}));
}

// The objects of the library, read and written, in one script.
TEST(Quarn, LibraryObjects) {
    ScratchFolder scratch;
    Result r = quarn(scratch, "objects.tcf", R"(
var params = { clockRate: 100, deviceName: "9579", catalogName: "kor.catalog.k9544", regs: { pllcr: 0x8 } };
var ext = [];
ext[0] = { comment: "off-chip", name: "SDRAM", base: 0x80000000, len: 0x00400000, space: "code/data" };
params.mem = ext;
utils.loadPlatform("kor.platforms.generic", params);
print(orvane.GBL.CLKOUT, orvane.GBL.PLLCR, orvane.GBL.CHIPTYPE, orvane.SDRAM.base, orvane.SDRAM.space);
orvane.EXTRA = orvane.MEM.create("EXTRA");
orvane.EXTRA.len = 0x100;
orvane.EXTRA.comment = "more";
print(orvane.EXTRA.len, orvane.EXTRA.comment, orvane.EXTRA.name, orvane.EXTRA.module.name);
orvane.MEM.BSSSEG = prog.get("EXTRA");
print(orvane.MEM.BSSSEG == orvane.EXTRA, orvane.MEM.BSSSEG === orvane.MEM.instance("EXTRA"));
print("EXTRA" in orvane.MEM.instances(), "NOSUCH" in orvane.MEM.instances(), orvane.MEM.instances().length);
orvane.GBL.CALLUSERINITFXN = true;
orvane.GBL.USERINITFXN = prog.extern("boardInit");
orvane.SYS.PUTCFXN = prog.extern("putc_asm", "asm");
print(orvane.GBL.USERINITFXN, orvane.GBL.USERINITFXN == prog.extern("boardInit"), orvane.SYS.PUTCFXN.name);
orvane.CLK.INPUTCLK = 12.5;
print(orvane.CLK.INPUTCLK, orvane.GBL.CALLUSERINITFXN, typeof nil, config.hasReportedError);
orvane.MEM.SYSMEMSEG = prog.get("EXTRA");
orvane.MEM.BSSSEG = prog.get("L1SARAM");
orvane.EXTRA.destroy();
print("EXTRA" in orvane, "EXTRA" in orvane.MEM.instances());
environment["my.setting"] = "on";
print(environment["my.setting"], environment["config.scriptName"] == java.lang.System.getProperty("user.dir") + "/objects.tcf");
)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "100 8 9579 -2147483648 code/data\n"
              "256 more EXTRA MEM\n"
              "true true\n"
              "true false 8\n"
              "@_boardInit true putc_asm\n"
              "12.5 1 object false\n"
              "objects.tcf, line 21: orvane.MEM.SYSMEMSEG: Warning: Modified read-only field\n"
              "false false\n"
              "on true\n");
}

// Modules and objects answer as plain objects do where a script asks them
// as it would any object: the in operator, Object.prototype's names, keys,
// numbered and deleted properties, Java values written, values no field
// holds, and an object that was destroyed.
TEST(Quarn, LibraryObjectsAsScriptObjects) {
    ScratchFolder scratch;
    Result r = quarn(scratch, "shapes.tcf", R"(
function t(label, f) { try { print(label + ": " + f()); } catch (e) { print(label + ": " + e.message); } }
utils.loadPlatform("kor.platforms.generic", { deviceName: "9579" });
var seg = orvane.L0SARAM;
t("in", function () { return ["len" in seg, "nosuch" in seg, "destroy" in seg, "toString" in seg, 3 in seg]; });
t("prototype", function () { return [seg.constructor === Object, typeof seg.valueOf, seg.hasOwnProperty("len"), seg.__x]; });
t("keys", function () { return Object.keys(seg) + " / " + Object.keys(orvane.TSK); });
t("json", function () { return JSON.stringify(orvane.L0SARAM); });
t("numbered", function () { return seg[3]; });
t("write numbered", function () { seg[3] = 1; });
t("delete", function () { delete seg.len; });
t("java values", function () {
    seg.len = new java.lang.Integer(2048);
    seg.comment = new java.lang.String("from Java");
    orvane.M0SARAM.createHeap = new java.lang.Boolean(false);
    return [seg.len, seg.comment, typeof seg.comment, orvane.M0SARAM.createHeap];
});
t("joined text", function () { var a = "x"; seg.comment = a + "y" + 1; return seg.comment; });
[undefined, [1], { toString: function () { return "OBJ"; } }, NaN, 4294967296, orvane].forEach(function (v) {
    t("write " + typeof v, function () { seg.base = v; });
});
t("high bit", function () { seg.base = 0x80000000; return seg.base; });
t("reference", function () { orvane.TSK_idle.stackMemSeg = seg; return orvane.TSK_idle.stackMemSeg === seg; });
var gone = orvane.SEM.create("gone");
t("destroy", function () { return [gone.destroy === gone.destroy, gone.destroy()]; });
t("read destroyed", function () { return gone.count; });
t("write destroyed", function () { gone.count = 1; });
t("write destroyed nosuch", function () { gone.nosuch = 1; });
t("refer to destroyed", function () { orvane.TSK_idle.stackMemSeg = gone; });
t("destroyed names", function () { return gone.name + " " + gone.module; });
)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string holds = "a field holds a number, a text, true or false, nil, an object (prog.get) or an "
                              "extern name (prog.extern), not ";
    EXPECT_EQ(r.out,
              "in: true,false,true,true,false\n"
              "prototype: true,function,true,\n"
              "keys: comment,base,len,space,createHeap,heapSize,iIsUsed / ENABLETSK,STACKSIZE,STACKSEG,OBJMEMSEG\n"
              "json: {\"comment\":\"shared RAM block L0\",\"base\":32768,\"len\":4096,\"space\":\"code/data\","
              "\"createHeap\":0,\"heapSize\":0,\"iIsUsed\":1}\n"
              "numbered: undefined\n"
              "write numbered: L0SARAM[3]: fields and objects are named, not numbered (shapes.tcf#10)\n"
              "delete: L0SARAM.len: can't be deleted (shapes.tcf#11)\n"
              // The seed keeps heaps off until a script turns them on.
              "shapes.tcf, line 15: orvane.M0SARAM.createHeap: Warning: Modified read-only field (called from "
              "shapes.tcf, line 12)\n"
              "java values: 2048,from Java,string,0\n"
              "joined text: xy1\n"
              "write undefined: orvane.L0SARAM.base: " + holds + "undefined (shapes.tcf#20)\n"
              "write object: orvane.L0SARAM.base: " + holds + "1 (shapes.tcf#20)\n"
              "write object: orvane.L0SARAM.base: " + holds + "OBJ (shapes.tcf#20)\n"
              "write number: orvane.L0SARAM.base: NaN is no 32-bit integer and no fraction a field can hold "
              "(shapes.tcf#20)\n"
              "write number: orvane.L0SARAM.base: 4294967296 is no 32-bit integer and no fraction a field can "
              "hold (shapes.tcf#20)\n"
              "write object: orvane.L0SARAM.base: " + holds + "orvane (shapes.tcf#20)\n"
              "high bit: -2147483648\n"
              "reference: true\n"
              "destroy: true,true\n"
              "read destroyed: orvane.gone.count: the object gone was destroyed (shapes.tcf#26)\n"
              "write destroyed: orvane.gone.count: the object gone was destroyed (shapes.tcf#27)\n"
              "write destroyed nosuch: orvane.gone.nosuch: the object gone was destroyed (shapes.tcf#28)\n"
              "refer to destroyed: orvane.TSK_idle.stackMemSeg: the object gone was destroyed (shapes.tcf#29)\n"
              "destroyed names: gone SEM\n");
}

struct FailingScript {
    const char *name;
    std::string script;   // runs after the platform line
    std::string err;      // standard error, after "x.tcf, line N: "
    int line;
};

// Errors that stop the script: the place is the script's own line, the exit
// status 1, and prog.gen() never runs. Refusals are reported, set
// config.hasReportedError, and the script goes on (the trailer then skips
// the generation).
TEST(Quarn, ErrorsAndRefusals) {
    ScratchFolder scratch;
    std::string platform = "utils.loadPlatform(\"kor.platforms.generic\", { deviceName: \"9579\" });\n";
    std::string trailer = "if (config.hasReportedError == false) {\n    prog.gen();\n}\n";
    Result r = quarn(scratch, "x.tcf",
                     platform +
                         "orvane.L0SARAM.len = 0;\n"
                         "orvane.GBL.CHIPTYPE = \"1234\";\n"
                         "print(\"went on\", config.hasReportedError);\n"
                         "var seen = [];\n"
                         "[function () { orvane.NOSUCH.x = 1; },\n"
                         " function () { orvane.GBL.NOSUCH = 1; },\n"
                         " function () { return orvane.MEM.instance(\"NOSUCH\"); },\n"
                         " function () { return prog.get(\"NOSUCH\"); },\n"
                         " function () { orvane.GBL.ENABLEINST = {}; },\n"
                         " function () { return prog.extern(\"a b\"); },\n"
                         " function () { orvane.MEM.create(\"L0SARAM\"); },\n"
                         " function () { utils.loadPlatform(\"kor.platforms.generic\", {}); }\n"
                         "].forEach(function (f) { try { f(); } catch (e) { print(e.message); } });\n" +
                         trailer);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "x.tcf, line 2: orvane.L0SARAM.len: A segment needs a positive length\n"
              "x.tcf, line 3: orvane.GBL.CHIPTYPE: Unknown chip type\n");
    EXPECT_EQ(r.out,
              "went on true\n"
              "orvane.NOSUCH: there is no module or object NOSUCH (x.tcf#6)\n"
              "orvane.GBL.NOSUCH: GBL has no field NOSUCH (x.tcf#7)\n"
              "orvane.MEM.instance(\"NOSUCH\"): MEM has no object NOSUCH (x.tcf#8)\n"
              "prog.get(\"NOSUCH\"): there is no object NOSUCH (x.tcf#9)\n"
              "orvane.GBL.ENABLEINST: a field holds a number, a text, true or false, nil, an object "
              "(prog.get) or an extern name (prog.extern), not [object Object] (x.tcf#10)\n"
              "prog.extern(\"a b\"): an extern name is an identifier (x.tcf#11)\n"
              "orvane.MEM.create(\"L0SARAM\"): the name L0SARAM is taken (x.tcf#12)\n"
              "utils.loadPlatform(\"kor.platforms.generic\"): a platform is loaded already (x.tcf#13)\n");
    EXPECT_FALSE(fs::exists(scratch / "x.cdb"));

    // Errors that end the script, one run each.
    const FailingScript cases[] = {
        {"syntax", "var a = ;\nprog.gen();\n", "", 1},
        {"unknown module", "orvane.BUF.OBJMEMSEG = prog.get(\"L0SARAM\");\nprog.gen();\n",
         "orvane.BUF: there is no module or object BUF\n", 2},
        {"no platform", "", "", 0},
    };
    for (const FailingScript &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder one;
        std::string text = std::string(c.name) == "no platform"
                               ? "utils.loadPlatform(\"acme.boards.nosuch\");\nprog.gen();\n"
                               : platform + c.script;
        Result f = quarn(one, "y.tcf", text);
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(f.out, "");
        if (std::string(c.name) == "syntax") {
            EXPECT_EQ(f.err.rfind("y.tcf, line 2: ", 0), 0u) << f.err;
        } else if (std::string(c.name) == "no platform") {
            EXPECT_EQ(f.err, "y.tcf, line 1: utils.loadPlatform(\"acme.boards.nosuch\"): there is no "
                             "acme/boards/nosuch/platform.tci along the import path \"" +
                                 std::string(QUARN_TREE) + "/packages\"\n")
                << f.err;
        } else {
            EXPECT_EQ(f.err, "y.tcf, line " + std::to_string(c.line) + ": " + c.err);
        }
        EXPECT_FALSE(fs::exists(one / "y.cdb"));
    }
}

// A script that never ends is stopped at its time limit where it is.
// The shell's own globals as SCRIPTING.md describes them: load() beside the
// loading file first (and where it looked when it finds nothing),
// arguments, print, reportError; numbers written through config.CDBFile
// as integers; and the true line of an error past line 65,536.
TEST(Quarn, LoadValuesAndLongScripts) {
    ScratchFolder scratch;
    writeFile(scratch / "lib/outer.tci", "load('inner.tci');\n");
    writeFile(scratch / "lib/inner.tci", "var fromInner = 'beside';\n");
    writeFile(scratch / "inner.tci", "var fromInner = 'current folder';\n");
    writeFile(scratch / "db.cdb", "type T {\n    global N :: 1 { prop Type :: \"int\" prop Writable :: 1 }\n}\n");
    std::string filler;
    for (int i = 0; i < 70000; ++i) filler += "var filler = 1;\n";
    Result r = quarn(scratch, "x.tcf",
                     "function far() {\n"
                     "    nosuch();\n"
                     "}\n"
                     "load('lib/outer.tci');\n"
                     "print(fromInner, arguments.length);\n"
                     "try { load('nowhere.tci'); } catch (e) { print(e.message); }\n"
                     "var db = Packages.config.CDBFile.open('db.cdb');\n"
                     "var V = Packages.config.CDBFile.Value;\n"
                     "print(db.set('T', null, 'N', V.of(4096)));\n"
                     "print(db.set('T', null, 'N', V.ofInteger(4096)), db.get('T', null, 'N'));\n"
                     "print(db.set('T', null, 'N', V.ofInteger(0x80000000)), db.get('T', null, 'N'));\n"
                     "try { V.ofInteger(1.5); } catch (e) { print(e.javaException.getMessage()); }\n"
                     "reportError('my own report');\n" +
                         filler + "far();\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "beside 0\n"
                     "load: can't find file 'nowhere.tci' (looked in " + scratch.path().string() + ") (x.tcf#6)\n"
                     "Illegal type change: T.N changed from type integer to type float\n"
                     "ok 4096\n"
                     "ok -2147483648\n"
                     "CDBFile.Value.ofInteger: 1.5 is no whole number from -2^31 to 2^32 - 1\n");
    EXPECT_EQ(r.err, "my own report\n"
                     "x.tcf, line 2: ReferenceError: \"nosuch\" is not defined. (called from x.tcf, line 70014)\n");
}

// exit(N): the status is N's low eight bits (ECMAScript's ToInt32 first),
// except that a nonzero N whose low bits are 0 still fails with 1; what the
// script printed before comes out, and nothing after.
TEST(Quarn, ExitStatusOfExit) {
    struct Case {
        const char *call;
        int status;
    } cases[] = {
        {"exit()", 0},     {"exit(0)", 0},      {"exit(3)", 3},     {"exit(255)", 255},
        {"exit(256)", 1},  {"exit(-256)", 1},   {"exit(300)", 44},  {"exit(-1)", 255},
        {"exit(4294967299)", 3},  {"exit(2.9)", 2},
    };
    ScratchFolder scratch;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        Result r = quarn(scratch, "exit.tcf", std::string("print('before');\n") + c.call + ";\nprint('after');\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "before\n");
        EXPECT_EQ(r.err, "");
    }
}

// A -D value in double quotes loses them, on the command line as in the
// options file; blanks inside stay, and a lone quote is kept.
TEST(Quarn, QuotedOptionValues) {
    ScratchFolder scratch;
    writeFile(scratch / "props.tco", "-Dfile.quoted=\"c d\" -Dfile.plain=e\n");
    Result r = quarn(scratch, "props.tcf",
                     "var S = java.lang.System;\n"
                     "['cli.quoted', 'cli.lone', 'cli.empty', 'file.quoted', 'file.plain'].forEach(function (n) {\n"
                     "    print(n + '=[' + S.getProperty(n) + ']');\n"
                     "});\n",
                     {"-Dcli.quoted=\"a b\"", "-Dcli.lone=\"x", "-Dcli.empty=\"\""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cli.quoted=[a b]\n"
                     "cli.lone=[\"x]\n"
                     "cli.empty=[]\n"
                     "file.quoted=[c d]\n"
                     "file.plain=[e]\n");
    EXPECT_EQ(r.err, "");
}

TEST(Quarn, TimeLimit) {
    ScratchFolder scratch;
    Result r = quarn(scratch, "loop.tcf", "print(\"before\");\nwhile (true) {\n}\nprog.gen();\n",
                     {"--time-limit", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, "loop.tcf, line 2: Error: the script ran longer than the time limit of 1 s (config.timeLimit)\n");

    // One stuck in a Java call cannot be stopped there: quarn ends it when
    // the grace after the limit is over.
    Result stuck = quarn(scratch, "stuck.tcf", "java.lang.Thread.sleep(600000);\nprog.gen();\n", {"--time-limit=1"});
    EXPECT_EQ(stuck.status, 4);
    EXPECT_EQ(stuck.out, "");
    EXPECT_EQ(stuck.err, "quarn: stuck.tcf did not stop 10 s after its time limit of 1 s; quarn ends it "
                         "(nothing more is written)\n");
}

}  // namespace
