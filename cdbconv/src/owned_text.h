// Converter layer: texts owned through the runtime's counting allocator.
// Every text the converter builds comes from here, so tests can make any of
// its allocations fail (GS_failAfter). Touches only the runtime allocator.
#pragma once

#include <initializer_list>
#include <memory>

namespace cdbconv {

struct GsTextFree {
    void operator()(char *text) const;
};
// A zero-terminated text allocated with GS_alloc; null means "none".
using OwnedText = std::unique_ptr<char, GsTextFree>;

// A copy of `text`; null when memory runs out.
OwnedText copyText(const char *text);
// The pieces one after the other (a null piece counts as empty); null when
// memory runs out.
OwnedText joinText(std::initializer_list<const char *> pieces);

}  // namespace cdbconv
