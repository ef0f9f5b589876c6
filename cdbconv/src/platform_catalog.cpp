// Converter layer: the device catalog package of a device name. Pure text
// work; touches nothing.
#include "device.h"
#include "platform_parts.h"

namespace cdbconv {

const char *catalogName(const char *deviceName) {
    struct CatalogRow {
        const char *prefix;
        const char *catalog;
    };
    // The first row whose prefix begins the device name wins.
    static constexpr CatalogRow kRows[] = {
        {"9", "kor.catalog.k9544"},  {"8", "kor.catalog.k8444"},  {"33", "kor.catalog.k3344"},
        {"36", "kor.catalog.k3644"}, {"73", "kor.catalog.k3344"}, {"32", "kor.catalog.k3344"},
        {"EN8", "kor.catalog.k8444"},
    };
    for (const CatalogRow &row : kRows)
        if (startsWith(deviceName, row.prefix)) return row.catalog;
    return "";
}

}  // namespace cdbconv
