// Generator library: what the generated files show, read from the engine's
// current database through the CDB_ interface only (engine names, every
// module, hidden ones included).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvanecfg {

// A global field with a value C can spell: an integer, a float, a string
// or a reference (by name). Other values are left out.
struct Constant {
    std::string field;
    std::string literal;   // the value as C text
};

struct Module {
    std::string name;
    std::vector<Constant> constants;
    std::vector<std::string> instances;
};

// A memory segment: an instance of MEM with an integer length above 0.
struct Segment {
    std::string name;
    uint32_t base = 0;
    uint32_t length = 0;
    std::string note;   // "space: comment", either part may be missing
};

// An output section placed in a segment by a MEM field "<NAME>SEG".
struct Placement {
    std::string section;   // ".name"
    std::string segment;
};

struct Configuration {
    std::vector<Module> modules;
    std::vector<Segment> segments;
    std::vector<Placement> placements;
};

// False when no database is loaded.
bool readConfiguration(Configuration &out);

// A string as a C string literal (quotes, backslashes, control and 8-bit
// characters escaped).
std::string cString(const std::string &text);

}  // namespace orvanecfg
