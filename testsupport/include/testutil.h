// Test support: the one header a component's tests include. Every test
// program links the static library `testsupport` (testsupport/), which
// touches only the scratch folders it makes, the environment variables it
// is told to set, and the processes its tests start.
//
//   test_files.h        reading and writing whole files
//   test_scratch.h      scratch folders (with their own registry) and
//                       scratch installations
//   test_run.h          programs run with a bounded wait
//   test_servers.h      finding and reaping a test's own server processes
//   test_environment.h  variables set for a while, the Java virtual
//                       machine's sanitizer options, this build's staged tree
//   as_user.h, timestamps.h (included on their own: tests of permissions,
//                       time stamps and time zones)
#ifndef ORV_TESTUTIL_H
#define ORV_TESTUTIL_H

#include "test_environment.h"
#include "test_files.h"
#include "test_run.h"
#include "test_scratch.h"
#include "test_servers.h"

#endif
