// Platform layer, internal: the case folding that makes registry and INI
// names case-insensitive, and the length of a name as Windows counts it.
// Touches nothing but its argument.
#ifndef ORV_PLAT_FOLD_H
#define ORV_PLAT_FOLD_H

#include <cstddef>
#include <string>
#include <string_view>

namespace orvplat {

// The name with every letter folded by Unicode's simple case folding (the
// C and S mappings of CaseFolding.txt), then ASCII letters in upper case, so
// that two names that differ only in case fold to the same text. Bytes that
// are not well-formed UTF-8 stay as they are.
std::string foldName(std::string_view name);

// Equal without regard to case (as foldName compares).
bool sameName(std::string_view a, std::string_view b);

// The length of a name in characters as Windows counts them (UTF-16 code
// units: a character beyond U+FFFF counts two); a byte that is not part of
// well-formed UTF-8 counts one.
size_t nameLength(std::string_view name);

}  // namespace orvplat

#endif
