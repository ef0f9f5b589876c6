#!/usr/bin/env bash
# cdbtool from the outside: outputs, exit statuses and messages of each command.
# usage: cdbtool_cli.sh CDBTOOL FIXTURES_DIR
set -u
tool=$1
fx=$2
passed=0
failed=0

# expect NAME STATUS EXPECTED_STDOUT -- COMMAND...
expect() {
  local name=$1 status=$2 want=$3
  shift 4
  local got rc
  got=$("$@" 2>/tmp/cdbtool_cli.err)
  rc=$?
  if [ "$rc" = "$status" ] && [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: exit $rc (want $status)"
    echo "  stdout: $(printf '%q' "$got")"
    echo "  want:   $(printf '%q' "$want")"
    echo "  stderr: $(cat /tmp/cdbtool_cli.err)"
  fi
}

# stderr_has NAME TEXT: the last command's standard error contains TEXT
stderr_has() {
  if grep -qF -- "$2" /tmp/cdbtool_cli.err; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1: stderr lacks '$2': $(cat /tmp/cdbtool_cli.err)"
  fi
}

d=$fx/demo.cdb
expect check-ok 0 "" -- "$tool" check "$d"
expect check-bad 1 "" -- "$tool" check "$fx/broken.cdb"
stderr_has check-bad-msg "*** ERR $fx/broken.cdb, line 2: parse error"
expect check-missing 1 "" -- "$tool" check "$fx/none.cdb"
expect version 0 "demo.cdb 5.00 k8977" -- "$tool" version "$d"
expect version-missing 1 "" -- "$tool" version "$fx/none.cdb"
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
expect prop-err 0 "err" -- "$tool" prop "$d" MEM Sum '"a"'
expect prop-missing 1 "" -- "$tool" prop "$d" MEM Nope
expect prop-badarg 2 "" -- "$tool" prop "$d" MEM Sum '5x'
expect prop-steps-stop 0 "err" -- "$tool" prop "$d" MEM Forever --max-steps 1000
expect prop-steps-enough 0 "23" -- "$tool" --max-steps 1000 prop "$d" MEM Sum 5 0x10
expect steps-bad 2 "" -- "$tool" prop "$d" MEM Sum --max-steps -3
expect usage-none 2 "" -- "$tool"
expect usage-unknown 2 "" -- "$tool" frob "$d"
expect usage-args 2 "" -- "$tool" get "$d"
out=$("$tool" --help); rc=$?
if [ $rc = 0 ] && [[ $out == *"cdbtool COMMAND FILE"* ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL help"; fi
expect version-flag 0 "cdbtool (Orvane host tools) ${ORV_EXPECT_VERSION:?set by CTest}" -- "$tool" --version

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
