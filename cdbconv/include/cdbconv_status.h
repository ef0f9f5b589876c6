/* Converter layer: the words for a status of UPD_cdbupd2, as the legacy
 * update shows them to people (cdbupd's messages and the update class of the
 * user-interface library use the same table), and the set of statuses the
 * converter gives. Header only: the converter library exports nothing but
 * its entry points (cdbconv.h). */
#ifndef ORV_CDBCONV_STATUS_H
#define ORV_CDBCONV_STATUS_H

#include "cdbconv.h"

#ifdef __cplusplus
extern "C++" {

/* Every status UPD_cdbupd2 gives, with its words; null for the two that
 * have none of their own (success, and 1, which people see as an internal
 * error). */
struct UPD_StatusEntry {
    UPD_Status status;
    const char *text;
};
inline constexpr UPD_StatusEntry UPD_statusTable[] = {
    {UPD_OK, nullptr},
    {UPD_NO_MEMORY, "Out of memory"},
    {UPD_PKB_NO_MEMORY, nullptr},
    {UPD_FILE_FAILED, "Error reading/writing configuration files"},
    {UPD_PKB_TEMPLATE_FAILED, "Corrupt original application CDB file"},
    {UPD_ORIGINAL_SEED_NOT_FOUND, "Old seed CDB not found"},
    {UPD_ORIGINAL_SEED_NOT_LOADED, "Old seed CDB cannot be loaded"},
    {UPD_INPUT_NOT_FOUND, "Original app CDB not found"},
    {UPD_INPUT_NOT_LOADED, "App CDB cannot be loaded"},
    {UPD_NEW_SEED_NOT_FOUND, "New CDB seed cannot be found"},
    {UPD_NEW_SEED_NOT_LOADED, "New CDB seed cannot be loaded"},
    {UPD_BAD_VERSION_LINE, "CDB has incorrect version string"},
    {UPD_VERSIONS_DIFFER, "Seed and app versions don't match"},
    {UPD_VERSION_5X, "App CDB is ORVANE 5.x CDB"},
    {UPD_SCRIPT_EXISTS, "TCF file already exists"},
    {UPD_SCRIPT_NOT_WRITTEN, "Cannot open TCF file"},
    {UPD_TCFOPTS_NOT_WRITTEN, "Cannot open configuration file"},
    {UPD_NO_EXTENSION, "App file doesn't have extension"},
    {UPD_QUARN_NOT_STARTED, "Quarn execution failed"},
    {UPD_NOT_SUPPORTED, "Seed CDB not supported"},
    {UPD_MISSING_VALUE, "Required parameter is missing"},
    {UPD_CHANGES_FAILED, "Internal error, possible bug"},
};

/* True when `status` is one UPD_cdbupd2 gives. */
inline bool UPD_isStatus(long status) {
    for (const UPD_StatusEntry &entry : UPD_statusTable)
        if (entry.status == status) return true;
    return false;
}

/* The message for a status (never null); an unknown status, 0 and 1
 * included, is an internal error. */
inline const char *UPD_statusText(long status) {
    for (const UPD_StatusEntry &entry : UPD_statusTable)
        if (entry.status == status && entry.text != nullptr) return entry.text;
    return "Internal error, possible bug";
}

}
#endif

#endif
