// User-interface library, update part: the file work of Update and
// Extension (internal): working and temporary files, replacing a file,
// formatting message texts. No user interface here.
#pragma once

#include <string>
#include <vector>

namespace cfgupd {

// printf-style text.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// While one lives, the temporary files of MakeTempFile are made beside
// `application` (an update's working copies stay with the user's files, and
// the next update finds and removes those of a run that was killed).
class WorkBeside {
public:
    explicit WorkBeside(const std::string &application);
    ~WorkBeside();
    WorkBeside(const WorkBeside &) = delete;
    WorkBeside &operator=(const WorkBeside &) = delete;

private:
    std::string previous_;
};

// A new, empty temporary file beside the application of a WorkBeside (a
// working copy, removed should the process be interrupted: orvfile.h), else
// in $TMPDIR (else /tmp); its name, or "" when none can be made.
std::string MakeTempFile();

// Removes a file; an empty name or a missing file is no failure.
void RemoveFile(const std::string &path);

// Puts `from` in the place of `to` (renamed; from another file system,
// copied beside `to` first), with the permissions `to` had. `to` is
// replaced whole or not at all. False with the reason in `why`.
bool ReplaceFile(const std::string &from, const std::string &to, std::string &why);

}  // namespace cfgupd
