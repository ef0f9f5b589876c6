#!/usr/bin/env bash
# The staged installation runs where it is moved: installs the build into a
# scratch folder, moves the tree, then checks its links and runs its
# programs from the new place.
# Usage: staged_tree.sh CMAKE BUILD_DIR VERSION
set -uo pipefail
cmake_bin=$1
build=$2
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "staged tree: $*" >&2; failures=$((failures + 1)); }

if ! "$cmake_bin" --install "$build" --prefix "$tmp/first" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "staged tree: cmake --install failed" >&2
  exit 1
fi
mv "$tmp/first" "$tmp/moved"
root=$tmp/moved
export ORVANE_REGISTRY=$tmp/registry.db ORVANE_UI_LOG=$tmp/ui.log QT_QPA_PLATFORM=offscreen

# Every bin/ entry is a relative link to a program of the tree that runs.
for link in "$root"/bin/*; do
  [ -e "$link" ] || continue
  target=$(readlink "$link")
  case $target in
    ../*) ;;
    *) fail "$link points to $target, not inside the tree" ;;
  esac
  out=$(timeout 20 "$link" --version 2>&1 </dev/null)
  want="$(basename "$link") (Orvane host tools) $version"
  [ "$out" = "$want" ] || fail "$link --version says '$out', not '$want'"
done
for program in regtool regsvr cdbtool cdbupd; do
  [ -L "$root/bin/$program" ] || fail "bin/$program missing"
done

# Programs and libraries find each other through RUNPATH $ORIGIN: a search
# path elsewhere would lead out of the tree, and one that needs a library of
# its own folder must have $ORIGIN.
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q 'ELF' || continue
  dynamic=$(readelf -d "$file")
  path=$(printf '%s\n' "$dynamic" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  if [ -n "$path" ] && [ "$path" != '$ORIGIN' ]; then
    fail "$file searches $path, not \$ORIGIN"
  elif [ -z "$path" ]; then
    for lib in $(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ -e "$(dirname "$file")/$lib" ] && fail "$file needs $lib beside it but has no RUNPATH \$ORIGIN"
    done
  fi
done < <(find "$root/packages" "$root/ynktools" -type f \( -perm -u+x -o -name '*.so' \) -print0)

# Every file an installation has, each in its place.
orvane=packages/kor/orvane
vell=$orvane/config/vell/bin
shelf=ynktools/packages/ynk/shelf
for f in $vell/OrvaneConfigSvrOutOfProc $vell/newconfig $vell/cfgupdate $vell/libCfgLaunch.so \
         $vell/libcdb.so $vell/libcdbconv.so $vell/libecd.so $vell/vell.ini \
         $orvane/help/bin/OrvaneHelpCmdObject.so $orvane/orvane.tci \
         ynktools/quarn ynktools/quarnini.tcf \
         $shelf/java/js.jar $shelf/java/config.jar \
         $shelf/bin/libjcdb.so $shelf/bin/libcdb.so $shelf/bin/liborvanecfg.so; do
  [ -f "$root/$f" ] || fail "$f missing"
done
for pattern in "$orvane/config/cdb/*.cdb" "$orvane/config/update/*/*.cdb" "$orvane/help/doc/*" \
               "packages/*/*/platform.tci"; do
  compgen -G "$root/$pattern" >/dev/null || fail "nothing matches $pattern"
done
help=$(timeout 20 "$root/bin/cdbtool" --help 2>&1)
[ "${help%%$'\n'*}" = "usage: cdbtool COMMAND FILE ..." ] || fail "cdbtool --help from the moved tree: ${help%%$'\n'*}"
"$root/bin/cdbtool" check "$root/packages/kor/orvane/config/cdb/k95xx.cdb" || fail "cdbtool check of a copied seed failed"
[ -x "$root/ynktools/quarn" ] || fail "ynktools/quarn missing or not executable"
# Its Quarn runs a script there: the virtual machine, the jars and the
# configuration library are found from the new place.
printf 'print(java.lang.System.getProperty("config.rootDir"));\n' >"$tmp/moved.tcf"
# (In the sanitizer build the virtual machine handles SIGSEGV itself and its
# leaks are not ours, as in every test that starts one: ORV_JVM_ASAN_OPTIONS
# of cmake/Orvane.cmake, which CTest gives this test.)
out=$(cd "$tmp" && ASAN_OPTIONS=${ORV_JVM_ASAN_OPTIONS:-${ASAN_OPTIONS-}} timeout 60 "$root/ynktools/quarn" moved.tcf 2>&1)
[ "$out" = "$root/ynktools" ] || fail "ynktools/quarn of the moved tree: $out"
[ -d "$root/packages/kor/orvane/config/update/4.90.270" ] || fail "original seeds missing"
printf 'Windows Registry Editor Version 5.00\n\n[HKLM\\SOFTWARE\\Staged]\n"a"="b"\n' >"$tmp/a.reg"
"$root/bin/regtool" import "$tmp/a.reg" || fail "regtool import failed"
[ "$("$root/bin/regtool" query 'HKLM\SOFTWARE\Staged' a)" = b ] || fail "regtool query failed"

# The links out of the tree: the JDK 17 home and Rhino's jar.
jre=$root/ynktools/jre
if [ -L "$jre" ]; then
  [ -f "$jre/lib/server/libjvm.so" ] || fail "ynktools/jre has no lib/server/libjvm.so"
  grep -q '^JAVA_VERSION="17' "$jre/release" || fail "ynktools/jre is not a JDK 17"
else
  fail "ynktools/jre missing"
fi
[ -f "$root/ynktools/packages/ynk/shelf/java/js.jar" ] || fail "js.jar does not resolve"

if [ "$failures" -gt 0 ]; then
  echo "staged tree: $failures problem(s)" >&2
  exit 1
fi
echo "staged tree: moved installation runs"
