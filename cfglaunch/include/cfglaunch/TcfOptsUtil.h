/* User-interface library: CTcfOptsUtil, operations on the local options
 * file of a configuration script. The options file of X.tcf is X.tco (every
 * ".tcf" of the path becomes ".tco"); its first line that is not empty, not
 * a "#" comment and holds "-D" is the options line, options written as
 * -Dname=value separated by single spaces (a value with a space in double
 * quotes), path lists separated by ";" and
 * written with "/". Backslashes arriving in paths are turned into "/".
 *
 * Failures are shown in task-modal message boxes titled "Config" (error
 * icon): "Unable to create file %s", "Failed to open %s", "Memory error.
 * File: %s may be too large to read."; unresolved environment variables in
 * an information box. The class keeps no state. Included through
 * CfgLaunch.h. */
#ifndef CFGLAUNCH_TCFOPTSUTIL_H
#define CFGLAUNCH_TCFOPTSUTIL_H

#include "../CfgLaunch.h"

class CFGLAUNCH_API CTcfOptsUtil {
public:
    CTcfOptsUtil();
    virtual ~CTcfOptsUtil();

    /* Writes the options file of `script` with the two generated lines
     * "# GENERATED FILE -- DO NOT EDIT!" and "-Dconfig.importPath=" + import
     * path + ";" (backslashes as "/"). 1 written, 0 failed. The old file is
     * replaced only once the new one is complete. */
    int CreateLocalOptionsFile(const char *script, const char *importPath);
    /* Copies the options file of `source` to that of `destination`: comment
     * and other lines as they are, the options line rebuilt with relative
     * paths made absolute. 1 copied, 0 failed (destination untouched). */
    int CopyLocalOptionsFile(const char *source, const char *destination);
    /* The options line of the options file of `script` into `options`
     * (empty when there is none). 0 when the options file does not exist
     * (nothing shown), otherwise 1 (also after a failure that was shown). */
    int ReadLocalOptions(const char *script, CString &options);
    /* `text` with every %NAME% of a set environment variable replaced by its
     * value (backslashes as "/"); names that are not set stay and are listed
     * in one information box. */
    CString ResolveEnvironmentVariables(const char *text);
    /* The ";"-separated `list` with every entry that holds a "." taken
     * relative to the folder of `optionsFile` and made absolute; such
     * entries that do not exist are dropped. */
    CString ResolveRelativePaths(const char *optionsFile, const char *list);
    /* Finds the next option `prefix`name=value in `line` from index `start`:
     * fills `name` and `value` (quotes, trailing ";" and blanks removed) and
     * returns the index where the value ended, or -1 when no option with a
     * non-empty name and value is found. */
    int ExtractOption(const char *line, const char *prefix, int start, CString &name,
                      CString &value);

private:
    int HasPath(const char *optionsFile, const char *list);
    int ReadLocalOptionsFile(const char *file, CString &head, CString &line, CString &tail);
    /* The texts are written whole (NUL bytes included). */
    int WriteLocalOptionsFile(const char *file, const CString &head, const CString &line,
                              const CString &tail);
    void MemoryError(const char *file);
};

#endif
