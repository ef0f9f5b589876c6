// Test helpers shared by the components' tests of permissions: suites named
// "...AsUser" hold what only an unprivileged user can see (root passes every
// permission check); CTest runs them as a user through cmake/as_user.sh.
#ifndef ORV_TEST_AS_USER_H
#define ORV_TEST_AS_USER_H

#include <unistd.h>

#include <gtest/gtest.h>

// Skips the test, saying why, when it runs as root anyway (the program run
// by hand rather than through ctest).
#define ORV_SKIP_AS_ROOT()                                                                                  \
    if (::geteuid() == 0)                                                                                   \
    GTEST_SKIP() << "root passes every permission check; ctest runs this as a user (PROGRAM.as_user, "   \
                    "cmake/as_user.sh)"

#endif
