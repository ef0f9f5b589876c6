# Shared by the tools' shell tests (sourced): counting checks and the
# summary. A test calls ok or fail NAME LINES... for each check and ends
# with `finish`, which prints "N passed, M failed" and gives the status.
passed=0
failed=0

ok() { passed=$((passed + 1)); }

fail() {
    failed=$((failed + 1))
    echo "FAIL $1"
    shift
    for line in "$@"; do echo "  $line"; done
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" = 0 ]
}

# The sanitizer options of a command that starts a Java virtual machine
# (Quarn, and what runs it): ORV_JVM_ASAN_OPTIONS, which CTest gives the
# test from cmake/Orvane.cmake (the optimised build ignores them).
jvm_asan_options() { echo "${ORV_JVM_ASAN_OPTIONS:-${ASAN_OPTIONS-}}"; }
# with_jvm COMMAND...: runs the command with them.
with_jvm() { ASAN_OPTIONS=$(jvm_asan_options) "$@"; }
