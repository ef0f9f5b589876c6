// User-interface library, new-configuration dialogs: reading the tags of
// platform.tci and the feature lines of orvane.tci. Opens the files it is
// given for reading; touches nothing else.
#include "tci.h"

namespace cfgdlg {
namespace {

// The tags leave out their closing "!", since the parsers look for that separately. They match
// anywhere in a line, with letter case counting.
constexpr char kNameTag[] = "!NAME";
constexpr char kDescriptionTag[] = "!DESCRIPTION";
constexpr char kFeatureTag[] = "!FEATURE";
constexpr char kRequires[] = "Requires ";
constexpr char kWhiteSpace[] = " \t\r\n\v\f";
// The family key is this many characters long.
constexpr size_t kKeyLength = 4;

// The search resumes at the same position because erasing moves the following text there. `what`
// must not be empty, or the loop would never end.
void removeAll(std::string &text, const std::string &what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

}  // namespace

// A file that cannot be opened leaves file_ null, which Next treats as the end of the file. The
// "e" closes the descriptor on exec.
LineReader::LineReader(const std::string &path) : file_(std::fopen(path.c_str(), "rbe")) {}

LineReader::~LineReader() {
    if (file_) std::fclose(file_);
}

// `any` tells an empty line from the end of the file: "a\n\nb" gives "a", "" and "b", while a
// final "\n" adds no further line.
bool LineReader::Next(std::string &line) {
    line.clear();
    if (!file_) return false;
    bool any = false;
    // c is an int so that the byte 0xFF differs from EOF. The unlocked read takes no lock, so one
    // reader must not be used by several threads at once.
    for (int c; (c = getc_unlocked(file_)) != EOF;) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxLine) line += static_cast<char>(c);
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string Trim(const std::string &text) {
    size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

bool NameOfLine(const std::string &line, std::string &name) {
    size_t tag = line.find(kNameTag);
    if (tag == std::string::npos) return false;
    // Starting one past the tag skips its own "!": in "# !NAME! a.b" the tag is at 2, this finds
    // 7, and the name is "a.b".
    size_t bang = line.find('!', tag + 1);
    name = Trim(bang == std::string::npos ? line : line.substr(bang + 1));
    return true;
}

bool DescriptionOfLine(const std::string &line, std::string &key, std::string &description) {
    size_t tag = line.find(kDescriptionTag);
    if (tag == std::string::npos) return false;
    size_t bang = line.find('!', tag + 1);
    if (bang == std::string::npos) {
        key = line.substr(0, kKeyLength);
        description = line;
    } else {
        // The tag itself is longer than a key, so the key never starts
        // before the line does.
        key = line.substr(bang - kKeyLength, kKeyLength);
        description = line.substr(bang + 1);
    }
    removeAll(description, "*/");
    description = Trim(description);
    return true;
}

std::string ReadPlatformName(const std::string &file) {
    LineReader reader(file);
    std::string line, name;
    // The first tagged line decides, even when the name it gives is empty.
    while (reader.Next(line))
        if (NameOfLine(line, name)) return name;
    return "";
}

void ReadPlatformDescription(const std::string &file, std::string &key, std::string &description) {
    key.clear();
    description.clear();
    LineReader reader(file);
    std::string line;
    while (reader.Next(line))
        if (DescriptionOfLine(line, key, description)) return;
}

FeatureLine FeatureOfLine(const std::string &line) {
    FeatureLine feature;
    size_t tag = line.find(kFeatureTag);
    if (tag == std::string::npos) return feature;
    // sizeof counts the terminating zero, hence the 1 taken off to land just behind the tag.
    size_t nameStart = tag + sizeof kFeatureTag - 1;
    size_t bang = line.find('!', nameStart);
    if (bang == std::string::npos) {
        // Name and script stay empty here, so callers must check the kind before using them.
        feature.kind = FeatureLine::Corrupt;
        return feature;
    }
    feature.kind = FeatureLine::Feature;
    feature.name = Trim(line.substr(nameStart, bang - nameStart));
    std::string script = line.substr(bang + 1);
    removeAll(script, "\"");
    feature.script = Trim(script);
    return feature;
}

// "Trace (Requires Log)" gives "Log". The text is returned untrimmed, and a missing ")" counts as
// no requirement.
std::string RequiredFeature(const std::string &name) {
    size_t at = name.find(kRequires);
    if (at == std::string::npos) return "";
    size_t start = at + sizeof kRequires - 1;
    size_t close = name.find(')', start);
    if (close == std::string::npos) return "";
    return name.substr(start, close - start);
}

}  // namespace cfgdlg
