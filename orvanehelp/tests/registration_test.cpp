// Help registration control tests: key paths of a plug-in, the values it
// writes and their order, delete-then-write, unregistration, the time stamp
// of the IDE's hive, and registry failures — each against a scratch registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "support.h"
#include "tlx_registry.h"

using namespace TLXRegistry;
using helptest::FullDescription;
using helptest::SubKeys;
using helptest::Values;
using Strings = std::vector<std::string>;

namespace {

// Relative to HKEY_LOCAL_MACHINE, which the helpers take as a separate argument.
const std::string kTrellon = "SOFTWARE\\PARVO\\Trellon";
const std::string kTail = "\\Plugins\\Command Tools\\Probe Tool";
// The key for the family "*": the plug-in is placed directly below the IDE's hive, with no family
// level between.
const std::string kAll = "SOFTWARE\\PARVO\\Trellon\\Plugins\\Command Tools\\Probe Tool";

std::string FamilyKey(const std::string &family) { return kTrellon + "\\" + family + kTail; }

// Empty names between semicolons are dropped, so ";" alone gives no keys at all. A "*" anywhere in
// the list replaces the other families with the one all-families key. A minor version of 0 gives
// no version subkey, so the values go straight into the plug-in key.
TEST(KeyPaths, FamiliesAndVersions) {
    struct {
        const char *families;
        int major, minor;
        Strings toDelete;
        const char *versionSubkey;
    } cases[] = {
        {"A", 1, 41, {FamilyKey("A")}, "\\1.41"},
        {"A;B", 1, 41, {FamilyKey("A"), FamilyKey("B")}, "\\1.41"},
        {"A;;B", 1, 41, {FamilyKey("A"), FamilyKey("B")}, "\\1.41"},
        {";A", 1, 41, {FamilyKey("A")}, "\\1.41"},
        {"A;", 1, 41, {FamilyKey("A")}, "\\1.41"},
        {";;A;;B;;", 1, 41, {FamilyKey("A"), FamilyKey("B")}, "\\1.41"},
        {";", 1, 41, {}, "\\1.41"},
        {"*", 1, 41, {kAll}, "\\1.41"},
        {"X;*", 1, 41, {kAll}, "\\1.41"},
        {"X;*;Y", 1, 41, {kAll}, "\\1.41"},
        {"*;X", 1, 41, {kAll}, "\\1.41"},
        {"A B;C", 1, 41, {FamilyKey("A B"), FamilyKey("C")}, "\\1.41"},
        {"A", 1, 0, {FamilyKey("A")}, ""},
        {"X;*", 1, 0, {kAll}, ""},
        {"A", 2, 5, {FamilyKey("A")}, "\\2.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.families + std::string(" ") + std::to_string(c.major) + "." +
                     std::to_string(c.minor));
        // Starts from the complete description, so a row changes just the families and the format
        // version. ComputeKeyPaths has to run after these are set, as it derives both key lists
        // from them.
        CommandToolRegistration d = FullDescription();
        d.families = c.families;
        d.formatMajor = c.major;
        d.formatMinor = c.minor;
        d.ComputeKeyPaths();
        Strings toWrite;
        // Each key to write is the key to delete plus the version subkey, in the same order.
        // Deletion works on the level above, which is how other versions of the plug-in disappear
        // too.
        for (const std::string &k : c.toDelete) toWrite.push_back(k + c.versionSubkey);
        EXPECT_EQ(d.KeysToDelete(), c.toDelete);
        EXPECT_EQ(d.KeysToWrite(), toWrite);
    }
}

// Every slot a description can fill, in slot order (text slots, then
// numbers); the toolbar's description fills "MenuDescription".
TEST(Registration, FullDescriptionWritesEverySlotInOrder) {
    // Declared first in each test that touches the registry, so that the calls after it work on
    // the scratch registry.
    testutil::Scratch scratch;
    CommandToolRegistration d = FullDescription();
    std::string error;
    ASSERT_EQ(d.Register(true, error), 1) << error;
    EXPECT_EQ(error, "");
    // A slot left unset has no line here: "BeforeMenuItem", "Type", "WindowIconId" and "Version"
    // are missing, and the first submenu has a name and an "after" but no "before" or separator.
    // "AutoRun" appears once, as text, since its number slot is not filled.
    Strings expected = {
        "CLSID={11111111-2222-3333-4444-555555555555}",
        "TaskType=CPU,task",
        "OSName=Orvane",
        "OSVersion=5.0",
        "CommandGroup={66666666-7777-8888-9999-AAAAAAAAAAAA}",
        "InitialState=disabled,checked",
        "AutoRun=true",
        "ResourceFile=/opt/probe/res.so",
        "MenuItem=Probe",
        "MenuDescription=Probe things",
        "AfterMenuItem=Tools",
        "MenuSeparator=after",
        "ToolbarGroup=Probe Bar",
        "ToolTipString=Probe it",
        "ToolbarSeparator=before",
        "HelpFile=/doc/probe.hlp",
        "HelpIndexFile=/doc/probe.hlp",
        "HelpContentFile=/doc/probe.cnt",
        "HelpIndexTitle=Probe",
        "HelpOtherFiles=/doc/extra.hlp",
        "GroupName=Probe Group",
        "GroupDescription=Probe tools",
        "DisplayName=Probe",
        "SKU=SKU1",
        "Submenu_Name1=Run",
        "Submenu_After1=Stop",
        "Submenu_Name2=Stop",
        "Submenu_Before2=Run",
        "Submenu_Separator2=before,after",
        "CommandId=dword:7",
        "ToolbarBitmapId=dword:101",
        "ToolbarIndex=dword:3",
        "HelpId=dword:77",
    };
    // Both families get the same values, as the description is shared and only the key path
    // differs.
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, FamilyKey("VQ900K95XX") + "\\1.41"), expected);
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, FamilyKey("VQ900K36XX") + "\\1.41"), expected);
    // The exact list also shows that no other key was left directly below the hive.
    EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, kTrellon), (Strings{"VQ900K36XX", "VQ900K95XX"}));
}

