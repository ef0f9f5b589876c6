# Helpers shared by every component's CMakeLists.txt.
#
# Version: every program answers --version with one line,
# "<program> (Orvane host tools) <version>", the version coming from
# project(... VERSION ...) in the top-level CMakeLists.txt and nowhere else.
# A program gets it with
#   target_link_libraries(PROGRAM PRIVATE orvversion)
# and in its source
#   #include "orv_version.h"
#   if (arg == "--version") { orv_print_version(stdout, "PROGRAM"); return 0; }
# (the header also defines ORV_VERSION and ORV_TOOLSET_NAME for other uses).
# A command-line program links orvcli instead (platform/include/orvcli.h,
# which brings orv_version.h): it answers --help / -h and --version, writes
# the usage error and checks standard output the same way in every program:
#   orv_cli_check_output("PROGRAM");
#   if (orv_cli_answered(argv[i], "PROGRAM", kUsage, kHelp)) return 0;

# orvversion: the header orv_version.h, configured from cmake/orv_version.h.in
# into the build tree, as an INTERFACE target any program can link.
configure_file(${CMAKE_CURRENT_LIST_DIR}/orv_version.h.in
               ${CMAKE_BINARY_DIR}/generated/orv_version.h @ONLY)
add_library(orvversion INTERFACE)
target_include_directories(orvversion INTERFACE ${CMAKE_BINARY_DIR}/generated)

# orv_shared_library(NAME SOURCES...)
# A shared library with its own private copy of the runtime: everything is
# hidden except what the library marks for export, and the symbols of the
# static libraries it links stay local to it.
function(orv_shared_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
  target_link_libraries(${name} PRIVATE orvrt)
endfunction()

# orv_hide_symbols(TARGET): compile a static library's objects hidden so that
# each shared library linking it keeps a copy of its own.
function(orv_hide_symbols name)
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

# The sanitizer options of a process that creates a Java virtual machine:
# the machine handles SIGSEGV itself, and its leaks are not ours to report
# (those tests check the runtime allocator's byte count instead). Test
# programs get them through the JVM option of orv_test_program, shell tests
# as ORV_JVM_ASAN_OPTIONS, and testsupport gives them to children
# (testutil::kJvmAsanOptions).
set(ORV_JVM_ASAN_OPTIONS
  "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0")
if(ORV_SANITIZE)
  set(ORV_JVM_TEST_ENVIRONMENT "ASAN_OPTIONS=${ORV_JVM_ASAN_OPTIONS}")
else()
  set(ORV_JVM_TEST_ENVIRONMENT "")
endif()

# orv_test(NAME LABEL SOURCES... [LIBS libs...])
# A GoogleTest program whose tests are registered with CTest under LABEL, so
# that `ctest -L LABEL` runs one component's tests alone. It links the tests'
# shared support (testsupport, testutil.h).
#
# Tests of permissions (read-only targets, folders that cannot be read or
# written) go in test suites whose names end in "AsUser": root passes every
# permission check, so they never run as root. They are not registered one
# by one; one CTest test NAME.as_user runs them all through cmake/as_user.sh
# (as an unprivileged user when the tests run as root), labelled LABEL and
# "unprivileged" (`ctest -L unprivileged`); it is reported as skipped, with
# the reason, where no unprivileged run can be made.
set(ORV_AS_USER ${CMAKE_CURRENT_LIST_DIR}/as_user.sh)
set(ORV_AS_USER_FILTER "*AsUser.*")
function(orv_test name label)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    TEST_FILTER "-${ORV_AS_USER_FILTER}"
    PROPERTIES LABELS ${label}
    DISCOVERY_TIMEOUT 60)
  # Its sources are all known once the directory is done (other folders may
  # add theirs with target_sources).
  cmake_language(EVAL CODE "cmake_language(DEFER CALL orv_add_as_user_test ${name} ${label})")
endfunction()

# orv_test_program(NAME PROGRAM LABEL [JVM] [TIMEOUT seconds]
#                  [WORKING_DIRECTORY dir] [SUITES suite...])
# A GoogleTest program that CTest runs as whole processes, whose tests share
# what a process sets up once (a server, a Java virtual machine, of which a
# process can make one): one CTest test NAME, or with SUITES one NAME.SUITE
# per suite, labelled LABEL (time limit 300 s unless TIMEOUT says). JVM: the
# program creates a Java virtual machine, so in the sanitizer build it runs
# with ORV_JVM_ASAN_OPTIONS.
function(orv_test_program name program label)
  cmake_parse_arguments(T "JVM" "TIMEOUT;WORKING_DIRECTORY" "SUITES" ${ARGN})
  set(environment "")
  if(T_JVM)
    set(environment "${ORV_JVM_TEST_ENVIRONMENT}")
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_SUITES)
    add_test(NAME ${name} COMMAND ${program} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set(tests ${name})
  else()
    set(tests "")
    foreach(suite IN LISTS T_SUITES)
      add_test(NAME ${name}.${suite} COMMAND ${program} --gtest_filter=${suite}.*
               WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
      list(APPEND tests ${name}.${suite})
    endforeach()
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS ${label} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${environment}")
endfunction()

# The NAME.as_user test of orv_test, when one of the program's sources
# holds a suite whose name ends in "AsUser".
function(orv_add_as_user_test name label)
  get_target_property(sources ${name} SOURCES)
  get_target_property(dir ${name} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    if(NOT source MATCHES "^\\$<" AND EXISTS ${path})
      file(STRINGS ${path} suites REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]*AsUser,")
      if(suites)
        add_test(NAME ${name}.as_user
          COMMAND bash ${ORV_AS_USER} $<TARGET_FILE:${name}> --gtest_filter=${ORV_AS_USER_FILTER}
          WORKING_DIRECTORY ${dir})
        set_tests_properties(${name}.as_user PROPERTIES
          LABELS "${label};unprivileged" SKIP_RETURN_CODE 77)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# orv_test_as_user(NAME LABEL COMMAND...)
# A test command (a shell test of a tool) that runs whole as an unprivileged
# user, as the AsUser suites above do.
function(orv_test_as_user name label)
  add_test(NAME ${name} COMMAND bash ${ORV_AS_USER} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "${label};unprivileged" SKIP_RETURN_CODE 77)
endfunction()
