// INI files: a table of reads and a table of writes on small files, the
// lists of names, long lines, and a failed write that keeps the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "orvini.h"
#include "testutil.h"

namespace {

using testutil::Scratch;

// Holds the awkward cases on purpose: blanks after a value, both kinds of quotes, an empty value,
// a line without an equals sign, and two sections whose names differ only in case.
const char kSample[] =
    "; settings of the sample\n"
    "[Platforms]\n"
    "Search = /opt/plat  \n"
    "quoted=\"  spaced  \"\n"
    "single='x'\n"
    "empty=\n"
    "no equals sign here\n"
    "[Current seed path]\n"
    "VQ900K95XX=/seeds/95\n"
    "[platforms]\n"
    "Search=second\n";

TEST(Ini, ReadsFollowTheProfileRules) {
    Scratch s;
    std::string file = s.path("vell.ini");
    testutil::writeFile(file, kSample);
    struct Case {
        const char *section, *key, *fallback;
        DWORD size;
        const char *file;  // null: the sample
        std::string want;
        DWORD result;
    } cases[] = {
        {"Platforms", "Search", "d", 64, nullptr, "/opt/plat", 9},
        {"PLATFORMS", "sEARCH", "d", 64, nullptr, "/opt/plat", 9},     // first section of the name
        {"Platforms", "quoted", "d", 64, nullptr, "  spaced  ", 10},   // quotes removed, inside kept
        {"Platforms", "single", "d", 64, nullptr, "x", 1},
        {"Platforms", "empty", "d", 64, nullptr, "", 0},               // present, so no default
        {"Platforms", "missing", "def  ", 64, nullptr, "def", 3},      // default without trailing blanks
        {"Platforms", "missing", nullptr, 64, nullptr, "", 0},
        {"Nowhere", "Search", "d", 64, nullptr, "d", 1},
        {" Current seed path ", "vq900k95xx", "", 64, nullptr, "/seeds/95", 9},
        {"Current seed path", "VQ900K95XX", "", 5, nullptr, "/see", 4},  // cut to the buffer
        // Exactly as long as the buffer: the NUL takes the last place, so the
        // text loses its last character; one more place and it is whole.
        {"Current seed path", "VQ900K95XX", "", 9, nullptr, "/seeds/9", 8},
        {"Current seed path", "VQ900K95XX", "", 10, nullptr, "/seeds/95", 9},
        {"Platforms", "quoted", "", 10, nullptr, "  spaced ", 9},       // counted without its quotes
        {"Platforms", "quoted", "", 11, nullptr, "  spaced  ", 10},
        {"Platforms", "missing", "def", 3, nullptr, "de", 2},          // a default is cut alike
        {"Platforms", "missing", "def", 4, nullptr, "def", 3},
        {"Platforms", "Search", "", 1, nullptr, "", 0},
        {"Platforms", "Search", "fallback", 64, "absent.ini", "fallback", 8},
    };
    for (const Case &c : cases) {
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        std::string path = c.file ? s.path(c.file) : file;
        DWORD n = GetPrivateProfileStringA(c.section, c.key, c.fallback, buf, c.size, path.c_str());
        EXPECT_EQ(std::string(buf), c.want) << c.section << "/" << c.key << " size " << c.size;
        EXPECT_EQ(n, c.result) << c.section << "/" << c.key << " size " << c.size;
        EXPECT_EQ(std::string(buf + c.size, sizeof buf - c.size), std::string(sizeof buf - c.size, '#'))
            << c.section << "/" << c.key << " size " << c.size << ": written past the buffer";
    }
    EXPECT_EQ(GetPrivateProfileIntA("Current seed path", "missing", 17, file.c_str()), 17u);
    testutil::writeFile(file, "[N]\nv=42abc\nneg=-3\n");
    EXPECT_EQ(GetPrivateProfileIntA("N", "v", 0, file.c_str()), 42u);
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("N", "neg", 0, file.c_str())), -3);
}

TEST(Ini, AFileThatBeginsWithAByteOrderMarkKeepsItsFirstSection) {
    Scratch s;
    std::string file = s.path("bom.ini");
    testutil::writeFile(file, "\xEF\xBB\xBF[section1]\nname1=val1\n[section2]\nname2=val2\n");
    char buf[64];
    EXPECT_EQ(GetPrivateProfileStringA("section1", "name1", "default", buf, sizeof buf, file.c_str()), 4u);
    EXPECT_STREQ(buf, "val1");
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("section1\0section2\0", 18));
}