// Without menu and toolbar the command may be absent: "AutoRun" is still
// written; help without index writes neither index value; other task kinds
// and an OS version without OS name write nothing.
TEST(Registration, SmallDescriptions) {
    testutil::Scratch scratch;
    // Each shape function changes a full description just before it is registered, and values
    // lists all that may then be in the key, so an extra value fails the case as surely as a
    // missing one.
    struct {
        const char *what;
        std::function<void(CommandToolRegistration &)> shape;
        Strings values;
    } cases[] = {
        {"no menu, toolbar, command; help without index",
         [](auto &d) {
             // The present flags switch whole groups off. "CommandGroup" and "CommandId" go with
             // the command, while its autoRun field is still read and gives "AutoRun=false".
             d.task.present = d.menu.present = d.toolbar.present = d.command.present = false;
             d.command.autoRun = false;
             d.submenus.clear();
             // The file and the id 5 are the only help data given. They become "HelpFile" and
             // "HelpId=dword:5", and the empty texts write no values.
             d.help = {"/doc/h.hlp", 5, "", "", "", "", true};
         },
         {"CLSID={11111111-2222-3333-4444-555555555555}", "AutoRun=false",
          "HelpFile=/doc/h.hlp", "GroupName=Probe Group", "GroupDescription=Probe tools",
          "DisplayName=Probe", "SKU=SKU1", "HelpId=dword:5"}},
        {"task kind 0, kind 2; OS version without name; command state none",
         [](auto &d) {
             d.menu.present = d.toolbar.present = d.help.present = false;
             d.submenus.clear();
             // Kind 0 gives "TaskType=task". The version "5.0" is dropped because the OS name
             // beside it is empty.
             d.task = {0, "", "5.0", true};
             // With no state to name, "InitialState" is left out instead of being written empty.
             d.command.initialState = kStateNone;
         },
         {"CLSID={11111111-2222-3333-4444-555555555555}", "TaskType=task",
          "CommandGroup={66666666-7777-8888-9999-AAAAAAAAAAAA}", "AutoRun=true",
          "GroupName=Probe Group", "GroupDescription=Probe tools", "DisplayName=Probe",
          "SKU=SKU1", "CommandId=dword:7"}},
        {"unknown task kind and separator codes write nothing",
         [](auto &d) {
             d.menu.present = d.toolbar.present = d.help.present = d.command.present = false;
             d.command.autoRun = false;
             // Kind 2 writes no "TaskType", but the OS name in the same group is still written, so
             // an unknown kind does not discard the rest of the task.
             d.task = {2, "Orvane", "", true};
             // Separator code 4 writes no "Submenu_Separator1" and the empty "after" text no
             // "Submenu_After1". The name and "before" are kept.
             d.submenus = {{"Run", "x", "", 4}};
         },
         {"CLSID={11111111-2222-3333-4444-555555555555}", "OSName=Orvane", "AutoRun=false",
          "GroupName=Probe Group", "GroupDescription=Probe tools", "DisplayName=Probe",
          "SKU=SKU1", "Submenu_Name1=Run", "Submenu_Before1=x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CommandToolRegistration d = FullDescription();
        // One family is enough here, so there is a single key to read back.
        d.families = "F";
        c.shape(d);
        std::string error;
        ASSERT_EQ(d.Register(true, error), 1) << error;
        EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, FamilyKey("F") + "\\1.41"), c.values);
    }
}

