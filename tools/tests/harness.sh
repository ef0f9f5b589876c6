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
