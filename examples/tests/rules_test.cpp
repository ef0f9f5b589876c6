// Sample installation tests: each rule of the checked session fires on the
// current 95xx seed through the three real paths, with the product's texts,
// and a correct value is accepted. Quarn runs one script with every case
// (its session warns, so a warned value stays); cdbtool set and a cfgsh
// session through config.CDBFile (both with errors on) refuse, and change
// nothing. The server is registered in the test's scratch registry and every
// server of that registry is reaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "staged_install.h"

namespace {

using namespace extest;

// One checked write as each path writes it.
struct Write {
    const char *quarnField, *quarnValue;   // orvane.OBJECT.FIELD = VALUE
    const char *target, *cdbValue;         // cdbtool set SEED OWNER.FIELD VALUE
    const char *cfgshField, *cfgshValue;   // db.set(MODULE, INSTANCE, FIELD, VALUE)
    const char *stored;                    // the value as cdbtool and config.CDBFile print it
};

struct Rule {
    const char *what;
    Write bad, good;
    const char *refusal;   // the session's answer with errors on
    const char *quarn;     // what Quarn reports for the bad write (warnings on standard output)
    bool quarnError;       // Quarn reports a refusal on standard error instead
};

// Member tests last: Quarn's session keeps a warned violation until a later
// write mends it, and every write in between would warn again.
const Rule kRules[] = {
    {"string enumeration of a module field",
     {"orvane.HST.HOSTLINKTYPE", "\"CARRIER_PIGEON\"", "HST.HOSTLINKTYPE", "\"CARRIER_PIGEON\"",
      "'HST', null, 'HOSTLINKTYPE'", "V.of('CARRIER_PIGEON')", ""},
     {"orvane.HST.HOSTLINKTYPE", "\"RTDX\"", "HST.HOSTLINKTYPE", "\"RTDX\"", "'HST', null, 'HOSTLINKTYPE'",
      "V.of('RTDX')", "\"RTDX\""},
     "Illegal enumeration value: HST.HOSTLINKTYPE set to a value outside the range \"RTDX,QLNK,NONE\"",
     "Warning: Illegal enumeration value: HST.HOSTLINKTYPE set to a value outside the range \"RTDX,QLNK,NONE\"",
     false},
    {"string enumeration of an object field",
     {"orvane.LOG_system.logType", "\"bogus\"", "LOG_system.logType", "\"bogus\"", "'LOG', 'LOG_system', 'logType'",
      "V.of('bogus')", ""},
     {"orvane.LOG_system.logType", "\"fixed\"", "LOG_system.logType", "\"fixed\"", "'LOG', 'LOG_system', 'logType'",
      "V.of('fixed')", "\"fixed\""},
     "Illegal enumeration value: LOG_system.logType set to a value outside the range \"circular,fixed\"",
     "Warning: Illegal enumeration value: LOG_system.logType set to a value outside the range \"circular,fixed\"",
     false},
    {"integer enumeration",
     {"orvane.CLK.TIMERID", "3", "CLK.TIMERID", "3", "'CLK', null, 'TIMERID'", "integer(3)", ""},
     {"orvane.CLK.TIMERID", "1", "CLK.TIMERID", "1", "'CLK', null, 'TIMERID'", "integer(1)", "1"},
     "Illegal enumeration value: CLK.TIMERID set to a value outside the range \"0,1,2\"",
     "Warning: Illegal enumeration value: CLK.TIMERID set to a value outside the range \"0,1,2\"", false},
    {"read-only field (an interrupt without the dispatcher has no argument)",
     {"orvane.HWI_INT1.arg", "5", "HWI_INT1.arg", "5", "'HWI', 'HWI_INT1', 'arg'", "integer(5)", ""},
     {"orvane.HWI_INT14.arg", "5", "HWI_INT14.arg", "5", "'HWI', 'HWI_INT14', 'arg'", "integer(5)", "5"},
     "Can't modify read-only field", "Warning: Modified read-only field", false},
    {"the field's Set refuses",
     {"orvane.GBL.CHIPTYPE", "\"1234\"", "GBL.CHIPTYPE", "\"1234\"", "'GBL', null, 'CHIPTYPE'", "V.of('1234')", ""},
     {"orvane.GBL.CHIPTYPE", "\"9577\"", "GBL.CHIPTYPE", "\"9577\"", "'GBL', null, 'CHIPTYPE'", "V.of('9577')",
      "\"9577\""},
     "Unknown chip type", "Unknown chip type", true},
    {"type change, and a field of variable kind",
     {"orvane.TSK_idle.fxn", "5", "TSK_idle.fxn", "5", "'TSK', 'TSK_idle', 'fxn'", "integer(5)", ""},
     {"orvane.HWI_INT14.arg", "prog.extern(\"motorArg\")", "HWI_INT14.arg", "@_motorArg", "'HWI', 'HWI_INT14', 'arg'",
      "V.extern('_motorArg')", "@_motorArg"},
     "Illegal type change: TSK_idle.fxn changed from type extern to type integer",
     "Warning: Illegal type change: TSK_idle.fxn changed from type extern to type integer", false},
    {"member test: a code segment as a task stack",
     {"orvane.TSK_idle.stackMemSeg", "prog.get(\"FLASHA\")", "TSK_idle.iStackSeg", "FLASHA",
      "'TSK', 'TSK_idle', 'stackMemSeg'", "segment('FLASHA')", ""},
     {"orvane.TSK_idle.stackMemSeg", "prog.get(\"L1SARAM\")", "TSK_idle.iStackSeg", "L1SARAM",
      "'TSK', 'TSK_idle', 'stackMemSeg'", "segment('L1SARAM')", "L1SARAM"},
     "Reference constraint violation: TSK::TSK_idle.iStackSeg.MemberTest(FLASHA) failed",
     "Warning: Reference constraint violation: TSK::TSK_idle.iStackSeg.MemberTest(FLASHA) failed", false},
    {"member test: a segment too small for the stack (MEM_NULL has no length)",
     {"orvane.TSK_idle.stackMemSeg", "prog.get(\"MEM_NULL\")", "TSK_idle.iStackSeg", "MEM_NULL",
      "'TSK', 'TSK_idle', 'stackMemSeg'", "segment('MEM_NULL')", ""},
     {"orvane.TSK_idle.stackMemSeg", "prog.get(\"M0SARAM\")", "TSK_idle.iStackSeg", "M0SARAM",
      "'TSK', 'TSK_idle', 'stackMemSeg'", "segment('M0SARAM')", "M0SARAM"},
     "Reference constraint violation: TSK::TSK_idle.iStackSeg.MemberTest(MEM_NULL) failed",
     "Warning: Reference constraint violation: TSK::TSK_idle.iStackSeg.MemberTest(MEM_NULL) failed", false},
};

// The staged server registered in the test's scratch registry; unregistered
// and every server of that registry reaped however the test ends.
class RegisteredServer {
public:
    explicit RegisteredServer(const StagedInstall &staged)
        : staged_(staged), program_(staged.at("packages/kor/orvane/config/vell/bin/OrvaneConfigSvrOutOfProc")) {
        registered_ = staged_.run({program_, "-RegServer"}, staged_.root()).status == 0;
    }
    ~RegisteredServer() {
        if (registered_) {
            EXPECT_EQ(staged_.run({program_, "-UnregServer"}, staged_.root()).status, 0);
        }
        testutil::reapServers(program_, staged_.registry());
    }
    bool registered() const { return registered_; }

private:
    const StagedInstall &staged_;
    std::string program_;
    bool registered_ = false;
};

class Rules : public StagedTest {};

// One script: for each case the correct write, what it stored, then the
// wrong write; a warned value stays, a refused one does not.
TEST_F(Rules, FireInAQuarnScript) {
    fs::path folder = staged->folder("quarn");
    std::string script = (folder / "rules.tcf").string();
    std::string text = "utils.loadPlatform(\"kor.platforms.generic\", "
                       "{ deviceName: \"9579\", catalogName: \"kor.catalog.k9544\", clockRate: 150 });\n";
    std::string out, err;
    int line = 1;
    for (const Rule &r : kRules) {
        text += std::string(r.good.quarnField) + " = " + r.good.quarnValue + ";\n";
        text += std::string("print(") + r.good.quarnField + ");\n";
        text += std::string(r.bad.quarnField) + " = " + r.bad.quarnValue + ";\n";
        line += 3;
        std::string stored = r.good.stored;
        if (stored.front() == '"') stored = stored.substr(1, stored.size() - 2);   // a script prints texts bare
        out += stored + "\n";
        std::string report = script + ", line " + std::to_string(line) + ": " + r.bad.quarnField + ": " + r.quarn + "\n";
        (r.quarnError ? err : out) += report;
    }
    qtest::writeFile(script, text);
    Result q = staged->run({staged->at("ynktools/quarn"), script}, folder);
    EXPECT_EQ(q.status, 1) << "a refused write is a reported error";
    EXPECT_EQ(q.out, out);
    EXPECT_EQ(q.err, err);
}

// cdbtool set: the wrong value is refused with the session's text and no
// file is written; the correct one is stored in the output.
TEST_F(Rules, FireInCdbtoolSet) {
    fs::path folder = staged->folder("cdbtool");
    std::string seed = staged->currentSeed("k95xx.cdb"), cdbtool = staged->at("bin/cdbtool");
    for (const Rule &r : kRules) {
        SCOPED_TRACE(r.what);
        std::string out = (folder / "out.cdb").string();
        fs::remove(out);
        Result bad = staged->run({cdbtool, "set", seed, r.bad.target, r.bad.cdbValue, "-o", out}, folder);
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.err, "cdbtool: " + seed + ": " + r.bad.target + ": " + r.refusal + "\n");
        EXPECT_FALSE(fs::exists(out));
        Result good = staged->run({cdbtool, "set", seed, r.good.target, r.good.cdbValue, "-o", out}, folder);
        EXPECT_EQ(good.status, 0) << good.err;
        Result stored = staged->run({cdbtool, "get", out, r.good.target}, folder);
        EXPECT_EQ(stored.out, std::string(r.good.stored) + "\n");
    }
}

