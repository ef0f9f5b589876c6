// cdbupd: the words for a converter status, as the legacy update tool of the
// user-interface library shows them.
#pragma once

// The message for a status of UPD_cdbupd2 (never null).
const char *cdbupdStatusText(int status);
