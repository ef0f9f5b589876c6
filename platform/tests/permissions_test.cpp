// Platform tests of permissions, run as an unprivileged user (root passes
// every permission check; ctest runs these through cmake/as_user.sh): the
// file module's read-only rule for a file this user may not write though it
// has a write bit, a folder that cannot be written, INI files that cannot be
// read or written, and a registry file or folder this user may not use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "as_user.h"
#include "orvfile.h"
#include "orvreg.h"
#include "testutil.h"

namespace {

using testutil::Scratch;

mode_t modeOf(const std::string &path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Names in `folder` that are not `keep`.
std::vector<std::string> othersIn(const std::string &folder, const std::string &keep) {
    std::vector<std::string> names;
    testutil::Result r = testutil::run({"/bin/ls", "-A", folder});
    size_t at = 0;
    for (size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        if (r.out.substr(at, end - at) != keep) names.push_back(r.out.substr(at, end - at));
    return names;
}

// Only the group may write the file (0460): it has a write bit, so root would
// replace it, but its owner may not, and it counts as read-only for them.
TEST(FileAsUser, AFileThisUserMayNotWriteIsReadOnly) {
    ORV_SKIP_AS_ROOT();
    Scratch s;
    const std::string file = s.path("shared.txt");
    testutil::writeFile(file, "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0460), 0);
    EXPECT_TRUE(orvplat::IsReadOnlyFile(file));
    EXPECT_EQ(orvplat::WriteWholeFile(file, "new\n"), EACCES);
    EXPECT_EQ(testutil::readFile(file), "old\n");
    EXPECT_EQ(othersIn(s.dir(), "shared.txt"), std::vector<std::string>{}) << "a temporary stayed";
    // Forced, the file is replaced (the folder may be written) and keeps its mode.
    EXPECT_EQ(orvplat::WriteWholeFile(file, "new\n", orvplat::kWriteForce), 0);
    ::chmod(file.c_str(), 0660);
    EXPECT_EQ(testutil::readFile(file), "new\n");
}

// A folder this user may not write: no temporary can be made beside the
// target, so nothing changes, forced or not, and errno says why.
TEST(FileAsUser, AFolderThatCannotBeWrittenKeepsItsFiles) {
    ORV_SKIP_AS_ROOT();
    Scratch s;
    const std::string folder = s.path("locked"), file = folder + "/a.txt";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    testutil::writeFile(file, "old\n");
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_EQ(orvplat::WriteWholeFile(file, "new\n"), EACCES);
    EXPECT_EQ(orvplat::WriteWholeFile(file, "new\n", orvplat::kWriteForce), EACCES);
    EXPECT_EQ(orvplat::WriteWholeFile(folder + "/b.txt", "new\n", orvplat::kWriteExclusive), EACCES);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(testutil::readFile(file), "old\n");
    EXPECT_EQ(othersIn(folder, "a.txt"), std::vector<std::string>{});
}

// INI files: one this user cannot read gives the default, one it may not
// write (or in a folder it may not write) is refused with the access status
// and left as it was.
TEST(IniAsUser, FilesThatCannotBeReadOrWritten) {
    ORV_SKIP_AS_ROOT();
    Scratch s;
    const std::string ini = s.path("vell.ini");
    const std::string text = "[Platforms]\nSearch Directory=/opt/plat\n";
    testutil::writeFile(ini, text);
    char buffer[64];
    ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);  // write only
    EXPECT_EQ(GetPrivateProfileStringA("Platforms", "Search Directory", "none", buffer, sizeof buffer, ini.c_str()),
              4u);
    EXPECT_STREQ(buffer, "none");
    ASSERT_EQ(::chmod(ini.c_str(), 0464), 0);  // others may write, its owner may not
    EXPECT_FALSE(WritePrivateProfileStringA("Platforms", "Search Directory", "/elsewhere", ini.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetPrivateProfileStringA("Platforms", "Search Directory", "none", buffer, sizeof buffer, ini.c_str()),
              9u);
    EXPECT_STREQ(buffer, "/opt/plat");
    ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(s.dir().c_str(), 0555), 0);  // the folder
    EXPECT_FALSE(WritePrivateProfileStringA("Platforms", "Search Directory", "/elsewhere", ini.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ::chmod(s.dir().c_str(), 0755);
    EXPECT_EQ(testutil::readFile(ini), text);
    EXPECT_EQ(modeOf(ini), 0644u);
}

// The registry file's own permissions guard the registry: a file this user
// may only read answers reads and refuses writes, changing nothing; one in
// a folder the user cannot enter cannot be opened. The tools say which file.
TEST(RegistryAsUser, TheFilesPermissionsGuardTheRegistry) {
    ORV_SKIP_AS_ROOT();
    Scratch s;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Guarded", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE *>("kept"), 5), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string before = testutil::run({REGTOOL, "export"}).out;
    ASSERT_EQ(::chmod(s.registry().c_str(), 0444), 0);

    testutil::Result query = testutil::run({REGTOOL, "query", "HKLM\\SOFTWARE\\Guarded", "v"});
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, "kept\n");
    testutil::writeFile(s.path("change.reg"),
                        "Windows Registry Editor Version 5.00\n\n[HKLM\\SOFTWARE\\Guarded]\n\"v\"=\"changed\"\n");
    testutil::Result import = testutil::run({REGTOOL, "import", s.path("change.reg")});
    EXPECT_EQ(import.status, 1);
    EXPECT_EQ(import.err, "regtool: " + s.registry() + ": access denied\n");
    EXPECT_EQ(testutil::run({REGTOOL, "export"}).out, before);

    ASSERT_EQ(::chmod(s.registry().c_str(), 0644), 0);
    const std::string hidden = s.path("hidden");
    ASSERT_EQ(::mkdir(hidden.c_str(), 0755), 0);
    ::setenv("ORVANE_REGISTRY", (hidden + "/registry.db").c_str(), 1);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Hidden", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(::chmod(hidden.c_str(), 0), 0);
    testutil::Result denied = testutil::run({REGTOOL, "export"});
    ::chmod(hidden.c_str(), 0755);
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.err, "regtool: " + hidden + "/registry.db: the registry file cannot be opened\n");
}

}  // namespace
