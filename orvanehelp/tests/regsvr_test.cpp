// Help registration control tests: the control in a copy of the installed
// layout, registered and unregistered through regsvr and read back with
// regtool export, and created through COM once registered.
#include <gtest/gtest.h>

#include <filesystem>

#include "OrvaneHelpCmdObject.h"
#include "support.h"

namespace fs = std::filesystem;
using testutil::Result;

namespace {

// Used for both "CLSID" and "CommandGroup" of the plug-ins, and as the key name of the COM class.
const char kClsid[] = "{B084B5AA-011E-4198-8837-141BF118D469}";
// Compared byte for byte with the exported value, so it has to keep the exact spelling that the
// library writes.
const char kDescription[] =
    "Command Object used to register Orvane help files for a stand alone Orvane intallation";
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
// The regtool commands take the root as part of the path, unlike the helptest functions, which get
// it as a handle.
const std::string kTrellon = "HKEY_LOCAL_MACHINE\\SOFTWARE\\PARVO\\Trellon";

// The export of the IDE's hive with its time stamp replaced by "<time>",
// after checking the stamp's form.
std::string MaskTime(const std::string &text) {
    const std::string name = "\"LastComponentInstalledOn\"=\"";
    size_t start = text.find(name);
    // Text without a stamp is returned as it is. The comparison in the caller then fails and shows
    // the real export.
    if (start == std::string::npos) return text;
    start += name.size();
    // Looks for the quote together with the line end, so the stamp is taken up to the end of its
    // line.
    size_t end = text.find("\"\n", start);
    if (end == std::string::npos) return text;
    std::string stamp = text.substr(start, end - start);
    // Checked here because the comparison in the caller sees only "<time>" and could not notice a
    // malformed stamp.
    EXPECT_TRUE(helptest::IsInstallTime(stamp)) << stamp;
    // The end still points at the closing quote, so the quote and line break stay in the text.
    return text.substr(0, start) + "<time>" + text.substr(end);
}

// The keys of one family down to "Command Tools".
std::string FamilyPath(const std::string &family) {
    std::string key = kTrellon + "\\" + family, text;
    // The key grows with each part. The empty first part gives the family key itself, then come
    // "Plugins" and "Command Tools". None of them holds values, so each is just a heading and a
    // blank line.
    for (const char *part : {"", "\\Plugins", "\\Command Tools"}) {
        key += part;
        text += "[" + key + "]\n\n";
    }
    return text;
}

// A family's help plug-in as the export shows it.
std::string FamilyPlugin(const std::string &family, const std::string &doc,
                         const std::string &files) {
    std::string key = kTrellon + "\\" + family + "\\Plugins\\Command Tools\\Orvane Help";
    std::string hlp = doc + "/" + files + ".hlp";
    // The plug-in key itself is empty and the values are in its version subkey, in slot order with
    // the numbers last. The export shows numbers as eight hex digits, so HelpId 00000415 is 1045.
    return FamilyPath(family) + "[" + key + "]\n\n[" + key + "\\1.41]\n" +
           "\"CLSID\"=\"" + kClsid + "\"\n" +
           "\"CommandGroup\"=\"" + kClsid + "\"\n" +
           "\"AutoRun\"=\"false\"\n" +
           "\"HelpFile\"=\"" + hlp + "\"\n" +
           "\"HelpIndexFile\"=\"" + hlp + "\"\n" +
           "\"HelpContentFile\"=\"" + doc + "/" + files + ".cnt\"\n" +
           "\"HelpIndexTitle\"=\"Orvane\"\n" +
           "\"GroupName\"=\"Orvane Help\"\n" +
           "\"GroupDescription\"=\"" + kDescription + "\"\n" +
           "\"DisplayName\"=\"Orvane Help\"\n" +
           "\"SKU\"=\"0\"\n" +
           "\"CommandId\"=dword:00000001\n" +
           "\"HelpId\"=dword:00000415\n\n";
}

// The start of every hive export once the time is masked. The stamp is the only value the tests
// expect in the hive key itself.
std::string HiveHead() {
    return kHeader + "[" + kTrellon + "]\n\"LastComponentInstalledOn\"=\"<time>\"\n\n";
}

// Works on a copy of the library inside the scratch folder, so the paths that registration writes
// are known and differ from those of the build.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        // The library finds its help files through "../doc" from its own folder, so "bin" and
        // "doc" have to be side by side.
        fs::path help = fs::path(scratch.dir()) / "install/packages/kor/orvane/help";
        fs::create_directories(help / "bin");
        fs::copy(ORVANEHELP_DOC, help / "doc", fs::copy_options::recursive);
        library = (help / "bin/OrvaneHelpCmdObject.so").string();
        fs::copy_file(ORVANEHELP_LIBRARY, library);
        doc = (help / "doc").string();
    }

    // The status is left for the caller to check, because several tests expect a failure. Only a
    // timeout counts as an error here.
    Result Regsvr(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {REGSVR};
        argv.insert(argv.end(), args.begin(), args.end());
        Result r = testutil::run(argv);
        EXPECT_FALSE(r.timedOut);
        return r;
    }
    Result Export(const std::string &key) {
        Result r = testutil::run({REGTOOL, "export", key});
        EXPECT_FALSE(r.timedOut);
        return r;
    }
    // A failed export is reported with its error text, and the masked output is still returned for
    // comparison.
    std::string Hive() {
        Result r = Export(kTrellon);
        EXPECT_EQ(r.status, 0) << r.err;
        return MaskTime(r.out);
    }

    // Built before SetUp runs, so its folder is there when the layout is copied into it.
    testutil::Scratch scratch;
    std::string library, doc;
};

