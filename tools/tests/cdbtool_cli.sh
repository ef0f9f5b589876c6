#!/usr/bin/env bash
# cdbtool from the outside: outputs, exit statuses and messages of each command.
# usage: cdbtool_cli.sh CDBTOOL FIXTURES_DIR
set -u
tool=$1
fx=$2
passed=0
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
errors=$scratch/stderr

# expect NAME STATUS EXPECTED_STDOUT -- COMMAND...
expect() {
  local name=$1 status=$2 want=$3
  shift 4
  local got rc
  got=$("$@" 2>"$errors")
  rc=$?
  if [ "$rc" = "$status" ] && [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: exit $rc (want $status)"
    echo "  stdout: $(printf '%q' "$got")"
    echo "  want:   $(printf '%q' "$want")"
    echo "  stderr: $(cat "$errors")"
  fi
}

# stderr_has NAME TEXT: the last command's standard error contains TEXT
stderr_has() {
  if grep -qF -- "$2" "$errors"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1: stderr lacks '$2': $(cat "$errors")"
  fi
}

# stderr_is NAME TEXT: the last command's standard error is exactly TEXT
stderr_is() {
  local got
  got=$(cat "$errors")
  if [ "$got" = "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1: stderr"
    echo "  got:  $(printf '%q' "$got")"
    echo "  want: $(printf '%q' "$2")"
  fi
}

# check NAME CONDITION...: a test of the files a command left
check() {
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $name"; fi
}

d=$fx/demo.cdb
expect check-ok 0 "" -- "$tool" check "$d"
expect check-bad 1 "" -- "$tool" check "$fx/broken.cdb"
stderr_has check-bad-msg "*** ERR $fx/broken.cdb, line 2: parse error"
expect check-missing 1 "" -- "$tool" check "$fx/none.cdb"
stderr_is check-missing-why "cdbtool: $fx/none.cdb: does not load: No such file or directory"
expect check-folder 1 "" -- "$tool" check "$fx"
stderr_is check-folder-why "cdbtool: $fx: does not load: Is a directory"
expect version 0 "demo.cdb 5.00 k8977" -- "$tool" version "$d"
expect version-missing 1 "" -- "$tool" version "$fx/none.cdb"
stderr_is version-missing-why "cdbtool: $fx/none.cdb: cannot be opened: No such file or directory"
expect modules 0 $'MEM\nGBL' -- "$tool" modules "$d"
expect instances 0 $'SEG0\nSEG1' -- "$tool" instances "$d" MEM
expect instances-nomodule 1 "" -- "$tool" instances "$d" SEG0
stderr_has instances-nomodule-msg "no module named 'SEG0'"
expect fields 0 $'global SEGCOUNT\ninst base\ninst len\ninst name' -- "$tool" fields "$d" MEM
expect get-param 0 "256" -- "$tool" get "$d" SEG0.base
expect get-derived 0 "260" -- "$tool" get "$d" SEG0.len
expect get-default 0 "4" -- "$tool" get "$d" SEG1.len
expect get-string 0 '"seg\"x\\"' -- "$tool" get "$d" SEG1.name
expect get-global 0 "0" -- "$tool" get "$d" MEM.SEGCOUNT
expect get-float 0 "150.500000" -- "$tool" get "$d" GBL.CLKRATE
expect get-wrongowner 1 "" -- "$tool" get "$d" MEM.base
stderr_has get-wrongowner-msg "'base' is an instance field; name an instance of 'MEM'"
expect get-nofield 1 "" -- "$tool" get "$d" SEG0.size
stderr_has get-nofield-msg "module 'MEM' has no field 'size'"
expect get-noowner 1 "" -- "$tool" get "$d" NOPE.base
expect prop-module 0 '"segment"' -- "$tool" prop "$d" MEM Name
expect prop-inherited 0 '"item"' -- "$tool" prop "$d" SEG0 Label
expect prop-args 0 "23" -- "$tool" prop "$d" MEM Sum 5 0x10
expect prop-self 0 "SEG0" -- "$tool" prop "$d" SEG0 Where
expect prop-selfflag 0 "SEG1" -- "$tool" prop "$d" MEM Where --self SEG1
expect prop-field 0 "1" -- "$tool" prop "$d" SEG0.len Check 7
# A property that yields err: one line says where, --trace prints the trace.
expect prop-err 0 "err" -- "$tool" prop "$d" MEM Sum '"a"'
stderr_is prop-err-where "cdbtool: $d: MEM.Sum yields err: '\$0 + \$1' fails in '\$0 + \$1 + \$2' (--trace shows every step)"
expect prop-err-trace 0 "err" -- "$tool" prop "$d" MEM Sum '"a"' --trace
stderr_is prop-err-trace-lines '$0 + $1 + $2
   $0 + $1
   ==> err
$0 + $1 + $2
   $0 + $1 + $2
   ==> err'
expect prop-missing 1 "" -- "$tool" prop "$d" MEM Nope
expect prop-badarg 2 "" -- "$tool" prop "$d" MEM Sum '5x'
expect prop-steps-stop 0 "err" -- "$tool" prop "$d" MEM Forever --max-steps 1000
stderr_is prop-steps-where "cdbtool: $d: MEM.Forever yields err: 'while 1 {0}' fails (--trace shows every step)"
expect prop-steps-enough 0 "23" -- "$tool" --max-steps 1000 prop "$d" MEM Sum 5 0x10
expect steps-bad 2 "" -- "$tool" prop "$d" MEM Sum --max-steps -3
# Saving: a regular file is replaced whole; what is not a regular file is
# written through (devices, a FIFO) or refused (a folder), never replaced; a
# read-only file needs --force. Device nodes are made in the scratch folder
# when we may (root), so a regression cannot replace the machine's own.
s=$scratch/save
mkdir -p "$s/folder"
expect save-file 0 "" -- "$tool" save "$d" "$s/ref.cdb"
expect save-missing-folder 1 "" -- "$tool" save "$d" "$s/none/x.cdb"
stderr_is save-missing-folder-why "cdbtool: $d: cannot be saved to $s/none/x.cdb: No such file or directory"
expect save-folder 1 "" -- "$tool" save "$d" "$s/folder"
stderr_is save-folder-why "cdbtool: $d: cannot be saved to $s/folder: Is a directory"
check save-folder-stays test -d "$s/folder"
null=/dev/null full=/dev/full
if mknod "$s/null" c 1 3 2>/dev/null && mknod "$s/full" c 1 7 2>/dev/null; then
  null=$s/null full=$s/full
elif [ "$(id -u)" = 0 ]; then
  null="" full=""   # root without mknod: /dev itself is not put at risk
  echo "note: device cases skipped (no mknod)"
fi
if [ -n "$null" ]; then
  expect save-null 0 "" -- "$tool" save "$d" "$null"
  check save-null-stays test -c "$null"
  expect save-full 1 "" -- "$tool" save "$d" "$full"
  stderr_is save-full-why "cdbtool: $d: cannot be saved to $full: No space left on device"
  check save-full-stays test -c "$full"
fi
mkfifo "$s/fifo"
timeout 20 cat "$s/fifo" >"$s/fifo.out" &
reader=$!
expect save-fifo 0 "" -- timeout 20 "$tool" save "$d" "$s/fifo"
wait "$reader"
check save-fifo-stays test -p "$s/fifo"
check save-fifo-text cmp -s "$s/fifo.out" "$s/ref.cdb"
printf 'old\n' >"$s/ro.cdb"
chmod 444 "$s/ro.cdb"
expect save-readonly 1 "" -- "$tool" save "$d" "$s/ro.cdb"
stderr_is save-readonly-why "cdbtool: $d: cannot be saved to $s/ro.cdb: $s/ro.cdb is read-only (--force replaces it)"
check save-readonly-kept test "$(cat "$s/ro.cdb")" = old
expect set-readonly 1 "" -- "$tool" set "$d" SEG0.base 5 -o "$s/ro.cdb" --unchecked
stderr_has set-readonly-why "$s/ro.cdb is read-only (--force replaces it)"
expect save-readonly-force 0 "" -- "$tool" save --force "$d" "$s/ro.cdb"
check save-readonly-replaced cmp -s "$s/ro.cdb" "$s/ref.cdb"
check save-readonly-mode test "$(stat -c %a "$s/ro.cdb")" = 444
# As a user (cdbtool_cli_as_user): a file only its group may write is
# read-only for its owner, though root could write it; and a file this user
# cannot read does not load.
if [ "$(id -u)" != 0 ]; then
  printf 'old\n' >"$s/group.cdb"
  chmod 0460 "$s/group.cdb"
  expect save-group-only 1 "" -- "$tool" save "$d" "$s/group.cdb"
  stderr_is save-group-only-why "cdbtool: $d: cannot be saved to $s/group.cdb: $s/group.cdb is read-only (--force replaces it)"
  check save-group-only-kept test "$(cat "$s/group.cdb")" = old
  cp "$d" "$s/secret.cdb"
  chmod 0200 "$s/secret.cdb"
  expect check-unreadable 1 "" -- "$tool" check "$s/secret.cdb"
  stderr_is check-unreadable-why "cdbtool: $s/secret.cdb: does not load: Permission denied"
fi

expect usage-none 2 "" -- "$tool"
expect usage-unknown 2 "" -- "$tool" frob "$d"
expect usage-args 2 "" -- "$tool" get "$d"
out=$("$tool" --help); rc=$?
if [ $rc = 0 ] && [[ $out == *"cdbtool COMMAND FILE"* ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL help"; fi
expect version-flag 0 "cdbtool (Orvane host tools) ${ORV_EXPECT_VERSION:?set by CTest}" -- "$tool" --version

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