// Registering again deletes the plug-in key with all its subkeys first: one
// version subkey remains, with nothing stale below or beside it.
TEST(Registration, RegisteringTwiceLeavesOneVersionSubkey) {
    testutil::Scratch scratch;
    std::string key = FamilyKey("VQ900K95XX");
    // Three leftovers, each in another place: a sibling version, a subkey below the current
    // version and a value in the current version itself. Overwriting values alone would leave all
    // of them behind.
    helptest::SetText(HKEY_LOCAL_MACHINE, key + "\\1.40", "Old", "stale");
    helptest::SetText(HKEY_LOCAL_MACHINE, key + "\\1.41\\Deeper", "Old", "stale");
    helptest::SetText(HKEY_LOCAL_MACHINE, key + "\\1.41", "Old", "stale");
    // The first round clears the leftovers, the second registers over the result of the first.
    for (int i = 0; i < 2; ++i) {
        CommandToolRegistration d = FullDescription();
        std::string error;
        ASSERT_EQ(d.Register(true, error), 1) << error;
    }
    EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, key), Strings{"1.41"});
    EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, key + "\\1.41"), Strings{});
    // Values come back in the order they were written, so a surviving "Old" would stand in front
    // of "CLSID".
    EXPECT_EQ(Values(HKEY_LOCAL_MACHINE, key + "\\1.41").front(),
              "CLSID={11111111-2222-3333-4444-555555555555}");
}

// Unregistering removes each family's plug-in key and leaves the IDE's hive
// with a fresh time stamp; the all-families key works the same way.
TEST(Registration, UnregisteringKeepsTheHiveAndStampsIt) {
    testutil::Scratch scratch;
    for (const char *families : {"VQ900K95XX;VQ900K36XX", "*"}) {
        SCOPED_TRACE(families);
        CommandToolRegistration d = FullDescription();
        d.families = families;
        std::string error;
        ASSERT_EQ(d.Register(true, error), 1) << error;
        // Put in after registering, so that only the unregistration below can replace "old" with a
        // time. "Other" shows that the remaining values of the hive are not touched.
        helptest::SetText(HKEY_LOCAL_MACHINE, kTrellon, "LastComponentInstalledOn", "old");
        helptest::SetText(HKEY_LOCAL_MACHINE, kTrellon, "Other", "kept");

        ASSERT_EQ(d.Register(false, error), 1) << error;
        // The key list is still filled after the run, so it can be used to look for what should be
        // gone.
        for (const std::string &key : d.KeysToDelete()) {
            EXPECT_FALSE(helptest::KeyExists(HKEY_LOCAL_MACHINE, key)) << key;
            // Cutting at the last backslash gives the "Command Tools" key, which must have no
            // plug-in left below it.
            std::string parent = key.substr(0, key.rfind('\\'));
            EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, parent), Strings{}) << parent;
        }
        Strings hive = Values(HKEY_LOCAL_MACHINE, kTrellon);
        // Checked before the two entries are read by index.
        ASSERT_EQ(hive.size(), 2u);
        const std::string stamp = "LastComponentInstalledOn=";
        EXPECT_EQ(hive[0].compare(0, stamp.size(), stamp), 0) << hive[0];
        // The prefix is cut off first, because IsInstallTime judges the bare time text.
        EXPECT_TRUE(helptest::IsInstallTime(hive[0].substr(stamp.size()))) << hive[0];
        EXPECT_EQ(hive[1], "Other=kept");
        // Unregistering what is not registered succeeds as well.
        EXPECT_EQ(d.Register(false, error), 1) << error;
    }
}

