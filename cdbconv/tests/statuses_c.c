/* Converter tests: the converter's door as a C program sees it. This file
 * is compiled as C, so cdbconv.h must stay a C header; the statuses it
 * names are handed to status_test.cpp in the header's order. */
#include "cdbconv.h"

const int kStatusesSeenFromC[] = {
    UPD_OK,
    UPD_NO_MEMORY,
    UPD_PKB_NO_MEMORY,
    UPD_FILE_FAILED,
    UPD_PKB_TEMPLATE_FAILED,
    UPD_ORIGINAL_SEED_NOT_FOUND,
    UPD_ORIGINAL_SEED_NOT_LOADED,
    UPD_INPUT_NOT_FOUND,
    UPD_INPUT_NOT_LOADED,
    UPD_NEW_SEED_NOT_FOUND,
    UPD_NEW_SEED_NOT_LOADED,
    UPD_BAD_VERSION_LINE,
    UPD_VERSIONS_DIFFER,
    UPD_VERSION_5X,
    UPD_SCRIPT_EXISTS,
    UPD_SCRIPT_NOT_WRITTEN,
    UPD_TCFOPTS_NOT_WRITTEN,
    UPD_NO_EXTENSION,
    UPD_QUARN_NOT_STARTED,
    UPD_NOT_SUPPORTED,
    UPD_MISSING_VALUE,
    UPD_CHANGES_FAILED,
};
const int kStatusCountSeenFromC = sizeof kStatusesSeenFromC / sizeof kStatusesSeenFromC[0];

/* The entry point keeps its C type. */
int32_t (*const kEntrySeenFromC)(char *, char *, char *) = UPD_cdbupd2;
