#!/usr/bin/env bash
# cdbtool set: the checked write (the Java bridge's rules) and --unchecked,
# over the session fixture of the bridge's tests. Each case works on a fresh
# copy: exit status, the exact message, and the values saved afterwards.
# usage: cdbtool_set.sh CDBTOOL SESSION_CDB VIOLATING_CDB
set -u
tool=$1
fixture=$2
violating=$3
passed=0
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
db=$scratch/session.cdb

fail() {
  failed=$((failed + 1))
  echo "FAIL $*"
}

# case NAME STATUS STDERR SET-ARGUMENTS... -- OWNER.FIELD=PRINTED...
# (STDERR "*": any message, for texts that belong to the other commands)
# Runs "cdbtool set" on a fresh copy, then reads each OWNER.FIELD back from
# the copy (or from OUT when the arguments name one with -o).
case_() {
  local name=$1 status=$2 want=$3
  shift 3
  local args=() reads=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  reads=("$@")
  cp "$fixture" "$db"
  rm -f "$scratch/out.cdb"
  local got rc
  got=$("$tool" set "${args[@]}" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" != "$status" ] || { [ "$want" != "*" ] && [ "$got" != "$want" ]; }; then
    fail "$name: exit $rc (want $status), stderr $(printf '%q' "$got") (want $(printf '%q' "$want"))"
    return
  fi
  local saved=$db
  [ -f "$scratch/out.cdb" ] && saved=$scratch/out.cdb
  for r in "${reads[@]}"; do
    local value
    value=$("$tool" get "$saved" "${r%%=*}" 2>&1)
    if [ "$value" != "${r#*=}" ]; then fail "$name: ${r%%=*} is $value (want ${r#*=})"; return; fi
  done
  passed=$((passed + 1))
}

range='Illegal enumeration value: GBL.MODE set to a value outside the range "1,2,4"'
case_ accepted 0 "" "$db" GBL.MODE 2 -- GBL.MODE=2
case_ int-into-float 0 "" "$db" GBL.MIPS 5 -- GBL.MIPS=5.000000
case_ enumeration 1 "cdbtool: $db: GBL.MODE: $range" "$db" GBL.MODE 3 -- GBL.MODE=1
case_ read-only 1 "cdbtool: $db: GBL.LOCKED: Can't modify read-only field" "$db" GBL.LOCKED 9 -- GBL.LOCKED=7
case_ unchecked 0 "" "$db" GBL.LOCKED 9 --unchecked -- GBL.LOCKED=9
case_ unchecked-first 0 "" --unchecked "$db" GBL.MODE 3 -- GBL.MODE=3
case_ member-test 1 "cdbtool: $db: MEM.STACKSEG: Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG" \
  "$db" MEM.STACKSEG CODE0 -- MEM.STACKSEG=DATA0
case_ type-change 1 "cdbtool: $db: GBL.COUNT: Illegal type change: GBL.COUNT changed from type integer to type string" \
  "$db" GBL.COUNT '"x"' -- GBL.COUNT=5
case_ set-message 1 "cdbtool: $db: CODE0.len: A segment needs a positive length" "$db" CODE0.len 0 -- CODE0.len=256
case_ side-effects-undone 1 "cdbtool: $db: GBL.TURBO: $range" "$db" GBL.TURBO 1 -- GBL.TURBO=0 GBL.MODE=1
case_ side-effects-saved 0 "" "$db" GBL.CLOCK 50 -o "$scratch/out.cdb" -- GBL.CLOCK=50 GBL.PERIOD=20
case_ no-field 1 "cdbtool: $db: module 'GBL' has no field 'NOPE'" "$db" GBL.NOPE 1
case_ usage 2 "cdbtool: usage: cdbtool set FILE OWNER.FIELD VALUE [-o OUT] [--unchecked] (see cdbtool --help)" "$db" GBL.MODE
case_ usage-out 2 "cdbtool: usage: cdbtool set FILE OWNER.FIELD VALUE [-o OUT] [--unchecked] (see cdbtool --help)" "$db" GBL.MODE 1 -o
case_ bad-constant 2 "*" "$db" GBL.MODE 1x
# A negative constant is a value, not an option: stored and saved as written.
case_ negative 0 "" "$db" GBL.COUNT -5 -- GBL.COUNT=-5
case_ negative-hex 0 "" "$db" GBL.COUNT -0x10 -- GBL.COUNT=-16
case_ negative-float 0 "" "$db" GBL.MIPS -2.5 -- GBL.MIPS=-2.500000
case_ negative-enumeration 1 "cdbtool: $db: GBL.MODE: $range" "$db" GBL.MODE -1 -- GBL.MODE=1
case_ string-enumeration-prefix 1 "cdbtool: $db: GBL.FLAVOR: Illegal enumeration value: GBL.FLAVOR set to a value outside the range \"a, b\"" \
  "$db" GBL.FLAVOR '" "' -- 'GBL.FLAVOR="a"'
case_ string-enumeration-empty 1 "cdbtool: $db: GBL.FLAVOR: Illegal enumeration value: GBL.FLAVOR set to a value outside the range \"a, b\"" \
  "$db" GBL.FLAVOR '""' -- 'GBL.FLAVOR="a"'

# Loading and saving behave as in the other commands: a file that cannot be
# read, and a read-only file that only --force replaces.
case_ missing-file 1 "cdbtool: $scratch/none.cdb: does not load: No such file or directory" "$scratch/none.cdb" GBL.MODE 2
cp "$fixture" "$scratch/ro.cdb"
chmod a-w "$scratch/ro.cdb"
case_ read-only-out 1 "cdbtool: $db: cannot be saved to $scratch/ro.cdb: $scratch/ro.cdb is read-only (--force replaces it)" \
  "$db" GBL.MODE 2 -o "$scratch/ro.cdb"
case_ read-only-forced 0 "" "$db" GBL.MODE 2 -o "$scratch/ro.cdb" --force
"$tool" get "$scratch/ro.cdb" GBL.MODE | grep -qx 2 && passed=$((passed + 1)) || fail "forced save"

# A refused write leaves the file exactly as it was.
cp "$fixture" "$db"
before=$(cksum <"$db")
"$tool" set "$db" GBL.MODE 3 2>/dev/null
[ "$(cksum <"$db")" = "$before" ] && passed=$((passed + 1)) || fail "refused write changed the file"

# A database that breaks its checks as it stands is refused; --unchecked still works.
cp "$violating" "$scratch/violating.cdb"
got=$("$tool" set "$scratch/violating.cdb" MEM.STACKSEG CODE0 2>&1)
want="cdbtool: $scratch/violating.cdb: Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG (as loaded; --unchecked stores without the checks)"
[ "$got" = "$want" ] && passed=$((passed + 1)) || fail "violating database: $got"
"$tool" set "$scratch/violating.cdb" MEM.STACKSEG CODE0 --unchecked && passed=$((passed + 1)) || fail "violating --unchecked"

echo "cdbtool set: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
