// User-interface library, update part: file helpers (see files.h), over the
// platform's file module (orvfile.h). Touches only the files it is named,
// and the temporary files it makes.
#include "files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvfile.h"
#include "paths.h"

namespace cfgupd {
namespace {

// Where MakeTempFile puts its files while a WorkBeside is alive: beside the
// application of the update that runs.
std::string gWorkBeside;

// Does the disk work behind an update: makes temporary files, puts a finished file in the place of
// another, and finds a new backup by comparing two directory listings. ReplaceFile tries a plain
// rename first and turns to copyInto and a second rename when the paths lie on different file
// systems. NewBackup needs a listing that BackupsOf gave before the backup was made. Failures come
// back as an empty string, an empty list or false, and no state is kept between calls.
std::string tempFolder() {
    const char *folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

WorkBeside::WorkBeside(const std::string &application) : previous_(gWorkBeside) { gWorkBeside = application; }

WorkBeside::~WorkBeside() { gWorkBeside = previous_; }

std::string Format(const char *format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // The first vsnprintf used up `args`, so the second pass needs the copy. The extra byte in the
    // size is the string's own terminator.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string MakeTempFile() {
    std::string beside = gWorkBeside.empty() ? cfgpath::Join(tempFolder(), "orvane") : gWorkBeside;
    std::string name;
    if (orvplat::MakeTemporary(beside, name) != 0) return "";
    // Outside an update a result file may be handed to the caller, whose it
    // is then: an interruption leaves it.
    if (gWorkBeside.empty()) orvplat::KeepTemporary(name);
    return name;
}

void RemoveFile(const std::string &path) { orvplat::RemoveFile(path); }

bool ReplaceFile(const std::string &from, const std::string &to, std::string &why) {
    struct stat info;
    if (stat(to.c_str(), &info) == 0 && S_ISREG(info.st_mode)) chmod(from.c_str(), info.st_mode & 07777);
    int error = orvplat::RenameFile(from, to);
    if (error == EXDEV) {
        // Another file system: the bytes go whole to `to`, then `from` goes.
        constexpr size_t kLimit = size_t(1) << 30;   // far beyond any database
        std::string text;
        error = orvplat::ReadWholeFile(from, kLimit, text);
        if (error == 0) error = orvplat::WriteWholeFile(to, text);
        if (error == 0) orvplat::RemoveFile(from);
    }
    if (error != 0) why = std::strerror(error);
    return error == 0;
}

}  // namespace cfgupd
