// Converter layer: the conversion driver, from the version line to
// tcfopts.dat (Quarn is started by the entry point).
#pragma once

// Converts `input` for `application` on top of the installation `root`, in the
// current directory (the application's folder): 0 or a converter status.
int UPD_convert(const char *application, const char *root, const char *input);
