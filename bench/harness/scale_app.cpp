// Benchmark harness: grows an application text by repeating its instance
// declarations under new names. Reads and writes only the two files named.
#include "scale_app.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace {

// Moves past a comment or string starting at i; false when none starts there.
bool skipLiteral(const std::string &t, size_t &i) {
    // i must be below t.size() on entry. It ends just past the comment or string, or at the end of
    // the text when that is never closed.
    if (t.compare(i, 2, "/*") == 0) {
        size_t end = t.find("*/", i + 2);
        i = (end == std::string::npos) ? t.size() : end + 2;
        return true;
    }
    if (t.compare(i, 2, "//") == 0) {
        size_t end = t.find('\n', i);
        i = (end == std::string::npos) ? t.size() : end + 1;
        return true;
    }
    if (t[i] == '"') {
        i++;
        while (i < t.size() && t[i] != '"') i += (t[i] == '\\') ? 2 : 1;
        // A backslash as the last character steps i beyond the end, so it is pulled back.
        i = std::min(t.size(), i + 1);
        return true;
    }
    return false;
}

// Both neighbours are checked, so neither objects nor my_object matches object. The casts are
// needed because isalnum is undefined for negative char values.
bool wordAt(const std::string &t, size_t i, const char *word) {
    size_t n = std::char_traits<char>::length(word);
    if (t.compare(i, n, word) != 0) return false;
    bool before = i == 0 || !(std::isalnum(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '_');
    bool after = i + n >= t.size() || !(std::isalnum(static_cast<unsigned char>(t[i + n])) || t[i + n] == '_');
    return before && after;
}

}  // namespace

// Walks through the text while copied marks where the part not yet in result begins. With factor
// 3, an instance A is followed by A_x2 and A_x3; factor 1 leaves the text as it is. Bodies are
// repeated unchanged, so a reference inside a copy still names the original instance.
int scaleApp(const char *in, const char *out, int factor) {
    std::ifstream input(in, std::ios::binary);
    if (!input || factor < 1) {
        std::fprintf(stderr, "cdb-bench: cannot read %s (or factor < 1)\n", in);
        return 1;
    }
    std::stringstream buffer;
    buffer << input.rdbuf();
    const std::string t = buffer.str();
    std::string result;
    size_t i = 0, copied = 0;
    int depth = 0;
    while (i < t.size()) {
        if (skipLiteral(t, i)) continue;
        char c = t[i];
        if (c == '{') depth++;
        if (c == '}') depth--;
        if (depth == 0 && wordAt(t, i, "object")) {
            // Find the block's name and its closing brace.
            size_t nameStart = i + 6;
            while (nameStart < t.size() && std::isspace(static_cast<unsigned char>(t[nameStart]))) nameStart++;
            size_t nameEnd = nameStart;
            while (nameEnd < t.size() && (std::isalnum(static_cast<unsigned char>(t[nameEnd])) || t[nameEnd] == '_')) nameEnd++;
            size_t j = nameEnd;
            int inner = 0;
            bool opened = false;
            while (j < t.size()) {
                // Braces inside comments and strings must not be counted, or the block would seem
                // to end at the wrong place.
                if (skipLiteral(t, j)) continue;
                if (t[j] == '{') inner++, opened = true;
                if (t[j] == '}' && --inner == 0 && opened) break;
                j++;
            }
            // A block that never closes ends the search, and the text from copied onwards is kept
            // unchanged below.
            if (j >= t.size()) break;
            const std::string name = t.substr(nameStart, nameEnd - nameStart);
            const std::string rest = t.substr(nameEnd, j + 1 - nameEnd);
            result += t.substr(copied, j + 1 - copied);
            for (int k = 2; k <= factor; k++)
                result += "\nobject " + name + "_x" + std::to_string(k) + rest;
            // Both move past the closing brace, so the outer loop never sees the block's braces
            // and depth stays 0.
            i = copied = j + 1;
            continue;
        }
        i++;
    }
    result += t.substr(copied);
    std::ofstream output(out, std::ios::binary);
    output << result;
    if (!output) {
        std::fprintf(stderr, "cdb-bench: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

}  // namespace bench