TEST_F(Installed, RegisterWritesAllSixFamiliesAndTheClass) {
    Result r = Regsvr({library});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "DllRegisterServer in " + library + " succeeded.\n");
    EXPECT_EQ(r.err, "");

    // Families in the export's (alphabetical) order; the three of strings
    // 16 to 18 share their help and contents files.
    std::string expected = HiveHead() + FamilyPlugin("VQ900K33XX", doc, "k33xorvane") +
                           FamilyPlugin("VQ900K36XX", doc, "k36xorvane") +
                           FamilyPlugin("VQ900K80XX", doc, "k8xorvane") +
                           FamilyPlugin("VQ900K86XX", doc, "k8xorvane") +
                           FamilyPlugin("VQ900K89XX", doc, "k8xorvane") +
                           FamilyPlugin("VQ900K95XX", doc, "k95xorvane");
    // Compares the whole hive at once, so a stray key or value fails the test as well as a missing
    // one.
    EXPECT_EQ(Hive(), expected);
    // The registry holds only text, so this makes sure that files of those names are really in the
    // folder the values point to.
    for (const char *file : {"k33xorvane.hlp", "k36xorvane.cnt", "k8xorvane.hlp", "k95xorvane.cnt"})
        EXPECT_TRUE(fs::is_regular_file(doc + "/" + file)) << file;

    std::string clsidKey = std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kClsid;
    // "@" is the default value of a key. The one of InprocServer32 is the path COM loads the
    // library from, and the ProgID key leads back to the readable name.
    EXPECT_EQ(Export(clsidKey).out,
              kHeader + "[" + clsidKey + "]\n@=\"MainCmdObject.X\"\n\n" +
                  "[" + clsidKey + "\\InprocServer32]\n@=\"" + library +
                  "\"\n\"ThreadingModel\"=\"Apartment\"\n\n" +
                  "[" + clsidKey + "\\ProgID]\n@=\"MainCmdObject.X\"\n\n");
    // The other direction: from the ProgID, its CLSID subkey leads to the class.
    EXPECT_EQ(Export("HKEY_CLASSES_ROOT\\MainCmdObject.X").out,
              kHeader + "[HKEY_CLASSES_ROOT\\MainCmdObject.X]\n@=\"MainCmdObject.X\"\n\n" +
                  "[HKEY_CLASSES_ROOT\\MainCmdObject.X\\CLSID]\n@=\"" + kClsid + "\"\n\n");
    std::string lib = "HKEY_CLASSES_ROOT\\TypeLib\\{A205AD43-4A1C-4970-93A2-AAFE7E397A5A}";
    // The "1.0" comes from the major and minor version, and the "0" below it is the
    // language-neutral locale. FLAGS holds the control flag as text, and HELPDIR is the folder of
    // the library, not the "doc" folder.
    EXPECT_EQ(Export(lib).out,
              kHeader + "[" + lib + "]\n\n" +
                  "[" + lib + "\\1.0]\n@=\"OrvaneHelpCmdObject ActiveX Control module\"\n\n" +
                  "[" + lib + "\\1.0\\0]\n\n" +
                  "[" + lib + "\\1.0\\0\\win32]\n@=\"" + library + "\"\n\n" +
                  "[" + lib + "\\1.0\\FLAGS]\n@=\"2\"\n\n" +
                  "[" + lib + "\\1.0\\HELPDIR]\n@=\"" + fs::path(library).parent_path().string() +
                  "\"\n\n");

    // Registering again changes nothing but the time: one version subkey.
    EXPECT_EQ(Regsvr({"-s", library}).status, 0);
    // The same text as after the first run, so no values or version subkeys have piled up.
    EXPECT_EQ(Hive(), expected);
}

