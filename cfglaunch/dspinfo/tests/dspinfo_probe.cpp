// Device family catalogue test helper: builds a CDspInfo wherever the
// library beside it lies and prints it, one record per line (fields
// separated by tabs), then the seed folder of each family named on the
// command line ("(none)" when not catalogued).
#include <cstdio>

#include "CfgLaunch.h"

int main(int argc, char **argv) {
    CDspInfo catalogue;
    std::printf("module %s\nroot %s\n", static_cast<const char *>(catalogue.GetModuleInstallDir()),
                static_cast<const char *>(catalogue.GetInstallRoot()));
    for (const VELL_DspInfo &info : catalogue.GetDspInfoList())
        std::printf("%s\t%s\t%s\t%s\t%s\n", static_cast<const char *>(info.family),
                    static_cast<const char *>(info.seedPath), static_cast<const char *>(info.helpFile),
                    static_cast<const char *>(info.resourceFile),
                    static_cast<const char *>(info.helpFileAlt));
    for (int i = 1; i < argc; ++i) {
        const char *seed = catalogue.FindProductSeedPath(argv[i]);
        std::printf("seed %s %s\n", argv[i], seed ? seed : "(none)");
    }
    return 0;
}
