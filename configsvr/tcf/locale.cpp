// Script shell host: the locale the virtual machine is created under. JDK 17
// reads file names (and user.dir) in the character set of LC_CTYPE as the
// environment gives it when the machine starts (-Dsun.jnu.encoding is not
// honoured), and the tool set reads file names as UTF-8 whatever the
// process's locale, so the host gives the machine a UTF-8 LC_CTYPE first.
// Touches the process's LC_* environment variables only.
#include "tcf_internal.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tcf {

namespace {

// UTF-8 locales tried in order; glibc has C.UTF-8 built in.
const char *const kUtf8Locales[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};

// The categories LC_ALL stands for besides LC_CTYPE (glibc's list).
const char *const kOtherCategories[] = {
    "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_PAPER",
    "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
};

// True when the locale `name` ("": the one the environment names, as
// setlocale(LC_ALL, "") takes it) loads in every category and its
// character type is UTF-8.
bool loadsAsUtf8(const char *name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return false;
    bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    return utf8;
}

bool loads(const char *name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return false;
    freelocale(locale);
    return true;
}

}  // namespace

const char *useUtf8FileNames() {
    if (loadsAsUtf8("")) return nullptr;
    const char *chosen = nullptr;
    for (const char *name : kUtf8Locales) {
        if (loadsAsUtf8(name)) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        if (GT_query(&trace, 1)) GT_trace(&trace, "no UTF-8 locale: file names are read in the locale's own set\n");
        return nullptr;
    }
    // LC_ALL would override LC_CTYPE: what it said for the other categories
    // is kept in their own variables (when it names a locale there is).
    if (const char *all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') {
        std::string value = all;
        unsetenv("LC_ALL");
        if (loads(value.c_str()))
            for (const char *category : kOtherCategories) setenv(category, value.c_str(), 1);
    }
    setenv("LC_CTYPE", chosen, 1);
    // Another variable naming a locale that is not there would make the
    // machine's setlocale fail as a whole: then every category is the UTF-8 one.
    if (!loadsAsUtf8("")) setenv("LC_ALL", chosen, 1);
    if (GT_query(&trace, 1)) GT_trace(&trace, "file names as UTF-8: LC_CTYPE=%s\n", chosen);
    return chosen;
}

}  // namespace tcf
