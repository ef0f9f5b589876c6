// newconfig over a scratch copy of the sample installation (the program and
// its libraries in packages/kor/orvane/config/vell/bin, so that it finds the
// installation from where it lies): help and version, usage errors, no
// display, starter scripts for sample platforms with and without features,
// platforms that are not listed, vell.ini's search folder, and the
// screenshots on the offscreen platform.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

constexpr char kVellBin[] = "packages/kor/orvane/config/vell/bin";

// The last line of a program's standard error (Qt may say things of its
// own before it, such as where its runtime folder is).
std::string lastLine(const std::string &err) {
    size_t end = err.size() > 0 && err.back() == '\n' ? err.size() - 1 : err.size();
    size_t start = err.rfind('\n', end == 0 ? 0 : end - 1);
    return err.substr(start == std::string::npos || end == 0 ? 0 : start + 1);
}

class Newconfig : public ::testing::Test {
protected:
    Newconfig() {
        fs::create_directories(root);
        fs::copy(fs::path(NEWCONFIG_EXAMPLES) / "packages", root / "packages",
                 fs::copy_options::recursive | fs::copy_options::skip_symlinks);
        fs::create_directories(root / kVellBin);
        fs::copy_file(NEWCONFIG_PROGRAM, root / kVellBin / "newconfig");
        std::istringstream libraries(NEWCONFIG_LIBRARIES);
        for (std::string library; std::getline(libraries, library, '|');)
            fs::copy_file(library, root / kVellBin / fs::path(library).filename());
        fs::create_directories(out);
    }

    testutil::Result newconfig(std::vector<std::string> args) const {
        args.insert(args.begin(), (root / kVellBin / "newconfig").string());
        return run(args);
    }

    // The one file a run left in out/ with this extension.
    std::string made(const std::string &extension) const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(out))
            if (entry.path().extension() == extension) found.push_back(entry.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? "" : found[0].string();
    }

    Scratch scratch;
    UiLog log;
    fs::path root = scratch / "install";
    fs::path out = scratch / "out";
};

