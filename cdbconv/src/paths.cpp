// Converter layer: names derived from the driver's path arguments. Reads the
// clock for the backup stamp; touches no file.
#include "paths.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "cdbconv.h"
#include "gs.h"
#include "orvlayout.h"

namespace {
constexpr const char kPackages[] = ORV_LAYOUT_PACKAGES;
}

void UPD_slashes(char *text) {
    for (; *text != '\0'; text++)
        if (*text == '\\') *text = '/';
}

int UPD_installationRoot(const char *seed, OwnedText &root) {
    const char *last = nullptr;
    for (const char *at = std::strstr(seed, kPackages); at != nullptr;
         at = std::strstr(at + 1, kPackages))
        last = at;
    if (last == nullptr) return UPD_NEW_SEED_NOT_FOUND;
    root = UPD_copyText(seed);
    if (!root) return UPD_NO_MEMORY;
    root.get()[last - seed] = '\0';
    return 0;
}

const char *UPD_lastComponent(const char *path) {
    const char *name = path;
    for (const char *at = path; *at != '\0'; at++)
        if (*at == '/' || *at == '\\') name = at + 1;
    return name;
}

int UPD_folderOf(const char *path, OwnedText &folder) {
    const char *slash = std::strrchr(path, '/');
    folder.reset();
    if (slash == nullptr) return 0;
    folder = slash == path ? UPD_copyText("/") : UPD_copyText(path);
    if (!folder) return UPD_NO_MEMORY;
    if (slash != path) folder.get()[slash - path] = '\0';
    return 0;
}

int UPD_replaceLastThree(const char *name, OwnedText &out) {
    size_t length = std::strlen(name);
    size_t keep = length >= 3 ? length - 3 : 0;
    out = UPD_joinText({name, "tcf"});
    if (!out) return UPD_NO_MEMORY;
    std::memcpy(out.get() + keep, "tcf", 4);
    return 0;
}

int UPD_appBaseName(const char *path, OwnedText &base) {
    if (path == nullptr) return UPD_NO_EXTENSION;
    const char *name = UPD_lastComponent(path);
    const char *dot = std::strrchr(name, '.');
    if (dot == nullptr) return UPD_NO_EXTENSION;
    base = UPD_copyText(name);
    if (!base) return UPD_NO_MEMORY;
    base.get()[dot - name] = '\0';
    return 0;
}

void UPD_timeStamp(char *buffer) {
    std::time_t now = std::time(nullptr);
    char text[64] = "";
    struct tm local;
    if (localtime_r(&now, &local) != nullptr) asctime_r(&local, text);
    size_t length = std::strcspn(text, "\n");
    if (length > kTimeStampMax) length = kTimeStampMax;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        buffer[i] = c == ' ' ? '_' : c == ':' ? '.' : c;
    }
    buffer[length] = '\0';
}

int UPD_backupName(const char *application, OwnedText &backup) {
    char stamp[kTimeStampMax + 1];
    UPD_timeStamp(stamp);
    backup = UPD_joinText({application, ".", stamp});
    return backup ? 0 : UPD_NO_MEMORY;
}

int UPD_stampedName(const char *path, const char *stamp, int number, OwnedText &name) {
    char suffix[16] = "";
    if (number != 0) std::snprintf(suffix, sizeof suffix, ".%d", number);
    name = UPD_joinText({path, ".", stamp, suffix});
    return name ? 0 : UPD_NO_MEMORY;
}
