// Sample installation tests: the sample applications that Windows made (CR
// LF lines, Windows-1252 texts) convert, and the backup is the original,
// byte for byte. The one with values the new seed refuses shows the
// converter's silent drops and Quarn's warning; the one with an extension
// module converts through the legacy update (cfgupdate), its module
// registered in the test's scratch registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "staged_install.h"

namespace {

using namespace extest;

class WindowsSamples : public StagedTest {
protected:
    // A copy of examples/apps/RELATIVE in a folder of its own.
    static std::string copyOf(const std::string &relative) {
        fs::path from = fs::path(ORV_EXAMPLES) / "apps" / relative;
        fs::path to = staged->folder(from.stem().string()) / from.filename();
        fs::copy_file(from, to);
        return to.string();
    }
    // The converter's time-stamped backup beside `app`.
    static std::string backupOf(const std::string &app) {
        for (const auto &entry : fs::directory_iterator(fs::path(app).parent_path()))
            if (entry.path().filename().string().rfind(fs::path(app).filename().string() + ".", 0) == 0)
                return entry.path().string();
        return "";
    }
    static std::string get(const std::string &db, const std::string &what) {
        return staged->run({staged->at("bin/cdbtool"), "get", db, what}, fs::path(db).parent_path()).out;
    }
};

TEST_F(WindowsSamples, ConvertAndKeepTheOriginalInTheBackup) {
    for (const char *relative : {"windows/k95xx_accents.cdb", "k95xx_refused.cdb"}) {
        SCOPED_TRACE(relative);
        std::string original = qtest::readFile(fs::path(ORV_EXAMPLES) / "apps" / relative);
        ASSERT_NE(original.find("\r\n"), std::string::npos) << "a sample as Windows writes it";
        std::string app = copyOf(relative);
        Result r = staged->run({staged->at("bin/cdbupd"), "--root", staged->root().string(), app},
                               fs::path(app).parent_path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::string backup = backupOf(app);
        ASSERT_NE(backup, "");
        EXPECT_EQ(qtest::readFile(backup), original);
        EXPECT_EQ(staged->run({staged->at("bin/cdbtool"), "check", app}, fs::path(app).parent_path()).status, 0);
    }
}

// The Windows-1252 texts come out of the conversion as the same characters
// in UTF-8, and the comparison with the backup counts them as unchanged.
TEST_F(WindowsSamples, AccentedTextsSurviveTheConversion) {
    std::string app = copyOf("windows/k95xx_accents.cdb");
    Result r = staged->run({staged->at("bin/cdbupd"), "--root", staged->root().string(), app},
                           fs::path(app).parent_path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"EXTRAM.comment", "\"m\xc3\xa9moire externe \xc2\xab SRAM \xc2\xbb\""},
        {"tskMoteur.comment", "\"r\xc3\xa9gulation du moteur \xe2\x80\x94 boucle rapide\""},
        {"LOG_system.comment", "\"\xc3\xa9v\xc3\xa9nements du syst\xc3\xa8me\""},
    };
    for (const auto &[what, value] : texts) EXPECT_EQ(get(app, what), value + "\n") << what;
    Result diff = staged->run({staged->at("bin/cdbtool"), "diff", backupOf(app), app}, fs::path(app).parent_path());
    EXPECT_EQ(diff.out.find("comment"), std::string::npos) << diff.out;
}

// The new seed's Set and Writable refuse three of the user's values: the
// converter drops them without a word and writes the rest; the log type the
// new seed no longer lists is written, and Quarn warns about it.
TEST_F(WindowsSamples, RefusedValuesAreDroppedAndAWarnedOneKept) {
    std::string app = copyOf("k95xx_refused.cdb");
    Result r = staged->run({staged->at("bin/cdbupd"), "--root", staged->root().string(), app},
                           fs::path(app).parent_path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string script = qtest::readFile(fs::path(app).replace_extension(".tcf"));
    for (const char *dropped : {"MICROSECONDS", "hstCmd.numframes", "hstBulk.framesize"})
        EXPECT_EQ(script.find(dropped), std::string::npos) << dropped;
    EXPECT_NE(script.find("orvane.trace.logType = \"ring\";\n"), std::string::npos);
    EXPECT_NE(r.out.find("orvane.trace.logType: Warning: Illegal enumeration value: trace.logType set to a value "
                         "outside the range \"circular,fixed\"\n"),
              std::string::npos)
        << r.out;
    const std::vector<std::pair<std::string, std::string>> values = {
        {"CLK.MICROSECONDS", "1000"}, {"hstCmd.numframes", "2"},     {"hstBulk.framesize", "64"},
        {"hstCmd.mode", "\"input\""}, {"trace.logType", "\"ring\""}, {"swiLogger.pri", "3"},
    };
    for (const auto &[what, value] : values) EXPECT_EQ(get(app, what), value + "\n") << what;
}

// The converter alone refuses an application whose extension module it
// does not know (status 36); the legacy update takes the module out,
// converts, and puts it back with its reference to the user's segment.
TEST_F(WindowsSamples, AnExtensionModuleNamingASegmentUpdates) {
    const std::string relative = "xmods/k95xx_firseg.cdb";
    std::string refused = copyOf(relative);
    Result r = staged->run({staged->at("bin/cdbupd"), "--root", staged->root().string(), refused},
                           fs::path(refused).parent_path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(status 36)"), std::string::npos) << r.err;

    fs::path regFolder = staged->folder("registry");
    std::string reg = (regFolder / "xmods.reg").string();
    qtest::writeFile(reg, "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PARVO\\Trellon\\VQ900K95XX\\Extensions\\Acme\\ACME_FIR]\n"
                          "\"ModFileName\"=\"" + staged->at("packages/xmods/acme_fir.xmod") + "\"\n"
                          "\"ModDescription\"=\"Acme FIR filters\"\n");
    ASSERT_EQ(staged->run({staged->at("bin/regtool"), "import", reg}, regFolder).status, 0);

    std::string original = qtest::readFile(fs::path(ORV_EXAMPLES) / "apps" / relative);
    std::string app = (staged->folder("update") / "k95xx_firseg.cdb").string();
    qtest::writeFile(app, original);
    Result u = staged->run({staged->at("packages/kor/orvane/config/vell/bin/cfgupdate"), app},
                           fs::path(app).parent_path());
    EXPECT_EQ(u.status, 0) << u.out << u.err;
    std::string backup = backupOf(app);
    ASSERT_NE(backup, "");
    EXPECT_EQ(qtest::readFile(backup), original);
    EXPECT_EQ(get(app, "ACME_FIR_lowpass.coeffSeg"), "COEFRAM\n");
    EXPECT_EQ(get(app, "COEFRAM.len"), "2048\n");
}

}  // namespace
