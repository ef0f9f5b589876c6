// Converter layer: the switch statements written around segment moves (the
// user's linker command file off, separate load addresses and the data link
// on) and their counterparts afterwards. They change only the script; the
// new seed keeps its values.
#pragma once

#include <cstdint>

#include "cdb.h"

namespace cdbconv {

class TextStream;

class MemSwitches {
public:
    explicit MemSwitches(TextStream &script) : script_(script) {}

    // Each writes its statement only when the new seed's value asks for it.
    void userCommandFileOff() { userCommandFile_ = flip("MEM", "USERCMD", 1, 0); }
    void linkOn() { link_ = flip("QLNK", "USEQLNK", 0, 1); }
    void loadSegmentsOn() { loadSegments_ = flip("MEM", "ENABLELOADSEG", 0, 1); }
    // Each writes the counterpart of its switch when that was written.
    void userCommandFileBack() { back(userCommandFile_); }
    void linkBack() { back(link_); }
    void loadSegmentsBack() { back(loadSegments_); }

private:
    struct Flip {
        bool written = false;
        CDB_Elem module{};
        CDB_Elem param{};
        int32_t before = 0;
    };
    // Writes "<module>.<param> = to" when the parameter holds the integer `when`.
    Flip flip(const char *module, const char *param, int32_t when, int32_t to);
    void write(Flip &flip, int32_t value);
    void back(Flip &flip);

    TextStream &script_;
    Flip userCommandFile_, link_, loadSegments_;
};

}  // namespace cdbconv
