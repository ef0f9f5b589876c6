/* Platform layer: the machine's registry, the Win32 subset the tool set uses.
 *
 * Storage: one SQLite database file, the path taken from ORVANE_REGISTRY,
 * else $XDG_DATA_HOME/orvane/registry.db, else ~/.local/share/orvane/
 * registry.db (missing folders are made). The path is read again on every
 * call, so a process (a test) may point ORVANE_REGISTRY elsewhere between
 * calls; handles opened on one file are refused (ERROR_INVALID_HANDLE) once
 * the path names another. A file that is not a registry database, or a
 * folder in its place, gives ERROR_BADDB or ERROR_CANTOPEN and is never
 * replaced. WAL mode and a busy timeout of 10 s let processes share the file.
 * Every call first checks that the file at the path is still the one open
 * (device, inode, birth time): a registry file replaced or deleted while in
 * use is taken as it now is (a deleted one is made anew, empty), and handles
 * opened in the old file answer ERROR_KEY_DELETED. The lock file beside it
 * (PATH-lock) records which file the write-ahead files (PATH-wal, PATH-shm)
 * belong to, so that those of a replaced file are never read as the new
 * file's.
 *
 * Semantics, as on Windows: key and value names are case-insensitive
 * (Unicode simple case folding) and case-preserving; key paths are separated by "\" (one trailing "\" is
 * ignored, an empty component is ERROR_BAD_PATHNAME); HKEY_CLASSES_ROOT is
 * HKEY_LOCAL_MACHINE\SOFTWARE\Classes; value types REG_SZ (UTF-8 text) and
 * REG_DWORD; the default value of a key has the empty name (or a null one).
 * Subkeys enumerate in case-insensitive alphabetical order, values in the
 * order they were first written. Every change (a value, a key, a deleted
 * tree) is one transaction: it happens whole or not at all.
 * Access masks (REGSAM) are accepted and not enforced: the file's own
 * permissions guard the registry. Calls are thread-safe. */
#ifndef ORV_REG_H
#define ORV_REG_H

#include "orvtypes.h"
#include "orvini.h" /* the INI calls come with the registry, as in one Windows header */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ORV_RegKey *HKEY;       /* an open key; predefined roots below */
typedef HKEY *PHKEY;
typedef DWORD REGSAM;

typedef struct _FILETIME {             /* 100 ns units since 1601-01-01 UTC */
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME;

typedef struct _SECURITY_ATTRIBUTES {  /* accepted and ignored */
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

/* Value types. */
#define REG_NONE 0
#define REG_SZ 1
#define REG_DWORD 4

/* Access rights (not enforced, see above). */
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define DELETE 0x00010000L
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

/* RegCreateKeyExA options and dispositions. */
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

/* Limits, as on Windows: longer names are ERROR_INVALID_PARAMETER, deeper
 * paths ERROR_BAD_PATHNAME. Names are counted in characters as Windows
 * counts them (UTF-16 units: a character beyond U+FFFF counts two). */
#define ORV_REG_MAX_KEY_NAME 255        /* characters of one key name */
#define ORV_REG_MAX_VALUE_NAME 16383    /* characters of one value name */
#define ORV_REG_MAX_DEPTH 512           /* levels below a root */

/* Opens or creates hKey\lpSubKey (every missing level is created), handing
 * the open key to *phkResult and REG_CREATED_NEW_KEY or
 * REG_OPENED_EXISTING_KEY to *lpdwDisposition (when not null). A null or
 * empty lpSubKey opens hKey itself again. */
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                     DWORD dwOptions, REGSAM samDesired,
                     const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                     PHKEY phkResult, LPDWORD lpdwDisposition);
LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);

/* Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist. */
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult);
LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);

/* Closes an open key; predefined roots may be "closed" too (no effect).
 * A handle already closed gives ERROR_INVALID_HANDLE. */
LONG RegCloseKey(HKEY hKey);

/* Writes a value. REG_SZ: the text up to its first NUL within cbData bytes
 * (the terminator may be counted or not); REG_DWORD: cbData must be 4.
 * Other types: ERROR_INVALID_PARAMETER. An existing value keeps its place
 * in the enumeration order. */
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE *lpData, DWORD cbData);

/* Reads a value: its type to *lpType, its bytes to lpData (a REG_SZ with
 * its terminating NUL) and their number to *lpcbData. lpData null: only the
 * size. A buffer too small: ERROR_MORE_DATA, *lpcbData the size needed,
 * nothing written to lpData. No such value: ERROR_FILE_NOT_FOUND (and, when
 * only the size was asked for, *lpcbData 0). */
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);

/* The subkey at dwIndex in case-insensitive alphabetical order: its name to
 * lpName, whose size in characters (NUL included) *lpcchName gives on the
 * way in; on the way out *lpcchName is the length without NUL. Too small:
 * ERROR_MORE_DATA; past the last: ERROR_NO_MORE_ITEMS. lpClass gets "". */
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                   LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                   PFILETIME lpftLastWriteTime);
LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);

/* The value at dwIndex in the order values were first written: name as for
 * RegEnumKeyExA, type and data as for RegQueryValueExA. ERROR_MORE_DATA as
 * on Windows: a name buffer too small gets nothing, yet *lpType and
 * *lpcbData (the size needed) are set; a data buffer too small (the name
 * fitting) gets the name, *lpcchValueName stays as it was, and *lpType and
 * *lpcbData are set. */
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

/* Counts and longest lengths of a key's subkeys and values (characters
 * without NUL for names, bytes for data); any pointer may be null. */
LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                      LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime);

/* Removes one value; ERROR_FILE_NOT_FOUND when it does not exist. */
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

/* Removes hKey\lpSubKey, which must have no subkeys (else
 * ERROR_ACCESS_DENIED, as on Windows); its values go with it. A root key
 * cannot be deleted (ERROR_ACCESS_DENIED). */
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);

/* Removes hKey\lpSubKey with all its subkeys and values, in one
 * transaction. A null or empty lpSubKey removes every subkey and value of
 * hKey and keeps hKey itself. */
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

/* Every change is already on disk when its call returns. */
LONG RegFlushKey(HKEY hKey);

/* What a status that concerns the registry file itself says about it, with
 * the file's path ("PATH: not a registry database", "PATH: the registry file
 * cannot be opened", ...), copied into buffer (cut to size - 1 bytes and
 * terminated). Returns the length of the whole text; 0, with buffer empty,
 * for a status about keys or values (ERROR_FILE_NOT_FOUND, ERROR_KEY_DELETED,
 * ...) and for ERROR_SUCCESS. Not a Windows call. */
DWORD ORV_RegFileProblem(LONG status, LPSTR buffer, DWORD size);

#ifdef __cplusplus
}
#endif

/* The Windows names without the A suffix, as an ANSI build spells them. */
#define RegCreateKeyEx RegCreateKeyExA
#define RegCreateKey RegCreateKeyA
#define RegOpenKeyEx RegOpenKeyExA
#define RegOpenKey RegOpenKeyA
#define RegSetValueEx RegSetValueExA
#define RegQueryValueEx RegQueryValueExA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumKey RegEnumKeyA
#define RegEnumValue RegEnumValueA
#define RegQueryInfoKey RegQueryInfoKeyA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteKey RegDeleteKeyA
#define RegDeleteTree RegDeleteTreeA

#endif