// A relative library path is written absolute.
TEST_F(Installed, RelativeLibraryPathIsMadeAbsolute) {
    // Relative to the current folder of the test, which the started regsvr process shares.
    std::string relative = fs::relative(library).string();
    // Guards the test itself: with an absolute path, the checks below would pass without proving
    // anything.
    ASSERT_NE(relative.front(), '/');
    Result r = Regsvr({relative});
    // The message repeats the path as it was given, while the registry gets the absolute one.
    EXPECT_EQ(r.out, "DllRegisterServer in " + relative + " succeeded.\n");
    std::string server = std::string("HKCR\\CLSID\\") + kClsid + "\\InprocServer32";
    // Without a value name the query prints the default value of the key.
    Result q = testutil::run({REGTOOL, "query", server});
    EXPECT_EQ(q.out, library + "\n");
    // Checks a help path too, since it is derived from the library's folder and would be wrong if
    // that had stayed relative.
    q = testutil::run({REGTOOL, "query",
                       kTrellon + "\\VQ900K95XX\\Plugins\\Command Tools\\Orvane Help\\1.41",
                       "HelpContentFile"});
    EXPECT_EQ(q.out, doc + "/k95xorvane.cnt\n");
}

// Unregistering removes the plug-ins, the class and the type library, keeps
// the IDE's hive and stamps it again; a second time succeeds too.
TEST_F(Installed, UnregisterRemovesWhatRegisterWrote) {
    ASSERT_EQ(Regsvr({"-s", library}).status, 0);
    // Replaces the stamp left by registering. If unregistering did not write a new one, MaskTime
    // would find "old" and fail.
    helptest::SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\PARVO\\Trellon", "LastComponentInstalledOn",
                      "old");
    for (int round = 0; round < 2; ++round) {
        Result r = Regsvr({"-u", library});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "DllUnregisterServer in " + library + " succeeded.\n");
        std::string expected = HiveHead();
        // The keys down to "Command Tools" stay behind empty for each family; only the plug-in key
        // below them is removed.
        for (const char *family :
             {"VQ900K33XX", "VQ900K36XX", "VQ900K80XX", "VQ900K86XX", "VQ900K89XX", "VQ900K95XX"})
            expected += FamilyPath(family);
        EXPECT_EQ(Hive(), expected);
        // Status 1 from the export means that the key does not exist. In the second round these
        // keys were already gone before the call.
        for (std::string key : {std::string("HKCR\\CLSID\\") + kClsid,
                                std::string("HKCR\\MainCmdObject.X"),
                                std::string("HKCR\\TypeLib\\{A205AD43-4A1C-4970-93A2-AAFE7E397A5A}")})
            EXPECT_EQ(Export(key).status, 1) << key;
    }
}

