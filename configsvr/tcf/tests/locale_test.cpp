// Script shell host: the locale the virtual machine is created under. A
// table of LC_ and LANG environments in, the variables the host leaves for
// the machine out (JDK 17 reads file names in LC_CTYPE's character set).
// Each case starts from an environment of its own and the test's is put
// back afterwards.
#include "tcf_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

const char *const kVariables[] = {
    "LANG", "LC_ALL", "LC_CTYPE", "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME",
    "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
};

using Environment = std::map<std::string, std::string>;   // the set variables of kVariables

Environment current() {
    Environment env;
    for (const char *name : kVariables)
        if (const char *value = std::getenv(name)) env[name] = value;
    return env;
}

void replace(const Environment &env) {
    for (const char *name : kVariables) unsetenv(name);
    for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
}

TEST(Locale, TheMachineGetsAUtf8CharacterType) {
    const Environment saved = current();
    const Environment everyOther = {
        {"LC_COLLATE", "C"}, {"LC_MESSAGES", "C"}, {"LC_MONETARY", "C"}, {"LC_NUMERIC", "C"},
        {"LC_TIME", "C"}, {"LC_PAPER", "C"}, {"LC_NAME", "C"}, {"LC_ADDRESS", "C"}, {"LC_TELEPHONE", "C"},
        {"LC_MEASUREMENT", "C"}, {"LC_IDENTIFICATION", "C"},
    };
    auto with = [](Environment env, const Environment &more) {
        env.insert(more.begin(), more.end());
        return env;
    };
    struct Case {
        const char *what;
        Environment given, left;
        bool changed;
    } cases[] = {
        {"no locale at all (env -i)", {}, {{"LC_CTYPE", "C.UTF-8"}}, true},
        {"LANG=C", {{"LANG", "C"}}, {{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}, true},
        {"LC_CTYPE=POSIX", {{"LC_CTYPE", "POSIX"}}, {{"LC_CTYPE", "C.UTF-8"}}, true},
        {"LC_ALL=C: the other categories keep C",
         {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}},
         with(everyOther, {{"LANG", "C.UTF-8"}, {"LC_CTYPE", "C.UTF-8"}}), true},
        {"LC_ALL names no locale there is", {{"LC_ALL", "xx_YY.bogus"}}, {{"LC_CTYPE", "C.UTF-8"}}, true},
        {"another category names no locale there is",
         {{"LC_MESSAGES", "xx_YY.bogus"}},
         {{"LC_MESSAGES", "xx_YY.bogus"}, {"LC_CTYPE", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, true},
        {"already UTF-8 through LANG", {{"LANG", "C.UTF-8"}}, {{"LANG", "C.UTF-8"}}, false},
        {"already UTF-8 through LC_ALL", {{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "C"}},
         {{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "C"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        replace(c.given);
        const char *chosen = tcf::useUtf8FileNames();
        EXPECT_EQ(chosen != nullptr, c.changed);
        if (chosen != nullptr) {
            EXPECT_STREQ(chosen, "C.UTF-8");
        }
        EXPECT_EQ(current(), c.left);
        EXPECT_EQ(tcf::useUtf8FileNames(), nullptr);   // a second call finds it done
    }
    replace(saved);
}

}  // namespace
