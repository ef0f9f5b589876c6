// Quarn, the class archive: the class-data sharing archive of the tools
// folder (quarn.jsa), from which the virtual machine starts with the classes
// a run reads already parsed and checked; whether it may be used, and
// writing it whole or not at all. Touches only the archive and its stamp.
#pragma once

#include <string>
#include <vector>

namespace quarn {

constexpr const char kClassArchive[] = "quarn.jsa";
// Size and time of the archive as written; an archive that differs (cut
// short, replaced) is not used, since the machine would fail on it.
constexpr const char kClassArchiveStamp[] = "quarn.jsa.stamp";

// The virtual machine options that make it start from the tools folder's
// archive; none when there is no archive or it is not the one written. An
// archive made for other jars or another machine is the machine's to
// refuse: it then starts without it, silently.
std::vector<std::string> archiveOptions(const std::string &toolsFolder);

// Writes the archive of one run (quarn --write-class-archive): the machine
// writes it to a file of its own when it ends; commit() then puts it and
// its stamp in place. A writer that is not committed leaves the old archive
// as it was and removes what it wrote.
class ArchiveWriter {
public:
    explicit ArchiveWriter(const std::string &toolsFolder);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    // The options that make the machine write the archive when it ends.
    std::vector<std::string> options() const;
    // After the machine has ended. False with a message when there is no
    // archive to put in place or it cannot be moved there.
    bool commit(std::string &error);

private:
    std::string archive_, stamp_, temporary_;
};

}  // namespace quarn
