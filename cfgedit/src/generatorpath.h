// Editor: where the generator library is looked for. Looks only at which
// folders exist; loads nothing.
#ifndef CFGEDIT_GENERATORPATH_H
#define CFGEDIT_GENERATORPATH_H

#include <QString>

#include <string>

namespace cfgedit {

// The folders, ";"-separated, that exist among: `programFolder` itself, the
// build's lib/ beside bin/, and the shelf of the Java bridge of the
// installation whose vell/bin holds the program.
std::string GeneratorFolders(const QString &programFolder);

}  // namespace cfgedit

#endif
