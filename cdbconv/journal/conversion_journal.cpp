// Converter layer, shared with its callers: the conversion journal (see
// conversion_journal.h). Touches only the journal, the application, its
// backup and its script.
#include "conversion_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "orvfile.h"

namespace convjournal {
namespace {

// Read and RollBackRecorded both refuse a file whose first line differs from this text.
// RemoveClaim spells the same text out in its own literal, so the two have to change together.
constexpr char kFirstLine[] = "orvane conversion journal 1";
// PathFor appends this and RollBackRecorded cuts it off again to get the application's name back.
constexpr char kSuffix[] = ".conversion";
// A journal is a few short lines; a larger file is not one.
constexpr size_t kMaxJournal = 3 * PATH_MAX;
// Write and Read share this table, so a word written is a word understood. kUnknown has no entry:
// it writes no line, and a journal without an outcome line reads back as kUnknown.
constexpr std::pair<Outcome, const char *> kOutcomes[] = {
    {Outcome::kLoads, "loads"}, {Outcome::kMissing, "missing"}, {Outcome::kBroken, "broken"}};

// The slash stays on the result, so folder + name is a valid path in both cases: "/d/app.cdb"
// gives "/d/", and a bare "app.cdb" gives "".
std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name of a file beside the application (or none): no folder, no "." or
// "..", so that a journal can name nothing elsewhere.
bool plainName(const std::string &name) {
    // A NUL inside the name would end the C text in the Journal buffers early, so the path used
    // would not be the name checked here. An empty name passes; Read handles that case itself.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "." &&
           name != "..";
}

bool copyPath(char (&to)[PATH_MAX], const std::string &from) {
    // A text of exactly PATH_MAX bytes is refused too, since the closing NUL needs a byte. On
    // false the target is unchanged.
    if (from.size() >= PATH_MAX) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

}  // namespace

std::string PathFor(const std::string &application) {
    return folderOf(application) + "." + nameOf(application) + kSuffix;
}

bool Prepare(Journal &journal, const std::string &application, const std::string &backupName,
             const std::string &scriptName) {
    std::string folder = folderOf(application);
    // Resets the claim, the outcome, the script's identity and the Quarn process as well, so those
    // fields have to be set after this call. On false some of the paths may already be filled.
    journal = Journal();
    return copyPath(journal.application, application) && copyPath(journal.journal, PathFor(application)) &&
           copyPath(journal.backup, folder + backupName) && copyPath(journal.script, folder + scriptName);
}

namespace {

unsigned long long writeTime(const struct stat &info) {
    return (unsigned long long)info.st_mtim.tv_sec * 1000000000ull + (unsigned long long)info.st_mtim.tv_nsec;
}

// True when `info` is the script the journal recorded.
bool isScript(const Journal &journal, const struct stat &info) {
    // A file written anew in place keeps its inode but gets a new write time, and a replacement
    // normally has another inode, so all three have to match before RollBack may delete it.
    return info.st_dev == journal.scriptDevice && info.st_ino == journal.scriptInode &&
           writeTime(info) == journal.scriptTime;
}

}  // namespace

// The stat has to be taken after the last write to the script: a later write changes the time, and
// RollBack would then leave the script in place.
void SetScript(Journal &journal, const struct stat &info) {
    journal.scriptDevice = info.st_dev;
    journal.scriptInode = info.st_ino;
    journal.scriptTime = writeTime(info);
}

int Write(const Journal &journal) {
    // Large enough for both uses: three 64-bit numbers of up to 20 digits with blanks, line end
    // and NUL take 65 bytes. The quarn line may reuse it because text already holds a copy of the
    // first content.
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " %llu %llu %llu\n", (unsigned long long)journal.scriptDevice,
                  (unsigned long long)journal.scriptInode, journal.scriptTime);
    // Names go in without their folder and Prepare puts it back on reading. A script line looks
    // like "script app.tcf 5 77 900".
    std::string text = std::string(kFirstLine) + "\n" + (journal.claimed ? "claimed\n" : "") + "backup " +
                       nameOf(journal.backup) + "\nscript " + nameOf(journal.script) + numbers;
    if (journal.quarn > 0) {
        std::snprintf(numbers, sizeof numbers, "quarn %lld %llu\n", (long long)journal.quarn, journal.quarnStart);
        text += numbers;
    }
    for (const auto &[outcome, word] : kOutcomes)
        if (outcome == journal.outcome && outcome != Outcome::kUnknown) text += std::string("outcome ") + word + "\n";
    return orvplat::WriteWholeFile(journal.journal, text);
}

int Claim(const std::string &application) {
    // Never over a journal that is there: what it records is not undone yet.
    return orvplat::WriteWholeFile(PathFor(application), std::string(kFirstLine) + "\nclaimed\n",
                                   orvplat::kWriteExclusive);
}

void RemoveClaim(const char *path) {
    // Must equal byte for byte what Claim writes. It is a literal because building a std::string
    // could allocate, which a signal handler must not do.
    static const char kClaim[] = "orvane conversion journal 1\nclaimed\n";
    // One byte more than the literal with its NUL, so that a longer journal shows: a claim is 36
    // bytes, and a file that goes on after it yields 37 or 38 and is kept.
    char text[sizeof kClaim + 1];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t got = read(fd, text, sizeof text);
    close(fd);
    if (got == ssize_t(sizeof kClaim - 1) && std::memcmp(text, kClaim, sizeof kClaim - 1) == 0) unlink(path);
}

namespace {

// Copies `length` bytes of `from` after `prefix` into `to` (a C text):
// false when it does not fit.
bool joinInto(char (&to)[PATH_MAX], const char *prefix, size_t prefixLength, const char *from, size_t length) {
    if (prefixLength + length >= PATH_MAX) return false;
    std::memcpy(to, prefix, prefixLength);
    std::memcpy(to + prefixLength, from, length);
    to[prefixLength + length] = '\0';
    return true;
}

// The text of the line of `text` that starts with `key` (up to its line
// end), or null.
const char *lineAfter(const char *text, const char *key, size_t &length) {
    // Only lines closed by a line end count, so a last line cut off in writing is not found. The
    // line must also be longer than the key: "backup " with no name after it is treated as absent.
    // The result points into the text and ends at length, not at a NUL.
    size_t keyLength = std::strlen(key);
    for (const char *at = text; *at != '\0';) {
        const char *end = std::strchr(at, '\n');
        if (end == nullptr) return nullptr;
        if (size_t(end - at) > keyLength && std::memcmp(at, key, keyLength) == 0) {
            length = size_t(end - at) - keyLength;
            return at + keyLength;
        }
        at = end + 1;
    }
    return nullptr;
}

}  // namespace

void RollBackRecorded(const char *path) {
    // Static because these buffers hold seven times PATH_MAX bytes, too much for a small signal
    // stack, and allocating is not allowed here. Calls therefore share them and must not overlap.
    static char text[kMaxJournal + 1];
    static Journal journal;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t got = read(fd, text, kMaxJournal);
    close(fd);
    if (got <= 0) return;
    text[got] = '\0';
    size_t firstLength = sizeof kFirstLine - 1;
    // The length test comes first, so that the byte after the first line is one that was really
    // read.
    if (size_t(got) <= firstLength || std::memcmp(text, kFirstLine, firstLength) != 0 || text[firstLength] != '\n')
        return;
    size_t backupLength = 0, scriptLength = 0;
    const char *backup = lineAfter(text, "backup ", backupLength);
    const char *script = lineAfter(text, "script ", scriptLength);
    if (backup == nullptr || script == nullptr) {
        unlink(path);   // a claim alone
        return;
    }
    // Files beside the application only, as Read takes them.
    if (std::memchr(backup, '/', backupLength) != nullptr || std::memchr(script, '/', scriptLength) != nullptr ||
        (backupLength <= 2 && backup[0] == '.' && (backupLength == 1 || backup[1] == '.')))
        return;
    // "NAME DEVICE INODE TIME": the last three words are the numbers.
    const char *numbers[3];
    // Walks back from the line's end, since the name itself may hold blanks. For "app.tcf 5 77
    // 900" the numbers are found at offsets 13, 10 and 8, and the name is the 7 bytes before the
    // blank in front of offset 8. Reaching the start of the text means words are missing, and
    // nothing is undone.
    const char *at = script + scriptLength;
    for (int i = 2; i >= 0; i--) {
        while (at > script && at[-1] != ' ') at--;
        numbers[i] = at;
        if (at <= script) return;
        at--;
    }
    // Digits are added up by hand because sscanf is not async-signal-safe. Each number stops at
    // the blank or line end behind it.
    unsigned long long values[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++)
        for (const char *c = numbers[i]; *c >= '0' && *c <= '9'; c++) values[i] = values[i] * 10 + unsigned(*c - '0');
    const char *deviceAt = numbers[0];
    // The journal is ".NAME.conversion" beside the application NAME.
    const char *slash = std::strrchr(path, '/');
    // For "/d/.app.cdb.conversion" the folder is 3 bytes, name starts after the dot as
    // "app.cdb.conversion" (18 bytes), and taking off the 11 of the suffix leaves "app.cdb".
    size_t folderLength = slash == nullptr ? 0 : size_t(slash - path) + 1;
    const char *name = path + folderLength + 1;
    size_t nameLength = std::strlen(name);
    size_t suffixLength = sizeof kSuffix - 1;
    if (nameLength <= suffixLength) return;
    if (!joinInto(journal.application, path, folderLength, name, nameLength - suffixLength) ||
        !joinInto(journal.journal, path, folderLength, path + folderLength, std::strlen(path + folderLength)) ||
        !joinInto(journal.backup, path, folderLength, backup, backupLength) ||
        !joinInto(journal.script, path, folderLength, script, size_t(deviceAt - 1 - script)))
        return;
    // Only the paths and the script's identity are filled, which is all that RollBack looks at.
    journal.scriptDevice = dev_t(values[0]);
    journal.scriptInode = ino_t(values[1]);
    journal.scriptTime = values[2];
    RollBack(journal);
}

bool IsClaimOnly(const Journal &journal) { return journal.backup[0] == '\0'; }

bool Read(const std::string &application, Journal &journal) {
    std::string text;
    if (orvplat::ReadWholeFile(PathFor(application), kMaxJournal, text) != 0) return false;
    std::string backup, script;
    unsigned long long device = 0, inode = 0, written = 0;
    bool claimed = false;
    Outcome outcome = Outcome::kUnknown;
    long long quarn = 0;
    unsigned long long quarnStart = 0;
    size_t at = 0;
    for (int line = 0; at < text.size(); line++) {
        size_t end = text.find('\n', at);
        // Every line ends in a line end, so a missing one means the file was cut short, and the
        // whole journal is refused.
        if (end == std::string::npos) return false;
        std::string row = text.substr(at, end - at);
        at = end + 1;
        if (line == 0 && row != kFirstLine) return false;
        if (row == "claimed") claimed = true;
        if (row.rfind("quarn ", 0) == 0 && std::sscanf(row.c_str() + 6, "%lld %llu", &quarn, &quarnStart) != 2)
            return false;
        for (const auto &[value, word] : kOutcomes)
            if (row == std::string("outcome ") + word) outcome = value;
        if (row.rfind("backup ", 0) == 0) backup = row.substr(7);
        if (row.rfind("script ", 0) == 0) {
            // The name may hold blanks: the last three words are the numbers.
            size_t first = row.size();
            // Each step finds the blank before one more word from the end. In "script app.tcf 5 77
            // 900" first goes 19, 16, 14, and the name is the 7 bytes from offset 7. With no name,
            // as in "script 1 2 3", it ends at 6 and the row is refused.
            for (int words = 0; words < 3 && first != std::string::npos && first > 0; words++)
                first = row.rfind(' ', first - 1);
            if (first == std::string::npos || first < 7) return false;
            script = row.substr(7, first - 7);
            if (std::sscanf(row.c_str() + first, " %llu %llu %llu", &device, &inode, &written) != 3) return false;
        }
    }
    if (!plainName(backup) || !plainName(script) || backup.empty() != script.empty()) return false;
    // Prepare is no use for a claim: with an empty name it would store the bare folder as the
    // backup, and IsClaimOnly would no longer recognise the claim.
    if (backup.empty()) {
        journal = Journal();
        if (!copyPath(journal.application, application) || !copyPath(journal.journal, PathFor(application)))
            return false;
    } else if (!Prepare(journal, application, backup, script)) {
        return false;
    }
    // Set only now, since both branches above start from an empty Journal.
    journal.scriptDevice = dev_t(device);
    journal.scriptInode = ino_t(inode);
    journal.scriptTime = written;
    journal.claimed = claimed;
    journal.outcome = outcome;
    journal.quarn = pid_t(quarn);
    journal.quarnStart = quarnStart;
    return true;
}

unsigned long long ProcessStart(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", (long long)pid);
    std::string text;
    if (pid <= 0 || orvplat::ReadWholeFile(path, 4096, text) != 0) return 0;
    // Field 22, counted after the command name in parentheses (field 2).
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    unsigned long long start = 0;
    const char *from = text.c_str() + close + 1;   // the blank before field 3
    // Each of the 19 steps moves to the blank before the next field, from field 3 to field 22.
    for (int field = 3; field < 22 && from != nullptr; field++) from = std::strchr(from + 1, ' ');
    if (from == nullptr || std::sscanf(from, " %llu", &start) != 1) return 0;
    return start;
}

namespace {

// How long a recovery waits for the Quarn of a killed run: beyond Quarn's
// own time limit for a script (300 s by default), after which it ends it.
constexpr int kQuarnWaitSeconds = 600;

bool quarnRuns(const Journal &journal) {
    // ProcessStart gives 0 for a process that is gone, so a recorded 0 must not count as a match.
    return journal.quarn > 0 && journal.quarnStart != 0 && ProcessStart(journal.quarn) == journal.quarnStart;
}

}  // namespace

Recovery Recover(const std::string &application, FinishedTest finished, void *data, Journal &journal,
                 int &error, WaitingNote waiting) {
    error = 0;
    if (!Read(application, journal)) {
        // A damaged journal says nothing that could be undone.
        if (access(PathFor(application).c_str(), F_OK) == 0) orvplat::RemoveFile(PathFor(application));
        return Recovery::kNothing;
    }
    if (IsClaimOnly(journal)) {
        Remove(journal);
        return Recovery::kNothing;
    }
    if (quarnRuns(journal)) {
        if (waiting) waiting(journal);
        struct timespec tick = {0, 100 * 1000 * 1000};
        // Polls every 100 ms, 6000 times at most, and stops as soon as the process ends.
        for (int i = 0; i < kQuarnWaitSeconds * 10 && quarnRuns(journal); i++) nanosleep(&tick, nullptr);
        if (quarnRuns(journal)) {
            error = EBUSY;
            return Recovery::kStuck;
        }
    }
    // Without a backup the application was never renamed, so the test is not asked and RollBack
    // just clears the script and journal. When finished, the backup and script stay and only the
    // journal goes.
    if (HasBackup(journal) && finished(journal.application, data)) {
        Remove(journal);
        return Recovery::kFinished;
    }
    error = RollBack(journal);
    return error == 0 ? Recovery::kRolledBack : Recovery::kStuck;
}

int Remove(const Journal &journal) { return orvplat::RemoveFile(journal.journal); }

bool HasBackup(const Journal &journal) {
    // lstat looks at the name itself, so a symbolic link counts as present even when its target is
    // gone.
    struct stat info;
    return journal.backup[0] != '\0' && lstat(journal.backup, &info) == 0;
}

int RollBack(const Journal &journal) {
    struct stat info;
    // The rename comes first: if it fails, script and journal stay and a later run can try again.
    // The journal goes last, so a run killed in between can be repeated; the backup is then gone
    // and the rename is skipped.
    if (journal.backup[0] != '\0' && lstat(journal.backup, &info) == 0 &&
        rename(journal.backup, journal.application) != 0)
        return errno;
    if (journal.script[0] != '\0' && lstat(journal.script, &info) == 0 && isScript(journal, info))
        unlink(journal.script);
    unlink(journal.journal);
    return 0;
}

}  // namespace convjournal
