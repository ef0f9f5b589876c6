// Help registration control tests: the families' help plug-ins — their
// order, the paths made from the library's folder, and a failing family
// that stops the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include "help_families.h"
#include "support.h"

using orvanehelp::FullPath;
using orvanehelp::HelpFamilyStep;
using Strings = std::vector<std::string>;

namespace {

// The plug-in key without its version. Tests add "\\1.41" themselves, since the values are in that
// subkey.
std::string PluginKey(const std::string &family) {
    return "SOFTWARE\\PARVO\\Trellon\\" + family + "\\Plugins\\Command Tools\\Orvane Help";
}

// The order matters beyond looks: a failing step ends the run, so it decides which families are
// registered by then. The failure tests replace steps[2] and count on the two families before it.
TEST(HelpFamilies, StepsInTheirOrder) {
    Strings seen;
    for (const HelpFamilyStep &s : orvanehelp::StandardHelpFamilySteps())
        seen.push_back(s.family + " " + s.helpFile + " " + s.contentsFile);
    EXPECT_EQ(seen, (Strings{
                        "VQ900K89XX ../doc/k8xorvane.hlp ../doc/k8xorvane.cnt",
                        "VQ900K86XX ../doc/k8xorvane.hlp ../doc/k8xorvane.cnt",
                        "VQ900K80XX ../doc/k8xorvane.hlp ../doc/k8xorvane.cnt",
                        "VQ900K36XX ../doc/k36xorvane.hlp ../doc/k36xorvane.cnt",
                        "VQ900K33XX ../doc/k33xorvane.hlp ../doc/k33xorvane.cnt",
                        "VQ900K95XX ../doc/k95xorvane.hlp ../doc/k95xorvane.cnt",
                    }));
}

// Dot parts and doubled slashes drop out, and each ".." takes away the folder before it: in the
// second case the two remove "bin" and "help". A ".." at the root stays at the root, and a
// relative path starts from the current folder.
TEST(HelpFamilies, FullPaths) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    struct {
        std::string path, full;
    } cases[] = {
        {"/opt/i/help/bin/../doc/k8xorvane.hlp", "/opt/i/help/doc/k8xorvane.hlp"},
        {"/opt/i/./help//bin/../../doc/x.cnt", "/opt/i/doc/x.cnt"},
        {"/../x", "/x"},
        {"bin/../doc/x.hlp", here + "/doc/x.hlp"},
    };
    for (const auto &c : cases) EXPECT_EQ(FullPath(c.path), c.full) << c.path;
}

// A failure in the third family stops the run: the first two are
// registered, the third is not, the last three keep what they held.
TEST(HelpFamilies, FailureInTheThirdFamilyStopsTheRun) {
    testutil::Scratch scratch;
    std::vector<HelpFamilyStep> steps = orvanehelp::StandardHelpFamilySteps();
    // The backslash makes the family name invalid, so this step is refused by the check of its
    // parameters and not by the registry.
    steps[2].family = "VQ900K80XX\\refused";
    // Registering deletes a plug-in key before writing it, so a value put here beforehand survives
    // only if the step for its family never started.
    for (const char *family : {"VQ900K36XX", "VQ900K33XX", "VQ900K95XX"})
        helptest::SetText(HKEY_LOCAL_MACHINE, PluginKey(family) + "\\1.41", "Earlier", "kept");

    std::string error;
    EXPECT_FALSE(orvanehelp::RegisterHelpFamilies(true, "/opt/i/help/bin/", steps, &error));
    // The text is compared exactly, spelling included.
    EXPECT_EQ(error,
              "Invalid parameter(s) : Families cannot contain any of the charachters : back slash");
    // Index 3 is "HelpFile", after "CLSID", "CommandGroup" and "AutoRun". The size check comes
    // first so that a short list ends the test instead of being read past its end.
    for (const char *family : {"VQ900K89XX", "VQ900K86XX"}) {
        Strings values = helptest::Values(HKEY_LOCAL_MACHINE, PluginKey(family) + "\\1.41");
        ASSERT_GE(values.size(), 4u) << family;
        EXPECT_EQ(values[3], "HelpFile=/opt/i/help/doc/k8xorvane.hlp") << family;
    }
    // The part before the backslash is a valid key name, so this shows that nothing was created on
    // the way to the refusal.
    EXPECT_FALSE(helptest::KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\PARVO\\Trellon\\VQ900K80XX"));
    for (const char *family : {"VQ900K36XX", "VQ900K33XX", "VQ900K95XX"})
        EXPECT_EQ(helptest::Values(HKEY_LOCAL_MACHINE, PluginKey(family) + "\\1.41"),
                  Strings{"Earlier=kept"})
            << family;
}

}  // namespace
