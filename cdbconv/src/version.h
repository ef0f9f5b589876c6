// Converter layer: the version line of an application database, the original
// seed it names and the comparison of two version lines. Reads database
// headers through the engine; writes progress to standard output.
#pragma once

#include "conversion.h"

namespace cdbconv {

// Splits a version text into the seed name (before the first '.') and the
// version word (the first blank-separated word after the first space):
// 0, or 26 when the text has no '.' or no space or the seed name is too long.
int splitVersion(const char *text, char *seedName, char *versionWord);
// Builds the original seed path (root + "packages/kor/orvane/config/update/"
// + version word + "/" + seed name + ".cdb") and checks it can be read:
// 0, 20 (with the four-part message), -2.
int findOriginalSeed(Conversion &conv);
// Compares the version lines of two database files: 0 equal, 28 different
// with a 5.x application, 27 different otherwise.
int compareVersions(const char *applicationFile, const char *seedFile);

}  // namespace cdbconv
