#!/usr/bin/env bash
# cdbtool diff from the outside: what two small databases differ in, line by
# line, and the exit statuses (0 equal, 1 different, 2 trouble).
# usage: cdbtool_diff.sh CDBTOOL
set -u
tool=$1
passed=0
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

# expect NAME STATUS EXPECTED_STDOUT EXPECTED_STDERR -- COMMAND...
expect() {
  local name=$1 status=$2 want=$3 wantErr=$4
  shift 5
  local got rc err
  got=$("$@" 2>stderr)
  rc=$?
  err=$(cat stderr)
  if [ "$rc" = "$status" ] && [ "$got" = "$want" ] && [ "$err" = "$wantErr" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: exit $rc (want $status)"
    echo "  stdout: $(printf '%q' "$got")"
    echo "  want:   $(printf '%q' "$want")"
    echo "  stderr: $(printf '%q' "$err")"
    echo "  want:   $(printf '%q' "$wantErr")"
  fi
}

cat >a.cdb <<'EOF'
//# a.cdb 1.0
type MEM {
    global SEGCOUNT :: 2
    global HEAP :: SEG0
    global RATE :: 0.1
    global OLD :: 1
    inst base :: 0
    inst note :: "one"
    inst fxn :: @_f
}
type GONE { global X :: 1 }
object SEG0 :: MEM { param base :: 0x100 }
object SEG1 :: MEM { param note :: "two\nlines" }
object ONLYA :: MEM { }
EOF
cat >b.cdb <<'EOF'
//# b.cdb 2.0
type MEM {
    global SEGCOUNT :: 2.0
    global HEAP :: SEG1
    global RATE :: 0.1000001
    global NEW :: 1
    inst base :: 0
    inst note :: "one"
    inst fxn :: @f
}
type ADDED { global Y :: 1 }
object SEG0 :: MEM { param base :: 0x200 }
object SEG1 :: MEM { param note :: "two\nlines" }
object ONLYB :: MEM { }
EOF
cp a.cdb same.cdb
printf 'type {\n' >broken.cdb

expect "equal" 0 "" "" -- "$tool" diff a.cdb same.cdb
expect "different" 1 "only in a.cdb: field MEM.OLD
only in b.cdb: field MEM.NEW
MEM.SEGCOUNT: 2 -> 2.000000
MEM.HEAP: SEG0 -> SEG1
MEM.RATE: 0.100000001 -> 0.100000098
MEM.SEG0.base: 256 -> 512
MEM.SEG0.fxn: @_f -> @f
MEM.SEG1.fxn: @_f -> @f
only in a.cdb: instance MEM.ONLYA
only in b.cdb: instance MEM.ONLYB
only in a.cdb: module GONE
only in b.cdb: module ADDED" "" -- "$tool" diff a.cdb b.cdb
# A line break in a text shows as \n, so each difference stays one line.
printf 'type T { inst t :: "" }\nobject O :: T { param t :: "a\nb" }\n' >t1.cdb
printf 'type T { inst t :: "" }\nobject O :: T { param t :: "a\nc" }\n' >t2.cdb
expect "line break shown as \\n" 1 'T.O.t: "a\nb" -> "a\nc"' "" -- "$tool" diff t1.cdb t2.cdb
printf 'type T { inst e :: @_f }\nobject O :: T { }\n' >e1.cdb
printf 'type T { inst e :: @f }\nobject O :: T { }\n' >e2.cdb
expect "extern names" 1 "T.O.e: @_f -> @f" "" -- "$tool" diff e1.cdb e2.cdb
# Texts compare as characters: a Windows-1252 byte equals its UTF-8 form
# (E9 and C3 A9 are both "é"; 80 and E2 82 AC both "€"), other texts differ
# and print as they are.
printf 'type T { inst t :: "" }\nobject O :: T { param t :: "m\xe9moire \x80" }\n' >w1.cdb
printf 'type T { inst t :: "" }\nobject O :: T { param t :: "m\xc3\xa9moire \xe2\x82\xac" }\n' >w2.cdb
printf 'type T { inst t :: "" }\nobject O :: T { param t :: "m\xe8moire \x80" }\n' >w3.cdb
expect "Windows-1252 and UTF-8 alike" 0 "" "" -- "$tool" diff w1.cdb w2.cdb
expect "other characters differ" 1 "$(printf 'T.O.t: "m\xe8moire \x80" -> "m\xc3\xa9moire \xe2\x82\xac"')" "" -- "$tool" diff w3.cdb w2.cdb
expect "usage" 2 "" "cdbtool: usage: cdbtool diff A.cdb B.cdb (see cdbtool --help)" -- "$tool" diff a.cdb
expect "missing file" 2 "" "cdbtool: nosuch.cdb: does not load: No such file or directory" -- "$tool" diff a.cdb nosuch.cdb

# A file that does not load: exit 2, the engine's load messages and one line.
"$tool" diff broken.cdb a.cdb >stdout 2>stderr
rc=$?
if [ "$rc" = 2 ] && [ ! -s stdout ] && tail -n 1 stderr | grep -qx 'cdbtool: broken.cdb: does not load (messages above)'; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL broken: exit $rc, stdout $(cat stdout), stderr $(cat stderr)"
fi

echo "cdbtool diff: $passed passed, $failed failed"
[ "$failed" = 0 ]
