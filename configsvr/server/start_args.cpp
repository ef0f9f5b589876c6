// Script server: Start's argument splitting (start_args.h).
#include "start_args.h"

#include <cstring>

namespace cfgsvr {

namespace {

constexpr const char kWhite[] = " \t\r\n\v\f";
constexpr const char kEnvironmentArg[] = "-e environment['";
constexpr size_t kExpressionOffset = 3;  // "environment['" begins after "-e "
constexpr const char kAssignment[] = "']='";

// One argument: where it begins and, for the "-e" of a split, where it ends
// (npos: at the space before the next argument start, or the end).
struct Piece {
    size_t begin;
    size_t end;
};

// Where scanning for argument starts goes on after an expression that
// begins at `expr`: the space after the closing quote of its value, or the
// end of the text.
size_t afterExpression(const std::string &s, size_t expr) {
    size_t assign = s.find(kAssignment, expr);
    if (assign == std::string::npos) return s.size();
    size_t close = s.find('\'', assign + std::strlen(kAssignment));
    if (close == std::string::npos) return s.size();
    size_t space = s.find(' ', close + 1);
    return space == std::string::npos ? s.size() : space;
}

}  // namespace

bool SplitStartArgs(const char *text, std::vector<std::string> &args) {
    args.clear();
    if (text == nullptr) return true;
    std::string s = text;
    size_t first = s.find_first_not_of(kWhite);
    if (first == std::string::npos) return true;
    s = s.substr(first, s.find_last_not_of(kWhite) - first + 1);

    std::vector<Piece> pieces;
    size_t p = 0;
    while (p < s.size()) {
        bool starts = s[p] == '-' && (p == 0 || s[p - 1] == ' ');
        if (!starts) {
            p++;
            continue;
        }
        if (s.compare(p, std::strlen(kEnvironmentArg), kEnvironmentArg) == 0) {
            size_t expr = p + kExpressionOffset;
            pieces.push_back({p, p + 2});
            pieces.push_back({expr, std::string::npos});
            p = afterExpression(s, expr);
        } else {
            pieces.push_back({p, std::string::npos});
            p++;
        }
        if (pieces.size() > kMaxArgStarts) return false;
    }

    for (size_t i = 0; i < pieces.size(); i++) {
        size_t end = pieces[i].end;
        if (end == std::string::npos) end = i + 1 < pieces.size() ? pieces[i + 1].begin - 1 : s.size();
        args.push_back(s.substr(pieces[i].begin, end - pieces[i].begin));
    }
    return true;
}

}  // namespace cfgsvr
