/* Platform layer: private-profile (INI) files with the Windows semantics the
 * tool set uses.
 *
 * File form: "[Section]" lines open sections; "key=value" lines inside them
 * hold values; lines starting with ";" are comments. Section and key names
 * compare case-insensitively after trimming blanks; a value is trimmed, and
 * one pair of enclosing quotes ('...' or "...") is removed when reading. A
 * section or key that appears twice is found at its first place. Lines of
 * any length are read whole. Relative file names are taken from the current
 * folder.
 *
 * Writing keeps every other line of the file as it was (comments, blank
 * lines, order, the file's line ends): the new text goes to a temporary file
 * beside the old one, which then replaces it by rename, so a failed write
 * leaves the old file whole. A missing file is created (its folder is not).
 * Each line keeps its own line end (LF, CR LF, or at the end of the file a
 * lone CR or none); new lines get the file's first line end. Texts holding
 * a line break are refused (ERROR_INVALID_PARAMETER), since they would forge
 * lines of their own, and so is a value for names whose line would read
 * as another section or key, or as none: a section name holding "]", a key
 * name holding "=" or starting with ";" or "[". */
#ifndef ORV_INI_H
#define ORV_INI_H

#include "orvtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads lpKeyName of section lpAppName from lpFileName into
 * lpReturnedString (nSize characters with the NUL). Absent file, section or
 * key: lpDefault (null: "") with its trailing blanks removed. A text longer
 * than the buffer is cut and NUL-terminated, and nSize - 1 is returned;
 * otherwise the number of characters copied, without the NUL.
 * lpKeyName null: every key name of the section; lpAppName null: every
 * section name; each name ends with a NUL and the list with a second one
 * (cut to fit: nSize - 2 is returned). */
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

/* The value read as a decimal number (leading digits, an optional sign),
 * nDefault when the key is absent, 0 when it does not start with digits. */
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                           LPCSTR lpFileName);

/* Writes lpKeyName=lpString in section lpAppName, creating the file, the
 * section (appended at the end) and the key (after the section's last key)
 * as needed; an existing key keeps its place and its spelling. lpString
 * null removes the key, lpKeyName null removes the whole section. All three
 * null: nothing to do (TRUE). TRUE on success; FALSE with the last-error
 * code set otherwise, the file untouched. */
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                LPCSTR lpFileName);

#ifdef __cplusplus
}
#endif

/* The Windows names without the A suffix, as an ANSI build spells them. */
#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA

#endif