TEST(Ini, NameListsEndWithTwoNuls) {
    Scratch s;
    std::string file = s.path("vell.ini");
    testutil::writeFile(file, kSample);
    char buf[128];  // the Windows name without the A suffix reaches the same call
    DWORD n = GetPrivateProfileString("Platforms", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("Search\0quoted\0single\0empty\0", 28));
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("Platforms\0Current seed path\0platforms\0\0", 39));
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 8, file.c_str());
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(buf, 8), std::string("Platfo\0\0", 8));
    // A list that fills the buffer but for its second NUL is cut as any
    // longer one; one more place and it is whole.
    std::memset(buf, '#', sizeof buf);
    n = GetPrivateProfileStringA("Platforms", nullptr, "", buf, 27, file.c_str());
    EXPECT_EQ(n, 25u);
    EXPECT_EQ(std::string(buf, 28), std::string("Search\0quoted\0single\0empt\0\0#", 28));
    std::memset(buf, '#', sizeof buf);
    n = GetPrivateProfileStringA("Platforms", nullptr, "", buf, 28, file.c_str());
    EXPECT_EQ(n, 27u);
    EXPECT_EQ(std::string(buf, 29), std::string("Search\0quoted\0single\0empty\0\0#", 29));
}

TEST(Ini, LinesOfAnyLengthAreReadWhole) {
    Scratch s;
    std::string file = s.path("long.ini");
    std::string value(100000, 'v');
    testutil::writeFile(file, "[S]\nkey=" + value + "\nafter=1\n");
    // One byte more than the value, for the NUL; with less the value would come back cut.
    std::string buf(value.size() + 1, '\0');
    EXPECT_EQ(GetPrivateProfileStringA("S", "key", "", buf.data(), static_cast<DWORD>(buf.size()), file.c_str()),
              value.size());
    EXPECT_EQ(buf.c_str(), value);
    // Finding the key after the long line shows that the line was not split into pieces.
    EXPECT_EQ(GetPrivateProfileIntA("S", "after", 0, file.c_str()), 1u);
}

