/* Converter layer: the words for a status of UPD_cdbupd2, as the legacy
 * update shows them to people (cdbupd's messages and the update class of the
 * user-interface library use the same table). Header only: the converter
 * library exports nothing but UPD_cdbupd2. */
#ifndef ORV_CDBCONV_STATUS_H
#define ORV_CDBCONV_STATUS_H

#ifdef __cplusplus
extern "C++" {

/* The message for a status (never null); an unknown status, 1 included, is
 * an internal error. */
inline const char *UPD_statusText(long status) {
    struct Entry {
        long status;
        const char *text;
    };
    static constexpr Entry kTexts[] = {
        {-2, "Out of memory"},
        {3, "Error reading/writing configuration files"},
        {4, "Corrupt original application CDB file"},
        {20, "Old seed CDB not found"},
        {21, "Old seed CDB cannot be loaded"},
        {22, "Original app CDB not found"},
        {23, "App CDB cannot be loaded"},
        {24, "New CDB seed cannot be found"},
        {25, "New CDB seed cannot be loaded"},
        {26, "CDB has incorrect version string"},
        {27, "Seed and app versions don't match"},
        {28, "App CDB is ORVANE 5.x CDB"},
        {29, "TCF file already exists"},
        {30, "Cannot open TCF file"},
        {31, "Cannot open configuration file"},
        {32, "App file doesn't have extension"},
        {33, "Quarn execution failed"},
        {34, "Seed CDB not supported"},
        {35, "Required parameter is missing"},
        {36, "Internal error, possible bug"},
    };
    for (const Entry &entry : kTexts)
        if (entry.status == status) return entry.text;
    return "Internal error, possible bug";
}

}
#endif

#endif