// Fields are month-day-year and hour:minute:second without leading zeros, so 09:03:07 becomes
// "9:3:7". A time whose year cannot be represented gives an empty text.
TEST(Registration, InstallTimeFormat) {
    const char *oldTz = std::getenv("TZ");
    // Copied before TZ is changed, since setenv may make the pointer from getenv invalid.
    std::string saved = oldTz ? oldTz : "";
    // The expected texts are UTC while the formatter uses local time, so the zone is fixed for the
    // test. The C library takes up the change with tzset.
    setenv("TZ", "UTC", 1);
    tzset();
    struct {
        time_t when;
        const char *text;
    } cases[] = {
        {1799139787, "1-5-2027 9:3:7"},         // 2027-01-05 09:03:07
        {1797379199, "12-15-2026 23:59:59"},    // 2026-12-15 23:59:59
        {951782400, "2-29-2000 0:0:0"},         // 2000-02-29 00:00:00
        {static_cast<time_t>(0x7fffffffffffffffLL), ""},  // beyond any calendar year
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatInstallTime(c.when), c.text) << c.when;
        EXPECT_EQ(helptest::IsInstallTime(c.text), *c.text != 0) << c.text;
    }
    // Near misses that the checker has to refuse: a padded month, a padded hour, month 13 and a
    // trailing space. Without these, the stamp checks in other tests would prove little.
    for (const char *padded : {"01-5-2027 9:3:7", "1-5-2027 09:3:7", "13-5-2027 9:3:7",
                               "1-5-2027 9:3:7 "})
        EXPECT_FALSE(helptest::IsInstallTime(padded)) << padded;
    // The old pointer serves only as a flag here; the text comes from the copy. If TZ was not set
    // before, it is removed rather than set to an empty text, which would mean something else.
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// A key the registry refuses (a name longer than it allows) ends the run with
// CKeyAccessDenied naming it; the keys written before it stay.
TEST(Registration, RefusedKeyKeepsTheKeysBeforeIt) {
    testutil::Scratch scratch;
    // Registry key names are limited to 255 characters, so 300 is refused whatever the letters
    // are.
    std::string longFamily(300, 'F');
    CommandToolRegistration d = FullDescription();
    // The refused family stands in the middle, which lets one run show both what was done before
    // the failure and what was never reached.
    d.families = "VQ900K95XX;" + longFamily + ";VQ900K36XX";
    std::string error;
    EXPECT_EQ(d.Register(true, error), 0);
    // The message names the full path with the version subkey, the key being written, and not the
    // plug-in key that is deleted first.
    EXPECT_EQ(error, "Cannot access the registry key : SOFTWARE\\PARVO\\Trellon\\" + longFamily +
                         "\\Plugins\\Command Tools\\Probe Tool\\1.41");
    EXPECT_TRUE(helptest::KeyExists(HKEY_LOCAL_MACHINE, FamilyKey("VQ900K95XX") + "\\1.41"));
    EXPECT_FALSE(helptest::KeyExists(HKEY_LOCAL_MACHINE, FamilyKey("VQ900K36XX")));
}

// A registry file that cannot be used fails at the IDE's hive, for
// registration and unregistration alike, and is left as it was.
TEST(Registration, UnusableRegistryFailsAtTheHive) {
    testutil::Scratch scratch;
    // Text that does not parse as a registry, so that opening any key has to fail.
    testutil::writeFile(scratch.registry(), "not a registry\n");
    for (bool registerIt : {true, false}) {
        CommandToolRegistration d = FullDescription();
        std::string error;
        EXPECT_EQ(d.Register(registerIt, error), 0);
        // The path ends right after the hive with a backslash and names no plug-in, which shows
        // that the run stopped before the first family's key.
        EXPECT_EQ(error, "Cannot access the registry key : SOFTWARE\\PARVO\\Trellon\\");
    }
    // Equal content proves that the failed runs did not replace the file with a new, empty
    // registry.
    EXPECT_EQ(testutil::readFile(scratch.registry()), "not a registry\n");
}

// Tests the edges of the ranges: 26 is the first submenu slot, 49 the last text slot and 50 the
// first one outside, which gives an empty name. For numbers, 7 is the first slot outside.
TEST(RegistryValueSet, ValueNames) {
    using S = RegistryValueSet;
    EXPECT_EQ(S::TextValueName(S::kClsid), "CLSID");
    EXPECT_EQ(S::TextValueName(S::kType), "Type");
    EXPECT_EQ(S::TextValueName(26), "Submenu_Name1");
    // Slot 26 + 4 * 2 + 2 = 36, turned back into a name by the division and remainder in
    // TextValueName.
    EXPECT_EQ(S::TextValueName(S::SubmenuSlot(3, S::kSubmenuAfter)), "Submenu_After3");
    EXPECT_EQ(S::TextValueName(49), "Submenu_Separator6");
    EXPECT_EQ(S::TextValueName(50), "");
    EXPECT_STREQ(S::NumberValueName(S::kWindowIconId), "WindowIconId");
    // The same registry name as the text slot "AutoRun"; the two differ only in slot and value
    // type.
    EXPECT_STREQ(S::NumberValueName(S::kAutoRunNumber), "AutoRun");
    EXPECT_STREQ(S::NumberValueName(S::kVersion), "Version");
    EXPECT_STREQ(S::NumberValueName(7), "");
}

}  // namespace
