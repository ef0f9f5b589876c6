/* Converter layer: the current seeds that take the place of an original seed
 * no longer installed under its own name ("k8977" became the "k8x7x" and
 * "k8xxx" family seeds, every "k33ulka7374..." seed became "k33ulka7374").
 * Header only, like cdbconv_status.h: the converter picks its new seed by
 * it, and the legacy update of the user-interface library finds the seed it
 * compares versions with by it. */
#ifndef ORV_CDBCONV_SEEDS_H
#define ORV_CDBCONV_SEEDS_H

#ifdef __cplusplus
#include <cstring>

extern "C++" {

/* The name (without ".cdb") of the current seed for the original seed
 * `seedName` (without ".cdb"): `seedName` itself unless a successor is
 * known. A seed with two successors gives the one for wide devices when
 * `wideDevice` (the 8944 and 8044 kinds of "k8977"); the versions of both
 * are those of the family. */
inline const char *UPD_currentSeedName(const char *seedName, bool wideDevice) {
    struct Successor {
        const char *original;
        bool prefix;  // every seed whose name begins with `original`
        const char *narrow;
        const char *wide;
    };
    static constexpr Successor kSuccessors[] = {
        {"k8977", false, "k8x7x", "k8xxx"},
        {"k33ulka7374", true, "k33ulka7374", "k33ulka7374"},
    };
    for (const Successor &s : kSuccessors) {
        bool matches = s.prefix ? std::strncmp(seedName, s.original, std::strlen(s.original)) == 0
                                : std::strcmp(seedName, s.original) == 0;
        if (matches) return wideDevice ? s.wide : s.narrow;
    }
    return seedName;
}

}
#endif

#endif
