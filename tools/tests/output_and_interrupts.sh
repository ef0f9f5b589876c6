#!/usr/bin/env bash
# Two things every program shares. Standard output that cannot be written
# (/dev/full) makes a program fail with exit status 1 and "PROGRAM: write
# error: No space left on device", as cat does. A save interrupted by
# SIGINT, SIGTERM or SIGHUP (at a file operation, through the file module's
# fault injection) ends as a failure would: the target as it was, no
# temporary, exit status 128 + the signal.
# usage: output_and_interrupts.sh CDBTOOL FIXTURE.cdb PROGRAM...
set -u
cdbtool=$(realpath "$1")
fixture=$(realpath "$2")
shift 2
. "$(dirname "$0")/harness.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ORVANE_REGISTRY="$scratch/registry.db"
export TMPDIR="$scratch"
unset ORVANE_FILE_FAULT ORVANE_FILE_FAULT_LOG


# full NAME ARGS...: the program's output goes to /dev/full.
full() {
    local name=$1 err rc
    shift
    err=$("$@" 2>&1 >/dev/full)
    rc=$?
    local want
    want="$(basename "$1"): write error: No space left on device"
    [ "$rc" = 1 ] && [ "$(printf '%s\n' "$err" | tail -n 1)" = "$want" ] && ok ||
        fail "$name" "exit $rc" "stderr: $err" "want:   $want"
}

for program in "$@"; do
    full "$(basename "$program") --help" "$program" --help
    full "$(basename "$program") --version" "$program" --version
done
full "cdbtool modules" "$cdbtool" modules "$fixture"
full "cdbtool get" "$cdbtool" get "$fixture" GBL.CHIPTYPE
# Much more than one buffer: the failure comes while writing, not at the end.
cp "$fixture" "$scratch/big.cdb"
for i in $(seq 2000); do printf 'object O%d :: MEM { param base :: %d }\n' "$i" "$i"; done >>"$scratch/big.cdb"
if "$cdbtool" check "$scratch/big.cdb" >/dev/null 2>&1; then
    full "cdbtool instances (long)" "$cdbtool" instances "$scratch/big.cdb" MEM
fi
# A standard output that works stays quiet.
out=$("$cdbtool" modules "$fixture" 2>&1)
[ -n "$out" ] && [ "${out#*write error}" = "$out" ] && ok || fail "working output" "$out"

# Interrupted saves: cdbtool save at each step of its whole-file write.
cp "$fixture" "$scratch/target.cdb"
printf '// the old file\n' >"$scratch/old.cdb"
for sig in int:130 term:143 hup:129; do
    for point in create write sync place; do
        cp "$scratch/old.cdb" "$scratch/out.cdb"
        # (A signal ignored when the program starts stays ignored: the test's own
        # runner may ignore SIGHUP.)
        ORVANE_FILE_FAULT_LOG="$scratch/faults.log" ORVANE_FILE_FAULT="1 ${sig%%:*} $point" \
            env --default-signal=INT,TERM,HUP "$cdbtool" save "$scratch/target.cdb" "$scratch/out.cdb" >/dev/null 2>&1
        rc=$?
        rm -f "$scratch/faults.log"
        left=$(ls -A "$scratch" | grep '^\.' | tr '\n' ' ')
        [ "$rc" = "${sig#*:}" ] && cmp -s "$scratch/out.cdb" "$scratch/old.cdb" && [ -z "$left" ] && ok ||
            fail "save ${sig%%:*} at $point" "exit $rc (want ${sig#*:})" "left: $left"
    done
done

finish
