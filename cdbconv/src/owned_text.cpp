// Converter layer: texts owned through the runtime's counting allocator.
// Touches only GS_alloc / GS_free.
#include "owned_text.h"

#include <cstring>

#include "gs.h"

namespace cdbconv {

void GsTextFree::operator()(char *text) const { GS_free(text); }

OwnedText copyText(const char *text) { return joinText({text}); }

OwnedText joinText(std::initializer_list<const char *> pieces) {
    size_t length = 0;
    for (const char *piece : pieces)
        if (piece != nullptr) length += std::strlen(piece);
    auto *out = static_cast<char *>(GS_alloc(length + 1));
    if (out == nullptr) return OwnedText();
    char *end = out;
    for (const char *piece : pieces) {
        if (piece == nullptr) continue;
        size_t n = std::strlen(piece);
        std::memcpy(end, piece, n);
        end += n;
    }
    *end = '\0';
    return OwnedText(out);
}

}  // namespace cdbconv
