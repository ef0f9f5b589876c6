/* Platform tests: an outside program written in C, linked with the C
 * compiler against build/lib/liborvplat.a as DESIGN promises outside code
 * (-lsqlite3 -ldl -lpthread). It writes, reads back and removes a registry
 * value and reads an INI default; exit 0 when every answer is right. */
#include "orvreg.h"

#include <stdio.h>
#include <string.h>

static int fail(const char *what, long status)
{
    fprintf(stderr, "reg_c_client: %s: status %ld\n", what, status);
    return 1;
}

int main(void)
{
    HKEY key;
    DWORD disposition = 0, type = 0, size;
    char text[64];
    LONG status;

    status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane C Client", 0, NULL, 0,
                            KEY_ALL_ACCESS, NULL, &key, &disposition);
    if (status != ERROR_SUCCESS)
        return fail("RegCreateKeyEx", status);
    status = RegSetValueEx(key, "Greeting", 0, REG_SZ, (const BYTE *)"hello", 6);
    if (status != ERROR_SUCCESS)
        return fail("RegSetValueEx", status);
    size = sizeof text;
    status = RegQueryValueEx(key, "Greeting", NULL, &type, (LPBYTE)text, &size);
    if (status != ERROR_SUCCESS || type != REG_SZ || size != 6 || strcmp(text, "hello") != 0)
        return fail("RegQueryValueEx", status);
    RegCloseKey(key);
    status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane C Client");
    if (status != ERROR_SUCCESS)
        return fail("RegDeleteTree", status);
    status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane C Client", 0, KEY_READ, &key);
    if (status != ERROR_FILE_NOT_FOUND)
        return fail("RegOpenKeyEx after the delete", status);

    if (GetPrivateProfileString("S", "K", "fallback", text, sizeof text, "/nonexistent/x.ini") != 8
        || strcmp(text, "fallback") != 0)
        return fail("GetPrivateProfileString", 0);
    puts("reg_c_client: ok");
    return 0;
}
