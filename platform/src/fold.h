// Platform layer, internal: the case folding that makes registry and INI
// names case-insensitive. Touches nothing but its argument.
#ifndef ORV_PLAT_FOLD_H
#define ORV_PLAT_FOLD_H

#include <string>
#include <string_view>

namespace orvplat {

// The name in upper case, for comparing names without regard to case: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic letters are folded; every
// other byte (and malformed UTF-8) stays as it is.
std::string foldName(std::string_view name);

// Equal without regard to case (as foldName compares).
bool sameName(std::string_view a, std::string_view b);

}  // namespace orvplat

#endif
