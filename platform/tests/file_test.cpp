// The file module: whole-file writes (what each kind of target becomes),
// failures at every step leaving the target and no temporary, reading a
// file whole, the sweep of a killed run's temporaries, and interruptions.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "orvfile.h"
#include "testutil.h"

namespace {

using testutil::readFile;
using testutil::Scratch;
using testutil::writeFile;

// The names in a folder, "." and ".." left out.
std::vector<std::string> namesIn(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets an environment variable for the object's life.
class Env {
public:
    Env(const char *name, const std::string &value) : name_(name) {
        const char *old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~Env() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(WholeFile, EachKindOfTargetGetsWhatItShould) {
    Scratch s;
    std::string file = s.path("a.txt");
    // A new file: 0666 less the umask.
    mode_t mask = umask(027);
    EXPECT_EQ(orvplat::WriteWholeFile(file, "one\n"), 0);
    umask(mask);
    EXPECT_EQ(readFile(file), "one\n");
    EXPECT_EQ(modeOf(file), 0640u);
    // An existing file keeps its mode.
    chmod(file.c_str(), 0604);
    EXPECT_EQ(orvplat::WriteWholeFile(file, "two\n"), 0);
    EXPECT_EQ(readFile(file), "two\n");
    EXPECT_EQ(modeOf(file), 0604u);
    // A link stays a link; the file it names is replaced (a relative link too).
    ASSERT_EQ(symlink("a.txt", s.path("link").c_str()), 0);
    EXPECT_EQ(orvplat::WriteWholeFile(s.path("link"), "three\n"), 0);
    struct stat info;
    ASSERT_EQ(lstat(s.path("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readFile(file), "three\n");
    // A read-only file is refused, for root as for anyone, unless forced.
    chmod(file.c_str(), 0444);
    EXPECT_EQ(orvplat::WriteWholeFile(file, "four\n"), EACCES);
    EXPECT_EQ(readFile(file), "three\n");
    EXPECT_EQ(orvplat::WriteWholeFile(file, "four\n", orvplat::kWriteForce), 0);
    EXPECT_EQ(readFile(file), "four\n");
    EXPECT_EQ(modeOf(file), 0444u);
    // A folder is refused; a device is written through and stays a device.
    mkdir(s.path("dir").c_str(), 0755);
    EXPECT_EQ(orvplat::WriteWholeFile(s.path("dir"), "x"), EISDIR);
    EXPECT_EQ(orvplat::WriteWholeFile(s.path("dir") + "/", "x"), EISDIR);
    EXPECT_EQ(orvplat::WriteWholeFile("/dev/null", "x"), 0);
    EXPECT_EQ(orvplat::WriteWholeFile("/dev/full", "x"), ENOSPC);
    // A missing folder says so.
    EXPECT_EQ(orvplat::WriteWholeFile(s.path("no/such.txt"), "x"), ENOENT);
    // An exclusive write takes only a free name: a dangling link is no free name.
    EXPECT_EQ(orvplat::WriteWholeFile(file, "five\n", orvplat::kWriteExclusive), EEXIST);
    ASSERT_EQ(symlink("nowhere", s.path("dangling").c_str()), 0);
    EXPECT_EQ(orvplat::WriteWholeFile(s.path("dangling"), "x", orvplat::kWriteExclusive), EEXIST);
    EXPECT_EQ(orvplat::WriteWholeFile(s.path("new.txt"), "six\n", orvplat::kWriteExclusive), 0);
    EXPECT_EQ(readFile(s.path("new.txt")), "six\n");
    // No temporary stays anywhere.
    for (const std::string &name : namesIn(s.dir())) EXPECT_FALSE(orvplat::IsTemporaryName(name)) << name;
}

TEST(WholeFile, AFifoIsWrittenThroughToItsReader) {
    Scratch s;
    std::string fifo = s.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = readFile(fifo); });
    EXPECT_EQ(orvplat::WriteWholeFile(fifo, "through\n"), 0);
    reader.join();
    EXPECT_EQ(got, "through\n");
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Every step of a whole-file write that fails (as on a full disk) leaves
// the old file as it was and no temporary beside it.
TEST(WholeFile, AFailureAtAnyStepLeavesTheTargetAsItWas) {
    Scratch s;
    std::string file = s.path("keep.txt");
    writeFile(file, "old\n");
    Env log("ORVANE_FILE_FAULT_LOG", s.path("faults.log"));
    for (const char *point : {"create", "write", "sync", "place"}) {
        SCOPED_TRACE(point);
        Env fault("ORVANE_FILE_FAULT", std::string("1 fail ") + point);
        unlink(s.path("faults.log").c_str());
        EXPECT_EQ(orvplat::WriteWholeFile(file, "new\n"), ENOSPC);
        EXPECT_EQ(readFile(file), "old\n");
        EXPECT_EQ(namesIn(s.dir()), (std::vector<std::string>{"faults.log", "keep.txt"}));
    }
    // The log names each operation of a write that succeeds.
    Env none("ORVANE_FILE_FAULT", "0 fail");
    unlink(s.path("faults.log").c_str());
    EXPECT_EQ(orvplat::WriteWholeFile(file, "new\n"), 0);
    std::string pid = std::to_string(getpid());
    EXPECT_EQ(readFile(s.path("faults.log")), pid + " create " + file + "\n" + pid + " write " + file + "\n" + pid +
                                                  " sync " + file + "\n" + pid + " place " + file + "\n");
}

TEST(ReadWholeFile, ReadsOnlyARegularFileOfBoundedSize) {
    Scratch s;
    std::string text;
    writeFile(s.path("small"), "12345");
    EXPECT_EQ(orvplat::ReadWholeFile(s.path("small"), 5, text), 0);
    EXPECT_EQ(text, "12345");
    EXPECT_EQ(orvplat::ReadWholeFile(s.path("small"), 4, text), EFBIG);
    EXPECT_EQ(text, "");
    EXPECT_EQ(orvplat::ReadWholeFile(s.path("missing"), 10, text), ENOENT);
    EXPECT_EQ(orvplat::ReadWholeFile(s.dir(), 10, text), EISDIR);
    // A FIFO without a writer is refused at once, not waited for; a device too.
    ASSERT_EQ(mkfifo(s.path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(orvplat::ReadWholeFile(s.path("pipe"), 10, text), ENODEV);
    ASSERT_EQ(symlink("/dev/zero", s.path("zero").c_str()), 0);
    EXPECT_EQ(orvplat::ReadWholeFile(s.path("zero"), 10, text), ENODEV);
}

TEST(Temporaries, OnlyThoseOfEndedProcessesAreSwept) {
    Scratch s;
    // A process that is gone: a child that ended.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    std::string dead = s.path(".app.cdb.orv" + std::to_string(gone) + "-AbCdEf");
    std::string alive = s.path(".app.cdb.orv" + std::to_string(getpid()) + "-AbCdEf");
    for (const std::string &path : {dead, alive, s.path(".app.cdb.orvX-AbCdEf"), s.path(".profile")})
        writeFile(path, "");
    orvplat::RemoveStaleTemporaries(s.dir());
    EXPECT_EQ(namesIn(s.dir()), (std::vector<std::string>{".app.cdb.orv" + std::to_string(getpid()) + "-AbCdEf",
                                                           ".app.cdb.orvX-AbCdEf", ".profile"}));
    // The next write of a file sweeps what a killed write of it left.
    writeFile(dead, "");
    std::string other = s.path(".other.cdb.orv" + std::to_string(gone) + "-AbCdEf");
    writeFile(other, "");
    EXPECT_EQ(orvplat::WriteWholeFile(s.path("app.cdb"), "x"), 0);
    EXPECT_FALSE(testutil::fileExists(dead));
    EXPECT_TRUE(testutil::fileExists(other)) << "another file's temporary stays";
    std::string made;
    ASSERT_EQ(orvplat::MakeTemporary(s.path("app.cdb"), made), 0);
    EXPECT_TRUE(orvplat::IsTemporaryName(made.substr(made.rfind('/') + 1))) << made;
    EXPECT_EQ(orvplat::RemoveFile(made), 0);
    EXPECT_EQ(orvplat::RemoveFile(made), 0) << "a missing file is no failure";
}

// A child writes a file and is interrupted half-way: `before` runs in the
// child first. Its exit status.
int interruptedWrite(const std::string &file, int sig, void (*before)()) {
    pid_t child = fork();
    if (child == 0) {
        if (before) before();
        orvplat::WholeFile out(file);
        if (out.Open() != 0) _exit(90);
        std::fputs("half", out.Stream());
        std::string made;
        orvplat::MakeTemporary(file, made);
        raise(sig);
        _exit(91);   // not reached: the signal ends the process
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

void onCleanup(void *) { write(STDOUT_FILENO, "", 0); }

TEST(Interruptions, EndTheWriteAsAFailureWouldAndExitWith128PlusTheSignal) {
    Scratch s;
    std::string file = s.path("out.txt");
    const struct {
        int sig;
        void (*before)();
        int status;
    } cases[] = {
        {SIGINT, nullptr, 128 + SIGINT},
        {SIGTERM, nullptr, 128 + SIGTERM},
        {SIGHUP, nullptr, 128 + SIGHUP},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sig);
        writeFile(file, "old\n");
        EXPECT_EQ(interruptedWrite(file, c.sig, c.before), c.status);
        EXPECT_EQ(readFile(file), "old\n");
        EXPECT_EQ(namesIn(s.dir()), std::vector<std::string>{"out.txt"});
    }
    // Cleanups run too, and may be forgotten again.
    int slot = orvplat::OnInterrupt(onCleanup, nullptr);
    EXPECT_GE(slot, 0);
    orvplat::ForgetInterrupt(slot);
}

}  // namespace