// Unregistering removes this version of the type library only: another
// version beside it stays, with the library's key.
TEST_F(Installed, UnregisterKeepsAnotherTypeLibraryVersion) {
    const std::string lib = "HKEY_CLASSES_ROOT\\TypeLib\\{A205AD43-4A1C-4970-93A2-AAFE7E397A5A}";
    ASSERT_EQ(Regsvr({"-s", library}).status, 0);
    helptest::SetText(HKEY_CLASSES_ROOT, "TypeLib\\{A205AD43-4A1C-4970-93A2-AAFE7E397A5A}\\2.0", nullptr,
                      "a later release's control module");
    helptest::SetText(HKEY_CLASSES_ROOT, "TypeLib\\{A205AD43-4A1C-4970-93A2-AAFE7E397A5A}\\2.0\\0\\win32", nullptr,
                      "/opt/later/OrvaneHelpCmdObject.so");
    Result r = Regsvr({"-u", library});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "DllUnregisterServer in " + library + " succeeded.\n");
    EXPECT_EQ(Export(lib).out, kHeader + "[" + lib + "]\n\n" +
                                   "[" + lib + "\\2.0]\n@=\"a later release's control module\"\n\n" +
                                   "[" + lib + "\\2.0\\0]\n\n" +
                                   "[" + lib + "\\2.0\\0\\win32]\n@=\"/opt/later/OrvaneHelpCmdObject.so\"\n\n");
    EXPECT_EQ(Export(std::string("HKCR\\CLSID\\") + kClsid).status, 1);
}

TEST_F(Installed, FailuresReportTheirStatus) {
    // A registry file that is no registry: the type library step fails first
    // and the file is left as it was.
    testutil::writeFile(scratch.registry(), "no registry\n");
    for (const char *entry : {"DllRegisterServer", "DllUnregisterServer"}) {
        std::vector<std::string> args = {library};
        // The option has to stand before the library path, so it is inserted in front.
        if (std::string(entry) == "DllUnregisterServer") args.insert(args.begin(), "-u");
        Result r = Regsvr(args);
        EXPECT_EQ(r.status, 1);
        // 0x80040200 belongs to the type library step and 0x80040201, further down, to the class
        // registration, so the code tells which step failed.
        EXPECT_EQ(r.err, std::string(entry) + " in " + library +
                             " failed. Return code was: 0x80040200\n");
    }
    EXPECT_EQ(testutil::readFile(scratch.registry()), "no registry\n");
    // Without the unusable file the next registration starts from an empty registry.
    fs::remove(scratch.registry());

    // The third family refused by the registry: the class registration fails
    // and the first two families stay registered.
    Result r = Regsvr({ORVANEHELP_REFUSED_LIBRARY});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("DllRegisterServer in ") + ORVANEHELP_REFUSED_LIBRARY +
                         " failed. Return code was: 0x80040201\n");
    // Two steps up from the library file and then "doc" is what "../doc" from its folder comes to.
    // This library is used where it was built, not from the copied layout.
    std::string builtDoc =
        fs::path(ORVANEHELP_REFUSED_LIBRARY).parent_path().parent_path().string() + "/doc";
    // The stamp is already in the hive although the run failed, and the refused family has left no
    // key. The export sorts the two families, so they stand in the reverse of their registration
    // order.
    EXPECT_EQ(Hive(), HiveHead() + FamilyPlugin("VQ900K86XX", builtDoc, "k8xorvane") +
                          FamilyPlugin("VQ900K89XX", builtDoc, "k8xorvane"));
}

// Once registered, the command object is created in-process through COM;
// using it writes nothing.
TEST_F(Installed, CreatedThroughComOnceRegistered) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Starts as a non-null value, so the null check below shows that the failed call cleared it.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_MainCmdObject, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ITrellonCommandObject, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(Regsvr({"-s", library}).status, 0);
    // Taken after registering, so that whatever differs at the end was written by using the
    // object.
    std::string before = Export("HKLM").out;
    ASSERT_EQ(CoCreateInstance(CLSID_MainCmdObject, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ITrellonCommandObject, &object),
              S_OK);
    auto *command = static_cast<ITrellonCommandObject *>(object);
    IID iid = GUID_NULL;
    IUnknown *itf = nullptr;
    // No task has been given yet, so the call fails with the status of an empty wrapper.
    EXPECT_EQ(command->GetObjectInterface(&iid, &itf), static_cast<HRESULT>(0x80040200u));
    void *tool = nullptr;
    ASSERT_EQ(command->QueryInterface(IID_ITrellonCommandTool, &tool), S_OK);
    // Taking the task away is allowed even when there is none.
    EXPECT_EQ(static_cast<ITrellonCommandTool *>(tool)->SetTask(nullptr), S_OK);
    static_cast<ITrellonCommandTool *>(tool)->Release();
    // The last reference has to go before the libraries are freed and COM is closed, because the
    // object's code is in the library that may be unloaded.
    command->Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
    EXPECT_EQ(Export("HKLM").out, before);
}

}  // namespace
