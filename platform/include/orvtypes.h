/* Platform layer: the Win32 base types and the thread's last-error code that
 * the registry (orvreg.h), INI (orvini.h) and COM (orvcom.h) headers share.
 * Sizes are those of the 32-bit Windows originals (LONG and DWORD are 32 bits
 * here too, unlike the C `long` of this platform). */
#ifndef ORV_TYPES_H
#define ORV_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int BOOL;
typedef char CHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef BYTE *LPBYTE;
typedef DWORD *LPDWORD;
typedef LONG *PLONG;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Win32 status codes used by the platform layer (registry calls return them,
 * INI calls leave them in the last-error code). */
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_BUSY 170L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_FILE_TOO_LARGE 223L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L          /* the registry file is not a registry database */
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L       /* the registry file cannot be opened */
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L      /* the registry file cannot be written */
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L    /* the key of an open handle was deleted */
#define ERROR_INVALID_THREAD_ID 1444L

/* The calling thread's last-error code (set by the INI calls, the message
 * queue and the failing registry calls). */
DWORD GetLastError(void);
void SetLastError(DWORD code);

#ifdef __cplusplus
}
#endif

#endif
