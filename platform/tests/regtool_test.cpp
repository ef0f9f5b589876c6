// regtool: the .reg export and its round trip, queries, deletes, exit
// statuses and the messages of bad files and bad registries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvreg.h"
#include "testutil.h"

namespace {

using testutil::Result;
using testutil::Scratch;

const std::string kFixtures = PLATFORM_FIXTURES;
const char kHeader[] = "Windows Registry Editor Version 5.00\n\n";

// `input` becomes the child's standard input, which "import -" reads; other commands leave it
// empty.
Result regtool(const std::vector<std::string> &args, const std::string &input = "") {
    std::vector<std::string> argv = {REGTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return testutil::run(argv, input);
}

TEST(Regtool, ExportImportExportGivesTheSameText) {
    Scratch s;
    Result r = regtool({"import", kFixtures + "/sample.reg"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = regtool({"export", "HKLM\\software"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, testutil::readFile(kFixtures + "/sample-export.reg"));

    Result all = regtool({"export"});
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(all.out.rfind(std::string(kHeader) + "[HKEY_LOCAL_MACHINE]\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n", 0), 0u);
    ::setenv("ORVANE_REGISTRY", s.path("second.db").c_str(), 1);
    // The registry now in use is second.db, which nothing has written yet. Equal exports therefore
    // mean that the text alone carried every key and value across.
    r = regtool({"import", "-"}, all.out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(regtool({"export"}).out, all.out);
}

TEST(Regtool, AKeyNameThatTextCannotHoldFailsTheExportByName) {
    Scratch s;
    HKEY odd = nullptr;
    // Written out raw, this name would close its own section line after "k", add a value "inj" and
    // open another key, so an import would build something other than what was exported.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\odd\\k]\n\"inj\"=\"1\"\n[HKLM", 0, nullptr, 0, 0, nullptr,
                              &odd, nullptr), ERROR_SUCCESS);
    // The size of 2 counts the "v" and its terminating zero.
    ASSERT_EQ(RegSetValueExA(odd, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>("v"), 2), ERROR_SUCCESS);
    RegCloseKey(odd);
    // The export is refused from the root as well as from the parent key, and stdout stays empty:
    // one unwritable name deep in the tree stops the whole text, not just its own section. The
    // message shows the line breaks as \n, so it stays on one line.
    for (const char *key : {"HKLM", "HKLM\\SOFTWARE\\odd"}) {
        Result r = regtool({"export", key});
        EXPECT_EQ(r.status, 1) << key;
        EXPECT_EQ(r.out, "") << key;
        EXPECT_EQ(r.err, "regtool: HKEY_LOCAL_MACHINE\\SOFTWARE\\odd\\k]\\n\"inj\"=\"1\"\\n[HKLM: a key name with a line "
                         "break cannot be written as .reg text; nothing exported\n") << key;
    }
    // Names with the characters of a section line and of values do go out
    // and come back as they were.
    HKEY fine = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\fine\\[a]=\"b\";c ]", 0, nullptr, 0, 0, nullptr, &fine,
                              nullptr), ERROR_SUCCESS);
    // Line breaks are allowed in value names and data, unlike in key names. The size is 5: four
    // characters, "1", CR, LF and "2", plus the terminating zero.
    ASSERT_EQ(RegSetValueExA(fine, "x\ny", 0, REG_SZ, reinterpret_cast<const BYTE *>("1\r\n2"), 5), ERROR_SUCCESS);
    RegCloseKey(fine);
    Result out = regtool({"export", "HKLM\\SOFTWARE\\fine"});
    ASSERT_EQ(out.status, 0) << out.err;
    ::setenv("ORVANE_REGISTRY", s.path("second.db").c_str(), 1);
    ASSERT_EQ(regtool({"import", "-"}, out.out).status, 0);
    EXPECT_EQ(regtool({"export", "HKLM\\SOFTWARE\\fine"}).out, out.out);
    // A query prints the data unescaped and adds one newline, so the CR and LF inside it come out
    // as they are.
    EXPECT_EQ(regtool({"query", "HKLM\\SOFTWARE\\fine\\[a]=\"b\";c ]", "x\ny"}).out, "1\r\n2\n");
}

TEST(Regtool, ExportWritesTheRootTheArgumentNamed) {
    Scratch s;
    ASSERT_EQ(regtool({"import", kFixtures + "/sample.reg"}).status, 0);
    // The key is found whatever the case of the argument, but the output shows the stored spelling
    // CLSID and the long root name. It stays under HKEY_CLASSES_ROOT instead of turning into
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes, where the same keys are kept.
    Result r = regtool({"export", "hkcr\\clsid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kHeader) +
                         "[HKEY_CLASSES_ROOT\\CLSID]\n\n"
                         "[HKEY_CLASSES_ROOT\\CLSID\\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}]\n\n"
                         "[HKEY_CLASSES_ROOT\\CLSID\\{BD0A2C98-62D5-11D6-AE74-00B0D0A149FA}\\LocalServer32]\n"
                         "@=\"/opt/orvane/OrvaneConfigSvrOutOfProc\"\n\n");
}

TEST(Regtool, CommandsAnswerWithTheirTextAndStatus) {
    Scratch s;
    ASSERT_EQ(regtool({"import", kFixtures + "/sample.reg"}).status, 0);
    const std::string modB = "HKEY_LOCAL_MACHINE\\SOFTWARE\\PARVO\\Trellon\\VQ900K95XX\\Extensions\\Acme\\ModB";
    // Status 1 is a well-formed request that could not be met, 2 a command line or key path that
    // could not be understood. `err` leaves out the usage text, which the loop adds for status 2.
    // Messages repeat the key as it was typed, so HKLM is not expanded in them.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {{"query", modB}, 0, "default \"quoted\" and back\\slash\n", ""},
        {{"query", modB, "count"}, 0, "42\n", ""},
        {{"query", "HKCR\\CLSID\\{bd0a2c98-62d5-11d6-ae74-00b0d0a149fa}\\LocalServer32"}, 0,
         "/opt/orvane/OrvaneConfigSvrOutOfProc\n", ""},
        {{"query", modB, "Missing"}, 1, "", "regtool: " + modB + ": no value \"Missing\"\n"},
        {{"query", "HKLM\\SOFTWARE\\PARVO"}, 1, "", "regtool: HKLM\\SOFTWARE\\PARVO: no default value\n"},
        {{"query", "HKLM\\Nowhere"}, 1, "", "regtool: HKLM\\Nowhere: no such key\n"},
        {{"export", "HKLM\\Nowhere"}, 1, "", "regtool: HKLM\\Nowhere: no such key\n"},
        {{"delete", "HKLM\\Nowhere"}, 1, "", "regtool: HKLM\\Nowhere: no such key\n"},
        {{"delete", "HKLM"}, 1, "", "regtool: HKLM: a root key cannot be deleted\n"},
        {{"query", "HKCU\\Software"}, 2, "",
         "regtool: \"HKCU\\Software\" does not start with HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT\n"},
        {{"query", "HKLM\\a\\\\b"}, 2, "", "regtool: \"HKLM\\a\\\\b\" is not a valid key path\n"},
        {{}, 2, "", "regtool: name a command\n"},
        {{"frobnicate"}, 2, "", "regtool: unknown command frobnicate\n"},
        {{"query"}, 2, "", "regtool: query takes KEY and at most one NAME\n"},
        {{"import"}, 2, "", "regtool: import takes one FILE\n"},
        {{"import", s.path("absent.reg")}, 1, "", "regtool: " + s.path("absent.reg") + ": No such file or directory\n"},
        {{"import", s.dir()}, 1, "", "regtool: " + s.dir() + ": Is a directory\n"},
    };
    const std::string usage =
        "usage: regtool export [KEY]\n       regtool import FILE\n"
        "       regtool query KEY [NAME]\n       regtool delete KEY\n";
    for (const Case &c : cases) {
        Result r = regtool(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err + (c.status == 2 ? usage : "")) << what;
    }
    Result version = regtool({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test and the version
    // number after it is left open.
    EXPECT_EQ(version.out.rfind("regtool (Orvane host tools) ", 0), 0u);
    EXPECT_EQ(regtool({"--help"}).out.rfind(usage, 0), 0u);
}

TEST(Regtool, DeleteRemovesTheWholeTree) {
    Scratch s;
    ASSERT_EQ(regtool({"import", kFixtures + "/sample.reg"}).status, 0);
    EXPECT_EQ(regtool({"delete", "HKLM\\SOFTWARE\\parvo\\Trellon\\VQ900K95XX"}).status, 0);
    Result r = regtool({"export", "HKLM\\SOFTWARE\\PARVO"});
    // The parents PARVO and Trellon stay, though nothing is left below Trellon. They keep their
    // stored spelling even though the delete named "parvo".
    EXPECT_EQ(r.out, std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PARVO]\n\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PARVO\\Trellon]\n\n");
}

// "\k" repeated: a key path `levels` levels deep.
std::string deep(int levels) {
    // Each level adds a backslash and a one-letter name, so deep(2) is "\k\k" and can follow a
    // root name directly.
    std::string path;
    for (int i = 0; i < levels; i++) path += "\\k";
    return path;
}

// As a Windows editor saves a text: UTF-16LE after its mark (`mark` false:
// a piece to append, without one).
std::string utf16(const std::string &text, bool mark = true) {
    // Each byte gets a zero byte after it, so "A" becomes 41 00. That is right for ASCII, which is
    // all the tests pass in.
    std::string out = mark ? "\xFF\xFE" : "";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(Regtool, ImportCountsDepthFromTheMachineRootAsTheExportDoes) {
    Scratch s;
    // HKCR stands for SOFTWARE\Classes, two levels below the machine root, so 510 levels here make
    // 512, the deepest the import accepts. The bad-file test uses 511, which makes 513 and is
    // refused.
    testutil::writeFile(s.path("deep.reg"), kHeader + std::string("[HKCR") + deep(510) + "]\n@=\"deepest\"\n");
    Result r = regtool({"import", s.path("deep.reg")});
    ASSERT_EQ(r.status, 0) << r.err;
    Result all = regtool({"export"});
    ASSERT_EQ(all.status, 0) << all.err;
    // The export must also manage a key at the limit, or a registry could be imported and then
    // never written out again.
    EXPECT_NE(all.out.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes" + deep(510) + "]\n@=\"deepest\"\n"),
              std::string::npos);
}

TEST(Regtool, ImportReadsDeletionsAndWindowsText) {
    Scratch s;
    ASSERT_EQ(regtool({"import", kFixtures + "/sample.reg"}).status, 0);
    // Covers a key deletion, a value deletion, CRLF line ends and blanks around "=". "Count" also
    // differs in case from the "count" that other tests query, and must still hit the same value.
    std::string changes =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[-HKEY_CLASSES_ROOT\\CLSID]\r\n\r\n"
        "[HKLM\\SOFTWARE\\PARVO\\Trellon\\VQ900K95XX\\Extensions\\Acme\\ModB]\r\n"
        "\"Count\"=-\r\n@ = \"new\"\r\n";
    testutil::writeFile(s.path("win.reg"), utf16(changes));
    Result r = regtool({"import", s.path("win.reg")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Deleting CLSID takes its whole tree but leaves the classes root itself, which is exported as
    // an empty key.
    EXPECT_EQ(regtool({"export", "HKCR"}).out, std::string(kHeader) + "[HKEY_CLASSES_ROOT]\n\n");
    // ModFileName was not mentioned in the import and survives: a key section merges into the
    // existing key rather than replacing it.
    EXPECT_EQ(regtool({"export", "HKLM\\SOFTWARE\\PARVO\\Trellon\\VQ900K95XX\\Extensions\\Acme\\ModB"}).out,
              std::string(kHeader) +
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PARVO\\Trellon\\VQ900K95XX\\Extensions\\Acme\\ModB]\n"
                  "\"ModFileName\"=\"/mods/b.mod\"\n@=\"new\"\n\n");
}

// Deleting a value or a key that is not there is no error in a .reg text,
// as on Windows: the import goes on and changes only what it names.
TEST(Regtool, ImportDeletesWhatIsMissingWithoutComplaint) {
    Scratch s;
    ASSERT_EQ(regtool({"import", kFixtures + "/sample.reg"}).status, 0);
    const std::string before = regtool({"export"}).out;
    testutil::writeFile(s.path("gone.reg"),
                        "Windows Registry Editor Version 5.00\n\n"
                        "[HKLM\\SOFTWARE\\PARVO\\Trellon\\VQ900K95XX\\Extensions\\Acme\\ModB]\n"
                        "\"NoSuchValue\"=-\n\n"
                        "[-HKLM\\SOFTWARE\\NoSuchKey\\Below]\n\n"
                        "[HKLM\\SOFTWARE\\Added]\n\"after\"=\"1\"\n");
    Result r = regtool({"import", s.path("gone.reg")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The expected text is the old export with one section spliced in. Added sorts ahead of
    // Classes, so it goes just before that heading; the sample must contain the heading for the
    // split to work.
    EXPECT_EQ(regtool({"export"}).out,
              before.substr(0, before.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]")) +
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Added]\n\"after\"=\"1\"\n\n" +
                  before.substr(before.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]")));
    // Deleting NoSuchKey\Below must not create NoSuchKey on the way.
    EXPECT_EQ(regtool({"query", "HKLM\\SOFTWARE\\NoSuchKey"}).status, 1);
}

TEST(Regtool, ABadFileNamesItsLineAndChangesNothing) {
    Scratch s;
    ASSERT_EQ(regtool({"import", kFixtures + "/sample.reg"}).status, 0);
    const std::string before = regtool({"export"}).out;
    const std::string head = "Windows Registry Editor Version 5.00\n\n[HKLM\\SOFTWARE\\New]\n\"a\"=\"1\"\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"REGEDIT5\n", "1: not a registry file (the first line must be \"Windows Registry Editor Version 5.00\")"},
        {"", "1: not a registry file (the first line must be \"Windows Registry Editor Version 5.00\")"},
        {head + "\"b\"=hex:01,02\n", "5: unsupported value (only \"text\", dword:XXXXXXXX and - are read)"},
        {head + "\"b\"=dword:123456789\n", "5: dword: needs 1 to 8 hexadecimal digits"},
        {head + "\"b\"=\"open\n", "5: unterminated text value"},
        {head + "\"b\" \"x\"\n", "5: \"=\" expected after the value name"},
        {head + "[HKCU\\X]\n", "5: \"HKCU\\X\" does not start with HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT"},
        {head + "[HKLM\\X\n", "5: a key line must end with \"]\""},
        {head + "[-HKLM]\n", "5: a root key cannot be deleted"},
        {"Windows Registry Editor Version 5.00\n\"a\"=\"1\"\n", "2: a value line outside a key"},
        {head + "stray\n", "5: a key line, a value line or a comment expected"},
        {head + "[HKCR" + deep(511) + "]\n", "5: a key more than 512 levels below HKEY_LOCAL_MACHINE"},
        {head + "[HKLM" + deep(513) + "]\n", "5: a key more than 512 levels below HKEY_LOCAL_MACHINE"},
        // A key that no export could write back as itself.
        {head + "[HKLM\\SOFTWARE\\odd\rname]\n", "5: a key name holds a carriage return"},
        {utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\A]\r\n") + std::string("\x00\xDC", 2) +
             utf16("\"x\"=\"y\"\r\n", false),
         "4: malformed UTF-16 text"},
        {utf16(head) + "\x41", "5: malformed UTF-16 text"},
    };
    for (const Case &c : cases) {
        testutil::writeFile(s.path("bad.reg"), c.text);
        Result r = regtool({"import", s.path("bad.reg")});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, "regtool: " + s.path("bad.reg") + ":" + c.message + "\n");
    }
    // One comparison after the loop covers every case, since a change left by any of them would
    // still be there.
    EXPECT_EQ(regtool({"export"}).out, before);
}

TEST(Regtool, ARegistryFileThatIsNoDatabaseIsReported) {
    Scratch s;
    // The file exists and is not empty, so it cannot pass for a new registry.
    testutil::writeFile(s.registry(), std::string(4096, 'x'));
    Result r = regtool({"export"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "regtool: " + s.registry() + ": not a registry database\n");
    r = regtool({"import", kFixtures + "/sample.reg"});
    EXPECT_EQ(r.status, 1);
    // The import must fail without replacing the file by a fresh database. EXPECT_TRUE on the
    // comparison keeps a failure from printing both 4096-byte strings.
    EXPECT_TRUE(testutil::readFile(s.registry()) == std::string(4096, 'x')) << "the file was changed";
}

}  // namespace
