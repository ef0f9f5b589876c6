// Converter layer: names derived from the driver's path arguments. Reads the
// clock for the backup stamp; touches no file.
#include "paths.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "cdbconv.h"
#include "gs.h"
#include "orvlayout.h"

namespace cdbconv {

namespace {
constexpr const char kPackages[] = ORV_LAYOUT_PACKAGES;
}

void slashes(char *text) {
    for (; *text != '\0'; text++)
        if (*text == '\\') *text = '/';
}

int installationRoot(const char *seed, OwnedText &root) {
    const char *last = nullptr;
    for (const char *at = std::strstr(seed, kPackages); at != nullptr;
         at = std::strstr(at + 1, kPackages))
        last = at;
    if (last == nullptr) return UPD_NEW_SEED_NOT_FOUND;
    root = copyText(seed);
    if (!root) return UPD_NO_MEMORY;
    root.get()[last - seed] = '\0';
    return 0;
}

const char *lastComponent(const char *path) {
    const char *name = path;
    for (const char *at = path; *at != '\0'; at++)
        if (*at == '/' || *at == '\\') name = at + 1;
    return name;
}

int folderOf(const char *path, OwnedText &folder) {
    const char *slash = std::strrchr(path, '/');
    folder.reset();
    if (slash == nullptr) return 0;
    folder = slash == path ? copyText("/") : copyText(path);
    if (!folder) return UPD_NO_MEMORY;
    if (slash != path) folder.get()[slash - path] = '\0';
    return 0;
}

int replaceLastThree(const char *name, OwnedText &out) {
    size_t length = std::strlen(name);
    size_t keep = length >= 3 ? length - 3 : 0;
    out = joinText({name, "tcf"});
    if (!out) return UPD_NO_MEMORY;
    std::memcpy(out.get() + keep, "tcf", 4);
    return 0;
}

int appBaseName(const char *path, OwnedText &base) {
    if (path == nullptr) return UPD_NO_EXTENSION;
    const char *name = lastComponent(path);
    const char *dot = std::strrchr(name, '.');
    if (dot == nullptr) return UPD_NO_EXTENSION;
    base = copyText(name);
    if (!base) return UPD_NO_MEMORY;
    base.get()[dot - name] = '\0';
    return 0;
}

void timeStamp(char *buffer) {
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

int backupName(const char *application, OwnedText &backup) {
    char stamp[kTimeStampMax + 1];
    timeStamp(stamp);
    backup = joinText({application, ".", stamp});
    return backup ? 0 : UPD_NO_MEMORY;
}

int stampedName(const char *path, const char *stamp, int number, OwnedText &name) {
    char suffix[16] = "";
    if (number != 0) std::snprintf(suffix, sizeof suffix, ".%d", number);
    name = joinText({path, ".", stamp, suffix});
    return name ? 0 : UPD_NO_MEMORY;
}

}  // namespace cdbconv
