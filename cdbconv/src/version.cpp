// Converter layer: version lines and the original seed. Reads file headers
// through the engine (CDB_getVersion) and opens the seed only to check it.
#include "version.h"

#include <cstdio>
#include <cstring>

#include "cdb.h"
#include "cdbconv.h"
#include "orvlayout.h"
#include "owned_text.h"
#include "problems.h"

namespace cdbconv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a version text and ends it at its first carriage-return/line-feed
// pair, which becomes a single line feed.
void readComparableVersion(const char *file, char *text) {
    if (CDB_getVersion(file, text) != 0) text[0] = '\0';
    if (char *pair = std::strstr(text, "\r\n")) std::strcpy(pair, "\n");
}

// True when the installation's current seed of the application's seed name
// has the application's version: a database converted already.
bool alreadyCurrent(const Conversion &conv) {
    OwnedText current = joinText({conv.root, ORV_LAYOUT_SEEDS "/", conv.seedName, ".cdb"});
    char text[kVersionTextSize];
    char seedName[kSeedNameSize], versionWord[kVersionWordSize];
    return current && CDB_getVersion(current.get(), text) == 0 && splitVersion(text, seedName, versionWord) == 0 &&
           std::strcmp(seedName, conv.seedName) == 0 && std::strcmp(versionWord, conv.versionWord) == 0;
}

}  // namespace

int splitVersion(const char *text, char *seedName, char *versionWord) {
    const char *dot = std::strchr(text, '.');
    const char *space = std::strchr(text, ' ');
    if (dot == nullptr || space == nullptr) return UPD_BAD_VERSION_LINE;
    size_t seedLength = static_cast<size_t>(dot - text);
    if (seedLength >= kSeedNameSize) return UPD_BAD_VERSION_LINE;  // no seed has so long a name
    std::memcpy(seedName, text, seedLength);
    seedName[seedLength] = '\0';

    const char *word = space + 1;
    while (isBlank(*word)) word++;
    size_t wordLength = 0;
    while (word[wordLength] != '\0' && !isBlank(word[wordLength])) wordLength++;
    if (wordLength >= kVersionWordSize) wordLength = kVersionWordSize - 1;
    std::memcpy(versionWord, word, wordLength);
    versionWord[wordLength] = '\0';
    return 0;
}

int findOriginalSeed(Conversion &conv) {
    conv.originalSeed = joinText({conv.root, ORV_LAYOUT_ORIGINAL_SEEDS "/",
                                  conv.versionWord, "/", conv.seedName, ".cdb"});
    if (!conv.originalSeed) return UPD_NO_MEMORY;
    FILE *seed = std::fopen(conv.originalSeed.get(), "r");
    if (seed == nullptr && alreadyCurrent(conv)) {
        // Converted before: no original seed has this version, and no
        // archive would bring one.
        problem("Error: Seed file %s cannot be found\n", conv.originalSeed.get());
        problem("The application is already at the version of the current seed %s.cdb (%s): it needs no "
                "conversion.\n",
                conv.seedName, conv.versionWord);
        return UPD_ORIGINAL_SEED_NOT_FOUND;
    }
    if (seed == nullptr) {
        problem("Error: Seed file %s cannot be found\nCheck if the ", conv.originalSeed.get());
        problem("directory %s" ORV_LAYOUT_ORIGINAL_SEEDS "/", conv.root);
        problem("%s exists. If not, unzip the file ", conv.versionWord);
        problem("update.zip, available in 'update' directory and try again\n");
        return UPD_ORIGINAL_SEED_NOT_FOUND;
    }
    std::fclose(seed);
    return 0;
}

int compareVersions(const char *applicationFile, const char *seedFile) {
    char application[kVersionTextSize];
    char seed[kVersionTextSize];
    readComparableVersion(applicationFile, application);
    readComparableVersion(seedFile, seed);
    if (std::strcmp(application, seed) == 0) return 0;
    const char *cdb = std::strstr(application, "cdb");
    if (cdb != nullptr && std::strlen(cdb) >= 6 && cdb[4] == '5' && cdb[5] == '.') return UPD_VERSION_5X;
    return UPD_VERSIONS_DIFFER;
}

}  // namespace cdbconv