TEST_F(Newconfig, HelpVersionAndUsage) {
    testutil::Result help = newconfig({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: newconfig [--settings DIR]", 0), 0u) << help.out;
    testutil::Result version = newconfig({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("newconfig (Orvane host tools) ", 0), 0u) << version.out;

    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    const Case cases[] = {
        {{"--bogus"}, "newconfig: unknown option --bogus\n"},
        {{"extra"}, "newconfig: unexpected argument extra\n"},
        {{"--out"}, "newconfig: --out needs a value\n"},
        {{"--accept"}, "newconfig: --accept needs --select\n"},
        {{"--out", "/nonexistent/folder"}, "newconfig: no folder /nonexistent/folder\n"},
    };
    for (const Case &c : cases) {
        testutil::Result r = newconfig(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.message);
    }
}

TEST_F(Newconfig, WithoutADisplayOnlyTheScriptedFormRuns) {
    testutil::Result r = newconfig({"--out", out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastLine(r.err), "newconfig: no display to show the dialog on (set DISPLAY, or use --select PLATFORM --accept)\n");
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(Newconfig, WritesAStarterScriptForASamplePlatform) {
    struct Case {
        std::vector<std::string> extra;
        const char *platform;
        const char *features;
    };
    const Case cases[] = {
        {{}, "halvik.dsk8977",
         "/* The following Orvane Features are enabled.  */\r\n"
         "orvane.MEM.NOMEMORYHEAPS = false;\r\n"
         "orvane.LOG_system.bufLen = 256;\r\n"
         "orvane.GBL.ENABLEINST = true;\r\n"
         "orvane.TSK.ENABLETSK = true;\r\n"
         "orvane.GBL.ENABLEALLTRC = true;\r\n"},
        {{"--no-features"}, "quillon.boards.q3349", ""},
        {{"--no-features", "--title", "New"}, "tessaro.t36.modem3678", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.platform);
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> args = {"--select", c.platform, "--accept", "--out", out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        testutil::Result r = newconfig(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string script = made(".tcf");
        EXPECT_EQ(r.out, script + "\n");
        EXPECT_EQ(readFile(script), std::string("utils.loadPlatform(\"") + c.platform + "\");\r\n\r\n" + c.features +
                                        "\r\n// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!\r\n\r\n"
                                        "if (config.hasReportedError == false) {\r\n    prog.gen();\r\n}\r\n\r\n");
        EXPECT_EQ(readFile(made(".tco")),
                  "# GENERATED FILE -- DO NOT EDIT!\n-Dconfig.importPath=" + (root / "packages").string() + ";\n");
    }
    EXPECT_TRUE(log.lines().empty());
}

// The platforms found, for scripts: name, family and folder; the folders
// left out on standard error, and nothing else there (no word from Qt
// about its runtime folder either).
TEST_F(Newconfig, ListsThePlatformsItFinds) {
    EnvVar noSession("XDG_RUNTIME_DIR", nullptr);
    EnvVar tmp("TMPDIR", scratch.path().c_str());
    testutil::Result r = newconfig({"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string p = (root / "packages").string();
    EXPECT_EQ(r.out, "halvik.evm9579\tK9XXX\t" + p + "/halvik/evm9579\n"
                     "tessaro.t36.modem3678\tK36XX\t" + p + "/tessaro/t36/modem3678\n"
                     "quillon.boards.q3349\tK33XX\t" + p + "/quillon/boards/q3349\n"
                     "halvik.dsk8977\tK8XXX\t" + p + "/halvik/dsk8977\n"
                     "tessaro.t86.radio86\tK8XXX\t" + p + "/tessaro/t86/radio86\n");
    EXPECT_EQ(r.err, "newconfig: not listed: " + p + "/quillon/boards/q3387: its family key \"/* !\" is none of "
                     "9XXX, 36XX, 33XX, 8XXX\n");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(newconfig({"--list", "--select", "x"}).status, 2);
}

TEST_F(Newconfig, NameNamesTheStarterScript) {
    std::vector<std::string> args = {"--select", "halvik.dsk8977", "--accept", "--no-features",
                                     "--out", out.string(), "--name", "board"};
    testutil::Result r = newconfig(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (out / "board.tcf").string() + "\n");
    EXPECT_TRUE(fs::exists(out / "board.tco"));
    std::string first = readFile(out / "board.tcf");
    // Never replaced: a second run fails and says why.
    testutil::Result again = newconfig(args);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(readFile(out / "board.tcf"), first);
    EXPECT_EQ(log.only(), "Config\terror\tUnable to Create Tcf File\\n" + out.string() +
                              ": board.tcf or board.tco exists already");
    testutil::Result folder = newconfig({"--select", "halvik.dsk8977", "--accept", "--name", "a/b"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err.substr(0, folder.err.find('\n')), "newconfig: --name takes a file name without a folder: a/b");
}

TEST_F(Newconfig, PlatformsThatAreNotListed) {
    // A hidden folder, a description without the "!" after its key, a
    // name nobody has.
    for (const char *name : {"drafts.halvik.proto9", "quillon.boards.q3387", "nosuch.board"}) {
        testutil::Result r = newconfig({"--select", name, "--accept", "--out", out.string()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(lastLine(r.err), std::string("newconfig: no platform named ") + name + " is listed\n");
    }
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(Newconfig, TheSearchFolderOfTheSettingsFolderIsUsed) {
    fs::path settings = scratch / "settings";
    fs::path other = scratch / "elsewhere";
    writeFile(other / "lab/k3349/platform.tci", "// !NAME! lab.k3349\n/* !DESCRIPTION 33XX! Lab board. */\n");
    writeFile(settings / "vell.ini", "[Platforms]\nSearch Directory=" + other.string() + "\n");
    testutil::Result r =
        newconfig({"--settings", settings.string(), "--select", "lab.k3349", "--accept", "--out", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(made(".tco")), "# GENERATED FILE -- DO NOT EDIT!\n-Dconfig.importPath=" + other.string() + ";\n");
    EXPECT_EQ(newconfig({"--settings", settings.string(), "--select", "halvik.dsk8977", "--accept"}).status, 1);
}

// Pixels of a selection's highlight (a strong blue) inside `area`.
int highlighted(const QImage &image, const QRect &area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            n += c.blue() > 150 && c.red() < 100 && c.blue() - c.green() > 40;
        }
    return n;
}

int distinctColours(const QImage &image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

// The two pictures of the documentation: the dialog at its size with the
// platform chosen highlighted in the list, and the folder dialog with its
// first folder highlighted; both drawn (text and frames, not one colour).
TEST_F(Newconfig, ScreenshotsOfBothDialogs) {
    fs::path shots = scratch / "shots";
    fs::create_directories(shots);
    testutil::Result r = newconfig({"--select", "halvik.dsk8977", "--screenshots", shots.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    QImage dialog((shots / "newconfig.png").c_str(), "PNG");
    ASSERT_FALSE(dialog.isNull()) << "newconfig.png is no PNG picture";
    EXPECT_EQ(dialog.size(), QSize(780, 460));
    EXPECT_GT(distinctColours(dialog), 100);
    EXPECT_GT(highlighted(dialog, QRect(20, 75, 370, 260)), 400) << "no platform is shown selected";
    EXPECT_LT(highlighted(dialog, QRect(390, 0, 390, 460)), 400) << "a highlight outside the platform list";
    QImage folders((shots / "folderdialog.png").c_str(), "PNG");
    ASSERT_FALSE(folders.isNull()) << "folderdialog.png is no PNG picture";
    EXPECT_GE(folders.width(), 400);
    EXPECT_GE(folders.height(), 300);
    EXPECT_NE(folders.size(), dialog.size());
    EXPECT_GT(distinctColours(folders), 100);
    EXPECT_GT(highlighted(folders, folders.rect()), 2000) << "no folder is shown selected";
}

}  // namespace