TEST(Ini, WritesKeepTheRestOfTheFile) {
    Scratch s;
    struct Case {
        const char *before;  // null: no file
        const char *section, *key, *value;
        const char *after;
    } cases[] = {
        {nullptr, "S", "k", "v", "[S]\nk=v\n"},
        {"; c\n[S]\nKey=old\n; x\nother=1\n", "s", "KEY", "new", "; c\n[S]\nKey=new\n; x\nother=1\n"},
        {"[S]\na=1\n\n; about T\n[T]\nb=2\n", "S", "c", "3", "[S]\na=1\nc=3\n\n; about T\n[T]\nb=2\n"},
        {"[S]\n; nothing yet\n", "S", "a", "1", "[S]\na=1\n; nothing yet\n"},
        {"[S]\na=1\n", "T", "b", "2", "[S]\na=1\n\n[T]\nb=2\n"},
        {"[S]\na=1\nb=2\n", "S", "a", nullptr, "[S]\nb=2\n"},
        {"[S]\na=1\n[T]\nb=2\n", "s", nullptr, nullptr, "[T]\nb=2\n"},
        {"[S]\r\na=1\r\n", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        {"[S]\na=1", "S", "a", "2", "[S]\na=2"},
        {"[S]\na=1\n", "S", "missing", nullptr, "[S]\na=1\n"},
        // A byte-order mark is no part of the first section's name, and stays.
        {"\xEF\xBB\xBF[S]\na=1\n", "S", "b", "2", "\xEF\xBB\xBF[S]\na=1\nb=2\n"},
        {"\xEF\xBB\xBF[S]\r\na=1\r\n", "s", "a", "3", "\xEF\xBB\xBF[S]\r\na=3\r\n"},
        {"[S]\na=1\n", "S", "a=1", nullptr, "[S]\na=1\n"},  // a name no line can hold: nothing to remove
        // Every line keeps its own line end, whatever the others use.
        {"[S]\na=1\r\nb=2\n", "S", "b", "3", "[S]\na=1\r\nb=3\n"},
        {"[S]\nx=1\nb=1\r\r\n", "S", "a", "2", "[S]\nx=1\nb=1\r\r\na=2\n"},
        {"[S]\na=1\r", "S", "b", "2", "[S]\na=1\r\nb=2"},
        {"[S]\na=1\r", "T", "b", "2", "[S]\na=1\r\n\n[T]\nb=2\n"},
    };
    int i = 0;
    for (const Case &c : cases) {
        std::string file = s.path("w" + std::to_string(i++) + ".ini");
        if (c.before) testutil::writeFile(file, c.before);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << file;
        EXPECT_EQ(testutil::readFile(file), c.after) << (c.before ? c.before : "(no file)");
    }
    // Removing from a file that does not exist makes no file.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, s.path("none.ini").c_str()));
    EXPECT_FALSE(testutil::fileExists(s.path("none.ini")));
}

TEST(Ini, RefusedWritesLeaveTheOldFileWhole) {
    Scratch s;
    std::string file = s.path("keep.ini");
    const std::string before = "[S]\na=1\n";
    testutil::writeFile(file, before);

    EXPECT_FALSE(WritePrivateProfileStringA("S", "a", "two\nlines", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "a", "x", file.c_str()));
    // Names whose line would read as another section or key, or as none.
    const char *names[][2] = {{"a]b", "k"}, {"S", "k=v"}, {"S", " ;k"}, {"S", "[k"}};
    for (const auto &name : names) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(name[0], name[1], "x", file.c_str())) << name[0] << "/" << name[1];
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(testutil::readFile(file), before);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "a", "x", s.path("no/such/folder/x.ini").c_str()));

    // A write the file system stops half way (files above 64 bytes refused).
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {64, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BOOL ok = WritePrivateProfileStringA("S", "a", std::string(500, 'x').c_str(), file.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(testutil::readFile(file), before);
    EXPECT_EQ(testutil::run({"/bin/ls", "-A", s.dir()}).out, "keep.ini\n");  // no temporary file left
}

// What is not a regular settings file is refused at once, never waited for
// or read without end; a read-only file is not replaced; a link stays one.
TEST(Ini, OnlyARegularFileOfSettingsSizeIsReadOrReplaced) {
    Scratch s;
    std::string fifo = s.path("fifo.ini"), zero = s.path("zero.ini"), big = s.path("big.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    testutil::writeFile(big, "[S]\na=" + std::string(2 << 20, 'x') + "\n");
    const struct {
        std::string file;
        DWORD error;
    } refused[] = {{fifo, ERROR_ACCESS_DENIED}, {zero, ERROR_ACCESS_DENIED}, {big, ERROR_FILE_TOO_LARGE}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.file);
        char buffer[16] = "?";
        EXPECT_EQ(GetPrivateProfileStringA("S", "a", "dflt", buffer, sizeof buffer, c.file.c_str()), 4u);
        EXPECT_STREQ(buffer, "dflt");
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_FALSE(WritePrivateProfileStringA("S", "a", "1", c.file.c_str()));
        EXPECT_EQ(GetLastError(), c.error);
    }

    std::string ro = s.path("ro.ini");
    testutil::writeFile(ro, "[S]\na=1\n");
    chmod(ro.c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "a", "2", ro.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(testutil::readFile(ro), "[S]\na=1\n");

    std::string real = s.path("real.ini"), link = s.path("link.ini");
    testutil::writeFile(real, "[S]\na=1\n");
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("S", "a", "2", link.c_str()));
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(testutil::readFile(real), "[S]\na=2\n");
}

// A full disk is said as such (the last error), and the old file stays.
TEST(Ini, AFullDiskIsReportedAndKeepsTheOldFile) {
    Scratch s;
    std::string file = s.path("vell.ini");
    testutil::writeFile(file, "[S]\na=1\n");
    setenv("ORVANE_FILE_FAULT_LOG", s.path("faults.log").c_str(), 1);
    setenv("ORVANE_FILE_FAULT", "1 fail write", 1);
    BOOL ok = WritePrivateProfileStringA("S", "a", "2", file.c_str());
    DWORD error = GetLastError();
    unsetenv("ORVANE_FILE_FAULT");
    unsetenv("ORVANE_FILE_FAULT_LOG");
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(testutil::readFile(file), "[S]\na=1\n");
    EXPECT_EQ(testutil::run({"/bin/ls", "-A", s.dir()}).out, "faults.log\nvell.ini\n");
}

}  // namespace
