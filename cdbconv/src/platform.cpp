// Converter layer: the platform section of the script. Reads the application's
// GBL through the engine and writes only to the script stream.
// The section is empty for now: the script starts with the user changes.
#include "platform.h"

int UPD_writePlatformSection(Conversion &conv) {
    (void)conv;
    return 0;
}
