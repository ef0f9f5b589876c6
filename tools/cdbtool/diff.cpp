// cdbtool diff: the values that differ between two databases, one line
// each, as the tool set's one comparison (orvdiff.h) finds them; nothing is
// changed or saved.
#include "commands.h"

#include <cstdio>

#include "orvdiff.h"

namespace cdbtool {

namespace {

// Exit statuses of diff, as diff(1) has them.
constexpr int kEqual = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;   // usage, or a file does not load

}  // namespace

int cmdDiff(const Args &args) {
    if (args.size() != 2) {
        complain("usage: cdbtool diff A.cdb B.cdb (see cdbtool --help)");
        return kTrouble;
    }
    std::vector<orv::diff::Difference> differences;
    std::string problem;
    if (!orv::diff::Compare(args[0], args[1], differences, problem, gOptions.trace)) {
        complain(problem);
        return kTrouble;
    }
    for (const orv::diff::Difference &difference : differences)
        std::printf("%s\n", orv::diff::Line(difference, args[0], args[1]).c_str());
    std::fflush(stdout);
    return differences.empty() ? kEqual : kDifferent;
}

}  // namespace cdbtool
