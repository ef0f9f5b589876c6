// Update test helper: runs Update wherever the library beside it lies (the
// catalogue takes its installation from there) and prints the results.
//   update_probe required APP...      per application: code, family, seed
//   update_probe update APP [NAME]    IsUpdateRequired, then DoUpdate; with
//                                     NAME, the engine's answer for it after
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "cdb.h"

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "required") == 0) {
        for (int i = 2; i < argc; ++i) {
            Update update(argv[i]);
            long code = update.IsUpdateRequired();
            std::printf("%s\t%ld\t%s\t%s\n", argv[i], code, update.GetDspName(), update.GetSeedPath());
        }
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "update") == 0) {
        Update update(argv[2]);
        std::printf("required %ld\n", update.IsUpdateRequired());
        std::vector<char> path(argv[2], argv[2] + std::strlen(argv[2]) + 1);
        long status = update.DoUpdate(path.data());
        std::printf("update %ld\n", status);
        if (argc == 4) {
            // The converter has an engine of its own: ours still holds what
            // the update loaded into it.
            CDB_Elem elem{};
            std::printf("current %s %d\n", argv[3], CDB_find(argv[3], nullptr, &elem));
        }
        return 0;
    }
    std::fprintf(stderr, "usage: update_probe required APP... | update APP [NAME]\n");
    return 2;
}
