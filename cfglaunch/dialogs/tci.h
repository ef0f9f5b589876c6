// User-interface library, new-configuration dialogs: the two tags of a
// platform description (platform.tci) and the feature lines of the feature
// file (orvane.tci). Internal to the library; reads only the files it is
// given and never changes them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace cfgdlg {

// A line is looked at in its first kMaxLine characters; the rest of it is
// read past without being kept, so a file with a huge line or without any
// line end costs time in proportion to its size and bounded memory. Tags
// and feature lines are short; 64 KiB leaves room for any real one.
inline constexpr size_t kMaxLine = 64 * 1024;

// Reads a text file one line at a time; a line ends at "\n" (a "\r" before
// it is dropped, as files made on Windows have one) or at the end of the
// file.
class LineReader {
public:
    explicit LineReader(const std::string &path);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // Whether the file could be opened.
    bool IsOpen() const { return file_ != nullptr; }
    // The next line (at most kMaxLine characters of it); false at the end
    // of the file or when reading fails.
    bool Next(std::string &line);

private:
    std::FILE *file_;
};

// `text` without white space at either end.
std::string Trim(const std::string &text);

// The logical name a line gives with "!NAME": everything after the first
// "!" that follows the start of the tag (the one closing !NAME!), trimmed;
// the whole line trimmed when there is no such "!". False when the line
// holds no tag.
bool NameOfLine(const std::string &line, std::string &name);

// The family key and description a line gives with "!DESCRIPTION": the key
// is the four characters before the first "!" after the tag, the
// description everything after that "!", without any "*/", trimmed. A line
// without that "!" gives its first four characters and the whole line.
// False when the line holds no tag.
bool DescriptionOfLine(const std::string &line, std::string &key, std::string &description);

// The logical name of a platform file, from the first line holding
// "!NAME"; "" when there is none or the file cannot be read.
std::string ReadPlatformName(const std::string &file);

// The family key and description of a platform file, from the first line
// holding "!DESCRIPTION"; both "" when there is none.
void ReadPlatformDescription(const std::string &file, std::string &key, std::string &description);

// One line of the feature file.
struct FeatureLine {
    enum Kind {
        None,     // no "!FEATURE" on the line: ignored
        Feature,  // a feature: name and script
        Corrupt,  // "!FEATURE" without a "!" after it
    };
    Kind kind = None;
    std::string name;    // between the tag and the next "!", trimmed
    std::string script;  // after that "!", double quotes removed, trimmed
};
FeatureLine FeatureOfLine(const std::string &line);

// The feature a feature's name asks for: the text between "Requires " and
// the first ")" after it; "" when the name asks for none.
std::string RequiredFeature(const std::string &name);

}  // namespace cfgdlg