// A cfgsh session through config.CDBFile on the seed, errors on: each wrong
// value is refused and undone, each correct one stored.
TEST_F(Rules, FireThroughCfgshAndConfigCDBFile) {
    RegisteredServer server(*staged);
    ASSERT_TRUE(server.registered());
    fs::path folder = staged->folder("cfgsh");
    std::string lines = "var V = Packages.config.CDBFile.Value, db = Packages.config.CDBFile.open('k95xx.cdb')\n"
                        "function integer(n) { var v = new V(); v.tag = 1; v.ival = n; return v; }\n"
                        "function segment(name) { return V.reference(db.instance('MEM', name)); }\n";
    std::string expected;
    for (const Rule &r : kRules) {
        lines += std::string("print(db.set(") + r.bad.cfgshField + ", " + r.bad.cfgshValue + "))\n";
        lines += std::string("print(db.set(") + r.good.cfgshField + ", " + r.good.cfgshValue + "), db.get(" +
                 r.good.cfgshField + "))\n";
        expected += std::string(r.refusal) + "\n" + "ok " + r.good.stored + "\n";
    }
    qtest::writeFile(folder / "rules.js", lines);
    Result c = staged->run({staged->at("bin/cfgsh"), "-C", staged->currentSeed(""), (folder / "rules.js").string()},
                           folder);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, expected);
    EXPECT_EQ(c.err, "");
}

}  // namespace
