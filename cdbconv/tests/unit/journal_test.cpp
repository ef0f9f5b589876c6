// The conversion journal: written and read back, a rollback that puts the
// application back and removes only the conversion's own script, the same
// from the file alone (as an interruption does it), and journals that name
// files elsewhere or are damaged, which undo nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../support.h"
#include "conversion_journal.h"

namespace {

struct Folder {
    Folder() { fs::create_directories(work); }
    Scratch scratch;
    fs::path work = scratch.path() / "work";   // the application's folder
    std::string app = (work / "app.cdb").string();
    std::string backup = (work / "app.cdb.Mon_Jan__4_06.00.00_2027").string();
    std::string script = (work / "app.tcf").string();

    // The state a conversion leaves just before Quarn: the journal, the
    // script in place, the application renamed to its backup.
    convjournal::Journal converting() {
        writeFile(backup, "original\n");
        writeFile(script, "script\n");
        convjournal::Journal journal;
        EXPECT_TRUE(convjournal::Prepare(journal, app, "app.cdb.Mon_Jan__4_06.00.00_2027", "app.tcf"));
        struct stat info;
        EXPECT_EQ(stat(script.c_str(), &info), 0);
        convjournal::SetScript(journal, info);
        journal.claimed = true;
        journal.outcome = convjournal::Outcome::kMissing;
        EXPECT_EQ(convjournal::Write(journal), 0);
        return journal;
    }
};

TEST(ConversionJournal, ReadsBackWhatWasWritten) {
    Folder f;
    convjournal::Journal written = f.converting();
    convjournal::Journal read;
    ASSERT_TRUE(convjournal::Read(f.app, read));
    EXPECT_STREQ(read.application, f.app.c_str());
    EXPECT_STREQ(read.backup, f.backup.c_str());
    EXPECT_STREQ(read.script, f.script.c_str());
    EXPECT_EQ(read.scriptInode, written.scriptInode);
    EXPECT_EQ(read.scriptTime, written.scriptTime);
    EXPECT_TRUE(read.claimed);
    EXPECT_EQ(read.outcome, convjournal::Outcome::kMissing);
    EXPECT_FALSE(convjournal::IsClaimOnly(read));
    EXPECT_EQ(convjournal::PathFor(f.app), (f.work / ".app.cdb.conversion").string());
}

TEST(ConversionJournal, RollBackPutsTheApplicationBackAndRemovesOnlyItsOwnScript) {
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from the file, as an interruption" : "from the journal read");
        Folder f;
        convjournal::Journal journal = f.converting();
        if (fromFile) convjournal::RollBackRecorded(journal.journal);
        else EXPECT_EQ(convjournal::RollBack(journal), 0);
        EXPECT_EQ(readFile(f.app), "original\n");
        EXPECT_FALSE(fs::exists(f.backup));
        EXPECT_FALSE(fs::exists(f.script));
        EXPECT_FALSE(fs::exists(journal.journal));
    }
    // A script someone wrote under that name since is not the conversion's,
    // though the file system may give it the freed inode.
    Folder f;
    convjournal::Journal journal = f.converting();
    fs::remove(f.script);
    writeFile(f.script, "the user's own\n");
    const struct timespec later[2] = {{0, UTIME_OMIT}, {time_t(journal.scriptTime / 1000000000 + 60), 0}};
    utimensat(AT_FDCWD, f.script.c_str(), later, 0);   // written at another time
    convjournal::RollBackRecorded(journal.journal);
    EXPECT_EQ(readFile(f.script), "the user's own\n");
    EXPECT_EQ(readFile(f.app), "original\n");
}

TEST(ConversionJournal, AClaimAloneIsRemovedAndRecoveryLeavesTheRest) {
    Folder f;
    writeFile(f.app, "app\n");
    ASSERT_EQ(convjournal::Claim(f.app), 0);
    EXPECT_EQ(convjournal::Claim(f.app), EEXIST) << "never over a journal that is there";
    convjournal::Journal journal;
    ASSERT_TRUE(convjournal::Read(f.app, journal));
    EXPECT_TRUE(convjournal::IsClaimOnly(journal));
    int error = -1;
    auto never = [](const char *, void *) { return false; };
    EXPECT_EQ(convjournal::Recover(f.app, never, nullptr, journal, error), convjournal::Recovery::kNothing);
    EXPECT_FALSE(fs::exists(convjournal::PathFor(f.app)));
    EXPECT_EQ(readFile(f.app), "app\n");
}

TEST(ConversionJournal, AJournalNamingFilesElsewhereOrDamagedUndoesNothing) {
    const std::string bodies[] = {
        "orvane conversion journal 1\nbackup ../victim\nscript app.tcf 1 2\n",
        "orvane conversion journal 1\nbackup ..\nscript app.tcf 1 2\n",
        "orvane conversion journal 1\nbackup b\nscript /etc/passwd 1 2\n",
        "something else\nbackup b\nscript s 1 2\n",
        "orvane conversion journal 1\nbackup b\nscript s 1 2",   // cut off
    };
    for (const std::string &body : bodies) {
        SCOPED_TRACE(body);
        Folder f;
        writeFile(f.scratch.path() / "victim", "not ours\n");
        writeFile(f.app, "app\n");
        writeFile(convjournal::PathFor(f.app), body);
        convjournal::Journal journal;
        EXPECT_FALSE(convjournal::Read(f.app, journal));
        convjournal::RollBackRecorded(convjournal::PathFor(f.app).c_str());
        EXPECT_EQ(readFile(f.app), "app\n");
        EXPECT_EQ(readFile(f.scratch.path() / "victim"), "not ours\n");
        fs::remove(f.scratch.path() / "victim");
    }
}

}  // namespace
