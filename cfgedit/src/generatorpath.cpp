// Editor: where the generator library is looked for (generatorpath.h), from
// the installation layout (orvlayout.h). Looks only at which folders exist.
#include "generatorpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "orvlayout.h"

namespace cfgedit {

std::string GeneratorFolders(const QString &programFolder) {
    QDir bin(programFolder);
    QStringList folders{bin.absolutePath(), bin.absoluteFilePath("../lib"),
                        bin.absoluteFilePath(ORV_LAYOUT_UP_TO_ROOT ORV_LAYOUT_SHELF_BIN)};
    QStringList found;
    for (const QString &f : folders)
        if (QFileInfo(f).isDir()) found.append(QDir::cleanPath(f));
    return found.join(';').toStdString();
}

}  // namespace cfgedit
